#include "GameFrameWnd.h"

#include "AppTestSupport.h"
#include "FrameworkMessages.h"
#include "GameNotifyHandler.h"
#include "NepCipherCodec.h"
#include "NepConnection.h"
#include "NepDeliveries.h"
#include "NoticeDownload.h"
#include "NoticePeerClient.h"
#include "PanesTestSupport.h"
#include "PanesTestResource.h"
#include "RichEditLoader.h"
#include "SkinManager.h"
#include "UrlLauncher.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
const char LOBBY_KEY_HEX[] = "00112233445566778899aabbccddeeff";
const BYTE LOBBY_KEY[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                            0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
const UINT WM_DRIVE = WM_APP + 41;
const UINT_PTR DIALOG_COUNTDOWN_TIMER = 1;

// A connection whose answers the test sets and whose requests it records.
class CScriptedConnection : public CRecordingConnection
{
public:
    // Deliveries carry a connection id, and those with an id other than this one count as stale; 7
    // is the value the tests use for the current connection.
    LONG GetConnId() const override { return m_nConnId; }
    BOOL EnterTable(CString& error) override
    {
        ++m_nEnters;
        error = m_strEnterError;
        return m_bEnterSucceeds;
    }
    // The count shows whether the frame asked at all, which several tests check separately from
    // what the answer led to.
    BOOL QueryPlaying() override
    {
        ++m_nQueries;
        return m_bPlaying;
    }
    BOOL LeaveTable(int userId, int seat) override
    {
        m_leaves.push_back({userId, seat});
        return TRUE;
    }
    void Disconnect() override { ++m_nDisconnects; }
    // Puts answers and counters back to their defaults so one fixture can run several cases. The
    // connection id is left as it is.
    void Reset()
    {
        m_bEnterSucceeds = TRUE;
        m_strEnterError.Empty();
        m_bPlaying = FALSE;
        m_nEnters = m_nQueries = m_nDisconnects = 0;
        m_leaves.clear();
    }

    LONG m_nConnId = 7;
    BOOL m_bEnterSucceeds = TRUE;
    CString m_strEnterError;
    BOOL m_bPlaying = FALSE;
    int m_nEnters = 0;
    int m_nQueries = 0;
    int m_nDisconnects = 0;
    std::vector<std::pair<int, int>> m_leaves;
};

// Keeps a copy of each payload's bytes, so a test can compare them after the message that carried
// them is gone.
class CRecordingHandler : public CGameNotifyHandler
{
public:
    void Dispatch(int code, const void* data, int length) override
    {
        m_codes.push_back(code);
        m_data.push_back(std::string(static_cast<const char*>(data), static_cast<size_t>(length)));
    }
    std::vector<int> m_codes;
    std::vector<std::string> m_data;
};

// Hands the frame the test's own connection, handler and skin manager through the virtual getters.
// The skin manager is built from the base class's paths, which exist by then because the base is
// constructed first.
class CFrameTestApp : public CGameApp
{
public:
    CFrameTestApp() : CGameApp("FrameTest", 21325, 3, 1), m_skins(GetPaths()) {}
    CGameConnection* GetConnection() override { return &m_connection; }
    CGameNotifyHandler* GetNotifyHandler() override { return &m_handler; }
    CSkinManager* GetSkinManager() override { return &m_skins; }

    CScriptedConnection m_connection;
    CRecordingHandler m_handler;
    CSkinManager m_skins;
};

// The panes' test frame, with what the frame sends itself recorded and its
// pauses and dialogs driven from the test.
// What a frame did, kept by the test: a frame deletes itself when it closes.
struct FrameLog
{
    std::vector<DWORD> m_pauses;
    int m_nRefreshes = 0;
    std::vector<UserRecord> m_shownUsers;
    int m_nSizes = 0;
    // Runs inside the next modal dialog, which it is given.
    std::function<void(HWND dialog)> m_dialogAction;
    std::string m_dialogText;
    int m_nDialogs = 0;
};

// Records into a log it only refers to, since the frame object is gone after a close while the
// test still has to read the results.
class CFrameUnderTest : public CTestFrame
{
public:
    explicit CFrameUnderTest(FrameLog& log) : m_log(log) {}
    FrameLog& m_log;

protected:
    // Notes the requested pause instead of sleeping, so the failed entry case costs no time.
    void PauseAfterFailedEntry(DWORD milliseconds) override { m_log.m_pauses.push_back(milliseconds); }
    // Counts the messages of interest and still passes them to the base, so recording does not
    // alter the frame's behaviour. WM_DRIVE alone is consumed here.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_GAME_REFRESH)
            ++m_log.m_nRefreshes;
        // The record is copied while the message is being handled, because the pointer in wParam
        // need not stay valid afterwards.
        if (message == WM_SHOW_USER_INFO && wParam)
            m_log.m_shownUsers.push_back(*reinterpret_cast<const UserRecord*>(wParam));
        if (message == WM_SIZE)
            ++m_log.m_nSizes;
        // WM_DRIVE is posted before the dialog exists. The dialog's modal loop dispatches messages
        // for the whole thread, so the frame receives this one while the dialog is up and can act
        // on it.
        if (message == WM_DRIVE)
        {
            HWND dialog = FindDialog();
            if (!dialog)
            {
                // No dialog is visible yet, so the message goes to the back of the queue and tries
                // again. Without a dialog this repeats without end, so post WM_DRIVE only where
                // one is expected.
                PostMessage(WM_DRIVE);
                return 0;
            }
            // The dialog's real countdown is stopped next, so that only ticks sent by the test can
            // make it expire.
            ++m_log.m_nDialogs;
            ::KillTimer(dialog, DIALOG_COUNTDOWN_TIMER);
            char text[512] = "";
            ::GetDlgItemTextA(dialog, 1010, text, sizeof(text));
            m_log.m_dialogText = text;
            // An empty function would throw when called; a dialog without an action is counted and
            // its text kept, but it gets no answer.
            if (m_log.m_dialogAction)
                m_log.m_dialogAction(dialog);
            return 0;
        }
        return CTestFrame::WindowProc(message, wParam, lParam);
    }

private:
    // Matches the window class that Windows gives to dialogs. Returning FALSE ends the enumeration
    // at the first visible match, TRUE moves on to the next window.
    static BOOL CALLBACK FindVisibleDialog(HWND window, LPARAM result)
    {
        char name[16] = "";
        ::GetClassNameA(window, name, sizeof(name));
        if (std::string(name) != "#32770" || !::IsWindowVisible(window))
            return TRUE;
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
    }
    // Looks only at windows of the calling thread, so dialogs of other threads or programs cannot
    // be picked up. Gives null when none is visible.
    static HWND FindDialog()
    {
        HWND found = nullptr;
        ::EnumThreadWindows(::GetCurrentThreadId(), FindVisibleDialog, reinterpret_cast<LPARAM>(&found));
        return found;
    }
};

// Posts rather than sends, so the WM_DRIVE handler returns before the dialog processes the command
// and closes.
void Answer(HWND dialog, int command)
{
    ::PostMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(command), 0);
}

// The countdown runs out: one tick a second, sent at once.
void LetItRunOut(HWND dialog, int seconds)
{
    // The window is checked before each tick because an earlier tick may already have closed the
    // dialog.
    for (int i = 0; i < seconds && ::IsWindow(dialog); ++i)
        ::SendMessageA(dialog, WM_TIMER, DIALOG_COUNTDOWN_TIMER, 0);
}

// Enciphers a payload with the key that SetUp writes to the ini file, so the frame can decipher
// it. Zero bytes fill the last block: 1580 bytes of table data become 1584, while a 16-byte quit
// notice stays at 16.
std::vector<BYTE> Encipher(const std::vector<BYTE>& plain)
{
    std::vector<BYTE> padded(plain);
    padded.resize((plain.size() + 15) / 16 * 16, 0);
    int length = 0;
    CNepCipherCodec codec;
    // With no output buffer this call only yields the length needed; the second call fills a
    // buffer of that size.
    codec.Process(LOBBY_KEY, 128, padded.data(), static_cast<int>(padded.size()), nullptr, length,
                  NEP_XF_AES | NEP_XF_ENCODE);
    std::vector<BYTE> cipher(static_cast<size_t>(length));
    EXPECT_TRUE(codec.Process(LOBBY_KEY, 128, padded.data(), static_cast<int>(padded.size()), cipher.data(), length,
                              NEP_XF_AES | NEP_XF_ENCODE));
    cipher.resize(static_cast<size_t>(length));
    // The lobby sends the payload's own length; the frame rounds it up again.
    cipher.resize(plain.size());
    return cipher;
}

// Takes the record's memory as it lies, so T must be a plain structure without pointers or owning
// members.
template <class T> std::vector<BYTE> BytesOf(const T& record)
{
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&record);
    return std::vector<BYTE>(bytes, bytes + sizeof(record));
}

// Copies byte by byte, so the offset needs no alignment. The four bytes must lie inside the
// buffer, which is not checked here.
void PutInt(std::vector<BYTE>& data, size_t offset, int32_t value)
{
    std::memcpy(data.data() + offset, &value, sizeof(value));
}

// Writes the terminating zero as well, so the caller must leave room for the text plus one byte.
void PutText(std::vector<BYTE>& data, size_t offset, const char* text)
{
    std::strcpy(reinterpret_cast<char*>(data.data()) + offset, text);
}

class GameFrameWndTest : public ::testing::Test
{
protected:
    // The order matters: the ini file with the key goes into the program folder, and the lobby
    // window must exist and be set to record before the frame is created, because the command line
    // holds its handle and creation already sends it a message.
    void SetUp() override
    {
        ASSERT_TRUE(LoadRichEdit());
        m_app.GetPaths().SetProgramFolderForTest(m_folder.Path().c_str());
        m_folder.Write("FrameTest.ini", std::string("[KEYS]\r\nLobby=") + LOBBY_KEY_HEX + "\r\n");
        ASSERT_TRUE(m_lobby.Make());
        m_lobby.m_recorded = {WM_LOBBY_GAME_WINDOW};
        StartAs(11, 0, FALSE);
    }

    void TearDown() override
    {
        // MFC posts a quit message when the thread's main window is destroyed. Clearing the
        // pointer first keeps that quit from reaching later message loops.
        m_app.m_pMainWnd = nullptr;
        // The handle is tested, not the pointer: a frame that closed has deleted itself and leaves
        // m_pFrame dangling.
        if (m_pFrame && ::IsWindow(m_hFrame))
            m_pFrame->DestroyWindow();
        // Messages still queued are handled while the lobby window exists, then a leftover quit is
        // removed so it cannot end the next test's pumping.
        PumpPending();
        DropQuit();
        if (m_lobby.m_hWnd)
            m_lobby.DestroyWindow();
    }

    // Replaces the current frame with a new one for the given user. The old frame goes before the
    // log is cleared, so its last messages do not count for the new one. The connection's counters
    // and the lobby's recorded messages carry over; call Reset on the connection where that
    // matters.
    void StartAs(int userId, int seat, BOOL spectator)
    {
        if (m_pFrame && ::IsWindow(m_hFrame))
        {
            m_app.m_pMainWnd = nullptr;
            m_pFrame->DestroyWindow();
        }
        ASSERT_TRUE(m_app.ParseLobbyCommandLine(Line(userId, seat, spectator).c_str()));
        m_log = FrameLog();
        m_pFrame = new CFrameUnderTest(m_log);
        ASSERT_TRUE(m_pFrame->Make());
        m_hFrame = m_pFrame->m_hWnd;
        m_app.m_pMainWnd = m_pFrame;
    }

    // At table 4; the notice server has a notice for game 1.
    std::string Line(int userId, int seat, BOOL spectator)
    {
        char line[256];
        std::snprintf(line, sizeof(line), "%d|127.0.0.1|3|%d|0|%d|4|%d|%d|0|title|21325", m_nGameId,
                      static_cast<int>(reinterpret_cast<INT_PTR>(m_lobby.m_hWnd)), userId, seat, spectator ? 1 : 0);
        return line;
    }

    // Table data with alice (11) in seat 0, bob (22) in seat 1 and dave (44) watching at seat 1.
    // The user, seat and role given to StartAs must agree with one of these records, or the frame
    // refuses the entry and closes.
    std::vector<BYTE> TableData(int roomFlags = 0, int period = 30, const char* noticeHost = "")
    {
        std::vector<BYTE> data = MakeTableData(
            roomFlags, {MakeUser(11, "alice", "ali", 0, FALSE), MakeUser(22, "bob", "", 1, FALSE)},
            {MakeUser(44, "dave", "dd", 1, TRUE)});
        // The period is in seconds: the default of 30 gives a notice timer of 30000 milliseconds.
        PutInt(data, 280, period);
        PutText(data, 148, noticeHost);
        PutText(data, 20, "Room");
        PutText(data, 212, "North");
        return data;
    }

    // The lobby sends a payload of type; the frame's answer.
    LRESULT SendFromLobby(ULONG_PTR type, const std::vector<BYTE>& plain, HWND sender = nullptr, int cut = 0)
    {
        // The cut is made after enciphering, so a short payload is one whose cipher text arrives
        // with too few bytes.
        std::vector<BYTE> cipher = Encipher(plain);
        cipher.resize(cipher.size() - static_cast<size_t>(cut));
        COPYDATASTRUCT copy = {type, static_cast<DWORD>(cipher.size()), cipher.data()};
        // The send is synchronous and the buffer lives only until this function returns, so
        // whatever the frame does later must work on its own copy. Tests pump the queue before
        // looking at the effects.
        LRESULT result = ::SendMessageA(m_hFrame, WM_COPYDATA,
                                        reinterpret_cast<WPARAM>(sender ? sender : m_lobby.m_hWnd),
                                        reinterpret_cast<LPARAM>(&copy));
        return result;
    }

    // Expects exactly one entry since the counters were last reset, so use it once per test or
    // reset the connection in between.
    void EnterTheTable(int roomFlags = 0)
    {
        SendFromLobby(COPYDATA_ENTER_TABLE, TableData(roomFlags));
        PumpPending();
        ASSERT_EQ(1, m_app.m_connection.m_nEnters);
    }

    bool FrameClosed() { return !::IsWindow(m_hFrame); }
    bool PumpUntilClosed() { return PumpUntil([this] { return FrameClosed(); }, 5000); }

    // Counts the WM_COPYDATA messages that the lobby window recorded.
    int ExitNotices() const
    {
        int count = 0;
        for (const CRecordingWindow::Received& received : m_lobby.m_received)
            count += received.message == WM_COPYDATA ? 1 : 0;
        return count;
    }

    // The quit that the watchdog posts, taken off the queue; whether there was one.
    static bool DropQuit()
    {
        MSG msg;
        bool quit = false;
        while (::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
            quit = true;
        return quit;
    }

    // Posts a delivery as the transport does, noted in its record.
    void Deliver(LONG connId, int code, const std::string& data)
    {
        // The records are on the heap because the message is handled after this function has
        // returned. Ownership goes with the post, so the test must not touch them again.
        NepMessageInfo* info = new NepMessageInfo{INVALID_SOCKET, 0, 0, connId, 0, 0};
        NepMessage* message = new NepMessage{};
        message->header.code = code;
        message->length = static_cast<int32_t>(data.size());
        // With empty data the pointer stays null and the length zero, the form in which the tests
        // deliver lost connection codes.
        if (!data.empty())
        {
            message->data = new BYTE[data.size()];
            std::memcpy(message->data, data.data(), data.size());
        }
        // Must come before the post, since the frame ignores records that were not noted.
        NepNoteDelivery(info, message);
        ::PostMessageA(m_hFrame, WM_SERVER_MESSAGE, reinterpret_cast<WPARAM>(info), reinterpret_cast<LPARAM>(message));
    }

    CTestFolder m_folder;
    CFrameTestApp m_app;
    CRecordingWindow m_lobby;
    // Goes into the next command line, so a test that needs another game sets it and then calls
    // StartAs again.
    int m_nGameId = 1;
    FrameLog m_log;
    CFrameUnderTest* m_pFrame = nullptr;
    HWND m_hFrame = nullptr;
};
}

TEST_F(GameFrameWndTest, CreationTellsTheLobbyAndStartsTheWatchdogOnly)
{
    ASSERT_FALSE(m_lobby.m_received.empty());
    EXPECT_EQ(WM_LOBBY_GAME_WINDOW, m_lobby.m_received[0].message);
    EXPECT_EQ(reinterpret_cast<WPARAM>(m_hFrame), m_lobby.m_received[0].wParam);
    EXPECT_NE(0u, m_pFrame->GetWatchdogTimer());
    EXPECT_EQ(0u, m_pFrame->GetNoticeTimer());
    EXPECT_EQ(0u, m_pFrame->GetQuitTimer());
    // With this style bit set, MFC would write a document title into the frame's caption.
    EXPECT_EQ(0, m_pFrame->GetStyle() & FWS_ADDTOTITLE);
}

// The payload is accepted during the send, but the entry happens only once the queue is pumped,
// which keeps the lobby from waiting on the server.
TEST_F(GameFrameWndTest, TheTypeOnePayloadEntersTheTable)
{
    EXPECT_EQ(0, SendFromLobby(COPYDATA_ENTER_TABLE, TableData()));
    EXPECT_EQ(0, m_app.m_connection.m_nEnters) << "the lobby's send returns before the work is done";
    PumpPending();
    EXPECT_EQ(1, m_app.m_connection.m_nEnters);
    EXPECT_EQ(1, m_log.m_nRefreshes);
    EXPECT_NE(0u, m_pFrame->GetNoticeTimer());
    EXPECT_EQ(30000u, m_pFrame->GetNoticePeriod());
    EXPECT_STREQ("bob", m_app.GetSeatUserName(1));
    EXPECT_TRUE(m_log.m_pauses.empty());
    EXPECT_FALSE(FrameClosed());
}

TEST_F(GameFrameWndTest, TypeOnePayloadsThatAreRefused)
{
    // Sender and length faults leave the frame open and idle. Data that contradicts the command
    // line and an entry refused by the server close it and still send one leave request.
    struct RefusedCase
    {
        const char* name;
        bool wrongSender;
        int cut;                // bytes the lobby leaves off
        bool badData;
        bool enterFails;
        bool closes;
    };
    // The second cut leaves 619 of 1580 bytes, one fewer than the 620 that precede the user
    // records.
    const RefusedCase cases[] = {
        {"from another window", true, 0, false, false, false},
        {"shorter than the room and table", false, 620 + 3 * 320 - 619, false, false, false},
        {"table data that does not fit the command line", false, 0, true, false, true},
        {"the server refuses the entry", false, 0, false, true, true},
    };
    for (const RefusedCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        StartAs(11, 0, FALSE);
        // StartAs does not touch the connection, so counts from the previous case are cleared
        // here.
        m_app.m_connection.Reset();
        m_app.m_connection.m_bEnterSucceeds = !test.enterFails;
        m_app.m_connection.m_strEnterError = test.enterFails ? "no seat" : "";
        CRecordingWindow stranger;
        ASSERT_TRUE(stranger.Make());
        std::vector<BYTE> data = TableData();
        // User records begin at byte 620 and hold the seat at 144. The first is alice's, so seat 3
        // contradicts the seat 0 on the command line.
        if (test.badData)
            PutInt(data, 620 + 144, 3);      // the local user's record names another seat
        SendFromLobby(COPYDATA_ENTER_TABLE, data, test.wrongSender ? stranger.m_hWnd : nullptr, test.cut);
        PumpPending();
        EXPECT_EQ(test.enterFails ? 1 : 0, m_app.m_connection.m_nEnters);
        EXPECT_EQ(0, m_log.m_nRefreshes);
        if (test.closes)
        {
            EXPECT_TRUE(PumpUntilClosed());
            EXPECT_EQ(0, m_app.m_connection.m_nQueries) << "a failed entry is not asked about";
            ASSERT_EQ(1u, m_app.m_connection.m_leaves.size());
        }
        else
        {
            EXPECT_FALSE(FrameClosed());
            EXPECT_EQ(0u, m_pFrame->GetNoticeTimer()) << "the notice timer waits for accepted data";
        }
        if (!FrameClosed())
            EXPECT_TRUE(m_log.m_pauses.empty());
    }
}

TEST_F(GameFrameWndTest, TheNoticeTimerNeverRunsWithAPeriodOfZeroOrLess)
{
    // The entry itself succeeds with such a period; only the notice timer is left out.
    for (int period : {0, -5})
    {
        StartAs(11, 0, FALSE);
        m_app.m_connection.m_nEnters = 0;
        SendFromLobby(COPYDATA_ENTER_TABLE, TableData(0, period));
        PumpPending();
        EXPECT_EQ(1, m_app.m_connection.m_nEnters) << period;
        EXPECT_EQ(0u, m_pFrame->GetNoticeTimer()) << period;
    }
    StartAs(11, 0, FALSE);
    // In milliseconds this overflows 32 bits: 2147483647 * 1000 would wrap to 4294966296. The
    // expected period is the largest that Windows accepts for a timer.
    SendFromLobby(COPYDATA_ENTER_TABLE, TableData(0, 0x7FFFFFFF));
    PumpPending();
    EXPECT_EQ(static_cast<UINT>(USER_TIMER_MAXIMUM), m_pFrame->GetNoticePeriod()) << "capped, not wrapped";
}

TEST_F(GameFrameWndTest, ASpectatorWhoJoinsTakesTheFirstFreeRecord)
{
    EnterTheTable();
    HWND list = ::FindWindowExA(m_pFrame->m_pPlayers->m_hWnd, nullptr, "SysListView32", nullptr);
    ASSERT_NE(nullptr, list);
    // Taken after the entry, so the later counts measure only the rows that a join adds.
    LRESULT rows = ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    UserRecord joining = MakeUser(55, "erin", "", 0, TRUE);
    SendFromLobby(COPYDATA_SPECTATOR_JOINED, BytesOf(joining));
    PumpPending();
    // Dave already holds record 0, so the first free one is 1.
    EXPECT_EQ(55, m_app.GetSpectatorRecord(1)->userId);
    EXPECT_EQ(rows + 1, ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    char text[512] = "";
    ::GetDlgItemTextA(m_pFrame->m_pChat->m_hWnd, IDC_TEST_CHAT_OUTPUT, text, sizeof(text));
    EXPECT_NE(std::string::npos, std::string(text).find("erin")) << "the chat pane tells of the join";

    // Short, and all 64 records taken: nothing changes.
    UserRecord late = MakeUser(66, "fay", "", 0, TRUE);
    // One byte short, 319 of 320, is enough for the join to be ignored.
    SendFromLobby(COPYDATA_SPECTATOR_JOINED, BytesOf(late), nullptr, 1);
    PumpPending();
    EXPECT_EQ(nullptr, m_app.FindUser(66));
    // A user id of zero marks a free record. Filling those with ids from 1000 up leaves no room
    // and cannot collide with the ids used in the test.
    for (int i = 0; i < 64; ++i)
    {
        if (m_app.GetSpectatorRecord(i)->userId == 0)
            m_app.GetSpectatorRecord(i)->userId = 1000 + i;
    }
    SendFromLobby(COPYDATA_SPECTATOR_JOINED, BytesOf(late));
    PumpPending();
    EXPECT_EQ(nullptr, m_app.FindUser(66));
    EXPECT_EQ(rows + 1, ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
}

// Bob's quit makes alice's frame send the leave request on his behalf and start the quit timer.
// Its expiry then closes the frame without the usual question.
TEST_F(GameFrameWndTest, APlayerWhoQuitsEndsTheStayAfterThreeSeconds)
{
    EnterTheTable();
    // A running game would normally make a close ask first, so the zero query count at the end
    // shows that the timer's close skips it.
    m_app.m_connection.m_bPlaying = TRUE;
    HWND lobby = m_lobby.m_hWnd;
    int32_t lobbyWord = static_cast<int32_t>(reinterpret_cast<INT_PTR>(lobby));
    struct QuitCase
    {
        const char* name;
        PlayerQuitNotice notice;
    };
    const QuitCase ignored[] = {
        {"another table", {lobbyWord, 22, 5, 1}},
        {"another window", {lobbyWord + 4, 22, 0, 1}},
    };
    for (const QuitCase& test : ignored)
    {
        SendFromLobby(COPYDATA_PLAYER_QUIT, BytesOf(test.notice));
        PumpPending();
        EXPECT_EQ(0u, m_pFrame->GetQuitTimer()) << test.name;
        EXPECT_TRUE(m_app.m_connection.m_leaves.empty()) << test.name;
    }
    PlayerQuitNotice notice = {lobbyWord, 22, 4, 1};
    SendFromLobby(COPYDATA_PLAYER_QUIT, BytesOf(notice), nullptr, 1);
    PumpPending();
    EXPECT_EQ(0u, m_pFrame->GetQuitTimer()) << "15 bytes";

    SendFromLobby(COPYDATA_PLAYER_QUIT, BytesOf(notice));
    PumpPending();
    ASSERT_EQ(1u, m_app.m_connection.m_leaves.size());
    EXPECT_EQ(std::make_pair(22, 1), m_app.m_connection.m_leaves[0]);
    // The id is read while the frame exists, and the tick is then sent by hand, so the test does
    // not wait and does not measure the three seconds.
    UINT_PTR quitTimer = m_pFrame->GetQuitTimer();
    ASSERT_NE(0u, quitTimer);
    // The timer's expiry closes the frame; the game that runs is not asked about.
    ::SendMessageA(m_hFrame, WM_TIMER, quitTimer, 0);
    EXPECT_TRUE(PumpUntilClosed());
    EXPECT_EQ(0, m_app.m_connection.m_nQueries);
    EXPECT_EQ(1, ExitNotices());
}

TEST_F(GameFrameWndTest, ASpectatorSendsNoLeaveForAPlayerWhoQuits)
{
    // User 44 matches dave's record in the table data, so the entry is accepted as a spectator's.
    // The frame still starts its quit timer, as it does for a player.
    StartAs(44, 1, TRUE);
    EnterTheTable();
    PlayerQuitNotice notice = {static_cast<int32_t>(reinterpret_cast<INT_PTR>(m_lobby.m_hWnd)), 22, 4, 1};
    SendFromLobby(COPYDATA_PLAYER_QUIT, BytesOf(notice));
    PumpPending();
    EXPECT_TRUE(m_app.m_connection.m_leaves.empty());
    EXPECT_NE(0u, m_pFrame->GetQuitTimer());
}

TEST_F(GameFrameWndTest, AfterThePlayerLeftTheLobbysQuitNoticeChangesNothing)
{
    EnterTheTable();
    // With the table inactive, a notice that would otherwise be valid leads to neither a leave
    // request nor a quit timer.
    m_pFrame->SetTableActive(FALSE);
    PlayerQuitNotice notice = {static_cast<int32_t>(reinterpret_cast<INT_PTR>(m_lobby.m_hWnd)), 22, 4, 1};
    SendFromLobby(COPYDATA_PLAYER_QUIT, BytesOf(notice));
    PumpPending();
    EXPECT_EQ(0u, m_pFrame->GetQuitTimer());
    EXPECT_TRUE(m_app.m_connection.m_leaves.empty());
}

TEST_F(GameFrameWndTest, TheShowUserPayloadReachesTheFrameAsARecord)
{
    UserRecord shown = MakeUser(33, "carol", "cc", 2, FALSE);
    // Leaves the text without a terminator. The frame has to end it within the field, which is why
    // 127 characters remain of 128.
    std::memset(shown.watchingText, 'x', sizeof(shown.watchingText));
    SendFromLobby(COPYDATA_SHOW_USER, BytesOf(shown));
    PumpPending();
    ASSERT_EQ(1u, m_log.m_shownUsers.size());
    EXPECT_EQ(33, m_log.m_shownUsers[0].userId);
    EXPECT_EQ(127u, std::strlen(m_log.m_shownUsers[0].watchingText)) << "its texts end inside the record";
    SendFromLobby(COPYDATA_SHOW_USER, BytesOf(shown), nullptr, 1);
    PumpPending();
    EXPECT_EQ(1u, m_log.m_shownUsers.size()) << "319 bytes are refused";
}

// The current connection's id is 7, so the delivery marked 6 is dropped and only the first reaches
// the handler.
TEST_F(GameFrameWndTest, ServerMessagesOfTheCurrentConnectionAreDispatched)
{
    Deliver(7, 211030, "scores");
    Deliver(6, 211030, "stale");
    PumpPending();
    ASSERT_EQ(1u, m_app.m_handler.m_codes.size());
    EXPECT_EQ(211030, m_app.m_handler.m_codes[0]);
    EXPECT_EQ("scores", m_app.m_handler.m_data[0]);

    // Records the transport never posted are neither read nor freed.
    NepMessageInfo info = {INVALID_SOCKET, 0, 0, 7, 0, 0};
    NepMessage message = {};
    message.header.code = 211030;
    ::SendMessageA(m_hFrame, WM_SERVER_MESSAGE, reinterpret_cast<WPARAM>(&info), reinterpret_cast<LPARAM>(&message));
    EXPECT_EQ(1u, m_app.m_handler.m_codes.size());
}

TEST_F(GameFrameWndTest, ALostConnectionIsToldOnceThenTheFrameCloses)
{
    EnterTheTable();
    m_app.m_connection.m_bPlaying = TRUE;
    m_log.m_dialogAction = [](HWND dialog) { Answer(dialog, IDOK); };
    // Queued ahead of the deliveries because the dialog blocks the pumping below until it is
    // answered; the message keeps requeuing itself until the dialog shows.
    m_pFrame->PostMessage(WM_DRIVE);
    Deliver(7, NEP_MSG_CLOSED, "");
    // A second loss report for the same connection must add neither another dialog nor another
    // disconnect.
    Deliver(7, NEP_MSG_ERROR, "");
    EXPECT_TRUE(PumpUntilClosed());
    EXPECT_EQ(1, m_log.m_nDialogs);
    EXPECT_EQ(std::string("\xD3\xEB\xB7\xFE\xCE\xF1\xC6\xF7\xC1\xAC\xBD\xD3\xB6\xCF\xBF\xAA\xA1\xA3"),
              m_log.m_dialogText);
    EXPECT_EQ(1, m_app.m_connection.m_nDisconnects);
    EXPECT_EQ(0, m_app.m_connection.m_nQueries) << "the close after a lost connection is not asked about";
    EXPECT_TRUE(m_app.m_handler.m_codes.empty());
}

TEST_F(GameFrameWndTest, TheQuitQuestionAnsweredEachWay)
{
    // A null answer means no dialog is expected. A spectator closes without the server being
    // asked, while a player is asked to confirm only if a game runs.
    struct QuitCase
    {
        const char* name;
        BOOL spectator;
        BOOL playing;
        int roomFlags;
        std::function<void(HWND)> answer;
        bool asked;
        bool closes;
    };
    const QuitCase cases[] = {
        {"no game runs", FALSE, FALSE, 0, nullptr, false, true},
        {"yes", FALSE, TRUE, 0, [](HWND d) { Answer(d, IDOK); }, true, true},
        {"no", FALSE, TRUE, 0, [](HWND d) { Answer(d, IDCANCEL); }, true, false},
        {"no answer in 5 seconds", FALSE, TRUE, 0, [](HWND d) { LetItRunOut(d, 5); }, true, false},
        {"quitting forbidden, even on yes", FALSE, TRUE, 1 << 14, [](HWND d) { Answer(d, IDOK); }, true, false},
        {"a spectator", TRUE, TRUE, 0, nullptr, false, true},
    };
    for (const QuitCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        if (test.spectator)
            StartAs(44, 1, TRUE);
        else
            StartAs(11, 0, FALSE);
        m_app.m_connection.Reset();
        SendFromLobby(COPYDATA_ENTER_TABLE, TableData(test.roomFlags));
        PumpPending();
        m_app.m_connection.m_bPlaying = test.playing;
        m_log.m_dialogAction = test.answer;
        // The close below does not return until the dialog is answered, so the driver has to be
        // queued first. It is left out where no dialog should appear, as it would requeue itself
        // without end.
        if (test.answer)
            m_pFrame->PostMessage(WM_DRIVE);
        ::SendMessageA(m_hFrame, WM_CLOSE, 0, 0);
        PumpPending();
        EXPECT_EQ(test.spectator ? 0 : 1, m_app.m_connection.m_nQueries);
        EXPECT_EQ(test.closes, FrameClosed());
        EXPECT_EQ(test.closes ? 1u : 0u, m_app.m_connection.m_leaves.size());
        // The dialog count is compared only in the cases where the frame stays open.
        if (!FrameClosed())
            EXPECT_EQ(test.asked ? 1 : 0, m_log.m_nDialogs);
    }
}

TEST_F(GameFrameWndTest, TheWatchdogEndsTheLoopWhenTheLobbyWindowDies)
{
    // Clears any earlier quit, so the checks below see only what the watchdog posts.
    DropQuit();
    ::SendMessageA(m_hFrame, WM_TIMER, m_pFrame->GetWatchdogTimer(), 0);
    EXPECT_FALSE(DropQuit()) << "the lobby is there";
    m_lobby.DestroyWindow();
    ::SendMessageA(m_hFrame, WM_TIMER, m_pFrame->GetWatchdogTimer(), 0);
    EXPECT_TRUE(DropQuit());
    EXPECT_FALSE(FrameClosed()) << "no leave request, no exit notice: the loop just ends";
    EXPECT_TRUE(m_app.m_connection.m_leaves.empty());
}

TEST_F(GameFrameWndTest, SkinCommandsAsATable)
{
    ::CreateDirectoryA(m_folder.File("skins").c_str(), nullptr);
    ::CreateDirectoryA(m_folder.File("skins\\a").c_str(), nullptr);
    ::CreateDirectoryA(m_folder.File("skins\\b").c_str(), nullptr);
    m_folder.Write("skins\\a\\skin.ini", "[SKIN]\r\nName=A\r\n");
    m_folder.Write("skins\\b\\skin.ini", "[SKIN]\r\nName=B\r\n");
    m_app.m_skins.LoadCurrentSkin();
    ASSERT_EQ(2, m_app.m_skins.GetSkinCount());
    // The paths are looked up instead of assumed, so the test does not depend on the order in
    // which the skin folders are found.
    CString first, second;
    m_app.m_skins.LookupSkin(0, first);
    m_app.m_skins.LookupSkin(1, second);
    m_app.m_skins.SetSkinPath(first);
    struct SkinCase
    {
        const char* name;
        UINT command;
        bool switches;
    };
    // Commands map to skins by offset from SKIN_CMD_FIRST; with two skins only offsets 0 and 1
    // name one. The switching case stands last because the others expect the first skin to be
    // still current.
    const SkinCase cases[] = {
        {"the current skin", SKIN_CMD_FIRST, false},
        {"below the commands", SKIN_CMD_MORE - 1, false},
        {"above the last skin", SKIN_CMD_FIRST + 64, false},
        {"a skin that is not listed", SKIN_CMD_FIRST + 5, false},
        {"the other skin", SKIN_CMD_FIRST + 1, true},
    };
    for (const SkinCase& test : cases)
    {
        m_log.m_nSizes = 0;
        ::SendMessageA(m_hFrame, WM_SKIN_CHANGE, test.command, 0);
        // A switch leaves the frame minimised when the send returns and restores it later, so the
        // state is checked before pumping.
        EXPECT_EQ(test.switches, ::IsIconic(m_hFrame) != FALSE) << test.name;
        PumpUntil([this] { return !::IsIconic(m_hFrame); }, 3000);
        PumpPending();
        EXPECT_EQ(test.switches ? second : first, m_app.m_skins.GetSkinIni()) << test.name;
        // Only whether the frame was sized matters; the number of WM_SIZE messages during a switch
        // is not fixed.
        EXPECT_EQ(test.switches ? 1 : 0, m_log.m_nSizes > 0 ? 1 : 0) << test.name;
    }
}

TEST_F(GameFrameWndTest, MessagesWithPointersFromOutsideAreDropped)
{
    RECT rect = {0, 0, 10, 20};
    EXPECT_EQ(0, ::SendMessageA(m_hFrame, WM_SKIN_MENU, reinterpret_cast<WPARAM>(&rect), 0));
    // Not the launcher's block and not a job of this frame: left alone.
    BrowserDoneBlock block = {m_hFrame, "http://x/"};
    EXPECT_EQ(0, ::SendMessageA(m_hFrame, WM_BROWSER_DONE, reinterpret_cast<WPARAM>(&block), 0));
    // Marked as done so that it looks like a finished download, yet it was not started by this
    // frame. Like the block above it is a local object, which the frame must not free.
    NoticeDownloadJob job = {};
    job.done = 1;
    EXPECT_EQ(0, ::SendMessageA(m_hFrame, WM_NOTICE_DOWNLOADED, reinterpret_cast<WPARAM>(&job), 0));
}

TEST_F(GameFrameWndTest, TheRoomsNoticeReachesTheChatPaneOneDownloadAtATime)
{
    std::string host = CNoticePeerClient::HostAndPort();
    ASSERT_FALSE(host.empty());
    // Game 1 of the notice server has the notice "<notify>Welcome to the room".
    std::vector<BYTE> data = TableData(0, 30, host.c_str());
    // Stores the table data directly, without an entry, so no notice timer runs and the two calls
    // below are the only downloads started.
    ASSERT_TRUE(m_app.SetTableEntryData(data.data(), static_cast<int>(data.size())));
    ASSERT_EQ(1, m_app.GetGameId());
    m_pFrame->StartNoticeDownload();
    m_pFrame->StartNoticeDownload();
    EXPECT_EQ(1, m_pFrame->GetNoticeJobCount()) << "one download at a time";
    // The result arrives as a window message, so the count can fall only while the queue is
    // pumped.
    EXPECT_TRUE(PumpUntil([this] { return m_pFrame->GetNoticeJobCount() == 0; }, 15000));
    char text[512] = "";
    ::GetDlgItemTextA(m_pFrame->m_pChat->m_hWnd, IDC_TEST_CHAT_OUTPUT, text, sizeof(text));
    EXPECT_NE(std::string::npos, std::string(text).find("Welcome to the room")) << text;
    // This counts jobs across the process, not those the frame lists, so it shows that the memory
    // is released too.
    EXPECT_TRUE(PumpUntil([] { return GetLiveNoticeJobCount() == 0; }, 5000)) << "the job is freed once handled";
}

TEST_F(GameFrameWndTest, AFrameDestroyedWhileADownloadWaitsIsNeverTold)
{
    std::string host = CNoticePeerClient::HostAndPort();
    ASSERT_FALSE(host.empty());
    // Game 13 of the notice server is held by this test alone.
    m_nGameId = 13;
    StartAs(11, 0, FALSE);
    std::vector<BYTE> data = TableData(0, 30, host.c_str());
    ASSERT_TRUE(m_app.SetTableEntryData(data.data(), static_cast<int>(data.size())));
    // The hold comes before the download starts, otherwise the answer could arrive before the
    // frame is destroyed.
    CNoticePeerClient::Hold(13);
    int before = CNoticePeerClient::Seen(13);
    m_pFrame->StartNoticeDownload();
    // Waits until the server has seen the request, so the thread is certain to be in the middle of
    // the download when the frame goes.
    EXPECT_TRUE(PumpUntil([before] { return CNoticePeerClient::Seen(13) > before; }, 10000));
    m_app.m_pMainWnd = nullptr;
    m_pFrame->DestroyWindow();
    EXPECT_EQ(1, GetLiveNoticeJobCount()) << "the thread holds the job";
    // Lets the held answer go; the thread can then finish and its job be freed although no frame
    // is left to receive it.
    CNoticePeerClient::Release(13);
    EXPECT_TRUE(PumpUntil([] { return GetLiveNoticeJobCount() == 0; }, 10000));
}
