/*
 * Runs a modal message window that answers by itself when nobody does. The caller fills the public
 * fields before the window is created; OnInitDialog then applies style, captions, timer and layout
 * once. Each second OnTimer lowers m_nSeconds, and the last tick ends the dialog. The button state
 * left by ApplyStyle and CentreSingleButton decides that automatic answer, so changing how Cancel
 * is disabled or hidden also changes the result.
 */
#include "GameMessageDlg.h"

#include "FrameworkResource.h"
#include "GameApp.h"
#include "ResourceSound.h"

namespace
{
const UINT_PTR COUNTDOWN_TIMER = 1;
const UINT COUNTDOWN_PERIOD_MS = 1000;
}

BEGIN_MESSAGE_MAP(CGameMessageDlg, CDialog)
    ON_WM_TIMER()
    ON_WM_CTLCOLOR()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CGameMessageDlg::CGameMessageDlg(CWnd* pParent) : CDialog(IDD_GAME_MESSAGE, pParent)
{
}

// Compares the whole style value and masks no flags: 0x30 has an icon, but 0x31 has none.
LPCSTR CGameMessageDlg::StyleIcon(int style)
{
    switch (style)
    {
    case 0x00:
    case 0x41:
        return IDI_ASTERISK;
    case 0x10:
        return IDI_HAND;
    case 0x21:
        return IDI_QUESTION;
    case 0x30:
        return IDI_EXCLAMATION;
    default:
        return nullptr;
    }
}

// Only these three exact values bar Cancel; any other value, known to StyleIcon or not, allows it.
BOOL CGameMessageDlg::StyleAllowsCancel(int style)
{
    return style != 0x00 && style != 0x10 && style != 0x30;
}

BOOL CGameMessageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CGameApp* app = GetGameApp())
        SetWindowText(app->GetWindowTitle());
    ApplyStyle();
    SetDlgItemText(IDC_MESSAGE_TEXT, m_strText);
    if (!m_strOkCaption.IsEmpty())
        SetDlgItemText(IDOK, m_strOkCaption);
    if (!m_strCancelCaption.IsEmpty())
        SetDlgItemText(IDCANCEL, m_strCancelCaption);

    // A count that never passes 1 would never answer.
    if (m_nSeconds < 1)
        m_nSeconds = 1;
    // SetTimer gives 0 when it fails; OnTimer then treats no tick as its own and the dialog waits
    // for a button.
    m_nTimer = SetTimer(COUNTDOWN_TIMER, COUNTDOWN_PERIOD_MS);
    ShowCount();

    // Resizing comes before centring, because CentreSingleButton measures the enlarged window and
    // replaces the position that resizing gave OK.
    ApplyExtraSize();
    if (m_bSingleButton)
        CentreSingleButton();
    BOOL defaultFocus = TRUE;
    if (m_bFocusOk)
    {
        if (CWnd* ok = GetDlgItem(IDOK))
            ok->SetFocus();
        // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
        // focus to its default control.
        defaultFocus = FALSE;
    }
    PlaySoundResource(IDR_SOUND_MESSAGE);
    return defaultFocus;
}

void CGameMessageDlg::ApplyStyle()
{
    if (LPCSTR icon = StyleIcon(m_nStyle))
        SendDlgItemMessageA(m_hWnd, IDC_MESSAGE_ICON, STM_SETICON,
                            reinterpret_cast<WPARAM>(::LoadIconA(nullptr, icon)), 0);
    if (StyleAllowsCancel(m_nStyle))
        return;
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->EnableWindow(FALSE);
    // Closing from the title bar or system menu would count as Cancel, so it is greyed together
    // with the button.
    if (CMenu* menu = GetSystemMenu(FALSE))
        menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
}

void CGameMessageDlg::AdjustControl(int id, int dx, int dy, int dw, int dh)
{
    CWnd* control = GetDlgItem(id);
    if (!control)
        return;
    CRect rect;
    control->GetWindowRect(&rect);
    // GetWindowRect answers in screen coordinates, while MoveWindow places a child in its parent's
    // client coordinates.
    ScreenToClient(&rect);
    control->MoveWindow(rect.left + dx, rect.top + dy, rect.Width() + dw, rect.Height() + dh);
}

void CGameMessageDlg::ApplyExtraSize()
{
    if (m_nExtraHeight == 0 && m_nExtraWidth == 0)
        return;
    CRect window;
    GetWindowRect(&window);
    MoveWindow(window.left, window.top, window.Width() + m_nExtraWidth, window.Height() + m_nExtraHeight);
    // The buttons and the countdown keep their distance from the lower right corner, and the text
    // takes up the new room: with 40 more in width and 20 in height, OK moves by (40, 20) and the
    // text grows by 40 x 20.
    const int moved[] = {IDOK, IDCANCEL, IDC_MESSAGE_COUNTDOWN};
    for (int id : moved)
        AdjustControl(id, m_nExtraWidth, m_nExtraHeight, 0, 0);
    AdjustControl(IDC_MESSAGE_TEXT, 0, 0, m_nExtraWidth, m_nExtraHeight);
}

void CGameMessageDlg::CentreSingleButton()
{
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->ShowWindow(SW_HIDE);
    CWnd* ok = GetDlgItem(IDOK);
    if (!ok)
        return;
    CRect window, button;
    GetWindowRect(&window);
    ok->GetWindowRect(&button);
    ScreenToClient(&button);
    // A button 80 wide in a window 300 wide starts at (300 - 80) / 2 = 110.
    ok->MoveWindow((window.Width() - button.Width()) / 2, button.top, button.Width(), button.Height());
}

void CGameMessageDlg::ShowCount()
{
    CString count;
    count.Format("%d", m_nSeconds);
    SetDlgItemText(IDC_MESSAGE_COUNTDOWN, count);
}

BOOL CGameMessageDlg::CanAnswerCancel() const
{
    HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
    // Tests the button's own visible bit; IsWindowVisible would also be false while a parent
    // window is hidden.
    return cancel && ::IsWindowEnabled(cancel) && (::GetWindowLongA(cancel, GWL_STYLE) & WS_VISIBLE);
}

void CGameMessageDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != m_nTimer || m_nTimer == 0)
    {
        Default();
        return;
    }
    if (m_nSeconds <= 0)
        return;
    // The count before this tick decides. Starting from 10, nine ticks show 9 down to 1 and the
    // tenth ends the dialog, so 0 is not shown.
    int before = m_nSeconds--;
    if (before != 1)
    {
        ShowCount();
        return;
    }
    // Stopped and zeroed before the dialog ends, so no later tick answers again and OnDestroy has
    // nothing left to kill.
    KillTimer(m_nTimer);
    m_nTimer = 0;
    EndDialog(CanAnswerCancel() ? IDCANCEL : IDOK);
}

HBRUSH CGameMessageDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    // Set after the base class has prepared the device context, so that its default colour does
    // not replace this one.
    if (pWnd && pWnd->GetDlgCtrlID() == IDC_MESSAGE_TEXT)
        pDC->SetTextColor(m_crText);
    return brush;
}

void CGameMessageDlg::OnDestroy()
{
    Default();
    if (m_nTimer)
        KillTimer(m_nTimer);
    m_nTimer = 0;
}
