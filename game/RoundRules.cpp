/*
 * Holds decisions and conversions that work on their arguments alone, so the caller gathers the
 * state and carries out the result. The time bar rule is a chain of tests whose order matters. The
 * snapshot decoder checks the buffer and the board offset before it reads the rest, then turns
 * seat order into view order.
 */
#include "RoundRules.h"

#include "SeatView.h"

#include <cstring>

TimeBarAction DecideTimeBarFull(const TimeBarState& state)
{
    // State 1 is GAME_STATE_PLAYING. These tests come first so that a late event, from an old bar
    // or after the player is out, changes nothing.
    if (state.spectator || state.gameState != 1 || !state.ownBar || state.ownBoardOut)
        return TIMEBAR_IGNORE;
    // A bar that has grown to its full size still counts as zooming: it is
    // sent back first, and the event of its return decides. A bar that stood
    // still here would stay so for the rest of the round.
    if (state.zoomRunning || state.sinceRoundStart < TIMEBAR_GRACE_MS)
        return TIMEBAR_RESTART;
    // Stands after the grace test, so danger at 4999 ms still restarts the bar while at 5000 ms it
    // puts the player out. It also stands before the reveal and cyclone test, so neither of those
    // saves a player in danger.
    if (state.danger)
        return TIMEBAR_PLAYER_OUT;
    if (state.revealActive || state.cyclonePending)
        return TIMEBAR_RESTART;
    return TIMEBAR_RISE_AND_RESTART;
}

void SortResultsByPlace(ResultRecord records[GAME_SEATS])
{
    for (int i = 0; i < GAME_SEATS; ++i)
    {
        // The inner loop starts at 0 on purpose: after pass i the first i + 1 records are
        // ascending. Places 2, 0, 1 stay so in pass 0, become 0, 2, 1 in pass 1 and 0, 1, 2 in
        // pass 2. Starting at i + 1 with this comparison would sort descending.
        for (int j = 0; j < GAME_SEATS; ++j)
        {
            if (records[i].place < records[j].place)
            {
                const ResultRecord swap = records[i];
                records[i] = records[j];
                records[j] = swap;
            }
        }
    }
}

BOOL IsShownResult(const ResultRecord& record)
{
    return record.seat >= 0 && record.seat < GAME_SEATS && record.place >= 0 && record.place < GAME_SEATS;
}

std::vector<CellPos> ListCellsToFrame(const int32_t window[BOARD_COLS][WINDOW_ROWS])
{
    std::vector<CellPos> cells;
    for (int c = 0; c < BOARD_COLS; ++c)
        for (int w = WINDOW_ROWS - 1; w >= 0; --w)
            if (window[c][w] == TILE_EMPTY)
                cells.push_back(CellPos{c, w});
    return cells;
}

BOOL IsBoardOffset(int offset)
{
    // The last grid row may reach the bottom window row, no further.
    const int mostRows = BOARD_ROWS - (BAND_BOTTOM - START_OFFSET) / CELL_SIZE;
    // Range first: the difference of a received value would overflow.
    if (offset > START_OFFSET || offset < START_OFFSET - CELL_SIZE * mostRows)
        return FALSE;
    // The difference is zero or positive here; zero is the starting offset itself and is accepted.
    return (START_OFFSET - offset) % CELL_SIZE == 0;
}

namespace
{
// Copies bytes because the buffer need not be aligned for a 32-bit read.
int32_t ReadInt(const BYTE* data, size_t offset)
{
    int32_t value;
    std::memcpy(&value, data + offset, sizeof(value));
    return value;
}

int32_t CellOrEmpty(int32_t value)
{
    return value >= TILE_EMPTY && value <= TILE_CYCLONE ? value : TILE_EMPTY;
}
}

BOOL DecodeSnapshot(const BYTE* data, int length, int mySeat, SnapshotViews& views)
{
    // Clearing first means that a failed call leaves no values of an earlier snapshot behind.
    std::memset(&views, 0, sizeof(views));
    views.valid = FALSE;
    // The length is checked before the first read; a longer buffer is accepted and its tail
    // ignored.
    if (!data || length < static_cast<int>(sizeof(TableSnapshot)) || mySeat < 0 || mySeat >= GAME_SEATS)
        return FALSE;
    views.offset = ReadInt(data, offsetof(TableSnapshot, offset));
    // A wrong offset rejects the whole snapshot, whereas a wrong cell value merely becomes an
    // empty cell.
    if (!IsBoardOffset(views.offset))
        return FALSE;
    // Cells are stored column after column, four bytes each, so cell (c, r) lies at 4 * (c *
    // BOARD_ROWS + r) within the array.
    for (int c = 0; c < BOARD_COLS; ++c)
        for (int r = 0; r < BOARD_ROWS; ++r)
            views.cells[c][r] =
                CellOrEmpty(ReadInt(data, offsetof(TableSnapshot, cells) + 4 * (static_cast<size_t>(c) * BOARD_ROWS + r)));
    const size_t windowOffsets[2] = {offsetof(TableSnapshot, nextWindow), offsetof(TableSnapshot, afterWindow)};
    for (int i = 0; i < 2; ++i)
    {
        // The two windows belong to the seats after the local one, wrapping round: for seat 2 they
        // are seats 0 and 1. SeatToView picks the slot for each.
        const int view = SeatToView((mySeat + 1 + i) % GAME_SEATS, mySeat);
        for (int c = 0; c < BOARD_COLS; ++c)
            for (int w = 0; w < WINDOW_ROWS; ++w)
                views.windows[view][c][w] =
                    CellOrEmpty(ReadInt(data, windowOffsets[i] + 4 * (static_cast<size_t>(c) * WINDOW_ROWS + w)));
    }
    for (int view = 0; view < 3; ++view)
    {
        const int seat = ViewToSeat(view, mySeat);
        // The out flags open the snapshot, one four-byte number per seat, and any nonzero value
        // counts as out.
        views.out[view] = ReadInt(data, 4 * static_cast<size_t>(seat)) != 0;
        views.progress[view] = ReadInt(data, offsetof(TableSnapshot, progress) + 4 * static_cast<size_t>(seat));
    }
    views.valid = TRUE;
    return TRUE;
}
