/*
 * Checks the application object of the game client: how it reads the lobby's command line, stores
 * table data, talks to the lobby window and the communication thread, opens web pages and closes a
 * table. Fixtures own an app and swap its surroundings for recorders, so a test acts on the app
 * and then reads what a window, connection or pane received. What the lobby window gets can be
 * checked right after the call, but anything that passes through the communication thread arrives
 * later and has to be awaited with PumpUntil. Fixtures and tests that set m_pMainWnd to a window
 * of their own clear it again before that window goes away.
 */
#include "GameApp.h"

#include "AppTestSupport.h"
#include "FrameworkMessages.h"
#include "FrameworkResource.h"
#include "GameChatView.h"
#include "GameCommThread.h"
#include "GameConnection.h"
#include "GameDoc.h"
#include "GameFrameWnd.h"
#include "GameTableView.h"
#include "GameView.h"
#include "LobbyExitNotice.h"
#include "NepConnection.h"
#include "NepMessage.h"
#include "UrlLauncher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// GBK bytes of 三人桌 ("three-player table") and of 正在打开 ("opening").
const char TITLE[] = "\xC8\xFD\xC8\xCB\xD7\xC0";
const char OPENING[] = "\xD5\xFD\xD4\xDA\xB4\xF2\xBF\xAA";

// Turns two hex digits into one byte, so "0aff" gives 0x0A and 0xFF. Text that is not hex makes
// std::stoi throw.
std::vector<BYTE> FromHex(const std::string& hex)
{
    std::vector<BYTE> bytes;
    // Comparing i + 1 with the size leaves out a single digit at the end and also keeps empty text
    // from wrapping around, as size() - 1 would.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The payloads that tools/tablefixture.py wrote at build time, by case name.
std::vector<BYTE> TableCase(const std::string& wanted)
{
    std::ifstream file(TABLE_CASES_FILE);
    std::string name, hex;
    // Names and hex are read as pairs split by white space, so each case needs both words; a case
    // without hex would shift all pairs after it.
    while (file >> name >> hex)
    {
        if (name == wanted)
            return FromHex(hex);
    }
    // An unreadable file and an unknown name give the same empty result.
    return {};
}

// Builds the first four fields, with the recording window as the lobby, and leaves the rest to the
// test. With "5|1001|2|1|0" the user is 1001, the table 2, the seat 1, and the last 0 means no
// spectator. Going through int loses nothing, since window handles carry only 32 significant bits
// even in 64-bit Windows.
std::string LobbyLine(HWND lobby, const std::string& rest)
{
    return "7|game.example|3|" + std::to_string(static_cast<int>(reinterpret_cast<INT_PTR>(lobby))) + "|" + rest;
}

class GameAppTest : public ::testing::Test
{
protected:
    CTestGameApp m_app;
};

TEST_F(GameAppTest, ItStartsWithNothingButTableAndSeatUnknown)
{
    EXPECT_EQ(-1, m_app.GetTable());
    EXPECT_EQ(-1, m_app.GetSeat());
    EXPECT_EQ(0, m_app.GetGameId());
    EXPECT_EQ(0, m_app.GetUserId());
    EXPECT_EQ(0, m_app.GetRoomId());
    EXPECT_EQ(nullptr, m_app.GetLobbyWindow());
    EXPECT_FALSE(m_app.IsSpectator());
    EXPECT_STREQ("", m_app.GetServerHost());
    EXPECT_STREQ("", m_app.GetWindowTitle());
    EXPECT_FALSE(m_app.IsOffline());
    EXPECT_FALSE(m_app.IsRelaunchOnExit());
    EXPECT_FALSE(m_app.IsResumeGame());
    EXPECT_FALSE(m_app.IsGameRunning());
    EXPECT_FALSE(m_app.IsGameRunningAtDisconnection());
    EXPECT_EQ(0, m_app.GetServerVersionMajor());
    EXPECT_EQ(0, m_app.GetServerVersionMinor());
    EXPECT_EQ(3, m_app.GetVersionMajor());
    EXPECT_EQ(1, m_app.GetVersionMinor());
    EXPECT_STREQ("AppBaseTest", m_app.GetAppName());
    // This compares with the real screen of the machine running the test; fixed widths are tried
    // in AScreenAtMost800PixelsWideIsSmall. Comparing with FALSE first turns the BOOL into a bool,
    // so any nonzero value counts as true.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN) <= 800, m_app.IsSmallScreen() != FALSE);
    EXPECT_EQ(nullptr, m_app.GetNotifyHandler());
    EXPECT_EQ(nullptr, m_app.GetSkinManager());
    EXPECT_EQ(nullptr, m_app.GetConnection());
    EXPECT_EQ(nullptr, m_app.GetExtraObject());
    EXPECT_EQ(nullptr, m_app.GetTableData());
    EXPECT_EQ(nullptr, m_app.GetCommThread());
    EXPECT_EQ(&m_app, GetGameApp());

    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(m_app.GetPortraits(), &cx, &cy));
    EXPECT_EQ(32, cx);
    EXPECT_EQ(32, cy);
    ASSERT_TRUE(ImageList_GetIconSize(m_app.GetSmallPortraits(), &cx, &cy));
    EXPECT_EQ(16, cx);
    EXPECT_EQ(0, m_app.GetPortraits().GetImageCount());
}

// ScreenWidth takes no argument, so the width of the current case reaches it through this global.
int g_screenWidth = 0;
int ScreenWidth()
{
    return g_screenWidth;
}

TEST(GameApp, AScreenAtMost800PixelsWideIsSmall)
{
    struct Case
    {
        int width;
        BOOL small;
    };
    const Case cases[] = {{800, TRUE}, {801, FALSE}, {640, TRUE}, {1280, FALSE}};
    for (const Case& test : cases)
    {
        g_screenWidth = test.width;
        // The replaced source is in place only while the app is constructed and is taken away
        // before IsSmallScreen is asked, so the answer has to rest on the width seen by the
        // constructor.
        CGameApp::SetScreenWidthSource(ScreenWidth);
        CTestGameApp app;
        CGameApp::SetScreenWidthSource(nullptr);
        EXPECT_EQ(test.small, app.IsSmallScreen()) << test.width << " pixels";
    }
}

TEST_F(GameAppTest, TheCommandLineFillsTheAccessors)
{
    // A new app already answers FALSE here, so the flag is set first; otherwise the last check
    // could not show that parsing clears it.
    m_app.SetResumeGame(TRUE);
    // The quotes around the whole line must not spoil the first and last fields: 7 is still read
    // as the game and 25000 as the port. The fifth field, 5, and the tenth, 0, are not checked
    // below.
    ASSERT_TRUE(m_app.ParseLobbyCommandLine(
        (std::string("\"7|game.example|3|4660|5|1001|2|1|1|0|") + TITLE + "|25000\"").c_str()));
    EXPECT_EQ(7, m_app.GetGameId());
    EXPECT_STREQ("game.example", m_app.GetServerHost());
    EXPECT_EQ(3, m_app.GetRoomId());
    EXPECT_EQ(reinterpret_cast<HWND>(4660), m_app.GetLobbyWindow());
    EXPECT_EQ(1001, m_app.GetUserId());
    EXPECT_EQ(2, m_app.GetTable());
    EXPECT_EQ(1, m_app.GetSeat());
    EXPECT_TRUE(m_app.IsSpectator());
    EXPECT_STREQ(TITLE, m_app.GetWindowTitle());
    EXPECT_EQ(25000, m_app.GetServerPort());
    EXPECT_FALSE(m_app.IsResumeGame()) << "a new command line is no resumed game";
}

TEST_F(GameAppTest, WithoutAPortTheDefaultPortIsUsed)
{
    // The three lines cover a line that ends after nine fields, one whose twelfth field is a port
    // of 0, and one that ends after the title in the eleventh.
    for (const char* line : {"7|h|3|4|5|6|7|8|0", "7|h|3|4|5|6|7|8|0|0|t|0", "7|h|3|4|5|6|7|8|0|0|t"})
    {
        ASSERT_TRUE(m_app.ParseLobbyCommandLine(line)) << line;
        EXPECT_EQ(21325, m_app.GetServerPort()) << line;
    }
}

TEST_F(GameAppTest, StoredTableDataLoadsThePortraits)
{
    std::vector<BYTE> full = TableCase("full");
    ASSERT_FALSE(full.empty());
    // The user has to be known before the table data arrives, because the data is checked against
    // the local user.
    ASSERT_TRUE(m_app.ParseLobbyCommandLine("7|h|3|4|5|1001|2|0|0"));
    ASSERT_TRUE(m_app.SetTableEntryData(full.data(), static_cast<int>(full.size())));
    EXPECT_EQ(3, m_app.GetSeatedCount());
    EXPECT_EQ(3, m_app.GetPortraits().GetImageCount()) << "image i is seat i";
    EXPECT_EQ(3, m_app.GetSmallPortraits().GetImageCount());
    EXPECT_STREQ("alice[Al]", m_app.GetSeatDisplayName(0));
    EXPECT_EQ(1, m_app.GetUserSeat(1002));

    std::vector<BYTE> refused = TableCase("seat_mismatch");
    // Without this check a missing case would pass no bytes at all, and the refusal below would
    // say nothing about mismatched seats.
    ASSERT_FALSE(refused.empty());
    EXPECT_FALSE(m_app.SetTableEntryData(refused.data(), static_cast<int>(refused.size())));
    // The count of 3 is left from the accepted data, so a refusal neither adds images nor clears
    // those already loaded.
    EXPECT_EQ(3, m_app.GetPortraits().GetImageCount()) << "refused data loads nothing";
}

TEST_F(GameAppTest, TableDataThatDoesNotNameTheLocalUserAsStartedIsRefused)
{
    std::vector<BYTE> full = TableCase("full");
    // This differs from the accepted line in StoredTableDataLoadsThePortraits only in the last
    // field: 1 starts the user as a spectator, which the same payload contradicts.
    ASSERT_TRUE(m_app.ParseLobbyCommandLine("7|h|3|4|5|1001|2|0|1"));
    EXPECT_FALSE(m_app.SetTableEntryData(full.data(), static_cast<int>(full.size()))) << "not a spectator there";
    EXPECT_EQ(0, m_app.GetPortraits().GetImageCount());
}

class GameAppLobbyTest : public GameAppTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_lobby.Make());
        m_lobby.m_recorded = {WM_LOBBY_GAME_WINDOW};
        // A nonzero answer lets a test tell a lobby that replied from the 0 expected when there is
        // no lobby window.
        m_lobby.m_lAnswer = 5;
    }
    void TearDown() override
    {
        // The thread is stopped while the lobby window still exists. This also runs after tests
        // that never started a thread.
        m_app.StopCommThread();
        m_lobby.DestroyWindow();
    }

    // Reads the data of a recorded message as 32-bit words, so a notice of 188 bytes gives 47.
    // Copying the bytes avoids reading integers through a pointer into a byte buffer, and at()
    // throws if no such message was recorded.
    std::vector<int32_t> NoticeWords(size_t index) const
    {
        const std::vector<BYTE>& data = m_lobby.m_received.at(index).data;
        std::vector<int32_t> words(data.size() / 4);
        std::memcpy(words.data(), data.data(), words.size() * 4);
        return words;
    }

    CRecordingWindow m_lobby;
};

TEST_F(GameAppLobbyTest, RegisteringTellsTheLobbyAndTheThread)
{
    ASSERT_TRUE(m_app.ParseLobbyCommandLine(LobbyLine(m_lobby, "5|1001|2|1|0").c_str()));
    ASSERT_TRUE(m_app.StartCommThread());
    CRecordingWindow frame;
    ASSERT_TRUE(frame.Make());
    frame.m_recorded = {WM_SERVER_MESSAGE};

    EXPECT_NE(0, m_app.RegisterGameWindow(frame));
    ASSERT_EQ(1u, m_lobby.m_received.size());
    EXPECT_EQ(WM_LOBBY_GAME_WINDOW, m_lobby.m_received[0].message);
    EXPECT_EQ(reinterpret_cast<WPARAM>(frame.m_hWnd), m_lobby.m_received[0].wParam);
    EXPECT_EQ(2, m_lobby.m_received[0].lParam) << "the table";

    // Server messages reach the frame from now on.
    NepMessageInfo* info = new NepMessageInfo();
    NepMessage* message = new NepMessage();
    // The thread passes on the two pointers, not copies, so both objects must stay alive until the
    // frame has its message; the test deletes them after the wait.
    ASSERT_TRUE(PostThreadMessageA(m_app.GetCommThreadId(), WM_SERVER_MESSAGE, reinterpret_cast<WPARAM>(info),
                                   reinterpret_cast<LPARAM>(message)));
    EXPECT_TRUE(PumpUntil([&] { return !frame.m_received.empty(); }));
    delete info;
    delete message;
    frame.DestroyWindow();
}

TEST_F(GameAppLobbyTest, RegisteringWithoutALobbyWindowSendsNothing)
{
    // DestroyWindow clears m_hWnd, so the handle is saved first. The command line then names a
    // window that no longer exists.
    HWND gone = m_lobby.m_hWnd;
    m_lobby.DestroyWindow();
    ASSERT_TRUE(m_app.ParseLobbyCommandLine(LobbyLine(gone, "5|1001|2|1|0").c_str()));
    CRecordingWindow frame;
    ASSERT_TRUE(frame.Make());
    EXPECT_EQ(0, m_app.RegisterGameWindow(frame));
    m_app.NotifyLobbyExit(frame);
    EXPECT_TRUE(m_lobby.m_received.empty());
    frame.DestroyWindow();
}

TEST_F(GameAppLobbyTest, TheExitNoticeCarriesTheTablesWordsUnenciphered)
{
    ASSERT_TRUE(m_app.ParseLobbyCommandLine(LobbyLine(m_lobby, "5|1001|2|1|1").c_str()));
    CRecordingWindow frame;
    ASSERT_TRUE(frame.Make());
    m_app.NotifyLobbyExit(frame);
    ASSERT_EQ(1u, m_lobby.m_received.size());
    const CRecordingWindow::Received& notice = m_lobby.m_received[0];
    EXPECT_EQ(COPYDATA_EXIT_NOTICE, notice.type);
    EXPECT_EQ(reinterpret_cast<WPARAM>(frame.m_hWnd), notice.wParam);
    ASSERT_EQ(188u, notice.data.size());
    std::vector<int32_t> words = NoticeWords(0);
    const int32_t window = static_cast<int32_t>(reinterpret_cast<INT_PTR>(frame.m_hWnd));
    // Word 0 is the window that was passed in, 1001 and 2 are the user and the table, and 7 is the
    // game. The values can be compared directly because the notice is plain.
    const std::vector<int32_t> expected = {window, 1001, 2, 1, 0, 1, 0, 7, 0};
    EXPECT_EQ(expected, std::vector<int32_t>(words.begin(), words.begin() + 9));

    // The flag shows up twice in the next notice: in its type and in word 6, which was 0 before.
    m_app.SetGameRunningAtDisconnection(TRUE);
    m_app.NotifyLobbyExit(nullptr);
    ASSERT_EQ(2u, m_lobby.m_received.size());
    EXPECT_EQ(COPYDATA_EXIT_NOTICE_GAME_RUNNING, m_lobby.m_received[1].type);
    EXPECT_EQ(0, NoticeWords(1)[0]) << "no window yet";
    EXPECT_EQ(1, NoticeWords(1)[6]);
    frame.DestroyWindow();
}

TEST_F(GameAppLobbyTest, ARelaunchSendsNoExitNotice)
{
    ASSERT_TRUE(m_app.ParseLobbyCommandLine(LobbyLine(m_lobby, "5|1001|2|1|0").c_str()));
    m_app.SetRelaunchOnExit(TRUE);
    // A null window alone does not stop a notice, as the exit notice test shows, so the empty list
    // comes from the relaunch flag.
    m_app.NotifyLobbyExit(nullptr);
    EXPECT_TRUE(m_lobby.m_received.empty());
    m_app.SetRelaunchOnExit(FALSE);
}

TEST_F(GameAppLobbyTest, ConnectingWithoutAConnectionFailsWithTheServerText)
{
    ASSERT_TRUE(m_app.ParseLobbyCommandLine(LobbyLine(m_lobby, "5|1001|2|1|0").c_str()));
    ASSERT_TRUE(m_app.StartCommThread());
    // The plain test app has no connection object, so this fails before any server is involved,
    // and the lobby still gets its exit notice.
    EXPECT_FALSE(m_app.ConnectServer());
    EXPECT_EQ(std::vector<DWORD>({2000}), m_app.m_pauses) << "the text stays 2 s";
    ASSERT_EQ(1u, m_lobby.m_received.size());
    EXPECT_EQ(COPYDATA_EXIT_NOTICE, m_lobby.m_received[0].type);
    EXPECT_EQ(0, NoticeWords(0)[0]);
    HWND dialog = m_app.GetCommThread()->GetWaitDialog().m_hWnd;
    // The dialog belongs to the communication thread, so its text may change only after
    // ConnectServer has returned.
    ASSERT_TRUE(PumpUntil([&] {
        char text[128] = "";
        GetDlgItemTextA(dialog, 1009, text, sizeof(text));
        return std::string(text) == "\xCE\xDE\xB7\xA8\xC1\xAC\xBD\xD3\xD3\xCE\xCF\xB7\xB7\xFE\xCE\xF1\xC6\xF7\xA3\xAC"
                                    "\xC7\xEB\xC9\xD4\xBA\xF3\xD4\xD9\xCA\xD4\xA1\xA3";
    })) << "无法连接游戏服务器，请稍后再试。";
    m_app.LeaveTableAndClose();
}

std::vector<std::string> g_opened;
void RecordOpen(const char* quotedArgument)
{
    g_opened.push_back(quotedArgument);
}

class GameAppOpenUrlTest : public GameAppTest
{
protected:
    void SetUp() override
    {
        g_opened.clear();
        // With RecordOpen in place no browser starts; the argument lands in g_opened, which is
        // emptied first because it outlives each test.
        SetUrlOpener(RecordOpen);
        ASSERT_TRUE(m_frame.Make());
        m_frame.m_recorded = {WM_BROWSER_DONE, WM_SERVER_MESSAGE};
        m_app.m_pMainWnd = &m_frame;
        ASSERT_TRUE(m_app.StartCommThread());
        // RegisterGameWindow is not called here, so the thread is told directly which window its
        // messages go to.
        ASSERT_TRUE(PostThreadMessageA(m_app.GetCommThreadId(), WM_COMM_SET_TARGET,
                                       reinterpret_cast<WPARAM>(m_frame.m_hWnd), 0));
    }
    void TearDown() override
    {
        m_app.StopCommThread();
        SetUrlOpener(nullptr);
        // MFC posts WM_QUIT when the window in m_pMainWnd is destroyed, so the pointer is cleared
        // first. It would also dangle, since m_frame is destroyed before the app in the base
        // fixture.
        m_app.m_pMainWnd = nullptr;
        m_frame.DestroyWindow();
    }

    std::string StatusText()
    {
        char text[128] = "";
        GetDlgItemTextA(m_app.GetCommThread()->GetWaitDialog().m_hWnd, 1009, text, sizeof(text));
        return text;
    }

    CRecordingWindow m_frame;
};

TEST_F(GameAppOpenUrlTest, ThePageOpensBehindAStatusTextAndComesBackToTheMainWindow)
{
    std::string url = "http://www.example.com/a/very/long/path/to/the/rules.htm";
    m_app.OpenUrl(url.c_str());
    ASSERT_TRUE(PumpUntil([&] { return !m_frame.m_received.empty(); }));
    const CRecordingWindow::Received& done = m_frame.m_received[0];
    EXPECT_EQ(WM_BROWSER_DONE, done.message);
    // The message hands over a heap block along with its ownership, so the receiver has to free
    // it.
    std::unique_ptr<BrowserDoneBlock> block(reinterpret_cast<BrowserDoneBlock*>(done.wParam));
    EXPECT_EQ(m_frame.m_hWnd, block->window);
    EXPECT_EQ(url, block->url);
    EXPECT_EQ(std::vector<std::string>({"\"" + url + "\""}), g_opened);
    // The text goes to the communication thread by a posted message, which
    // that thread may take after the page's own thread is done.
    std::string opening = std::string(OPENING) + url.substr(0, 32) + "...";
    CGameWaitDlg& dialog = m_app.GetCommThread()->GetWaitDialog();
    // A timeout is not checked here, because the two expectations below then show whether the text
    // or the timer was wrong. The cut after 32 characters falls inside "long", so the text ends in
    // "/a/very/lo...".
    PumpUntil([&] { return StatusText() == opening && dialog.GetHideTimer() != 0; });
    EXPECT_EQ(opening, StatusText()) << "the first 32 characters";
    EXPECT_NE(0u, dialog.GetHideTimer()) << "for 20 s";
}

TEST_F(GameAppOpenUrlTest, AnAddressThatIsNoWebPageIsNotOpened)
{
    m_app.OpenUrl("file:///c:/windows/win.ini");
    // An opened address is wrapped in quotes, so a quote inside it would end the argument early.
    m_app.OpenUrl("http://example.com/\"quoted\"");
    // This text is a marker: the thread takes its messages in order, so once "x" shows, any status
    // text from the two calls above has been dealt with.
    m_app.ShowStatusTextFor("x", 1);
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == "x"; }));
    EXPECT_TRUE(g_opened.empty());
    for (const CRecordingWindow::Received& received : m_frame.m_received)
        EXPECT_NE(WM_BROWSER_DONE, received.message);
}

class CTestFrame : public CFrameWnd
{
    // The document template creates the frame from its runtime class, which needs this macro pair.
    DECLARE_DYNCREATE(CTestFrame)
};
IMPLEMENT_DYNCREATE(CTestFrame, CFrameWnd)

TEST_F(GameAppTest, TheDocumentAndTheViewCarryNothing)
{
    // MFC shows the first main frame with this value, so the window appears without taking the
    // focus from whatever is active.
    m_app.m_nCmdShow = SW_SHOWNOACTIVATE;
    m_app.AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CGameDoc), RUNTIME_CLASS(CTestFrame),
                                                RUNTIME_CLASS(CGameView)));
    // A default CCommandLineInfo asks for a new file, which makes the document, frame and view and
    // sets m_pMainWnd.
    CCommandLineInfo info;
    ASSERT_TRUE(m_app.ProcessShellCommand(info));
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(m_app.m_pMainWnd);
    ASSERT_NE(nullptr, frame);
    CView* view = frame->GetActiveView();
    ASSERT_NE(nullptr, view);
    EXPECT_TRUE(view->IsKindOf(RUNTIME_CLASS(CGameView)));
    EXPECT_TRUE(frame->GetActiveDocument()->IsKindOf(RUNTIME_CLASS(CGameDoc)));
    EXPECT_TRUE(frame->GetActiveDocument()->OnNewDocument());
    // Forces a pending paint now, so the view's drawing code runs within the test.
    view->UpdateWindow();
    // The frame and the view delete themselves here, so none of the pointers above may be used
    // afterwards.
    frame->DestroyWindow();
    MSG message;
    // The destroyed frame was the main window, so a WM_QUIT may be waiting; it is removed here
    // lest it end a later test's message loop.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
    }
}

// The panes the frame hands out, recording what the application does with them.
class CRecordingChatView : public CGameChatView
{
public:
    CRecordingChatView() : CGameChatView(0, 0) {}
    BOOL Make() { return CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 0, 0, nullptr, 0); }
    std::vector<std::string> m_appended;

protected:
    // Only the message the application sends; the form itself is not made.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CHAT_APPEND)
        {
            // The text is copied at once, so the record does not depend on the sender's buffer.
            m_appended.push_back(reinterpret_cast<const char*>(wParam));
            return 0;
        }
        return DefWindowProc(message, wParam, lParam);
    }
    // The pane lives on the test's stack, so the base class must not get the chance to delete it
    // when its window goes.
    void PostNcDestroy() override {}
};

class CRecordingTableView : public CGameTableView
{
public:
    explicit CRecordingTableView(std::vector<std::string>* calls) : CGameTableView(0), m_pCalls(calls) {}
    // SetClock only stores an id and starts no timer, so the id is cleared before the base
    // destructor can take it for a running clock.
    ~CRecordingTableView() override { m_nClockTimer = 0; }
    void SetClock(UINT_PTR timerId) { m_nClockTimer = timerId; }
    void OnGameStop() override { m_pCalls->push_back("OnGameStop"); }

private:
    std::vector<std::string>* m_pCalls;
};

class CPaneFrame : public CGameFrameWnd
{
public:
    CGameTableView* GetTableView() override { return m_pTable; }
    CGameChatView* GetChatView() override { return m_pChat; }
    CGameTableView* m_pTable = nullptr;
    CGameChatView* m_pChat = nullptr;
};

class CRecordingConnection : public CGameConnection
{
public:
    // The list belongs to the caller and may be shared with a table pane, which puts the calls of
    // both into one order.
    explicit CRecordingConnection(std::vector<std::string>* calls) : CGameConnection(nullptr, 0, 0, 0), m_pCalls(calls)
    {
    }
    void SetCipherKey() override {}
    void Disconnect() override { m_pCalls->push_back("Disconnect"); }
    BOOL Connect(const char*, const char*, int, int*) override { return FALSE; }
    CString GetProxyHost() override { return CString(); }
    void SetNotifyThread(DWORD) override {}
    void ReadProxySettings(const char*) override {}
    BOOL CheckVersion(CString&, int*, int*) override { return TRUE; }
    BOOL LeaveTable(int userId, int seat) override
    {
        m_pCalls->push_back("LeaveTable " + std::to_string(userId) + " " + std::to_string(seat));
        return TRUE;
    }
    BOOL SendChat(const char*) override { return TRUE; }
    BOOL SendCall(int) override { return TRUE; }

private:
    std::vector<std::string>* m_pCalls;
};

class CConnectedTestApp : public CTestGameApp
{
public:
    CGameConnection* GetConnection() override { return &m_connection; }
    std::vector<std::string> m_calls;
    // Declared after m_calls, so it is destroyed first and its pointer to the list stays valid
    // throughout its life.
    CRecordingConnection m_connection{&m_calls};
};

class GameAppPaneTest : public GameAppTest
{
protected:
    // m_frame is destroyed before the app, which must not keep a pointer to it.
    void TearDown() override { m_app.m_pMainWnd = nullptr; }
    CPaneFrame m_frame;
};

TEST_F(GameAppPaneTest, AGameRunsWhileTheTablePanesClockDoes)
{
    std::vector<std::string> calls;
    CRecordingTableView table(&calls);
    EXPECT_FALSE(m_app.IsGameRunning()) << "without a main window";
    m_app.m_pMainWnd = &m_frame;
    EXPECT_FALSE(m_app.IsGameRunning()) << "without a table pane";
    m_frame.m_pTable = &table;
    EXPECT_FALSE(m_app.IsGameRunning()) << "the clock stopped";
    table.SetClock(CGameTableView::CLOCK_TIMER);
    EXPECT_NE(FALSE, m_app.IsGameRunning());
}

TEST_F(GameAppPaneTest, ChatTextGoesToTheChatPaneWhenThereIsOne)
{
    // GBK bytes of 系统 ("system") in a chat tag.
    const char text[] = "<c=255>\xCF\xB5\xCD\xB3<>\r\n";
    m_app.AppendChatText(text);     // no main window: nothing to do
    m_app.m_pMainWnd = &m_frame;
    m_app.AppendChatText(text);     // no chat pane
    CRecordingChatView chat;
    m_frame.m_pChat = &chat;
    m_app.AppendChatText(text);     // a pane without its window
    ASSERT_TRUE(chat.Make());
    m_app.AppendChatText(text);
    // Four calls leave one entry, so the three earlier ones appended nothing and were not stored
    // for later.
    EXPECT_EQ(std::vector<std::string>{text}, chat.m_appended);
    chat.DestroyWindow();
}

TEST(GameApp, LeavingTheTableReportsTheLeaveStopsTheGameThenCloses)
{
    CConnectedTestApp app;
    // The lobby handle is 0, so no lobby window takes part, and only the connection and the table
    // pane write to the list.
    ASSERT_TRUE(app.ParseLobbyCommandLine("7|game.example|3|0|5|1001|2|1|0"));
    CRecordingTableView table(&app.m_calls);
    CPaneFrame frame;
    frame.m_pTable = &table;
    app.m_pMainWnd = &frame;
    app.LeaveTableAndClose();
    app.m_pMainWnd = nullptr;
    // The leave has to go out while the connection is still up, so Disconnect comes last. 1001 is
    // the user and 1 the seat from the command line.
    EXPECT_EQ((std::vector<std::string>{"LeaveTable 1001 1", "OnGameStop", "Disconnect"}), app.m_calls);
}
}
