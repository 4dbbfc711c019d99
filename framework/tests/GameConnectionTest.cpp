// The game-server connection against the loopback table server, which
// checks every request byte by byte; the payloads expected here are written
// out from the layout tables.
#include "GameConnection.h"

#include "AppTestSupport.h"
#include "DeliveryRecorder.h"
#include "GameApp.h"
#include "GameServerControl.h"
#include "MachineId.h"
#include "NepLog.h"
#include "TestHex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// 32 hex digits, so 16 bytes. SetUp writes the same text to the game's settings and passes it to
// the table server, so both ends use one key.
const char KEY_HEX[] = "2b7e151628aed2a6abf7158809cf4f3c";
// 18 characters; requests carry it padded with zeros to 32 bytes.
const char MACHINE[] = "00163e5a7f01c0ffee";
// The size the application reports for its table buffer; longer table data has to be cut to it.
const int SNAPSHOT_SIZE = 1316;
const int GUARD_SIZE = 64;

// GBK texts of the result table.
const char NO_SPECTATOR_SEAT[] = "\xC3\xBB\xD3\xD0\xBF\xD5\xD3\xE0\xB5\xC4\xC5\xD4\xB9\xDB\xCE\xBB\xD6\xC3\xA1\xA3";
const char OBJECT_NOT_FOUND[] = "\xB6\xD4\xCF\xF3\xB2\xBB\xB4\xE6\xD4\xDA\xA1\xA3";
const char OBJECT_EXISTS[] = "\xB6\xD4\xCF\xF3\xD2\xD1\xB4\xE6\xD4\xDA\xA1\xA3";
const char ENTER_FAILED[] = "\xBD\xF8\xC8\xEB\xD3\xCE\xCF\xB7\xCA\xA7\xB0\xDC\xA3\xAC\xC7\xEB\xD6\xD8\xD0\xC2\xBF\xAA\xCA\xBC\xA1\xA3";
const char NOT_READY[] = "\xD3\xCE\xCF\xB7\xBB\xB9\xC3\xBB\xD3\xD0\xD7\xBC\xB1\xB8\xBA\xC3,\xC7\xEB\xC9\xD4\xBA\xF2\xD4\xD9\xC5\xD4\xB9\xDB\xA1\xA3";
const char AUTH_FAILED[] = "\xD3\xC3\xBB\xA7\xC8\xCF\xD6\xA4\xCA\xA7\xB0\xDC\xA1\xA3";
const char TIMEOUT[] = "\xC7\xEB\xC7\xF3\xB4\xA6\xC0\xED\xB3\xAC\xCA\xB1\xA1\xA3";
const char DISCONNECTED[] = "\xD3\xEB\xB7\xFE\xCE\xF1\xC6\xF7\xC1\xAC\xBD\xD3\xD2\xD1\xBE\xAD\xB6\xCF\xBF\xAA\xA1\xA3";
const char SERVER_BUSY[] = "\xB7\xFE\xCE\xF1\xC6\xF7\xB7\xB1\xC3\xA6\xA3\xAC\xC7\xEB\xC9\xD4\xBA\xF2\xD4\xD9\xCA\xD4\xA1\xA3";
const char TOO_OLD[] = "\xC4\xFA\xB5\xC4\xD3\xCE\xCF\xB7\xB3\xCC\xD0\xF2\xCC\xAB\xBE\xC9\xC1\xCB,\xB1\xD8\xD0\xEB\xCF\xC2\xD4\xD8\xD0\xC2"
                       "\xB5\xC4\xB3\xCC\xD0\xF2\xB2\xC5\xC4\xDC\xCD\xE6\xD3\xCE\xCF\xB7\xA1\xA3";
const char UPDATING[] = "\xB7\xFE\xCE\xF1\xD5\xFD\xD4\xDA\xB8\xFC\xD0\xC2\xD6\xD0\xA3\xAC\xC7\xEB\xC9\xD4\xBA\xF2\xD4\xD9\xCA\xD4\xA1\xA3";
const char NEEDS_UPDATE[] = "\xC4\xFA\xB5\xC4\xD3\xCE\xCF\xB7\xB3\xCC\xD0\xF2\xD0\xE8\xD2\xAA\xB8\xFC\xD0\xC2\xA1\xA3";
// 进入游戏失败（错误代码123456），请重新开始。
const char UNKNOWN_ENTER_RESULT[] = "\xBD\xF8\xC8\xEB\xD3\xCE\xCF\xB7\xCA\xA7\xB0\xDC\xA3\xA8\xB4\xED\xCE\xF3\xB4\xFA\xC2\xEB"
                                    "123456\xA3\xA9\xA3\xAC\xC7\xEB\xD6\xD8\xD0\xC2\xBF\xAA\xCA\xBC\xA1\xA3";

// Reads two digits per byte, so "0102" gives 1 and 2. A last single digit is dropped, and writing
// the test as i + 1 < size keeps an empty text from underflowing. A pair that does not begin with
// a hex digit makes std::stoi throw.
std::vector<BYTE> FromHex(const std::string& hex)
{
    std::vector<BYTE> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The file holds pairs of a name and hex digits separated by white space. An unreadable file or an
// unknown name gives an empty vector, which Join checks for.
std::vector<BYTE> TableCase(const std::string& wanted)
{
    std::ifstream file(TABLE_CASES_FILE);
    std::string name, hex;
    while (file >> name >> hex)
    {
        if (name == wanted)
            return FromHex(hex);
    }
    return {};
}

// Reports no network adapter, so the machine text expected in the requests cannot depend on the
// computer that runs the tests.
int NoAdapters(BYTE*, int)
{
    return 0;
}

// Little-endian words and zero-padded texts, as the layout tables give them.
struct Bytes
{
    std::string bytes;
    // The shift is done on the unsigned value, so negative numbers come out in two's complement:
    // -1 gives FF FF FF FF, and 1002 gives EA 03 00 00. Returning the object lets a layout be
    // written as one chain.
    Bytes& Word(int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
        return *this;
    }
    // Cuts first and pads afterwards, and adds no closing zero of its own: 100 characters in a
    // field of 61 fill all 61 bytes. A layout that needs a terminator adds it with Zeros.
    Bytes& Text(const std::string& text, size_t size)
    {
        std::string field = text.substr(0, size);
        field.resize(size, '\0');
        bytes += field;
        return *this;
    }
    Bytes& Zeros(size_t size)
    {
        bytes.append(size, '\0');
        return *this;
    }
};

// The application a game builds, with a table snapshot buffer followed by a
// guard that nothing may write.
class CConnTestApp : public CGameApp
{
public:
    // The name leads to ConnTest.ini, which SetUp writes. The 3 and 1 are the client's version,
    // which the version check compares with the server's.
    CConnTestApp() : CGameApp("ConnTest", 21325, 3, 1)
    {
        std::memset(m_buffer, 0xEE, sizeof(m_buffer));
    }
    CGameConnection* GetConnection() override { return m_pConnection; }
    BYTE* GetTableData() override { return m_buffer; }
    // Reports 1316 although the array has 1380 bytes, so a write beyond the reported size lands in
    // the 64 guard bytes, where it can be seen.
    int GetTableDataSize() override { return SNAPSHOT_SIZE; }

    // Looks at bytes 1316 to 1379. A stray byte that is itself 0xEE would go unnoticed, so test
    // data uses other values.
    bool GuardIntact() const
    {
        for (int i = SNAPSHOT_SIZE; i < SNAPSHOT_SIZE + GUARD_SIZE; ++i)
        {
            if (m_buffer[i] != 0xEE)
                return false;
        }
        return true;
    }

    // Not owned. It has to point to a living connection whenever the application may ask for one,
    // so a test that swaps it must put it back.
    CGameConnection* m_pConnection = nullptr;
    BYTE m_buffer[SNAPSHOT_SIZE + GUARD_SIZE];
};

// Records the time-out of every Transact before it runs.
class CTimeoutRecordingConnection : public CGameConnection
{
public:
    CTimeoutRecordingConnection() : CGameConnection(nullptr, 0, 0, 0) {}
    BOOL Transact(const NepMessageInfo& info, const NepMessage& request, NepMessage& reply, int& timedOut,
                  DWORD timeoutMs, DWORD cipherFlags, DWORD compressFlags, BOOL crcFlag, LPCSTR host,
                  int port) override
    {
        // Keyed by request code, so a repeated code keeps only its latest time-out. The call then
        // goes on to the real exchange, and the replies stay genuine.
        m_timeouts[request.header.code] = timeoutMs;
        return CGameConnection::Transact(info, request, reply, timedOut, timeoutMs, cipherFlags, compressFlags,
                                         crcFlag, host, port);
    }
    std::map<int, DWORD> m_timeouts;
};

std::vector<std::string> g_logged;
// Guards g_logged, since a line may be logged on a thread other than the test's.
std::mutex g_logLock;
void RecordLog(const char* text)
{
    std::lock_guard<std::mutex> lock(g_logLock);
    g_logged.push_back(text);
}

class GameConnectionTest : public ::testing::Test
{
protected:
    GameConnectionTest() : m_server("tableserver.state") {}

    void SetUp() override
    {
        // The fixture's connection is the one the application hands out; the tests then act on
        // m_connection directly.
        m_app.m_pConnection = &m_connection;
        m_folder.Write("ConnTest.ini", std::string("[KEYS]\r\nServer=") + KEY_HEX + "\r\n");
        m_folder.Write("vemo.ini", "[SYSTEM]\r\nExePath=" + m_folder.Path() + "Plaza.exe\r\nUniqueID=" + MACHINE +
                                       "\r\n");
        // Both folders are the test folder, so the settings files written above, and the Plaza.ini
        // that the proxy tests add, are looked up there and not on the computer.
        m_app.GetPaths().SetProgramFolderForTest(m_folder.Path().c_str());
        m_app.GetPaths().SetSystemFolderForTest(m_folder.Path().c_str());
        SetAdapterReader(NoAdapters);
        // Listen gives the port, or 0 on failure. Game 7, room 3 and table 2 must match the
        // numbers in Join's command line and in Header.
        m_port = m_server.Listen(std::string(KEY_HEX) + " game=7 room=3 table=2");
        ASSERT_NE(0, m_port) << "the table server";
    }
    void TearDown() override
    {
        m_connection.Disconnect();
        SetAdapterReader(nullptr);
    }

    // The lobby's fields for user at seat, and the table data of the "full" case.
    void Join(int userId, int seat, int spectator)
    {
        std::string line = "7|127.0.0.1|3|0|5|" + std::to_string(userId) + "|2|" + std::to_string(seat) + "|" +
                           std::to_string(spectator) + "|0|Title|" + std::to_string(m_port);
        ASSERT_TRUE(m_app.ParseLobbyCommandLine(line.c_str()));
        // The table data must hold the user named in the command line, because EnterTable
        // otherwise fails before it sends anything.
        std::vector<BYTE> table = TableCase("full");
        ASSERT_FALSE(table.empty());
        ASSERT_TRUE(m_app.SetTableEntryData(table.data(), static_cast<int>(table.size())));
    }
    // The order matters: without a usable key Connect fails. The proxy settings are read anew each
    // time, so a test changes the route by writing Plaza.ini before this call.
    void Connect()
    {
        m_connection.ReadProxySettings(m_app.GetLobbyIniPath());
        m_connection.SetCipherKey();
        m_connection.SetNotifyThread(m_recorder.ThreadId());
        int proxyFailed = 0;
        ASSERT_TRUE(m_connection.Connect("", "127.0.0.1", m_port, &proxyFailed));
        EXPECT_EQ(0, proxyFailed);
    }
    void JoinAndEnter(int userId, int seat, int spectator)
    {
        Join(userId, seat, spectator);
        Connect();
        CString error;
        ASSERT_TRUE(m_connection.EnterTable(error)) << static_cast<LPCSTR>(error);
    }
    // The payload of the next request of code the server received.
    std::string Received(int code)
    {
        // The payload is the last word of the server's line, in hex, or "-" when the request had
        // none. If no line came, "(none)" is returned, which equals neither. Each call takes the
        // next matching request, so two requests of one code are checked in the order they were
        // sent.
        std::string line = m_server.WaitFor("request 1 " + std::to_string(code) + " ");
        size_t last = line.find_last_of(' ');
        return last == std::string::npos ? "(none)" : line.substr(last + 1);
    }
    std::string Machine() const { return Bytes().Text(MACHINE, 32).bytes; }
    // The 16 bytes that begin most table requests: user, room 3, table 2 and seat.
    Bytes Header(int userId, int seat) const
    {
        Bytes bytes;
        bytes.Word(userId).Word(3).Word(2).Word(seat);
        return bytes;
    }
    // Belongs at the end of a test. The first wait gives late complaints 300 ms to come in; the
    // second needs no time of its own, as that span has already passed.
    void ExpectNoFault()
    {
        EXPECT_EQ("", m_server.WaitFor("bad ", 300));
        EXPECT_EQ("", m_server.WaitFor("error ", 0));
    }

    CConnTestApp m_app;
    CGameConnection m_connection{nullptr, 0, 0, 0};
    CTestFolder m_folder;
    CGameServerControl m_server;
    CDeliveryRecorder m_recorder;
    int m_port = 0;
};

struct VersionRow
{
    const char* name;
    const char* answer;         // a server setting or an answer line
    BOOL ok;
    const char* text;
    int major;                  // what the outputs hold afterwards
    int minor;
};

TEST_F(GameConnectionTest, TheVersionCheckComparesTheServersVersionWithTheClients)
{
    // The client is 3.1 and the major number decides first. Only the part that is newer is handed
    // out: 4.0 sets major to 4 and leaves minor, 3.2 sets minor to 2 and leaves major. A reply
    // needs two 4-byte words: 7 bytes fail, 8 bytes holding 3 and 1 pass, and so do 9 with a
    // surplus byte.
    const VersionRow rows[] = {
        {"the same version", "set version=3.1", TRUE, "unchanged", 0, 0},
        {"a newer major version", "set version=4.0", FALSE, TOO_OLD, 4, 0},
        {"an older major version", "set version=2.9", FALSE, UPDATING, 0, 0},
        {"an older minor version", "set version=3.0", FALSE, UPDATING, 0, 0},
        {"a newer minor version", "set version=3.2", FALSE, NEEDS_UPDATE, 0, 2},
        {"a reply without data", "answer 201001 0 - once", FALSE, SERVER_BUSY, 0, 0},
        {"a reply of 7 bytes", "answer 201001 0 03000000010000 once", FALSE, SERVER_BUSY, 0, 0},
        {"a reply of 8 bytes", "answer 201001 0 0300000001000000 once", TRUE, "unchanged", 0, 0},
        {"a result code is not looked at", "answer 201001 1000 030000000100000000 once", TRUE, "unchanged", 0, 0},
    };
    Join(1001, 0, 0);
    Connect();
    for (const VersionRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(m_server.Command(row.answer));
        // A preset text, so that a successful check is seen to leave the caller's string alone;
        // the zeros below do the same for the numbers.
        CString error("unchanged");
        int major = 0, minor = 0;
        EXPECT_EQ(row.ok, m_connection.CheckVersion(error, &major, &minor));
        EXPECT_STREQ(row.text, error) << "the text";
        EXPECT_EQ(row.major, major);
        EXPECT_EQ(row.minor, minor);
        // Also takes the request off the server's record, so the next row is compared with its own
        // request.
        EXPECT_EQ("-", Received(201001)) << "one request each, without payload";
    }
    ExpectNoFault();
}

struct EnterRow
{
    const char* name;
    const char* answer;         // null: the table's own answer
    int userId, seat, spectator;
    BOOL ok;
    const char* text;
    BOOL resume;
    int stored;                 // bytes of the snapshot buffer written
};

TEST_F(GameConnectionTest, EnteringTheTableByTheResultOfItsReply)
{
    // Filled with letters other than the 0xEE marker, so that the stored bytes can be counted
    // afterwards.
    const std::string snapshot(SNAPSHOT_SIZE, 'S');
    const std::string oversized(2000, 'X');
    const std::string snapshotAnswer = "answer 200110 200500 " + Hex(snapshot) + " once";
    const std::string oversizedAnswer = "answer 200110 200500 " + Hex(oversized) + " once";
    // User 1001 enters seat 0 as a player, user 2001 seat 1 as a spectator. Table data is stored
    // for both, but only the player is marked as resuming. Two different codes, 210060 and 210070,
    // lead to the same text, and a code without a text of its own is written into the message.
    const EnterRow rows[] = {
        {"a player without table data", nullptr, 1001, 0, 0, TRUE, "", FALSE, 0},
        {"a player with table data resumes", snapshotAnswer.c_str(), 1001, 0, 0, TRUE, "", TRUE, SNAPSHOT_SIZE},
        {"a spectator with table data does not resume", snapshotAnswer.c_str(), 2001, 1, 1, TRUE, "", FALSE,
         SNAPSHOT_SIZE},
        {"2000 bytes fill the buffer and no more", oversizedAnswer.c_str(), 1001, 0, 0, TRUE, "", TRUE, SNAPSHOT_SIZE},
        {"no spectator seat", "answer 200110 210020 - once", 2001, 1, 1, FALSE, NO_SPECTATOR_SEAT, FALSE, 0},
        {"object exists", "answer 200110 1001 - once", 1001, 0, 0, FALSE, OBJECT_EXISTS, FALSE, 0},
        {"not ready", "answer 200110 210010 - once", 2001, 1, 1, FALSE, NOT_READY, FALSE, 0},
        {"authentication", "answer 200110 210008 - once", 1001, 0, 0, FALSE, AUTH_FAILED, FALSE, 0},
        {"enter failed", "answer 200110 210060 - once", 1001, 0, 0, FALSE, ENTER_FAILED, FALSE, 0},
        {"enter rejected", "answer 200110 210070 - once", 1001, 0, 0, FALSE, ENTER_FAILED, FALSE, 0},
        {"an unknown result names its code", "answer 200110 123456 - once", 1001, 0, 0, FALSE, UNKNOWN_ENTER_RESULT,
         FALSE, 0},
    };
    for (const EnterRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::memset(m_app.m_buffer, 0xEE, sizeof(m_app.m_buffer));
        // Set to the opposite of what is expected, so the check passes only if EnterTable really
        // assigns the flag.
        m_app.SetResumeGame(!row.resume);
        Join(row.userId, row.seat, row.spectator);
        Connect();
        if (row.answer)
        {
            ASSERT_TRUE(m_server.Command(row.answer));
        }
        CString error;
        EXPECT_EQ(row.ok, m_connection.EnterTable(error));
        EXPECT_STREQ(row.text, error);
        // The flag is looked at only after success; a failed entry makes no promise about it.
        if (row.ok)
        {
            EXPECT_EQ(row.resume, m_app.IsResumeGame());
        }
        // Counts the bytes from the start that no longer hold the marker: 0 if nothing was stored,
        // 1316 if the buffer was filled.
        int stored = 0;
        while (stored < SNAPSHOT_SIZE && m_app.m_buffer[stored] != 0xEE)
            ++stored;
        EXPECT_EQ(row.stored, stored);
        EXPECT_TRUE(m_app.GuardIntact());
        // The table forgets the entrant with its connection.
        m_connection.Disconnect();
        // The server notices the disconnect on its own time. Without this wait the next row could
        // enter while the previous entrant still holds the seat.
        m_server.WaitFor("closed ");
    }
    ExpectNoFault();
}

TEST_F(GameConnectionTest, TheEnterRequestCarriesTheLocalRecordAndTheRoomsWords)
{
    Join(1001, 0, 0);
    Connect();
    CString error;
    ASSERT_TRUE(m_connection.EnterTable(error));
    // alice of the table data: flags 0, score 120, silver 500, record 20;
    // room flags 0x14 and the echoed words 12, 11, 13, 14, 15, 16.
    Bytes expected;
    // The whole request is 208 bytes: six words and the 32-byte machine text make 56, four words
    // of the user's record bring it to 72, eight words of the room to 104, and 104 zeros follow.
    expected.Word(1001).Word(0).Word(7).Word(3).Word(2).Word(0).Text(MACHINE, 32).Word(0).Word(120).Word(500).Word(20);
    expected.Word(0).Word(0x14).Word(12).Word(11).Word(13).Word(14).Word(15).Word(16).Zeros(104);
    EXPECT_EQ(Hex(expected.bytes), Received(200110));
    EXPECT_NE("", m_server.WaitFor("entered 1 1001 0 0 200500"));
    ExpectNoFault();
}

TEST_F(GameConnectionTest, AUserMissingFromTheTableDataSendsNothing)
{
    // Supplies valid table data first; the second command line then changes only the user, so the
    // lookup is the one thing that can fail.
    Join(1001, 0, 0);
    Connect();
    // The command line names a user whom the table data does not hold.
    ASSERT_TRUE(m_app.ParseLobbyCommandLine(
        ("7|127.0.0.1|3|0|5|4242|2|0|0|0|Title|" + std::to_string(m_port)).c_str()));
    CString error;
    EXPECT_FALSE(m_connection.EnterTable(error));
    EXPECT_STREQ(OBJECT_NOT_FOUND, error);
    // Nothing may arrive within 300 ms, which shows that the error was found before sending and is
    // not the server's answer.
    EXPECT_EQ("", m_server.WaitFor("request ", 300));
}

TEST_F(GameConnectionTest, ResumingARunningRoundStoresTheTablesSnapshot)
{
    // The snapshot asked for further down must still equal the one that entering delivers a moment
    // later, so the round must not move on by itself in between.
    ASSERT_TRUE(m_server.Command("set clock=manual"));
    // Users 1002 and 1003 are already ready at the other seats, so the ready of user 1001 is what
    // starts the round.
    ASSERT_TRUE(m_server.Command("bot 1 1002 ready=1"));
    ASSERT_TRUE(m_server.Command("bot 2 1003 ready=1"));
    JoinAndEnter(1001, 0, 0);
    EXPECT_FALSE(m_app.IsResumeGame()) << "no round ran yet";
    CString error("x");
    ASSERT_TRUE(m_connection.SendReady(error));
    EXPECT_TRUE(error.IsEmpty());
    ASSERT_NE("", m_server.WaitFor("round "));
    EXPECT_TRUE(m_connection.QueryPlaying());

    // The restarted client enters again and gets the round's state.
    m_connection.Disconnect();
    // The snapshot is requested only once the server has marked the player as away, because that
    // is the state the returning client meets.
    ASSERT_NE("", m_server.WaitFor("away "));
    ASSERT_TRUE(m_server.Command("snapshot 0"));
    std::string line = m_server.WaitFor("snapshot ");
    // The word "snapshot" and its blank take 9 characters and each byte two hex digits, so the
    // line has 9 + 2632 = 2641; the digits start at position 9.
    ASSERT_EQ(9u + 2 * SNAPSHOT_SIZE, line.size());
    Connect();
    ASSERT_TRUE(m_connection.EnterTable(error)) << static_cast<LPCSTR>(error);
    EXPECT_TRUE(m_app.IsResumeGame());
    EXPECT_EQ(line.substr(9), Hex(std::string(reinterpret_cast<char*>(m_app.m_buffer), SNAPSHOT_SIZE)));
    EXPECT_TRUE(m_app.GuardIntact());
}

TEST_F(GameConnectionTest, EveryTableRequestIsLaidOutAsItsTableGivesIt)
{
    JoinAndEnter(1001, 0, 0);
    Received(200110);
    std::string chat(100, 'c');
    ASSERT_TRUE(m_connection.SendChat(chat.c_str()));
    // 30 double-byte characters: the 61st byte would split the last one.
    std::string wide;
    // 31 characters of two bytes are 62 bytes. The chat field takes at most 61, which would leave
    // half a character, so 60 are expected.
    for (int i = 0; i < 31; ++i)
        wide += "\xD6\xD0";
    ASSERT_TRUE(m_connection.SendChat(wide.c_str()));
    ASSERT_TRUE(m_connection.SendCall(1002));
    // Sent although nobody at the table has this number; the seat word then holds -1.
    ASSERT_TRUE(m_connection.SendCall(9999));
    ASSERT_TRUE(m_connection.SendUserRequest(1003));
    CString error;
    ASSERT_TRUE(m_connection.SendReady(error));
    EXPECT_FALSE(m_connection.QueryPlaying());
    EXPECT_TRUE(m_connection.FetchTableData());
    ASSERT_TRUE(m_connection.LeaveTable(1002, 1));
    ASSERT_TRUE(m_connection.LeaveTable(1001, 0));

    const std::string header = Header(1001, 0).bytes;
    // 16 bytes of header, 32 of machine text, 61 of chat, one closing zero and 18 more zeros make
    // 128. The next check has 60 and 2 in place of 61 and 1, so the size stays the same.
    EXPECT_EQ(Hex(header + Machine() + Bytes().Text(chat, 61).Zeros(1 + 18).bytes), Received(201210));
    EXPECT_EQ(Hex(header + Machine() + Bytes().Text(wide, 60).Zeros(2 + 18).bytes), Received(201210));
    EXPECT_EQ(Hex(header + Bytes().Word(1002).Word(1).Zeros(16).bytes), Received(201200));
    EXPECT_EQ(Hex(header + Bytes().Word(9999).Word(-1).Zeros(16).bytes), Received(201200)) << "not at the table";
    EXPECT_EQ(Hex(header + Bytes().Word(1003).Zeros(16).bytes), Received(201180));
    EXPECT_EQ(Hex(header + Bytes().Zeros(16).bytes), Received(201160));
    EXPECT_EQ(Hex(header + Bytes().Zeros(16).bytes), Received(201130));
    EXPECT_EQ(Hex(header + Bytes().Zeros(16).bytes), Received(201140));
    // User 1001 takes user 1002 away from seat 1: the header names the one who leaves, and the
    // last word before the machine text names the local user who asked. When 1001 leaves by
    // itself, both name 1001.
    EXPECT_EQ(Hex(Bytes().Word(1002).Word(3).Word(2).Word(1).Word(1).Word(2).Word(0).Word(1001).bytes + Machine() +
                  Bytes().Zeros(32).bytes),
              Received(201120));
    EXPECT_EQ(Hex(header + Bytes().Word(0).Word(2).Word(0).Word(1001).bytes + Machine() + Bytes().Zeros(32).bytes),
              Received(201120));
    ExpectNoFault();
    // The table data begins with the room, as the lobby's does.
    std::vector<BYTE> full = TableCase("full");
    // FetchTableData stored the reply in the application's buffer, so the comparison reads it
    // there.
    EXPECT_EQ(0, std::memcmp(full.data(), m_app.m_buffer, 444));
    EXPECT_TRUE(m_app.GuardIntact());
}

TEST_F(GameConnectionTest, ARequestThatWaitsGivesTheReplyAndItsResult)
{
    JoinAndEnter(1001, 0, 0);
    ASSERT_TRUE(m_server.Command("answer 201130 210030 0102 once"));
    PlainTableRequest request = {};
    request.header = {1001, 3, 2, 0};
    // The length works both ways: it goes in as the size of the request and comes back as the size
    // of the reply. The -7 shows whether the result was written.
    int length = sizeof(request), result = -7;
    void* reply = nullptr;
    CString error("before");
    ASSERT_TRUE(m_connection.SendRequest(error, GM_QUERY_PLAYING, &length, &request, &result, &reply, TRUE));
    EXPECT_EQ(210030, result);
    ASSERT_EQ(2, length);
    ASSERT_NE(nullptr, reply);
    // The reply bytes 01 02, read as a little-endian 16-bit value, give 0x0201.
    EXPECT_EQ(0x0201, *static_cast<uint16_t*>(reply));
    // The reply is handed to the caller as a byte array, so the caller frees it with delete[].
    delete[] static_cast<BYTE*>(reply);
    EXPECT_STREQ("before", error) << "210030 has no text";

    // Without waiting: length 0, result 0, no reply.
    length = sizeof(request);
    result = -7;
    // Not null before the call, so the check below shows that the call itself clears it.
    reply = &request;
    ASSERT_TRUE(m_connection.SendRequest(error, GM_READY, &length, &request, &result, &reply, FALSE));
    EXPECT_EQ(0, length);
    EXPECT_EQ(0, result);
    EXPECT_EQ(nullptr, reply);

    // An unknown code the server does not support.
    length = sizeof(request);
    // Returns TRUE although the server refuses the request: the return value tells that a reply
    // came, the result tells what it says.
    ASSERT_TRUE(m_connection.SendRequest(error, 555555, &length, &request, &result, &reply, TRUE));
    EXPECT_EQ(10000, result);
    EXPECT_STREQ("\xB2\xBB\xD6\xA7\xB3\xD6\xB5\xC4\xC7\xEB\xC7\xF3\xA1\xA3", error);
}

TEST_F(GameConnectionTest, EachRequestWaitsItsCodesTime)
{
    CTimeoutRecordingConnection connection;
    // The application must hand out the recording connection for the time of this test, so that
    // both sides speak of the same one.
    m_app.m_pConnection = &connection;
    Join(1001, 0, 0);
    // The fixture's Connect works on m_connection, so key and connection are set up here by hand.
    connection.SetCipherKey();
    int proxyFailed = 0;
    ASSERT_TRUE(connection.Connect("", "127.0.0.1", m_port, &proxyFailed));
    CString error;
    int major = 0, minor = 0;
    EXPECT_TRUE(connection.CheckVersion(error, &major, &minor));
    EXPECT_TRUE(connection.EnterTable(error));
    // The answers do not matter from here on; each call is made only so that its time-out is
    // recorded.
    connection.QueryPlaying();
    connection.FetchTableData();
    connection.SendChat("hi");
    const std::map<int, DWORD> expected = {
        {GM_CHECK_VERSION, 15000}, {GM_ENTER_TABLE, 10000}, {GM_QUERY_PLAYING, 5000},
        {GM_GET_TABLE_DATA, 10000}, {GM_CHAT, 10000}};
    // Comparing whole maps also fails if a request with an unexpected code was sent.
    EXPECT_EQ(expected, connection.m_timeouts);
    // This function counts in seconds, while Transact receives milliseconds: a 10 here becomes
    // 10000 there.
    EXPECT_EQ(10, connection.GetRequestTimeout(GM_BOARD_UPDATE));
    connection.Disconnect();
    // Put back before the local connection is destroyed; otherwise the application would keep a
    // pointer to a dead object.
    m_app.m_pConnection = &m_connection;
}

TEST_F(GameConnectionTest, ARepliesHeldBackRunOutAsTimeOuts)
{
    JoinAndEnter(1001, 0, 0);
    // A second of time-out lasts 20 ms here.
    m_connection.SetTimeoutUnitForTest(20);
    // The shortened unit is set after entering, so the entry had its full time. With it, 15
    // seconds become 300 ms, 10 become 200 and 5 become 100, and the held replies run out quickly.
    ASSERT_TRUE(m_server.Command("hold 201001"));
    ASSERT_TRUE(m_server.Command("hold 201130"));
    ASSERT_TRUE(m_server.Command("hold 201140"));
    CString error;
    int major = 0, minor = 0;
    EXPECT_FALSE(m_connection.CheckVersion(error, &major, &minor));
    EXPECT_STREQ(SERVER_BUSY, error) << "a version check that runs out";
    // FALSE is also the answer when no round is running, so this alone does not prove a time-out;
    // the direct request below checks the code 1030.
    EXPECT_FALSE(m_connection.QueryPlaying());
    EXPECT_FALSE(m_connection.FetchTableData());

    PlainTableRequest request = {};
    request.header = {1001, 3, 2, 0};
    int length = sizeof(request), result = 0;
    void* reply = &request;
    error = "before";
    EXPECT_FALSE(m_connection.SendRequest(error, GM_QUERY_PLAYING, &length, &request, &result, &reply, TRUE));
    EXPECT_EQ(1030, result);
    EXPECT_STREQ(TIMEOUT, error);
    EXPECT_EQ(nullptr, reply);
    EXPECT_EQ(0, length);
}

TEST_F(GameConnectionTest, AQueryHeldBackRunsOutAfterFiveRealSeconds)
{
    JoinAndEnter(1001, 0, 0);
    ASSERT_TRUE(m_server.Command("hold 201130"));
    PlainTableRequest request = {};
    request.header = {1001, 3, 2, 0};
    int length = sizeof(request), result = 0;
    void* reply = nullptr;
    CString error;
    // Runs with the real unit of time, as a check on the shortened one. The limit of 4900 ms
    // allows for the coarse steps of GetTickCount.
    DWORD start = GetTickCount();
    EXPECT_FALSE(m_connection.SendRequest(error, GM_QUERY_PLAYING, &length, &request, &result, &reply, TRUE));
    DWORD waited = GetTickCount() - start;
    EXPECT_EQ(1030, result);
    EXPECT_GE(waited, 4900u) << "it waited its five seconds";
}

TEST_F(GameConnectionTest, AfterTheServerClosedARequestFailsAtOnceAsDisconnected)
{
    JoinAndEnter(1001, 0, 0);
    ASSERT_TRUE(m_server.Command("close all"));
    // Waits until the client itself has noticed the close. Without this the request could still go
    // out on a connection believed to be open, and the test would depend on timing.
    ASSERT_TRUE(m_recorder.WaitForCode(1)) << "the closed event";
    PlainTableRequest request = {};
    int length = sizeof(request), result = 0;
    void* reply = nullptr;
    CString error;
    EXPECT_FALSE(m_connection.SendRequest(error, GM_QUERY_PLAYING, &length, &request, &result, &reply, TRUE));
    EXPECT_EQ(1031, result) << "no wait for a reply that cannot come";
    EXPECT_STREQ(DISCONNECTED, error);
    EXPECT_FALSE(m_connection.QueryPlaying());
    EXPECT_FALSE(m_connection.SendChat("late"));

    m_connection.Disconnect();
    // Cleared, since the earlier call already left 1031 here and would hide a call that writes
    // nothing.
    result = 0;
    EXPECT_FALSE(m_connection.SendRequest(error, GM_READY, &length, &request, &result, &reply, FALSE));
    EXPECT_EQ(1031, result) << "closed by the client";
}

TEST_F(GameConnectionTest, NeverConnectedRequestsFailAsDisconnected)
{
    Join(1001, 0, 0);
    CString error;
    int result = 0, length = 0;
    void* reply = nullptr;
    // A request without payload may pass a null pointer together with length 0.
    EXPECT_FALSE(m_connection.SendRequest(error, GM_CHECK_VERSION, &length, nullptr, &result, &reply, TRUE));
    EXPECT_EQ(1031, result);
    EXPECT_FALSE(m_connection.EnterTable(error));
    EXPECT_STREQ(DISCONNECTED, error);
    int major = 0, minor = 0;
    EXPECT_FALSE(m_connection.CheckVersion(error, &major, &minor));
    // The version check reports a lost connection with the same busy text as a time-out, whereas
    // EnterTable passes on the disconnected text.
    EXPECT_STREQ(SERVER_BUSY, error);
}

TEST_F(GameConnectionTest, TheServerKeyComesFromTheGamesSettings)
{
    struct Row { const char* name; const char* ini; BOOL usable; };
    // The first key is in capitals while the server was given small letters; both must give the
    // same 16 bytes. The usable row comes first, so the later ones also show that an old key does
    // not survive a bad setting.
    const Row rows[] = {
        {"32 hex digits", "[KEYS]\r\nServer=2B7E151628AED2A6ABF7158809CF4F3C\r\n", TRUE},
        {"missing", "[KEYS]\r\nLobby=00\r\n", FALSE},
        {"31 digits", "[KEYS]\r\nServer=2b7e151628aed2a6abf7158809cf4f3\r\n", FALSE},
        {"not hex", "[KEYS]\r\nServer=2b7e151628aed2a6abf7158809cf4fzz\r\n", FALSE},
    };
    Join(1001, 0, 0);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_folder.Write("ConnTest.ini", row.ini);
        m_connection.SetCipherKey();
        EXPECT_EQ(row.usable, m_connection.HasCipherKey());
        int proxyFailed = 0;
        // Without a usable key the connection is refused altogether, so nothing is sent
        // unenciphered.
        EXPECT_EQ(row.usable, m_connection.Connect("", "127.0.0.1", m_port, &proxyFailed));
        if (row.usable)
        {
            CString error;
            int major = 0, minor = 0;
            EXPECT_TRUE(m_connection.CheckVersion(error, &major, &minor)) << "the server deciphers it";
        }
        m_connection.Disconnect();
    }
}

TEST_F(GameConnectionTest, ProxySettingsAreCutWholeAndThePasswordIsNeverLogged)
{
    // 20 double-byte characters: 31 bytes would split the 16th.
    std::string wide;
    // 40 bytes in all. The user name is cut to 30, which is 15 whole characters.
    for (int i = 0; i < 20; ++i)
        wide += "\xD6\xD0";
    const std::string password = "Secret-Word-42";
    m_folder.Write("Plaza.ini", "[PROXY]\r\nNeed=1\r\nPort=1\r\nSock=4\r\nHost=127.0.0.1\r\nUser=" + wide +
                                    "\r\npwd=" + password + "\r\n");
    Join(1001, 0, 0);
    m_connection.ReadProxySettings(m_app.GetLobbyIniPath());
    EXPECT_TRUE(m_connection.IsProxyUsed());
    EXPECT_EQ(1, m_connection.GetProxyPort());
    EXPECT_EQ(4, m_connection.GetProxyType());
    EXPECT_STREQ("127.0.0.1", m_connection.GetProxyHost());
    EXPECT_EQ(wide.substr(0, 30), std::string(m_connection.GetProxyUser()));

    // Set only around the attempt, so the lines gathered are those of this failure.
    NepLogSetObserver(RecordLog);
    m_connection.SetCipherKey();
    int proxyFailed = 0;
    EXPECT_FALSE(m_connection.Connect("", "127.0.0.1", m_port, &proxyFailed));
    NepLogSetObserver(nullptr);
    // Tells the caller that the proxy and not the game server was the obstacle.
    EXPECT_EQ(1, proxyFailed);
    std::lock_guard<std::mutex> lock(g_logLock);
    // If nothing had been logged, the search for the password below would pass without having
    // looked at a single line.
    EXPECT_FALSE(g_logged.empty()) << "the failure is logged";
    for (const std::string& line : g_logged)
        EXPECT_EQ(std::string::npos, line.find(password)) << line;

    // Without the section the values read earlier must not remain: the port returns to 1080, the
    // type to 3 and the host to an empty text.
    m_folder.Write("Plaza.ini", "[OTHER]\r\n");
    m_connection.ReadProxySettings(m_app.GetLobbyIniPath());
    EXPECT_FALSE(m_connection.IsProxyUsed());
    EXPECT_EQ(1080, m_connection.GetProxyPort());
    EXPECT_EQ(3, m_connection.GetProxyType());
    EXPECT_STREQ("", m_connection.GetProxyHost());
}

// NAME=VALUE lines of the real proxies' state file.
std::map<std::string, std::string> ProxySettings()
{
    // Stays empty if the file cannot be opened, which the calling test reports as a missing state
    // file.
    std::map<std::string, std::string> settings;
    std::ifstream file(CGameServerControl::PeerFile("proxies\\proxies.env"));
    std::string line;
    while (std::getline(file, line))
    {
        // A carriage return left at the end would become part of the value and so end up in a port
        // or a login.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t equals = line.find('=');
        // Only the first equals sign divides, so a value may contain more of them. Finding one
        // also proves that the line is not empty, so its first character can be read.
        if (equals != std::string::npos && line[0] != '#')
            settings[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return settings;
}

TEST_F(GameConnectionTest, ThroughEachRealProxyTheVersionIsChecked)
{
    std::map<std::string, std::string> settings = ProxySettings();
    ASSERT_FALSE(settings.empty()) << "the proxies' state file";
    // The kind goes into the Sock setting, and portName is the name under which the state file
    // lists the port.
    struct Case { const char* name; int kind; const char* portName; bool login; };
    const Case cases[] = {
        {"danted socks4", 1, "DANTE_PORT", false},
        {"danted socks5", 3, "DANTE_PORT", false},
        {"danted socks5 with a login", 3, "DANTE_AUTH_PORT", true},
        {"microsocks socks5 with a login", 3, "MICROSOCKS_PORT", true},
        {"tinyproxy http", 4, "TINYPROXY_PORT", false},
        {"tinyproxy http with a login", 4, "TINYPROXY_AUTH_PORT", true},
    };
    Join(1001, 0, 0);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Looking up a name that the file does not hold gives an empty text, so such a case fails
        // at Connect.
        std::string ini = "[PROXY]\r\nNeed=1\r\nPort=" + settings[test.portName] + "\r\nSock=" +
                          std::to_string(test.kind) + "\r\nHost=127.0.0.1\r\n";
        if (test.login)
            ini += "User=" + settings["PROXY_USER"] + "\r\npwd=" + settings["PROXY_PASSWORD"] + "\r\n";
        m_folder.Write("Plaza.ini", ini);
        Connect();
        CString error;
        int major = 0, minor = 0;
        EXPECT_TRUE(m_connection.CheckVersion(error, &major, &minor)) << static_cast<LPCSTR>(error);
        // Entering sends a larger payload and receives a table result, so the proxy has to carry
        // more than the short version exchange.
        EXPECT_TRUE(m_connection.EnterTable(error)) << static_cast<LPCSTR>(error);
        m_connection.Disconnect();
        // User 1001 enters again in the next case, so the server must first have let go of the old
        // connection.
        m_server.WaitFor("closed ");
    }
}
}
