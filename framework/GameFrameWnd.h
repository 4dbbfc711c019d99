#pragma once
#include <afxwin.h>

#include "LobbyPayloads.h"

#include <cstdint>
#include <deque>
#include <set>
#include <vector>

class CGameChatView;
class CGamePlayerView;
class CGameTableView;
struct NoticeDownloadJob;

// To the frame: wParam a RECT whose bottom is the skin menu's offset below
// the frame's top. Taken only from this frame's own ShowSkinMenu.
const UINT WM_SKIN_MENU = WM_USER + 804;

// To the frame itself: the lobby's next payload waits in the frame's queue.
const UINT WM_FRAME_LOBBY_PAYLOAD = WM_APP + 0x120;

// Timers of the frame.
const UINT_PTR FRAME_TIMER_WATCHDOG = 1;
const UINT_PTR FRAME_TIMER_NOTICE = 2;
const UINT_PTR FRAME_TIMER_QUIT = 3;
const UINT_PTR FRAME_TIMER_SKIN = 4;

// CGameFrameWnd: the framework's main frame, the one window the lobby knows.
// It takes the lobby's messages, receives the server's messages from the
// communication thread, runs the lobby watchdog, the notice downloads and
// the quit timer, switches skins, and ends the stay at the table on each way
// out. The game's frame derives from it, makes the panes and answers the
// pane getters. UI thread only.
class CGameFrameWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CGameFrameWnd)

public:
    CGameFrameWnd();
    // Frees the notice jobs the frame still holds (their threads keep theirs).
    ~CGameFrameWnd() override;

    // The game's slots, in their order.
    // The owner window of the skin menu.
    virtual CWnd* GetDialogBar();
    virtual CGameTableView* GetTableView();
    virtual CGameChatView* GetChatView();
    virtual CGamePlayerView* GetPlayerView();
    // After a skin switch.
    virtual void ApplySkin();
    // The connection was lost: says so for up to 15 s, then closes the frame.
    virtual void OnDisconnected();
    // Sends WM_GAME_REFRESH to the frame itself.
    virtual void RefreshViews();
    // A player quit: says so for 3 s and closes the frame 3 s later.
    virtual void OnPlayerQuit(const PlayerQuitNotice* notice);
    // Asks whether to quit the running game; FALSE keeps the window.
    virtual BOOL ConfirmQuit();

    // Set from construction; cleared when the server reports that a player
    // left, after which the lobby's quit notices and the quit timer change
    // nothing.
    void SetTableActive(BOOL active) { m_bTableActive = active; }
    BOOL IsTableActive() const { return m_bTableActive; }

    // Fetches the room's notice for the chat pane on a thread of its own;
    // nothing while another download is under way.
    void StartNoticeDownload();
    // How many notice downloads were asked for.
    int GetNoticeRequestCount() const { return m_nNoticeRequests; }
    int GetNoticeJobCount() const { return static_cast<int>(m_jobs.size()); }

    // Closes the frame without the quit question: the session requires it.
    void CloseForSession();
    // Shows the skin menu below rect (its bottom the offset below the top).
    void ShowSkinMenu(const RECT& rect);
    // Switches to the skin of that skin.ini and lays the frame out again.
    void ApplyPendingSkin(LPCSTR path);

    // Ids of the running timers, 0 when one does not run.
    UINT_PTR GetWatchdogTimer() const { return m_nWatchdogTimer; }
    UINT_PTR GetNoticeTimer() const { return m_nNoticeTimer; }
    UINT_PTR GetQuitTimer() const { return m_nQuitTimer; }
    UINT GetNoticePeriod() const { return m_nNoticePeriodMs; }

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void ActivateFrame(int nCmdShow = -1) override;

    // Test seam: keeps a failed table entry's text readable (Sleep).
    virtual void PauseAfterFailedEntry(DWORD milliseconds);

    int OnCreate(LPCREATESTRUCT lpcs);
    LRESULT OnCopyDataMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnLobbyPayload(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR nIDEvent);
    void OnDestroy();
    void OnClose();
    LRESULT OnSkinMenu(WPARAM wParam, LPARAM lParam);
    LRESULT OnSkinChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnNoticeDownloaded(WPARAM wParam, LPARAM lParam);
    LRESULT OnBrowserDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnServerMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct LobbyPayload
    {
        ULONG_PTR type;
        std::vector<BYTE> data;     // deciphered, in whole blocks
        int length;                 // the bytes the lobby sent
    };

    void HandleLobbyPayload(const LobbyPayload& payload);
    void EnterTable(const BYTE* data, int length);
    void AddSpectator(const BYTE* record);
    void HandlePlayerQuit(const PlayerQuitNotice& notice);
    void ShowUser(const BYTE* record);
    void StartNoticeTimer(int periodSeconds);
    void HandleDisconnection(LONG connectionId);
    void DropNoticeJob(NoticeDownloadJob* job);

    UINT_PTR m_nWatchdogTimer = 0;
    UINT_PTR m_nNoticeTimer = 0;
    UINT_PTR m_nQuitTimer = 0;
    std::vector<NoticeDownloadJob*> m_jobs;
    BOOL m_bTableActive = TRUE;

    int m_nNoticeRequests = 0;
    UINT m_nNoticePeriodMs = 0;
    BOOL m_bCloseRequired = FALSE;
    BOOL m_bDisconnectHandled = FALSE;
    LONG m_nDisconnectedConnId = 0;
    std::deque<LobbyPayload> m_lobbyPayloads;
    std::set<const RECT*> m_skinMenuRects;
};

// The application's main window as the framework's frame, or null.
CGameFrameWnd* GetGameFrame();
