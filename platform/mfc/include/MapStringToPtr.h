#pragma once
#include "MfcString.h"

#include <map>
#include <string>

// MFC's iteration cursor over a collection.
struct MfcPositionTag;
typedef MfcPositionTag* POSITION;

// CMapStringToPtr: text keys to untyped pointers (not owned). Iteration order
// is unspecified, as in MFC.
class CMapStringToPtr
{
public:
    explicit CMapStringToPtr(int blockSize = 10);
    CMapStringToPtr(const CMapStringToPtr&) = delete;
    CMapStringToPtr& operator=(const CMapStringToPtr&) = delete;

    int GetCount() const { return static_cast<int>(m_map.size()); }
    int GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return m_map.empty(); }

    BOOL Lookup(LPCSTR key, void*& value) const;
    void SetAt(LPCSTR key, void* value);
    void*& operator[](LPCSTR key);
    BOOL RemoveKey(LPCSTR key);
    void RemoveAll();

    POSITION GetStartPosition() const;
    // Returns the entry at position and moves position to the next one (null
    // after the last).
    void GetNextAssoc(POSITION& position, CString& key, void*& value) const;

private:
    typedef std::map<std::string, void*> Map;
    POSITION PositionOf(Map::const_iterator it) const;

    Map m_map;
};
