/*
 * Fills, loads and addresses a CTileBoard and compares what it reads back with values worked out
 * independently. A fill depends on two inputs, a game tick frozen through a global and a seed, so
 * the fixture installs the tick before it fills. On Windows a second generator predicts a whole
 * filled board cell by cell. The window tests load cells that can be told apart and check which
 * grid rows an offset brings into view. The remaining tests pin the edges: positions outside the
 * grid or window read -1 and ignore writes.
 */
#include "TileBoard.h"

#include "CellPos.h"
#include "GameClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
// Global because the tick source is installed as a plain function, which cannot carry the value
// itself.
DWORD g_fixedTick = 0;
DWORD FixedTick() { return g_fixedTick; }

// The Microsoft C runtime's generator, written out from its formula.
class MsRand
{
public:
    // The whole 32-bit seed becomes the state, and unsigned arithmetic lets the multiplication
    // wrap without undefined behaviour.
    explicit MsRand(uint32_t seed) : m_state(seed) {}
    int Next()
    {
        // The state advances before a number is taken from bits 16 to 30. From seed 1 the state
        // becomes 2745024, and shifting that right by 16 gives 41.
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

private:
    uint32_t m_state;
};

class TileBoardTest : public ::testing::Test
{
protected:
    // The tick source is shared beyond this fixture, so the frozen clock must not stay installed
    // for later tests.
    void TearDown() override { SetGameTickSource(nullptr); }

    // The tick and the flags must both be in place before FillFromSeed, because the fill takes the
    // special tiles from the clock and the number of kinds from the flags.
    void FillAt(DWORD tick, int seed, int32_t flags)
    {
        g_fixedTick = tick;
        SetGameTickSource(FixedTick);
        m_board.SetFlags(flags);
        m_board.FillFromSeed(seed);
    }

    CTileBoard m_board;
};

// The specials sit one in each of seven bands of three rows, so rows 0 to 20 can hold them and
// rows 21 to 29 cannot. Flag 0x10 lowers the ordinary kinds from four to three. The cases with 0x1
// and 0x20 show that those bits do not alter this.
TEST_F(TileBoardTest, FillPlacesOneSpecialPerBandAndKindsByRoomFlag)
{
    struct Case { DWORD tick; int seed; int32_t flags; int kinds; };
    const Case cases[] = {
        {0, 0, 0, 4}, {1, 1, 0x10, 3}, {123456, 99, 0, 4}, {0xFFFFFFFF, -7, 0x10 | 0x1, 3},
        {4242, 2147483647, 0x20, 4}, {77, 5, 0x10, 3},
    };
    for (const Case& test : cases)
    {
        FillAt(test.tick, test.seed, test.flags);
        std::vector<int> specialsPerBand(7, 0);
        int specials = 0;
        for (int c = 0; c < BOARD_COLS; ++c)
        {
            for (int r = 0; r < BOARD_ROWS; ++r)
            {
                int32_t value = m_board.GetCell(c, r);
                if (value == TILE_REVERSE || value == TILE_CYCLONE)
                {
                    ++specials;
                    // This has to be an assertion that stops the test: row 21 would give band 7
                    // and index past the end of the seven counters.
                    ASSERT_LT(r, 21) << "special in row " << r << " for tick " << test.tick;
                    ++specialsPerBand[r / 3];
                }
                else
                {
                    ASSERT_GE(value, 0) << "cell " << c << "," << r;
                    ASSERT_LT(value, test.kinds) << "cell " << c << "," << r << " flags " << test.flags;
                }
            }
        }
        EXPECT_EQ(7, specials) << "tick " << test.tick;
        for (int band = 0; band < 7; ++band)
            EXPECT_EQ(1, specialsPerBand[band]) << "band " << band << " tick " << test.tick;
        // The fill must leave the flags as they were set.
        EXPECT_EQ(test.flags, m_board.GetFlags());
    }
}

#ifdef _WIN32
// Only the Microsoft C runtime gives the sequence that peers rely on.
TEST_F(TileBoardTest, FillMatchesTheRuntimeGeneratorExactly)
{
    // Builds the expected board in the order the fill must draw its numbers. An extra, missing or
    // reordered draw shifts the cells after it, so the order is part of what is tested.
    struct Case { DWORD tick; int seed; int32_t flags; };
    const Case cases[] = {{1000, 12345, 0}, {0, 1, 0x10}, {987654321, 0x7FFF1234, 0}};
    for (const Case& test : cases)
    {
        int32_t expected[BOARD_COLS][BOARD_ROWS];
        for (auto& column : expected)
            for (auto& cell : column)
                cell = -1;
        // The specials and the kinds come from separate sequences, this one started from the tick
        // and the later one from the seed.
        MsRand clock(test.tick);
        for (int top = 0; top <= 18; top += 3)
        {
            // The three draws happen left to right: row within the band, column, then which
            // special. Tick 0 yields 38, 7719 and 21238, so the first special goes to row 38 % 3 =
            // 2, column 7719 % 7 = 5, with value 4 + 0 = 4.
            int a = clock.Next(), b = clock.Next(), c = clock.Next();
            expected[b % 7][top + a % 3] = 4 + c % 2;
        }
        int kinds = (test.flags & 0x10) ? 3 : 4;
        // Kinds are drawn down each column in turn. A cell already holding 4 or 5 is skipped
        // without using up a number. With seed 1 and flag 0x10, cell 0,0 gets 41 % 3 = 2.
        MsRand round(static_cast<uint32_t>(test.seed));
        for (int c = 0; c < BOARD_COLS; ++c)
            for (int r = 0; r < BOARD_ROWS; ++r)
                if (expected[c][r] < 4)
                    expected[c][r] = round.Next() % kinds;

        FillAt(test.tick, test.seed, test.flags);
        for (int c = 0; c < BOARD_COLS; ++c)
            for (int r = 0; r < BOARD_ROWS; ++r)
                ASSERT_EQ(expected[c][r], m_board.GetCell(c, r))
                    << "cell " << c << "," << r << " tick " << test.tick << " seed " << test.seed;
    }
}

// Pins the runtime's own rand to the opening numbers that the MsRand formula gives for seed 1, so
// the two can be compared.
TEST_F(TileBoardTest, RuntimeGeneratorIsTheMicrosoftOne)
{
    srand(1);
    EXPECT_EQ(41, rand());
    EXPECT_EQ(18467, rand());
    EXPECT_EQ(6334, rand());
}
#endif

TEST_F(TileBoardTest, FillUsesTheClockForSpecialsAndTheSeedForKinds)
{
    FillAt(500, 42, 0);
    int32_t first[BOARD_COLS][BOARD_ROWS];
    for (int c = 0; c < BOARD_COLS; ++c)
        for (int r = 0; r < BOARD_ROWS; ++r)
            first[c][r] = m_board.GetCell(c, r);

    // The second fill reuses the same board, so nothing left by the first may influence the
    // result.
    FillAt(500, 42, 0);
    for (int c = 0; c < BOARD_COLS; ++c)
        for (int r = 0; r < BOARD_ROWS; ++r)
            ASSERT_EQ(first[c][r], m_board.GetCell(c, r)) << "same tick and seed differ at " << c << "," << r;
}

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every cell holds a value that names its position.
        int32_t cells[BOARD_COLS][BOARD_ROWS];
        // Rows stay below 100, so no two cells share a value: 629 can only be column 6, row 29.
        for (int c = 0; c < BOARD_COLS; ++c)
            for (int r = 0; r < BOARD_ROWS; ++r)
                cells[c][r] = 100 * c + r;
        m_board.LoadCells(cells);
    }

    CTileBoard m_board;
};

TEST_F(WindowTest, VisibleRowsFollowTheOffset)
{
    // Expected grid row in window row w: (620 - offset) / 58 - 8 + w, when it is a grid row.
    const int offsets[] = {388, 388 - 58, 388 - 58 * 5, 388 - 58 * 22, 388 - 58 * 26, 388 - 58 * 30, 388 - 58 * 40,
                           620, 700};
    // The offsets run from the start, past the top of the grid, and back below the bottom. At 388
    // the first window row is (620 - 388) / 58 - 8 = -4, so grid row 0 appears in window row 4. At
    // 388 - 58 * 40 it is 36 and the window is empty, as it is at 620 and 700.
    for (int offset : offsets)
    {
        int32_t window[BOARD_COLS][WINDOW_ROWS];
        m_board.ComputeWindow(offset, window);
        for (int c = 0; c < BOARD_COLS; ++c)
        {
            for (int w = 0; w < WINDOW_ROWS; ++w)
            {
                int row = (620 - offset) / 58 - 8 + w;
                int32_t expected = (row >= 0 && row < BOARD_ROWS) ? 100 * c + row : -1;
                ASSERT_EQ(expected, window[c][w]) << "offset " << offset << " col " << c << " window row " << w;
            }
        }
    }
}

TEST_F(WindowTest, StartOffsetShowsFourRowsAtTheBottom)
{
    int32_t window[BOARD_COLS][WINDOW_ROWS];
    m_board.ComputeWindow(START_OFFSET, window);
    for (int c = 0; c < BOARD_COLS; ++c)
    {
        for (int w = 0; w < 4; ++w)
            EXPECT_EQ(-1, window[c][w]);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(100 * c + r, window[c][4 + r]);
    }
    // After k rises window row 7 shows grid row 3 + k.
    for (int k = 1; k <= 26; ++k)
    {
        m_board.ComputeWindow(START_OFFSET - CELL_SIZE * k, window);
        // Column 0 holds bare row numbers, so the value is the grid row itself. The loop ends at
        // 26 because 3 + 26 = 29 is the last row.
        EXPECT_EQ(3 + k, window[0][7]) << "k " << k;
    }
}

// The result goes only into the caller's array. The computed window has 0 at column 0, row 4,
// while the board's own window still reads -1 there.
TEST_F(WindowTest, ComputeWindowLeavesTheBoardAlone)
{
    int32_t window[BOARD_COLS][WINDOW_ROWS];
    m_board.ComputeWindow(START_OFFSET, window);
    EXPECT_EQ(-1, m_board.GetWindowCell(0, 4));
    EXPECT_EQ(629, m_board.GetCell(6, 29));
}

TEST(TileBoardAccess, OutOfBoundsReadsEmptyAndWritesNothing)
{
    struct Case { int col; int row; bool inBounds; };
    // The last case is the smallest int, written as a subtraction because 2147483648 does not fit
    // an int literal.
    const Case cases[] = {
        {0, 0, true}, {6, 29, true}, {3, 15, true}, {7, 0, false}, {0, 30, false}, {-1, 0, false},
        {0, -1, false}, {-1, -1, false}, {7, 30, false}, {1000000, 5, false}, {-2147483647 - 1, 0, false},
    };
    CTileBoard board;
    for (const Case& test : cases)
    {
        EXPECT_EQ(test.inBounds, board.IsInBounds(test.col, test.row) != FALSE) << test.col << "," << test.row;
        board.SetCell(test.col, test.row, 3);
        EXPECT_EQ(test.inBounds ? 3 : -1, board.GetCell(test.col, test.row)) << test.col << "," << test.row;
    }
    // Three cases are in bounds, so exactly three cells may hold 3. A stray write, such as 0,30
    // landing in the next column, would raise the count.
    int set = 0;
    for (int c = 0; c < BOARD_COLS; ++c)
        for (int r = 0; r < BOARD_ROWS; ++r)
            set += board.GetCell(c, r) == 3;
    EXPECT_EQ(3, set) << "only in-bounds writes land";
}

TEST(TileBoardAccess, WindowWritesStayInsideTheWindow)
{
    struct Case { int col; int row; bool inWindow; };
    // Rows 8 and 29 exist in the grid but not in the eight-row window, so the window needs its own
    // row limit.
    const Case cases[] = {{0, 0, true}, {6, 7, true}, {0, 8, false}, {0, 29, false}, {7, 0, false}, {-1, 3, false},
                          {2, -1, false}};
    CTileBoard board;
    for (const Case& test : cases)
    {
        board.SetWindowCell(test.col, test.row, 2);
        EXPECT_EQ(test.inWindow ? 2 : -1, board.GetWindowCell(test.col, test.row)) << test.col << "," << test.row;
    }
    for (int c = 0; c < BOARD_COLS; ++c)
        for (int r = 0; r < BOARD_ROWS; ++r)
            EXPECT_EQ(-1, board.GetCell(c, r)) << "window writes never reach the grid";
}

TEST(TileBoardAccess, SameKindNeedsBothCellsInBounds)
{
    CTileBoard board;
    board.SetCell(0, 0, 2);
    board.SetCell(6, 29, 2);
    board.SetCell(1, 1, 3);
    EXPECT_TRUE(board.SameKind(0, 0, 6, 29));
    EXPECT_FALSE(board.SameKind(0, 0, 1, 1));
    EXPECT_TRUE(board.SameKind(2, 2, 3, 3)) << "two empty cells are of one kind";
    EXPECT_FALSE(board.SameKind(7, 0, 7, 0)) << "out of bounds never matches, though both read -1";
    EXPECT_FALSE(board.SameKind(2, 2, -1, 0));
}

// After the reset the grid reads -2 rather than the -1 of an empty cell. The window has the
// starting layout, four empty rows above four unknown ones.
TEST(TileBoardState, ResetUnknownLooksLikeAFreshBoard)
{
    CTileBoard board;
    board.SetFlags(0x10);
    board.ResetUnknown();
    for (int c = 0; c < BOARD_COLS; ++c)
    {
        for (int r = 0; r < BOARD_ROWS; ++r)
            EXPECT_EQ(-2, board.GetCell(c, r));
        for (int w = 0; w < 4; ++w)
            EXPECT_EQ(-1, board.GetWindowCell(c, w));
        for (int w = 4; w < 8; ++w)
            EXPECT_EQ(-2, board.GetWindowCell(c, w));
    }
    EXPECT_EQ(0x10, board.GetFlags()) << "the flags survive a reset";
}

// The two loads are not symmetrical: loading cells empties the window back to -1, while loading a
// window leaves the grid untouched. Load the cells first when both are wanted.
TEST(TileBoardState, LoadCellsClearsTheWindowAndLoadWindowKeepsTheCells)
{
    CTileBoard board;
    board.SetWindowCell(1, 1, 3);
    int32_t cells[BOARD_COLS][BOARD_ROWS];
    for (int c = 0; c < BOARD_COLS; ++c)
        for (int r = 0; r < BOARD_ROWS; ++r)
            cells[c][r] = (c + r) % 4;
    board.LoadCells(cells);
    EXPECT_EQ(-1, board.GetWindowCell(1, 1));
    EXPECT_EQ((5 + 20) % 4, board.GetCell(5, 20));

    int32_t window[BOARD_COLS][WINDOW_ROWS];
    for (int c = 0; c < BOARD_COLS; ++c)
        for (int w = 0; w < WINDOW_ROWS; ++w)
            window[c][w] = 8 * c + w;
    board.LoadWindow(window);
    EXPECT_EQ(8 * 6 + 7, board.GetWindowCell(6, 7));
    EXPECT_EQ((5 + 20) % 4, board.GetCell(5, 20));
}

// A column of -1 alone does not make a position none. SetNone must give a value equal to a
// default-constructed position, and equality must tell 3,0 from 0,3.
TEST(CellPosTest, NoneAndEquality)
{
    CellPos none;
    EXPECT_TRUE(none.IsNone());
    CellPos cell(3, 0);
    EXPECT_FALSE(cell.IsNone());
    EXPECT_FALSE(CellPos(-1, 0).IsNone());
    EXPECT_TRUE(cell == CellPos(3, 0));
    EXPECT_TRUE(cell != CellPos(0, 3));
    cell.SetNone();
    EXPECT_TRUE(cell.IsNone());
    EXPECT_TRUE(cell == none);
}
}
