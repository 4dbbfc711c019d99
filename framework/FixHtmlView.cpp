/*
 * Starts a browser navigation from plain ANSI strings. NavigateUrl converts its arguments into the
 * COM types the browser expects, makes the call and then releases what it built; the caller's
 * buffers are copied and stay the caller's.
 */
#include "FixHtmlView.h"

#include <cstring>

IMPLEMENT_DYNCREATE(CFixHtmlView, CHtmlView)

namespace
{
BSTR NewBstr(LPCSTR text)
{
    if (!text)
        return nullptr;
    int length = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return nullptr;
    // length counts the terminator because -1 was passed: "abc" gives 4, so 3 characters are asked
    // for and SysAllocStringLen adds room for the fourth.
    BSTR result = ::SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
    if (result)
        ::MultiByteToWideChar(CP_ACP, 0, text, -1, result, length);
    return result;
}

void SetText(VARIANT& value, LPCSTR text)
{
    ::VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = NewBstr(text);
}

void SetBytes(VARIANT& value, LPCSTR data, int length)
{
    ::VariantInit(&value);
    if (!data)
        return;
    // strlen stops at the first zero byte, so binary data needs its length passed.
    if (length <= 0)
        length = static_cast<int>(std::strlen(data));
    SAFEARRAY* bytes = ::SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(length));
    void* at = nullptr;
    if (!bytes || FAILED(::SafeArrayAccessData(bytes, &at)))
    {
        if (bytes)
            ::SafeArrayDestroy(bytes);
        return;
    }
    std::memcpy(at, data, static_cast<size_t>(length));
    ::SafeArrayUnaccessData(bytes);
    // Set last, so that after a failure value stays VT_EMPTY and VariantClear has nothing to free.
    value.vt = VT_ARRAY | VT_UI1;
    value.parray = bytes;
}
}

void CFixHtmlView::NavigateUrl(LPCSTR url, DWORD flags, LPCSTR targetFrame, LPCSTR headers, LPCSTR postData,
                               int postLength)
{
    if (!m_pBrowserApp || !url)
        return;
    BSTR address = NewBstr(url);
    VARIANT flagsValue, targetValue, headersValue, postValue;
    ::VariantInit(&flagsValue);
    flagsValue.vt = VT_I4;
    flagsValue.lVal = static_cast<LONG>(flags);
    SetText(targetValue, targetFrame);
    SetText(headersValue, headers);
    SetBytes(postValue, postData, postLength);
    // The browser takes the post data before the headers, the reverse of this method's own
    // parameters.
    m_pBrowserApp->Navigate(address, &flagsValue, &targetValue, &postValue, &headersValue);
    ::VariantClear(&flagsValue);
    ::VariantClear(&targetValue);
    ::VariantClear(&headersValue);
    ::VariantClear(&postValue);
    ::SysFreeString(address);
}
