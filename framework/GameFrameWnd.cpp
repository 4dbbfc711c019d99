/*
 * Turns window messages into the course of a stay at the table, from the watchdog started at
 * creation to the final close. Server messages are checked, then go to the notify handler or, for
 * a lost connection, to the disconnection path. Ways out that need no question meet in
 * CloseForSession, whose posted WM_CLOSE lets OnClose tell server and lobby before the window
 * goes. A skin switch runs in stages: menu, posted command, short timer, then the switch itself.
 * Handlers fetch the application afresh and test it for null.
 */
#include "GameFrameWnd.h"

#include "FrameworkMessages.h"
#include "GameApp.h"
#include "GameChatView.h"
#include "GameCommThread.h"
#include "GameConnection.h"
#include "GameNotifyHandler.h"
#include "GamePlayerView.h"
#include "GameTableView.h"
#include "GameWaitDlg.h"
#include "NepDeliveries.h"
#include "NepLog.h"
#include "NepMessage.h"
#include "NoticeDownload.h"
#include "Sheen.h"
#include "SkinManager.h"
#include "TextHelpers.h"
#include "UrlLauncher.h"

namespace
{
const UINT WATCHDOG_PERIOD_MS = 1000;
const UINT SKIN_SWITCH_DELAY_MS = 1;
const int SKIN_FRAME_FLAGS = 128;
const int SKIN_PATH_SIZE = 260;
// Allows 64 skins: the commands from SKIN_CMD_FIRST on stand for the indexes 0 to 63 that
// LookupSkin gets.
const UINT LAST_SKIN_COMMAND = SKIN_CMD_FIRST + 63;

const char OK_CAPTION[] = "确定";
const char CANCEL_CAPTION[] = "取消";
const char LOST_CONNECTION[] = "与服务器连接断开。";
// OnDisconnected fills in the room name first and the location second; both placeholders must stay
// strings.
const char LOST_DURING_GAME[] = "断线了！请尽快重入房间续玩。\r\n您的位置【%s_%s】。";
const char QUIT_FORBIDDEN[] = "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)";
const char QUIT_QUESTION[] = "游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？";
const int LOST_CONNECTION_SECONDS = 15;
const int LOST_CONNECTION_STYLE = 0x10;
const int QUIT_SECONDS = 5;
const int QUIT_FORBIDDEN_STYLE = 0;
const int QUIT_QUESTION_STYLE = 0x21;
}

IMPLEMENT_DYNCREATE(CGameFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CGameFrameWnd, CFrameWnd)
    ON_WM_CREATE()
    ON_MESSAGE(WM_COPYDATA, OnCopyDataMessage)
    ON_MESSAGE(WM_FRAME_LOBBY_PAYLOAD, OnLobbyPayload)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_SKIN_MENU, OnSkinMenu)
    ON_MESSAGE(WM_SKIN_CHANGE, OnSkinChange)
    ON_MESSAGE(WM_NOTICE_DOWNLOADED, OnNoticeDownloaded)
    ON_MESSAGE(WM_BROWSER_DONE, OnBrowserDone)
    ON_MESSAGE(WM_SERVER_MESSAGE, OnServerMessage)
END_MESSAGE_MAP()

CGameFrameWnd::CGameFrameWnd() = default;

CGameFrameWnd::~CGameFrameWnd()
{
    // After a normal OnDestroy the list is already empty, so this serves a frame that still holds
    // jobs. The flag is raised before the release, since the job may be gone after it.
    for (NoticeDownloadJob* job : m_jobs)
    {
        ::InterlockedExchange(&job->cancelled, 1);
        ReleaseNoticeDownloadJob(job);
    }
}

CWnd* CGameFrameWnd::GetDialogBar()
{
    return nullptr;
}

CGameTableView* CGameFrameWnd::GetTableView()
{
    // The base has no panes, so callers must test the pane getters for null, as OnDisconnected
    // does.
    return nullptr;
}

CGameChatView* CGameFrameWnd::GetChatView()
{
    return nullptr;
}

CGamePlayerView* CGameFrameWnd::GetPlayerView()
{
    return nullptr;
}

void CGameFrameWnd::ApplySkin()
{
}

void CGameFrameWnd::RefreshViews()
{
    // Sent, not posted: the refresh is finished when this returns.
    SendMessage(WM_GAME_REFRESH, 0, 0);
}

BOOL CGameFrameWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    // The base runs first, so nothing it does to the style can undo the change below.
    BOOL result = CFrameWnd::PreCreateWindow(cs);
    // The caption is the one the application sets; nothing is added to it.
    cs.style &= ~FWS_ADDTOTITLE;
    return result;
}

// Detaches the menu before the base shows the window, so that it is never seen.
void CGameFrameWnd::ActivateFrame(int nCmdShow)
{
    ::SetMenu(m_hWnd, nullptr);
    CFrameWnd::ActivateFrame(nCmdShow);
}

// Blocks the UI thread, so the frame handles no messages during the pause.
void CGameFrameWnd::PauseAfterFailedEntry(DWORD milliseconds)
{
    ::Sleep(milliseconds);
}

int CGameFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    // Comes after the base call, so a frame whose creation failed is neither skinned nor
    // registered and gets no watchdog.
    SheenInitFrame(m_hWnd, SKIN_FRAME_FLAGS);
    if (CGameApp* app = GetGameApp())
        app->RegisterGameWindow(m_hWnd);
    m_nWatchdogTimer = SetTimer(FRAME_TIMER_WATCHDOG, WATCHDOG_PERIOD_MS, nullptr);
    return 0;
}

// The stored ids are 0 while a timer is not running, so a tick still queued after KillTimer
// matches none of them. The skin timer has no stored id and is known by its constant.
void CGameFrameWnd::OnTimer(UINT_PTR nIDEvent)
{
    CGameApp* app = GetGameApp();
    if (m_nWatchdogTimer && nIDEvent == m_nWatchdogTimer)
    {
        // The lobby is gone: the client ends at once, without the leave
        // request and the exit notice. A line without a lobby window
        // (field 0) leaves nothing to watch.
        HWND lobby = app ? app->GetLobbyWindow() : nullptr;
        if (app && !app->IsOffline() && lobby && !::IsWindow(lobby))
            ::PostQuitMessage(0);
    }
    else if (m_nNoticeTimer && nIDEvent == m_nNoticeTimer)
    {
        // The timer is not killed here, so each further period asks for the notice again.
        StartNoticeDownload();
    }
    else if (m_nQuitTimer && nIDEvent == m_nQuitTimer)
    {
        // Killed first because a Windows timer repeats; the quit timer is to fire once. Whether
        // the table is still active is decided now, not when the timer was started.
        KillTimer(m_nQuitTimer);
        m_nQuitTimer = 0;
        if (m_bTableActive && app && app->m_pMainWnd)
            CloseForSession();
    }
    else if (nIDEvent == FRAME_TIMER_SKIN)
    {
        // Stopped before the switch, which may take longer than the timer's 1 ms period and must
        // not be started again by the next tick.
        KillTimer(FRAME_TIMER_SKIN);
        CSkinManager* skins = app ? app->GetSkinManager() : nullptr;
        if (skins)
            ApplyPendingSkin(skins->GetPendingSkin());
    }
    Default();
}

void CGameFrameWnd::OnDestroy()
{
    for (UINT_PTR* timer : {&m_nWatchdogTimer, &m_nNoticeTimer, &m_nQuitTimer})
    {
        if (*timer)
            KillTimer(*timer);
        *timer = 0;
    }
    // A download still under way must not tell a frame that is gone.
    for (NoticeDownloadJob* job : m_jobs)
    {
        ::InterlockedExchange(&job->cancelled, 1);
        ReleaseNoticeDownloadJob(job);
    }
    // Emptied so that the destructor does not release the same jobs a second time.
    m_jobs.clear();
    CFrameWnd::OnDestroy();
}

// The flag is set before the message is posted, so OnClose finds it. Posting lets the calling
// handler finish before the frame is destroyed.
void CGameFrameWnd::CloseForSession()
{
    m_bCloseRequired = TRUE;
    PostMessage(WM_CLOSE);
}

void CGameFrameWnd::OnClose()
{
    CGameApp* app = GetGameApp();
    CGameConnection* connection = app ? app->GetConnection() : nullptr;
    // A close that the session requires (lost connection, a player who
    // left, the quit timer, a failed entry) is not asked about.
    BOOL required = m_bCloseRequired || !m_bTableActive;
    // The order of the tests matters: the server is asked whether a game runs only when the local
    // conditions leave it open, and the user only when one does.
    if (app && connection && !required && !app->IsSpectator() && connection->QueryPlaying() && !ConfirmQuit())
        return;
    if (app)
    {
        // The leave request and the lobby's notice go out before the communication thread stops,
        // and all of it before the base destroys the window whose handle the notice carries.
        if (connection)
            connection->LeaveTable(app->GetUserId(), app->GetSeat());
        app->NotifyLobbyExit(m_hWnd);
        app->StopCommThread();
    }
    CFrameWnd::OnClose();
}

// While quitting is forbidden the message only informs, and every answer keeps the window.
// Otherwise any result but IDCANCEL lets the close go on, as does a missing application.
BOOL CGameFrameWnd::ConfirmQuit()
{
    CGameApp* app = GetGameApp();
    if (!app)
        return TRUE;
    int seconds = QUIT_SECONDS;
    if (app->IsQuitForbidden())
    {
        app->ShowMessageDlg(QUIT_FORBIDDEN, OK_CAPTION, CANCEL_CAPTION, &seconds, QUIT_FORBIDDEN_STYLE);
        return FALSE;
    }
    return app->ShowMessageDlg(QUIT_QUESTION, OK_CAPTION, CANCEL_CAPTION, &seconds, QUIT_QUESTION_STYLE) != IDCANCEL;
}

LRESULT CGameFrameWnd::OnServerMessage(WPARAM wParam, LPARAM lParam)
{
    NepMessageInfo* info = reinterpret_cast<NepMessageInfo*>(wParam);
    NepMessage* message = reinterpret_cast<NepMessage*>(lParam);
    // Only a delivery the transport posted is read and freed.
    if (!NepTakeDelivery(info, message))
    {
        NepLog("a server message that the transport did not post was dropped");
        return 0;
    }
    CGameApp* app = GetGameApp();
    CGameConnection* connection = app ? app->GetConnection() : nullptr;
    // A message of an earlier connection may still be queued after a new one was made; it is not
    // dispatched, but it is freed below.
    if (connection && info->connectionId == connection->GetConnId())
    {
        int code = message->header.code;
        if (code == NEP_MSG_CLOSED || code == NEP_MSG_ERROR)
        {
            HandleDisconnection(info->connectionId);
        }
        else if (CGameNotifyHandler* handler = app->GetNotifyHandler())
        {
            // The handler never gets a negative length or a length without data: null data with
            // length 40 gives 0, and so does length -1.
            int length = message->data ? message->length : 0;
            handler->Dispatch(code, message->data, length < 0 ? 0 : length);
        }
    }
    // Every accepted delivery ends here, dispatched or not. The handler only borrows the data and
    // must copy what it wants to keep.
    NepFreeMessageData(message);
    delete message;
    delete info;
    return 0;
}

void CGameFrameWnd::HandleDisconnection(LONG connectionId)
{
    // The closed and the error event of one connection end the stay once.
    if (m_bDisconnectHandled && m_nDisconnectedConnId == connectionId)
        return;
    // Recorded before OnDisconnected, whose message can stay up for seconds while further events
    // arrive. After a closed event of connection 7, an error event of 7 returns above.
    m_bDisconnectHandled = TRUE;
    m_nDisconnectedConnId = connectionId;
    OnDisconnected();
}

void CGameFrameWnd::OnDisconnected()
{
    CGameApp* app = GetGameApp();
    if (!app)
        return;
    // Read before the connection is closed, so the text and the stored state describe the moment
    // of the loss.
    BOOL running = app->IsGameRunning();
    app->SetGameRunningAtDisconnection(running);
    app->CloseConnection();
    CString text = LOST_CONNECTION;
    if (running && !app->IsSpectator())
        text.Format(LOST_DURING_GAME, static_cast<LPCSTR>(app->GetRoomName()), static_cast<LPCSTR>(app->GetLocation()));
    if (CGameTableView* table = GetTableView())
        table->OnGameStop();
    // A local copy, because ShowMessageDlg takes the seconds by pointer.
    int seconds = LOST_CONNECTION_SECONDS;
    app->ShowMessageDlg(text, OK_CAPTION, CANCEL_CAPTION, &seconds, LOST_CONNECTION_STYLE);
    // The window may have been destroyed while the message was showing.
    if (app->m_pMainWnd && ::IsWindow(m_hWnd))
        CloseForSession();
}

void CGameFrameWnd::ShowSkinMenu(const RECT& rect)
{
    // The address of this local copy is the pass OnSkinMenu checks. SendMessage returns only after
    // the handler is done, so the copy outlives its use.
    RECT shown = rect;
    m_skinMenuRects.insert(&shown);
    SendMessage(WM_SKIN_MENU, reinterpret_cast<WPARAM>(&shown), 0);
    m_skinMenuRects.erase(&shown);
}

LRESULT CGameFrameWnd::OnSkinMenu(WPARAM wParam, LPARAM)
{
    // Only the pointer's value is looked up; the rectangle is not read until it is found in the
    // set.
    const RECT* rect = reinterpret_cast<const RECT*>(wParam);
    if (!m_skinMenuRects.count(rect))
        return 0;
    CGameApp* app = GetGameApp();
    CSkinManager* skins = app ? app->GetSkinManager() : nullptr;
    if (!skins)
        return 0;
    CRect frame;
    GetWindowRect(&frame);
    // The menu hangs at the frame's right edge, held to the screen: an edge at 1930 on a screen
    // 1920 wide gives 1920. With the top at 100 and a bottom of 30, y is 130.
    int x = frame.right;
    int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    if (x > screenWidth)
        x = screenWidth;
    int y = frame.top + rect->bottom;
    UINT command = skins->TrackSkinMenu(x, y, GetDialogBar());
    // Posted, so the menu's handler ends before the skin changes; 0 means that nothing was chosen.
    if (command > 0)
        PostMessage(WM_SKIN_CHANGE, command, 0);
    return 1;
}

LRESULT CGameFrameWnd::OnSkinChange(WPARAM wParam, LPARAM)
{
    CWaitCursor wait;
    CGameApp* app = GetGameApp();
    CSkinManager* skins = app ? app->GetSkinManager() : nullptr;
    UINT command = static_cast<UINT>(wParam);
    if (!app || !skins)
        return 0;
    if (command == SKIN_CMD_MORE)
    {
        app->OpenUrl(app->GetSkinDownloadUrl());
        return 0;
    }
    if (command < SKIN_CMD_FIRST || command > LAST_SKIN_COMMAND)
        return 0;
    CString path;
    // Nothing happens for an index without a skin, a file that no longer exists or the skin
    // already in use, compared without regard to case.
    if (!skins->LookupSkin(command - SKIN_CMD_FIRST, path) || ::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES ||
        path.CompareNoCase(skins->GetSkinIni()) == 0)
        return 0;
    // The frame is minimized while the skin changes, and the timer lets this handler return first.
    // ApplyPendingSkin restores the frame.
    ShowWindow(SW_MINIMIZE);
    skins->SetPendingSkin(path);
    SetTimer(FRAME_TIMER_SKIN, SKIN_SWITCH_DELAY_MS, nullptr);
    return 0;
}

void CGameFrameWnd::ApplyPendingSkin(LPCSTR path)
{
    CGameApp* app = GetGameApp();
    CSkinManager* skins = app ? app->GetSkinManager() : nullptr;
    // An exception ends the switch but not the method: the frame is still restored and laid out
    // below instead of staying minimized.
    try
    {
        if (skins)
            skins->SetSkinPath(path);
        CGameCommThread* thread = app ? app->GetCommThread() : nullptr;
        HWND waitDialog = thread ? thread->GetWaitDialog().m_hWnd : nullptr;
        if (waitDialog && ::IsWindow(waitDialog))
        {
            char* copy = new char[SKIN_PATH_SIZE];
            CopyTextCut(copy, path, SKIN_PATH_SIZE);
            // The dialog takes the copy and frees it.
            ::SendMessageA(waitDialog, WM_SKIN_CHANGE, reinterpret_cast<WPARAM>(copy), 0);
        }
        // The library switches before ApplySkin, so the derived frame's own work meets the new
        // skin.
        SheenSwitchSkin(path, 1);
        ApplySkin();
    }
    catch (...)
    {
        NepLog("switching the skin failed");
    }
    ShowWindow(SW_RESTORE);
    CRect frame;
    GetWindowRect(&frame);
    // Sent by hand so that the layout is redone even if the restored frame has its old size.
    SendMessage(WM_SIZE, 0, MAKELPARAM(frame.Width(), frame.Height()));
}

LRESULT CGameFrameWnd::OnBrowserDone(WPARAM wParam, LPARAM)
{
    // A block that is refused is neither read nor deleted.
    BrowserDoneBlock* block = reinterpret_cast<BrowserDoneBlock*>(wParam);
    if (!TakeBrowserDoneBlock(block))
        return 0;
    delete block;
    if (CGameApp* app = GetGameApp())
        app->ShowStatusText(nullptr, FALSE);
    return 0;
}

CGameFrameWnd* GetGameFrame()
{
    // AfxGetMainWnd answers for the calling thread, and the cast gives null for a main window of
    // another class.
    return dynamic_cast<CGameFrameWnd*>(AfxGetMainWnd());
}
