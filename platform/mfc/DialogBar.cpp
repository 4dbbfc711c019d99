/*
 * Makes a control bar out of a dialog template, created as a modeless dialog inside the parent.
 * Create loads the template, records the size it gives the window and asks the frame for a new
 * layout; from then on CalcFixedLayout answers from that recorded size. UpdateData runs the same
 * kind of data exchange as a dialog.
 */
#include "DialogBar.h"

#include "Dialog.h"
#include "FrameWnd.h"
#include "WinApp.h"
#include "WndCreation.h"

IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

INT_PTR CALLBACK CDialogBar::DialogBarProc(HWND, UINT message, WPARAM, LPARAM)
{
    // The controls keep the focus the dialog manager gives them.
    return message == WM_INITDIALOG;
}

BOOL CDialogBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID)
{
    return Create(pParentWnd, MAKEINTRESOURCEA(nIDTemplate), nStyle, nID);
}

BOOL CDialogBar::Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID)
{
    // The parent must have a window and the bar must not, so a second Create on a live bar is
    // refused.
    if (!pParentWnd || !pParentWnd->m_hWnd || m_hWnd)
        return FALSE;
    HINSTANCE instance = AfxGetResourceHandle();
    HRSRC resource = ::FindResourceA(instance, lpszTemplateName, reinterpret_cast<LPCSTR>(RT_DIALOG));
    HGLOBAL loaded = resource ? ::LoadResource(instance, resource) : nullptr;
    const DLGTEMPLATE* dialogTemplate = loaded ? static_cast<const DLGTEMPLATE*>(::LockResource(loaded)) : nullptr;
    if (!dialogTemplate)
        return FALSE;

    // Set before the window exists, because the client area is worked out during creation and
    // depends on the border bits.
    m_dwStyle = nStyle & CBRS_ALL;
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamA(instance, dialogTemplate, pParentWnd->m_hWnd, DialogBarProc, 0);
    AfxUnhookWindowCreate();
    if (!hWnd)
    {
        if (m_hWnd && !AfxWindowWentDuringCreate(this))
            Detach();
        return FALSE;
    }
    ::SetWindowLongA(m_hWnd, GWL_ID, static_cast<LONG>(nID));
    // Measured before the bar is resized; this is the only record of the template's size in
    // pixels.
    CRect rect;
    GetWindowRect(rect);
    m_sizeDefault = CSize(rect.Width(), rect.Height());
    ModifyStyle(0, WS_CLIPSIBLINGS);
    // The border styles change the non-client area; the frame gives the bar its place.
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    // The call above left the bar at 0,0 with no size, so it takes up visible room only once the
    // frame has laid it out.
    if (CFrameWnd* frame = GetDockingFrame())
        frame->RecalcLayout();
    return TRUE;
}

CSize CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    if (!bStretch)
        return m_sizeDefault;
    // Only the length is stretched. A template of 200 by 40 gives 32767 by 40 when horizontal and
    // 200 by 32767 when vertical, and OnSizeParent cuts the excess off.
    return bHorz ? CSize(32767, m_sizeDefault.cy) : CSize(m_sizeDefault.cx, 32767);
}

BOOL CDialogBar::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange exchange(this, bSaveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}
