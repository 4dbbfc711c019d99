// The game's requests and notices against the table server: every request
// byte for byte as the server received it, the state gates, a spectator who
// sends nothing, and a whole round with two scripted seats.
#include "TileGameConnection.h"

#include "GameServerControl.h"
#include "GameTestSupport.h"
#include "NepConnection.h"
#include "NepMessage.h"
#include "TileGameHandler.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// Goes both into the Ruvo.ini that SetUp writes and onto the server's Listen line, so the two ends
// start from the same text.
const char SERVER_KEY[] = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
const int ROOM_ID = 3;
const int TABLE = 2;

// Runs the game's connection against a server driven by text commands. OpenTable has to come
// before Enter, since Enter needs the port that Listen returned.
class TileGameConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GAME_STATE is a global that the tests assign directly, so it is set here and again in
        // TearDown to keep one test's state out of the next.
        GAME_STATE = GAME_STATE_BEFORE_FIRST_ROUND;
        m_app.GetPaths().SetProgramFolderForTest(m_folder.Path().c_str());
        m_app.GetPaths().SetSystemFolderForTest(m_folder.Path().c_str());
        m_folder.Write("Ruvo.ini", std::string("[KEYS]\r\nServer=") + SERVER_KEY + "\r\n");
        m_targets.m_bKeepGameState = TRUE;
        m_app.GetTileHandler().SetTargets(&m_targets);
        ASSERT_TRUE(m_window.Make());
        m_app.m_pMainWnd = &m_window;
    }

    void TearDown() override
    {
        // Disconnecting comes before DropNotices: a notice queued after the queue had been emptied
        // would keep its memory and reach the next test's pump.
        Connection().Disconnect();
        DropNotices();
        m_app.GetTileHandler().SetTargets(nullptr);
        // The app is a fixture member declared before the window and the targets, so it outlives
        // both. Its pointers to them are cleared here while they still exist.
        m_app.m_pMainWnd = nullptr;
        m_window.DestroyWindow();
        GAME_STATE = GAME_STATE_BEFORE_FIRST_ROUND;
    }

    CTileGameConnection& Connection() { return m_app.GetTileConnection(); }

    // The table server's table with the given settings and scripted seats.
    void OpenTable(const std::string& settings, const std::vector<std::string>& commands)
    {
        // The first word is the key and the rest are the table's settings. The returned port is 0
        // when the server could not listen.
        m_nPort = m_server.Listen(std::string(SERVER_KEY) + " " + settings);
        ASSERT_NE(0, m_nPort);
        for (const std::string& command : commands)
            ASSERT_TRUE(m_server.Command(command)) << command;
    }

    // Connects and enters as the user of the fields, as start-up and the
    // frame do it.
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
        // Server messages are posted to this thread's queue, where PumpNotices picks them up. The
        // thread is named before Connect so that no early notice lacks a receiver.
        connection.SetNotifyThread(::GetCurrentThreadId());
        int proxyFailed = 0;
        ASSERT_TRUE(connection.Connect("", "127.0.0.1", m_nPort, &proxyFailed));
        CString error;
        int major = 0, minor = 0;
        ASSERT_TRUE(connection.CheckVersion(error, &major, &minor)) << static_cast<LPCSTR>(error);
        ASSERT_TRUE(connection.EnterTable(error)) << static_cast<LPCSTR>(error);
        // Waits until the server itself reports the entry, so that the commands a test sends next
        // meet a table that already has this user.
        ASSERT_FALSE(m_server.WaitFor("entered ").empty());
    }

    // Hands every server message that arrives to the game's handler, as the
    // frame does, until done holds.
    bool PumpNotices(const std::function<bool()>& done, DWORD timeoutMs = 15000)
    {
        DWORD start = ::GetTickCount();
        for (;;)
        {
            MSG message;
            while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            {
                // A message posted to a thread has no window, and DispatchMessage would drop it.
                // Such server messages are therefore taken out here and handed over by hand.
                if (message.message == WM_SERVER_MESSAGE && !message.hwnd)
                    Deliver(message.wParam, message.lParam);
                else
                {
                    ::TranslateMessage(&message);
                    ::DispatchMessageA(&message);
                }
            }
            // The condition is looked at after the queue has been drained and before the time
            // limit, so a notice that arrived late but is already handled still counts.
            if (done())
                return true;
            // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to
            // 0x100 it gives 0x200, which is 512 ms.
            if (::GetTickCount() - start > timeoutMs)
                return false;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
    }

    void DropNotices()
    {
        MSG message;
        while (::PeekMessageA(&message, nullptr, WM_SERVER_MESSAGE, WM_SERVER_MESSAGE, PM_REMOVE))
        {
            // The same test for a missing window as in PumpNotices: those messages carry the two
            // heap pointers that Free expects.
            if (!message.hwnd)
                Free(message.wParam, message.lParam);
        }
    }

    void Deliver(WPARAM wParam, LPARAM lParam)
    {
        NepMessage* message = reinterpret_cast<NepMessage*>(lParam);
        int code = message->header.code;
        // Codes 1 and 2 are neither recorded nor dispatched, but their memory is still freed
        // below.
        if (code != 1 && code != 2)
        {
            m_codes.push_back(code);
            m_app.GetTileHandler().Dispatch(code, message->data, message->length);
        }
        // The payload is gone after this, so whatever the handler or the targets want to keep must
        // be copied during Dispatch.
        Free(wParam, lParam);
    }

    // The receiver of a notice owns both blocks. The payload is released first, because the
    // message holds the pointer to it.
    static void Free(WPARAM wParam, LPARAM lParam)
    {
        NepMessage* message = reinterpret_cast<NepMessage*>(lParam);
        NepFreeMessageData(message);
        delete message;
        delete reinterpret_cast<NepMessageInfo*>(wParam);
    }

    // What the server received of code from the local seat, as hex payloads.
    // A request that waits for its reply goes first: the server reads a
    // connection's requests in order, so everything sent before it is there.
    std::vector<std::string> Received(int code)
    {
        std::vector<std::string> payloads;
        Connection().QueryPlaying();
        if (!m_server.Command("received seat:" + std::to_string(m_app.GetSeat()) + " " + std::to_string(code)))
            return payloads;
        // The server sends no count, so the list ends at the first 200 ms without a line. A code
        // that was never received costs one such wait.
        for (std::string line; !(line = m_server.WaitFor("got ", 200)).empty();)
        {
            std::istringstream words(line);
            std::string got, connection, gotCode, messageId, replyExpected, data;
            words >> got >> connection >> gotCode >> messageId >> replyExpected >> data;
            // Keeps the reply flag and the hex data: a request that expects no reply and carries
            // only the header becomes "0 " and the header's digits.
            payloads.push_back(replyExpected + " " + data);
        }
        return payloads;
    }

    // The header the server should have seen, in the order user, room, table, seat. After
    // Enter(1001, 0, 0) that is 1001, 3, 2, 0.
    RequestHeader LocalHeader() const
    {
        return RequestHeader{m_app.GetUserId(), m_app.GetRoomId(), m_app.GetTable(), m_app.GetSeat()};
    }

    // The codes are not cleared during a test, so this stays true from the first arrival on and
    // cannot tell a second notice from the first.
    bool Seen(int code) const { return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end(); }

    CTestFolder m_folder;
    CTestTileGameApp m_app;
    CTestMainWindow m_window;
    CRecordingTargets m_targets;
    CGameServerControl m_server{"tableserver.state"};
    int m_nPort = 0;
    std::vector<int> m_codes;
};

CArray<BoardChange, const BoardChange&> Changes(std::initializer_list<BoardChange> list)
{
    CArray<BoardChange, const BoardChange&> changes;
    for (const BoardChange& change : list)
        changes.Add(change);
    return changes;
}
}

TEST_F(TileGameConnectionTest, RequestsGoOutByteForByteAndOnlyWhileTheirStateAllows)
{
    OpenTable("clock=manual", {});
    Enter(1001, 0, 0);
    CArray<BoardChange, const BoardChange&> changes = Changes({{0, 4, -1}, {0, 5, -1}, {6, 7, 2}});

    // Before the first round: ready and keep-alive go out, out and updates do not.
    EXPECT_FALSE(Connection().SendPlayerOut());
    EXPECT_FALSE(Connection().SendBoardUpdate(changes, 60, 388));
    EXPECT_TRUE(Connection().SendKeepAlive());
    EXPECT_TRUE(Connection().SendGameReady());
    std::string header = ToHex(BuildHeaderRequest(LocalHeader()));
    EXPECT_EQ(std::vector<std::string>({"0 " + header}), Received(GM_KEEPALIVE));
    // Ready is the header followed by 32 hex zeros, which is 16 zero bytes.
    EXPECT_EQ(std::vector<std::string>({"0 " + header + std::string(32, '0')}), Received(GM_READY));
    // The false results above show what the caller was told; the empty lists show that nothing
    // reached the server either.
    EXPECT_TRUE(Received(GM_PLAYER_OUT).empty());
    EXPECT_TRUE(Received(GM_BOARD_UPDATE).empty());

    // While a round runs.
    GAME_STATE = GAME_STATE_PLAYING;
    EXPECT_FALSE(Connection().SendBoardUpdate(Changes({}), 60, 388)) << "no update without changes";
    EXPECT_TRUE(Connection().SendBoardUpdate(changes, 60, 388));
    std::vector<BYTE> update = BuildBoardUpdate(LocalHeader(), changes.GetData(), 3, 60, 388);
    // 64 bytes are 16 for the header, 12 for count, progress and offset, and 3 changes of 12 bytes
    // each.
    EXPECT_EQ(64u, update.size());
    EXPECT_EQ(std::vector<std::string>({"0 " + ToHex(update)}), Received(GM_BOARD_UPDATE));
    EXPECT_TRUE(Connection().SendPlayerOut());
    EXPECT_EQ(std::vector<std::string>({"0 " + header}), Received(GM_PLAYER_OUT));

    // After the round.
    GAME_STATE = GAME_STATE_ENDED;
    EXPECT_FALSE(Connection().SendPlayerOut());
    EXPECT_FALSE(Connection().SendBoardUpdate(changes, 60, 388));
    EXPECT_TRUE(Connection().SendKeepAlive());
    // The server's list covers the whole connection, so the two entries are the keep-alive from
    // before the round and the one just sent.
    EXPECT_EQ(2u, Received(GM_KEEPALIVE).size());
    EXPECT_EQ("", m_server.WaitFor("bad ", 300)) << "the server found every request well formed";
}

TEST_F(TileGameConnectionTest, ASpectatorSendsNoGameRequest)
{
    // None of the scripted seats is ready, so no round starts by itself and the loop below alone
    // sets the state.
    OpenTable("clock=manual", {"bot 0 1001 ready=0", "bot 1 1002 ready=0", "bot 2 1003 ready=0"});
    Enter(2001, 1, 1);
    ASSERT_TRUE(m_app.IsSpectator());
    // Each request is tried in all three states, so a refusal cannot come from the state gate
    // alone: ready and keep-alive would pass before the round.
    for (int state : {GAME_STATE_BEFORE_FIRST_ROUND, GAME_STATE_PLAYING, GAME_STATE_ENDED})
    {
        GAME_STATE = state;
        EXPECT_FALSE(Connection().SendGameReady()) << state;
        EXPECT_FALSE(Connection().SendKeepAlive()) << state;
        EXPECT_FALSE(Connection().SendPlayerOut()) << state;
        EXPECT_FALSE(Connection().SendBoardUpdate(Changes({{1, 1, 1}}), 0, 388)) << state;
    }
    Connection().QueryPlaying();    // everything sent before it has arrived
    // Asks by user, not by seat, because seat 1 also belongs to the scripted user 1002.
    ASSERT_TRUE(m_server.Command("received user:2001"));
    std::vector<std::string> codes;
    for (std::string line; !(line = m_server.WaitFor("got ", 200)).empty();)
    {
        std::istringstream words(line);
        std::string got, connection, code;
        words >> got >> connection >> code;
        codes.push_back(code);
    }
    EXPECT_EQ(std::vector<std::string>({"201001", "200110", "201130"}), codes)
        << "the version check, entering and the query only";
}

TEST_F(TileGameConnectionTest, AnEmptyEnterReplyLeavesTheSnapshotAlone)
{
    // Points into the app's own table data, so what StoreTableData writes can be read through it.
    // No server is needed here.
    BYTE* snapshot = m_app.GetTableData();
    snapshot[0] = 0x5a;
    Connection().StoreTableData("", 0);
    EXPECT_EQ(0x5a, snapshot[0]);
    // The reply is 100 bytes longer than the snapshot. The first and last byte of the snapshot are
    // checked to show that it was filled to its end.
    std::vector<BYTE> data(sizeof(TableSnapshot) + 100, 0x11);
    Connection().StoreTableData(data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(0x11, snapshot[0]);
    EXPECT_EQ(0x11, snapshot[sizeof(TableSnapshot) - 1]);
}

TEST_F(TileGameConnectionTest, ARoundWithTwoScriptedSeatsRunsToItsEnd)
{
    OpenTable("clock=manual seeds=777 base=10", {"bot 1 1002 ready=1", "bot 2 1003 ready=1"});
    Enter(1001, 0, 0);
    ASSERT_TRUE(PumpNotices([this] { return m_targets.Has("ready 0 1") && m_targets.Has("ready 1 1"); }))
        << "the scripted seats were ready before the entry";
    EXPECT_TRUE(m_targets.Has("chat [<c=255>bob</c>]准备好了\r\n"));

    // With seats 1 and 2 already ready, this is the third ready and it starts the round.
    ASSERT_TRUE(Connection().SendGameReady());
    ASSERT_TRUE(PumpNotices([this] { return m_targets.Has("start seed 777"); }));
    EXPECT_EQ(GAME_STATE_PLAYING, GAME_STATE);

    // Our board: the first two tiles of column 0 cleared.
    ASSERT_TRUE(Connection().SendBoardUpdate(Changes({{0, 4, -1}, {0, 5, -1}}), 60, 388));
    // The clock is manual, so the test steps it to make the scripted seat play.
    ASSERT_TRUE(m_server.Command("step 1"));
    ASSERT_TRUE(PumpNotices([this] { return Seen(GM_BOARD_UPDATE); })) << "the scripted seat's update is relayed";
    ASSERT_TRUE(m_server.Command("state"));
    std::string seat0 = m_server.WaitFor("seat 0 1001 client ");
    ASSERT_GT(seat0.size(), 7u);
    // The tail is nine characters long and ends in the progress 60 and offset 388 that were just
    // sent.
    EXPECT_EQ(" 0 60 388", seat0.substr(seat0.size() - 9)) << seat0 << ": the server applied the update";

    ASSERT_TRUE(Connection().SendPlayerOut());
    // Waiting for this line fixes the order: seat 0 is out before the clock moves on, then seat 1,
    // which leaves seat 2 as the winner.
    ASSERT_FALSE(m_server.WaitFor("out 0").empty());
    // The first scripted seat goes out too: one seat is left and the round ends.
    ASSERT_TRUE(m_server.Command("step 1 30"));
    ASSERT_TRUE(PumpNotices([this] { return Seen(GM_GAME_END); }));
    EXPECT_TRUE(m_targets.Has("out 0 1")) << "seat 1 shown out on view 0";
    EXPECT_TRUE(m_targets.Has("end winner 2"));
    EXPECT_TRUE(m_targets.Has("player list 3"));
    EXPECT_EQ(GAME_STATE_ENDED, GAME_STATE);
    EXPECT_FALSE(Connection().SendPlayerOut()) << "the round has ended";
    EXPECT_EQ("", m_server.WaitFor("bad ", 300));
}

TEST_F(TileGameConnectionTest, EnteringARunningRoundKeepsItsSnapshot)
{
    OpenTable("clock=manual seeds=99", {"bot 0 1001 ready=1", "bot 1 1002 ready=1", "bot 2 1003 ready=1"});
    // Three ready seats start the round without the local player. The test waits for it, so that
    // the entry meets a running round.
    ASSERT_FALSE(m_server.WaitFor("round ").empty());
    ASSERT_TRUE(m_server.Command("step 0 2"));
    // The same user and seat as the first scripted one, so this entry is a return to a seat
    // already in play.
    Enter(1001, 0, 0);
    EXPECT_TRUE(m_app.IsResumeGame()) << "a player takes the round up again";
    ASSERT_TRUE(m_server.Command("snapshot 0"));
    std::string line = m_server.WaitFor("snapshot ");
    // "snapshot " is 9 characters, and each byte of the snapshot takes two hex digits.
    ASSERT_EQ(9u + 2 * sizeof(TableSnapshot), line.size()) << line.substr(0, 40);
    const BYTE* stored = m_app.GetTableData();
    EXPECT_EQ(line.substr(9), ToHex(std::vector<BYTE>(stored, stored + sizeof(TableSnapshot))));
    const TableSnapshot& snapshot = m_app.GetTableSnapshot();
    EXPECT_EQ(0, snapshot.outFlags[0]);
    // The board moves in whole cells of 58 from 388, so an offset of 330 would pass and 340 would
    // not.
    EXPECT_EQ(0, (388 - snapshot.offset) % 58) << snapshot.offset;
}

TEST_F(TileGameConnectionTest, ASpectatorOfARunningRoundGetsItsSnapshotButNoResume)
{
    OpenTable("clock=manual seeds=99", {"bot 0 1001 ready=1", "bot 1 1002 ready=1", "bot 2 1003 ready=1"});
    ASSERT_FALSE(m_server.WaitFor("round ").empty());
    Enter(2001, 1, 1);
    EXPECT_FALSE(m_app.IsResumeGame());
    // Seat 1 is the one the spectator entered at, so its snapshot is the one to compare.
    ASSERT_TRUE(m_server.Command("snapshot 1"));
    std::string line = m_server.WaitFor("snapshot ");
    const BYTE* stored = m_app.GetTableData();
    EXPECT_EQ(line.substr(9), ToHex(std::vector<BYTE>(stored, stored + sizeof(TableSnapshot))));
}
