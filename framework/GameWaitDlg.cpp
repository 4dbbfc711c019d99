#include "GameWaitDlg.h"

#include "FrameworkMessages.h"
#include "FrameworkResource.h"
#include "GameApp.h"
#include "TextHelpers.h"

#include <cstring>
#include <memory>
#include <new>

namespace
{
const UINT_PTR HIDE_TIMER = 100;
const UINT BAR_PERIOD_MS = 200;
// Room of a skin path handed over with WM_SKIN_CHANGE.
const int SKIN_PATH_SIZE = 260;
// Room of a bitmap name in the skin's settings.
const int BITMAP_NAME_SIZE = 259;
const COLORREF DEFAULT_BAR_PEAK = RGB(46, 70, 26);
const COLORREF DEFAULT_BAR_BASE = RGB(115, 148, 66);

CString FolderOf(const CString& path)
{
    int slash = path.ReverseFind('\\');
    int forward = path.ReverseFind('/');
    if (forward > slash)
        slash = forward;
    return slash < 0 ? CString() : path.Left(slash + 1);
}

CString ReadSkinText(const CString& skinIni, LPCSTR section, LPCSTR key, int size)
{
    // An empty file name would read win.ini.
    if (skinIni.IsEmpty())
        return CString();
    std::unique_ptr<char[]> value(new char[size]);
    ::GetPrivateProfileStringA(section, key, "", value.get(), size, skinIni);
    return CString(value.get());
}
}

BEGIN_MESSAGE_MAP(CGameWaitDlg, CDialog)
    ON_MESSAGE(WM_SKIN_CHANGE, OnSkinChange)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
    ON_WM_SHOWWINDOW()
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CGameWaitDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_GAME_WAIT, parent);
}

void CGameWaitDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_WAIT_BAR, m_wndWaitBar);
}

BOOL CGameWaitDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // System-modal: above every other window.
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The bar moves only while the text shows: the dialog is made hidden and
    // lives as long as the thread, and a bar ticking on it then would only
    // keep the thread awake. Showing starts it (OnShowWindow).
    if (IsWindowVisible())
        m_wndWaitBar.Start(BAR_PERIOD_MS);
    char* path = new (std::nothrow) char[SKIN_PATH_SIZE];
    if (path)
    {
        CGameApp* app = GetGameApp();
        CopyTextCut(path, app ? static_cast<LPCSTR>(app->GetSkinIniPath()) : "", SKIN_PATH_SIZE);
        SendMessage(WM_SKIN_CHANGE, reinterpret_cast<WPARAM>(path));
    }
    return TRUE;
}

LRESULT CGameWaitDlg::OnSkinChange(WPARAM wParam, LPARAM)
{
    char* path = reinterpret_cast<char*>(wParam);
    if (path)
    {
        path[SKIN_PATH_SIZE - 1] = '\0';
        m_strSkinIni = path;
        delete[] path;
    }
    ReloadSkin();
    Invalidate();
    return 0;
}

void CGameWaitDlg::ReloadSkin()
{
    DeleteBackground();
    CString bitmapName = ReadSkinText(m_strSkinIni, "BitmapResource", "CommDlgBK", BITMAP_NAME_SIZE);
    if (!bitmapName.IsEmpty())
    {
        CString file = FolderOf(m_strSkinIni) + bitmapName;
        m_hBackground = static_cast<HBITMAP>(::LoadImageA(nullptr, file, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    }
    COLORREF peak = ParseColor(ReadSkinText(m_strSkinIni, "CommColors", "WaitBarfg", MAX_PATH), DEFAULT_BAR_PEAK);
    COLORREF base = ParseColor(ReadSkinText(m_strSkinIni, "CommColors", "WaitBarbg", MAX_PATH), DEFAULT_BAR_BASE);
    m_wndWaitBar.SetColors(peak, base);
}

void CGameWaitDlg::DeleteBackground()
{
    if (m_hBackground)
        ::DeleteObject(m_hBackground);
    m_hBackground = nullptr;
}

void CGameWaitDlg::ShowText(LPCSTR text, int seconds)
{
    Invalidate();
    SetDlgItemText(IDC_WAIT_TEXT, text);
    // On top of everything, but the window the user works in keeps the
    // keyboard: this one takes no input.
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(SW_SHOWNOACTIVATE);
    // A text that stays must not be taken away by the timer of an older one.
    KillTimer(HIDE_TIMER);
    m_nHideTimer = 0;
    if (seconds > 0)
        m_nHideTimer = SetTimer(HIDE_TIMER, static_cast<UINT>(seconds) * 1000);
}

void CGameWaitDlg::HideText()
{
    ShowWindow(SW_HIDE);
    KillTimer(HIDE_TIMER);
    m_nHideTimer = 0;
}

BOOL CGameWaitDlg::OnEraseBkgnd(CDC* pDC)
{
    if (!m_hBackground)
        return CDialog::OnEraseBkgnd(pDC);
    DrawBackground(pDC);
    return TRUE;
}

void CGameWaitDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawBackground(&dc);
    m_wndWaitBar.Redraw();
}

void CGameWaitDlg::DrawBackground(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    if (!m_hBackground)
    {
        dc->FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
        return;
    }
    BITMAP info = {};
    ::GetObjectA(m_hBackground, sizeof(info), &info);
    CDC memory;
    if (!memory.CreateCompatibleDC(dc))
        return;
    HGDIOBJ old = ::SelectObject(memory, m_hBackground);
    dc->StretchBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    ::SelectObject(memory, old);
}

HBRUSH CGameWaitDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (nCtlColor != CTLCOLOR_STATIC)
        return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    // The text sits on the skin's background.
    pDC->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void CGameWaitDlg::OnShowWindow(BOOL bShow, UINT)
{
    if (bShow)
        m_wndWaitBar.Start(BAR_PERIOD_MS);
    else
        m_wndWaitBar.Stop();
    Default();
}

void CGameWaitDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != HIDE_TIMER)
    {
        Default();
        return;
    }
    // Only the running hide timer hides the text.
    if (m_nHideTimer != 0)
        HideText();
}

void CGameWaitDlg::OnDestroy()
{
    DeleteBackground();
    KillTimer(HIDE_TIMER);
    m_nHideTimer = 0;
    Default();
}
