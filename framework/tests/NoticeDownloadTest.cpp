/*
 * Runs the real download thread against a notice peer and follows a job from its creation to the
 * message that a hidden window receives. The test and the thread each hold a reference to the job,
 * and the count of live jobs must fall back to 0 once both have let go. Since the peer can hold a
 * reply back, two tests can cancel the job or destroy the window while its request is still
 * waiting.
 */
#include "NoticeDownload.h"

#include <gtest/gtest.h>

#include <string>

#include "FrameworkMessages.h"
#include "NoticePeerClient.h"

namespace
{
// An upper limit only: the waits end as soon as their condition holds, so the full time is spent
// just when something fails.
const DWORD WAIT_MS = 15000;

// A hidden window that records the jobs posted to it.
class CNoticeReceiver
{
public:
    CNoticeReceiver()
    {
        // Each receiver registers the class again. From the second one on this fails because the
        // class already exists, which does no harm: the earlier registration has the same Proc.
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = ::GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "NoticeReceiverTest";
        ::RegisterClassA(&windowClass);
        m_hWnd = ::CreateWindowExA(0, "NoticeReceiverTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   windowClass.hInstance, nullptr);
        ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CNoticeReceiver()
    {
        if (::IsWindow(m_hWnd))
            ::DestroyWindow(m_hWnd);
    }

    HWND Window() const { return m_hWnd; }
    // Pumps until a job came or the time is up; the job, or null.
    NoticeDownloadJob* WaitForJob(DWORD timeoutMs = WAIT_MS)
    {
        DWORD start = ::GetTickCount();
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms. The 50 ms slices let the time limit take effect even if no message arrives.
        while (!m_pJob && ::GetTickCount() - start < timeoutMs)
        {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            Pump();
        }
        return m_pJob;
    }
    void Pump()
    {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
    }
    int Posts() const { return m_nPosts; }

private:
    // Called on the test's own thread while it pumps, so the members need no lock. The job arrives
    // in wParam, and recording it takes no reference.
    static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Null for messages that arrive during CreateWindowExA, because the pointer is stored only
        // afterwards; those go to the default handler.
        CNoticeReceiver* self = reinterpret_cast<CNoticeReceiver*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA));
        if (self && message == WM_NOTICE_DOWNLOADED)
        {
            self->m_pJob = reinterpret_cast<NoticeDownloadJob*>(wParam);
            ++self->m_nPosts;
            return 0;
        }
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    }

    HWND m_hWnd = nullptr;
    // Never cleared, so a receiver serves one download: a second wait would return the first job
    // at once.
    NoticeDownloadJob* m_pJob = nullptr;
    int m_nPosts = 0;
};

// Only composes the name and creates nothing. The process id keeps parallel runs apart, and the
// final backslash is needed because file names are appended directly.
std::string MakeTempFolder(const char* name)
{
    char base[MAX_PATH];
    ::GetTempPathA(MAX_PATH, base);
    std::string folder = std::string(base) + "ruvo_notice_" + name + "_" + std::to_string(::GetCurrentProcessId());
    return folder + "\\";
}

// The marker takes 8 bytes, so 2992 letters follow to reach 3000. The peer has to serve exactly
// this text for game 5.
std::string LongNotice()
{
    std::string text = "<notify>";
    for (int i = 0; i < 3000 - 8; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

class NoticeDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strHost = CNoticePeerClient::HostAndPort();
        ASSERT_FALSE(m_strHost.empty()) << "the notice peer's state file";
        m_strTemp = MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // RemoveDirectoryA removes only an empty folder, so each test has to delete its notice files
    // first.
    void TearDown() override
    {
        ::RemoveDirectoryA(m_strTemp.c_str());
        // A thread drops its reference just after it posted: the test may
        // have handled the message before that.
        DWORD start = ::GetTickCount();
        while (GetLiveNoticeJobCount() != 0 && ::GetTickCount() - start < WAIT_MS)
            ::Sleep(10);
        EXPECT_EQ(0, GetLiveNoticeJobCount()) << "every job is freed";
    }

    // Downloads the notice of game through the thread and hands the job
    // back from the message; done tells what it stored.
    NoticeDownloadJob* Download(CNoticeReceiver& receiver, int game, const char* host = nullptr)
    {
        // The caller must release the returned job once, even if no message came in time. The 42
        // becomes the first part of the file name, as in "42_7.txt".
        NoticeDownloadJob* job = CreateNoticeDownloadJob(receiver.Window(), host ? host : m_strHost.c_str(), game,
                                                         m_strTemp.c_str(), 42);
        EXPECT_NE(nullptr, job);
        if (!job)
            return nullptr;
        EXPECT_TRUE(StartNoticeDownloadThread(job));
        NoticeDownloadJob* posted = receiver.WaitForJob();
        EXPECT_EQ(job, posted) << "the thread posts its job";
        return job;
    }

    std::string m_strHost;
    std::string m_strTemp;
};
}

TEST_F(NoticeDownloadTest, TheRepliesOfTheNoticeServerAsATable)
{
    struct NoticeCase
    {
        const char* name;
        int game;
        bool shown;
        std::string text;
    };
    const NoticeCase cases[] = {
        {"marker in lower case", 1, true, "<notify>Welcome to the room"},
        {"marker in upper case", 2, true, "<NOTIFY>Upper case marker"},
        {"marker in mixed case", 3, true, "<NoTiFy>Mixed case marker"},
        {"an empty file", 4, false, ""},
        {"3000 bytes in several blocks", 5, true, LongNotice()},
        {"an embedded zero ends the text", 6, true, "<notify>before the zero"},
        {"a 404 page", 7, false, ""},
        {"a marker split across reads", 8, true, "<notify>split marker"},
        {"shorter than the marker", 9, false, ""},
        {"no marker", 10, false, ""},
        {"a notice the server does not have", 99, false, ""},
    };
    for (const NoticeCase& test : cases)
    {
        CNoticeReceiver receiver;
        NoticeDownloadJob* job = Download(receiver, test.game);
        ASSERT_NE(nullptr, job) << test.name;
        EXPECT_EQ(test.shown ? 1 : 0, job->done) << test.name;
        // Checked for refused notices too: the job names its file whatever the outcome.
        EXPECT_EQ(std::string(m_strTemp + "42_" + std::to_string(test.game) + ".txt"), job->localFile) << test.name;
        if (test.shown)
        {
            CString text;
            ASSERT_TRUE(TakeNoticeFile(job->localFile, text)) << test.name;
            EXPECT_EQ(test.text, std::string(text)) << test.name;
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(job->localFile)) << test.name << ": deleted";
        }
        ::DeleteFileA(job->localFile);
        // Comes after the last use of localFile, because the job may be freed here.
        ReleaseNoticeDownloadJob(job);
    }
}

TEST_F(NoticeDownloadTest, TheRequestPathBeginsWithTwoSlashes)
{
    // The peer serves the notice only at "//notify/game/14.txt"; only this
    // test asks for game 14.
    int before = CNoticePeerClient::Seen(14);
    CNoticeReceiver receiver;
    NoticeDownloadJob* job = Download(receiver, 14);
    ASSERT_NE(nullptr, job);
    // Exactly one more, so a request sent twice would fail as well.
    EXPECT_EQ(before + 1, CNoticePeerClient::Seen(14));
    EXPECT_EQ(1, job->done);
    ::DeleteFileA(job->localFile);
    ReleaseNoticeDownloadJob(job);
}

TEST_F(NoticeDownloadTest, TheTempFolderIsMadeWhenItIsGone)
{
    // SetUp has only composed the name; if the folder existed already, the test would prove
    // nothing.
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(m_strTemp.c_str()));
    CNoticeReceiver receiver;
    NoticeDownloadJob* job = Download(receiver, 1);
    ASSERT_NE(nullptr, job);
    EXPECT_EQ(1, job->done);
    CString text;
    EXPECT_TRUE(TakeNoticeFile(job->localFile, text));
    EXPECT_STREQ("<notify>Welcome to the room", text);
    ReleaseNoticeDownloadJob(job);
}

TEST_F(NoticeDownloadTest, AHostThatIsNoHostNameIsNotAskedAndTheFrameIsStillTold)
{
    // The empty string is not a null pointer, so Download passes it on and does not fall back to
    // the peer's address. Download also checks that the thread starts and posts its message, so a
    // refused host reaches the frame the same way as a failed download.
    for (const char* host : {"", "evil.example/x?", "a b"})
    {
        CNoticeReceiver receiver;
        NoticeDownloadJob* job = Download(receiver, 1, host);
        ASSERT_NE(nullptr, job) << host;
        EXPECT_EQ(0, job->done) << host;
        ReleaseNoticeDownloadJob(job);
    }
}

TEST_F(NoticeDownloadTest, ARefusedNoticeLeavesAnOlderFileAsItWas)
{
    ::CreateDirectoryA(m_strTemp.c_str(), nullptr);
    // The path the job for user 42 and game 10 will use; the peer's reply for that game has no
    // marker.
    std::string file = m_strTemp + "42_10.txt";
    // Opened without sharing, so the handle has to be closed before the download starts; otherwise
    // the file would be locked and the test could pass for the wrong reason.
    HANDLE old = ::CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(old, "<notify>old", 11, &written, nullptr);
    ::CloseHandle(old);

    CNoticeReceiver receiver;
    NoticeDownloadJob* job = Download(receiver, 10);
    ASSERT_NE(nullptr, job);
    EXPECT_EQ(0, job->done);
    CString text;
    EXPECT_TRUE(TakeNoticeFile(file.c_str(), text));
    EXPECT_STREQ("<notify>old", text);
    ReleaseNoticeDownloadJob(job);
}

TEST_F(NoticeDownloadTest, AFrameThatGoesWhileTheDownloadWaitsIsNeverTouched)
{
    const int heldGame = 11;
    // Must come before the thread starts, or the reply could arrive before the job is cancelled.
    CNoticePeerClient::Hold(heldGame);
    int before = CNoticePeerClient::Seen(heldGame);
    NoticeDownloadJob* job = nullptr;
    {
        CNoticeReceiver receiver;
        job = CreateNoticeDownloadJob(receiver.Window(), m_strHost.c_str(), heldGame, m_strTemp.c_str(), 42);
        ASSERT_NE(nullptr, job);
        ASSERT_TRUE(StartNoticeDownloadThread(job));
        DWORD start = ::GetTickCount();
        // Waits until the peer has the request, so that the cancel below falls in the middle of a
        // download and not before it.
        while (CNoticePeerClient::Seen(heldGame) == before && ::GetTickCount() - start < WAIT_MS)
            ::Sleep(20);
        ASSERT_EQ(before + 1, CNoticePeerClient::Seen(heldGame)) << "the request waits at the server";
        // What the frame does when it goes: cancel, and drop its side.
        ::InterlockedExchange(&job->cancelled, 1);
        ReleaseNoticeDownloadJob(job);
        // From here on the job belongs to the thread alone, and the test must not use the pointer
        // again.
        EXPECT_EQ(1, GetLiveNoticeJobCount()) << "the thread still holds the job";
        CNoticePeerClient::Release(heldGame);
        DWORD waited = ::GetTickCount();
        while (GetLiveNoticeJobCount() != 0 && ::GetTickCount() - waited < WAIT_MS)
            ::Sleep(20);
        // Pumped only after the thread has let go of the job and while the window still exists, so
        // a message posted by mistake would be counted.
        receiver.Pump();
        EXPECT_EQ(0, receiver.Posts()) << "nothing is posted for a cancelled job";
    }
    EXPECT_EQ(0, GetLiveNoticeJobCount()) << "the thread freed the job when it was through";
    ::DeleteFileA((m_strTemp + "42_11.txt").c_str());
}

// Unlike the test before, nothing is cancelled: the download completes and only the post is left
// out. The test keeps its reference to the end, which is what lets it read the job's results after
// the thread is through.
TEST_F(NoticeDownloadTest, AWindowThatIsGoneGetsNothing)
{
    const int heldGame = 12;
    CNoticePeerClient::Hold(heldGame);
    int before = CNoticePeerClient::Seen(heldGame);
    // On the heap so that its window can be destroyed in the middle of the test, while the peer
    // still holds the reply.
    CNoticeReceiver* receiver = new CNoticeReceiver;
    NoticeDownloadJob* job = CreateNoticeDownloadJob(receiver->Window(), m_strHost.c_str(), heldGame,
                                                     m_strTemp.c_str(), 42);
    ASSERT_TRUE(StartNoticeDownloadThread(job));
    DWORD start = ::GetTickCount();
    while (CNoticePeerClient::Seen(heldGame) == before && ::GetTickCount() - start < WAIT_MS)
        ::Sleep(20);
    delete receiver;
    CNoticePeerClient::Release(heldGame);
    start = ::GetTickCount();
    // No message will come to wait for, so the job's own flag is polled.
    while (!job->finished && ::GetTickCount() - start < WAIT_MS)
        ::Sleep(20);
    EXPECT_EQ(1, job->finished);
    EXPECT_EQ(0, job->posted);
    EXPECT_EQ(1, job->done) << "the notice itself was fetched";
    ::DeleteFileA(job->localFile);
    ReleaseNoticeDownloadJob(job);
}
