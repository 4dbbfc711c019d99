/*
 * Drives the application's communication thread and its wait dialog with real window messages,
 * then checks what the dialog shows, which server messages are relayed and how the thread ends.
 * Most tests use a fixture whose Start launches the thread, names a recording window of the test
 * thread as relay target and keeps the dialog's handle. Posts to the thread are asynchronous, so a
 * test calls Barrier before it looks at their effects. A barrier is itself a relayed message, so
 * it needs a running thread and a live target. The stop tests steer and record the thread's end
 * through file-level observers and an event.
 */
#include "GameCommThread.h"

#include "AppTestSupport.h"
#include "FrameworkMessages.h"
#include "FrameworkResource.h"
#include "GameApp.h"
#include "NepConnection.h"
#include "NepLog.h"
#include "NepMessage.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <string>
#include <vector>

namespace
{
// GBK bytes of 正在连接 ("connecting") and 稍候 ("a moment").
const char CONNECTING[] = "\xD5\xFD\xD4\xDA\xC1\xAC\xBD\xD3";
const char A_MOMENT[] = "\xC9\xD4\xBA\xF2";
// Timer id that the tests post to the dialog by hand as WM_TIMER, so a hide can be tried without
// waiting out the seconds.
const UINT_PTR HIDE_TIMER = 100;
const UINT_PTR BAR_TIMER = 1;
// Marks the server message that a barrier sends through the thread.
const int32_t BARRIER_MESSAGE_ID = 0x5A5A;

std::string TextOf(HWND window)
{
    // Starts as an empty string, so a null window gives "" and not stray bytes; a longer text is
    // cut at 255 characters. Inside one process GetWindowTextA sends WM_GETTEXT, so the window's
    // thread must be handling messages for this to return.
    char text[256] = "";
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

// The application with its communication thread, a window of the test
// thread as the target of relayed messages, and a barrier: a server message
// relayed through the thread, which arrives after everything posted before it.
class GameCommThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before a thread is started, so that settings files a test writes into its folder are
        // the ones found at the start; the skin test depends on it.
        m_app.GetPaths().SetProgramFolderForTest(m_folder.Path().c_str());
        ASSERT_TRUE(m_target.Make());
        m_target.m_recorded = {WM_SERVER_MESSAGE};
    }
    void TearDown() override
    {
        // The thread goes before its target window, so nothing is relayed to a window being
        // destroyed. Tests that stopped the thread themselves rely on a second stop being
        // harmless.
        m_app.StopCommThread();
        for (CRecordingWindow::Received& received : m_target.m_received)
        {
            if (received.message == WM_SERVER_MESSAGE)
                (void)0;
        }
        m_target.DestroyWindow();
    }

    // Not part of SetUp, because a test may first have to write files that the thread reads when
    // it starts.
    void Start()
    {
        ASSERT_TRUE(m_app.StartCommThread());
        ASSERT_NE(nullptr, m_app.GetCommThread());
        ASSERT_TRUE(PostThreadMessageA(m_app.GetCommThreadId(), WM_COMM_SET_TARGET,
                                       reinterpret_cast<WPARAM>(m_target.m_hWnd), 0));
        // A thread's posted messages are taken in order, so a barrier that reaches m_target proves
        // that the new target is in force and that the thread handles messages. Only then is the
        // dialog's handle read.
        Barrier();
        m_dialog = m_app.GetCommThread()->GetWaitDialog().m_hWnd;
        ASSERT_NE(nullptr, m_dialog);
    }

    // Record and data are on the heap because their address travels through message queues and
    // outlives the caller. After a successful post the caller must no longer treat the record as
    // its own.
    static NepMessage* NewMessage(int32_t code)
    {
        NepMessage* message = new NepMessage();
        message->header.code = code;
        message->length = 3;
        message->data = new BYTE[3]{1, 2, 3};
        return message;
    }

    static void FreeRelayed(CRecordingWindow::Received& received)
    {
        NepMessage* message = reinterpret_cast<NepMessage*>(received.lParam);
        NepFreeMessageData(message);
        delete message;
        delete reinterpret_cast<NepMessageInfo*>(received.wParam);
        received.message = 0;
    }

    // Waits until everything posted to the thread before it was handled.
    void Barrier()
    {
        NepMessageInfo* info = new NepMessageInfo();
        // Each barrier has its own id, since m_received still holds the earlier ones: the first
        // uses 0x5A5A, the second 0x5A5B. With one fixed id, the second wait would be met at once
        // by the first barrier's record.
        info->messageId = BARRIER_MESSAGE_ID + m_nBarriers;
        ++m_nBarriers;
        // Copied before the post, because the info record then belongs to the receiving side.
        int32_t id = info->messageId;
        ASSERT_TRUE(PostThreadMessageA(m_app.GetCommThreadId(), WM_SERVER_MESSAGE, reinterpret_cast<WPARAM>(info),
                                       reinterpret_cast<LPARAM>(NewMessage(0))));
        // The target window belongs to the test thread, so the relayed message gets in only while
        // this thread pumps its own queue; a plain blocking wait would not let it arrive.
        ASSERT_TRUE(PumpUntil([&] {
            for (const CRecordingWindow::Received& received : m_target.m_received)
            {
                // The kind is tested first: only for WM_SERVER_MESSAGE is wParam a pointer that
                // may be followed.
                if (received.message == WM_SERVER_MESSAGE &&
                    reinterpret_cast<NepMessageInfo*>(received.wParam)->messageId == id)
                    return true;
            }
            return false;
        }));
    }

    bool Shown() const { return IsWindowVisible(m_dialog) != FALSE; }
    std::string StatusText() const { return TextOf(GetDlgItem(m_dialog, IDC_WAIT_TEXT)); }

    CTestFolder m_folder;
    CTestGameApp m_app;
    CRecordingWindow m_target;
    // Kept apart from the dialog object, so that tests can still ask IsWindow about the handle
    // after the thread and its objects are gone.
    HWND m_dialog = nullptr;
    int m_nBarriers = 0;
};

TEST_F(GameCommThreadTest, TheWaitDialogIsMadeHiddenDisabledAndWithoutCaption)
{
    Start();
    EXPECT_FALSE(Shown());
    LONG style = GetWindowLongA(m_dialog, GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_TRUE(style & WS_DISABLED) << "it takes no input";
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a plain
    // bit test would also fire for a window that has only a border.
    EXPECT_FALSE((style & WS_CAPTION) == WS_CAPTION);
    LONG exStyle = GetWindowLongA(m_dialog, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST) << "a system-modal dialog stays on top";
    EXPECT_NE(nullptr, GetDlgItem(m_dialog, IDC_WAIT_TEXT));
    EXPECT_NE(nullptr, GetDlgItem(m_dialog, IDC_WAIT_BAR));
    // Windows delivers a window's messages to the thread that created it, so the creating thread
    // decides which queue the dialog is served from.
    EXPECT_EQ(m_app.GetCommThreadId(), GetWindowThreadProcessId(m_dialog, nullptr));
    HWND owner = GetWindow(m_dialog, GW_OWNER);
    EXPECT_EQ(m_app.GetCommThread()->GetHiddenWindow(), owner) << "owned by the thread's hidden window";
    EXPECT_FALSE(IsWindowVisible(owner));
}

TEST_F(GameCommThreadTest, AStatusTextStaysUntilItIsHidden)
{
    Start();
    m_app.ShowStatusText(CONNECTING, TRUE);
    Barrier();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(CONNECTING, StatusText());
    EXPECT_EQ(0u, m_app.GetCommThread()->GetWaitDialog().GetHideTimer());

    // A stray hide timer does not take a text that has no time-out.
    PostMessageA(m_dialog, WM_TIMER, HIDE_TIMER, 0);
    // The dialog belongs to the communication thread, so the timer message and the barrier share
    // one queue and are handled in that order. When the barrier arrives, the timer message has had
    // its effect.
    Barrier();
    EXPECT_TRUE(Shown());

    m_app.ShowStatusText(nullptr, FALSE);
    Barrier();
    EXPECT_FALSE(Shown());
}

TEST_F(GameCommThreadTest, ATextWithSecondsIsHiddenByItsTimer)
{
    Start();
    ASSERT_TRUE(m_app.ShowStatusTextFor(A_MOMENT, 3));
    Barrier();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(A_MOMENT, StatusText());
    EXPECT_NE(0u, m_app.GetCommThread()->GetWaitDialog().GetHideTimer());

    // Stands for the expiry of the three seconds; the handler cannot tell it from a real timer
    // message.
    PostMessageA(m_dialog, WM_TIMER, HIDE_TIMER, 0);
    Barrier();
    EXPECT_FALSE(Shown());
    EXPECT_EQ(0u, m_app.GetCommThread()->GetWaitDialog().GetHideTimer());
}

TEST_F(GameCommThreadTest, ANewTextCancelsTheHidingOfAnOlderOne)
{
    Start();
    ASSERT_TRUE(m_app.ShowStatusTextFor(A_MOMENT, 3));
    // Both requests are posted without a barrier between them, so the second text meets the first
    // one's timer while it is still running.
    m_app.ShowStatusText(CONNECTING, TRUE);
    Barrier();
    EXPECT_EQ(CONNECTING, StatusText());
    // The first text's timer would fire now.
    PostMessageA(m_dialog, WM_TIMER, HIDE_TIMER, 0);
    Barrier();
    EXPECT_TRUE(Shown()) << "the text without a time-out stays";
    EXPECT_EQ(CONNECTING, StatusText());

    // Cancelling must not be permanent: a later text with seconds gets a running timer again.
    ASSERT_TRUE(m_app.ShowStatusTextFor(A_MOMENT, 2));
    Barrier();
    EXPECT_NE(0u, m_app.GetCommThread()->GetWaitDialog().GetHideTimer()) << "a new time-out applies";
}

TEST_F(GameCommThreadTest, HidingWhileATimerRunsIsHarmless)
{
    Start();
    ASSERT_TRUE(m_app.ShowStatusTextFor(A_MOMENT, 3));
    m_app.ShowStatusText(nullptr, FALSE);
    Barrier();
    EXPECT_FALSE(Shown());
    // A timer message may already be queued when the text is hidden, so one that arrives late must
    // change nothing.
    PostMessageA(m_dialog, WM_TIMER, HIDE_TIMER, 0);
    Barrier();
    EXPECT_FALSE(Shown());
}

TEST_F(GameCommThreadTest, ATextGoesAwayAfterItsSecondsInRealTime)
{
    Start();
    // Taken before the request, so the measured span cannot be shorter than the timer's own. The
    // limit of 900 instead of 1000 ms leaves room for the coarse steps of GetTickCount.
    DWORD start = GetTickCount();
    ASSERT_TRUE(m_app.ShowStatusTextFor(A_MOMENT, 1));
    Barrier();
    ASSERT_TRUE(PumpUntil([&] { return !Shown(); }, 10000));
    EXPECT_GE(GetTickCount() - start, 900u);
}

TEST_F(GameCommThreadTest, ServerMessagesGoOnToTheTargetWindow)
{
    Start();
    NepMessageInfo* info = new NepMessageInfo();
    info->connectionId = 7;
    NepMessage* message = NewMessage(211000);
    ASSERT_TRUE(PostThreadMessageA(m_app.GetCommThreadId(), WM_SERVER_MESSAGE, reinterpret_cast<WPARAM>(info),
                                   reinterpret_cast<LPARAM>(message)));
    Barrier();
    // Without this flag the loop would pass silently if the message never arrived.
    bool seen = false;
    for (const CRecordingWindow::Received& received : m_target.m_received)
    {
        // Matched by address, because the barriers are server messages too; it also shows that the
        // very same record was handed on and not a copy.
        if (received.message == WM_SERVER_MESSAGE && received.wParam == reinterpret_cast<WPARAM>(info))
        {
            seen = true;
            EXPECT_EQ(reinterpret_cast<LPARAM>(message), received.lParam) << "the same records, now the target's";
            EXPECT_EQ(211000, message->header.code);
        }
    }
    EXPECT_TRUE(seen);
}

TEST_F(GameCommThreadTest, ServerMessagesWithoutATargetEndInTheThread)
{
    Start();
    // Made and destroyed at once to get a handle that was valid but names no window any more.
    CRecordingWindow gone;
    ASSERT_TRUE(gone.Make());
    HWND goneWindow = gone.m_hWnd;
    gone.DestroyWindow();
    ASSERT_TRUE(PostThreadMessageA(m_app.GetCommThreadId(), WM_COMM_SET_TARGET,
                                   reinterpret_cast<WPARAM>(goneWindow), 0));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(PostThreadMessageA(m_app.GetCommThreadId(), WM_SERVER_MESSAGE,
                                       reinterpret_cast<WPARAM>(new NepMessageInfo()),
                                       reinterpret_cast<LPARAM>(NewMessage(1))));
    // Queue order puts the three messages before this change, so they are handled while the dead
    // window is still the target.
    ASSERT_TRUE(PostThreadMessageA(m_app.GetCommThreadId(), WM_COMM_SET_TARGET,
                                   reinterpret_cast<WPARAM>(m_target.m_hWnd), 0));
    // Earlier barriers are already recorded, so the count is compared with this value and not with
    // 1. Had the three messages been relayed, they would come in ahead of the barrier and make it
    // four more.
    size_t before = m_target.m_received.size();
    Barrier();
    EXPECT_EQ(before + 1, m_target.m_received.size()) << "only the barrier arrives";
}

TEST_F(GameCommThreadTest, TheSkinGivesTheBackgroundAndTheBarColours)
{
    m_folder.Write("skin.ini",
                   "[BitmapResource]\r\nCommDlgBK=commbk.bmp\r\n[CommColors]\r\nWaitBarfg=10 20 30\r\n"
                   "WaitBarbg=200 210 220\r\n");
    m_folder.Write("commbk.bmp", SolidBitmapFile(8, 4, RGB(90, 60, 30)));
    m_folder.Write("AppBaseTest.ini", "[SKIN]\r\nPath=" + m_folder.File("skin.ini") + "\r\n");
    Start();
    CGameWaitDlg& dialog = m_app.GetCommThread()->GetWaitDialog();
    EXPECT_EQ(m_folder.File("skin.ini"), std::string(dialog.GetSkinIni()));
    EXPECT_NE(nullptr, dialog.GetBackground());
    EXPECT_EQ(RGB(10, 20, 30), dialog.GetWaitBar().GetBands().Peak());
    EXPECT_EQ(RGB(200, 210, 220), dialog.GetWaitBar().GetBands().Base());

    // A skin without those keys: the button face and the standard colours.
    m_folder.Write("plain.ini", "[SKIN]\r\nName=plain\r\n");
    char* path = new char[260];
    lstrcpynA(path, m_folder.File("plain.ini").c_str(), 260);
    // SendMessageA returns only after the dialog's thread has handled the change, so the checks
    // below need no barrier.
    SendMessageA(m_dialog, WM_SKIN_CHANGE, reinterpret_cast<WPARAM>(path), 0);
    EXPECT_EQ(m_folder.File("plain.ini"), std::string(dialog.GetSkinIni()));
    EXPECT_EQ(nullptr, dialog.GetBackground());
    // The first skin's colours must not linger: 10, 20, 30 gives way to the standard value when
    // the new skin has no such key.
    EXPECT_EQ(RGB(46, 70, 26), dialog.GetWaitBar().GetBands().Peak());
    EXPECT_EQ(RGB(115, 148, 66), dialog.GetWaitBar().GetBands().Base());
}

TEST_F(GameCommThreadTest, TheBarMovesOnItsTimerWhileShown)
{
    Start();
    CWaitBar& bar = m_app.GetCommThread()->GetWaitDialog().GetWaitBar();
    COLORREF peak = bar.GetBands().Peak();
    // Fixes the starting position: the peak colour is at band 3, so one tick has to bring it to
    // band 4.
    ASSERT_EQ(peak, bar.GetBands().Color(3));
    PostMessageA(bar.m_hWnd, WM_TIMER, BAR_TIMER, 0);
    Barrier();
    EXPECT_EQ(peak, bar.GetBands().Color(4)) << "the darkest band moved one to the right";
}

TEST_F(GameCommThreadTest, StoppingEndsTheThreadOnceAndForgetsIt)
{
    Start();
    // Opened before the stop, since an open handle keeps the thread object and its exit code
    // available after the thread has gone.
    HANDLE thread = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, m_app.GetCommThreadId());
    ASSERT_NE(nullptr, thread);
    m_app.StopCommThread();
    // A zero time-out only asks for the state: the thread must already have ended when the stop
    // returned.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 0)) << "ended within the stop";
    // Preset to a value other than 0, so a failed query cannot pass for a normal exit.
    DWORD code = 99;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(0u, code);
    CloseHandle(thread);
    EXPECT_EQ(nullptr, m_app.GetCommThread());
    EXPECT_FALSE(IsWindow(m_dialog));
    m_app.StopCommThread();
    EXPECT_FALSE(m_app.ShowStatusTextFor(A_MOMENT, 1)) << "no thread, nothing posted";
    // Has no expectation: without a thread the call must simply return.
    m_app.ShowStatusText(A_MOMENT, TRUE);
}

std::vector<std::string> g_logged;
// The observer receives only the text, so the lines are gathered in a file-level vector that the
// test clears before use.
void RecordLog(const char* text)
{
    g_logged.push_back(text);
}

// Each round's application and thread make, show, paint and destroy their
// windows; the thread ends by itself, and the heap stays whole when it has gone.
TEST(GameCommThread, AThreadStoppedAsSoonAsItStartedEndsByItselfAndCleanly)
{
    // The desktop's window comes from a program Wine starts for the desktop;
    // made here, the first thread's first window does not wait for that start.
    ASSERT_NE(nullptr, GetDesktopWindow());
    g_logged.clear();
    NepLogSetObserver(RecordLog);
    for (int round = 0; round < 6; ++round)
    {
        CTestGameApp app;
        ASSERT_TRUE(app.StartCommThread());
        // Rounds 1, 3 and 5 also have a text to show, so the stop meets the thread both idle and
        // with work queued.
        if (round % 2)
            app.ShowStatusText(CONNECTING, TRUE);
        app.StopCommThread();
        // Walks the whole heap after each round, so damage is pinned to the round that caused it.
        ASSERT_EQ(_HEAPOK, _heapchk()) << "after round " << round;
    }
    NepLogSetObserver(nullptr);
    EXPECT_TRUE(g_logged.empty()) << "none was terminated: " << (g_logged.empty() ? "" : g_logged[0]);
}

TEST_F(GameCommThreadTest, AThreadThatDoesNotEndIsTerminated)
{
    Start();
    HANDLE thread = OpenThread(SYNCHRONIZE | THREAD_SUSPEND_RESUME, FALSE, m_app.GetCommThreadId());
    ASSERT_NE(nullptr, thread);
    // SuspendThread returns the previous suspend count, or -1 cast to DWORD on failure. A
    // suspended thread cannot react to the stop, which forces the termination path.
    ASSERT_NE(static_cast<DWORD>(-1), SuspendThread(thread));
    DWORD start = GetTickCount();
    m_app.StopCommThread();
    EXPECT_GE(GetTickCount() - start, 900u) << "it waited its second";
    // Termination takes effect asynchronously, so the thread gets a moment to disappear.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 5000)) << "terminated";
    EXPECT_EQ(nullptr, m_app.GetCommThread());
    CloseHandle(thread);
}

TEST_F(GameCommThreadTest, TheThreadsWindowsGoWithIt)
{
    Start();
    // Read before the stop, because GetCommThread gives null afterwards.
    HWND hidden = m_app.GetCommThread()->GetHiddenWindow();
    ASSERT_TRUE(IsWindow(hidden));
    m_app.ShowStatusText(CONNECTING, TRUE);
    Barrier();
    m_app.StopCommThread();
    EXPECT_FALSE(IsWindow(hidden));
    EXPECT_FALSE(IsWindow(m_dialog));
}
}

namespace
{
// A thread's end held back until the application says it waits for it.
HANDLE g_hLetItEnd = nullptr;
bool g_bEndFinished = false;
std::vector<std::string> g_stopLog;

// Blocks the thread inside its own end until the event is set. The flag becomes true only when the
// event came; it stays false if the thread is terminated here or the bound runs out.
void HoldTheEnd()
{
    // The bound only keeps a broken stop from hanging the test.
    g_bEndFinished = WaitForSingleObject(g_hLetItEnd, 60000) == WAIT_OBJECT_0;
}

// Closes the loop of the test: the stop runs out of its second and logs that it waits, that line
// sets the event, and the held thread can finish. The text is searched only in part here; the test
// compares it in full.
void LetItEndOnceWaitedFor(const char* text)
{
    g_stopLog.push_back(text);
    if (std::string(text).find("waiting for it") != std::string::npos)
        SetEvent(g_hLetItEnd);
}
}

TEST_F(GameCommThreadTest, AThreadStillEndingWhenTheSecondRunsOutIsWaitedForNotTerminated)
{
    Start();
    HANDLE thread = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, m_app.GetCommThreadId());
    ASSERT_NE(nullptr, thread);
    // Manual reset and initially unset, so the signal stays on once given, even if it comes before
    // the thread begins to wait.
    g_hLetItEnd = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_bEndFinished = false;
    g_stopLog.clear();
    CGameCommThread::SetEndingObserver(HoldTheEnd);
    NepLogSetObserver(LetItEndOnceWaitedFor);
    m_app.StopCommThread();
    NepLogSetObserver(nullptr);
    CGameCommThread::SetEndingObserver(nullptr);
    EXPECT_TRUE(g_bEndFinished) << "the thread went through its whole end";
    // An ASSERT, so that a thread still alive does not have the event closed under it further
    // down.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 0)) << "ended within the stop";
    DWORD code = 99;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(0u, code);
    // Exactly one line means that no termination was logged as well; the size is asserted before
    // the first element is read.
    ASSERT_EQ(1u, g_stopLog.size());
    EXPECT_EQ("the communication thread is slow to end; waiting for it", g_stopLog[0]);
    EXPECT_EQ(nullptr, m_app.GetCommThread());
    EXPECT_FALSE(IsWindow(m_dialog));
    EXPECT_EQ(_HEAPOK, _heapchk());
    CloseHandle(thread);
    CloseHandle(g_hLetItEnd);
    g_hLetItEnd = nullptr;
}

// The thread's claim on its end and the application's giving up exclude
// each other, in either order.
TEST(GameCommThread, EndingAndGivingUpExcludeEachOther)
{
    // One order of the two calls with the answer each must give.
    struct Case
    {
        bool endFirst;
        BOOL ends;
        BOOL givenUp;
    };
    // Whoever comes first wins: with the end first, BeginEnding gives TRUE and GiveUp FALSE; the
    // other way round, GiveUp gives TRUE and BeginEnding FALSE.
    const Case cases[] = {{true, TRUE, FALSE}, {false, FALSE, TRUE}};
    for (const Case& c : cases)
    {
        // The object is never started as a thread; both sides of the decision are called from the
        // test.
        CGameCommThread thread;
        BOOL ends = FALSE;
        BOOL givenUp = FALSE;
        if (c.endFirst)
        {
            ends = thread.BeginEnding();
            givenUp = thread.GiveUp();
        }
        else
        {
            givenUp = thread.GiveUp();
            ends = thread.BeginEnding();
        }
        EXPECT_EQ(c.ends, ends) << "end first: " << c.endFirst;
        EXPECT_EQ(c.givenUp, givenUp) << "end first: " << c.endFirst;
        EXPECT_EQ(c.ends, thread.BeginEnding()) << "a second claim answers the same";
    }
}
