#pragma once
#include <SequentialStream.h>

#include <vector>

// A write-only stream into a growing byte array, refusing to grow past a
// limit; lives on the caller's stack, so reference counts are not kept.
class CNepStreamSink : public ISequentialStream
{
public:
    explicit CNepStreamSink(ULONG limit) : m_nLimit(limit) {}
    virtual ~CNepStreamSink() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override;
    // Appends the bytes; STG_E_MEDIUMFULL (nothing written) past the limit.
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* written) override;

    const std::vector<BYTE>& Bytes() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
    ULONG m_nLimit;
};
