/*
 * Wraps a bitmap in a data object, has OLE make a static picture object from it in an in-memory
 * storage, and hands that object to the rich-edit control. From the client site onwards the first
 * failure ends the call. The holders release this function's own references on every way out, in
 * reverse order of creation.
 */
#include "RichEditBitmap.h"

#include "BitmapDataObject.h"

#include <ole2.h>

namespace
{
// Releases a COM interface at the end of its scope.
template <typename Interface>
class CInterfaceHolder
{
public:
    CInterfaceHolder() = default;
    CInterfaceHolder(const CInterfaceHolder&) = delete;
    CInterfaceHolder& operator=(const CInterfaceHolder&) = delete;
    ~CInterfaceHolder()
    {
        if (m_pInterface)
            m_pInterface->Release();
    }
    Interface* Get() const { return m_pInterface; }
    // Meant for output parameters while the holder is still empty: a pointer already held would be
    // overwritten without a Release.
    Interface** operator&() { return &m_pInterface; }
    Interface* operator->() const { return m_pInterface; }

private:
    Interface* m_pInterface = nullptr;
};

const DWORD DOCFILE_MODE = STGM_SHARE_EXCLUSIVE | STGM_CREATE | STGM_READWRITE;
}

HRESULT InsertRichEditBitmap(IRichEditOle* richEditOle, HBITMAP bitmap)
{
    if (!bitmap)
        return E_INVALIDARG;
    // From here the data object owns the bitmap and frees it when released.
    CInterfaceHolder<IDataObject> dataObject;
    (new CBitmapDataObject)->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&dataObject));
    FORMATETC format = {CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
    STGMEDIUM medium = {};
    medium.tymed = TYMED_GDI;
    medium.hBitmap = bitmap;
    medium.pUnkForRelease = nullptr;
    // Done before the null check of richEditOle, so that the bitmap already has an owner on that
    // return too.
    dataObject->SetData(&format, &medium, TRUE);
    if (!richEditOle)
        return E_POINTER;

    CInterfaceHolder<IOleClientSite> site;
    HRESULT result = richEditOle->GetClientSite(&site);
    if (FAILED(result))
        return result;
    if (!site.Get())
        return E_FAIL;

    CInterfaceHolder<ILockBytes> lockBytes;
    // The null handle makes OLE allocate the memory itself, and TRUE frees it with the last
    // reference to lockBytes.
    result = ::CreateILockBytesOnHGlobal(nullptr, TRUE, &lockBytes);
    if (FAILED(result))
        return result;
    CInterfaceHolder<IStorage> storage;
    result = ::StgCreateDocfileOnILockBytes(lockBytes.Get(), DOCFILE_MODE, 0, &storage);
    if (FAILED(result))
        return result;

    CInterfaceHolder<IOleObject> object;
    result = ::OleCreateStaticFromData(dataObject.Get(), IID_IOleObject, OLERENDER_FORMAT, &format, site.Get(),
                                       storage.Get(), reinterpret_cast<void**>(&object));
    if (FAILED(result))
        return result;
    if (!object.Get())
        return E_FAIL;
    ::OleSetContainedObject(object.Get(), TRUE);

    REOBJECT reObject = {};
    reObject.cbStruct = sizeof(reObject);
    result = object->GetUserClassID(&reObject.clsid);
    if (FAILED(result))
        return result;
    // The fields left at zero count too: no size is forced on the picture, and it is not marked as
    // resizable.
    reObject.cp = REO_CP_SELECTION;
    reObject.poleobj = object.Get();
    reObject.pstg = storage.Get();
    reObject.polesite = site.Get();
    reObject.dvaspect = DVASPECT_CONTENT;
    return richEditOle->InsertObject(&reObject);
}
