#pragma once
#include <WinTypes.h>
#include <objidl.h>

// A minimal data object that carries one bitmap, from which a static OLE
// picture is made. Whatever format is asked for, GetData hands out a copy of
// the bitmap. It lives on the UI thread only: its count is not interlocked.
class CBitmapDataObject : public IDataObject
{
public:
    CBitmapDataObject() = default;
    CBitmapDataObject(const CBitmapDataObject&) = delete;
    CBitmapDataObject& operator=(const CBitmapDataObject&) = delete;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppvObject) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    // At 0 the held medium is released and the object deletes itself.
    STDMETHODIMP_(ULONG) Release() override;

    // IDataObject
    // A duplicate of the stored bitmap as a TYMED_GDI medium the caller frees.
    STDMETHODIMP GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
    STDMETHODIMP GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) override;
    STDMETHODIMP QueryGetData(FORMATETC* pformatetc) override;
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) override;
    // Keeps copies of the format and the medium; with fRelease the object
    // owns the medium from then on (a medium it held before is released).
    STDMETHODIMP SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) override;
    STDMETHODIMP EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) override;
    STDMETHODIMP DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) override;
    STDMETHODIMP DUnadvise(DWORD dwConnection) override;
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA** ppenumAdvise) override;

    const FORMATETC& GetFormat() const { return m_format; }

private:
    virtual ~CBitmapDataObject();
    void ReleaseHeldMedium();

    LONG m_nRefCount = 0;
    BOOL m_bHoldsMedium = FALSE;
    STGMEDIUM m_medium = {};
    FORMATETC m_format = {};
};
