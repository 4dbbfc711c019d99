/*
 * Keeps a run of bytes inside one malloc block that can grow at either end and shrink from the
 * front. Append and Prepend check the size, reserve room, and move the held bytes only if the gap
 * on their side is too small. Pointers got from At go stale once a call reallocates or moves the
 * bytes.
 */
#include "NepByteBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

CNepByteBuffer::~CNepByteBuffer()
{
    std::free(m_pBegin);
}

int CNepByteBuffer::RoundUp(int n)
{
    // 1 to 1024 give 1024, 1025 gives 2048. Reserve's MAX_HELD test keeps the sum from
    // overflowing.
    return (n + GRANULE - 1) / GRANULE * GRANULE;
}

int CNepByteBuffer::Reserve(int n)
{
    if (n < 0 || m_nCapacity >= n)
        return 0;
    if (n > MAX_HELD)
        throw std::bad_alloc();
    int capacity = RoundUp(n);
    BYTE* block = static_cast<BYTE*>(std::malloc(static_cast<size_t>(capacity)));
    if (!block)
        throw std::bad_alloc();
    int size = Size();
    if (size > 0)
        std::memcpy(block, m_pData, static_cast<size_t>(size));
    std::free(m_pBegin);
    // The held bytes land at the start of the new block, so growing also closes the front gap.
    m_pBegin = m_pData = block;
    m_pEnd = block + size;
    m_nCapacity = capacity;
    return capacity;
}

void CNepByteBuffer::EnsureRoom(int n)
{
    if (Size() < n && m_nCapacity < RoundUp(n))
        Reserve(n);
}

void CNepByteBuffer::Clear()
{
    if (!m_pBegin)
        Reserve(GRANULE);
    m_pData = m_pEnd = m_pBegin;
}

void CNepByteBuffer::Compact()
{
    int size = Size();
    if (m_pData != m_pBegin && size > 0)
        std::memmove(m_pBegin, m_pData, static_cast<size_t>(size));
    m_pData = m_pBegin;
    m_pEnd = m_pBegin + size;
}

// The sum of the held bytes and n is checked before it is formed: an int that
// wrapped would reserve nothing and the copy would run past the block.
bool CNepByteBuffer::CanTake(const void* bytes, int n) const
{
    return n >= 0 && (n == 0 || bytes) && n <= MAX_HELD - Size();
}

int CNepByteBuffer::Append(const void* bytes, int n)
{
    if (!CanTake(bytes, n))
        return 0;
    int needed = Size() + n;
    Reserve(needed);
    // With capacity 1024, gap 1000 and 20 bytes held, appending 10 needs 1030, so the bytes move
    // down first.
    if (FrontGap() + needed > m_nCapacity)
        Compact();
    if (n > 0)
        std::memcpy(m_pEnd, bytes, static_cast<size_t>(n));
    m_pEnd += n;
    return n;
}

int CNepByteBuffer::Prepend(const void* bytes, int n)
{
    if (!CanTake(bytes, n))
        return 0;
    Reserve(Size() + n);
    if (FrontGap() < n)
    {
        // Move the held bytes up so that exactly n bytes of room lie in front.
        int size = Size();
        if (size > 0)
            std::memmove(m_pBegin + n, m_pData, static_cast<size_t>(size));
        m_pData = m_pBegin + n;
        m_pEnd = m_pData + size;
    }
    m_pData -= n;
    if (n > 0)
        std::memcpy(m_pData, bytes, static_cast<size_t>(n));
    return n;
}

int CNepByteBuffer::RemoveFront(void* destination, int n)
{
    if (n < 0 || n > m_nCapacity)
        return 0;
    int count = n < Size() ? n : Size();
    if (destination && count > 0)
        std::memcpy(destination, m_pData, static_cast<size_t>(count));
    m_pData += count;
    // An emptied buffer starts over at the block's beginning, which regains the gap without a
    // move.
    if (m_pData == m_pEnd)
        m_pData = m_pEnd = m_pBegin;
    return count;
}

int CNepByteBuffer::TakeFront(void* destination, int n)
{
    return RemoveFront(destination, n);
}

int CNepByteBuffer::DropFront(int n)
{
    return RemoveFront(nullptr, n);
}
