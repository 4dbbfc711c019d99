/*
 * Keeps bytes in a std::vector and checks each access by index with at(), which throws
 * std::out_of_range.
 */
#pragma once
#include <WinTypes.h>

#include <cstddef>
#include <vector>

// CByteArray: a growable array of bytes with MFC's members.
class CByteArray
{
public:
    int GetSize() const { return static_cast<int>(m_bytes.size()); }
    int GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_bytes.empty(); }
    // Added bytes are zero and a shrink keeps the leading ones; a negative size empties the array.
    void SetSize(int size) { m_bytes.resize(size > 0 ? static_cast<size_t>(size) : 0); }
    void RemoveAll() { m_bytes.clear(); }
    int Add(BYTE value)
    {
        m_bytes.push_back(value);
        return GetSize() - 1;
    }
    BYTE GetAt(int index) const { return m_bytes.at(static_cast<size_t>(index)); }
    // Throws for a bad index, where CArray's SetAt ignores it; neither grows the array.
    void SetAt(int index, BYTE value) { m_bytes.at(static_cast<size_t>(index)) = value; }
    BYTE& operator[](int index) { return m_bytes.at(static_cast<size_t>(index)); }
    BYTE operator[](int index) const { return m_bytes.at(static_cast<size_t>(index)); }
    BYTE* GetData() { return m_bytes.data(); }
    const BYTE* GetData() const { return m_bytes.data(); }

private:
    std::vector<BYTE> m_bytes;
};
