/*
 * Starts MFC threads, posts messages to them and checks what they did with them. A thread leaves
 * its results in globals, because an auto-deleting thread object may be gone by the time the test
 * looks. Events and thread handles order the two sides: the test reads a result after the wait
 * that follows its writing. The waits end after ten seconds, so a thread that hangs fails its test
 * instead of stopping the run.
 */
#include <afxwin.h>

#include <gtest/gtest.h>

#include <atomic>

namespace
{
// Numbers from WM_APP up are free for a program, so these meet no system message.
const UINT WM_TEST_THREAD = WM_APP + 10;
const UINT WM_TEST_NESTED = WM_APP + 11;
const UINT WM_TEST_WINDOW = WM_APP + 12;

HANDLE g_ready;
HANDLE g_done;
// Written on the new thread and read on the test's, hence atomic.
std::atomic<int> g_threadMessages{0};
std::atomic<int> g_nestedSeen{0};
std::atomic<int> g_preTranslated{0};
std::atomic<bool> g_deleted{false};
std::atomic<int> g_exitCode{0};
std::atomic<bool> g_mainWindowSeen{false};
// Needs no atomic: it is set before g_ready is signalled and read after the wait for it.
HWND g_window;

class CWatchingWindow : public CWnd
{
public:
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_TEST_WINDOW)
        {
            ++g_preTranslated;
            // TRUE says the message is dealt with, so the pump does not dispatch it.
            return TRUE;
        }
        return FALSE;
    }
};

class CTestUiThread : public CWinThread
{
    DECLARE_DYNCREATE(CTestUiThread)

public:
    // The flag outlives the object and so can prove that it was deleted.
    ~CTestUiThread() override { g_deleted = true; }

    BOOL InitInstance() override
    {
        m_window.CreateEx(0, nullptr, "ui", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        m_pMainWnd = &m_window;
        g_window = m_window.m_hWnd;
        g_mainWindowSeen = AfxGetMainWnd() == &m_window && CWinThread::GetCurrent() == this;
        // Comes last, since the test uses the window and the flag as soon as it wakes.
        SetEvent(g_ready);
        return TRUE;
    }
    int ExitInstance() override
    {
        // A window can be destroyed only by the thread that made it, and this still runs there.
        m_window.DestroyWindow();
        // The base class gives back the wParam of the WM_QUIT that ended the loop.
        g_exitCode = CWinThread::ExitInstance();
        return g_exitCode;
    }

protected:
    void OnThreadMessage(WPARAM, LPARAM) { ++g_threadMessages; }
    // A modal loop of its own: thread messages still reach the map.
    void OnNested(WPARAM, LPARAM)
    {
        PostThreadMessage(WM_TEST_THREAD, 0, 0);
        // Reading the count after the post loses nothing: the message is handled on this same
        // thread, and not before the pump below runs.
        int before = g_threadMessages;
        // Ends when the count changes, or when the pump meets WM_QUIT and returns FALSE.
        while (g_threadMessages == before && AfxPumpMessage())
        {
        }
        g_nestedSeen = g_threadMessages - before;
        SetEvent(g_done);
    }

    CWatchingWindow m_window;
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CTestUiThread, CWinThread)

BEGIN_MESSAGE_MAP(CTestUiThread, CWinThread)
    ON_THREAD_MESSAGE(WM_TEST_THREAD, OnThreadMessage)
    ON_THREAD_MESSAGE(WM_TEST_NESTED, OnNested)
END_MESSAGE_MAP()

TEST(WinThread, UiThreadFromItsRunTimeClass)
{
    // The desktop's window comes from a program Wine starts for the desktop;
    // made here, the new thread's first window does not wait for that start.
    ASSERT_NE(nullptr, GetDesktopWindow());
    // Both events reset themselves, so one signal releases one wait.
    g_ready = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CTestUiThread));
    ASSERT_NE(nullptr, thread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_ready, 10000));
    // The id and a handle of the test's own are taken while the thread still runs. Later the
    // object deletes itself and closes its handle.
    DWORD threadId = thread->m_nThreadID;
    HANDLE handle = nullptr;
    DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), &handle, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);

    ASSERT_TRUE(PostThreadMessageA(threadId, WM_TEST_THREAD, 0, 0));
    ASSERT_TRUE(PostMessageA(g_window, WM_TEST_WINDOW, 0, 0));
    // Posted messages are taken in order, so once this one signals g_done the two before it have
    // been handled. The count is then 1 from the test's message and 1 from the nested one.
    ASSERT_TRUE(PostThreadMessageA(threadId, WM_TEST_NESTED, 0, 0));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_done, 10000));
    EXPECT_TRUE(g_mainWindowSeen) << "AfxGetMainWnd on the thread gives the thread's main window";
    EXPECT_EQ(1, g_nestedSeen) << "a thread message inside a nested pump";
    EXPECT_EQ(2, g_threadMessages);
    EXPECT_EQ(1, g_preTranslated) << "the window's PreTranslateMessage saw its message";

    // PostQuitMessage would end the calling thread's loop, so WM_QUIT is posted to the other
    // thread instead; its wParam 5 becomes the exit code.
    ASSERT_TRUE(PostThreadMessageA(threadId, WM_QUIT, 5, 0));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(handle, 10000));
    EXPECT_TRUE(g_deleted) << "auto-delete";
    EXPECT_EQ(5, g_exitCode);
    CloseHandle(handle);
    CloseHandle(g_ready);
    CloseHandle(g_done);
}

// The return value becomes the thread's exit code, and the parameter carries a result back to the
// starter.
UINT WorkerProc(LPVOID parameter)
{
    *static_cast<int*>(parameter) = 42;
    return 3;
}

TEST(WinThread, WorkerThreadRunsItsFunction)
{
    int value = 0;
    // Started suspended, so auto-delete can be turned off before the thread has any chance to
    // finish and delete its object.
    CWinThread* thread = AfxBeginThread(WorkerProc, &value, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, thread);
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread->m_hThread, 10000));
    DWORD code = 0;
    GetExitCodeThread(thread->m_hThread, &code);
    EXPECT_EQ(3u, code);
    EXPECT_EQ(42, value);
    // With auto-delete off the object and its handle belong to the test, which needed both after
    // the thread's end.
    delete thread;
}

// Counts the thread messages it gets and ends at the first WM_QUIT.
class CCountingThread : public CWinThread
{
    DECLARE_DYNCREATE(CCountingThread)

public:
    BOOL InitInstance() override { return TRUE; }
    int ExitInstance() override
    {
        // Replaces the test's -1, so a thread that never got here differs from one that counted no
        // messages.
        g_threadMessages = m_nCount;
        return CWinThread::ExitInstance();
    }

protected:
    void OnCount(WPARAM, LPARAM) { ++m_nCount; }
    int m_nCount = 0;
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CCountingThread, CWinThread)

BEGIN_MESSAGE_MAP(CCountingThread, CWinThread)
    ON_THREAD_MESSAGE(WM_TEST_THREAD, OnCount)
END_MESSAGE_MAP()

TEST(WinThread, MessagesPostedAsSoonAsTheThreadIsMadeArrive)
{
    for (DWORD flags : {0ul, static_cast<unsigned long>(CREATE_SUSPENDED)})
    {
        g_threadMessages = -1;
        CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CCountingThread), THREAD_PRIORITY_NORMAL, 0, flags);
        ASSERT_NE(nullptr, thread);
        // Even a thread that is already running cannot end before this line, as its loop waits for
        // the WM_QUIT posted below.
        thread->m_bAutoDelete = FALSE;
        // The queue exists already, even while the thread is suspended.
        EXPECT_TRUE(thread->PostThreadMessage(WM_TEST_THREAD, 0, 0)) << flags;
        EXPECT_TRUE(thread->PostThreadMessage(WM_TEST_THREAD, 0, 0)) << flags;
        EXPECT_TRUE(thread->PostThreadMessage(WM_QUIT, 0, 0)) << flags;
        if (flags & CREATE_SUSPENDED)
            thread->ResumeThread();
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread->m_hThread, 10000));
        EXPECT_EQ(2, g_threadMessages) << flags;
        delete thread;
    }
}
}
