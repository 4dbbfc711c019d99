#pragma once
#include <afxwin.h>

// Test commands the lobby posts to the client's main window.
const UINT WM_CLIENT_STATUS = WM_APP + 1;       // wParam: seconds (0: until hidden, -1: hide)
const UINT WM_CLIENT_RELAUNCH = WM_APP + 2;     // ask for a relaunch and close
const UINT WM_CLIENT_MESSAGE = WM_APP + 3;      // wParam: seconds, lParam: style of a timed dialog

// The test client's main frame: it registers with the lobby when it is
// made and tells the lobby when it closes, as the game's frame does.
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
    DECLARE_MESSAGE_MAP()
};
