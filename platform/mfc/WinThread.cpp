/*
 * Starts threads and runs their message loops. CreateThread and ThreadEntry meet through two
 * events, so the new thread has a queue, and its object has a handle and an ID, before any of the
 * thread's own work begins. Run then alternates between idle work and PumpMessage, which offers
 * each message to PreTranslateMessage before dispatching it. At the end ThreadEntry empties the
 * temporary maps and deletes the object if m_bAutoDelete is set, so a creator can't rely on such a
 * pointer once the thread runs.
 */
#include "WinThread.h"

#include "Gdi.h"
#include "Menu.h"
#include "WinApp.h"
#include "Wnd.h"

#include <process.h>

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

namespace
{
// Set while ThreadEntry runs; the application's own thread is recognised by its ID in GetCurrent.
thread_local CWinThread* t_pCurrentThread = nullptr;
}

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam)
{
}

CWinThread::~CWinThread()
{
    // Closing the handle does not stop the thread.
    if (m_hThread)
        CloseHandle(m_hThread);
    if (t_pCurrentThread == this)
        t_pCurrentThread = nullptr;
}

CWinThread* CWinThread::GetCurrent()
{
    if (t_pCurrentThread)
        return t_pCurrentThread;
    CWinApp* app = AfxGetApp();
    return app && app->m_nThreadID == GetCurrentThreadId() ? app : nullptr;
}

CWinThread* AfxGetThread()
{
    return CWinThread::GetCurrent();
}

namespace
{
// What the creating thread and the new one share until the new one runs:
// the new thread has its message queue before CreateThread returns, so
// thread messages can be posted to it at once.
struct ThreadStartup
{
    CWinThread* thread;
    HANDLE started;     // set by the new thread once its queue exists
    HANDLE proceed;     // set by the creator; the new thread closes it
};
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize)
{
    ThreadStartup startup = {this, CreateEventA(nullptr, TRUE, FALSE, nullptr),
                             CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    if (!startup.started || !startup.proceed)
    {
        if (startup.started)
            CloseHandle(startup.started);
        if (startup.proceed)
            CloseHandle(startup.proceed);
        return FALSE;
    }
    unsigned threadId = 0;
    m_hThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, nStackSize, ThreadEntry, &startup, 0, &threadId));
    if (!m_hThread)
    {
        CloseHandle(startup.started);
        CloseHandle(startup.proceed);
        return FALSE;
    }
    // Written while the new thread is held at proceed, because an object that deletes itself may
    // be gone once that event is set.
    m_nThreadID = threadId;
    // startup is on this stack frame, so the function must not return before the new thread has
    // finished reading it.
    WaitForSingleObject(startup.started, INFINITE);
    CloseHandle(startup.started);
    // The new thread has not yet passed proceed, so it is suspended before any of its own work.
    // Setting the event then has no effect on it until ResumeThread.
    if (dwCreateFlags & CREATE_SUSPENDED)
        ::SuspendThread(m_hThread);
    SetEvent(startup.proceed);
    return TRUE;
}

unsigned __stdcall CWinThread::ThreadEntry(void* parameter)
{
    ThreadStartup* startup = static_cast<ThreadStartup*>(parameter);
    CWinThread* thread = startup->thread;
    HANDLE proceed = startup->proceed;
    t_pCurrentThread = thread;
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);     // the queue exists from the start
    SetEvent(startup->started);                             // startup is gone after this
    WaitForSingleObject(proceed, INFINITE);
    CloseHandle(proceed);
    unsigned code = 0;
    try
    {
        // A thread procedure takes the place of InitInstance, the message loop and ExitInstance.
        if (thread->m_pfnThreadProc)
            code = thread->m_pfnThreadProc(thread->m_pThreadParams);
        else if (thread->InitInstance())
            code = static_cast<unsigned>(thread->Run());
        else
            code = static_cast<unsigned>(thread->ExitInstance());
    }
    catch (...)
    {
        // No exception crosses a thread entry.
        code = static_cast<unsigned>(-1);
    }
    // Must run on this thread, because the window map emptied here is the calling thread's.
    CWnd::DeleteTempMap();
    CGdiObject::DeleteTempMap();
    CMenu::DeleteTempMap();
    t_pCurrentThread = nullptr;
    if (thread->m_bAutoDelete)
        delete thread;
    return code;
}

BOOL CWinThread::InitInstance()
{
    // A class that wants the message loop overrides this; FALSE sends ThreadEntry straight to
    // ExitInstance.
    return FALSE;
}

int CWinThread::ExitInstance()
{
    // After WM_QUIT, m_msgCur holds that message, and its wParam is the code given to
    // PostQuitMessage.
    return static_cast<int>(m_msgCur.wParam);
}

// Temporary wrappers live until here, so a pointer from FromHandle must not be kept across
// messages. FALSE means there is no more idle work.
BOOL CWinThread::OnIdle(LONG)
{
    CWnd::DeleteTempMap();
    CGdiObject::DeleteTempMap();
    CMenu::DeleteTempMap();
    return FALSE;
}

int CWinThread::Run()
{
    LONG idleCount = 0;
    for (;;)
    {
        MSG peek;
        while (!PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE))
        {
            // While the queue stays empty, OnIdle gets 0, 1, 2 and so on until it returns FALSE;
            // then the thread sleeps until something arrives.
            if (!OnIdle(idleCount++))
            {
                WaitMessage();
                break;
            }
        }
        if (!PumpMessage())
            return ExitInstance();
        idleCount = 0;
    }
}

BOOL CWinThread::PumpMessage()
{
    // GetMessage gives 0 for WM_QUIT and -1 for an error, and both end the loop.
    if (GetMessageA(&m_msgCur, nullptr, 0, 0) <= 0)
        return FALSE;
    if (!PreTranslateMessage(&m_msgCur))
    {
        TranslateMessage(&m_msgCur);
        DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::DispatchThreadMessage(MSG* pMsg)
{
    const AFX_MSGMAP_ENTRY* entry = FindEntry(GetMessageMap(), pMsg->message, 0, 0);
    // The pointer is cast to a handler taking WPARAM and LPARAM, so an entry with another
    // signature must not be called.
    if (!entry || entry->nSig != AfxSig_vwl)
        return FALSE;
    (this->*reinterpret_cast<void (CCmdTarget::*)(WPARAM, LPARAM)>(entry->pfn))(pMsg->wParam, pMsg->lParam);
    return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg->hwnd)
        return DispatchThreadMessage(pMsg);
    // The walk starts at the target window and stops after the main window; without a main window
    // it goes on to the topmost parent.
    HWND stop = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd))
    {
        CWnd* window = CWnd::FromHandlePermanent(hWnd);
        if (window && window->PreTranslateMessage(pMsg))
            return TRUE;
        if (hWnd == stop)
            break;
    }
    return FALSE;
}

BOOL AfxPreTranslateMessage(MSG* pMsg)
{
    CWinThread* thread = CWinThread::GetCurrent();
    if (thread)
        return thread->PreTranslateMessage(pMsg);
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd))
    {
        CWnd* window = CWnd::FromHandlePermanent(hWnd);
        if (window && window->PreTranslateMessage(pMsg))
            return TRUE;
    }
    return FALSE;
}

BOOL AfxPumpMessage()
{
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE))
        WaitMessage();
    // WaitMessage can also wake for a sent message, which leaves nothing to take. TRUE tells the
    // caller to carry on.
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        return TRUE;
    if (message.message == WM_QUIT)
    {
        // This call has removed WM_QUIT, so it is posted again; otherwise an outer loop would
        // never see it.
        PostQuitMessage(static_cast<int>(message.wParam));
        return FALSE;
    }
    if (!AfxPreTranslateMessage(&message))
    {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return TRUE;
}

namespace
{
// Starts a thread object made by one of the AfxBeginThread forms.
CWinThread* StartThread(CWinThread* thread, int nPriority, UINT nStackSize, DWORD dwCreateFlags)
{
    // Suspended whatever the caller asked, so that the priority is set before the thread runs and
    // could delete its object.
    if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize))
    {
        delete thread;
        return nullptr;
    }
    SetThreadPriority(thread->m_hThread, nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        thread->ResumeThread();
    return thread;
}
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags)
{
    return StartThread(new CWinThread(pfnThreadProc, pParam), nPriority, nStackSize, dwCreateFlags);
}

CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags)
{
    CObject* object = pThreadClass ? pThreadClass->CreateObject() : nullptr;
    CWinThread* thread = dynamic_cast<CWinThread*>(object);
    if (!thread)
    {
        // An object of some other class is freed here; for null the delete does nothing.
        delete object;
        return nullptr;
    }
    return StartThread(thread, nPriority, nStackSize, dwCreateFlags);
}
