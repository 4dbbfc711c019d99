/*
 * Hosts the system web browser control inside a view window and wraps its navigation calls. Create
 * makes the window, then CreateBrowser creates the control, activates it there and connects the
 * site object as its event sink. DestroyBrowser undoes this in an order that lets the site outlive
 * the control. Teardown runs on WM_DESTROY and again from the destructor, so pointers are nulled
 * once released. While the control is absent, navigation and resizing do nothing and the getters
 * return empty results.
 */
#include "HtmlView.h"

#include <exdispid.h>
#include <ocidl.h>

#include <cstring>

#include "BrowserSite.h"

IMPLEMENT_DYNCREATE(CHtmlView, CFormView)

BEGIN_MESSAGE_MAP(CHtmlView, CFormView)
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace
{
// Converts ANSI text to a BSTR that the caller must free. Null input or a failed conversion gives
// null.
BSTR NewBstr(LPCSTR text)
{
    if (!text)
        return nullptr;
    int length = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return nullptr;
    // The measured length counts the terminator, while SysAllocStringLen adds its own: "abc"
    // measures 4, so 3 characters are requested and the second conversion fills all 4 places.
    BSTR result = ::SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
    if (result)
        ::MultiByteToWideChar(CP_ACP, 0, text, -1, result, length);
    return result;
}
}

CHtmlView::CHtmlView() : CFormView(static_cast<LPCSTR>(nullptr))
{
}

CHtmlView::~CHtmlView()
{
    DestroyBrowser();
}

BOOL CHtmlView::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, UINT nID, void* pContext)
{
    // A plain child window: the control is the content, not a template.
    if (!CWnd::Create(lpszClassName, lpszWindowName, dwStyle | WS_CLIPCHILDREN, rect, pParentWnd, nID, pContext))
        return FALSE;
    SetScrollSizes(MM_TEXT, CSize(0, 0));
    if (!CreateBrowser())
    {
        // Destroying the window sends WM_DESTROY, which frees whatever part of the browser was
        // already made.
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

BOOL CHtmlView::CreateBrowser()
{
    // The control is an OLE object: the thread needs OLE (idempotent).
    ::OleInitialize(nullptr);
    m_pSite = new CBrowserSite(this, m_hWnd);
    HRESULT result = ::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                        reinterpret_cast<void**>(&m_pOleObject));
    if (FAILED(result) || !m_pOleObject)
    {
        m_pOleObject = nullptr;
        return FALSE;
    }
    m_pOleObject->SetClientSite(static_cast<IOleClientSite*>(m_pSite));
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // In-place activation works through the client site, so the site has to be set first.
    result = m_pOleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(m_pSite), 0,
                                  m_hWnd, &client);
    if (FAILED(result) ||
        FAILED(m_pOleObject->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_pBrowserApp))))
        return FALSE;
    // A control that offers no event connection is still accepted. The cookie from Advise is what
    // DestroyBrowser needs later to disconnect.
    IConnectionPointContainer* container = nullptr;
    if (SUCCEEDED(m_pOleObject->QueryInterface(IID_IConnectionPointContainer,
                                               reinterpret_cast<void**>(&container))))
    {
        IConnectionPoint* point = nullptr;
        if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point)))
        {
            point->Advise(static_cast<IDispatch*>(m_pSite), &m_dwEventCookie);
            point->Release();
        }
        container->Release();
    }
    return TRUE;
}

void CHtmlView::DestroyBrowser()
{
    if (m_pSite)
        m_pSite->Detach();
    if (m_pOleObject && m_dwEventCookie)
    {
        IConnectionPointContainer* container = nullptr;
        if (SUCCEEDED(m_pOleObject->QueryInterface(IID_IConnectionPointContainer,
                                                   reinterpret_cast<void**>(&container))))
        {
            IConnectionPoint* point = nullptr;
            if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point)))
            {
                point->Unadvise(m_dwEventCookie);
                point->Release();
            }
            container->Release();
        }
        m_dwEventCookie = 0;
    }
    if (m_pBrowserApp)
    {
        m_pBrowserApp->Release();
        m_pBrowserApp = nullptr;
    }
    if (m_pOleObject)
    {
        // Close comes while the site is still set, since the control may call back into it as it
        // shuts down. Only then is it told to drop the site.
        m_pOleObject->Close(OLECLOSE_NOSAVE);
        m_pOleObject->SetClientSite(nullptr);
        m_pOleObject->Release();
        m_pOleObject = nullptr;
    }
    // The control was given this object as client site and event sink, so it is deleted only after
    // the control has been released.
    delete m_pSite;
    m_pSite = nullptr;
}

LRESULT CHtmlView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The control goes before the window it lives in, whatever a derived
    // view does with WM_DESTROY.
    if (message == WM_DESTROY)
        DestroyBrowser();
    return CFormView::WindowProc(message, wParam, lParam);
}

void CHtmlView::OnInitialUpdate()
{
    // Goes straight to CView, passing over CFormView, since this view has no dialog template.
    CView::OnInitialUpdate();
}

void CHtmlView::OnSize(UINT, int cx, int cy)
{
    IOleInPlaceObject* inPlace = nullptr;
    if (m_pOleObject &&
        SUCCEEDED(m_pOleObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))))
    {
        // Position and clip rectangle are the same, so the control fills the whole client area.
        RECT area = {0, 0, cx, cy};
        inPlace->SetObjectRects(&area, &area);
        inPlace->Release();
    }
}

HWND CHtmlView::GetBrowserWindow() const
{
    HWND window = nullptr;
    IOleInPlaceObject* inPlace = nullptr;
    if (m_pOleObject &&
        SUCCEEDED(m_pOleObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))))
    {
        inPlace->GetWindow(&window);
        inPlace->Release();
    }
    return window;
}

void CHtmlView::SetBrowserAppForTest(IWebBrowser2* browser)
{
    // AddRef comes before Release so that passing the pointer already held cannot free it in
    // between. The view owns this reference and releases it in DestroyBrowser.
    if (browser)
        browser->AddRef();
    if (m_pBrowserApp)
        m_pBrowserApp->Release();
    m_pBrowserApp = browser;
}

IDispatch* CHtmlView::GetEventSink() const
{
    return m_pSite ? static_cast<IDispatch*>(m_pSite) : nullptr;
}

void CHtmlView::Navigate2(LPCSTR lpszURL, DWORD dwFlags, LPCSTR lpszTargetFrameName, LPCSTR lpszHeaders,
                          LPVOID lpvPostData, DWORD dwPostDataLen)
{
    if (!m_pBrowserApp || !lpszURL)
        return;
    // Arguments that are not given stay VT_EMPTY, which the control takes as absent.
    VARIANT url, flags, target, post, headers;
    ::VariantInit(&url);
    ::VariantInit(&flags);
    ::VariantInit(&target);
    ::VariantInit(&post);
    ::VariantInit(&headers);
    url.vt = VT_BSTR;
    url.bstrVal = NewBstr(lpszURL);
    flags.vt = VT_I4;
    flags.lVal = static_cast<LONG>(dwFlags);
    if (lpszTargetFrameName)
    {
        target.vt = VT_BSTR;
        target.bstrVal = NewBstr(lpszTargetFrameName);
    }
    if (lpszHeaders)
    {
        headers.vt = VT_BSTR;
        headers.bstrVal = NewBstr(lpszHeaders);
    }
    if (lpvPostData && dwPostDataLen > 0)
    {
        // Post data travels as a one-dimensional byte array, which VariantClear on post destroys
        // later.
        SAFEARRAY* bytes = ::SafeArrayCreateVector(VT_UI1, 0, dwPostDataLen);
        void* data = nullptr;
        if (bytes && SUCCEEDED(::SafeArrayAccessData(bytes, &data)))
        {
            std::memcpy(data, lpvPostData, dwPostDataLen);
            ::SafeArrayUnaccessData(bytes);
            post.vt = VT_ARRAY | VT_UI1;
            post.parray = bytes;
        }
    }
    // The variants stay ours after the call and are cleared below; flags holds a plain number and
    // has nothing to free.
    m_pBrowserApp->Navigate2(&url, &flags, &target, &post, &headers);
    ::VariantClear(&url);
    ::VariantClear(&target);
    ::VariantClear(&post);
    ::VariantClear(&headers);
}

CString CHtmlView::GetLocationURL() const
{
    BSTR location = nullptr;
    CString result;
    if (m_pBrowserApp && SUCCEEDED(m_pBrowserApp->get_LocationURL(&location)) && location)
    {
        int size = ::WideCharToMultiByte(CP_ACP, 0, location, -1, nullptr, 0, nullptr, nullptr);
        if (size > 0)
        {
            // size counts the terminator, which ReleaseBuffer then cuts off.
            char* buffer = result.GetBuffer(size);
            ::WideCharToMultiByte(CP_ACP, 0, location, -1, buffer, size, nullptr, nullptr);
            result.ReleaseBuffer();
        }
        ::SysFreeString(location);
    }
    return result;
}

void CHtmlView::OnBeforeNavigate2(LPCSTR, DWORD, LPCSTR, CByteArray&, LPCSTR, BOOL* pbCancel)
{
    // Lets the navigation go ahead unless an override sets the flag.
    if (pbCancel)
        *pbCancel = FALSE;
}

void CHtmlView::OnNavigateComplete2(LPCSTR)
{
}

void CHtmlView::OnDocumentComplete(LPCSTR)
{
}
