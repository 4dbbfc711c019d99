/*
 * Hands out the caller's bytes from front to back and refuses writes.
 */
#include "NepStreamSource.h"

#include "NepStreamInterface.h"

#include <cstring>

HRESULT STDMETHODCALLTYPE CNepStreamSource::QueryInterface(REFIID iid, void** object)
{
    return NepQueryStreamInterface(this, iid, object);
}

HRESULT STDMETHODCALLTYPE CNepStreamSource::Read(void* buffer, ULONG size, ULONG* read)
{
    // The position never passes the length, so this cannot wrap; at the end a read gives S_OK with
    // a count of 0.
    ULONG remaining = m_nLength - m_nPosition;
    ULONG count = size < remaining ? size : remaining;
    if (count > 0)
        std::memcpy(buffer, m_pData + m_nPosition, count);
    m_nPosition += count;
    // The bytes have already been copied and the position moved when S_FALSE is returned.
    if (!read)
        return S_FALSE;
    *read = count;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNepStreamSource::Write(const void*, ULONG, ULONG*)
{
    return E_ACCESSDENIED;
}
