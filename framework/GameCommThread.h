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
    // Begins the thread's end (see BeginEnding), then CWinThread's.
    int ExitInstance() override;
    // Set once the thread's windows exist (or could not be made); it lives
    // as long as the object.
    HANDLE GetReadyEvent() const { return m_hReady; }

    // Communication thread only.
    CGameWaitDlg& GetWaitDialog() { return m_dlgWait; }
    HWND GetHiddenWindow() const { return m_wndHidden.m_hWnd; }

    // Who settles the thread's end once the application has stopped waiting
    // for it: whichever of these two comes first. A thread killed while it
    // ends (its windows going, its per-thread state freed, the thread-detach
    // calls run under the loader lock) can leave a lock held that the
    // process's exit then waits for forever; so a thread that has begun to
    // end is left to finish, and only one that has not is terminated.
    // Communication thread, as it takes the quit or otherwise ends: FALSE
    // when the application has given up on it already.
    BOOL BeginEnding();
    // UI thread, when its wait has run out: TRUE when the thread had not
    // begun to end, and from now on never begins to.
    BOOL GiveUp();

    // Test seam: called on the thread once it has begun to end, after its
    // windows have gone (NULL: nothing). Set while no thread runs.
    typedef void (*EndingObserver)();
    static void SetEndingObserver(EndingObserver observer);

protected:
    void OnSetTarget(WPARAM wParam, LPARAM lParam);
    void OnQuit(WPARAM wParam, LPARAM lParam);
    void OnServerMessage(WPARAM wParam, LPARAM lParam);
    void OnStatus(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    enum End
    {
        END_OPEN,
        END_BEGUN,
        END_GIVEN_UP,
    };
    // What a thread given up on does where it would have begun to end.
    static void WaitToBeTerminated();

    CWnd m_wndHidden;
    HWND m_hTarget = nullptr;
    CGameWaitDlg m_dlgWait;
    HANDLE m_hReady;
    volatile LONG m_nEnd = END_OPEN;
};
