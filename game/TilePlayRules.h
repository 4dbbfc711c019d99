#pragma once
#include "BoardChange.h"
#include "CellPos.h"
#include "TileBoard.h"

#include <vector>

// The rules of the own board that only compute: scores, the click gate,
// which tiles fall how far, the cyclone's hits, the window sent to the
// others and the danger line. The board engine drives them with its sprites.

// What an equal pair is worth, by the number of pairs cleared in a row before it.
struct PairScore
{
    int points;     // added to the progress
    int popup;      // shown at each of the two cells
    int sound;      // sample index, erase1..erase5
};
PairScore ScoreForCombo(int combo);

const int CYCLONE_POINTS_PER_CELL = 10;
const int PROGRESS_TARGET = 3000;

// Everything that decides whether a click on an own-board tile is taken.
struct ClickState
{
    BOOL spectator;
    int gameState;
    BOOL revealActive;
    BOOL rising;
    BOOL cyclonePending;
    BOOL bothPicksSet;
    BOOL clearTimerRunning;     // an equal pair waits to be cleared
    int spriteTop;              // y of the tile's top edge in the board window
    BOOL ownBoardOut;
    BOOL tilesFalling;
};
BOOL CanClickWith(const ClickState& state);

// One tile that falls: it leaves (col, row) and lands dy pixels lower.
struct TileDrop
{
    int col;
    int row;
    int dy;
    int group;      // the index of its column among the cleared cells' columns
};

// The falls that fill the cleared cells: every tile above a cleared cell
// falls by one row for each cleared cell below it in its column. Columns
// come in the order of their first cleared cell, each from the top down.
// The cleared cells must already be empty on the board.
void PlanCollapse(const CTileBoard& board, const std::vector<CellPos>& cleared, std::vector<TileDrop>& drops);

// Grid row shown in window row w when row 0 lies at y = offset.
inline int GridRowOfWindowRow(int offset, int w)
{
    return (BAND_BOTTOM - offset) / CELL_SIZE - WINDOW_ROWS + w;
}

// The visible cells that a cyclone at (cycloneCol, cycloneRow) destroys:
// its column and its grid row, itself included, column by column and
// within a column from the top.
void PlanCycloneHits(const CTileBoard& board, int offset, CellPos cyclone, std::vector<CellPos>& hits);

// Appends every entry of now that differs from stored and stores it.
void DiffWindow(int32_t stored[BOARD_COLS][WINDOW_ROWS], const int32_t now[BOARD_COLS][WINDOW_ROWS],
                std::vector<BoardChange>& changes);

// The highest tile (rows from the top, columns from the left); none when the grid is empty.
CellPos FindTopTile(const CTileBoard& board);
// The tile at row with row 0 at offset reaches the top row of the band or lies above it.
inline BOOL IsDangerRow(int offset, int row)
{
    return offset + CELL_SIZE * row <= BAND_TOP;
}
// The add-row hint shows while the highest tile sits in the last visible row or lower.
const int HINT_TOP = 562;

// The countdown: 30-unit steps left to the target, rounded up.
int ProgressDigits(int value);
// A triangle wave between from and to, half steps each way, at now.
float PingPong(float from, float to, unsigned start, unsigned half, unsigned divisor, unsigned now);
