#include "GameFrameWnd.h"

IMPLEMENT_DYNCREATE(CGameFrameWnd, CFrameWnd)

CWnd* CGameFrameWnd::GetDialogBar()
{
    return nullptr;
}

CGameTableView* CGameFrameWnd::GetTableView()
{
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

void CGameFrameWnd::StartNoticeDownload()
{
    ++m_nNoticeRequests;
}

CGameFrameWnd* GetGameFrame()
{
    return dynamic_cast<CGameFrameWnd*>(AfxGetMainWnd());
}
