/*
 * Checks the rules of play as plain functions on boards, states and numbers, without a window or a
 * running game. Small builders supply a known starting point, such as a clickable state or a board
 * with ten filled rows, and each test changes it and compares the result. Plans are turned into
 * short strings, so one comparison covers their content and their order. Positions are in pixels
 * with 58 to a cell, and a row's top is the board offset plus 58 times the row.
 */
#include "TilePlayRules.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct ScoreCase
{
    const char* name;
    int combo;
    int points;
    int popup;
    int sound;
};

// Points are 60 + 20 per combo step and the popup is half of that. The sound is 8 + combo but
// stops at 12, so combo 5 gives 12, not 13.
const ScoreCase SCORE_CASES[] = {
    {"first", 0, 60, 30, 8},  {"second", 1, 80, 40, 9},  {"third", 2, 100, 50, 10},
    {"fourth", 3, 120, 60, 11}, {"fifth", 4, 140, 70, 12}, {"sixth", 5, 160, 80, 12},
};

TEST(TilePlayRulesTest, ScoresForCombosZeroToFive)
{
    for (const ScoreCase& c : SCORE_CASES)
    {
        const PairScore score = ScoreForCombo(c.combo);
        EXPECT_EQ(c.points, score.points) << c.name;
        EXPECT_EQ(c.popup, score.popup) << c.name;
        EXPECT_EQ(c.sound, score.sound) << c.name;
    }
}

// The zeroed state has every refusal flag off. A top of 562 is one cell above the limit of 620.
ClickState OpenState()
{
    ClickState state = {};
    state.gameState = 1;
    state.spriteTop = 562;
    return state;
}

TEST(TilePlayRulesTest, ClickTakenOnlyWhenEveryConditionHolds)
{
    EXPECT_TRUE(CanClickWith(OpenState()));
    struct Refusal
    {
        const char* name;
        void (*apply)(ClickState&);
    };
    // Each entry spoils one condition on a fresh state, so a failure names the very condition that
    // was not checked. The lambdas capture nothing, which lets them convert to plain function
    // pointers.
    const Refusal refusals[] = {
        {"spectator", [](ClickState& s) { s.spectator = TRUE; }},
        {"before the round", [](ClickState& s) { s.gameState = 0; }},
        {"after the round", [](ClickState& s) { s.gameState = 2; }},
        {"reveal", [](ClickState& s) { s.revealActive = TRUE; }},
        {"rising", [](ClickState& s) { s.rising = TRUE; }},
        {"cyclone", [](ClickState& s) { s.cyclonePending = TRUE; }},
        {"two picks", [](ClickState& s) { s.bothPicksSet = TRUE; }},
        {"pair clearing", [](ClickState& s) { s.clearTimerRunning = TRUE; }},
        {"below the band", [](ClickState& s) { s.spriteTop = 620; }},
        {"out", [](ClickState& s) { s.ownBoardOut = TRUE; }},
        {"falling", [](ClickState& s) { s.tilesFalling = TRUE; }},
    };
    for (const Refusal& refusal : refusals)
    {
        ClickState state = OpenState();
        refusal.apply(state);
        EXPECT_FALSE(CanClickWith(state)) << refusal.name;
    }
    ClickState lastVisible = OpenState();
    // The limit itself is refused and one pixel above it is accepted: 620 fails, 619 passes.
    lastVisible.spriteTop = 619;
    EXPECT_TRUE(CanClickWith(lastVisible));
}

// A board whose rows 0..9 hold tiles of kind 1, the rest empty.
CTileBoard FilledBoard()
{
    CTileBoard board;
    for (int c = 0; c < BOARD_COLS; ++c)
        for (int r = 0; r < 10; ++r)
            board.SetCell(c, r, 1);
    return board;
}

// Empties the cleared cells on a copy before planning, as PlanCollapse is given a board where they
// are already gone. Each drop reads col,row+pixels g group, so "1,0+58g0" moves the tile at column
// 1, row 0 down one cell in group 0.
std::string Plan(const CTileBoard& board, const std::vector<CellPos>& cleared)
{
    CTileBoard copy = board;
    for (const CellPos& cell : cleared)
        copy.SetCell(cell.col, cell.row, TILE_EMPTY);
    std::vector<TileDrop> drops;
    PlanCollapse(copy, cleared, drops);
    std::string text;
    for (const TileDrop& drop : drops)
        text += std::to_string(drop.col) + "," + std::to_string(drop.row) + "+" + std::to_string(drop.dy) + "g" +
                std::to_string(drop.group) + " ";
    return text;
}

// A tile falls 58 pixels for each cleared cell below it in its column. With rows 2 and 5 cleared,
// rows 0 and 1 fall 116, rows 3 and 4 fall 58, and row 6 and lower stay. The order of the cleared
// cells must not matter, and each column forms its own group.
TEST(TilePlayRulesTest, CollapsePlans)
{
    const CTileBoard board = FilledBoard();
    struct PlanCase
    {
        const char* name;
        std::vector<CellPos> cleared;
        const char* expected;
    };
    const PlanCase cases[] = {
        {"different columns", {CellPos(1, 2), CellPos(4, 1)}, "1,0+58g0 1,1+58g0 4,0+58g1 "},
        {"one column, upper 2 lower 5", {CellPos(3, 2), CellPos(3, 5)}, "3,0+116g0 3,1+116g0 3,3+58g0 3,4+58g0 "},
        {"one column, lower first", {CellPos(3, 5), CellPos(3, 2)}, "3,0+116g0 3,1+116g0 3,3+58g0 3,4+58g0 "},
        {"adjacent in one column", {CellPos(0, 3), CellPos(0, 4)}, "0,0+116g0 0,1+116g0 0,2+116g0 "},
        {"row-0 pair", {CellPos(2, 0), CellPos(5, 0)}, ""},
        {"three in a column", {CellPos(6, 1), CellPos(6, 3), CellPos(6, 4)},
         "6,0+174g0 6,2+116g0 "},
    };
    for (const PlanCase& c : cases)
        EXPECT_EQ(c.expected, Plan(board, c.cleared)) << c.name;
}

TEST(TilePlayRulesTest, CollapseSkipsEmptyCellsAbove)
{
    CTileBoard board = FilledBoard();
    // This hole was there before the clear, so it neither yields a drop nor adds to the distance
    // of row 1.
    board.SetCell(2, 0, TILE_EMPTY);
    EXPECT_EQ("2,1+58g0 ", Plan(board, {CellPos(2, 2)}));
}

TEST(TilePlayRulesTest, CycloneHitsItsVisibleColumnAndRow)
{
    // Offset 388 - 58 * 2: grid rows 0..5 fill window rows 2..7; row 6 and lower are below the band.
    CTileBoard board = FilledBoard();
    // The offset is 388 - 116 = 272, so row 5 has its top at 562 and is hit, while row 6 starts at
    // 620 and is not. Six cells of column 3 and seven of row 4 share one cell, which must be
    // listed once: 12 hits, column by column.
    const int offset = START_OFFSET - 2 * CELL_SIZE;
    std::vector<CellPos> hits;
    PlanCycloneHits(board, offset, CellPos(3, 4), hits);
    std::string text;
    for (const CellPos& cell : hits)
        text += std::to_string(cell.col) + "," + std::to_string(cell.row) + " ";
    EXPECT_EQ("0,4 1,4 2,4 3,0 3,1 3,2 3,3 3,4 3,5 4,4 5,4 6,4 ", text);
}

// The cyclone's own cell is among the hits, and so is another special tile in its row.
TEST(TilePlayRulesTest, CycloneSkipsEmptyCells)
{
    CTileBoard board;
    board.SetCell(3, 3, TILE_CYCLONE);
    board.SetCell(3, 1, 2);
    board.SetCell(0, 3, TILE_REVERSE);
    std::vector<CellPos> hits;
    PlanCycloneHits(board, START_OFFSET, CellPos(3, 3), hits);
    ASSERT_EQ(3u, hits.size());
    EXPECT_EQ(CellPos(0, 3), hits[0]);
    EXPECT_EQ(CellPos(3, 1), hits[1]);
    EXPECT_EQ(CellPos(3, 3), hits[2]);
}

// DiffWindow also writes the new values into stored, so the second call finds nothing. Changes
// come in column order, which puts column 1 before column 6.
TEST(TilePlayRulesTest, DiffWindowListsOnlyChangedEntriesAndStoresThem)
{
    int32_t stored[BOARD_COLS][WINDOW_ROWS];
    int32_t now[BOARD_COLS][WINDOW_ROWS];
    for (int c = 0; c < BOARD_COLS; ++c)
        for (int w = 0; w < WINDOW_ROWS; ++w)
            stored[c][w] = now[c][w] = w < 4 ? -1 : 2;
    now[1][5] = -1;
    now[6][0] = 3;
    std::vector<BoardChange> changes;
    DiffWindow(stored, now, changes);
    ASSERT_EQ(2u, changes.size());
    EXPECT_EQ(1, changes[0].col);
    EXPECT_EQ(5, changes[0].row);
    EXPECT_EQ(-1, changes[0].value);
    EXPECT_EQ(6, changes[1].col);
    EXPECT_EQ(3, changes[1].value);
    EXPECT_EQ(3, stored[6][0]);
    // Emptied here so that the check below sees only what the second call adds.
    changes.clear();
    DiffWindow(stored, now, changes);
    EXPECT_TRUE(changes.empty());
}

TEST(TilePlayRulesTest, DangerLineAndTopTile)
{
    CTileBoard board;
    EXPECT_TRUE(FindTopTile(board).IsNone());
    // Kind 0 is a real tile, not an empty cell. Of the two tiles in row 7, the one in the lower
    // column wins.
    board.SetCell(5, 7, 0);
    board.SetCell(2, 7, 0);
    board.SetCell(6, 9, 0);
    EXPECT_EQ(CellPos(2, 7), FindTopTile(board));
    // The offsets are chosen to put row 7's top at 156, 214 and 100. A top of 156 is already in
    // danger; one cell lower, at 214, is not.
    EXPECT_TRUE(IsDangerRow(156 - 58 * 7, 7));
    EXPECT_FALSE(IsDangerRow(214 - 58 * 7, 7));
    EXPECT_TRUE(IsDangerRow(100 - 58 * 7, 7));
}

// One digit step is 30 units, so 60 gives 98. The rest is rounded up: 2990 still shows 1, and 0
// appears only from 3000 on and never goes negative.
TEST(TilePlayRulesTest, CountdownDigits)
{
    EXPECT_EQ(100, ProgressDigits(0));
    EXPECT_EQ(98, ProgressDigits(60));
    EXPECT_EQ(1, ProgressDigits(2990));
    EXPECT_EQ(0, ProgressDigits(3000));
    EXPECT_EQ(0, ProgressDigits(3010));
}

// Starts at the high end, reaches the low end after 50 and is back at 100, so 75 lies halfway up
// at 10.
TEST(TilePlayRulesTest, PingPongIsATriangle)
{
    EXPECT_FLOAT_EQ(20.0f, PingPong(0, 20, 0, 50, 1, 0));
    EXPECT_FLOAT_EQ(0.0f, PingPong(0, 20, 0, 50, 1, 50));
    EXPECT_FLOAT_EQ(10.0f, PingPong(0, 20, 0, 50, 1, 75));
    EXPECT_FLOAT_EQ(20.0f, PingPong(0, 20, 0, 50, 1, 100));
    // Zeros for the fourth and fifth arguments must act like 1000 and 1.
    EXPECT_FLOAT_EQ(PingPong(0, 20, 0, 1000, 1, 10), PingPong(0, 20, 0, 0, 0, 10));
}
}
