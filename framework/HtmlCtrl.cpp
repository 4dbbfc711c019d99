/*
 * Puts a browser window where a form's static control stood and turns "app:" links into calls of
 * OnAppCmd. The activation and destroy messages go to Default, past the base view's frame
 * handling.
 */
#include "HtmlCtrl.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CHtmlCtrl, CFixHtmlView)

BEGIN_MESSAGE_MAP(CHtmlCtrl, CFixHtmlView)
    ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivate)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace
{
const char APP_SCHEME[] = "app:";
const size_t APP_SCHEME_LENGTH = 4;
}

BOOL CHtmlCtrl::CreateFromStatic(UINT nID, CWnd* pParent)
{
    if (!pParent || !pParent->m_hWnd)
        return FALSE;
    HWND placeholder = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
    if (!placeholder)
        return FALSE;
    CRect rect;
    ::GetWindowRect(placeholder, &rect);
    // Create wants parent coordinates, and the rectangle must be read before the placeholder is
    // destroyed.
    pParent->ScreenToClient(&rect);
    ::DestroyWindow(placeholder);
    return Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, pParent, nID, nullptr);
}

void CHtmlCtrl::OnAppCmd(LPCSTR)
{
}

void CHtmlCtrl::OnBeforeNavigate2(LPCSTR lpszURL, DWORD, LPCSTR, CByteArray&, LPCSTR, BOOL* pbCancel)
{
    // The scheme is compared without regard to case: "APP:help" calls OnAppCmd with "help" and
    // cancels the navigation.
    BOOL cancel = lpszURL && ::_strnicmp(lpszURL, APP_SCHEME, APP_SCHEME_LENGTH) == 0;
    if (cancel)
        OnAppCmd(lpszURL + APP_SCHEME_LENGTH);
    if (pbCancel)
        *pbCancel = cancel;
}

LRESULT CHtmlCtrl::OnMouseActivate(WPARAM, LPARAM)
{
    // Not the view's activation of itself in a frame.
    return Default();
}

void CHtmlCtrl::OnDestroy()
{
    // Not the view's destroy handling, which would tell a frame.
    Default();
}
