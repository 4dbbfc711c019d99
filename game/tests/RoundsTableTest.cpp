// Whole rounds of the board engine against the table server: the engine in
// a test window that plays the table pane's part, the game's application,
// connection, handler and targets as the program has them, and two or three
// scripted seats. Every wait is for an event, with a time-out.
#include "GameServerControl.h"
#include "GameTestSupport.h"
#include "NepConnection.h"
#include "NepMessage.h"
#include "ResultPanel.h"
#include "TileAppEngineHost.h"
#include "TileGameEngine.h"
#include "ThreadWindows.h"
#include "TileGameHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const char SERVER_KEY[] = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
const int ROOM_ID = 3;
const int TABLE = 2;
const char PANE_CLASS[] = "RuvoRoundsTestPane";

// The engine's host over the application, with the timed question answered
// at once (its own tests show the dialog).
class CTestEngineHost : public CTileAppEngineHost
{
public:
    using CTileAppEngineHost::CTileAppEngineHost;
    int ShowMessageDlg(LPCSTR text, LPCSTR, LPCSTR, int seconds, int style) override
    {
        m_questions.push_back(std::string(text) + " " + std::to_string(seconds) + " " + std::to_string(style));
        return IDOK;
    }
    std::vector<std::string> m_questions;
};

// The table pane's part: the window the board sits in, whose keep-alive
// timer sends GM_KEEPALIVE.
LRESULT CALLBACK PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == TIMER_KEEPALIVE)
    {
        if (CTileGameApp* app = GetTileGameApp())
            app->GetTileConnection().SendKeepAlive();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakePane()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &PaneProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = PANE_CLASS;
    RegisterClassA(&windowClass);
    // Shown, without activation: the board's animations end in its paints.
    HWND pane = CreateWindowExA(WS_EX_NOACTIVATE, PANE_CLASS, "", WS_POPUP, 0, 0, 900, 750, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    if (pane)
        ShowWindow(pane, SW_SHOWNOACTIVATE);
    return pane;
}

// The graphics library's hidden window, which it makes on this thread, and
// its 5 ms tick, which drives every animation.
const char LIBRARY_WINDOW_CLASS[] = "WispWnd";
const UINT_PTR LIBRARY_TICK_TIMER = 4627;

std::vector<int32_t> Words(const std::string& hex)
{
    std::vector<BYTE> bytes = FromHex(hex);
    std::vector<int32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

class RoundsTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GAME_STATE = GAME_STATE_BEFORE_FIRST_ROUND;
        m_app.GetPaths().SetProgramFolderForTest(m_folder.Path().c_str());
        m_app.GetPaths().SetSystemFolderForTest(m_folder.Path().c_str());
        m_folder.Write("Ruvo.ini", std::string("[KEYS]\r\nServer=") + SERVER_KEY + "\r\n");
        m_app.SetBgSound(0);
        m_app.SetSound(1);
        ASSERT_TRUE(m_window.Make());
        m_app.m_pMainWnd = &m_window;
    }

    void TearDown() override
    {
        StopEngine();
        Connection().Disconnect();
        DropNotices();
        m_app.m_pMainWnd = nullptr;
        m_window.DestroyWindow();
        GAME_STATE = GAME_STATE_BEFORE_FIRST_ROUND;
    }

    CTileGameConnection& Connection() { return m_app.GetTileConnection(); }

    void OpenTable(const std::string& settings, const std::vector<std::string>& commands)
    {
        m_nPort = m_server.Listen(std::string(SERVER_KEY) + " " + settings);
        ASSERT_NE(0, m_nPort);
        for (const std::string& command : commands)
            ASSERT_TRUE(m_server.Command(command)) << command;
    }

    void Enter(int userId, int seat, int spectator)
    {
        std::ostringstream line;
        line << "7|127.0.0.1|" << ROOM_ID << "|0|5|" << userId << "|" << TABLE << "|" << seat << "|" << spectator
             << "|0|t|" << m_nPort;
        ASSERT_TRUE(m_app.ParseLobbyCommandLine(line.str().c_str()));
        std::vector<BYTE> full = TableCase("full");
        ASSERT_TRUE(m_app.SetTableEntryData(full.data(), static_cast<int>(full.size())));
        CTileGameConnection& connection = Connection();
        connection.ReadProxySettings(m_app.GetLobbyIniPath());
        connection.SetCipherKey();
        connection.SetNotifyThread(::GetCurrentThreadId());
        int proxyFailed = 0;
        ASSERT_TRUE(connection.Connect("", "127.0.0.1", m_nPort, &proxyFailed));
        CString error;
        int major = 0, minor = 0;
        ASSERT_TRUE(connection.CheckVersion(error, &major, &minor)) << static_cast<LPCSTR>(error);
        ASSERT_TRUE(connection.EnterTable(error)) << static_cast<LPCSTR>(error);
        ASSERT_FALSE(m_server.WaitFor("entered ").empty());
    }

    // The table pane's start-up: the board window on the pane, and the
    // snapshot when the round runs already (resume) or the user watches.
    void StartEngine()
    {
        m_pane = MakePane();
        ASSERT_NE(nullptr, m_pane);
        m_host.reset(new CTestEngineHost(&m_app));
        m_engine.reset(new CTileGameEngine(m_host.get()));
        ASSERT_TRUE(m_engine->CreateBoardWindow(m_pane));
        if (m_app.IsResumeGame() || m_app.IsSpectator())
            m_engine->RestoreSnapshot();
    }

    void StopEngine()
    {
        m_engine.reset();
        if (m_pane)
            DestroyWindow(m_pane);
        m_pane = nullptr;
    }

    // Handles the thread's messages until done or the time-out. With
    // libraryTicks, every pass also gives the graphics library that many ticks
    // of its own: its animations count ticks, and a loaded machine's timers
    // come late, so a wait that lasts a long animation drives its time.
    bool Pump(const std::function<bool()>& done, DWORD timeoutMs = 20000, int libraryTicks = 0)
    {
        DWORD start = ::GetTickCount();
        const HWND library = libraryTicks ? OwnWindowOfClass(LIBRARY_WINDOW_CLASS) : nullptr;
        for (;;)
        {
            for (int tick = 0; library && tick < libraryTicks; ++tick)
                ::SendMessageA(library, WM_TIMER, LIBRARY_TICK_TIMER, 0);
            MSG message;
            while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            {
                if (message.message == WM_SERVER_MESSAGE && !message.hwnd)
                    Deliver(message.wParam, message.lParam);
                else
                {
                    ::TranslateMessage(&message);
                    ::DispatchMessageA(&message);
                }
            }
            if (done())
                return true;
            if (::GetTickCount() - start > timeoutMs)
                return false;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
    }

    void DropNotices()
    {
        MSG message;
        while (::PeekMessageA(&message, nullptr, WM_SERVER_MESSAGE, WM_SERVER_MESSAGE, PM_REMOVE))
            if (!message.hwnd)
                Free(message.wParam, message.lParam);
    }

    void Deliver(WPARAM wParam, LPARAM lParam)
    {
        NepMessage* message = reinterpret_cast<NepMessage*>(lParam);
        const int code = message->header.code;
        if (code != 1 && code != 2)
        {
            ++m_received[code];
            m_app.GetTileHandler().Dispatch(code, message->data, message->length);
        }
        Free(wParam, lParam);
    }

    static void Free(WPARAM wParam, LPARAM lParam)
    {
        NepMessage* message = reinterpret_cast<NepMessage*>(lParam);
        NepFreeMessageData(message);
        delete message;
        delete reinterpret_cast<NepMessageInfo*>(wParam);
    }

    int Received(int code) { return m_received[code]; }

    // The table's window of seat (224 bytes, column-major).
    std::vector<int32_t> ServerWindow(int seat)
    {
        // Everything we sent is there once a request that waits has its answer.
        Connection().QueryPlaying();
        if (!m_server.Command("window " + std::to_string(seat)))
            return {};
        const std::string line = m_server.WaitFor("window ");
        return line.size() > 7 ? Words(line.substr(7)) : std::vector<int32_t>();
    }

    std::vector<int32_t> ServerSnapshot(int seat)
    {
        if (!m_server.Command("snapshot " + std::to_string(seat)))
            return {};
        const std::string line = m_server.WaitFor("snapshot ");
        return line.size() > 9 ? Words(line.substr(9)) : std::vector<int32_t>();
    }

    // A board's window against the table's: a face-down tile whose kind never
    // came matches any tile, kinds that travelled match exactly; with
    // shapeOnly, only tile or no tile counts (the own board's specials come
    // from its clock, which the table does not know).
    static std::string Mismatch(const int32_t (*window)[WINDOW_ROWS], const std::vector<int32_t>& table, bool shapeOnly)
    {
        if (table.size() != BOARD_COLS * WINDOW_ROWS)
            return "no window from the table";
        for (int c = 0; c < BOARD_COLS; ++c)
        {
            for (int w = 0; w < WINDOW_ROWS; ++w)
            {
                const int ours = window[c][w];
                const int theirs = table[static_cast<size_t>(WINDOW_ROWS * c + w)];
                const bool same = ours == TILE_UNKNOWN || shapeOnly ? (ours == TILE_EMPTY) == (theirs == TILE_EMPTY)
                                                                    : ours == theirs;
                if (!same)
                    return "cell " + std::to_string(c) + "," + std::to_string(w) + ": ours " + std::to_string(ours) +
                           ", the table's " + std::to_string(theirs);
            }
        }
        return "";
    }

    std::string OwnMismatch(int seat)
    {
        int32_t shown[BOARD_COLS][WINDOW_ROWS];
        m_engine->ComputeOwnWindow(shown);
        return Mismatch(shown, ServerWindow(seat), true);
    }

    std::string ViewMismatch(int seat)
    {
        const int view = m_app.SeatToViewIndex(seat);
        return Mismatch(m_engine->GetBoard(view).Window(), ServerWindow(seat), false);
    }

    // Steps a scripted seat and waits until its update is shown.
    void StepAndFollow(int seat, int steps = 1)
    {
        const int before = Received(GM_BOARD_UPDATE);
        ASSERT_TRUE(m_server.Command("step " + std::to_string(seat) + " " + std::to_string(steps)));
        ASSERT_TRUE(Pump([&] { return Received(GM_BOARD_UPDATE) >= before + steps; })) << "seat " << seat;
    }

    // A press and release on a point of a popup, as the mouse sends them.
    void ClickAt(HWND window, int x, int y)
    {
        const LPARAM point = MAKELPARAM(x, y);
        PostMessageA(window, WM_MOUSEMOVE, 0, point);
        PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, point);
        PostMessageA(window, WM_LBUTTONUP, 0, point);
    }

    void RiseOnce()
    {
        ASSERT_TRUE(Pump([&] { return !m_engine->IsRising(); }));
        const int count = m_engine->GetAddRowCount();
        PostMessageA(m_engine->GetBoardWindow(), WM_BOARD_COMMAND, 1, 0);
        ASSERT_TRUE(Pump([&] { return m_engine->GetAddRowCount() > count && !m_engine->IsRising(); }));
    }

    CTestFolder m_folder;
    CTestTileGameApp m_app;
    CTestMainWindow m_window;
    CGameServerControl m_server{"tableserver.state"};
    int m_nPort = 0;
    HWND m_pane = nullptr;
    std::unique_ptr<CTestEngineHost> m_host;
    std::unique_ptr<CTileGameEngine> m_engine;
    std::map<int, int> m_received;
};

TEST_F(RoundsTableTest, AWholeRoundWithTwoScriptedSeats)
{
    OpenTable("clock=manual seeds=4242 base=10", {"bot 1 1002 ready=1", "bot 2 1003 ready=1"});
    Enter(1001, 0, 0);
    StartEngine();
    ASSERT_NE(nullptr, m_engine->GetStartDialog());
    EXPECT_TRUE(IsWindowVisible(m_engine->GetStartDialog()));
    ASSERT_TRUE(Pump([&] { return Received(GM_READY) >= 2; })) << "the scripted seats are ready";

    // The popups are layered windows that the graphics library draws.
    for (HWND popup : {m_engine->GetStartDialog(), m_engine->GetAddRowDialog(), CResultPanel::Instance().m_hDialog})
    {
        EXPECT_NE(nullptr, GetWispUI()->GetWindowEffect(popup));
        EXPECT_NE(0, GetWindowLongA(popup, GWL_EXSTYLE) & WS_EX_LAYERED);
    }

    // The start button: ready, and the round starts from the seed.
    ASSERT_TRUE(Pump([] { return true; }));
    ClickAt(m_engine->GetStartDialog(), 78 + 10, 124 + 10);
    ASSERT_TRUE(Pump([&] { return GAME_STATE == GAME_STATE_PLAYING; }));
    EXPECT_FALSE(IsWindowVisible(m_engine->GetStartDialog()));
    EXPECT_EQ(START_OFFSET, m_engine->GetOwnTop());
    EXPECT_EQ("", OwnMismatch(0)) << "the table's fill of the seed";

    // The pane's keep-alive timer, every 10 s: its expiry sends one.
    PostMessageA(m_pane, WM_TIMER, TIMER_KEEPALIVE, 0);
    ASSERT_TRUE(Pump([] { return true; }));
    Connection().QueryPlaying();
    ASSERT_TRUE(m_server.Command("received seat:0 " + std::to_string(GM_KEEPALIVE)));
    EXPECT_FALSE(m_server.WaitFor("got ").empty()) << "a keep-alive";

    // The other two boards follow the scripted players.
    for (int i = 0; i < 3; ++i)
    {
        StepAndFollow(1);
        EXPECT_EQ("", ViewMismatch(1)) << i;
        StepAndFollow(2);
        EXPECT_EQ("", ViewMismatch(2)) << i;
    }

    // The add-row button raises the board by a row.
    ClickAt(m_engine->GetAddRowDialog(), 10, 10);
    ASSERT_TRUE(Pump([&] { return m_engine->GetAddRowCount() == 1 && !m_engine->IsRising(); }));
    EXPECT_EQ(START_OFFSET - 58, m_engine->GetOwnTop());
    EXPECT_EQ("", OwnMismatch(0));

    // Rows rise until the board is in danger; each rise reaches the table.
    while (!m_engine->IsDanger() && !HasFatalFailure())
    {
        ASSERT_LT(m_engine->GetAddRowCount(), 8);
        RiseOnce();
        if (!m_engine->IsDanger())
        {
            EXPECT_EQ("", OwnMismatch(0)) << m_engine->GetAddRowCount();
        }
    }
    EXPECT_EQ("", OwnMismatch(0));
    EXPECT_LE(m_engine->GetOwnTop(), BAND_TOP);
    EXPECT_TRUE(m_engine->IsTimerRunning(TIMER_WARN_BLINK)) << "danger warns";
    const int rows = m_engine->GetAddRowCount();
    PostMessageA(m_engine->GetBoardWindow(), WM_BOARD_COMMAND, 1, 0);
    ASSERT_TRUE(Pump([] { return true; }));
    EXPECT_EQ(rows, m_engine->GetAddRowCount()) << "no row is added in danger";

    // The bar fills in danger: out. The fill counts the library's ticks, which
    // the wait gives it besides its timer's.
    ASSERT_NE(nullptr, OwnWindowOfClass(LIBRARY_WINDOW_CLASS));
    ASSERT_TRUE(Pump([&] { return m_engine->IsOwnBoardOut() != FALSE; }, 30000, 25));
    ASSERT_FALSE(m_server.WaitFor("out 0").empty()) << "the player whose board must rise in danger is out";

    // A scripted seat goes out too, and the round ends with its results.
    ASSERT_TRUE(m_server.Command("step 1 30"));
    ASSERT_TRUE(Pump([&] { return Received(GM_GAME_END) > 0; }));
    EXPECT_EQ(GAME_STATE_ENDED, GAME_STATE);
    HWND results = CResultPanel::Instance().m_hDialog;
    ASSERT_NE(nullptr, results);
    ASSERT_TRUE(Pump([&] { return IsWindowVisible(results) != FALSE; })) << "the results dialog";
    CResultPanel& panel = CResultPanel::Instance();
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(row, panel.GetRecord(row).place);
    EXPECT_EQ(2, panel.GetRecord(0).seat) << "the seat that stayed in wins";
    EXPECT_EQ(0, panel.GetRecord(2).seat) << "out first, last place";
    EXPECT_EQ(0, panel.m_nBackground) << "the lost background";
    // The rows are drawn where they belong: the first name centred on 164.
    ASSERT_NE(nullptr, panel.m_pNames[0]);
    ASSERT_TRUE(Pump([&] { return panel.m_pNames[0]->GetRect()->top == 122; })) << "the results are painted";
    const RECT* name = panel.m_pNames[0]->GetRect();
    EXPECT_LE(std::abs((name->left + name->right) / 2 - 164), 1) << name->left << " " << name->right;
    EXPECT_EQ(385, panel.m_pPoints[2]->GetRect()->left);
    EXPECT_EQ(203, panel.m_pMedals[2]->GetRect()->top);

    // Continue: ready for the next round, which the scripted seats start.
    ClickAt(results, 59 + 10, 257 + 10);
    ASSERT_TRUE(Pump([&] { return GAME_STATE == GAME_STATE_PLAYING; })) << "a second round";
    EXPECT_FALSE(IsWindowVisible(results));
    EXPECT_FALSE(m_engine->IsOwnBoardOut());
    EXPECT_EQ("", m_server.WaitFor("bad ", 300)) << "every request was well formed";
}

TEST_F(RoundsTableTest, AResyncRestartsTheClientWhichResumesFromTheSnapshot)
{
    OpenTable("clock=manual seeds=99", {"bot 1 1002 ready=1", "bot 2 1003 ready=1"});
    Enter(1001, 0, 0);
    StartEngine();
    PostMessageA(m_engine->GetBoardWindow(), WM_BOARD_COMMAND, 0, 0);
    ASSERT_TRUE(Pump([&] { return GAME_STATE == GAME_STATE_PLAYING; }));
    RiseOnce();
    RiseOnce();
    StepAndFollow(1, 2);
    StepAndFollow(2);
    const int ownTop = m_engine->GetOwnTop();
    const int progress = m_engine->GetProgress();

    ASSERT_TRUE(m_server.Command("resync seat:0"));
    ASSERT_TRUE(Pump([&] { return m_engine->IsReconnectPrompted() && m_window.CountReceived(WM_CLOSE) > 0; }));
    ASSERT_EQ(1u, m_host->m_questions.size());
    EXPECT_EQ("你断线了正在重新连接 1 1", m_host->m_questions[0]);
    EXPECT_TRUE(m_app.IsRelaunchOnExit());
    EXPECT_FALSE(m_server.WaitFor("away ").empty()) << "the connection ended; the seat waits";

    // The client starts again: a new connection, a new board, the snapshot.
    StopEngine();
    Connection().Disconnect();
    DropNotices();
    GAME_STATE = GAME_STATE_BEFORE_FIRST_ROUND;
    Enter(1001, 0, 0);
    ASSERT_TRUE(m_app.IsResumeGame());
    const std::vector<int32_t> snapshot = ServerSnapshot(0);
    ASSERT_EQ(sizeof(TableSnapshot) / 4, snapshot.size());
    StartEngine();
    EXPECT_EQ(GAME_STATE_PLAYING, GAME_STATE);
    EXPECT_EQ(ownTop, m_engine->GetOwnTop());
    EXPECT_EQ(snapshot[3], m_engine->GetOwnTop());
    EXPECT_EQ(progress, m_engine->GetProgress());
    EXPECT_EQ("", OwnMismatch(0));
    EXPECT_EQ("", ViewMismatch(1));
    EXPECT_EQ("", ViewMismatch(2));
    ASSERT_NE(nullptr, m_engine->GetTimeBar()) << "the round goes on";
    EXPECT_FALSE(IsWindowVisible(m_engine->GetStartDialog()));
    Connection().QueryPlaying();
    ASSERT_TRUE(m_server.Command("received seat:0 " + std::to_string(GM_KEEPALIVE)));
    EXPECT_FALSE(m_server.WaitFor("got ").empty()) << "a keep-alive at once";

    // And it plays on: its next rise and the others' steps.
    RiseOnce();
    EXPECT_EQ("", OwnMismatch(0));
    StepAndFollow(1);
    EXPECT_EQ("", ViewMismatch(1));
}

TEST_F(RoundsTableTest, ASpectatorEntersMidRoundAndWatches)
{
    OpenTable("clock=manual seeds=31", {"bot 0 1001 ready=1", "bot 1 1002 ready=1", "bot 2 1003 ready=1"});
    ASSERT_FALSE(m_server.WaitFor("round ").empty());
    ASSERT_TRUE(m_server.Command("step 0 2"));
    ASSERT_TRUE(m_server.Command("step 1 3"));
    ASSERT_TRUE(m_server.Command("step 2 1"));
    Enter(2001, 1, 1);
    ASSERT_TRUE(m_app.IsSpectator());
    StartEngine();
    EXPECT_FALSE(IsWindowVisible(m_engine->GetStartDialog())) << "a watcher never gets ready";
    EXPECT_EQ(GAME_STATE_PLAYING, GAME_STATE);
    const std::vector<int32_t> snapshot = ServerSnapshot(1);
    ASSERT_EQ(sizeof(TableSnapshot) / 4, snapshot.size());
    EXPECT_EQ(snapshot[3], m_engine->GetOwnTop()) << "the watched seat's board large";
    EXPECT_EQ(snapshot[4 + 1], m_engine->GetProgress());
    EXPECT_EQ("", Mismatch(m_engine->GetBoard(2).Window(), ServerWindow(1), false));
    EXPECT_EQ("", ViewMismatch(2));
    EXPECT_EQ("", ViewMismatch(0));

    // The watched seat's updates move the large board.
    for (int i = 0; i < 3; ++i)
    {
        StepAndFollow(1);
        int32_t shown[BOARD_COLS][WINDOW_ROWS];
        m_engine->ComputeOwnWindow(shown);
        EXPECT_EQ("", Mismatch(shown, ServerWindow(1), false)) << i;
        StepAndFollow(0);
        EXPECT_EQ("", ViewMismatch(0)) << i;
    }
    ASSERT_TRUE(m_server.Command("state"));
    const std::string seat1 = m_server.WaitFor("seat 1 ");
    std::istringstream words(seat1);
    std::string seatWord, seatNumber, user, kind, ready, out, progress, offset;
    words >> seatWord >> seatNumber >> user >> kind >> ready >> out >> progress >> offset;
    EXPECT_EQ(std::stoi(offset), m_engine->GetOwnTop());
    EXPECT_EQ(std::stoi(progress), m_engine->GetProgress());

    // It sends nothing of the game.
    Connection().QueryPlaying();
    ASSERT_TRUE(m_server.Command("received user:2001"));
    std::vector<std::string> codes;
    for (std::string line; !(line = m_server.WaitFor("got ", 300)).empty();)
    {
        std::istringstream got(line);
        std::string word, connection, code;
        got >> word >> connection >> code;
        codes.push_back(code);
    }
    for (const std::string& code : codes)
    {
        EXPECT_NE(std::to_string(GM_READY), code);
        EXPECT_NE(std::to_string(GM_KEEPALIVE), code);
        EXPECT_NE(std::to_string(GM_BOARD_UPDATE), code);
    }
}
}
