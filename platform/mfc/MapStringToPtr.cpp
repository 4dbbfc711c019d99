/*
 * Maps strings to untyped pointers, treating a null key as the empty string and leaving the
 * pointed-to objects to the caller. Iteration starts with GetStartPosition and passes the position
 * to GetNextAssoc until it becomes null.
 */
#include "MapStringToPtr.h"

CMapStringToPtr::CMapStringToPtr(int) {}

BOOL CMapStringToPtr::Lookup(LPCSTR key, void*& value) const
{
    Map::const_iterator it = m_map.find(key ? key : "");
    if (it == m_map.end())
        return FALSE;
    value = it->second;
    return TRUE;
}

void CMapStringToPtr::SetAt(LPCSTR key, void* value)
{
    m_map[key ? key : ""] = value;
}

void*& CMapStringToPtr::operator[](LPCSTR key)
{
    // A missing key is inserted with a null pointer.
    return m_map[key ? key : ""];
}

BOOL CMapStringToPtr::RemoveKey(LPCSTR key)
{
    return m_map.erase(key ? key : "") > 0;
}

void CMapStringToPtr::RemoveAll()
{
    m_map.clear();
}

// A position is the address of its entry's key, which stays put while the
// entry lives.
POSITION CMapStringToPtr::PositionOf(Map::const_iterator it) const
{
    if (it == m_map.end())
        return nullptr;
    return reinterpret_cast<POSITION>(const_cast<std::string*>(&it->first));
}

POSITION CMapStringToPtr::GetStartPosition() const
{
    return PositionOf(m_map.begin());
}

void CMapStringToPtr::GetNextAssoc(POSITION& position, CString& key, void*& value) const
{
    if (!position)
        return;
    // The key is read through the position, so the entry it names must not be removed before this
    // call. The entry just returned may be, as the position has moved on.
    Map::const_iterator it = m_map.find(*reinterpret_cast<const std::string*>(position));
    if (it == m_map.end())
    {
        position = nullptr;
        return;
    }
    key = it->first.c_str();
    value = it->second;
    position = PositionOf(++it);
}
