/*
 * Holds one storage medium that SetData stores and GetData duplicates for each caller. SetData has
 * to come first, since GetData has no bitmap to copy before it. The reference count governs the
 * object's life, and the remaining IDataObject methods answer E_NOTIMPL.
 */
#include "BitmapDataObject.h"

#include <ole2.h>

CBitmapDataObject::~CBitmapDataObject()
{
    ReleaseHeldMedium();
}

void CBitmapDataObject::ReleaseHeldMedium()
{
    if (m_bHoldsMedium)
        ::ReleaseStgMedium(&m_medium);
    // Clearing the flag and the medium keeps the destructor or a later SetData from releasing the
    // same medium twice.
    m_bHoldsMedium = FALSE;
    m_medium = STGMEDIUM();
}

STDMETHODIMP CBitmapDataObject::QueryInterface(REFIID riid, void** ppvObject)
{
    if (!ppvObject)
        return E_POINTER;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDataObject))
    {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    // The count starts at 0, so the first AddRef or QueryInterface creates the first reference.
    AddRef();
    *ppvObject = static_cast<IDataObject*>(this);
    return S_OK;
}

STDMETHODIMP_(ULONG) CBitmapDataObject::AddRef()
{
    return static_cast<ULONG>(++m_nRefCount);
}

STDMETHODIMP_(ULONG) CBitmapDataObject::Release()
{
    // The count is kept in a local because the member is gone after the delete.
    LONG count = --m_nRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

STDMETHODIMP CBitmapDataObject::GetData(FORMATETC*, STGMEDIUM* pmedium)
{
    if (!pmedium)
        return E_POINTER;
    HANDLE copy = ::OleDuplicateData(m_medium.hBitmap, CF_BITMAP, 0);
    if (!copy)
        return E_HANDLE;
    pmedium->tymed = TYMED_GDI;
    pmedium->hBitmap = static_cast<HBITMAP>(copy);
    // With no release object, ReleaseStgMedium deletes the duplicate itself.
    pmedium->pUnkForRelease = nullptr;
    return S_OK;
}

STDMETHODIMP CBitmapDataObject::GetDataHere(FORMATETC*, STGMEDIUM*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBitmapDataObject::QueryGetData(FORMATETC*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBitmapDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBitmapDataObject::SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease)
{
    if (!pformatetc || !pmedium)
        return E_POINTER;
    ReleaseHeldMedium();
    m_format = *pformatetc;
    // Only the handle is copied. Without fRelease the caller still owns the bitmap and must keep
    // it alive as long as GetData may be called.
    m_medium = *pmedium;
    m_bHoldsMedium = fRelease;
    return S_OK;
}

STDMETHODIMP CBitmapDataObject::EnumFormatEtc(DWORD, IEnumFORMATETC**)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBitmapDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBitmapDataObject::DUnadvise(DWORD)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBitmapDataObject::EnumDAdvise(IEnumSTATDATA**)
{
    return E_NOTIMPL;
}
