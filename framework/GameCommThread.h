#pragma once
#include <afxwin.h>

#include "GameWaitDlg.h"

// CGameCommThread: the second user-interface thread. It owns the wait
// dialog, so that the status text keeps painting while the UI thread is
// blocked, and relays every server message that the transport delivers to
// it on to the target window. The UI thread talks to it only by thread
// messages (WM_COMM_STATUS, WM_COMM_SET_TARGET, WM_COMM_QUIT).
class CGameCommThread : public CWinThread
{
    DECLARE_DYNCREATE(CGameCommThread)

public:
    CGameCommThread();
    ~CGameCommThread() override;

    // Makes the hidden window (the thread's main window) and the wait
    // dialog, then sets the ready event.
    BOOL InitInstance() override;
    // Set once the thread's windows exist (or could not be made); it lives
    // as long as the object.
    HANDLE GetReadyEvent() const { return m_hReady; }

    // Communication thread only.
    CGameWaitDlg& GetWaitDialog() { return m_dlgWait; }
    HWND GetHiddenWindow() const { return m_wndHidden.m_hWnd; }

protected:
    void OnSetTarget(WPARAM wParam, LPARAM lParam);
    void OnQuit(WPARAM wParam, LPARAM lParam);
    void OnServerMessage(WPARAM wParam, LPARAM lParam);
    void OnStatus(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CWnd m_wndHidden;
    HWND m_hTarget = nullptr;
    CGameWaitDlg m_dlgWait;
    HANDLE m_hReady;
};
