/*
 * Plays whole turns on the board engine with a fake graphics library, a clock that stands still
 * and no message loop, so each step happens when a test makes it happen. A click starts a flip,
 * the end of the flip's gif completes a pick, a timer clears or turns back the pair, and bombs and
 * falls lead to the board update that the recording host keeps. The helpers raise those library
 * events and the tests call OnTimer themselves, so they must follow the engine's own order. The
 * fake library, the clock and GAME_STATE are shared by the tests, which is why the fixture sets
 * them afresh each time.
 */
#include "TileGameEngine.h"

#include "EngineTestHost.h"
#include "FakeWisp.h"
#include "GameClock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace wisp_ui;

namespace
{
// The engine's time in milliseconds. It moves only when a test assigns it, so time limits can be
// tested without waiting.
DWORD g_now = 0;
DWORD FixedTick()
{
    return g_now;
}

// Row 0 of the own board at 214: grid rows 0..6 fill window rows 1..7, row 7 is just below the band.
const int TEST_TOP = START_OFFSET - 3 * CELL_SIZE;

// Neighbours in a row or column differ, and cells along a rising diagonal match: (1,5) and (2,4)
// are both kind 2, while (0,3) is 3 and (0,4) is 0. The tests choose their pairs by this.
int Kind(int c, int r)
{
    return (c + r) % 4;
}

bool EndsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    // The length is compared first, because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

class TileGameEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Done before the engine exists, so that the live objects counted later are those of this
        // test.
        FakeUI().Reset();
        GAME_STATE = 0;
        g_now = 1000;
        SetGameTickSource(&FixedTick);
        // The pane is never shown. Its size of 900 by 750 is what the centring test calculates
        // with.
        m_pane = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 900, 750, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_pane);
        m_engine = new CTileGameEngine(&m_host);
        ASSERT_TRUE(m_engine->CreateBoardWindow(m_pane));
    }
    void TearDown() override
    {
        // The engine goes before the pane, since its board window was created in that pane, and
        // before the tick source is taken away.
        delete m_engine;
        DestroyWindow(m_pane);
        SetGameTickSource(nullptr);
        GAME_STATE = 0;
    }

    // A round on a known board: every cell of kind (c + r) % 4, row 0 at TEST_TOP.
    void StartFixedRound(void (*edit)(CTileBoard&) = nullptr)
    {
        // The contents of the start message do not matter here: the cells it leads to are
        // overwritten below.
        unsigned char start[20] = {};
        m_engine->StartRound(start, sizeof(start));
        CTileBoard& own = m_engine->GetBoard(2);
        int32_t cells[BOARD_COLS][BOARD_ROWS];
        for (int c = 0; c < BOARD_COLS; ++c)
            for (int r = 0; r < BOARD_ROWS; ++r)
                cells[c][r] = Kind(c, r);
        own.LoadCells(cells);
        // The edit runs before the window and the sprites are built from the cells. Made later, a
        // changed cell would still show its old tile.
        if (edit)
            edit(own);
        // The board's position and the top passed to ComputeWindow must be the same, or the
        // sprites and the window rows would disagree about which cells are visible.
        m_engine->GetOwnBoardAnimation()->MoveTo(BOARD_LEFT, TEST_TOP, 0, 0);
        int32_t window[BOARD_COLS][WINDOW_ROWS];
        own.ComputeWindow(TEST_TOP, window);
        own.LoadWindow(window);
        m_engine->RebuildOwnSprites();
        g_now += 10000;     // past the first five seconds of the round
        // Drops the sounds of the round's start, so that a test can compare the whole list with
        // its own clicks.
        m_host.sounds.clear();
    }

    CFakeString* Sprite(int c, int r) { return static_cast<CFakeString*>(m_engine->FindSprite(c, r)); }
    std::string ImageOf(int c, int r)
    {
        // Gives the file name after the last backslash. A cell without a sprite or image gives
        // "(none)", so a comparison fails with a readable text and not a crash.
        CFakeString* sprite = Sprite(c, r);
        CFakeImage* image = sprite ? sprite->Image() : nullptr;
        return image ? image->path.substr(image->path.rfind('\\') + 1) : std::string("(none)");
    }
    // Raises the event on the sprite itself, without any mouse position. The result is the
    // engine's answer: 1 for a click it took, 0 for one it refused.
    int Click(int c, int r) { return FakeUI().Raise(m_engine->FindSprite(c, r), EVENT_CLICK); }
    // The end of a gif's loop is what tells the engine that a flip, a turn-back or an explosion is
    // over.
    int GifLoop(int c, int r) { return FakeUI().Raise(m_engine->FindSprite(c, r), EVENT_GIFLOOP); }
    // Leaves the tile face-up. The click must be taken, otherwise the loop end would belong to no
    // flip.
    void TurnOver(int c, int r)
    {
        ASSERT_EQ(1, Click(c, r)) << c << "," << r;
        GifLoop(c, r);
    }
    void FinishFalls()
    {
        // Takes index 0 each time, because a finished fall leaves the list and the next one moves
        // up.
        while (m_engine->GetFallingCount() > 0)
            FakeUI().FinishMove(m_engine->GetFallingAnimation(0));
    }
    void EndBombs()
    {
        // One loop end on the first bomb finishes all of them: after a pair, two bombs are up and
        // the count is 0 after this one event.
        if (m_engine->GetBombCount() > 0)
            FakeUI().Raise(m_engine->GetBombSprite(0), EVENT_GIFLOOP);
    }
    void FinishBar()
    {
        CFakeAnimation* bar = static_cast<CFakeAnimation*>(m_engine->GetTimeBar());
        // The running flag is cleared before the event is raised, as it would be when a zoom has
        // really ended.
        bar->running &= ~ANIM_RUNNING_ZOOM;
        FakeUI().Raise(bar, EVENT_ZOOMEND);
    }
    // An equal pair from flip to landing.
    void ClearEqualPair(CellPos a, CellPos b)
    {
        TurnOver(a.col, a.row);
        TurnOver(b.col, b.row);
        // A pair of unequal tiles starts the turn-back timer instead, so a badly chosen pair stops
        // here.
        ASSERT_TRUE(m_engine->IsTimerRunning(TIMER_CLEAR));
        // Called directly, because without a message loop the real timer message is never
        // delivered.
        m_engine->OnTimer(TIMER_CLEAR);
        EndBombs();
        FinishFalls();
    }
    // Counts the library objects still alive, leaving out strings that show digits: their number
    // follows the values on screen and would blur a search for leaks.
    int LiveWithoutDigits()
    {
        int count = 0;
        for (IWispBase* object : FakeUI().Live())
        {
            if (object->GetType() == OBJTYPE_STRING)
            {
                CFakeImage* image = static_cast<CFakeString*>(static_cast<IWispString*>(object))->Image();
                const std::string path = image ? image->path : std::string();
                if (EndsWith(path, "score.png") || EndsWith(path, "plus.png") || EndsWith(path, "num.png") ||
                    EndsWith(path, "num2.png") || EndsWith(path, "hpro.png"))
                    continue;
            }
            ++count;
        }
        return count;
    }
    // Goes through the whole grid, including the rows below the visible band, since tiles there
    // have sprites too.
    int NonEmptyCells()
    {
        int count = 0;
        for (int c = 0; c < BOARD_COLS; ++c)
            for (int r = 0; r < BOARD_ROWS; ++r)
                count += m_engine->GetBoard(2).GetCell(c, r) != TILE_EMPTY;
        return count;
    }

    HWND m_pane = nullptr;
    CRecordingHost m_host;
    CTileGameEngine* m_engine = nullptr;
};

TEST_F(TileGameEngineTest, EqualPairClearsScoresAndLetsTilesFall)
{
    StartFixedRound();
    ASSERT_EQ(1, Click(1, 5));
    EXPECT_EQ("chessgo2.gif", ImageOf(1, 5));
    EXPECT_EQ(CellPos(1, 5), m_engine->GetFirstPick());
    GifLoop(1, 5);
    // Kind 2 shows the part of the picture from x = 118, which is 2 * 59, to 177, which is 3 * 59.
    EXPECT_NE(std::string::npos, Sprite(1, 5)->text.find("pClip=118|0|177|58"));
    ASSERT_EQ(1, Click(2, 4));
    GifLoop(2, 4);
    EXPECT_TRUE(m_engine->IsTimerRunning(TIMER_CLEAR));
    EXPECT_EQ((std::vector<int>{SOUND_FLIP1, SOUND_FLIP2}), m_host.sounds);

    // An equal pair blocks further clicks until it has been cleared and the tiles above have
    // landed. An unequal one does not.
    EXPECT_EQ(0, Click(3, 3)) << "a third click while a pair is up";
    EXPECT_EQ("back.png", ImageOf(3, 3));

    m_engine->OnTimer(TIMER_CLEAR);
    EXPECT_EQ("bomb.gif", ImageOf(1, 5));
    EXPECT_EQ("bomb.gif", ImageOf(2, 4));
    // The cell is emptied when the timer fires, while its sprite still shows the explosion.
    EXPECT_EQ(TILE_EMPTY, m_engine->GetBoard(2).GetCell(1, 5));
    EXPECT_EQ(60, m_engine->GetProgress());
    EXPECT_EQ(98, m_engine->GetCountdown());
    EXPECT_EQ(1, m_engine->GetCombo());
    EXPECT_EQ(SOUND_ERASE1, m_host.sounds.back());
    CFakeAnimation* popup = static_cast<CFakeAnimation*>(m_engine->GetPopupAnimation(1, 5));
    EXPECT_EQ(BOARD_LEFT + 58, popup->moveTarget.x);
    // The pop-up rises to ten pixels above the cell: 214 + 290 - 10 = 494.
    EXPECT_EQ(TEST_TOP + 5 * 58 - 10, popup->moveTarget.y);
    EXPECT_EQ(8, popup->moveSteps);

    EndBombs();
    EXPECT_EQ(0, m_engine->GetBombCount());
    // Five tiles stand above (1,5) and four above (2,4). They start to fall when the bombs end,
    // not when the pair is cleared.
    EXPECT_EQ(5 + 4, m_engine->GetFallingCount());
    EXPECT_TRUE(m_host.updates.empty());
    FinishFalls();

    const CTileBoard& own = m_engine->GetBoard(2);
    EXPECT_EQ(TILE_EMPTY, own.GetCell(1, 0));
    // Rows 0 to 4 moved down by one, so row 5 now holds kind (1 + 4) % 4 = 1. Row 6 was below the
    // gap and stays.
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(Kind(1, r - 1), own.GetCell(1, r)) << r;
    EXPECT_EQ(Kind(1, 6), own.GetCell(1, 6));
    EXPECT_EQ(TILE_EMPTY, own.GetCell(2, 0));
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(Kind(2, r - 1), own.GetCell(2, r)) << r;
    EXPECT_EQ("back.png", ImageOf(1, 1));
    EXPECT_EQ(nullptr, m_engine->FindSprite(1, 0));

    ASSERT_EQ(1u, m_host.updates.size());
    // Grid row r is window row r + 1. Column 1 changed in window rows 1 to 6 and column 2 in 1 to
    // 5, because neighbours in a column differ in kind.
    EXPECT_EQ(6u + 5u, m_host.updates[0].size());
    EXPECT_EQ(1, m_host.updates[0][0].col);
    EXPECT_EQ(1, m_host.updates[0][0].row);
    EXPECT_EQ(TILE_EMPTY, m_host.updates[0][0].value);
    EXPECT_EQ(60, m_host.progresses[0]);
    EXPECT_EQ(TEST_TOP, m_host.offsets[0]);
    EXPECT_TRUE(m_engine->GetFirstPick().IsNone());
    EXPECT_EQ(1, Click(0, 3)) << "clicks are taken again";
}

TEST_F(TileGameEngineTest, ScorePopupLetsGoOfItsDigitsOnceFadedOut)
{
    StartFixedRound();
    // The plus sign and the digits of a pop-up are strings drawn from plus.png, so two pop-ups of
    // +30 count as six.
    auto popupDigits = []() {
        int count = 0;
        for (IWispBase* object : FakeUI().Live())
        {
            if (object->GetType() != OBJTYPE_STRING)
                continue;
            CFakeImage* image = static_cast<CFakeString*>(static_cast<IWispString*>(object))->Image();
            count += image && EndsWith(image->path, "plus.png") ? 1 : 0;
        }
        return count;
    };
    ClearEqualPair(CellPos(1, 5), CellPos(2, 4));
    CFakeAnimation* first = static_cast<CFakeAnimation*>(m_engine->GetPopupAnimation(1, 5));
    CFakeAnimation* second = static_cast<CFakeAnimation*>(m_engine->GetPopupAnimation(2, 4));
    ASSERT_EQ(3, first->GetChildCount()) << "+30: the sign and two digits";
    ASSERT_EQ(3, second->GetChildCount());
    EXPECT_EQ(6, popupDigits());

    FakeUI().Raise(first, EVENT_FADEEND);
    EXPECT_EQ(0, first->GetChildCount());
    EXPECT_EQ(3, popupDigits()) << "the faded pop-up's digits are released";

    // A newer score restarted the fade before the end of the older one came.
    second->running |= ANIM_RUNNING_FADE;
    // With the fade flag still set, this end belongs to the fade that was replaced, and the digits
    // must stay.
    FakeUI().Raise(second, EVENT_FADEEND);
    EXPECT_EQ(3, second->GetChildCount()) << "the newer score stays up";
    second->running &= ~ANIM_RUNNING_FADE;
    FakeUI().Raise(second, EVENT_FADEEND);
    EXPECT_EQ(0, second->GetChildCount());
    EXPECT_EQ(0, popupDigits());
    EXPECT_EQ(0, FakeUI().useAfterRelease);

    // A pop-up used again shows its new value.
    ClearEqualPair(CellPos(1, 5), CellPos(2, 4));
    // The same two cells match again after the fall: they hold what stood one row higher, (1 + 4)
    // % 4 = 1 and (2 + 3) % 4 = 1.
    EXPECT_EQ(3, first->GetChildCount());
}

TEST_F(TileGameEngineTest, UnequalPairTurnsBackAndEndsTheCombo)
{
    StartFixedRound();
    ClearEqualPair(CellPos(1, 5), CellPos(2, 4));
    ASSERT_EQ(1, m_engine->GetCombo());
    TurnOver(0, 3);
    TurnOver(0, 4);
    EXPECT_TRUE(m_engine->IsTimerRunning(TIMER_TURNBACK));
    // The pick is given up as soon as the pair proves unequal, before it turns back. This lets the
    // player start a new pair meanwhile.
    EXPECT_TRUE(m_engine->GetFirstPick().IsNone());
    m_engine->OnTimer(TIMER_TURNBACK);
    // The number in the gif's name is the tile's kind, 3 for (0,3) and 0 for (0,4).
    EXPECT_EQ("chessreturn3.gif", ImageOf(0, 3));
    EXPECT_EQ("chessreturn0.gif", ImageOf(0, 4));
    EXPECT_EQ(0, m_engine->GetCombo());
    GifLoop(0, 3);
    GifLoop(0, 4);
    EXPECT_EQ("back.png", ImageOf(0, 3));
    EXPECT_EQ(SOUND_TURNBACK, m_host.sounds.back());
    const int before = m_engine->GetProgress();
    // Columns 4 and 5 have not changed, so these two are still of kind 3.
    ClearEqualPair(CellPos(4, 3), CellPos(5, 2));
    EXPECT_EQ(before + 60, m_engine->GetProgress()) << "after an unequal pair the next one counts as the first";
}

TEST_F(TileGameEngineTest, NewFirstPickWhileUnequalPairIsUp)
{
    StartFixedRound();
    TurnOver(0, 3);
    TurnOver(0, 4);
    // Taken although two tiles are up: an unequal pair waiting for its turn-back does not block
    // the next pick.
    ASSERT_EQ(1, Click(3, 3));
    GifLoop(3, 3);
    ASSERT_EQ(1, Click(4, 3));
    GifLoop(4, 3);
    // The earlier pair goes back at once, the new one waits its turn.
    EXPECT_EQ("chessreturn3.gif", ImageOf(0, 3));
    // The new pair is unequal as well, kinds 2 and 3, so the timer now runs for it.
    EXPECT_TRUE(m_engine->IsTimerRunning(TIMER_TURNBACK));
}

TEST_F(TileGameEngineTest, ClickRefusals)
{
    StartFixedRound();
    // Grid row 7 would be window row 8, and the window ends at row 7.
    EXPECT_EQ(0, Click(0, 7)) << "below the band";
    m_host.spectator = TRUE;
    EXPECT_EQ(0, Click(0, 3)) << "spectator";
    m_host.spectator = FALSE;
    GAME_STATE = 2;
    EXPECT_EQ(0, Click(0, 3)) << "after the round";
    GAME_STATE = 1;
    // The same cell is taken once the state allows it, so the refused clicks left nothing behind
    // on it.
    EXPECT_EQ(1, Click(0, 3));
}

TEST_F(TileGameEngineTest, SpectatorAnimationEndsChangeNothing)
{
    StartFixedRound();
    TurnOver(0, 3);
    ASSERT_EQ(1, Click(0, 4));
    // The click is made as a player and the flag is set during the flip, so the end of the gif
    // arrives for a spectator.
    m_host.spectator = TRUE;
    GifLoop(0, 4);
    // The flip's gif stays up: its end neither shows the face nor starts a pair.
    EXPECT_EQ("chessgo0.gif", ImageOf(0, 4));
}

TEST_F(TileGameEngineTest, RowZeroPairWithEmptyBottomCompletesAtOnce)
{
    StartFixedRound([](CTileBoard& own) {
        // With tiles in these two cells the same pair leads to two falls, as the next test shows.
        // Emptied, they leave nothing to wait for.
        own.SetCell(0, 29, TILE_EMPTY);
        own.SetCell(0, 28, TILE_EMPTY);
    });
    TurnOver(0, 0);
    TurnOver(4, 0);
    m_engine->OnTimer(TIMER_CLEAR);
    EndBombs();
    EXPECT_EQ(0, m_engine->GetFallingCount());
    ASSERT_EQ(1u, m_host.updates.size()) << "the board is sent although nothing falls";
    // The two changes are the cells of the pair.
    EXPECT_EQ(2u, m_host.updates[0].size());
    EXPECT_EQ(1, Click(1, 1));
}

TEST_F(TileGameEngineTest, RowZeroPairMovesTheBottomTilesInPlace)
{
    StartFixedRound();
    TurnOver(0, 0);
    TurnOver(4, 0);
    m_engine->OnTimer(TIMER_CLEAR);
    EndBombs();
    // Nothing stands above row 0, so the two falls are those of the bottom cells (0,28) and
    // (0,29). They end where they began, but the update waits for them like for any other fall.
    ASSERT_EQ(2, m_engine->GetFallingCount());
    EXPECT_TRUE(m_host.updates.empty());
    FinishFalls();
    EXPECT_EQ(Kind(0, 29), m_engine->GetBoard(2).GetCell(0, 29));
    EXPECT_EQ(Kind(0, 28), m_engine->GetBoard(2).GetCell(0, 28));
    ASSERT_EQ(1u, m_host.updates.size());
}

TEST_F(TileGameEngineTest, FullBarDuringAFallRisesOnlyAfterTheLanding)
{
    StartFixedRound();
    TurnOver(1, 5);
    TurnOver(2, 4);
    m_engine->OnTimer(TIMER_CLEAR);
    EndBombs();
    ASSERT_GT(m_engine->GetFallingCount(), 0);
    CFakeAnimation* board = static_cast<CFakeAnimation*>(m_engine->GetOwnBoardAnimation());
    // The fake counts the moves started on the board, so an unchanged number means that no rise
    // was begun.
    const int moves = board->moves;
    FinishBar();
    EXPECT_EQ(moves, board->moves) << "no rise while tiles fall";
    EXPECT_FALSE(m_engine->IsRising());
    FinishFalls();
    EXPECT_EQ(Kind(1, 4), m_engine->GetBoard(2).GetCell(1, 5)) << "tiles land where they were going";
    // The full bar was remembered: the rise starts with the last landing, without another event
    // from the bar.
    EXPECT_TRUE(m_engine->IsRising());
    // One cell up, from 214 to 156.
    EXPECT_EQ(TEST_TOP - 58, board->moveTarget.y);
    EXPECT_EQ(1, m_engine->GetAddRowCount());
    FakeUI().FinishMove(board);
    EXPECT_FALSE(m_engine->IsRising());
    // The landing sends one update and the end of the rise another, the second with the new top.
    ASSERT_EQ(2u, m_host.updates.size());
    EXPECT_EQ(TEST_TOP - 58, m_host.offsets[1]);
}

TEST_F(TileGameEngineTest, AddRowRefusedWhilePairPendingOrFalling)
{
    StartFixedRound();
    TurnOver(1, 5);
    TurnOver(2, 4);
    CFakeAnimation* board = static_cast<CFakeAnimation*>(m_engine->GetOwnBoardAnimation());
    const int moves = board->moves;
    // Refused because the pair still waits for its timer. The call below is refused because tiles
    // are falling.
    m_engine->AddRow();
    m_engine->OnTimer(TIMER_CLEAR);
    EndBombs();
    m_engine->AddRow();
    EXPECT_EQ(moves, board->moves);
    FinishFalls();
    m_engine->AddRow();
    // Just one move after three calls: the refused rows are dropped and not made up for later.
    EXPECT_EQ(moves + 1, board->moves);
}

TEST_F(TileGameEngineTest, BarInTheFirstFiveSecondsDoesNotRiseButStartsAgain)
{
    StartFixedRound();
    // StartFixedRound put the clock 10 s past the start, so this leaves 2 s, inside the first
    // five.
    g_now -= 8000;
    CFakeAnimation* bar = static_cast<CFakeAnimation*>(m_engine->GetTimeBar());
    const int starts = bar->zoomStarts;
    FinishBar();
    EXPECT_FALSE(m_engine->IsRising());
    // A bar that stayed stopped would leave the round without rises.
    EXPECT_EQ(starts + 1, bar->zoomStarts);
}

TEST_F(TileGameEngineTest, ReverseRevealsAllButThePickAndTurnsThemBack)
{
    StartFixedRound([](CTileBoard& own) { own.SetCell(3, 2, TILE_REVERSE); });
    TurnOver(0, 3);
    ASSERT_EQ(1, Click(3, 2));
    EXPECT_TRUE(m_engine->IsRevealActive());
    // The special tile turns into an ordinary one of kind 0 to 2 when it is clicked.
    const int newKind = m_engine->GetBoard(2).GetCell(3, 2);
    EXPECT_GE(newKind, 0);
    EXPECT_LE(newKind, 2);
    EXPECT_TRUE(static_cast<CFakeAnimation*>(m_engine->GetTimeBar())->zoomPaused);
    EXPECT_EQ(SOUND_REVERSE, m_host.sounds.back());
    EXPECT_NE(std::string::npos, Sprite(0, 3)->text.find("pClip")) << "the pick is not flipped again";
    int flips = 0;
    for (int c = 0; c < BOARD_COLS; ++c)
        for (int r = 0; r <= 6; ++r)
            flips += EndsWith(ImageOf(c, r), std::string("chessgo" + std::to_string(m_engine->GetBoard(2).GetCell(c, r)) + ".gif").c_str());
    // 49 visible cells less the pick, which is face-up already, make 48 flips.
    EXPECT_EQ(7 * 7 - 1, flips);
    EXPECT_NE(1, Click(1, 1)) << "no clicks during the reveal";
    // The pick is left out because it has no flip to finish. The timer that ends the reveal starts
    // when the others are done.
    for (int c = 0; c < BOARD_COLS; ++c)
        for (int r = 0; r <= 6; ++r)
            if (!(c == 0 && r == 3))
                GifLoop(c, r);
    EXPECT_TRUE(m_engine->IsTimerRunning(TIMER_REVEAL_END));
    m_engine->OnTimer(TIMER_REVEAL_END);
    EXPECT_EQ(SOUND_REVERSEBACK, m_host.sounds.back());
    EXPECT_TRUE(m_engine->GetFirstPick().IsNone());
    EXPECT_EQ("chessreturn3.gif", ImageOf(0, 3)) << "the pick turns back with the others";
    for (int c = 0; c < BOARD_COLS; ++c)
        for (int r = 0; r <= 6; ++r)
            if (!(c == 0 && r == 3))
                GifLoop(c, r);
    EXPECT_TRUE(m_engine->IsRevealActive()) << "the pick's turn-back is still running";
    EXPECT_TRUE(m_host.updates.empty());
    // The pick turned back with the rest, so the reveal ends with the 49th loop end and not the
    // 48th.
    GifLoop(0, 3);
    EXPECT_FALSE(m_engine->IsRevealActive());
    EXPECT_FALSE(static_cast<CFakeAnimation*>(m_engine->GetTimeBar())->zoomPaused);
    ASSERT_EQ(1u, m_host.updates.size());
    // Just the clicked cell has a new value. The rest were shown and hidden again, and grid row 2
    // is sent as window row 3.
    ASSERT_EQ(1u, m_host.updates[0].size());
    EXPECT_EQ(3, m_host.updates[0][0].col);
    EXPECT_EQ(3, m_host.updates[0][0].row);
    EXPECT_EQ(newKind, m_host.updates[0][0].value);
    EXPECT_EQ("back.png", ImageOf(0, 3));
    EXPECT_EQ(1, Click(0, 3));
}

// The number of tiles still to turn back must start afresh with each reveal. A count left over
// from the first would end the second too early or not at all.
TEST_F(TileGameEngineTest, SecondRevealCountsItsOwnTurnBacks)
{
    StartFixedRound([](CTileBoard& own) {
        own.SetCell(3, 2, TILE_REVERSE);
        own.SetCell(5, 5, TILE_REVERSE);
    });
    for (CellPos reverse : {CellPos(3, 2), CellPos(5, 5)})
    {
        ASSERT_EQ(1, Click(reverse.col, reverse.row));
        for (int c = 0; c < BOARD_COLS; ++c)
            for (int r = 0; r <= 6; ++r)
                GifLoop(c, r);
        // No tile was picked before, so all 49 cells flip and all 49 turn back.
        m_engine->OnTimer(TIMER_REVEAL_END);
        for (int c = 0; c < BOARD_COLS; ++c)
            for (int r = 0; r <= 6; ++r)
                GifLoop(c, r);
        EXPECT_FALSE(m_engine->IsRevealActive());
    }
    EXPECT_EQ(2u, m_host.updates.size());
}

TEST_F(TileGameEngineTest, CycloneDestroysItsColumnAndRowOneCellAtATime)
{
    StartFixedRound([](CTileBoard& own) {
        own.SetCell(3, 2, TILE_CYCLONE);
        own.SetCell(5, 2, TILE_REVERSE);
    });
    TurnOver(0, 3);
    ASSERT_EQ(1, Click(3, 2));
    EXPECT_EQ("back.png", ImageOf(0, 3)) << "the pick goes face-down at once";
    EXPECT_TRUE(m_engine->IsCyclonePending());
    // Column by column and from top to bottom within a column, 7 + 7 - 1 = 13 cells, with the
    // clicked cell counted once. The steps below destroy them in this order.
    const std::vector<CellPos> expected = {CellPos(0, 2), CellPos(1, 2), CellPos(2, 2), CellPos(3, 0), CellPos(3, 1),
                                           CellPos(3, 2), CellPos(3, 3), CellPos(3, 4), CellPos(3, 5), CellPos(3, 6),
                                           CellPos(4, 2), CellPos(5, 2), CellPos(6, 2)};
    EXPECT_EQ(expected, m_engine->GetCycloneHits());
    // Ten for each of the 13 cells, given at the click and not as the cells go.
    EXPECT_EQ(130, m_engine->GetProgress());
    EXPECT_EQ("chessgo2.gif", ImageOf(0, 2));
    EXPECT_EQ("reverse.gif", ImageOf(5, 2)) << "a special in the path is not set off";

    // The first flip to end starts the timer. The other flips need not be over.
    GifLoop(0, 2);
    EXPECT_TRUE(m_engine->IsTimerRunning(TIMER_CLEAR));
    m_engine->OnTimer(TIMER_CLEAR);
    EXPECT_TRUE(m_engine->IsTimerRunning(TIMER_CYCLONE_STEP));
    EXPECT_TRUE(static_cast<CFakeAnimation*>(m_engine->GetTimeBar())->zoomPaused);
    GifLoop(6, 2);
    EXPECT_FALSE(m_engine->IsTimerRunning(TIMER_CLEAR)) << "a late flip does not start the cyclone again";
    EXPECT_EQ(SOUND_CYCLONE, m_host.sounds.back());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        m_engine->OnTimer(TIMER_CYCLONE_STEP);
        const CellPos cell = expected[i];
        EXPECT_EQ(TILE_EMPTY, m_engine->GetBoard(2).GetCell(cell.col, cell.row)) << i;
        EXPECT_EQ("bomb.gif", ImageOf(cell.col, cell.row)) << i;
        CFakeAnimation* popup = static_cast<CFakeAnimation*>(m_engine->GetPopupAnimation(cell.col, cell.row));
        EXPECT_EQ(TEST_TOP + 58 * cell.row - 10, popup->moveTarget.y) << i;
        // The next cell in the list is still there, so one step removes one cell.
        if (i + 1 < expected.size())
            EXPECT_NE(TILE_EMPTY, m_engine->GetBoard(2).GetCell(expected[i + 1].col, expected[i + 1].row));
    }
    EXPECT_EQ(Kind(3, 7), m_engine->GetBoard(2).GetCell(3, 7)) << "below the band is untouched";
    EXPECT_EQ("back.png", ImageOf(3, 7));
    // The step after the last cell finds the list empty, stops the timer and lets the tiles fall.
    m_engine->OnTimer(TIMER_CYCLONE_STEP);
    EXPECT_FALSE(m_engine->IsTimerRunning(TIMER_CYCLONE_STEP));
    // The other six columns lost row 2 and have two tiles above it. In column 3 rows 0 to 6 are
    // gone, so nothing there can fall.
    EXPECT_EQ(6 * 2, m_engine->GetFallingCount());
    // The tiles land before the bombs end: the landed tiles keep their cells.
    FinishFalls();
    EndBombs();
    EXPECT_EQ("back.png", ImageOf(0, 2));
    // Kind (0 + 1) % 4 = 1 came down from row 1, and the late end of the bombs did not remove it.
    EXPECT_EQ(Kind(0, 1), m_engine->GetBoard(2).GetCell(0, 2));
    EXPECT_EQ(0, m_engine->GetBombCount());
    EXPECT_FALSE(m_engine->IsCyclonePending());
    EXPECT_FALSE(static_cast<CFakeAnimation*>(m_engine->GetTimeBar())->zoomPaused);
    ASSERT_EQ(1u, m_host.updates.size());
    EXPECT_EQ(1, Click(0, 3));
}

TEST_F(TileGameEngineTest, CycloneClearedColumnDropsByTheCellsBelow)
{
    // A cyclone in row 6 of column 2: the column's cells 0..6 go, tiles above none;
    // in the other columns row 6 goes and rows 0..5 fall one row.
    StartFixedRound([](CTileBoard& own) {
        own.SetCell(2, 6, TILE_CYCLONE);
        for (int r = 0; r < 4; ++r)
            own.SetCell(2, r, TILE_EMPTY);
    });
    ASSERT_EQ(1, Click(2, 6));
    for (int c = 0; c < BOARD_COLS; ++c)
        GifLoop(c, 6);
    m_engine->OnTimer(TIMER_CLEAR);
    while (!m_engine->GetCycloneHits().empty())
        m_engine->OnTimer(TIMER_CYCLONE_STEP);
    // One more step than there were cells, since the falls start when the list is found empty.
    m_engine->OnTimer(TIMER_CYCLONE_STEP);
    FinishFalls();
    EndBombs();
    // Row 5 came down by one and has kind (0 + 5) % 4 = 1.
    EXPECT_EQ(Kind(0, 5), m_engine->GetBoard(2).GetCell(0, 6));
    EXPECT_EQ(TILE_EMPTY, m_engine->GetBoard(2).GetCell(0, 0));
    for (int r = 0; r <= 6; ++r)
        EXPECT_EQ(TILE_EMPTY, m_engine->GetBoard(2).GetCell(2, r)) << r;
    EXPECT_EQ(1u, m_host.updates.size());
}

TEST_F(TileGameEngineTest, NoObjectLeaksOverManyCycles)
{
    StartFixedRound();
    // A tile has one sprite, and the board loses tiles during the test. Taking the filled cells
    // off leaves a number that should not change.
    const int baseline = LiveWithoutDigits() - NonEmptyCells();
    for (int round = 0; round < 12; ++round)
    {
        // An equal pair among the visible cells, then an unequal one.
        CellPos a, b, x, y;
        const CTileBoard& own = m_engine->GetBoard(2);
        // Walks the 49 visible cells, column i % 7 and row i / 7, so i = 9 is column 2, row 1. A
        // value of 0 or more leaves out the emptied cells.
        for (int i = 0; i < 49 && b.IsNone(); ++i)
            for (int j = i + 1; j < 49 && b.IsNone(); ++j)
                if (own.GetCell(i % 7, i / 7) >= 0 && own.SameKind(i % 7, i / 7, j % 7, j / 7))
                    a = CellPos(i % 7, i / 7), b = CellPos(j % 7, j / 7);
        // Twelve rounds clear 24 of the 49 visible tiles, so there are always enough left to find
        // a pair.
        ASSERT_FALSE(b.IsNone());
        ClearEqualPair(a, b);
        for (int i = 0; i < 49 && y.IsNone(); ++i)
            for (int j = i + 1; j < 49 && y.IsNone(); ++j)
                if (own.GetCell(i % 7, i / 7) >= 0 && own.GetCell(j % 7, j / 7) >= 0 &&
                    !own.SameKind(i % 7, i / 7, j % 7, j / 7))
                    x = CellPos(i % 7, i / 7), y = CellPos(j % 7, j / 7);
        ASSERT_FALSE(y.IsNone());
        TurnOver(x.col, x.row);
        TurnOver(y.col, y.row);
        m_engine->OnTimer(TIMER_TURNBACK);
        GifLoop(x.col, x.row);
        GifLoop(y.col, y.row);
    }
    EXPECT_EQ(baseline, LiveWithoutDigits() - NonEmptyCells());
    // No sprite is left over for an emptied cell, and none is missing for a filled one.
    EXPECT_EQ(NonEmptyCells(), m_engine->GetSpriteCount());
    // The fake counts calls on released objects, which would otherwise pass unnoticed.
    EXPECT_EQ(0, FakeUI().useAfterRelease);
}

TEST_F(TileGameEngineTest, RefreshKeepsTheWindowAndReplacesTheNames)
{
    const HWND window = m_engine->GetBoardWindow();
    m_engine->ShowPlayerNames();
    const int children = m_engine->GetBackgroundAnimation()->GetChildCount();
    const int live = FakeUI().LiveCount();
    EXPECT_EQ(1 + 6, children);
    // A second call for the same pane keeps the window. Equal counts of children and live objects
    // then show that the old names were released and not just hidden.
    EXPECT_TRUE(m_engine->CreateBoardWindow(m_pane));
    m_engine->ShowPlayerNames();
    EXPECT_EQ(window, m_engine->GetBoardWindow());
    EXPECT_EQ(children, m_engine->GetBackgroundAnimation()->GetChildCount());
    EXPECT_EQ(live, FakeUI().LiveCount());
}

TEST_F(TileGameEngineTest, KillAllTimersSparesTheKeepAlive)
{
    StartFixedRound();
    TurnOver(0, 3);
    TurnOver(0, 4);
    ASSERT_TRUE(m_engine->IsTimerRunning(TIMER_TURNBACK));
    // Rebuilding the sprites stops the board's timers, because they would act on tiles that are no
    // longer there.
    m_engine->RebuildOwnSprites();
    for (UINT id = TIMER_UNUSED; id <= TIMER_ADDROW_HINT; ++id)
        EXPECT_FALSE(m_engine->IsTimerRunning(id)) << id;
    // KillTimer fails when no such timer exists, so this asks Windows and not the engine's own
    // record.
    EXPECT_FALSE(KillTimer(m_engine->GetBoardWindow(), TIMER_TURNBACK));
    // The keep-alive timer belongs to the pane and not to the board window. This call succeeds
    // only if it was running, and also ends it.
    EXPECT_TRUE(KillTimer(m_pane, TIMER_KEEPALIVE));
}

TEST_F(TileGameEngineTest, BoardWindowIsCentredInThePane)
{
    RECT rect;
    GetWindowRect(m_engine->GetBoardWindow(), &rect);
    POINT at = {rect.left, rect.top};
    ScreenToClient(m_pane, &at);
    const BOOL small = GetSystemMetrics(SM_CYSCREEN) <= 600;
    // (900 - 770) / 2 = 65 across and (750 - 708) / 2 = 21 down. On screens up to 600 pixels high
    // the board sits near the top instead.
    EXPECT_EQ(65, at.x);
    EXPECT_EQ(small ? 1 : 21, at.y);
    EXPECT_EQ(770, rect.right - rect.left);
    EXPECT_EQ(708, rect.bottom - rect.top);
}

TEST_F(TileGameEngineTest, FlipAnimationsTakeTheDefaultDelays)
{
    int checked = 0;
    // The images are loaded with the board window, so no round has to be started.
    for (IWispBase* object : FakeUI().Live())
    {
        if (object->GetType() != OBJTYPE_IMAGE)
            continue;
        CFakeImage* image = static_cast<CFakeImage*>(static_cast<IWispImage*>(object));
        const std::string name = image->path.substr(image->path.rfind('\\') + 1);
        if (name.rfind("chessgo", 0) == 0 || name.rfind("chessreturn", 0) == 0)
        {
            EXPECT_EQ(35, image->delays[0]) << name;
            for (int n = 1; n < image->frames; ++n)
                EXPECT_EQ(40, image->delays[n]) << name << " " << n;
            ++checked;
        }
        else if (name == "reverse.gif")
        {
            EXPECT_EQ(250, image->delays[0]);
            EXPECT_EQ(1000, image->delays[8]);
        }
    }
    // Without the count the test would also pass if the loop found no flip images at all.
    EXPECT_EQ(8, checked);
}

TEST_F(TileGameEngineTest, DataPathRefusesWhatDoesNotFit)
{
    const char* path = CTileGameEngine::DataPath("data\\back.png");
    ASSERT_NE(nullptr, path);
    EXPECT_TRUE(EndsWith(path, "\\data\\back.png"));
    // 300 characters are more than MAX_PATH even without the program folder in front.
    EXPECT_EQ(nullptr, CTileGameEngine::DataPath(std::string(300, 'x').c_str()));
}

TEST_F(TileGameEngineTest, ReconnectIsPromptedOnce)
{
    m_engine->PromptReconnect();
    m_engine->PromptReconnect();
    EXPECT_EQ(1, m_host.messages);
    EXPECT_EQ(1, m_host.relaunches);
}

TEST_F(TileGameEngineTest, BoardUpdatesOutsideTheirRangesAreIgnored)
{
    StartFixedRound();
    // The message as it arrives: the header with the seat last, then count, progress and offset,
    // then column, window row and value for each change.
    struct Update
    {
        int32_t header[4];
        int32_t count, progress, offset;
        int32_t change[3];
    };
    // A valid update to begin with: seat 1 puts kind 0 into window cell (2,7), the last window
    // row. Seat 1 is shown on board 0.
    Update update = {{0, 0, 0, 1}, 1, 500, 388, {2, 7, 0}};
    m_engine->ApplyBoardUpdate(&update, sizeof(update));
    EXPECT_EQ(0, m_engine->GetBoard(0).GetWindowCell(2, 7));
    // From here on the value is TILE_EMPTY, so a wrongly accepted message would show as a changed
    // cell.
    update.change[2] = TILE_EMPTY;
    // Window rows end at 7. Each of the following messages is wrong in one field, which is put
    // right before the next is tried.
    update.change[1] = 8;
    m_engine->ApplyBoardUpdate(&update, sizeof(update));
    update.change[1] = 7;
    update.count = 2;   // more changes than the message holds
    m_engine->ApplyBoardUpdate(&update, sizeof(update));
    update.count = 1;
    update.header[3] = 7;
    m_engine->ApplyBoardUpdate(&update, sizeof(update));
    update.header[3] = 1;
    // The seat is valid again, but the host now maps it to a view for which there is no board.
    m_host.viewOverride = 5;
    m_engine->ApplyBoardUpdate(&update, sizeof(update));
    EXPECT_EQ(0, m_engine->GetBoard(0).GetWindowCell(2, 7));
    m_host.viewOverride = -2;
    m_engine->ShowReadyMark(5, TRUE);
    m_engine->ShowOutMark(-1, TRUE);
    m_engine->ApplyBoardUpdate(&update, sizeof(update));
    // The same message goes through once its seat maps to board 0, so the refusals above came from
    // the bad fields. The marks for views 5 and -1 disturbed nothing.
    EXPECT_EQ(TILE_EMPTY, m_engine->GetBoard(0).GetWindowCell(2, 7));
}

TEST_F(TileGameEngineTest, DangerBeginsAndEndsWithTheTopRow)
{
    StartFixedRound();
    CFakeAnimation* board = static_cast<CFakeAnimation*>(m_engine->GetOwnBoardAnimation());
    m_engine->AddRow();
    FakeUI().FinishMove(board);
    // One added row lifts grid row 0 from window row 1 to window row 0, the top of the band, and
    // that begins the danger.
    EXPECT_TRUE(m_engine->IsDanger());
    EXPECT_EQ(std::vector<int>{SOUND_WARN}, m_host.looped);
    EXPECT_TRUE(m_engine->IsTimerRunning(TIMER_WARN_BLINK));
    ASSERT_EQ(1u, m_host.chat.size());
    // Unlike a full bar, an added row cannot end the round for a player in danger: it is ignored.
    m_engine->AddRow();
    EXPECT_EQ(1, m_engine->GetAddRowCount()) << "no added row in danger";
    // In danger there is no room for another rise, so a full bar puts the player out.
    FinishBar();
    EXPECT_EQ(1, m_host.playerOut);
    EXPECT_TRUE(m_engine->IsOwnBoardOut());
    EXPECT_EQ(0, Click(0, 3));
}
}
