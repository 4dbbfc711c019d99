#pragma once
#include <afxhtml.h>

// CFixHtmlView: the HTML view with a navigation that builds the browser's
// arguments itself (the address as a BSTR, the flags as a VT_I4, frame and
// headers as VT_BSTR, the post data as a byte SAFEARRAY) and frees them after.
class CFixHtmlView : public CHtmlView
{
    DECLARE_DYNCREATE(CFixHtmlView)

public:
    // postLength 0 with post data takes the data's text length.
    void NavigateUrl(LPCSTR url, DWORD flags = 0, LPCSTR targetFrame = nullptr, LPCSTR headers = nullptr,
                     LPCSTR postData = nullptr, int postLength = 0);
};
