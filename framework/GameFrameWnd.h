#pragma once
#include <afxwin.h>

class CGameChatView;
class CGamePlayerView;
class CGameTableView;

// CGameFrameWnd: the framework's main frame. The panes reach one another
// only through its pane getters, which the game's frame answers.
class CGameFrameWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CGameFrameWnd)

public:
    CGameFrameWnd() = default;

    // The owner window of the skin menu.
    virtual CWnd* GetDialogBar();
    virtual CGameTableView* GetTableView();
    virtual CGameChatView* GetChatView();
    virtual CGamePlayerView* GetPlayerView();

    // Set from construction; cleared when the server reports that a player
    // left, after which the lobby's quit notices change nothing.
    void SetTableActive(BOOL active) { m_bTableActive = active; }
    BOOL IsTableActive() const { return m_bTableActive; }

    // Fetches the room's notice for the chat pane.
    void StartNoticeDownload();
    // How many notice downloads were asked for.
    int GetNoticeRequestCount() const { return m_nNoticeRequests; }

private:
    int m_nNoticeRequests = 0;
    BOOL m_bTableActive = TRUE;
};

// The application's main window as the framework's frame, or null.
CGameFrameWnd* GetGameFrame();
