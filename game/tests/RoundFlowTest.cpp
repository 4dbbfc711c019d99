// The round's flow over the recording double of the graphics library: the
// time bar, progress, danger and hint, the popups, the end of a round with
// its frames and results, the snapshot, and the board exchange between two
// engines.
#include "TileGameEngine.h"

#include "EngineTestHost.h"
#include "FakeWisp.h"
#include "GameClock.h"
#include "GameMessages.h"
#include "ResultPanel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>

using namespace wisp_ui;

namespace
{
// The engine reads this fake clock through FixedTick, so a test jumps over seconds by adding
// milliseconds and nothing depends on the real time.
DWORD g_now = 0;
DWORD FixedTick()
{
    return g_now;
}

// Neighbours in a row or column differ, so the pattern holds no equal tiles side by side, while
// equal ones are easy to name: (0, 0) and (1, 3) are both kind 0, since (1 + 3) % 4 = 0.
int Kind(int c, int r)
{
    return (c + r) % 4;
}

std::string ImageName(IWispBase* object)
{
    // The type is checked before the casts, which hold because the strings in these tests come
    // from the fake library.
    if (!object || object->GetType() != OBJTYPE_STRING)
        return "(none)";
    CFakeImage* image = static_cast<CFakeString*>(static_cast<IWispString*>(object))->Image();
    // For a path without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole path
    // is taken as the name.
    return image ? image->path.substr(image->path.rfind('\\') + 1) : std::string("(none)");
}

// A host with a table snapshot, a main window and the pipe to another engine.
class CRoundHost : public CRecordingHost
{
public:
    const BYTE* GetTableData() override { return snapshot.empty() ? nullptr : snapshot.data(); }
    HWND GetMainWindow() override { return mainWindow; }
    void SendBoardUpdate(const std::vector<BoardChange>& changes, int progress, int offset) override
    {
        // The base class records the update before anything is forwarded, so a test can inspect
        // the updates whether or not a peer is set.
        CRecordingHost::SendBoardUpdate(changes, progress, offset);
        if (!peer || changes.empty())
            return;
        // The changes are packed into bytes and parsed again by the peer instead of being handed
        // over as a vector, so the exchange tests cover both the writing and the reading of the
        // message. The peer applies them within this call; no message loop is needed between the
        // engines.
        const RequestHeader header = {1000 + seat, 3, 2, seat};
        std::vector<BYTE> bytes = BuildBoardUpdate(header, changes.data(), static_cast<int>(changes.size()), progress,
                                                   offset);
        peer->ApplyBoardUpdate(bytes.data(), static_cast<int>(bytes.size()));
    }

    std::vector<BYTE> snapshot;
    HWND mainWindow = nullptr;
    CTileGameEngine* peer = nullptr;
};

// One engine on its own pane.
struct EngineOnPane
{
    HWND pane = nullptr;
    CRoundHost host;
    CTileGameEngine* engine = nullptr;

    void Make(int seat, BOOL spectator = FALSE)
    {
        // Seat and role are set before the engine gets the host, and the main window before the
        // board window is created, because the popups made along with it depend on both: a
        // spectator's start dialog stays hidden and the result dialog's parent is this main
        // window.
        host.seat = seat;
        host.spectator = spectator;
        pane = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 900, 750, nullptr, nullptr, nullptr, nullptr);
        host.mainWindow = pane;
        engine = new CTileGameEngine(&host);
        engine->CreateBoardWindow(pane);
    }
    void Free()
    {
        // The engine goes before the pane that holds its board window. A second call, or one on a
        // pane that was not made, does nothing, which lets TearDown free m_b in tests that do not
        // use it.
        delete engine;
        engine = nullptr;
        if (pane)
            DestroyWindow(pane);
        pane = nullptr;
    }
};

class RoundFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fake library, the global game state and the clock outlive a single test, so they are
        // reset here, before the engine is built on top of them.
        FakeUI().Reset();
        GAME_STATE = 0;
        g_now = 1000;
        SetGameTickSource(&FixedTick);
        m_a.Make(0);
        ASSERT_NE(nullptr, m_a.engine);
    }
    void TearDown() override
    {
        m_b.Free();
        m_a.Free();
        // The tick source is given back only after both engines are gone, so neither changes
        // clocks during its life.
        SetGameTickSource(nullptr);
        GAME_STATE = 0;
    }

    CTileGameEngine* Engine() { return m_a.engine; }
    CRoundHost& Host() { return m_a.host; }
    CFakeAnimation* Fake(IWispAnimation* animation) { return static_cast<CFakeAnimation*>(animation); }

    void StartRound(int seed = 7)
    {
        GameStartData start = {1, 0, 10, 0, seed};
        Engine()->StartRound(&start, sizeof(start));
    }

    // A running round with the own board's cells given and row 0 at offset.
    void StartBoard(int offset, void (*fill)(int32_t cells[BOARD_COLS][BOARD_ROWS]))
    {
        // The round is started first because its own fill would overwrite the cells loaded below.
        StartRound();
        int32_t cells[BOARD_COLS][BOARD_ROWS];
        fill(cells);
        CTileBoard& own = Engine()->GetBoard(2);
        own.LoadCells(cells);
        Engine()->GetOwnBoardAnimation()->MoveTo(BOARD_LEFT, offset, 0, 0);
        // The window is the part of the grid seen through the band at this offset. Loading it
        // marks the given cells as already sent, so a later SendBoardChanges reports only what the
        // test changed. Danger is not looked at here either; tests that need it call
        // SendBoardChanges themselves.
        int32_t window[BOARD_COLS][WINDOW_ROWS];
        own.ComputeWindow(offset, window);
        own.LoadWindow(window);
        Engine()->RebuildOwnSprites();
        // Ten seconds take the round past its first five, in which a full bar starts again without
        // a rise. The sounds of the start are dropped so that a test sees its own only.
        g_now += 10000;
        Host().sounds.clear();
    }

    static void KindsEverywhere(int32_t cells[BOARD_COLS][BOARD_ROWS])
    {
        for (int c = 0; c < BOARD_COLS; ++c)
            for (int r = 0; r < BOARD_ROWS; ++r)
                cells[c][r] = Kind(c, r);
    }

    void FinishBar(CTileGameEngine* engine)
    {
        // The end of a zoom comes in two kinds, told apart by the running flag. With the flag set
        // the bar has reached its full size and is sent back; with it cleared the bar is back at
        // its small size, and that is when the engine acts. This helper raises the second kind.
        CFakeAnimation* bar = Fake(engine->GetTimeBar());
        bar->running &= ~ANIM_RUNNING_ZOOM;
        FakeUI().Raise(bar, EVENT_ZOOMEND);
    }

    std::vector<BYTE> GameEnd(int winner, const ResultRecord (&records)[3])
    {
        // The records are copied as given and the winner is passed apart from them, so a test can
        // send seats, places and winners that do not fit the table.
        std::vector<BYTE> bytes(sizeof(GameEndData), 0);
        GameEndData* end = reinterpret_cast<GameEndData*>(bytes.data());
        end->playerCount = 3;
        end->winnerSeat = winner;
        std::memcpy(end->results, records, sizeof(records));
        return bytes;
    }

    EngineOnPane m_a;
    EngineOnPane m_b;
};

// ---- Time bar ----

TEST_F(RoundFlowTest, TimeBarStartsSmallAndGrowsOver250Steps)
{
    StartRound();
    CFakeAnimation* bar = Fake(Engine()->GetTimeBar());
    ASSERT_NE(nullptr, bar);
    // The engine places the bar by the height of the real screen, so the expected corner depends
    // on the machine the test runs on: up to 600 high it sits 20 further left and 35 higher.
    const BOOL small = GetSystemMetrics(SM_CYSCREEN) <= 600;
    EXPECT_EQ(small ? 346 : 366, bar->GetRect()->left);
    EXPECT_EQ(small ? 624 : 659, bar->GetRect()->top);
    EXPECT_EQ(5, bar->GetRect()->right - bar->GetRect()->left);
    EXPECT_EQ(1, bar->zoomStarts);
    ASSERT_EQ(1, bar->GetChildCount());
    EXPECT_EQ("progress.png", ImageName(FakeUI().FromId(bar->GetChildEntry(0).item)));
}

TEST_F(RoundFlowTest, BarFullInTheFirstFiveSecondsStartsAgainWithoutARise)
{
    StartRound();
    // One millisecond short of five seconds, the last moment at which a full bar has no effect on
    // the board.
    g_now += 4999;
    CFakeAnimation* bar = Fake(Engine()->GetTimeBar());
    CFakeAnimation* board = Fake(Engine()->GetOwnBoardAnimation());
    // Both counts are taken before the bar ends, since starting the round may already have moved
    // the board.
    const int moves = board->moves;
    FinishBar(Engine());
    EXPECT_EQ(2, bar->zoomStarts) << "the bar goes on for the round";
    EXPECT_EQ(moves, board->moves);
    EXPECT_EQ(0, Engine()->GetAddRowCount());
}

TEST_F(RoundFlowTest, BarAtItsFullSizeGoesBackBeforeItActs)
{
    // Row 0 starts at 156 + 58 = 214, one cell below the band's top. The single rise of this test
    // therefore brings it to 156 and straight into danger, which the second half needs.
    StartBoard(BAND_TOP + 58, KindsEverywhere);
    CFakeAnimation* bar = Fake(Engine()->GetTimeBar());
    bar->running |= ANIM_RUNNING_ZOOM;
    FakeUI().Raise(bar, EVENT_ZOOMEND);
    EXPECT_EQ(2, bar->zoomStarts) << "sent back and started again";
    EXPECT_FALSE(Engine()->IsRising());
    // The event of its return: a rise.
    FinishBar(Engine());
    EXPECT_TRUE(Engine()->IsRising());
    EXPECT_EQ(3, bar->zoomStarts);
    EXPECT_EQ(1, Engine()->GetAddRowCount());
    EXPECT_EQ(SOUND_ADDROW, Host().sounds.back());
    EXPECT_EQ(BAND_TOP, Fake(Engine()->GetOwnBoardAnimation())->moveTarget.y);
    EXPECT_EQ(5, Fake(Engine()->GetOwnBoardAnimation())->moveSteps);
    // The fake library does not move anything by itself; the rise ends, and danger is found, only
    // when the test finishes the move.
    FakeUI().FinishMove(Engine()->GetOwnBoardAnimation());
    ASSERT_TRUE(Engine()->IsDanger());

    // In danger, the zoomed bar goes back too; its return puts the player out.
    bar = Fake(Engine()->GetTimeBar());
    bar->running |= ANIM_RUNNING_ZOOM;
    FakeUI().Raise(bar, EVENT_ZOOMEND);
    // The first event only sends the bar back, so the player has until its return to clear the top
    // row.
    EXPECT_EQ(0, Host().playerOut);
    FinishBar(Engine());
    EXPECT_EQ(1, Host().playerOut);
}

TEST_F(RoundFlowTest, BarFullInDangerPutsThePlayerOut)
{
    // Row 0 at 156: the top tile is in the band's top row.
    StartBoard(BAND_TOP, KindsEverywhere);
    // StartBoard leaves the danger state alone; sending the changes is what finds the tile at the
    // band's top.
    Engine()->SendBoardChanges();
    ASSERT_TRUE(Engine()->IsDanger());
    CFakeAnimation* bar = Fake(Engine()->GetTimeBar());
    const int starts = bar->zoomStarts;
    // The warning sound is looping at this point. The count must grow by one when the player goes
    // out, and the game over sound comes last, so that the stop does not cut it off.
    const int stops = Host().stopAll;
    FinishBar(Engine());
    EXPECT_EQ(1, Host().playerOut);
    EXPECT_TRUE(Engine()->IsOwnBoardOut());
    EXPECT_EQ(stops + 1, Host().stopAll);
    EXPECT_EQ(SOUND_GAMEOVER, Host().sounds.back());
    EXPECT_FALSE(Engine()->IsTimerRunning(TIMER_WARN_BLINK));
    EXPECT_EQ(starts, bar->zoomStarts) << "the bar stays";
    EXPECT_FALSE(Engine()->IsRising());
    FinishBar(Engine());
    EXPECT_EQ(1, Host().playerOut) << "out once";
}

TEST_F(RoundFlowTest, AddRowRefusals)
{
    struct Case
    {
        const char* name;
        BOOL spectator;
        int state;
        BOOL rising;
        BOOL danger;
    } cases[] = {
        {"spectator", TRUE, 1, FALSE, FALSE}, {"before a round", FALSE, 0, FALSE, FALSE},
        {"after the round", FALSE, 2, FALSE, FALSE}, {"while rising", FALSE, 1, TRUE, FALSE},
        {"in danger", FALSE, 1, FALSE, TRUE},
    };
    for (const Case& c : cases)
    {
        // A tile at the band's top is needed for the danger case only; the others start at the
        // usual offset, where nothing but the condition under test stands in the way of a row.
        StartBoard(c.danger ? BAND_TOP : START_OFFSET, KindsEverywhere);
        if (c.danger)
            Engine()->SendBoardChanges();
        // The first call is accepted and leaves its move unfinished, so the call under test comes
        // in the middle of a rise.
        if (c.rising)
            Engine()->AddRow();
        // Role and state are changed after StartBoard, which starts a round as a player and would
        // undo or disturb them. The counts are taken after that, so they include the row added for
        // the rising case.
        Host().spectator = c.spectator;
        GAME_STATE = c.state;
        const int count = Engine()->GetAddRowCount();
        const int moves = Fake(Engine()->GetOwnBoardAnimation())->moves;
        Engine()->AddRow();
        EXPECT_EQ(count, Engine()->GetAddRowCount()) << c.name;
        EXPECT_EQ(moves, Fake(Engine()->GetOwnBoardAnimation())->moves) << c.name;
        // The host is a player again before the restart, so the next case begins from the same
        // state as the first.
        Host().spectator = FALSE;
        Engine()->ReadyRestart();
    }
}

TEST_F(RoundFlowTest, AddRowRefusedDuringARevealAndACyclone)
{
    for (int special : {TILE_REVERSE, TILE_CYCLONE})
    {
        StartBoard(START_OFFSET, KindsEverywhere);
        // At the starting offset cell (3, 2) has its top at 388 + 2 * 58 = 504, inside the band,
        // so its sprite can be clicked. Setting the cell does not change the sprite, hence the
        // rebuild before the click.
        Engine()->GetBoard(2).SetCell(3, 2, special);
        Engine()->RebuildOwnSprites();
        ASSERT_EQ(1, FakeUI().Raise(Engine()->FindSprite(3, 2), EVENT_CLICK)) << special;
        ASSERT_TRUE(Engine()->IsRevealActive() || Engine()->IsCyclonePending()) << special;
        const int count = Engine()->GetAddRowCount();
        Engine()->AddRow();
        EXPECT_EQ(count, Engine()->GetAddRowCount()) << special;
        // A bar that fills up during a special tile must not raise the board under the running
        // animation, yet it has to start again, or no later rise would come from it.
        const int starts = Fake(Engine()->GetTimeBar())->zoomStarts;
        FinishBar(Engine());
        EXPECT_EQ(count, Engine()->GetAddRowCount()) << "a full bar does not rise either";
        EXPECT_EQ(starts + 1, Fake(Engine()->GetTimeBar())->zoomStarts) << "but starts again";
        Engine()->ReadyRestart();
    }
}

TEST_F(RoundFlowTest, AddRowRisesAndStartsANewBar)
{
    StartBoard(START_OFFSET, KindsEverywhere);
    IWispAnimation* before = Engine()->GetTimeBar();
    Engine()->AddRow();
    EXPECT_TRUE(Engine()->IsRising());
    EXPECT_EQ(1, Engine()->GetAddRowCount());
    // A row added by hand replaces the bar animation with a new one, while a rise caused by a full
    // bar goes on with the same one. Pointers to the bar must be fetched again after AddRow.
    EXPECT_NE(before, Engine()->GetTimeBar()) << "the bar begins again from its small size";
    EXPECT_FALSE(FakeUI().IsLive(before));
    FakeUI().FinishMove(Engine()->GetOwnBoardAnimation());
    EXPECT_FALSE(Engine()->IsRising());
    // The host is told the new offset once, when the move is finished: 388 - 58 = 330.
    ASSERT_EQ(1u, Host().offsets.size());
    EXPECT_EQ(START_OFFSET - 58, Host().offsets[0]);
}

// ---- Progress ----

TEST_F(RoundFlowTest, ProgressCountdownAndColumn)
{
    // The values agree with a goal of 3000: the countdown is 100 - value / 30 and the column 336 *
    // value / 3000 high, both cut to whole numbers. 30 gives 99 and 3 (from 3.36), 2970 gives 1
    // and 332 (from 332.64). Beyond 3000 both stay at their ends, while GetProgress keeps the real
    // value.
    struct Case
    {
        int value;
        int countdown;
        int height;
    } cases[] = {{0, 100, 0},   {1, 100, 0},   {30, 99, 3},     {2970, 1, 332},
                 {3000, 0, 336}, {3001, 0, 336}, {3030, 0, 336}};
    for (const Case& c : cases)
    {
        Engine()->UpdateProgress(c.value);
        EXPECT_EQ(c.value, Engine()->GetProgress());
        EXPECT_EQ(c.countdown, Engine()->GetCountdown()) << c.value;
        CFakeAnimation* column = Fake(Engine()->GetProgressColumn());
        // A column that rounds to height 0 has no child at all, not an empty one.
        if (c.height == 0)
        {
            EXPECT_EQ(0, column->GetChildCount()) << c.value;
            continue;
        }
        ASSERT_EQ(1, column->GetChildCount()) << c.value;
        const ChildEntry child = column->GetChildEntry(0);
        EXPECT_EQ(0, child.x);
        // The column fills from the bottom: the sprite starts at 336 - height, and its clip takes
        // the same lower part of the image, so the picture stays in place while more of it shows.
        EXPECT_EQ(336 - c.height, child.y) << c.value;
        CFakeString* sprite = static_cast<CFakeString*>(static_cast<IWispString*>(FakeUI().FromId(child.item)));
        EXPECT_NE(std::string::npos, sprite->text.find(",pClip=0|" + std::to_string(336 - c.height) + "|16|336/"))
            << sprite->text;
        EXPECT_EQ("hpro.png", ImageName(sprite));
    }
}

// ---- Danger and hint ----

TEST_F(RoundFlowTest, DangerAndHintThresholds)
{
    // The tile's top edge is offset + 58 * row. Danger begins at 156 and holds above it; the hint
    // needs the topmost tile in the band's last row or lower, 388 + 3 * 58 = 562, while 504 is
    // still too high for it.
    struct Case
    {
        const char* name;
        int offset;
        int row;        // of the one tile
        BOOL danger;
        BOOL hint;
    } cases[] = {
        {"top edge at 156", BAND_TOP, 0, TRUE, FALSE},
        {"top edge above the band", BAND_TOP - 58, 0, TRUE, FALSE},
        {"top edge at 214", BAND_TOP + 58, 0, FALSE, FALSE},
        {"top edge at 504", START_OFFSET, 2, FALSE, FALSE},
        {"top edge at 562", START_OFFSET, 3, FALSE, TRUE},
        {"top edge below the band", START_OFFSET, 5, FALSE, TRUE},
    };
    for (const Case& c : cases)
    {
        // The board is emptied so that the one tile set below is the topmost one and decides
        // alone. The lambda captures nothing, which is what lets it convert to the plain function
        // pointer StartBoard takes.
        StartBoard(c.offset, [](int32_t cells[BOARD_COLS][BOARD_ROWS]) {
            for (int col = 0; col < BOARD_COLS; ++col)
                for (int r = 0; r < BOARD_ROWS; ++r)
                    cells[col][r] = TILE_EMPTY;
        });
        Engine()->GetBoard(2).SetCell(4, c.row, 1);
        Engine()->SendBoardChanges();
        EXPECT_EQ(c.danger, Engine()->IsDanger()) << c.name;
        EXPECT_EQ(c.hint, Engine()->IsTimerRunning(TIMER_ADDROW_HINT)) << c.name;
        if (!c.hint)
        {
            EXPECT_FALSE(Fake(Engine()->GetArrow())->visible) << c.name;
        }
        // Ends the round, so that the danger or hint timer of one case does not run on into the
        // next.
        Engine()->ReadyRestart();
    }
}

TEST_F(RoundFlowTest, HintArrowSwingsBetween200And220)
{
    Engine()->OnTimer(TIMER_ADDROW_HINT);
    CFakeAnimation* arrow = Fake(Engine()->GetArrow());
    EXPECT_TRUE(arrow->visible);
    EXPECT_EQ(645, arrow->moveTarget.y);
    std::set<int> xs;
    // The clock moves one millisecond per tick. A hundred ticks are enough for the arrow to touch
    // both ends, and the smallest and largest target show that it does not pass them; the path
    // between is not checked.
    for (int step = 0; step < 100; ++step)
    {
        g_now += 1;
        Engine()->OnTimer(TIMER_ADDROW_HINT);
        xs.insert(arrow->moveTarget.x);
    }
    EXPECT_EQ(200, *xs.begin());
    EXPECT_EQ(220, *xs.rbegin());
}

TEST_F(RoundFlowTest, DangerBeginsAndEndsWithItsSignals)
{
    StartBoard(BAND_TOP, KindsEverywhere);
    Engine()->SendBoardChanges();
    ASSERT_TRUE(Engine()->IsDanger());
    EXPECT_EQ(std::vector<int>({SOUND_WARN}), Host().looped);
    EXPECT_TRUE(Engine()->IsTimerRunning(TIMER_WARN_BLINK));
    ASSERT_EQ(1u, Host().chat.size());
    EXPECT_EQ("\r\n<b><c=255>警告:有牌到达顶部仍未及时消下去将告负", Host().chat[0]);
    CFakeAnimation* bar = Fake(Engine()->GetTimeBar());
    EXPECT_EQ("redpro.png", ImageName(FakeUI().FromId(bar->GetChildEntry(0).item)));
    // Blinks: shown first, then hidden.
    Engine()->OnTimer(TIMER_WARN_BLINK);
    const bool first = Fake(Engine()->GetWarning())->visible;
    Engine()->OnTimer(TIMER_WARN_BLINK);
    EXPECT_NE(first, Fake(Engine()->GetWarning())->visible);

    // Clearing the top row ends it.
    for (int c = 0; c < BOARD_COLS; ++c)
        Engine()->GetBoard(2).SetCell(c, 0, TILE_EMPTY);
    // With row 0 empty the topmost tile is in row 1 at 214, so the next send ends the danger. The
    // counters are read first, because entering danger has already used some of them.
    const int stops = Host().stopAll;
    const int music = Host().music;
    Engine()->SendBoardChanges();
    EXPECT_FALSE(Engine()->IsDanger());
    EXPECT_EQ(stops + 1, Host().stopAll);
    // The end of the danger stops the sounds as a whole, so the background music has to be started
    // again.
    EXPECT_EQ(music + 1, Host().music) << "the background music plays again";
    EXPECT_FALSE(Engine()->IsTimerRunning(TIMER_WARN_BLINK));
    EXPECT_FALSE(Fake(Engine()->GetWarning())->visible);
    EXPECT_EQ("progress.png", ImageName(FakeUI().FromId(bar->GetChildEntry(0).item)));
    // Still one: ending the danger does not start the warning loop a second time.
    EXPECT_EQ(1u, Host().looped.size());
}

TEST_F(RoundFlowTest, DangerEndWithoutBackgroundMusicSetting)
{
    Host().bgSound = FALSE;
    StartBoard(BAND_TOP, KindsEverywhere);
    Engine()->SendBoardChanges();
    for (int c = 0; c < BOARD_COLS; ++c)
        Engine()->GetBoard(2).SetCell(c, 0, TILE_EMPTY);
    // The counterpart of the test above: with the setting off, the danger ends in the same way but
    // no music is started.
    const int music = Host().music;
    Engine()->SendBoardChanges();
    EXPECT_FALSE(Engine()->IsDanger());
    EXPECT_EQ(music, Host().music);
}

TEST_F(RoundFlowTest, NoDangerOutsideARunningRoundOrOnceOut)
{
    for (int variant = 0; variant < 3; ++variant)
    {
        // The board is the same in each variant and would mean danger for a player in a running
        // round. Only one thing is changed after the start: the state, the out mark on the own
        // board (index 2), or the role.
        StartBoard(BAND_TOP, KindsEverywhere);
        if (variant == 0)
            GAME_STATE = 2;
        else if (variant == 1)
            Engine()->ShowOutMark(2, TRUE);
        else
            Host().spectator = TRUE;
        Engine()->SendBoardChanges();
        EXPECT_FALSE(Engine()->IsDanger()) << variant;
        EXPECT_TRUE(Host().looped.empty()) << variant;
        EXPECT_TRUE(Host().chat.empty()) << variant;
        Host().spectator = FALSE;
        // Takes back the state and the out mark before the next variant starts its round.
        Engine()->ReadyRestart();
    }
}

TEST_F(RoundFlowTest, ReadyStopsEverySoundOfTheRoundBefore)
{
    StartBoard(BAND_TOP, KindsEverywhere);
    Engine()->SendBoardChanges();
    ASSERT_TRUE(Engine()->IsDanger());
    const int stops = Host().stopAll;
    Engine()->ReadyRestart();
    EXPECT_EQ(stops + 1, Host().stopAll) << "the looped warning does not play into the next round";
    EXPECT_EQ(SOUND_READY, Host().sounds.back());
    EXPECT_FALSE(Engine()->IsDanger());
    EXPECT_FALSE(Engine()->IsTimerRunning(TIMER_WARN_BLINK));
    EXPECT_EQ(1, Host().ready);
}

// ---- Popups ----

TEST_F(RoundFlowTest, PopupsArePlacedFromTheBoardWindow)
{
    RECT board = {};
    GetWindowRect(Engine()->GetBoardWindow(), &board);
    ASSERT_NE(nullptr, Engine()->GetStartDialog());
    ASSERT_NE(nullptr, Engine()->GetAddRowDialog());
    HWND result = CResultPanel::Instance().m_hDialog;
    ASSERT_NE(nullptr, result);
    RECT rect = {};
    GetWindowRect(Engine()->GetStartDialog(), &rect);
    EXPECT_EQ(board.left + 364, rect.left);
    EXPECT_EQ(board.top + 309, rect.top);
    EXPECT_EQ(249, rect.right - rect.left);
    EXPECT_EQ(198, rect.bottom - rect.top);
    EXPECT_TRUE(IsWindowVisible(Engine()->GetStartDialog()));
    // On a screen up to 600 high the popup sits 30 higher, the same limit that moves the time bar.
    const int lift = GetSystemMetrics(SM_CYSCREEN) <= 600 ? 30 : 0;
    GetWindowRect(Engine()->GetAddRowDialog(), &rect);
    EXPECT_EQ(board.left + 248, rect.left);
    EXPECT_EQ(board.top + 651 - lift, rect.top);
    EXPECT_EQ(80, rect.right - rect.left);
    EXPECT_EQ(37, rect.bottom - rect.top);
    EXPECT_TRUE(IsWindowVisible(Engine()->GetAddRowDialog()));
    GetWindowRect(result, &rect);
    EXPECT_EQ(board.left + 257, rect.left);
    EXPECT_EQ(436, rect.right - rect.left);
    EXPECT_FALSE(IsWindowVisible(result));
    EXPECT_EQ(Host().mainWindow, GetParent(result));

    // The dialog comes up 436 wide and gets its final 438 by 324 from the first layout, so the two
    // widths are checked on either side of this call.
    Engine()->LayoutPopups();
    GetWindowRect(result, &rect);
    EXPECT_EQ(438, rect.right - rect.left);
    EXPECT_EQ(324, rect.bottom - rect.top);
}

TEST_F(RoundFlowTest, AddRowPopupHidesWhenALayoutPutsItBelowThePane)
{
    // A pane 500 high: the board window sits 104 above it, the popup's top
    // at 547 is below the pane's bottom.
    MoveWindow(m_a.pane, 0, 0, 900, 500, FALSE);
    Engine()->PlaceBoardWindow(900, 500, FALSE);
    Engine()->LayoutPopups();
    RECT board = {};
    GetWindowRect(Engine()->GetBoardWindow(), &board);
    RECT pane = {};
    GetWindowRect(m_a.pane, &pane);
    const int lift = GetSystemMetrics(SM_CYSCREEN) <= 600 ? 30 : 0;
    const int top = board.top + 651 - lift;
    // Makes sure the case is the intended one before the visibility is checked. The popup's top is
    // 651 - 104 = 547, or 517 with the lift, and both lie below a pane 500 high.
    ASSERT_GT(top, pane.bottom);
    EXPECT_FALSE(IsWindowVisible(Engine()->GetAddRowDialog()));
    RECT rect = {};
    GetWindowRect(Engine()->GetAddRowDialog(), &rect);
    // The hidden popup keeps following the board, so it is in the right place as soon as a layout
    // shows it again.
    EXPECT_EQ(top, rect.top) << "moved all the same";
    // Back in a pane it fits in.
    MoveWindow(m_a.pane, 0, 0, 900, 750, FALSE);
    Engine()->PlaceBoardWindow(900, 750, FALSE);
    Engine()->LayoutPopups();
    EXPECT_TRUE(IsWindowVisible(Engine()->GetAddRowDialog()));
    GetWindowRect(Engine()->GetBoardWindow(), &board);
    GetWindowRect(Engine()->GetStartDialog(), &rect);
    EXPECT_EQ(board.left + 364, rect.left);
    EXPECT_EQ(board.top + 309, rect.top);
}

TEST_F(RoundFlowTest, ButtonsAreThreeFrameSpritesThatClick)
{
    IWispString* start = Engine()->GetStartButton();
    ASSERT_NE(nullptr, start);
    CFakeString* fake = static_cast<CFakeString*>(start);
    const int id = fake->Image()->GetId();
    char expected[64];
    // The mark-up names one image three times, so the expected text is built from the id that the
    // fake library gave it in this run.
    std::snprintf(expected, sizeof(expected), "/a, p=%d, ph=%d, pc=%d/", id, id, id);
    EXPECT_EQ(expected, fake->text);
    EXPECT_EQ("start.png", ImageName(start));
    EXPECT_EQ("addrow.png", ImageName(Engine()->GetAddRowButton()));
    EXPECT_EQ("close.png", ImageName(CResultPanel::Instance().m_pContinue));
    EXPECT_EQ("exit.png", ImageName(CResultPanel::Instance().m_pExit));

    FakeUI().Raise(start, EVENT_CLICK);
    EXPECT_EQ(1, Host().ready) << "the start button gets ready";
    EXPECT_FALSE(IsWindowVisible(Engine()->GetStartDialog()));
    // The click goes through the same refusals as AddRow, so a running round is needed before the
    // button can add a row.
    StartBoard(START_OFFSET, KindsEverywhere);
    FakeUI().Raise(Engine()->GetAddRowButton(), EVENT_CLICK);
    EXPECT_EQ(1, Engine()->GetAddRowCount());
}

TEST_F(RoundFlowTest, ASpectatorNeverSeesTheStartDialog)
{
    // The role is already set when the engine makes its windows, so this tests the first showing
    // of the dialog, not a later hiding.
    m_b.Make(1, TRUE);
    EXPECT_FALSE(IsWindowVisible(m_b.engine->GetStartDialog()));
}

// ---- End of a round ----

TEST_F(RoundFlowTest, EndWithAFullBoardShowsTheResultsAtOnce)
{
    // Row 0 at 388 - 4 * 58 = 156 fills all eight window rows. There is no empty cell to frame, so
    // the end skips the stepping and the results timer, and with them the win or over sound.
    StartBoard(START_OFFSET - 4 * 58, KindsEverywhere);
    // The records come in seat order but with mixed places, so a panel that ignored the place
    // would show the wrong row first. Seat 1 has place 0, seat 2 place 1 and seat 0 place 2.
    const ResultRecord records[3] = {{0, 2, 50, -20}, {1, 0, 900, 20}, {2, 1, 300, 0}};
    std::vector<BYTE> end = GameEnd(1, records);
    Engine()->EndRound(end.data(), static_cast<int>(end.size()));
    EXPECT_EQ(2, GAME_STATE);
    EXPECT_TRUE(Fake(Engine()->GetTimeBar())->zoomPaused);
    EXPECT_FALSE(Engine()->IsTimerRunning(TIMER_GAMEOVER_STEP));
    EXPECT_FALSE(Engine()->IsTimerRunning(TIMER_RESULTS));
    EXPECT_TRUE(IsWindowVisible(CResultPanel::Instance().m_hDialog));
    for (int sound : Host().sounds)
        EXPECT_TRUE(sound != SOUND_WIN && sound != SOUND_OVER) << sound;

    // Rows by place, the medal frame of each place, names by seat.
    CResultPanel& panel = CResultPanel::Instance();
    const int seats[3] = {1, 2, 0};
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_EQ(row, panel.GetRecord(row).place);
        EXPECT_EQ(seats[row], panel.GetRecord(row).seat);
        ASSERT_NE(nullptr, panel.m_pNames[row]);
        // Names belong to views, not seats. Seen from seat 0 the view is (seat + 2) % 3: seat 1 is
        // view 0, seat 2 is view 1 and the own seat is view 2.
        const std::string view = std::to_string((seats[row] + 2) % 3);
        EXPECT_EQ("/font,font_height=16/player" + view, static_cast<CFakeString*>(panel.m_pNames[row])->text);
        EXPECT_EQ("/font,font_height=16/" + std::to_string(records[seats[row]].value),
                  static_cast<CFakeString*>(panel.m_pValues[row])->text);
        EXPECT_EQ("/font,font_height=16,font_bold=1/" + std::to_string(records[seats[row]].points),
                  static_cast<CFakeString*>(panel.m_pPoints[row])->text);
        const std::string medal = static_cast<CFakeString*>(panel.m_pMedals[row])->text;
        // The medals lie side by side in one image, 48 wide each, so place 1 is cut from 48 to 96.
        EXPECT_NE(std::string::npos,
                  medal.find(",pClip=" + std::to_string(48 * row) + "|0|" + std::to_string(48 * row + 48) + "|31/"))
            << medal;
        EXPECT_EQ("order.png", ImageName(panel.m_pMedals[row]));
    }

    // Continue: the texts go, the dialog hides; a second end builds them again.
    IWispString* name = panel.m_pNames[0];
    FakeUI().Raise(panel.m_pContinue, EVENT_CLICK);
    EXPECT_FALSE(IsWindowVisible(panel.m_hDialog));
    EXPECT_FALSE(panel.HasTexts());
    EXPECT_FALSE(FakeUI().IsLive(name));
    EXPECT_EQ(1, Host().ready);
    StartBoard(START_OFFSET - 4 * 58, KindsEverywhere);
    Engine()->EndRound(end.data(), static_cast<int>(end.size()));
    EXPECT_TRUE(panel.HasTexts());
}

TEST_F(RoundFlowTest, EndFramesEmptyCellsInOrderThenShowsOverAndResults)
{
    // Row 0 at 388: window rows 0..3 are empty, 28 cells.
    StartBoard(START_OFFSET, KindsEverywhere);
    // One more hole below the empty rows shows that the stepping looks at the cells, not just at
    // the offset: 4 * 7 + 1 = 29 frames.
    Engine()->GetBoard(2).SetCell(2, 0, TILE_EMPTY);   // window row 4 of column 2 too
    const ResultRecord records[3] = {{0, 0, 900, 20}, {1, 1, 50, 0}, {2, 2, 30, -20}};
    std::vector<BYTE> end = GameEnd(0, records);
    Engine()->EndRound(end.data(), static_cast<int>(end.size()));
    CFakeAnimation* overlay = Fake(Engine()->GetOverlay());
    EXPECT_TRUE(overlay->visible);
    EXPECT_EQ(BAND_TOP, overlay->moveTarget.y);
    ASSERT_TRUE(Engine()->IsTimerRunning(TIMER_GAMEOVER_STEP));
    EXPECT_FALSE(IsWindowVisible(CResultPanel::Instance().m_hDialog));
    std::vector<std::pair<int, int>> expected;
    // The order is column by column and upwards within each: column 0 gives y = 174, 116, 58, 0,
    // then column 1 begins at (58, 174). Column 2 starts one cell lower, at (116, 232).
    for (int c = 0; c < BOARD_COLS; ++c)
        for (int w = (c == 2 ? 4 : 3); w >= 0; --w)
            expected.push_back({58 * c, 58 * w});
    ASSERT_EQ(29u, expected.size());
    Host().sounds.clear();
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Each tick adds one frame and one sound, so the child just added is the last one and is
        // compared with the same index of the expected list.
        Engine()->OnTimer(TIMER_GAMEOVER_STEP);
        ASSERT_EQ(static_cast<int>(i + 1), overlay->GetChildCount());
        const ChildEntry child = overlay->GetChildEntry(static_cast<int>(i));
        EXPECT_EQ(expected[i], std::make_pair(child.x, child.y)) << i;
        EXPECT_EQ("overframe.png", ImageName(FakeUI().FromId(child.item)));
    }
    EXPECT_EQ(std::vector<int>(29, SOUND_OVERANI), Host().sounds);
    // The tick after the last frame finds nothing left. It swaps the 29 frames for the end picture
    // in the same number and hands over to the results timer.
    Engine()->OnTimer(TIMER_GAMEOVER_STEP);
    EXPECT_FALSE(Engine()->IsTimerRunning(TIMER_GAMEOVER_STEP));
    ASSERT_TRUE(Engine()->IsTimerRunning(TIMER_RESULTS));
    ASSERT_EQ(29, overlay->GetChildCount());
    std::set<int> copies;
    for (int i = 0; i < 29; ++i)
    {
        IWispBase* over = FakeUI().FromId(overlay->GetChildEntry(i).item);
        EXPECT_EQ("over.gif", ImageName(over));
        copies.insert(static_cast<CFakeString*>(static_cast<IWispString*>(over))->Image()->GetId());
    }
    EXPECT_EQ(2u, copies.size()) << "two copies in turn";
    // The dialog opens with this second timer, after the pictures have been seen, and the sound
    // depends on whether the own seat has won.
    Engine()->OnTimer(TIMER_RESULTS);
    EXPECT_EQ(SOUND_WIN, Host().sounds.back()) << "seat 0 won";
    EXPECT_TRUE(IsWindowVisible(CResultPanel::Instance().m_hDialog));
    EXPECT_EQ(1, CResultPanel::Instance().m_nBackground);
}

TEST_F(RoundFlowTest, EndRecordsWithSeatsOrPlacesOutsideTheTableShowNoRow)
{
    StartBoard(START_OFFSET - 4 * 58, KindsEverywhere);
    // The first record is good, the second has seat 7 and the third place 9. Seats and places
    // serve as indexes into tables of three, so such a record is left out whole; a winner of 5
    // becomes -1 for the same reason.
    const ResultRecord records[3] = {{0, 0, 1, 1}, {7, 1, 2, 2}, {2, 9, 3, 3}};
    std::vector<BYTE> end = GameEnd(5, records);
    Engine()->EndRound(end.data(), static_cast<int>(end.size()));
    EXPECT_EQ(-1, Engine()->GetWinnerSeat());
    CResultPanel& panel = CResultPanel::Instance();
    int rows = 0;
    for (IWispString* name : panel.m_pNames)
        rows += name != nullptr;
    EXPECT_EQ(1, rows);
}

// ---- Snapshot ----

std::vector<BYTE> Snapshot(int offset, int outSeat, int mySeat)
{
    // The buffer starts as zeros and the fields are filled through a struct pointer, giving the
    // engine the raw bytes it would get from the table. An outSeat of -1 matches no seat, so
    // nobody is out.
    std::vector<BYTE> bytes(sizeof(TableSnapshot), 0);
    TableSnapshot* snapshot = reinterpret_cast<TableSnapshot*>(bytes.data());
    snapshot->offset = offset;
    for (int seat = 0; seat < 3; ++seat)
    {
        snapshot->outFlags[seat] = seat == outSeat;
        snapshot->progress[seat] = 100 * (seat + 1);
    }
    // The grid is empty down to row 3, as after some play, so the first tile is in row 4 and its
    // place on screen depends on the offset.
    for (int c = 0; c < BOARD_COLS; ++c)
        for (int r = 0; r < BOARD_ROWS; ++r)
            snapshot->cells[c][r] = r >= 4 ? Kind(c, r) : TILE_EMPTY;
    for (int c = 0; c < BOARD_COLS; ++c)
        for (int w = 0; w < WINDOW_ROWS; ++w)
        {
            // The two neighbours get different boards, one row of 7 tiles and two rows of 14, so
            // that swapped views would be noticed by the child counts alone.
            snapshot->nextWindow[c][w] = w >= 7 ? 1 : TILE_EMPTY;
            snapshot->afterWindow[c][w] = w >= 6 ? 2 : TILE_EMPTY;
        }
    (void)mySeat;
    return bytes;
}

TEST_F(RoundFlowTest, RestoreRebuildsEveryBoardFromTheSnapshot)
{
    // Another seat than 0 is used so that seats and views do not fall together: from seat 1, seat
    // 2 is view 0 and seat 0 is view 1.
    Host().seat = 1;
    Host().snapshot = Snapshot(START_OFFSET - 58, -1, 1);
    ASSERT_TRUE(Engine()->RestoreSnapshot());
    EXPECT_EQ(1, GAME_STATE);
    EXPECT_EQ(1, Host().keepAlive);
    // At 330 the first tiles, in grid row 4, have their top at 330 + 4 * 58 = 562, the band's last
    // row, so there is no danger.
    EXPECT_EQ(START_OFFSET - 58, Engine()->GetOwnTop());
    EXPECT_EQ(Kind(3, 4), Engine()->GetBoard(2).GetCell(3, 4));
    EXPECT_EQ(200, Engine()->GetProgress()) << "seat 1's progress";
    EXPECT_EQ(300, Engine()->GetSmallProgress(0)) << "seat 2 on view 0";
    EXPECT_EQ(100, Engine()->GetSmallProgress(1)) << "seat 0 on view 1";
    EXPECT_EQ(7, Fake(Engine()->GetSmallBoard(0))->GetChildCount());
    EXPECT_EQ(14, Fake(Engine()->GetSmallBoard(1))->GetChildCount());
    ASSERT_NE(nullptr, Engine()->GetTimeBar());
    EXPECT_FALSE(Engine()->IsDanger());
    EXPECT_TRUE(Fake(Engine()->GetOwnBoardAnimation())->visible);
    EXPECT_FALSE(IsWindowVisible(Engine()->GetStartDialog()));
}

TEST_F(RoundFlowTest, RestoreOfAnOutSeatStartsNoBar)
{
    Host().snapshot = Snapshot(START_OFFSET, 0, 0);
    ASSERT_TRUE(Engine()->RestoreSnapshot());
    EXPECT_TRUE(Engine()->IsOwnBoardOut());
    // A player who is out has no more rises to wait for, so the bar is left out altogether.
    EXPECT_EQ(nullptr, Engine()->GetTimeBar());
}

TEST_F(RoundFlowTest, RestoreWithATileInTheTopRowIsInDanger)
{
    // Row 0 at 156 - 4 rows: grid row 4 (the first tile) is window row 0.
    Host().snapshot = Snapshot(BAND_TOP - 4 * 58, -1, 0);
    ASSERT_TRUE(Engine()->RestoreSnapshot());
    EXPECT_TRUE(Engine()->IsDanger());
    CFakeAnimation* bar = Fake(Engine()->GetTimeBar());
    EXPECT_EQ("redpro.png", ImageName(FakeUI().FromId(bar->GetChildEntry(0).item)));
    // The clock has not moved since SetUp, so the first five seconds without a rise do not protect
    // a restored board that is already in danger.
    FinishBar(Engine());
    EXPECT_EQ(1, Host().playerOut) << "the next full bar puts the player out";
}

TEST_F(RoundFlowTest, EmptyOrInvalidSnapshotIsNoLiveRound)
{
    // Row 0 moves up from 388 by whole cells of 58, so a live round can have 388, 330 or -76.
    // Neither 0 nor 300 is a whole number of cells away, and 446 lies one cell below the start.
    for (int offset : {0, 300, START_OFFSET + 58})
    {
        Host().snapshot = Snapshot(offset, -1, 0);
        EXPECT_FALSE(Engine()->RestoreSnapshot()) << offset;
        // A refused snapshot must leave no trace: the state, the keep-alive and the bar are as
        // before the call, and the loop relies on that for its next offset.
        EXPECT_EQ(0, GAME_STATE) << offset;
        EXPECT_EQ(0, Host().keepAlive);
        EXPECT_EQ(nullptr, Engine()->GetTimeBar());
    }
    Host().snapshot.clear();
    EXPECT_FALSE(Engine()->RestoreSnapshot());
}

// ---- Board updates ----

std::vector<BYTE> Update(int seat, int progress, int offset, const std::vector<BoardChange>& changes)
{
    const RequestHeader header = {1000, 3, 2, seat};
    return BuildBoardUpdate(header, changes.data(), static_cast<int>(changes.size()), progress, offset);
}

TEST_F(RoundFlowTest, UpdatesThatBreakTheirLayoutOrComeFromUsAreDropped)
{
    StartBoard(START_OFFSET, KindsEverywhere);
    std::vector<BYTE> good = Update(1, 60, START_OFFSET, {{2, 7, TILE_EMPTY}});
    // The size is 28 bytes of fixed fields and 12 for the one change. The cases below cut and
    // patch the message at these places.
    ASSERT_EQ(40u, good.size());
    const int before = Fake(Engine()->GetSmallBoard(0))->GetChildCount();
    // Short by one byte: the change is not all there.
    Engine()->ApplyBoardUpdate(good.data(), 39);
    EXPECT_EQ(before, Fake(Engine()->GetSmallBoard(0))->GetChildCount());
    // A count above 56.
    std::vector<BYTE> many = Update(1, 60, START_OFFSET, std::vector<BoardChange>(56, BoardChange{0, 7, -1}));
    many.resize(28 + 12 * 57, 0);
    int32_t count = 57;
    std::memcpy(many.data() + 16, &count, 4);
    Engine()->ApplyBoardUpdate(many.data(), static_cast<int>(many.size()));
    EXPECT_EQ(before, Fake(Engine()->GetSmallBoard(0))->GetChildCount());
    EXPECT_EQ(0, Engine()->GetSmallProgress(0));
    // Our own update sent back.
    const int32_t cell = Engine()->GetBoard(2).GetCell(2, 3);
    // The progress of 999 would show up at once if the update were applied.
    std::vector<BYTE> own = Update(0, 999, START_OFFSET, {{2, 7, TILE_EMPTY}});
    Engine()->ApplyBoardUpdate(own.data(), static_cast<int>(own.size()));
    EXPECT_EQ(cell, Engine()->GetBoard(2).GetCell(2, 3)) << "the real grid stays";
    EXPECT_EQ(0, Engine()->GetProgress());
    // A good one.
    Engine()->ApplyBoardUpdate(good.data(), static_cast<int>(good.size()));
    EXPECT_EQ(before - 1, Fake(Engine()->GetSmallBoard(0))->GetChildCount());
    EXPECT_EQ(60, Engine()->GetSmallProgress(0));
}

TEST_F(RoundFlowTest, ASpectatorShowsTheWatchedSeatLargeAtItsOffset)
{
    m_b.Make(1, TRUE);
    GameStartData start = {1, 0, 10, 0, 7};
    m_b.engine->StartRound(&start, sizeof(start));
    CTileBoard& large = m_b.engine->GetBoard(2);
    // A watcher's engine does not know the tiles, so the grid holds unknown cells until updates
    // name them; both corners are looked at.
    EXPECT_EQ(TILE_UNKNOWN, large.GetCell(0, 0)) << "no fill of its own";
    EXPECT_EQ(TILE_UNKNOWN, large.GetCell(6, 29));
    std::vector<BYTE> update = Update(1, 420, START_OFFSET - 58, {{0, 7, 3}, {1, 6, TILE_EMPTY}});
    // For the watched seat the update goes to the large board and brings the offset along, whereas
    // the same message would only change a small board for a player in another seat.
    m_b.engine->ApplyBoardUpdate(update.data(), static_cast<int>(update.size()));
    // Row 0 at 330: window row 7 is grid row 4, row 6 grid row 3.
    EXPECT_EQ(3, large.GetCell(0, 4));
    EXPECT_EQ(TILE_EMPTY, large.GetCell(1, 3));
    EXPECT_EQ(START_OFFSET - 58, m_b.engine->GetOwnTop());
    EXPECT_EQ(420, m_b.engine->GetProgress());
    EXPECT_EQ(ProgressDigits(420), m_b.engine->GetCountdown());
    EXPECT_EQ(0, m_b.host.keepAlive);
    // A watcher passes nothing on, or the watched seat's changes would come back to the table a
    // second time.
    EXPECT_TRUE(m_b.host.updates.empty());
}

// ---- Two engines: A's updates piped into B ----

class BoardExchangeTest : public RoundFlowTest
{
protected:
    void SetUp() override
    {
        RoundFlowTest::SetUp();
        m_b.Make(1);
        // The pipe runs one way, from A to B; what B sends is only recorded by its own host.
        Host().peer = m_b.engine;
        GameStartData start = {1, 0, 10, 0, 1234};
        Engine()->ReadyRestart();
        m_b.engine->ReadyRestart();
        // B enters the round before A, so it is ready for whatever A sends from its start on,
        // since the pipe delivers at once.
        m_b.engine->StartRound(&start, sizeof(start));
        Engine()->StartRound(&start, sizeof(start));
        // A's board with known kinds and its specials, the shape of a fresh fill.
        int32_t cells[BOARD_COLS][BOARD_ROWS];
        KindsEverywhere(cells);
        cells[2][1] = TILE_REVERSE;
        cells[5][3] = TILE_CYCLONE;
        CTileBoard& own = Engine()->GetBoard(2);
        own.LoadCells(cells);
        int32_t window[BOARD_COLS][WINDOW_ROWS];
        own.ComputeWindow(START_OFFSET, window);
        own.LoadWindow(window);
        // These cells are loaded without being sent. That does not upset the comparison, because B
        // still holds the starting tiles as unknown and the loaded board has tiles in the same
        // places.
        Engine()->RebuildOwnSprites();
        g_now += 10000;
    }

    // B's view of seat 0 (view 1 for seat 1) against what A shows now.
    void ExpectViewMatches(const char* step)
    {
        int32_t shown[BOARD_COLS][WINDOW_ROWS];
        Engine()->ComputeOwnWindow(shown);
        const CTileBoard& view = m_b.engine->GetBoard(1);
        std::set<std::pair<int, int>> tiles;
        for (int c = 0; c < BOARD_COLS; ++c)
        {
            for (int w = 0; w < WINDOW_ROWS; ++w)
            {
                const int a = shown[c][w];
                const int b = view.GetWindowCell(c, w);
                // Compares A's record of what it has sent with what it shows now. A difference
                // here means that A forgot to send a change, while one further down means that B
                // misread it.
                EXPECT_EQ(a, Engine()->GetBoard(2).GetWindowCell(c, w)) << step << ": A sent what it shows";
                // Face-down tiles whose kind never travelled match any tile.
                if (b == TILE_UNKNOWN)
                    EXPECT_NE(TILE_EMPTY, a) << step << " " << c << "," << w;
                else
                    EXPECT_EQ(a, b) << step << " " << c << "," << w;
                if (a != TILE_EMPTY)
                    tiles.insert({SMALL_CELL_SIZE * c, SMALL_CELL_SIZE * w});
            }
        }
        CFakeAnimation* small = Fake(m_b.engine->GetSmallBoard(1));
        // Positions are gathered in sets because the children of the small board come in no order
        // the test relies on.
        std::set<std::pair<int, int>> drawn;
        for (int i = 0; i < small->GetChildCount(); ++i)
        {
            const ChildEntry child = small->GetChildEntry(i);
            drawn.insert({child.x, child.y});
            EXPECT_EQ("sback.png", ImageName(FakeUI().FromId(child.item)));
        }
        EXPECT_EQ(tiles, drawn) << step << ": the small board shows a face-down tile on every tile";
        EXPECT_EQ(Engine()->GetProgress(), m_b.engine->GetSmallProgress(1)) << step;
    }

    int Click(int c, int r) { return FakeUI().Raise(Engine()->FindSprite(c, r), EVENT_CLICK); }
    void GifLoop(int c, int r) { FakeUI().Raise(Engine()->FindSprite(c, r), EVENT_GIFLOOP); }
    void GifLoopAll()
    {
        for (int c = 0; c < BOARD_COLS; ++c)
            for (int r = 0; r < BOARD_ROWS; ++r)
                if (Engine()->FindSprite(c, r))
                    GifLoop(c, r);
    }
    void Settle()
    {
        // Ending a fall can start a bomb and the other way round, so both lists are emptied in
        // turn until neither has anything left. Index 0 is used again and again because a finished
        // entry leaves its list.
        for (int guard = 0; guard < 100 && (Engine()->GetFallingCount() > 0 || Engine()->GetBombCount() > 0); ++guard)
        {
            while (Engine()->GetFallingCount() > 0)
                FakeUI().FinishMove(Engine()->GetFallingAnimation(0));
            while (Engine()->GetBombCount() > 0)
                FakeUI().Raise(Engine()->GetBombSprite(0), EVENT_GIFLOOP);
        }
    }
    void Pair(CellPos a, CellPos b)
    {
        // Both tiles must be of one kind, in different cells and within the band. The loop event
        // ends each turning animation, and only after the second one does the engine start the
        // timer that clears the pair.
        ASSERT_EQ(1, Click(a.col, a.row));
        GifLoop(a.col, a.row);
        ASSERT_EQ(1, Click(b.col, b.row));
        GifLoop(b.col, b.row);
        ASSERT_TRUE(Engine()->IsTimerRunning(TIMER_CLEAR));
        Engine()->OnTimer(TIMER_CLEAR);
        Settle();
    }
    void Rise()
    {
        // The rise comes from the bar, not from AddRow. It needs a board out of danger and a round
        // older than five seconds, or the bar would just start again.
        FinishBar(Engine());
        ASSERT_TRUE(Engine()->IsRising());
        FakeUI().FinishMove(Engine()->GetOwnBoardAnimation());
    }
};

TEST_F(BoardExchangeTest, TheOtherEngineSeesWhatTheBoardShowsAfterEveryStep)
{
    ExpectViewMatches("start");
    // Two equal tiles in the visible rows 0..3: (0, 0) and (1, 3) are kind 0.
    Pair(CellPos(0, 0), CellPos(1, 3));
    // One so far: starting the round with the loaded board sent nothing, and the pair went out as
    // a single update.
    ASSERT_EQ(1u, Host().updates.size());
    ExpectViewMatches("first pair");
    Rise();
    ExpectViewMatches("a rise");
    Engine()->AddRow();
    FakeUI().FinishMove(Engine()->GetOwnBoardAnimation());
    ExpectViewMatches("added row");

    // The reverse at (2, 1).
    const CellPos reverse(2, 1);
    // The first pair lay in columns 0 and 1, so nothing has fallen in column 2 and the special
    // tile is still where SetUp put it. The two rises move the picture, not the grid rows.
    ASSERT_EQ(TILE_REVERSE, Engine()->GetBoard(2).GetCell(reverse.col, reverse.row));
    ASSERT_EQ(1, Click(reverse.col, reverse.row));
    ASSERT_TRUE(Engine()->IsRevealActive());
    // The reveal takes two passes of turning with the timer between them: the tiles open, the
    // timer ends the showing, and they close again. Until the second pass is done the reveal stays
    // active.
    GifLoopAll();
    Engine()->OnTimer(TIMER_REVEAL_END);
    GifLoopAll();
    ASSERT_FALSE(Engine()->IsRevealActive());
    ExpectViewMatches("reverse");

    // A pair of the kinds as they are now.
    CellPos first, second;
    for (int r = 0; r < BOARD_ROWS && second.IsNone(); ++r)
        for (int c = 0; c < BOARD_COLS && second.IsNone(); ++c)
        {
            const int value = Engine()->GetBoard(2).GetCell(c, r);
            const int top = Engine()->GetOwnTop() + 58 * r;
            // Only ordinary kinds from 0 to 3 count, which leaves out empty cells and special
            // tiles, and the tile's top must lie in the band, because the other tiles cannot be
            // clicked by the player.
            if (value < 0 || value > 3 || top < BAND_TOP || top >= BAND_BOTTOM)
                continue;
            // The first tile found is fixed and the search goes on for its partner. Should it have
            // none in view, second stays unset and the assertion below stops the test.
            if (first.IsNone())
                first = CellPos(c, r);
            else if (value == Engine()->GetBoard(2).GetCell(first.col, first.row))
                second = CellPos(c, r);
        }
    ASSERT_FALSE(second.IsNone());
    Pair(first, second);
    ExpectViewMatches("second pair");

    // The cyclone at (5, 3).
    ASSERT_EQ(TILE_CYCLONE, Engine()->GetBoard(2).GetCell(5, 3));
    ASSERT_EQ(1, Click(5, 3));
    ASSERT_TRUE(Engine()->IsCyclonePending());
    GifLoopAll();
    ASSERT_TRUE(Engine()->IsTimerRunning(TIMER_CLEAR));
    Engine()->OnTimer(TIMER_CLEAR);
    // The step timer runs until the engine stops it. The guard bounds the loop, and a cyclone that
    // did not finish is then caught by the pending check.
    for (int guard = 0; guard < 100 && Engine()->IsTimerRunning(TIMER_CYCLONE_STEP); ++guard)
        Engine()->OnTimer(TIMER_CYCLONE_STEP);
    Settle();
    ASSERT_FALSE(Engine()->IsCyclonePending());
    ExpectViewMatches("cyclone");
    Rise();
    ExpectViewMatches("a last rise");
    // Seven steps changed the board: two pairs, two rises, the added row, the reverse and the
    // cyclone. Each must have sent at least one update.
    EXPECT_GE(Host().updates.size(), 7u);
    for (const std::vector<BoardChange>& update : Host().updates)
        EXPECT_FALSE(update.empty()) << "no empty update goes out";
}
}
