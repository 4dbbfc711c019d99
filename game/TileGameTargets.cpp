#include "TileGameTargets.h"

#include "GameApp.h"
#include "GameFrameWnd.h"
#include "GamePlayerView.h"

namespace
{
const char OK_CAPTION[] = "确定";
const char CANCEL_CAPTION[] = "取消";
const char RECONNECT_TEXT[] = "你断线了正在重新连接";
const int RECONNECT_SECONDS = 1;
const int RECONNECT_STYLE = 1;

CWnd* MainWindow()
{
    CWinApp* app = AfxGetApp();
    CWnd* window = app ? app->m_pMainWnd : nullptr;
    return window && window->GetSafeHwnd() ? window : nullptr;
}
}

// The board engine and the game's own chat pane come with the game's main
// frame; until then the notices that need them change nothing on screen.

void CTileGameTargets::AppendChatText(LPCSTR text)
{
    if (CGameApp* app = GetGameApp())
        app->AppendChatText(text);
}

void CTileGameTargets::ShowReadyMark(int, BOOL)
{
}

void CTileGameTargets::ShowOutMark(int, BOOL)
{
}

void CTileGameTargets::StartRound(const GameStartData&)
{
}

void CTileGameTargets::EndRound(const GameEndData&)
{
}

void CTileGameTargets::ApplyBoardUpdate(const BoardUpdate&)
{
}

void CTileGameTargets::PromptReconnect()
{
    CGameApp* app = GetGameApp();
    if (!app)
        return;
    int seconds = RECONNECT_SECONDS;
    app->ShowMessageDlg(RECONNECT_TEXT, OK_CAPTION, CANCEL_CAPTION, &seconds, RECONNECT_STYLE);
    app->SetRelaunchOnExit(TRUE);
    app->CloseConnection();
    PostCloseToMainWindow();
}

BOOL CTileGameTargets::HasGameChatView()
{
    return FALSE;
}

void CTileGameTargets::ShowRoundLine(int, int)
{
}

void CTileGameTargets::ShowResultBlock(const GameEndData&)
{
}

void CTileGameTargets::ApplyGameResult(const GameEndData& data)
{
    CGameFrameWnd* frame = GetGameFrame();
    if (CGamePlayerView* players = frame ? frame->GetPlayerView() : nullptr)
        players->ApplyGameResult(&data, static_cast<int>(sizeof(data)));
}

void CTileGameTargets::ShowMessage(LPCSTR text, int seconds)
{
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
    if (CWnd* window = MainWindow())
        ::SetForegroundWindow(window->GetSafeHwnd());
}

void CTileGameTargets::PostCloseToMainWindow()
{
    if (CWnd* window = MainWindow())
        window->PostMessage(WM_CLOSE);
}
