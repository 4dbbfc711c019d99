/*
 * Answers the web browser control's calls to its container and turns its events into calls on the
 * view. The control reaches the various interfaces through QueryInterface and takes the window and
 * frame from GetWindow and GetWindowContext. Its events come in through Invoke, where the helpers
 * above the class methods unpack the VARIANT arguments into strings, numbers and bytes. After
 * Detach the view pointer is null and events are accepted but ignored.
 */
#include "BrowserSite.h"

#include <exdispid.h>

#include <cstring>

#include "HtmlView.h"

namespace
{
// A BSTR (or a variant holding one, by reference or not) as a multibyte
// text of the system's code page.
CString TextOfBstr(BSTR text)
{
    if (!text)
        return CString();
    // The stored length is used rather than a search for the terminator, so embedded nulls
    // survive.
    int length = static_cast<int>(::SysStringLen(text));
    int size = ::WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    CString result;
    if (size > 0)
    {
        // With an explicit length the conversion writes no terminator, so one byte is added for
        // it: a text that converts to 3 bytes gets a buffer of 4, with the null at index 3.
        char* buffer = result.GetBuffer(size + 1);
        ::WideCharToMultiByte(CP_ACP, 0, text, length, buffer, size, nullptr, nullptr);
        buffer[size] = '\0';
        result.ReleaseBuffer(size);
    }
    return result;
}

const VARIANT* Inner(const VARIANT* value)
{
    // Event arguments may be variants that point to other variants; this follows them to the value
    // itself. The result is null if the chain ends in a null pointer.
    while (value && value->vt == (VT_BYREF | VT_VARIANT))
        value = value->pvarVal;
    return value;
}

// A value that is not a string, directly or by reference, gives an empty text.
CString TextOf(const VARIANT* value)
{
    value = Inner(value);
    if (!value)
        return CString();
    if (value->vt == VT_BSTR)
        return TextOfBstr(value->bstrVal);
    if (value->vt == (VT_BYREF | VT_BSTR) && value->pbstrVal)
        return TextOfBstr(*value->pbstrVal);
    return CString();
}

DWORD NumberOf(const VARIANT* value)
{
    value = Inner(value);
    if (!value)
        return 0;
    // Only 32-bit signed integers are read; other types count as 0, with no conversion attempted.
    switch (value->vt)
    {
    case VT_I4:
        return static_cast<DWORD>(value->lVal);
    case VT_BYREF | VT_I4:
        return value->plVal ? static_cast<DWORD>(*value->plVal) : 0;
    default:
        return 0;
    }
}

void BytesOf(const VARIANT* value, CByteArray& bytes)
{
    value = Inner(value);
    // Anything but a one-dimensional byte array leaves bytes as it was, which is how a request
    // without posted data comes out empty.
    if (!value || value->vt != (VT_ARRAY | VT_UI1) || !value->parray || ::SafeArrayGetDim(value->parray) != 1)
        return;
    // These defaults describe an empty array, should reading the bounds fail.
    LONG low = 0, high = -1;
    ::SafeArrayGetLBound(value->parray, 1, &low);
    ::SafeArrayGetUBound(value->parray, 1, &high);
    void* data = nullptr;
    // The bounds are tested first, so an empty array is never locked. Once locked, the data must
    // be released by SafeArrayUnaccessData.
    if (high < low || FAILED(::SafeArrayAccessData(value->parray, &data)))
        return;
    // The upper bound is inclusive: bounds 0 and 4 mean 5 bytes.
    bytes.SetSize(high - low + 1);
    std::memcpy(bytes.GetData(), data, static_cast<size_t>(high - low + 1));
    ::SafeArrayUnaccessData(value->parray);
}
}

STDMETHODIMP CBrowserSite::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Each cast selects one base, as every interface has its own vtable pointer. IUnknown is
    // inherited along several paths, and COM identity requires the same pointer each time, so it
    // is always given through IOleClientSite.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite)
        *object = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite)
        *object = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame)
        *object = static_cast<IOleInPlaceFrame*>(this);
    else if (riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2)
        *object = static_cast<IDispatch*>(this);
    else
        return E_NOINTERFACE;
    // The caller receives a reference and must release it.
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CBrowserSite::AddRef()
{
    return static_cast<ULONG>(::InterlockedIncrement(&m_nReferences));
}

STDMETHODIMP_(ULONG) CBrowserSite::Release()
{
    // The view deletes the site; the count is only kept for the control.
    LONG left = ::InterlockedDecrement(&m_nReferences);
    // Reaching zero deletes nothing; the result is merely kept from going below 0.
    return static_cast<ULONG>(left < 0 ? 0 : left);
}

STDMETHODIMP CBrowserSite::GetMoniker(DWORD, DWORD, IMoniker** moniker)
{
    if (moniker)
        *moniker = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CBrowserSite::GetContainer(IOleContainer** container)
{
    if (container)
        *container = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CBrowserSite::GetWindow(HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = m_hWnd;
    return S_OK;
}

STDMETHODIMP CBrowserSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                            LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info)
{
    // Checked together, so that a failing call writes nothing.
    if (!frame || !document || !position || !clip || !info)
        return E_POINTER;
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The returned frame pointer counts as a reference of its own, just as one from QueryInterface
    // does.
    AddRef();
    *document = nullptr;
    ::GetClientRect(m_hWnd, position);
    ::GetClientRect(m_hWnd, clip);
    info->fMDIApp = FALSE;
    // The view's window acts as the frame too; a null document window tells the control that both
    // are the same.
    info->hwndFrame = m_hWnd;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}

STDMETHODIMP CBrowserSite::GetTypeInfoCount(UINT* count)
{
    if (count)
        *count = 0;
    return S_OK;
}

STDMETHODIMP CBrowserSite::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                  UINT*)
{
    // Success is returned here as well, so the control carries on when nobody listens.
    if (!m_pView || !params)
        return S_OK;
    switch (member)
    {
    case DISPID_BEFORENAVIGATE2:
        BeforeNavigate2(params);
        break;
    case DISPID_NAVIGATECOMPLETE2:
        // The event's arguments are (pDisp, URL) and arrive reversed, which puts the URL at index
        // 0.
        if (params->cArgs >= 2)
            m_pView->OnNavigateComplete2(TextOf(&params->rgvarg[0]));
        break;
    case DISPID_DOCUMENTCOMPLETE:
        if (params->cArgs >= 2)
            m_pView->OnDocumentComplete(TextOf(&params->rgvarg[0]));
        break;
    default:
        break;
    }
    return S_OK;
}

// BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers,
// Cancel): the arguments come last first.
void CBrowserSite::BeforeNavigate2(DISPPARAMS* params)
{
    // The indexes below hold only for exactly seven arguments: the URL, second in the declaration,
    // sits at 7 - 2 = 5.
    if (params->cArgs != 7)
        return;
    VARIANT* args = params->rgvarg;
    CByteArray posted;
    BytesOf(&args[2], posted);
    BOOL cancel = FALSE;
    m_pView->OnBeforeNavigate2(TextOf(&args[5]), NumberOf(&args[4]), TextOf(&args[3]), posted, TextOf(&args[1]),
                               &cancel);
    // The answer goes back through the caller's pointer. VARIANT_TRUE is -1, not 1, so the BOOL is
    // translated rather than copied.
    if (args[0].vt == (VT_BYREF | VT_BOOL) && args[0].pboolVal)
        *args[0].pboolVal = cancel ? VARIANT_TRUE : VARIANT_FALSE;
}
