#pragma once
#include <afxwin.h>

// Test commands the lobby posts to the client's main window.
const UINT WM_CLIENT_STATUS = WM_APP + 1;       // wParam: seconds (0: until hidden, -1: hide)
const UINT WM_CLIENT_RELAUNCH = WM_APP + 2;     // ask for a relaunch and close
const UINT WM_CLIENT_MESSAGE = WM_APP + 3;      // wParam: seconds, lParam: style of a timed dialog
const UINT WM_CLIENT_TELL_LOBBY = WM_APP + 4;   // posts the lobby a relay and a show-user with wParam

// The test client's main frame: it registers with the lobby when it is
// made and tells the lobby when it closes, as the game's frame does, and
// journals the lobby's payloads.
class CAppClientFrame : public CFrameWnd
{
    DECLARE_DYNCREATE(CAppClientFrame)

public:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnClose();
    LRESULT OnClientStatus(WPARAM wParam, LPARAM lParam);
    LRESULT OnClientRelaunch(WPARAM wParam, LPARAM lParam);
    LRESULT OnClientMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnClientTellLobby(WPARAM wParam, LPARAM lParam);
    // Deciphers a lobby payload with the lobby key of the game's settings
    // and journals it, as the game's frame would take it.
    BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
    DECLARE_MESSAGE_MAP()
};
