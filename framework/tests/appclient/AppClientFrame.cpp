#include "AppClientFrame.h"

#include "ClientJournal.h"
#include "GameApp.h"

namespace
{
const char STATUS_TEXT[] = "测试状态";
const char MESSAGE_TEXT[] = "测试消息";
}

IMPLEMENT_DYNCREATE(CAppClientFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CAppClientFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_CLIENT_STATUS, OnClientStatus)
    ON_MESSAGE(WM_CLIENT_RELAUNCH, OnClientRelaunch)
    ON_MESSAGE(WM_CLIENT_MESSAGE, OnClientMessage)
END_MESSAGE_MAP()

BOOL CAppClientFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    BOOL result = CFrameWnd::PreCreateWindow(cs);
    cs.style &= ~FWS_ADDTOTITLE;
    return result;
}

int CAppClientFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    LRESULT registered = GetGameApp()->RegisterGameWindow(m_hWnd);
    ClientJournal("registered window=%ld result=%ld", static_cast<long>(reinterpret_cast<INT_PTR>(m_hWnd)),
                  static_cast<long>(registered));
    return 0;
}

void CAppClientFrame::OnClose()
{
    CGameApp* app = GetGameApp();
    ClientJournal("closing relaunch=%d", app->IsRelaunchOnExit());
    app->NotifyLobbyExit(m_hWnd);
    app->StopCommThread();
    CFrameWnd::OnClose();
}

LRESULT CAppClientFrame::OnClientStatus(WPARAM wParam, LPARAM)
{
    int seconds = static_cast<int>(wParam);
    if (seconds < 0)
        GetGameApp()->ShowStatusText(nullptr, FALSE);
    else if (seconds == 0)
        GetGameApp()->ShowStatusText(STATUS_TEXT, TRUE);
    else
        GetGameApp()->ShowStatusTextFor(STATUS_TEXT, seconds);
    return 0;
}

LRESULT CAppClientFrame::OnClientRelaunch(WPARAM, LPARAM)
{
    GetGameApp()->SetRelaunchOnExit(TRUE);
    PostMessage(WM_CLOSE);
    return 0;
}

LRESULT CAppClientFrame::OnClientMessage(WPARAM wParam, LPARAM lParam)
{
    int seconds = static_cast<int>(wParam);
    int result = GetGameApp()->ShowMessageDlg(MESSAGE_TEXT, "确定", "取消", &seconds, static_cast<int>(lParam));
    ClientJournal("message result=%d left=%d", result, seconds);
    return 0;
}
