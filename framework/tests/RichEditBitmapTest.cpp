/*
 * Checks the way a bitmap becomes a picture in a rich-edit control: the data object that carries
 * it, the function that inserts it and the loading of the control's libraries. Most tests turn on
 * who owns the bitmap, and IsBitmap tells after a step whether the handle has been freed. The
 * insertion tests use a real control, and CFailingRichEditOle stands between it and the function
 * to force an error at a chosen step. LoadRichEdit must succeed before the fixture can create its
 * window, because the window class comes from a loaded library.
 */
#include "BitmapDataObject.h"
#include "RichEditBitmap.h"
#include "RichEditLoader.h"

#include <PixelCanvas.h>

#include <afxcmn.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
const int SIDE = 6;
const COLORREF TEAL = RGB(0, 128, 128);

// A 32-bit SIDE x SIDE bitmap of one colour.
HBITMAP MakeBitmap(COLORREF colour)
{
    // A 32-bit pixel has red in the higher byte and blue in the lowest, the reverse of a COLORREF,
    // so the two are swapped: TEAL is 0x808000 as a COLORREF and 0x008080 here.
    std::vector<DWORD> pixels(SIDE * SIDE, GetRValue(colour) << 16 | GetGValue(colour) << 8 | GetBValue(colour));
    return CreateBitmap(SIDE, SIDE, 1, 32, pixels.data());
}

// GetObjectType returns 0 for a handle that has been deleted, so this also tells whether the
// bitmap still exists.
bool IsBitmap(HGDIOBJ object)
{
    return GetObjectType(object) == OBJ_BITMAP;
}

COLORREF PixelOf(HBITMAP bitmap, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF colour = GetPixel(dc, x, y);
    // A bitmap can be selected into only one DC at a time and cannot be deleted while selected, so
    // it is taken out before returning.
    SelectObject(dc, old);
    DeleteDC(dc);
    return colour;
}

// Returns the object with one reference, which the caller must release. With release TRUE the
// bitmap passes to the object; with FALSE it stays the caller's to delete.
CBitmapDataObject* HoldingBitmap(HBITMAP bitmap, BOOL release)
{
    CBitmapDataObject* object = new CBitmapDataObject;
    object->AddRef();
    FORMATETC format = {CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
    STGMEDIUM medium = {};
    medium.tymed = TYMED_GDI;
    medium.hBitmap = bitmap;
    EXPECT_EQ(S_OK, object->SetData(&format, &medium, release));
    return object;
}

TEST(BitmapDataObject, AnswersOnlyForItsTwoInterfaces)
{
    CBitmapDataObject* object = new CBitmapDataObject;
    void* out = nullptr;
    ASSERT_EQ(S_OK, object->QueryInterface(IID_IUnknown, &out));
    EXPECT_EQ(static_cast<IDataObject*>(object), out);
    ASSERT_EQ(S_OK, object->QueryInterface(IID_IDataObject, &out));
    EXPECT_EQ(static_cast<IDataObject*>(object), out);
    for (const IID* other : {&IID_IOleObject, &IID_IStorage, &IID_IRichEditOle})
    {
        // A non-null start value makes the check below prove that the failed query cleared the
        // pointer.
        out = object;
        EXPECT_EQ(E_NOINTERFACE, object->QueryInterface(*other, &out));
        EXPECT_EQ(nullptr, out);
    }
    EXPECT_EQ(E_POINTER, object->QueryInterface(IID_IUnknown, nullptr));
    // The two successful queries and this call make 3, so a new object starts at 0 and needs an
    // AddRef before use.
    EXPECT_EQ(3u, object->AddRef());
    EXPECT_EQ(2u, object->Release());
    EXPECT_EQ(1u, object->Release());
    EXPECT_EQ(0u, object->Release());
}

TEST(BitmapDataObject, HandsOutCopiesOfTheBitmapForAnyFormat)
{
    HBITMAP bitmap = MakeBitmap(TEAL);
    CBitmapDataObject* object = HoldingBitmap(bitmap, TRUE);
    // The second request asks for a DIB in global memory and still receives a GDI bitmap, so
    // callers must look at the returned tymed.
    FORMATETC asked[] = {
        {CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI},
        {CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
    };
    for (FORMATETC& format : asked)
    {
        STGMEDIUM medium = {};
        // Set beforehand so that the check below proves GetData clears it. Left in place, it would
        // make ReleaseStgMedium call Release on it instead of deleting the bitmap copy.
        medium.pUnkForRelease = reinterpret_cast<IUnknown*>(object);
        ASSERT_EQ(S_OK, object->GetData(&format, &medium));
        EXPECT_EQ(static_cast<DWORD>(TYMED_GDI), medium.tymed);
        EXPECT_EQ(nullptr, medium.pUnkForRelease);
        // Another handle with the same pixels means a copy, which the receiver may free without
        // touching the stored bitmap.
        EXPECT_NE(bitmap, medium.hBitmap);
        EXPECT_EQ(TEAL, PixelOf(medium.hBitmap, SIDE - 1, SIDE - 1));
        ReleaseStgMedium(&medium);
        EXPECT_TRUE(IsBitmap(bitmap)) << "the stored bitmap stays";
    }
    // The DIB request has not changed the format given to SetData.
    EXPECT_EQ(static_cast<CLIPFORMAT>(CF_BITMAP), object->GetFormat().cfFormat);
    EXPECT_EQ(E_POINTER, object->GetData(&asked[0], nullptr));
    object->Release();
    EXPECT_FALSE(IsBitmap(bitmap)) << "released with the object that owned it";
}

TEST(BitmapDataObject, WithoutABitmapGetDataFailsWithEHandle)
{
    CBitmapDataObject* object = new CBitmapDataObject;
    object->AddRef();
    FORMATETC format = {CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
    STGMEDIUM medium = {};
    // The object has been given no medium yet, so there is no bitmap to copy.
    EXPECT_EQ(E_HANDLE, object->GetData(&format, &medium));
    object->Release();
}

TEST(BitmapDataObject, KeepsTheCallersBitmapWhenNotGivenIt)
{
    HBITMAP bitmap = MakeBitmap(TEAL);
    // This drops the only reference at once, so the bitmap must survive the end of the object.
    HoldingBitmap(bitmap, FALSE)->Release();
    EXPECT_TRUE(IsBitmap(bitmap));
    DeleteObject(bitmap);
}

TEST(BitmapDataObject, NewDataReleasesTheMediumItHeld)
{
    HBITMAP first = MakeBitmap(TEAL);
    HBITMAP second = MakeBitmap(RGB(1, 2, 3));
    CBitmapDataObject* object = HoldingBitmap(first, TRUE);
    FORMATETC format = object->GetFormat();
    STGMEDIUM medium = {};
    medium.tymed = TYMED_GDI;
    medium.hBitmap = second;
    ASSERT_EQ(S_OK, object->SetData(&format, &medium, TRUE));
    // The first bitmap is gone as soon as SetData returns, not only when the object is released.
    EXPECT_FALSE(IsBitmap(first));
    EXPECT_TRUE(IsBitmap(second));
    object->Release();
    EXPECT_FALSE(IsBitmap(second));
}

TEST(BitmapDataObject, TheRestIsNotImplemented)
{
    CBitmapDataObject* object = new CBitmapDataObject;
    object->AddRef();
    FORMATETC format = {CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
    FORMATETC out = {};
    STGMEDIUM medium = {};
    IEnumFORMATETC* formats = nullptr;
    IEnumSTATDATA* advises = nullptr;
    DWORD connection = 0;
    EXPECT_EQ(E_NOTIMPL, object->GetDataHere(&format, &medium));
    EXPECT_EQ(E_NOTIMPL, object->QueryGetData(&format));
    EXPECT_EQ(E_NOTIMPL, object->GetCanonicalFormatEtc(&format, &out));
    EXPECT_EQ(E_NOTIMPL, object->EnumFormatEtc(DATADIR_GET, &formats));
    EXPECT_EQ(E_NOTIMPL, object->DAdvise(&format, 0, nullptr, &connection));
    EXPECT_EQ(E_NOTIMPL, object->DUnadvise(connection));
    EXPECT_EQ(E_NOTIMPL, object->EnumDAdvise(&advises));
    // The medium is still empty, so there is nothing to free whichever way its ownership goes.
    EXPECT_EQ(E_POINTER, object->SetData(nullptr, &medium, TRUE));
    object->Release();
}

// A control's OLE interface whose client site or insertion can be made to
// fail; everything else goes to the control.
class CFailingRichEditOle : public IRichEditOle
{
public:
    // A failure code makes the matching call return it without reaching the control; S_OK lets the
    // call through. No reference is taken on real, so it must outlive this object.
    CFailingRichEditOle(IRichEditOle* real, HRESULT siteResult, HRESULT insertResult)
        : m_pReal(real), m_siteResult(siteResult), m_insertResult(insertResult)
    {
    }
    // The query is answered by the control, so an interface obtained this way goes past this
    // wrapper and its counters.
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override { return m_pReal->QueryInterface(riid, out); }
    // The counts are fixed because the tests keep this object on the stack, where references do
    // not decide its lifetime.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetClientSite(IOleClientSite** site) override
    {
        // Counted before the outcome is chosen, so forced failures are included.
        ++m_nSiteCalls;
        return FAILED(m_siteResult) ? m_siteResult : m_pReal->GetClientSite(site);
    }
    STDMETHODIMP_(LONG) GetObjectCount() override { return m_pReal->GetObjectCount(); }
    STDMETHODIMP_(LONG) GetLinkCount() override { return m_pReal->GetLinkCount(); }
    STDMETHODIMP GetObject(LONG iob, REOBJECT* object, DWORD flags) override
    {
        return m_pReal->GetObject(iob, object, flags);
    }
    STDMETHODIMP InsertObject(REOBJECT* object) override
    {
        ++m_nInsertCalls;
        return FAILED(m_insertResult) ? m_insertResult : m_pReal->InsertObject(object);
    }
    STDMETHODIMP ConvertObject(LONG iob, REFCLSID clsid, LPCSTR type) override
    {
        return m_pReal->ConvertObject(iob, clsid, type);
    }
    STDMETHODIMP ActivateAs(REFCLSID clsid, REFCLSID as) override { return m_pReal->ActivateAs(clsid, as); }
    STDMETHODIMP SetHostNames(LPCSTR app, LPCSTR object) override { return m_pReal->SetHostNames(app, object); }
    STDMETHODIMP SetLinkAvailable(LONG iob, WINBOOL available) override
    {
        return m_pReal->SetLinkAvailable(iob, available);
    }
    STDMETHODIMP SetDvaspect(LONG iob, DWORD aspect) override { return m_pReal->SetDvaspect(iob, aspect); }
    STDMETHODIMP HandsOffStorage(LONG iob) override { return m_pReal->HandsOffStorage(iob); }
    STDMETHODIMP SaveCompleted(LONG iob, LPSTORAGE storage) override { return m_pReal->SaveCompleted(iob, storage); }
    STDMETHODIMP InPlaceDeactivate() override { return m_pReal->InPlaceDeactivate(); }
    STDMETHODIMP ContextSensitiveHelp(WINBOOL enter) override { return m_pReal->ContextSensitiveHelp(enter); }
    STDMETHODIMP GetClipboardData(CHARRANGE* range, DWORD reco, LPDATAOBJECT* data) override
    {
        return m_pReal->GetClipboardData(range, reco, data);
    }
    STDMETHODIMP ImportDataObject(LPDATAOBJECT data, CLIPFORMAT format, HGLOBAL picture) override
    {
        return m_pReal->ImportDataObject(data, format, picture);
    }

    int m_nSiteCalls = 0;
    int m_nInsertCalls = 0;

private:
    IRichEditOle* m_pReal;
    HRESULT m_siteResult;
    HRESULT m_insertResult;
};

class RichEditBitmapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadRichEdit());
        // Without WS_VISIBLE the window stays hidden, and it has no parent.
        m_hWnd = CreateWindowExA(0, "RichEdit20A", nullptr, WS_POPUP | ES_MULTILINE, 0, 0, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_hWnd);
        ASSERT_TRUE(m_control.Attach(m_hWnd));
        m_control.ReplaceSel("abc");
        // Puts the caret between "a" and "b", so an inserted object is expected at character
        // position 1.
        m_control.SetSel(1, 1);
        m_pOle = m_control.GetIRichEditOle();
        ASSERT_TRUE(m_pOle);
    }
    void TearDown() override
    {
        // TearDown runs even when an ASSERT stops SetUp early, so the pointer may still be null.
        // The reference is given back before the window is destroyed.
        if (m_pOle)
            m_pOle->Release();
        m_control.DestroyWindow();
    }

    HWND m_hWnd = nullptr;
    CRichEditCtrl m_control;
    IRichEditOle* m_pOle = nullptr;
};

TEST_F(RichEditBitmapTest, InsertsAStaticPictureAtTheSelectionAndFreesTheBitmap)
{
    HBITMAP bitmap = MakeBitmap(TEAL);
    ASSERT_EQ(S_OK, InsertRichEditBitmap(m_pOle, bitmap));
    EXPECT_FALSE(IsBitmap(bitmap)) << "the picture holds its own copy";
    ASSERT_EQ(1, m_pOle->GetObjectCount());
    REOBJECT object = {};
    // The control needs the structure size set before it fills in the rest.
    object.cbStruct = sizeof(object);
    // The flag asks for the object pointer too, which comes with a reference that is released
    // below.
    ASSERT_EQ(S_OK, m_pOle->GetObject(0, &object, REO_GETOBJ_POLEOBJ));
    EXPECT_EQ(1, object.cp);
    EXPECT_EQ(static_cast<DWORD>(DVASPECT_CONTENT), object.dvaspect);
    CLSID clsid = {};
    ASSERT_TRUE(object.poleobj);
    EXPECT_EQ(S_OK, object.poleobj->GetUserClassID(&clsid));
    EXPECT_TRUE(IsEqualCLSID(clsid, object.clsid));
    object.poleobj->Release();
    // The three letters and the one character that stands for the picture.
    EXPECT_EQ(4, m_control.GetTextLengthEx(GTL_NUMCHARS | GTL_PRECISE, 1200));
}

TEST_F(RichEditBitmapTest, FailuresComeBackAsResultsAndStillFreeTheBitmap)
{
    struct FailureCase
    {
        const char* name;
        HRESULT site;
        HRESULT insert;
        // A missing client site must stop the function before it tries to insert, hence 0 calls in
        // that case and 1 in the other.
        int insertCalls;
    };
    const FailureCase cases[] = {
        {"no client site", E_OUTOFMEMORY, S_OK, 0},
        {"insertion refused", S_OK, E_FAIL, 1},
    };
    for (const FailureCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        CFailingRichEditOle failing(m_pOle, test.site, test.insert);
        HBITMAP bitmap = MakeBitmap(TEAL);
        // The result is that of the step that failed: E_OUTOFMEMORY from the site in the first
        // case, E_FAIL from the insertion in the second.
        EXPECT_EQ(FAILED(test.site) ? test.site : test.insert, InsertRichEditBitmap(&failing, bitmap));
        EXPECT_EQ(1, failing.m_nSiteCalls);
        EXPECT_EQ(test.insertCalls, failing.m_nInsertCalls);
        EXPECT_FALSE(IsBitmap(bitmap));
        // Asked of the real control, which must not be left with a half-inserted picture.
        EXPECT_EQ(0, m_pOle->GetObjectCount());
    }
    HBITMAP bitmap = MakeBitmap(TEAL);
    // The function takes over the bitmap even when it has no control to put it in, so the caller
    // must not delete it afterwards.
    EXPECT_EQ(E_POINTER, InsertRichEditBitmap(nullptr, bitmap));
    EXPECT_FALSE(IsBitmap(bitmap));
    EXPECT_EQ(E_INVALIDARG, InsertRichEditBitmap(m_pOle, nullptr));
}

TEST(RichEditLoader, LoadsBothLibrariesOnceForTheProcess)
{
    ASSERT_TRUE(LoadRichEdit());
    // GetModuleHandle neither loads a library nor adds a reference; it only finds one that is
    // already in the process.
    HMODULE richEdit20 = GetModuleHandleA("riched20.dll");
    EXPECT_TRUE(richEdit20);
    EXPECT_TRUE(GetModuleHandleA("riched32.dll"));
    ASSERT_TRUE(LoadRichEdit());
    EXPECT_EQ(richEdit20, GetModuleHandleA("riched20.dll"));
    WNDCLASSA richEditClass = {};
    EXPECT_TRUE(GetClassInfoA(nullptr, "RichEdit20A", &richEditClass));

    CRichEditLoader loader;
    // Each loader keeps its own state: this one reports not loaded although the libraries are
    // already in the process.
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_TRUE(loader.Load());
    EXPECT_TRUE(loader.IsLoaded());
}
}
