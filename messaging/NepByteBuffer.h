#pragma once
#include <WinTypes.h>

// Growable byte buffer through which every message passes. The block grows in
// steps of 1,024 bytes and never shrinks. Bytes taken from the front are not
// moved at once: the held bytes start at an offset into the block, and the
// block is compacted only when room is needed at its end, so taking a message
// apart piece by piece costs time linear in its size. One thread at a time.
class CNepByteBuffer
{
public:
    static const int GRANULE = 1024;
    // The most bytes a buffer holds: its block size must stay an int.
    static const int MAX_HELD = 0x7FFFFFFF - GRANULE;

    CNepByteBuffer() = default;
    CNepByteBuffer(const CNepByteBuffer&) = delete;
    CNepByteBuffer& operator=(const CNepByteBuffer&) = delete;
    virtual ~CNepByteBuffer();

    int Size() const { return static_cast<int>(m_pEnd - m_pData); }
    int Capacity() const { return m_nCapacity; }
    // Pointer to the byte at offset from the start of the held bytes.
    BYTE* At(int offset) { return m_pData + offset; }
    const BYTE* At(int offset) const { return m_pData + offset; }

    // Grows the block to hold n bytes: the new capacity, or 0 when it already could.
    int Reserve(int n);
    void EnsureRoom(int n);
    void Clear();
    // Copy n bytes after / in front of the held bytes: n, or 0 with nothing
    // changed when n is negative or the bytes would not fit in MAX_HELD.
    int Append(const void* bytes, int n);
    int Prepend(const void* bytes, int n);
    // Take up to n bytes from the front: the count taken (0 when n is negative
    // or above the capacity).
    int TakeFront(void* destination, int n);
    int DropFront(int n);

private:
    static int RoundUp(int n);
    bool CanTake(const void* bytes, int n) const;
    int FrontGap() const { return static_cast<int>(m_pData - m_pBegin); }
    void Compact();
    int RemoveFront(void* destination, int n);

    BYTE* m_pBegin = nullptr;   // start of the heap block
    BYTE* m_pData = nullptr;    // first byte held
    BYTE* m_pEnd = nullptr;     // one past the last byte held
    int m_nCapacity = 0;
};
