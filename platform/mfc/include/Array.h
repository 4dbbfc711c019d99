/*
 * Puts int-indexed members over a std::vector, which holds the elements by value. Reads go through
 * the vector's checked at(), while SetAtGrow and InsertAt enlarge the array before they store past
 * its end. Growing can move the elements, so references and GetData pointers must be fetched again
 * afterwards.
 */
#pragma once
#include <WinTypes.h>

#include <cstddef>
#include <vector>

// CArray: a growable array with MFC's members; indexes out of range are
// refused (GetAt and operator[] throw std::out_of_range, the rest do nothing).
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray
{
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    int GetUpperBound() const { return GetSize() - 1; }
    BOOL IsEmpty() const { return m_items.empty(); }
    // A negative size empties the array. Added elements are value-initialised, so numbers and
    // pointers start at zero; the second argument is ignored.
    void SetSize(int size, int = -1) { m_items.resize(size > 0 ? static_cast<size_t>(size) : 0); }
    void RemoveAll() { m_items.clear(); }

    // The cast turns a negative index into a huge one, so at() throws for it too.
    TYPE& GetAt(int index) { return m_items.at(static_cast<size_t>(index)); }
    const TYPE& GetAt(int index) const { return m_items.at(static_cast<size_t>(index)); }
    TYPE& operator[](int index) { return GetAt(index); }
    const TYPE& operator[](int index) const { return GetAt(index); }
    TYPE& ElementAt(int index) { return GetAt(index); }
    TYPE* GetData() { return m_items.data(); }
    const TYPE* GetData() const { return m_items.data(); }

    void SetAt(int index, ARG_TYPE value)
    {
        if (index >= 0 && index < GetSize())
            m_items[static_cast<size_t>(index)] = value;
    }
    // Grows the array as needed.
    void SetAtGrow(int index, ARG_TYPE value)
    {
        if (index < 0)
            return;
        if (index >= GetSize())
            SetSize(index + 1);
        m_items[static_cast<size_t>(index)] = value;
    }
    int Add(ARG_TYPE value)
    {
        m_items.push_back(value);
        return GetSize() - 1;
    }
    void InsertAt(int index, ARG_TYPE value, int count = 1)
    {
        if (index < 0 || count <= 0)
            return;
        // An index past the end pads the array first: inserting one element at 5 into 2 elements
        // fills 2 to 4 with defaults and leaves size 6.
        if (index > GetSize())
            SetSize(index);
        m_items.insert(m_items.begin() + index, static_cast<size_t>(count), value);
    }
    void RemoveAt(int index, int count = 1)
    {
        if (index < 0 || count <= 0 || index >= GetSize())
            return;
        // Stops at the end: RemoveAt(3, 10) on 5 elements gives end 5 and removes two.
        int end = index + count < GetSize() ? index + count : GetSize();
        m_items.erase(m_items.begin() + index, m_items.begin() + end);
    }

private:
    std::vector<TYPE> m_items;
};

// CPtrArray: an array of untyped pointers (not owned).
class CPtrArray : public CArray<void*, void*>
{
};
