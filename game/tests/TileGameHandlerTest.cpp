/*
 * Feeds the tile game's message handler hand-built byte buffers and compares the effects it
 * causes, as text and in order. The fixture seats the local player at seat 1 and attaches a
 * recording target to the handler; a dispatch empties the recorder, hands over the bytes and
 * returns what was recorded. The last test uses the program's own targets instead, so a helper
 * window has to read and answer the modal dialog while that dialog blocks the test.
 */
#include "TileGameHandler.h"

#include "FrameworkResource.h"
#include "GameMessages.h"
#include "GameTestSupport.h"
#include "TileGameTargets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Packs the words as consecutive 4-byte integers in the machine's byte order, so word n starts at
// byte 4 * n. An empty list gives an empty buffer, which the loop never indexes.
std::vector<BYTE> Words(std::initializer_list<int32_t> words)
{
    std::vector<BYTE> bytes(words.size() * 4);
    size_t at = 0;
    for (int32_t word : words)
    {
        std::memcpy(&bytes[at], &word, 4);
        at += 4;
    }
    return bytes;
}

// Always builds 612 bytes with three seat records, whatever the count says, so a bad count or
// winner can be tested without also changing the length.
std::vector<BYTE> GameEnd(int count, int winner)
{
    std::vector<BYTE> bytes(612, 0);
    std::memcpy(&bytes[8], &count, 4);
    std::memcpy(&bytes[560], &winner, 4);
    for (int32_t seat = 0; seat < 3; ++seat)
    {
        // Records are 16 bytes apart: seat 2 starts at 564 + 32 = 596 and its record ends exactly
        // at byte 612.
        std::memcpy(&bytes[564 + 16 * seat], &seat, 4);
        int32_t place = 2 - seat;
        std::memcpy(&bytes[568 + 16 * seat], &place, 4);
    }
    return bytes;
}

// The header is 7 words, 28 bytes, and each change adds 3 words, so one change makes 40 bytes and
// two make 52.
std::vector<BYTE> BoardUpdateBytes(int seat, int count)
{
    std::vector<BYTE> bytes = Words({1002, 7, 2, seat, count, 60, 330});
    for (int i = 0; i < count; ++i)
    {
        // Cells run along rows of 7: change 8 is column 1, row 1. The value -1 marks the cell as
        // empty.
        std::vector<BYTE> change = Words({i % 7, i / 7, -1});
        bytes.insert(bytes.end(), change.begin(), change.end());
    }
    return bytes;
}

class TileGameHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app.GetPaths().SetProgramFolderForTest(m_folder.Path().c_str());
        std::vector<BYTE> full = TableCase("full");
        ASSERT_FALSE(full.empty());
        // bob at seat 1: alice (seat 0) is view 1, carol (seat 2) view 0.
        ASSERT_TRUE(m_app.ParseLobbyCommandLine("7|h|3|4|5|1002|2|1|0"));
        ASSERT_TRUE(m_app.SetTableEntryData(full.data(), static_cast<int>(full.size())));
        ASSERT_TRUE(m_window.Make());
        m_app.m_pMainWnd = &m_window;
        // The targets must be attached before the first dispatch, since the tests read effects
        // only from this recorder.
        Handler().SetTargets(&m_targets);
    }

    void TearDown() override
    {
        // The handler is reached through m_app, which is declared before m_targets and so outlives
        // it. Detaching here keeps the handler from holding a pointer to a destroyed recorder.
        Handler().SetTargets(nullptr);
        m_app.m_pMainWnd = nullptr;
        m_window.DestroyWindow();
    }

    CTileGameHandler& Handler() { return m_app.GetTileHandler(); }

    std::vector<std::string> Dispatch(int code, const std::vector<BYTE>& data)
    {
        return Dispatch(code, data, static_cast<int>(data.size()));
    }

    // The length is separate from the buffer's size so that a test can announce fewer bytes than
    // the buffer really holds.
    std::vector<std::string> Dispatch(int code, const std::vector<BYTE>& data, int length)
    {
        // Without this the returned list would also contain effects of earlier dispatches in the
        // same test.
        m_targets.m_effects.clear();
        Handler().Dispatch(code, data.empty() ? nullptr : data.data(), length);
        return m_targets.m_effects;
    }

    CTestFolder m_folder;
    CTestTileGameApp m_app;
    CTestMainWindow m_window;
    CRecordingTargets m_targets;
};

typedef std::vector<std::string> Effects;
}

// Ready and out effects carry the view, not the seat: alice's seat 0 becomes 1, carol's seat 2
// becomes 0 and the local seat 1 becomes 2. Board updates and the winner keep the seat number. A
// ready notice is accepted with its 16-byte header alone.
TEST_F(TileGameHandlerTest, EachGameCodeHasItsEffectsInOrder)
{
    struct Case
    {
        const char* name;
        int code;
        std::vector<BYTE> data;
        Effects effects;
    } cases[] = {
        {"ready of alice", GM_READY, Words({1001, 7, 2, 0, 0, 0, 0, 0}),
         {"chat [<c=255>alice</c>]准备好了\r\n", "ready 1 1"}},
        {"ready of carol, header only", GM_READY, Words({1003, 7, 2, 2}),
         {"chat [<c=255>carol</c>]准备好了\r\n", "ready 0 1"}},
        {"start", GM_GAME_START, Words({3, 0, 10, 0, 4242}), {"round line 3 10", "start seed 4242"}},
        {"end", GM_GAME_END, GameEnd(3, 1), {"show 3", "player list 3", "end winner 1", "result block"}},
        {"board update of alice", GM_BOARD_UPDATE, BoardUpdateBytes(0, 3), {"board seat 0 changes 3"}},
        {"out of carol", GM_PLAYER_OUT, Words({1003, 7, 2, 2}), {"out 0 1"}},
        {"own out", GM_PLAYER_OUT, Words({1002, 7, 2, 1}), {"out 2 1"}},
        {"resync", GM_RESYNC, {}, {"reconnect"}},
        {"keep-alive changes nothing", GM_KEEPALIVE, Words({1001, 7, 2, 0}), {}},
        {"unknown code", 123456, Words({1, 2, 3, 4}), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.effects, Dispatch(c.code, c.data)) << c.name;
}

// Only the round line depends on the game chat; the start effect with the seed from word 4 must
// still come.
TEST_F(TileGameHandlerTest, TheRoundStartsWithoutItsLineOnTheFallbackChat)
{
    m_targets.m_bGameChat = FALSE;
    EXPECT_EQ(Effects({"start seed 9"}), Dispatch(GM_GAME_START, Words({1, 0, 10, 0, 9})));
}

// Most lengths sit one byte below the limit, such as 15 of 16 or 51 of the 52 that two changes
// need. The other cases have the right length but a seat, winner or count out of range. A dropped
// notice must leave no effect at all, not a partial one.
TEST_F(TileGameHandlerTest, ShortAndHostileNoticesAreDropped)
{
    struct Case
    {
        const char* name;
        int code;
        std::vector<BYTE> data;
        int length;
    } cases[] = {
        {"ready of 15 bytes", GM_READY, Words({1001, 7, 2, 0}), 15},
        {"ready of seat 3", GM_READY, Words({1001, 7, 2, 3}), 16},
        {"ready of seat -1", GM_READY, Words({1001, 7, 2, -1}), 16},
        {"ready without data", GM_READY, {}, 0},
        {"start of 19 bytes", GM_GAME_START, Words({1, 0, 10, 0, 9}), 19},
        {"end of 611 bytes", GM_GAME_END, GameEnd(3, 1), 611},
        {"end with 9 players", GM_GAME_END, GameEnd(9, 1), 612},
        {"end with winner 7", GM_GAME_END, GameEnd(3, 7), 612},
        {"update of 27 bytes", GM_BOARD_UPDATE, BoardUpdateBytes(0, 1), 27},
        {"update one byte short", GM_BOARD_UPDATE, BoardUpdateBytes(0, 2), 28 + 23},
        {"update without changes", GM_BOARD_UPDATE, BoardUpdateBytes(0, 0), 28},
        {"update of 57 changes", GM_BOARD_UPDATE, BoardUpdateBytes(0, 57), 28 + 12 * 57},
        {"update of seat 5", GM_BOARD_UPDATE, BoardUpdateBytes(5, 1), 40},
        {"out of 4 bytes", GM_PLAYER_OUT, Words({1}), 4},
        {"out of seat 3", GM_PLAYER_OUT, Words({1003, 7, 2, 3}), 16},
        {"left of 27 bytes", GM_PLAYER_LEFT, Words({0, 2, 1, 0, 0, -20, -100}), 27},
        {"left of seat 4", GM_PLAYER_LEFT, Words({0, 4, 1, 0, 0, -20, -100}), 28},
    };
    for (const Case& c : cases)
    {
        std::vector<BYTE> data = c.data;
        EXPECT_EQ(Effects(), Dispatch(c.code, data, c.length)) << c.name;
    }
    EXPECT_EQ(0, m_window.CountReceived(WM_CLOSE));
}

TEST_F(TileGameHandlerTest, ReadyNamesCannotOpenATag)
{
    UserRecord* carol = m_app.GetSeatedRecord(2);
    ASSERT_NE(nullptr, carol);
    // Angle brackets delimit the chat's colour tags, so the ones in a name must come out as
    // full-width characters. The changed record lasts only for this test, as each test gets a new
    // fixture.
    std::strcpy(carol->userName, "<c=0>x");
    EXPECT_EQ(Effects({"chat [<c=255>＜c=0＞x</c>]准备好了\r\n", "ready 0 1"}), Dispatch(GM_READY, Words({1003, 7, 2, 2})));
}

// Word 1 is the seat and word 2 the forced flag. The deductions come from the last two words,
// shown without sign and in swapped order: -20 and -100 read as 100两,20分. The message must come
// before the close.
TEST_F(TileGameHandlerTest, AForcedLeaveShowsTheDeductionsAndCloses)
{
    EXPECT_EQ(Effects({"front", "message 10 carol[Cz] 已经强行退出，游戏结束。(扣除100两,20分)", "close"}),
              Dispatch(GM_PLAYER_LEFT, Words({1003, 2, 1, 0, 0, -20, -100})));
}

TEST_F(TileGameHandlerTest, AForcedLeaveOfTheLocalSeatIsShownToo)
{
    EXPECT_EQ(Effects({"front", "message 10 bob 已经强行退出，游戏结束。(扣除100两,20分)", "close"}),
              Dispatch(GM_PLAYER_LEFT, Words({1002, 1, 1, 0, 0, -20, -100})));
}

// With the forced flag at 0 no deductions are shown, and the local player's own leave skips the
// message but still brings the window to the front and closes it.
TEST_F(TileGameHandlerTest, AnotherPlayerLeavingIsShownTheLocalOneOnlyCloses)
{
    EXPECT_EQ(Effects({"front", "message 10 alice[Al] 已经离开，游戏结束。", "close"}),
              Dispatch(GM_PLAYER_LEFT, Words({1001, 0, 0, 0, 0, 0, 0})));
    EXPECT_EQ(Effects({"front", "close"}), Dispatch(GM_PLAYER_LEFT, Words({1002, 1, 0, 0, 0, 0, 0})));
}

namespace
{
const UINT WM_LOOK = WM_APP + 41;
const UINT_PTR SAFETY_TIMER = 77;

std::string TextOf(HWND window)
{
    // Starting with an empty string means a missing control yields "", which fails the comparison.
    char text[512] = "";
    ::GetWindowTextA(window, text, sizeof(text));
    return text;
}

// Reads the timed dialog from inside its own loop and answers it.
class CDialogReader : public CWnd
{
public:
    std::string m_text, m_count, m_ok, m_cancel;
    bool m_bFound = false;

    // Stops at the first visible window of class #32770, the system's dialog class. Hidden ones
    // are passed over, so a dialog still being built is not read too early.
    static BOOL CALLBACK FindDialog(HWND window, LPARAM result)
    {
        char name[16] = "";
        ::GetClassNameA(window, name, sizeof(name));
        if (std::string(name) != "#32770" || !::IsWindowVisible(window))
            return TRUE;
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Both messages arrive through the dialog's modal loop, which dispatches for every window
        // of the thread. The timer is the way out if the posted looks do not find the dialog.
        if (message == WM_LOOK || (message == WM_TIMER && wParam == SAFETY_TIMER))
        {
            HWND dialog = nullptr;
            ::EnumThreadWindows(::GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
            if (!dialog)
            {
                // Not shown yet: look again at the modal loop's next turn.
                if (message == WM_LOOK)
                    PostMessage(WM_LOOK);
                return 0;
            }
            KillTimer(SAFETY_TIMER);
            // Stays false when only the safety timer found the dialog; the dialog is still
            // answered then, so the test fails instead of hanging.
            m_bFound = message == WM_LOOK;
            m_text = TextOf(::GetDlgItem(dialog, IDC_MESSAGE_TEXT));
            m_count = TextOf(::GetDlgItem(dialog, IDC_MESSAGE_COUNTDOWN));
            m_ok = TextOf(::GetDlgItem(dialog, IDOK));
            m_cancel = TextOf(::GetDlgItem(dialog, IDCANCEL));
            ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};
}

// The look and the timer must be queued before ShowMessage, because that call does not return
// until the dialog is answered.
TEST_F(TileGameHandlerTest, TheProgramsClosingDialogIsTheTimedMessageThenTheWindowCloses)
{
    CDialogReader reader;
    ASSERT_TRUE(reader.CreateEx(0, AfxRegisterWndClass(0), "reader", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    reader.PostMessage(WM_LOOK);
    reader.SetTimer(SAFETY_TIMER, 10000, nullptr);
    CTileGameTargets own;
    own.ShowMessage("离开", 10);
    EXPECT_TRUE(reader.m_bFound) << "the dialog was up when the driver looked";
    EXPECT_EQ("离开", reader.m_text);
    EXPECT_EQ("10", reader.m_count);
    EXPECT_EQ("确定", reader.m_ok);
    EXPECT_EQ("取消", reader.m_cancel);
    reader.DestroyWindow();

    // Forgets what the window received so far, so the count of 1 covers only this close. It is
    // posted, not sent, so messages must be pumped before it arrives.
    m_window.m_received.clear();
    own.PostCloseToMainWindow();
    EXPECT_TRUE(PumpUntil([this] { return m_window.CountReceived(WM_CLOSE) == 1; }, 5000));
}
