/*
 * Pins down exact results for round decisions, result ordering, tile framing, board offsets and
 * snapshot decoding, using GoogleTest. The table tests walk arrays of inputs and expected answers
 * and print the failing entry. Time bar cases start from one baseline state and apply a small
 * edit, while snapshot tests build a raw byte buffer by hand and check what the decoder puts in
 * each view. Each test creates its own data, so they can run in any order.
 */
#include "RoundRules.h"
#include "TilePlayRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Baseline for the time bar table. Zero-initialising leaves each flag that isn't set here off, and
// 20000 lies well past the 5000 ms threshold, so an unedited state yields
// TIMEBAR_RISE_AND_RESTART.
TimeBarState Playing()
{
    TimeBarState state = {};
    state.gameState = 1;
    state.ownBar = TRUE;
    state.sinceRoundStart = 20000;
    return state;
}

struct BarCase
{
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*edit)(TimeBarState&);
    TimeBarAction action;
};

// Rows that set two conditions fix which one wins. A running zoom or an early bar (4999 ms)
// restarts even in danger, the player's own board being out is ignored even in danger, and danger
// beats a reveal.
const BarCase BAR_CASES[] = {
    {"a rise in a running round", [](TimeBarState&) {}, TIMEBAR_RISE_AND_RESTART},
    {"spectator", [](TimeBarState& s) { s.spectator = TRUE; }, TIMEBAR_IGNORE},
    {"before the first round", [](TimeBarState& s) { s.gameState = 0; }, TIMEBAR_IGNORE},
    {"after the round", [](TimeBarState& s) { s.gameState = 2; }, TIMEBAR_IGNORE},
    {"a bar that was replaced", [](TimeBarState& s) { s.ownBar = FALSE; }, TIMEBAR_IGNORE},
    {"still zoomed", [](TimeBarState& s) { s.zoomRunning = TRUE; }, TIMEBAR_RESTART},
    {"still zoomed in danger", [](TimeBarState& s) { s.zoomRunning = TRUE; s.danger = TRUE; }, TIMEBAR_RESTART},
    {"still zoomed during a reveal", [](TimeBarState& s) { s.zoomRunning = TRUE; s.revealActive = TRUE; }, TIMEBAR_RESTART},
    {"own board out", [](TimeBarState& s) { s.ownBoardOut = TRUE; s.danger = TRUE; }, TIMEBAR_IGNORE},
    {"at 0 ms", [](TimeBarState& s) { s.sinceRoundStart = 0; }, TIMEBAR_RESTART},
    {"at 4999 ms", [](TimeBarState& s) { s.sinceRoundStart = 4999; }, TIMEBAR_RESTART},
    {"at 4999 ms in danger", [](TimeBarState& s) { s.sinceRoundStart = 4999; s.danger = TRUE; }, TIMEBAR_RESTART},
    {"at 5000 ms", [](TimeBarState& s) { s.sinceRoundStart = 5000; }, TIMEBAR_RISE_AND_RESTART},
    {"danger", [](TimeBarState& s) { s.danger = TRUE; }, TIMEBAR_PLAYER_OUT},
    {"danger during a reveal", [](TimeBarState& s) { s.danger = TRUE; s.revealActive = TRUE; }, TIMEBAR_PLAYER_OUT},
    {"reveal", [](TimeBarState& s) { s.revealActive = TRUE; }, TIMEBAR_RESTART},
    {"cyclone", [](TimeBarState& s) { s.cyclonePending = TRUE; }, TIMEBAR_RESTART},
};

TEST(RoundRulesTest, FullTimeBarDecisionTable)
{
    for (const BarCase& c : BAR_CASES)
    {
        // Rebuilt for each case so that one edit can't carry over into the next.
        TimeBarState state = Playing();
        c.edit(state);
        EXPECT_EQ(c.action, DecideTimeBarFull(state)) << c.name;
    }
}

TEST(RoundRulesTest, CountdownOfEveryReceivedProgress)
{
    // The expected countdown is (3000 - value) / 30 rounded up, with a floor of 0 but no cap at
    // 100. For 29 that is 2971 / 30 = 99.03, giving 100; for 30 it is exactly 99; -30 gives 101.
    // The smallest int is included because 3000 minus it doesn't fit in 32 bits.
    struct Case
    {
        int value;
        int countdown;
    } cases[] = {{0, 100},    {1, 100},   {29, 100},  {30, 99},   {2970, 1},         {2990, 1},
                 {3000, 0},   {3001, 0},  {3029, 0},  {3030, 0},  {2147483647, 0},   {-30, 101},
                 {-2147483647 - 1, 71582889}};
    for (const Case& c : cases)
        EXPECT_EQ(c.countdown, ProgressDigits(c.value)) << c.value;
}

TEST(RoundRulesTest, ResultsSortByPlaceForEveryPermutation)
{
    // Must start in ascending order: std::next_permutation returns false once it wraps round to
    // that order, so a later start would skip arrangements.
    int places[3] = {0, 1, 2};
    int permutations = 0;
    do
    {
        ResultRecord records[3];
        for (int i = 0; i < 3; ++i)
            records[i] = ResultRecord{i, places[i], 100 * i, 10 * i};
        SortResultsByPlace(records);
        std::string name = std::to_string(places[0]) + std::to_string(places[1]) + std::to_string(places[2]);
        for (int row = 0; row < 3; ++row)
        {
            EXPECT_EQ(row, records[row].place) << name;
            // Each record moves whole: seat, value and points stay together.
            const int seat = records[row].seat;
            // The seat was the index into places when the record was built, so it recovers the
            // original place after sorting.
            EXPECT_EQ(places[seat], records[row].place) << name;
            EXPECT_EQ(100 * seat, records[row].value) << name;
            EXPECT_EQ(10 * seat, records[row].points) << name;
        }
        ++permutations;
    } while (std::next_permutation(places, places + 3));
    EXPECT_EQ(6, permutations);
}

TEST(RoundRulesTest, ResultRowsOutsideTheTableAreNotShown)
{
    // Seat comes first and place second; both must lie in 0 to 2.
    EXPECT_TRUE(IsShownResult(ResultRecord{2, 2, 0, 0}));
    EXPECT_FALSE(IsShownResult(ResultRecord{3, 0, 0, 0}));
    EXPECT_FALSE(IsShownResult(ResultRecord{-1, 0, 0, 0}));
    EXPECT_FALSE(IsShownResult(ResultRecord{0, 3, 0, 0}));
    EXPECT_FALSE(IsShownResult(ResultRecord{0, -1, 0, 0}));
}

TEST(RoundRulesTest, FramesGoColumnByColumnFromTheBottomRowUp)
{
    int32_t window[BOARD_COLS][WINDOW_ROWS];
    for (auto& column : window)
        for (auto& cell : column)
            cell = 1;
    // Columns 0 and 3 get two gaps each, so the order within a column is tested as well as the
    // order of columns.
    window[0][0] = window[0][7] = window[3][2] = window[3][5] = window[6][1] = TILE_EMPTY;
    const std::vector<CellPos> order = ListCellsToFrame(window);
    const std::vector<CellPos> expected = {{0, 7}, {0, 0}, {3, 5}, {3, 2}, {6, 1}};
    // Stops the test on a size mismatch, since the loop below indexes both lists.
    ASSERT_EQ(expected.size(), order.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(expected[i] == order[i]) << i << ": " << order[i].col << "," << order[i].row;

    for (auto& column : window)
        for (auto& cell : column)
            cell = TILE_EMPTY;
    EXPECT_EQ(56u, ListCellsToFrame(window).size());
    // Zero is a tile value here, not an empty cell, so this fills the board.
    for (auto& column : window)
        for (auto& cell : column)
            cell = 0;
    EXPECT_TRUE(ListCellsToFrame(window).empty()) << "a full board frames nothing";
}

TEST(RoundRulesTest, BoardOffsetsAreWholeRowsAbove388)
{
    // Valid offsets are 388 - 58 * k for k from 0 to 26, so the lowest is 388 - 1508 = -1120. 446
    // is one step too high, and 215 misses the valid 214 (k = 3) by one.
    struct Case
    {
        int offset;
        BOOL valid;
    } cases[] = {{388, TRUE}, {330, TRUE}, {388 - 58 * 26, TRUE}, {388 - 58 * 27, FALSE}, {446, FALSE},
                 {0, FALSE},  {387, FALSE}, {389, FALSE}, {214 + 1, FALSE}, {-2147483647 - 1, FALSE}, {2147483647, FALSE}};
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, IsBoardOffset(c.offset)) << c.offset;
}

// Copies bytes instead of casting the pointer, so alignment doesn't matter. There is no bounds
// check: the caller must keep at + 4 within the buffer.
void PutInt(std::vector<BYTE>& bytes, size_t at, int32_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}

// A snapshot whose every field says which seat it is about: out flag
// 10 + seat, progress 100 + seat, the first window 11, the second 22.
std::vector<BYTE> MarkedSnapshot(int offset)
{
    // Layout in 4-byte ints: three out flags at 0, the offset at 12, three progress values at 16,
    // 7 * 30 cells at 28, then two 56-cell windows at 868 and 1092, ending at 1316.
    std::vector<BYTE> bytes(1316, 0);
    for (int seat = 0; seat < 3; ++seat)
    {
        PutInt(bytes, 4 * seat, 10 + seat);
        PutInt(bytes, 16 + 4 * seat, 100 + seat);
    }
    PutInt(bytes, 12, offset);
    // Cycles through -1 to 4, so neighbouring cells differ and a swapped row and column shows up.
    for (int i = 0; i < 7 * 30; ++i)
        PutInt(bytes, 28 + 4 * i, i % 6 - 1);
    // Windows are stored column by column with 8 rows each, so entry 9 is 1 * 8 + 1 and entry 17
    // is 2 * 8 + 1.
    for (int i = 0; i < 56; ++i)
    {
        PutInt(bytes, 868 + 4 * i, i == 9 ? 3 : TILE_EMPTY);      // column 1, row 1
        PutInt(bytes, 1092 + 4 * i, i == 17 ? 4 : TILE_EMPTY);    // column 2, row 1
    }
    return bytes;
}

TEST(RoundRulesTest, SnapshotDecodesByViewForEachSeat)
{
    const std::vector<BYTE> bytes = MarkedSnapshot(330);
    for (int mySeat = 0; mySeat < 3; ++mySeat)
    {
        SnapshotViews views;
        ASSERT_TRUE(DecodeSnapshot(bytes.data(), static_cast<int>(bytes.size()), mySeat, views)) << mySeat;
        // For mySeat 1 the views map to seats 2, 0 and 1, so progress must read 102, 100 and 101.
        // The two windows aren't rotated: the first stays on view 0 whichever seat is local.
        EXPECT_EQ(330, views.offset);
        // View 2 is the local seat, view 0 the next seat, view 1 the one after.
        const int seatOfView[3] = {(mySeat + 1) % 3, (mySeat + 2) % 3, mySeat};
        for (int view = 0; view < 3; ++view)
        {
            EXPECT_EQ(100 + seatOfView[view], views.progress[view]) << "seat " << mySeat << " view " << view;
            // The stored flags are 10 to 12, so any of these nonzero values must count as out.
            EXPECT_TRUE(views.out[view]);
        }
        EXPECT_EQ(3, views.windows[0][1][1]) << "the next seat's window on view 0, seat " << mySeat;
        EXPECT_EQ(4, views.windows[1][2][1]) << "the seat after on view 1, seat " << mySeat;
        EXPECT_EQ(TILE_EMPTY, views.windows[0][2][1]);
        EXPECT_EQ(-1, views.cells[0][0]);
        EXPECT_EQ(4, views.cells[0][5]);
        // Entry 31 holds 31 % 6 - 1 = 0; reading by rows of 7 would take entry 8, which holds 1.
        EXPECT_EQ(0, views.cells[1][1]) << "column-major: cell (1, 1) is entry 31";
    }
}

TEST(RoundRulesTest, SnapshotWithoutALiveRoundIsRefused)
{
    SnapshotViews views;
    const std::vector<BYTE> zero(1316, 0);
    EXPECT_FALSE(DecodeSnapshot(zero.data(), 1316, 0, views)) << "no data: offset 0";
    EXPECT_FALSE(views.valid);
    const std::vector<BYTE> odd = MarkedSnapshot(300);
    EXPECT_FALSE(DecodeSnapshot(odd.data(), 1316, 0, views));
    const std::vector<BYTE> good = MarkedSnapshot(388);
    EXPECT_FALSE(DecodeSnapshot(good.data(), 1315, 0, views)) << "short";
    EXPECT_FALSE(DecodeSnapshot(nullptr, 1316, 0, views));
    EXPECT_FALSE(DecodeSnapshot(good.data(), 1316, 3, views)) << "seat";
    EXPECT_FALSE(DecodeSnapshot(good.data(), 1316, -1, views)) << "seat";
    // The same buffer decodes with a correct size and seat, which shows that the refusals above
    // came from the changed argument.
    EXPECT_TRUE(DecodeSnapshot(good.data(), 1316, 2, views));
}

TEST(RoundRulesTest, SnapshotCellsOutsideTheValuesAreEmpty)
{
    std::vector<BYTE> bytes = MarkedSnapshot(388);
    // Overwrites cells (0, 0) and (0, 1), then the first window's top-left cell. Bad tile values
    // are replaced one by one and don't make the decode fail, unlike a bad offset.
    PutInt(bytes, 28, 99);
    PutInt(bytes, 32, -7);
    PutInt(bytes, 868, 6);
    SnapshotViews views;
    ASSERT_TRUE(DecodeSnapshot(bytes.data(), 1316, 0, views));
    EXPECT_EQ(TILE_EMPTY, views.cells[0][0]);
    EXPECT_EQ(TILE_EMPTY, views.cells[0][1]);
    EXPECT_EQ(TILE_EMPTY, views.windows[0][0][0]);
}
}
