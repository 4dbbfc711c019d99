// The notification dispatcher with panes that record what they are asked,
// fed with well-formed, short and hostile notices.
#include "GameNotifyHandler.h"

#include "AppTestSupport.h"
#include "FrameworkMessages.h"
#include "FrameworkResource.h"
#include "GameApp.h"
#include "GameChatView.h"
#include "GameConnection.h"
#include "GameFrameWnd.h"
#include "GamePlayerView.h"
#include "GameTableView.h"
#include "TableData.h"
#include "TableProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Shared by the recording classes below, so one list shows the order of calls across chat,
// players, table, application and connection.
std::vector<std::string> g_journal;

// Takes two digits per byte and ignores an odd last digit: "0A1" gives the single byte 0x0A. Text
// that is not hexadecimal makes stoi throw.
std::vector<BYTE> FromHex(const std::string& hex)
{
    std::vector<BYTE> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Looks up recorded table data in a file of name and hex pairs separated by white space. The first
// matching name wins; an unknown name or a file that does not open gives an empty vector.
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

// The caller has to make sure that four bytes exist at the offset. memcpy is used because the
// offset need not be aligned for a 32-bit read.
int32_t WordAt(const void* data, int offset)
{
    int32_t word;
    std::memcpy(&word, static_cast<const BYTE*>(data) + offset, sizeof(word));
    return word;
}

class CRecordingChat : public CGameChatView
{
public:
    CRecordingChat() : CGameChatView(0, 0) {}
    void ShowUserSays(const void* data, int length) override
    {
        // The text starts at byte 48, after four words and a 32-byte field. It is read up to its
        // terminator, so the dispatcher has to pass on a terminated copy even when the notice had
        // none.
        g_journal.push_back("says " + std::to_string(WordAt(data, 0)) + " " +
                            std::string(static_cast<const char*>(data) + 48) + " of " + std::to_string(length));
    }
    void ShowCall(const void* data, int length) override
    {
        // Byte 16 holds the callee, right after the four leading words.
        g_journal.push_back("call " + std::to_string(WordAt(data, 0)) + " " + std::to_string(WordAt(data, 16)) +
                            " of " + std::to_string(length));
    }
    void ShowSpectatorLeft(const UserRecord& record) override
    {
        g_journal.push_back("spectator left " + std::to_string(record.userId));
    }
};

class CRecordingPlayers : public CGamePlayerView
{
public:
    CRecordingPlayers() : CGamePlayerView(0) {}
    void RemovePlayer(const UserRecord& record) override
    {
        g_journal.push_back("remove " + std::to_string(record.userId));
    }
    void UpdateScores(const void*, int length) override
    {
        // Notes the length alone; what the entries contain is checked through the application's
        // user records.
        g_journal.push_back("scores of " + std::to_string(length));
    }
};

class CRecordingTable : public CGameTableView
{
public:
    CRecordingTable() : CGameTableView(0) {}
    void OnGameStop() override { g_journal.push_back("game stop"); }
};

class CRecordingFrame : public CGameFrameWnd
{
public:
    CGameTableView* GetTableView() override { return m_bPanes ? &m_table : nullptr; }
    CGameChatView* GetChatView() override { return m_bPanes ? &m_chat : nullptr; }
    CGamePlayerView* GetPlayerView() override { return m_bPanes ? &m_players : nullptr; }
    // Set to FALSE, it makes the three getters return null, as if the frame existed without its
    // panes.
    BOOL m_bPanes = TRUE;
    CRecordingChat m_chat;
    CRecordingPlayers m_players;
    CRecordingTable m_table;
};

// Notes the disconnect without calling the base class, so no real connection is involved.
class CRecordingConnection : public CGameConnection
{
public:
    CRecordingConnection() : CGameConnection(nullptr, 0, 0, 0) {}
    void Disconnect() override { g_journal.push_back("disconnect"); }
};

class CNotifyTestApp : public CGameApp
{
public:
    CNotifyTestApp() : CGameApp("NotifyTest", 21325, 3, 1) {}
    // Hands the dispatcher the recording connection, so that ending the stay at the table shows up
    // in the journal.
    CGameConnection* GetConnection() override { return &m_connection; }
    void PlayAlertSound(UINT soundId, BOOL flag) override
    {
        g_journal.push_back("sound " + std::to_string(soundId) + " " + std::to_string(flag));
    }
    CRecordingConnection m_connection;
};

class CTestHandler : public CGameNotifyHandler
{
public:
    // May be null, which stands for a program without a main frame.
    CGameFrameWnd* m_pFrame = nullptr;

protected:
    CGameFrameWnd* GetMainFrame() override { return m_pFrame; }
};

// Little-endian words and zero-padded texts.
struct Payload
{
    std::vector<BYTE> bytes;
    // The cast to unsigned keeps the shifts well defined for negative values: -5 becomes FB FF FF
    // FF. Returning the object itself lets calls be chained.
    Payload& Word(int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<BYTE>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF));
        return *this;
    }
    // Text that is too long is cut, and text that fills the field gets no terminator. That is how
    // unterminated fields are made: 16 letters in a field of 16 leave no zero byte.
    Payload& Text(const std::string& text, size_t size)
    {
        std::string field = text.substr(0, size);
        field.resize(size, '\0');
        bytes.insert(bytes.end(), field.begin(), field.end());
        return *this;
    }
    Payload& Fill(size_t size, BYTE value = 0)
    {
        bytes.insert(bytes.end(), size, value);
        return *this;
    }
    // Shortens a well-formed notice to test how the dispatcher treats missing bytes.
    Payload& Cut(size_t size)
    {
        bytes.resize(size);
        return *this;
    }
};

Payload Chat(int sender, const std::string& text)
{
    // The fields add up to 16 + 32 + 62 + 18 = 128 bytes, with the sender at byte 0 and the text
    // at byte 48.
    return Payload().Word(sender).Word(3).Word(2).Word(1).Text("machine", 32).Text(text, 62).Fill(18);
}

Payload Call(int caller, int callee)
{
    // 40 bytes in all. The callee ends at byte 20, which is why the cuts to 19 and 20 below fall
    // on either side of an acceptable notice.
    return Payload().Word(caller).Word(3).Word(2).Word(1).Word(callee).Word(0).Fill(16);
}

// Appends one entry of 52 bytes with the user id at its byte 16. The payload is taken by value, so
// the result has to be assigned back to collect several entries.
Payload ScoreEntry(Payload payload, int userId, int score, int silver, int record, const std::string& level)
{
    return payload.Fill(16).Word(userId).Fill(4).Word(score).Word(silver).Word(record).Text(level, 16);
}

class GameNotifyHandlerTest : public ::testing::Test
{
protected:
    // The frame is set before the first dispatch, and the local user 1001 joins the table called
    // "full", whose users the tests refer to.
    void SetUp() override
    {
        g_journal.clear();
        m_handler.m_pFrame = &m_frame;
        Join("full", 1001, 0, 0);
    }
    // Can be called again within a test to replace the table. The command line is parsed first and
    // the table data is given after it.
    void Join(const char* table, int userId, int seat, int spectator)
    {
        std::string line = "7|127.0.0.1|3|0|5|" + std::to_string(userId) + "|2|" + std::to_string(seat) + "|" +
                           std::to_string(spectator) + "|0|Title|21325";
        ASSERT_TRUE(m_app.ParseLobbyCommandLine(line.c_str()));
        std::vector<BYTE> data = TableCase(table);
        ASSERT_TRUE(m_app.SetTableEntryData(data.data(), static_cast<int>(data.size())));
    }
    std::vector<std::string> Dispatch(int code, const Payload& payload)
    {
        // Clearing first means the result holds just what this one notice caused. An empty payload
        // is passed as a null pointer with length 0.
        g_journal.clear();
        m_handler.Dispatch(code, payload.bytes.empty() ? nullptr : payload.bytes.data(),
                           static_cast<int>(payload.bytes.size()));
        return g_journal;
    }

    CNotifyTestApp m_app;
    CRecordingFrame m_frame;
    CTestHandler m_handler;
};

struct DispatchRow
{
    const char* name;
    int code;
    Payload payload;
    // The expected calls in order; an empty list means the notice has to be ignored.
    std::vector<std::string> journal;
};

TEST_F(GameNotifyHandlerTest, NoticesGoToTheirHandlersByCode)
{
    // The text field is 62 bytes, so a text without a terminator may keep 61 characters and needs
    // the last byte for the zero.
    const std::string full61(61, 'A');
    // Short notices are padded where the vital part is present. A chat notice of 48 + 12 = 60
    // bytes is shown with its 12 letters and reported as 128 long, while one of 48 bytes has no
    // text and is dropped.
    const DispatchRow rows[] = {
        {"a chat line", GM_CHAT, Chat(1002, "hello"), {"says 1002 hello of 128"}},
        {"a chat line without its terminator", GM_CHAT, Chat(1002, "").Cut(48).Fill(80, 'A'),
         {"says 1002 " + full61 + " of 128"}},
        {"a chat line cut inside its text", GM_CHAT, Chat(1002, "").Cut(48).Fill(12, 'B'),
         {"says 1002 BBBBBBBBBBBB of 128"}},
        {"a chat notice without text", GM_CHAT, Chat(1002, "hi").Cut(48), {}},
        {"a call for another user", GM_CALL_USER, Call(1001, 1002), {"call 1001 1002 of 40"}},
        {"a call for the local user", GM_CALL_USER, Call(1002, 1001), {"call 1002 1001 of 40", "sound 29012 1"}},
        {"a call cut before the callee", GM_CALL_USER, Call(1002, 1001).Cut(19), {}},
        {"a call holding just the callee", GM_CALL_USER, Call(1002, 1001).Cut(20),
         {"call 1002 1001 of 40", "sound 29012 1"}},
        {"a spectator leaves", GM_SPECTATOR_LEFT, Payload().Word(2001).Word(3).Word(2).Word(1),
         {"spectator left 2001", "remove 2001"}},
        {"a spectator not at the table", GM_SPECTATOR_LEFT, Payload().Word(4242), {}},
        {"a spectator leave naming user 0", GM_SPECTATOR_LEFT, Payload().Word(0), {}},
        {"a spectator leave of 3 bytes", GM_SPECTATOR_LEFT, Payload().Word(2001).Cut(3), {}},
        {"scores", GM_PLAYER_SCORES, ScoreEntry(Payload().Word(1), 1001, 1, 2, 3, "x"), {"scores of 56"}},
        {"scores with a negative count", GM_PLAYER_SCORES, ScoreEntry(Payload().Word(-5), 1001, 1, 2, 3, "x"),
         {"scores of 56"}},
        {"scores of 2 bytes", GM_PLAYER_SCORES, Payload().Word(1).Cut(2), {"scores of 2"}},
        {"a player left", GM_PLAYER_LEFT, Payload(), {"game stop", "disconnect"}},
        {"a lobby relay of 2 bytes", GM_LOBBY_RELAY, Payload().Word(5).Cut(2), {}},
        {"an out-of-silver notice of 3 bytes", GM_OUT_OF_SILVER, Payload().Word(1002).Cut(3), {}},
        {"the game's ready is not the framework's", GM_READY, Payload().Word(1002).Fill(28), {}},
        {"a keep-alive", GM_KEEPALIVE, Payload().Word(1002).Fill(12), {}},
        {"an unlisted code", 999, Payload().Word(1).Fill(100, 0xFF), {}},
        {"the transport's closed event", 1, Payload(), {}},
    };
    for (const DispatchRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The lists are compared whole, so order counts too: the call is shown before the sound,
        // and the game stops before the disconnect.
        EXPECT_EQ(row.journal, Dispatch(row.code, row.payload));
    }
    g_journal.clear();
    // The temporary payload lives until the end of the statement, so its data pointer is valid
    // during the call.
    m_handler.Dispatch(GM_CHAT, Chat(1002, "x").bytes.data(), -1);
    m_handler.Dispatch(GM_CHAT, nullptr, 128);
    EXPECT_TRUE(g_journal.empty()) << "a negative length or missing data";
}

TEST_F(GameNotifyHandlerTest, WithoutPanesOnlyTheApplicationActs)
{
    m_frame.m_bPanes = FALSE;
    // The alert sound belongs to the application, so it is still played although there is no chat
    // pane to show the call.
    EXPECT_EQ(std::vector<std::string>({"sound 29012 1"}), Dispatch(GM_CALL_USER, Call(1002, 1001)));
    EXPECT_TRUE(Dispatch(GM_CHAT, Chat(1002, "hi")).empty());
    EXPECT_TRUE(Dispatch(GM_SPECTATOR_LEFT, Payload().Word(2001)).empty());
    EXPECT_EQ(std::vector<std::string>({"disconnect"}), Dispatch(GM_PLAYER_LEFT, Payload()));
    // No frame at all has to behave like a frame without panes: the connection is still closed.
    m_handler.m_pFrame = nullptr;
    EXPECT_EQ(std::vector<std::string>({"disconnect"}), Dispatch(GM_PLAYER_LEFT, Payload()));
}

TEST_F(GameNotifyHandlerTest, APlayerLeavingEndsTheStayAtTheTable)
{
    EXPECT_TRUE(m_frame.IsTableActive());
    // The content plays no part here; the row with an empty payload above is accepted as well.
    Dispatch(GM_PLAYER_LEFT, Payload().Fill(28));
    EXPECT_FALSE(m_frame.IsTableActive());
}

TEST_F(GameNotifyHandlerTest, ScoresUpdateTheRecordsOfUsersAtTheTable)
{
    Payload scores = Payload().Word(3);
    scores = ScoreEntry(scores, 1001, 150, 600, 21, "ABCDEFGHIJKLMNOP");     // 16 bytes, no terminator
    // A user who is not at the table is passed over without ending the loop, which the update of
    // 2002 after it shows. No record is created for 4242.
    scores = ScoreEntry(scores, 4242, 9, 9, 9, "nobody");
    // Eight characters of two bytes fill the 16-byte field. Cutting to 15 bytes would leave half
    // of the eighth, so seven characters, 14 bytes, are expected.
    std::string wide;
    for (int i = 0; i < 8; ++i)
        wide += "\xD6\xD0";
    scores = ScoreEntry(scores, 2002, -30, -40, 7, wide);
    Dispatch(GM_PLAYER_SCORES, scores);
    const UserRecord* alice = m_app.FindUser(1001);
    ASSERT_NE(nullptr, alice);
    EXPECT_EQ(150, alice->score);
    EXPECT_EQ(600, alice->silver);
    EXPECT_EQ(21, alice->recordValue);
    EXPECT_STREQ("ABCDEFGHIJKLMNO", alice->levelText) << "cut to 15";
    const UserRecord* erin = m_app.FindUser(2002);
    EXPECT_EQ(-30, erin->score);
    EXPECT_EQ(-40, erin->silver);
    EXPECT_EQ(wide.substr(0, 14), std::string(erin->levelText)) << "no split character";
    EXPECT_EQ(nullptr, m_app.FindUser(4242));
}

TEST_F(GameNotifyHandlerTest, ScoreCountsAreBoundedByTheNotice)
{
    // A copy, because the record is updated in place and a pointer would show the new values on
    // both sides of the comparison.
    const UserRecord before = *m_app.FindUser(1002);
    // A huge count with one entry: the one entry counts.
    Dispatch(GM_PLAYER_SCORES, ScoreEntry(Payload().Word(0x7FFFFFFF), 1001, 77, 1, 1, "a"));
    // The count in the notice is only an upper limit; the number of whole entries that arrived
    // limits it further.
    EXPECT_EQ(77, m_app.FindUser(1001)->score);
    // A negative count changes nothing.
    Dispatch(GM_PLAYER_SCORES, ScoreEntry(Payload().Word(-1), 1002, 88, 1, 1, "b"));
    EXPECT_EQ(0, std::memcmp(&before, m_app.FindUser(1002), sizeof(before)));
    // An entry cut short is not read.
    Dispatch(GM_PLAYER_SCORES, ScoreEntry(Payload().Word(1), 1002, 88, 1, 1, "b").Cut(4 + 51));
    EXPECT_EQ(0, std::memcmp(&before, m_app.FindUser(1002), sizeof(before)));
}

TEST_F(GameNotifyHandlerTest, AScoreEntryForUserZeroIsSkipped)
{
    Join("free_seat", 1001, 0, 0);
    // A free seat has user id 0. Without the check for 0, an entry naming user 0 would match this
    // seat and fill in scores for nobody.
    const UserRecord* free = m_app.GetSeatedRecord(1);
    ASSERT_EQ(0, free->userId);
    Dispatch(GM_PLAYER_SCORES, ScoreEntry(Payload().Word(1), 0, 999, 999, 999, "ghost"));
    EXPECT_EQ(0, free->score);
    EXPECT_STREQ("", free->levelText);
}

// A hidden window of this thread; what is posted to it stays in the queue
// until Taken.
HWND MakeQueueWindow()
{
    // Has no WS_VISIBLE style, so it is never shown, and STATIC is a system class that needs no
    // registering.
    return CreateWindowExA(0, "STATIC", "queue", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

bool Taken(HWND window, UINT message, MSG& taken)
{
    // Returns at once and removes the message it finds, so a second call tells whether there was a
    // duplicate.
    return PeekMessageA(&taken, window, message, message, PM_REMOVE) != 0;
}

TEST_F(GameNotifyHandlerTest, ALobbyRelayIsPostedToTheLobbyWithTheMainWindow)
{
    HWND lobby = MakeQueueWindow();
    ASSERT_NE(nullptr, lobby);
    CWnd main;
    ASSERT_TRUE(main.Attach(MakeQueueWindow()));
    m_app.m_pMainWnd = &main;
    // The lobby's window handle travels as a decimal number in the fourth field. The cast to int
    // loses nothing, as window handles fit in 32 bits.
    std::string line = "7|127.0.0.1|3|" + std::to_string(static_cast<int>(reinterpret_cast<INT_PTR>(lobby))) +
                       "|5|1001|2|0|0|0|Title|21325";
    ASSERT_TRUE(m_app.ParseLobbyCommandLine(line.c_str()));
    // The first word arrives as the lParam with its sign kept; the second has no effect on what is
    // checked.
    Dispatch(GM_LOBBY_RELAY, Payload().Word(-12345).Word(99));
    MSG taken;
    ASSERT_TRUE(Taken(lobby, WM_LOBBY_RELAY, taken));
    EXPECT_EQ(reinterpret_cast<WPARAM>(main.m_hWnd), taken.wParam);
    EXPECT_EQ(-12345, static_cast<int>(taken.lParam));
    EXPECT_FALSE(Taken(lobby, WM_LOBBY_RELAY, taken)) << "once";
    // The application outlives this local window object, so the pointer is cleared first. Detach
    // then hands back the handle for destroying.
    m_app.m_pMainWnd = nullptr;
    DestroyWindow(main.Detach());
    DestroyWindow(lobby);
}

// The visible dialog of this thread, if any.
BOOL CALLBACK FindDialog(HWND window, LPARAM result)
{
    char name[16] = "";
    GetClassNameA(window, name, sizeof(name));
    if (std::strcmp(name, "#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    reinterpret_cast<std::vector<HWND>*>(result)->push_back(window);
    // Goes on after a match, unlike the search for a single dialog, so that a second dialog would
    // be counted.
    return TRUE;
}

std::vector<HWND> Dialogs()
{
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

struct SilverDriver
{
    CTestHandler* handler = nullptr;
    std::string text;
    size_t dialogsWhileShown = 0;
    bool answered = false;
};
// A timer procedure gets no pointer of its own to pass data, so the test leaves its driver here
// while the dialog runs.
SilverDriver* g_driver = nullptr;

void CALLBACK DriveSilverDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    std::vector<HWND> dialogs = Dialogs();
    // Ticks that come before the dialog is visible leave the timer running, so the next one tries
    // again.
    if (dialogs.empty() || g_driver->answered)
        return;
    // Stopped before the nested dispatch: if that opened a second dialog, its loop would go on
    // delivering ticks.
    KillTimer(nullptr, timer);
    g_driver->answered = true;
    char text[256] = "";
    GetDlgItemTextA(dialogs[0], IDC_MESSAGE_TEXT, text, sizeof(text));
    g_driver->text = text;
    // The same notice again while the dialog runs its own loop.
    Payload again = Payload().Word(1002);
    g_driver->handler->Dispatch(GM_OUT_OF_SILVER, again.bytes.data(), 4);
    // Counted before the click is posted, while the first dialog is still open.
    g_driver->dialogsWhileShown = Dialogs().size();
    PostMessageA(GetDlgItem(dialogs[0], IDOK), BM_CLICK, 0, 0);
}

TEST_F(GameNotifyHandlerTest, OutOfSilverShowsWhoOnceAndClosesTheMainWindow)
{
    CWnd main;
    ASSERT_TRUE(main.Attach(MakeQueueWindow()));
    m_app.m_pMainWnd = &main;
    SilverDriver driver;
    driver.handler = &m_handler;
    g_driver = &driver;
    // Started before the dispatch, which blocks while the dialog is open; the dialog's loop is
    // what delivers the ticks.
    SetTimer(nullptr, 0, 50, DriveSilverDialog);
    Dispatch(GM_OUT_OF_SILVER, Payload().Word(1002).Word(3).Word(2).Word(1));
    g_driver = nullptr;
    EXPECT_TRUE(driver.answered);
    // bob的银子不够了，这一桌游戏结束。
    EXPECT_EQ("bob\xB5\xC4\xD2\xF8\xD7\xD3\xB2\xBB\xB9\xBB\xC1\xCB\xA3\xAC\xD5\xE2\xD2\xBB\xD7\xC0\xD3\xCE\xCF\xB7"
              "\xBD\xE1\xCA\xF8\xA1\xA3",
              driver.text);
    EXPECT_EQ(1u, driver.dialogsWhileShown) << "the second notice shows no second dialog";
    MSG taken;
    // The close request is found waiting in the queue, so it was posted and not sent. The window
    // has not been closed yet and can be destroyed by hand below.
    EXPECT_TRUE(Taken(main.m_hWnd, WM_CLOSE, taken));
    EXPECT_FALSE(Taken(main.m_hWnd, WM_CLOSE, taken)) << "one close";

    // Once the table is over a later notice shows nothing.
    Dispatch(GM_OUT_OF_SILVER, Payload().Word(1002));
    EXPECT_TRUE(Dialogs().empty());
    m_app.m_pMainWnd = nullptr;
    DestroyWindow(main.Detach());
}
}
