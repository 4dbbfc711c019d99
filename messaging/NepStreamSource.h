#pragma once
#include <SequentialStream.h>

// A read-only stream over bytes the caller keeps; lives on the caller's stack,
// so reference counts are not kept.
class CNepStreamSource : public ISequentialStream
{
public:
    CNepStreamSource(const BYTE* data, ULONG length) : m_pData(data), m_nLength(length) {}
    virtual ~CNepStreamSource() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Copies min(size, remaining) bytes; S_FALSE when there is no count pointer.
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* written) override;

private:
    const BYTE* m_pData;
    ULONG m_nLength;
    ULONG m_nPosition = 0;
};
