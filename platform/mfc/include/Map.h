#pragma once
#include "MapStringToPtr.h"

#include <map>

// CMap: keys to values with MFC's members; iteration order is unspecified,
// as in MFC. A position is the address of its entry's key.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap
{
public:
    explicit CMap(int = 10) {}

    // The table grows by itself here, so a hash size changes nothing.
    void InitHashTable(UINT, BOOL = TRUE) {}

    int GetCount() const { return static_cast<int>(m_map.size()); }
    int GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return m_map.empty(); }
    BOOL Lookup(ARG_KEY key, VALUE& value) const
    {
        auto it = m_map.find(key);
        if (it == m_map.end())
            return FALSE;
        value = it->second;
        return TRUE;
    }
    void SetAt(ARG_KEY key, ARG_VALUE value) { m_map[key] = value; }
    VALUE& operator[](ARG_KEY key) { return m_map[key]; }
    BOOL RemoveKey(ARG_KEY key) { return m_map.erase(key) > 0; }
    void RemoveAll() { m_map.clear(); }

    POSITION GetStartPosition() const { return PositionOf(m_map.begin()); }
    void GetNextAssoc(POSITION& position, KEY& key, VALUE& value) const
    {
        if (!position)
            return;
        auto it = m_map.find(*reinterpret_cast<const KEY*>(position));
        if (it == m_map.end())
        {
            position = nullptr;
            return;
        }
        key = it->first;
        value = it->second;
        position = PositionOf(++it);
    }

private:
    typedef std::map<KEY, VALUE> Map;
    POSITION PositionOf(typename Map::const_iterator it) const
    {
        return it == m_map.end() ? nullptr : reinterpret_cast<POSITION>(const_cast<KEY*>(&it->first));
    }

    Map m_map;
};
