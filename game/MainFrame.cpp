/*
 * Builds the main window from two nested splitters and keeps a typed pointer to each pane, through
 * which commands, refreshes and skin changes reach the panes. The outer splitter has to exist
 * before the inner one, whose parent it is, and the pane pointers have to be set before ApplySkin,
 * which passes over null ones. Settings travel from the application object into a dialog and come
 * back only on OK. The user popup is made on the first request and then reused.
 */
#include "MainFrame.h"

#include "AdvertView.h"
#include "ChatView.h"
#include "ChatView2.h"
#include "FrameworkMessages.h"
#include "GameResource.h"
#include "OperateView.h"
#include "PaneLayout.h"
#include "PlayerView.h"
#include "SettingsDlg.h"
#include "TableView.h"
#include "TileGameApp.h"
#include "UserInfoDlg.h"

#include <Sheen.h>

#include <cstring>

IMPLEMENT_DYNCREATE(CMainFrame, CGameFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CGameFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(IDC_OPERATE_RULES, OnRules)
    ON_COMMAND(IDC_OPERATE_SETTINGS, OnSettings)
    ON_COMMAND(IDC_OPERATE_SPARE, OnSpare)
    ON_COMMAND(IDC_OPERATE_QUIT, OnQuit)
    ON_MESSAGE(WM_GAME_REFRESH, OnGameRefresh)
    ON_MESSAGE(WM_SHOW_USER_INFO, OnShowUserInfo)
    ON_MESSAGE(WM_SYSCOMMAND, OnSysCommandMessage)
END_MESSAGE_MAP()

namespace
{
const char RULES_PAGE_FORMAT[] = "%srules/%s.html";
const char GAME_NAME[] = "Ruvo";
const int OUTER_BAR_STYLE = 3;
const int INNER_BAR_STYLE = 2;
}

CMainFrame::CMainFrame()
{
}

CMainFrame::~CMainFrame()
{
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    // The base class creates the frame first, because the bar needs an existing parent window.
    // Returning -1 from WM_CREATE makes Windows abandon the window.
    if (CGameFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    if (!m_wndDialogBar.Create(this, IDD_MAIN_DIALOG_BAR, BAR_STYLE, IDD_MAIN_DIALOG_BAR))
        return -1;
    // Keeps the window above all ordinary windows; the two flags make the zero position and size
    // count for nothing.
    SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return 0;
}

CRuntimeClass* CMainFrame::GetChatViewClass()
{
    return RUNTIME_CLASS(CChatView);
}

BOOL CMainFrame::CreateRightColumn(CCreateContext* pContext)
{
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    CGameApp* app = GetGameApp();
    const BOOL smallScreen = app ? app->IsSmallScreen() : FALSE;
    // The inner splitter fills the outer one's right-hand cell, so it must carry the ID of row 0,
    // column 1; the outer splitter finds its panes by these IDs.
    if (!m_wndInnerSplitter.CreateStatic(&m_wndOuterSplitter, 4, 1, WS_CHILD | WS_VISIBLE,
                                         m_wndOuterSplitter.IdFromRowCol(0, 1)))
        return FALSE;
    if (!m_wndInnerSplitter.CreateView(0, 0, RUNTIME_CLASS(COperateView), CSize(0, OPERATE_PANE_HEIGHT), pContext))
        return FALSE;
    if (!m_wndInnerSplitter.CreateView(1, 0, RUNTIME_CLASS(CAdvertView), CSize(0, AdvertPaneHeight(screenHeight)),
                                       pContext))
        return FALSE;
    if (!m_wndInnerSplitter.CreateView(2, 0, RUNTIME_CLASS(CPlayerView),
                                       CSize(0, PlayerPaneHeight(screenHeight, smallScreen)), pContext))
        return FALSE;
    // The chat pane may fail to come up without failing the window: CChatView2 then fills row 3
    // instead, since a static splitter needs a view in every cell. Only when both fail does the
    // column fail.
    BOOL chatCreated = m_wndInnerSplitter.CreateView(3, 0, GetChatViewClass(), CSize(0, 0), pContext);
    if (!chatCreated && !m_wndInnerSplitter.CreateView(3, 0, RUNTIME_CLASS(CChatView2), CSize(0, 0), pContext))
        return FALSE;
    m_pOperate = dynamic_cast<COperateView*>(m_wndInnerSplitter.GetPane(0, 0));
    m_pAdvert = dynamic_cast<CAdvertView*>(m_wndInnerSplitter.GetPane(1, 0));
    m_pPlayers = dynamic_cast<CPlayerView*>(m_wndInnerSplitter.GetPane(2, 0));
    // With the substitute view in place m_pChat stays null, so GetChatView returns null and the
    // refresh passes the chat over. For that reason the result below leaves the chat out of its
    // test.
    m_pChat = chatCreated ? dynamic_cast<CChatView*>(m_wndInnerSplitter.GetPane(3, 0)) : nullptr;
    return m_pOperate && m_pAdvert && m_pPlayers;
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    if (!m_wndOuterSplitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return FALSE;
    const int tableWidth = TablePaneWidth(::GetSystemMetrics(SM_CXSCREEN));
    if (!m_wndOuterSplitter.CreateView(0, 0, RUNTIME_CLASS(CTableView), CSize(tableWidth, 0), pContext))
        return FALSE;
    if (!CreateRightColumn(pContext))
        return FALSE;
    m_pTable = dynamic_cast<CTableView*>(m_wndOuterSplitter.GetPane(0, 0));
    if (!m_pTable)
        return FALSE;
    // Comes last because the table and operate pointers are set by now; earlier, those two panes
    // would be left without their skin.
    ApplySkin();
    return TRUE;
}

CWnd* CMainFrame::GetDialogBar()
{
    return &m_wndDialogBar;
}

CGameTableView* CMainFrame::GetTableView()
{
    return m_pTable;
}

CGameChatView* CMainFrame::GetChatView()
{
    return m_pChat;
}

CGamePlayerView* CMainFrame::GetPlayerView()
{
    return m_pPlayers;
}

void CMainFrame::ApplySkin()
{
    // Both splitters are given the same vertical and horizontal bitmap handles; the header bitmap
    // goes to the outer one alone.
    HBITMAP vertical = skinppGetBitmapRes("SplitterVerBK");
    HBITMAP header = skinppGetBitmapRes("SplitterVerBKHeader");
    HBITMAP horizontal = skinppGetBitmapRes("SplitterHorBK");
    m_wndOuterSplitter.SetBarStyle(OUTER_BAR_STYLE);
    m_wndOuterSplitter.SetBarBitmaps(vertical, horizontal);
    m_wndOuterSplitter.SetHeaderBitmap(header);
    m_wndInnerSplitter.SetBarStyle(INNER_BAR_STYLE);
    m_wndInnerSplitter.SetBarBitmaps(vertical, horizontal);
    if (m_pTable)
        m_pTable->ApplySkin();
    if (m_pOperate)
        m_pOperate->ApplySkin();
}

void CMainFrame::ShowRulesPage()
{
    CGameApp* app = GetGameApp();
    if (!app)
        return;
    CWaitCursor wait;
    CString url;
    // The format puts no slash between the root and "rules", so the web root has to end in one.
    // The cast is needed because Format takes variable arguments and expects a plain string
    // pointer for %s.
    url.Format(RULES_PAGE_FORMAT, static_cast<LPCSTR>(app->GetWebRoot()), GAME_NAME);
    app->OpenUrl(url);
}

INT_PTR CMainFrame::RunSettingsDialog(CSettingsDlg& dialog)
{
    return dialog.DoModal();
}

void CMainFrame::ShowSettings()
{
    CTileGameApp* app = GetTileGameApp();
    if (!app)
        return;
    CSettingsDlg dialog(this);
    // The dialog works on its own copies of the three settings, so leaving it by anything but OK
    // changes nothing in the application.
    dialog.m_nTableColor = app->GetTableColor();
    dialog.m_nSound = app->GetSound();
    dialog.m_nBgSound = app->GetBgSound();
    if (RunSettingsDialog(dialog) != IDOK)
        return;
    app->SetTableColor(dialog.m_nTableColor);
    app->SetSound(dialog.m_nSound);
    app->SetBgSound(dialog.m_nBgSound);
    // Saving follows the three setters so that the new values are the ones written.
    app->SaveSettings();
    // The table is repainted only while its window exists, as Invalidate needs a valid handle.
    if (m_pTable && m_pTable->m_hWnd)
        m_pTable->Invalidate(TRUE);
}

void CMainFrame::ShowUserInfo(const UserRecord* record)
{
    if (!record)
        return;
    UserRecord shown;
    // Copies a whole UserRecord, so the pointer must lead to a complete one; only the copy's
    // watchingText is changed below.
    std::memcpy(&shown, record, sizeof(shown));
    CGameApp* app = GetGameApp();
    if (shown.spectator && app)
    {
        CString watched = app->GetSeatUserName(shown.seat);
        // Clearing the buffer and copying at most its size less one keeps the text terminated, and
        // a longer name is cut. With a 16-byte buffer, for example, 15 characters would fit.
        std::memset(shown.watchingText, 0, sizeof(shown.watchingText));
        std::strncpy(shown.watchingText, watched, sizeof(shown.watchingText) - 1);
    }
    // The member is set only after Create succeeds, so a failed attempt leaves it null and the
    // next request tries again.
    if (!m_pUserInfo)
    {
        CUserInfoDlg* popup = new CUserInfoDlg(this);
        if (!popup->Create(IDD_USER_INFO, this))
        {
            delete popup;
            return;
        }
        m_pUserInfo = popup;
    }
    CRect players, table, popup;
    if (m_pPlayers)
        m_pPlayers->GetWindowRect(&players);
    if (m_pTable)
        m_pTable->GetWindowRect(&table);
    m_pUserInfo->GetWindowRect(&popup);
    // Puts the popup's right edge POPUP_GAP pixels left of the player list and its top level with
    // the table. With the list at x = 788 and a popup 300 wide, its left edge is 788 - 5 - 300 =
    // 483.
    m_pUserInfo->SetWindowPos(&CWnd::wndTop, players.left - POPUP_GAP - popup.Width(), table.top, 0, 0, SWP_NOSIZE);
    m_pUserInfo->SetUser(&shown);
    m_pUserInfo->Invalidate();
    m_pUserInfo->UpdateWindow();
    // Showing comes last, so a popup that was hidden appears in its place with the user already
    // set.
    m_pUserInfo->ShowWindow(SW_SHOW);
}

void CMainFrame::OnRules()
{
    ShowRulesPage();
}

void CMainFrame::OnSettings()
{
    ShowSettings();
}

void CMainFrame::OnSpare()
{
}

void CMainFrame::OnQuit()
{
    // Goes through WM_CLOSE, so quitting by the button takes the same path as closing the window.
    SendMessage(WM_CLOSE);
}

LRESULT CMainFrame::OnGameRefresh(WPARAM, LPARAM)
{
    if (m_pChat)
        m_pChat->SendMessage(WM_GAME_REFRESH, 0, 0);
    if (m_pPlayers)
        m_pPlayers->SendMessage(WM_GAME_REFRESH, 0, 0);
    if (m_pOperate)
        m_pOperate->SendMessage(WM_GAME_REFRESH, 0, 0);
    if (m_pTable)
        m_pTable->SendMessage(WM_GAME_REFRESH, 0, 0);
    CGameApp* app = GetGameApp();
    // The advert pane gets no refresh message; it is handed the application's current advert
    // address instead.
    if (m_pAdvert && app)
        CAdvertView::PostAdvertUrl(m_pAdvert->m_hWnd, app->GetAdvertUrl());
    return 0;
}

// wParam carries the address of a UserRecord, which has to stay valid until this handler has run.
LRESULT CMainFrame::OnShowUserInfo(WPARAM wParam, LPARAM)
{
    ShowUserInfo(reinterpret_cast<const UserRecord*>(wParam));
    return 0;
}

// Windows uses the low four bits of this wParam itself, so they are masked off before the
// comparison: 0xF142 becomes 0xF140, which is SC_SCREENSAVE.
LRESULT CMainFrame::OnSysCommandMessage(WPARAM wParam, LPARAM)
{
    // The game keeps the screen on while it runs.
    const UINT command = static_cast<UINT>(wParam & 0xFFF0);
    // Returning without Default swallows the command, so neither the screen saver nor the
    // monitor's power saving starts from it.
    if (command == SC_SCREENSAVE || command == SC_MONITORPOWER)
        return 0;
    return Default();
}
