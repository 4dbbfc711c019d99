#pragma once
#include "CellPos.h"
#include "GameMessages.h"
#include "TileBoard.h"

#include <vector>

// The round's rules that only compute: what a full time bar does, the order
// of the results and of the end-of-round frames, and what a table snapshot
// says by view.

// What the engine knows when the time bar reports itself full.
struct TimeBarState
{
    BOOL spectator;
    int gameState;
    BOOL ownBar;            // the event comes from the bar that stands now
    BOOL zoomRunning;       // the bar stands zoomed: its full size, not yet sent back
    BOOL ownBoardOut;
    DWORD sinceRoundStart;  // ms
    BOOL danger;
    BOOL revealActive;
    BOOL cyclonePending;
};

enum TimeBarAction
{
    TIMEBAR_IGNORE,             // nothing happens
    TIMEBAR_RESTART,            // the bar goes back and starts again, no rise
    TIMEBAR_PLAYER_OUT,         // the player is out; the bar stays
    TIMEBAR_RISE_AND_RESTART,
};

// The first five seconds of a round never raise the board.
const DWORD TIMEBAR_GRACE_MS = 5000;

TimeBarAction DecideTimeBarFull(const TimeBarState& state);

// The three records in ascending place (the result dialog's rows).
void SortResultsByPlace(ResultRecord records[GAME_SEATS]);
// A record the dialog can show: its seat and place lie in 0..2.
BOOL IsShownResult(const ResultRecord& record);

// The empty cells of a window that the round's end frames, in their order:
// column by column from the left, within a column from the bottom row up.
std::vector<CellPos> ListCellsToFrame(const int32_t window[BOARD_COLS][WINDOW_ROWS]);

// The snapshot's own offset is one a board can have: 388 less whole rows,
// with the last grid row at most in the bottom window row.
BOOL IsBoardOffset(int offset);

// A table snapshot read for the local seat.
struct SnapshotViews
{
    BOOL valid;                         // a live round to restore
    int offset;
    int32_t cells[BOARD_COLS][BOARD_ROWS];      // own board, values out of range made empty
    // By view: 0 and 1 the other seats' windows; out flags and progress for all three.
    int32_t windows[2][BOARD_COLS][WINDOW_ROWS];
    BOOL out[3];
    int progress[3];
};

// mySeat 0..2 (for a spectator the seat watched). No data, a short buffer
// or an offset that is not a board's makes it invalid.
BOOL DecodeSnapshot(const BYTE* data, int length, int mySeat, SnapshotViews& views);
