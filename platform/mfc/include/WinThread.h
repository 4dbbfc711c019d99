#pragma once
#include "CmdTarget.h"

class CWnd;

typedef UINT (*AFX_THREADPROC)(LPVOID);

// CWinThread: a thread with MFC's message pump. A thread made from a run-time
// class runs InitInstance, then Run (when InitInstance succeeded) and
// ExitInstance; with auto-delete the object is deleted when the thread ends.
// Thread messages (no window) go to the thread's own message map.
class CWinThread : public CCmdTarget
{
    DECLARE_DYNAMIC(CWinThread)

public:
    CWinThread() = default;
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    ~CWinThread() override;

    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0);
    DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return ::PostThreadMessageA(m_nThreadID, message, wParam, lParam);
    }

    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL PumpMessage();
    virtual CWnd* GetMainWnd() { return m_pMainWnd; }

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    CWnd* m_pMainWnd = nullptr;
    BOOL m_bAutoDelete = TRUE;
    MSG m_msgCur = {};

    // The CWinThread object of the calling thread, or null.
    static CWinThread* GetCurrent();

protected:
    DECLARE_MESSAGE_MAP()

private:
    static unsigned __stdcall ThreadEntry(void* self);
    BOOL DispatchThreadMessage(MSG* pMsg);

    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;

    friend CWinThread* AfxBeginThread(CRuntimeClass*, int, UINT, DWORD);
    friend class CWinApp;
};

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0);
CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0);
// The CWinThread object of the calling thread, or null.
CWinThread* AfxGetThread();
// One message of a pump that is not the thread's own (a modal loop): thread
// messages reach the thread's map, window messages the PreTranslateMessage
// chain, and the rest is dispatched. FALSE at WM_QUIT, which stays queued.
BOOL AfxPumpMessage();
// The PreTranslateMessage chain of the calling thread: its thread map, then
// the windows from the message's window up to the main window.
BOOL AfxPreTranslateMessage(MSG* pMsg);
