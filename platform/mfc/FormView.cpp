/*
 * Shows a dialog template as a scrolling view inside a frame. Create makes the dialog from an
 * altered copy of the template, takes the resulting size as the scroll size, and only then applies
 * the caller's styles and rectangle. The frame's context waits in m_pCreateContext, because
 * OnCreate runs inside the call that creates the dialog. PreTranslateMessage then gives the form
 * the keyboard handling of a dialog.
 */
#include "FormView.h"

#include "FrameWnd.h"
#include "WinApp.h"
#include "WndCreation.h"

#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CFormView, CScrollView)

BEGIN_MESSAGE_MAP(CFormView, CScrollView)
    ON_WM_CREATE()
END_MESSAGE_MAP()

namespace
{
const WORD DIALOGEX_SIGNATURE = 0xFFFF;
// Without WS_VISIBLE the form stays hidden until Create has placed it; the caption, border and
// popup bits don't suit a child inside a frame.
const DWORD FORM_STYLE_REMOVED = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME |
                                 WS_VISIBLE | WS_DISABLED | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_MODALFRAME;
}

CFormView::CFormView(UINT nIDTemplate)
    : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_nIDHelp(nIDTemplate)
{
}

CFormView::CFormView(LPCSTR lpszTemplateName) : m_lpszTemplateName(lpszTemplateName) {}

INT_PTR CALLBACK CFormView::FormDlgProc(HWND, UINT message, WPARAM, LPARAM)
{
    // The controls of the template keep the focus the dialog manager gives.
    return message == WM_INITDIALOG;
}

// A copy of the template made a hidden child without a frame of its own
// (the frame's style comes from the creator); null for a template too short
// to hold its header. The caller frees it.
DLGTEMPLATE* CFormView::ChildTemplate(const void* resource, DWORD size)
{
    if (size < sizeof(DLGTEMPLATE))
        return nullptr;
    // Resource memory is read-only, so the style can be changed only in a copy.
    BYTE* copy = static_cast<BYTE*>(std::malloc(size));
    if (!copy)
        return nullptr;
    std::memcpy(copy, resource, size);
    const WORD* words = reinterpret_cast<const WORD*>(copy);
    DWORD* style = nullptr;
    // In a plain template this word is the upper half of the style, and no usable style has all of
    // those bits set.
    if (words[1] == DIALOGEX_SIGNATURE)
    {
        // DLGTEMPLATEEX: version, signature, help id, extended style, style.
        if (size < 16)
        {
            std::free(copy);
            return nullptr;
        }
        // Two words, the help id and the extended style take 2 + 2 + 4 + 4 = 12 bytes. The style
        // fills bytes 12 to 15, which is why 16 bytes are the least needed.
        style = reinterpret_cast<DWORD*>(copy + 12);
    }
    else
    {
        style = reinterpret_cast<DWORD*>(copy);
    }
    *style = (*style & ~FORM_STYLE_REMOVED) | WS_CHILD;
    return reinterpret_cast<DLGTEMPLATE*>(copy);
}

BOOL CFormView::Create(LPCSTR, LPCSTR, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, void* pContext)
{
    HINSTANCE instance = AfxFindResourceHandle(m_lpszTemplateName, reinterpret_cast<LPCSTR>(RT_DIALOG));
    HRSRC resource = ::FindResourceA(instance, m_lpszTemplateName, reinterpret_cast<LPCSTR>(RT_DIALOG));
    HGLOBAL loaded = resource ? ::LoadResource(instance, resource) : nullptr;
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    DLGTEMPLATE* dialogTemplate = bytes ? ChildTemplate(bytes, ::SizeofResource(instance, resource)) : nullptr;
    if (!dialogTemplate)
        return FALSE;

    // Must be set before the dialog is created, since OnCreate reads it during that call. It is
    // cleared afterwards because the context belongs to the caller and may not last.
    m_pCreateContext = static_cast<CCreateContext*>(pContext);
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamA(instance, dialogTemplate, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                                             FormDlgProc, 0);
    AfxUnhookWindowCreate();
    // Windows has finished with the template once the call returns, so the copy is freed here for
    // success and failure alike.
    std::free(dialogTemplate);
    m_pCreateContext = nullptr;
    if (!hWnd)
    {
        if (!AfxWindowWentDuringCreate(this) && m_hWnd)
            Detach();
        return FALSE;
    }

    ::SetWindowLongA(m_hWnd, GWL_ID, static_cast<LONG>(nID));
    // Read before the caller's rectangle is applied, while the window still has the template's
    // size, already converted from dialog units to pixels. Scrolling needs this size when the
    // frame makes the view smaller.
    CRect templateRect;
    ::GetWindowRect(m_hWnd, &templateRect);
    SetScrollSizes(MM_TEXT, CSize(templateRect.Width(), templateRect.Height()));

    // The frame's style bits, a border drawn as a sunken client edge as for every view.
    DWORD added = dwStyle & (WS_HSCROLL | WS_VSCROLL | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP | WS_GROUP);
    // Only the bits picked out above are passed on; WS_BORDER and WS_VISIBLE are dealt with
    // separately below.
    ModifyStyle(0, added | WS_CLIPSIBLINGS);
    // The new edge takes effect through SWP_FRAMECHANGED in the call that follows.
    if (dwStyle & WS_BORDER)
        ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    ::SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // Shown last, so that the form does not appear at the template's position first.
    if (dwStyle & WS_VISIBLE)
        ShowWindow(SW_SHOWNORMAL);
    return TRUE;
}

int CFormView::OnCreate(LPCREATESTRUCT lpcs)
{
    // A dialog's creation parameters are not the frame's context: hand it on.
    CREATESTRUCTA withContext = *lpcs;
    // Only the copy is changed; the structure Windows passed in stays as it was.
    withContext.lpCreateParams = m_pCreateContext;
    return CScrollView::OnCreate(&withContext);
}

void CFormView::OnInitialUpdate()
{
    // FALSE copies the variables into the controls, so they are filled before the base class does
    // its own initial update.
    UpdateData(FALSE);
    CScrollView::OnInitialUpdate();
}

BOOL CFormView::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange exchange(this, bSaveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}

BOOL CFormView::PreTranslateMessage(MSG* pMsg)
{
    if (CScrollView::PreTranslateMessage(pMsg))
        return TRUE;
    // A form without controls has nothing to move the focus to.
    if (!m_hWnd || !::GetWindow(m_hWnd, GW_CHILD))
        return FALSE;
    // Other messages, such as painting and timers, take the normal way through the message loop.
    bool input = (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
                 (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST);
    // Input for windows outside the form is left alone, or a Tab typed elsewhere in the frame
    // would be handled here.
    if (!input || (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)))
        return FALSE;
    return ::IsDialogMessageA(m_hWnd, pMsg);
}
