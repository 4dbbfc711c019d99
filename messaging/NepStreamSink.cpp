/*
 * Collects written bytes in memory up to a fixed limit and refuses reads.
 */
#include "NepStreamSink.h"

#include "NepStreamInterface.h"

HRESULT STDMETHODCALLTYPE CNepStreamSink::QueryInterface(REFIID iid, void** object)
{
    return NepQueryStreamInterface(this, iid, object);
}

HRESULT STDMETHODCALLTYPE CNepStreamSink::Read(void*, ULONG, ULONG*)
{
    return E_ACCESSDENIED;
}

HRESULT STDMETHODCALLTYPE CNepStreamSink::Write(const void* buffer, ULONG size, ULONG* written)
{
    if (written)
        *written = 0;
    // Subtracting avoids overflow in a sum: with a limit of 100 and 90 bytes held, 11 more are
    // refused whole.
    if (size > m_nLimit - m_bytes.size())
        return STG_E_MEDIUMFULL;
    const BYTE* bytes = static_cast<const BYTE*>(buffer);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    if (written)
        *written = size;
    return S_OK;
}
