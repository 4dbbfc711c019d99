/*
 * Carries out the notices on the live program. Each method looks up the app, frame, pane or engine
 * it needs at the moment of the call, and the class keeps no pointers, so those objects may come
 * and go between notices. Calls to the board engine and the player list pass structures as bytes
 * with a length, while the chat pane takes them typed.
 */
#include "TileGameTargets.h"

#include "ChatView.h"
#include "GameApp.h"
#include "GameFrameWnd.h"
#include "GamePlayerView.h"
#include "MainFrame.h"
#include "TileGameEngine.h"

namespace
{
const char OK_CAPTION[] = "确定";
const char CANCEL_CAPTION[] = "取消";
const char RECONNECT_TEXT[] = "你断线了正在重新连接";
const int RECONNECT_SECONDS = 1;
const int RECONNECT_STYLE = 1;

// The game's own chat pane, when the main window has one (not its fallback).
CChatView* GameChatView()
{
    // The cast gives null both for a missing frame and for a frame of another class.
    CMainFrame* frame = dynamic_cast<CMainFrame*>(GetGameFrame());
    CChatView* chat = frame ? frame->GetGameChat() : nullptr;
    // The pane object can exist without a live window, so the handle is tested too.
    return chat && ::IsWindow(chat->m_hWnd) ? chat : nullptr;
}

CWnd* MainWindow()
{
    CWinApp* app = AfxGetApp();
    CWnd* window = app ? app->m_pMainWnd : nullptr;
    // A main window object whose handle is not yet created, or already gone, counts as none.
    return window && window->GetSafeHwnd() ? window : nullptr;
}
}

// The board engine and the game's own chat pane come with the game's main
// frame; until they exist the notices for them change nothing on screen.

void CTileGameTargets::AppendChatText(LPCSTR text)
{
    if (CGameApp* app = GetGameApp())
        app->AppendChatText(text);
}

void CTileGameTargets::ShowReadyMark(int view, BOOL show)
{
    if (CTileGameEngine* engine = CTileGameEngine::Instance())
        engine->ShowReadyMark(view, show);
}

void CTileGameTargets::ShowOutMark(int view, BOOL out)
{
    if (CTileGameEngine* engine = CTileGameEngine::Instance())
        engine->ShowOutMark(view, out);
}

void CTileGameTargets::StartRound(const GameStartData& data)
{
    if (CTileGameEngine* engine = CTileGameEngine::Instance())
        engine->StartRound(&data, static_cast<int>(sizeof(data)));
}

void CTileGameTargets::EndRound(const GameEndData& data)
{
    if (CTileGameEngine* engine = CTileGameEngine::Instance())
        engine->EndRound(&data, static_cast<int>(sizeof(data)));
}

void CTileGameTargets::ApplyBoardUpdate(const BoardUpdate& update)
{
    CTileGameEngine* engine = CTileGameEngine::Instance();
    if (!engine)
        return;
    // The engine takes an update as one block of bytes, so the parsed head and changes are packed
    // again here.
    std::vector<BYTE> bytes = BuildBoardUpdate(update.head.header, update.changes.data(),
                                               static_cast<int>(update.changes.size()), update.head.progress,
                                               update.head.offset);
    // An empty result means there is no block to hand over, and the board stays as it is.
    if (!bytes.empty())
        engine->ApplyBoardUpdate(bytes.data(), static_cast<int>(bytes.size()));
}

// Asks through the engine when there is one and leaves everything to it. Otherwise the steps below
// show the dialog, mark the program for relaunch, drop the connection and close the window.
void CTileGameTargets::PromptReconnect()
{
    // The engine stops its timers first and asks through its host.
    if (CTileGameEngine* engine = CTileGameEngine::Instance())
    {
        engine->PromptReconnect();
        return;
    }
    CGameApp* app = GetGameApp();
    if (!app)
        return;
    // ShowMessageDlg takes the countdown by pointer, so the constant needs a variable.
    int seconds = RECONNECT_SECONDS;
    app->ShowMessageDlg(RECONNECT_TEXT, OK_CAPTION, CANCEL_CAPTION, &seconds, RECONNECT_STYLE);
    // The dialog's result is not looked at: the same steps follow whichever way it ends. The
    // relaunch flag is set before the close is posted, so it is in place when the program exits.
    app->SetRelaunchOnExit(TRUE);
    app->CloseConnection();
    PostCloseToMainWindow();
}

BOOL CTileGameTargets::HasGameChatView()
{
    // Uses the same lookup as ShowRoundLine and ShowResultBlock, so the answer matches what those
    // two would find.
    return GameChatView() != nullptr;
}

void CTileGameTargets::ShowRoundLine(int round, int baseScore)
{
    CChatView* chat = GameChatView();
    if (!chat)
        return;
    // The pane takes a whole start record; the fields not set below stay zero.
    GameStartData start = {};
    start.round = round;
    start.baseScore = baseScore;
    chat->ShowRoundStart(start);
}

void CTileGameTargets::ShowResultBlock(const GameEndData& data)
{
    if (CChatView* chat = GameChatView())
        chat->ShowGameResult(data);
}

void CTileGameTargets::ApplyGameResult(const GameEndData& data)
{
    CGameFrameWnd* frame = GetGameFrame();
    if (CGamePlayerView* players = frame ? frame->GetPlayerView() : nullptr)
        players->ApplyGameResult(&data, static_cast<int>(sizeof(data)));
}

void CTileGameTargets::ShowMessage(LPCSTR text, int seconds)
{
    // The pointer leads to this method's own copy of seconds, so a change made through it does not
    // reach the caller.
    if (CGameApp* app = GetGameApp())
        app->ShowMessageDlg(text, OK_CAPTION, CANCEL_CAPTION, &seconds, 0);
}

void CTileGameTargets::ShowMainWindow(int showCommand)
{
    if (CWnd* window = MainWindow())
        window->ShowWindow(showCommand);
}

void CTileGameTargets::BringMainWindowToFront()
{
    // Windows may refuse to bring the window forward when another program has the foreground.
    if (CWnd* window = MainWindow())
        ::SetForegroundWindow(window->GetSafeHwnd());
}

void CTileGameTargets::PostCloseToMainWindow()
{
    // Posted, not sent: the close is handled from the message queue after the current notice has
    // returned, so the window is not torn down under its caller.
    if (CWnd* window = MainWindow())
        window->PostMessage(WM_CLOSE);
}
