/*
 * Works from its arguments alone and keeps nothing between calls. The two planners read the board
 * and empty their output list before filling it, while DiffWindow appends to its list and also
 * updates the stored window. The cells found by PlanCycloneHits can serve as the cleared cells of
 * PlanCollapse once they are emptied on the board.
 */
#include "TilePlayRules.h"

#include <algorithm>

PairScore ScoreForCombo(int combo)
{
    if (combo < 0)
        combo = 0;
    PairScore score;
    // Combo 0 gives 60 points, popup 30 and sound 8; combo 2 gives 100, 50 and 10. From combo 4 on
    // the sound stays at 12 while the points keep growing.
    score.points = 20 * combo + 60;
    score.popup = score.points / 2;
    score.sound = std::min(combo + 8, 12);
    return score;
}

// Every condition must hold. A tile whose top edge lies exactly at BAND_BOTTOM is still outside
// the band and cannot be clicked.
BOOL CanClickWith(const ClickState& state)
{
    return !state.spectator && state.gameState == 1 && !state.revealActive && !state.rising &&
           !state.cyclonePending && !state.bothPicksSet && !state.clearTimerRunning &&
           state.spriteTop < BAND_BOTTOM && !state.ownBoardOut && !state.tilesFalling;
}

// Example: with rows 5 and 7 of a column cleared, the tile in row 6 falls one cell and those in
// rows 0 to 4 fall two.
void PlanCollapse(const CTileBoard& board, const std::vector<CellPos>& cleared, std::vector<TileDrop>& drops)
{
    drops.clear();
    std::vector<int> columns;
    for (const CellPos& cell : cleared)
    {
        if (!board.IsInBounds(cell.col, cell.row))
            continue;
        // A column is listed once, at its first cleared cell; its index here becomes the group of
        // its drops.
        if (std::find(columns.begin(), columns.end(), cell.col) == columns.end())
            columns.push_back(cell.col);
    }
    for (size_t group = 0; group < columns.size(); ++group)
    {
        const int col = columns[group];
        // Flags, not a running count, so a cell listed twice in cleared counts once.
        bool clearedRow[BOARD_ROWS] = {};
        int lowest = -1;
        for (const CellPos& cell : cleared)
        {
            if (cell.col == col && board.IsInBounds(cell.col, cell.row))
            {
                clearedRow[cell.row] = true;
                lowest = std::max(lowest, cell.row);
            }
        }
        // Counting from the bottom: how many cleared cells lie below each row.
        int below[BOARD_ROWS] = {};
        int count = 0;
        for (int row = lowest; row >= 0; --row)
        {
            // Stored before the row itself is counted, since a cleared cell does not lie below
            // itself.
            below[row] = count;
            if (clearedRow[row])
                ++count;
        }
        // Rows under the lowest cleared cell have nothing to fall into and are not visited.
        for (int row = 0; row < lowest; ++row)
        {
            if (clearedRow[row] || below[row] == 0 || board.GetCell(col, row) == TILE_EMPTY)
                continue;
            drops.push_back({col, row, CELL_SIZE * below[row], static_cast<int>(group)});
        }
    }
}

void PlanCycloneHits(const CTileBoard& board, int offset, CellPos cyclone, std::vector<CellPos>& hits)
{
    hits.clear();
    int32_t window[BOARD_COLS][WINDOW_ROWS];
    board.ComputeWindow(offset, window);
    for (int c = 0; c < BOARD_COLS; ++c)
    {
        for (int w = 0; w < WINDOW_ROWS; ++w)
        {
            const int r = GridRowOfWindowRow(offset, w);
            if (window[c][w] < 0 || !board.IsInBounds(c, r))
                continue;
            // The cyclone's own cell matches both column and row but is visited once, so it is
            // listed once.
            if (c != cyclone.col && r != cyclone.row)
                continue;
            if (board.GetCell(c, r) == TILE_EMPTY)
                continue;
            hits.push_back(CellPos(c, r));
        }
    }
}

void DiffWindow(int32_t stored[BOARD_COLS][WINDOW_ROWS], const int32_t now[BOARD_COLS][WINDOW_ROWS],
                std::vector<BoardChange>& changes)
{
    for (int c = 0; c < BOARD_COLS; ++c)
    {
        for (int w = 0; w < WINDOW_ROWS; ++w)
        {
            if (now[c][w] == stored[c][w])
                continue;
            // The change carries the window row, not the grid row. Since stored is updated too, a
            // second call with the same window adds nothing.
            changes.push_back({c, w, now[c][w]});
            stored[c][w] = now[c][w];
        }
    }
}

CellPos FindTopTile(const CTileBoard& board)
{
    for (int r = 0; r < BOARD_ROWS; ++r)
        for (int c = 0; c < BOARD_COLS; ++c)
            if (board.GetCell(c, r) != TILE_EMPTY)
                return CellPos(c, r);
    return CellPos();
}

int ProgressDigits(int value)
{
    // Wide enough for any received progress.
    const long long left = static_cast<long long>(PROGRESS_TARGET) - value;
    // At or past the target the countdown shows zero.
    if (left <= 0)
        return 0;
    // A started step counts in full: at 2950 there are 50 left, one whole step and a rest of 20,
    // so the result is 2.
    long long steps = left / 30;
    if (left % 30 != 0)
        ++steps;
    return static_cast<int>(steps);
}

// The wave begins at to, reaches from after half steps and returns. With from 0, to 10 and half
// 1000, step 0 gives 10, step 1000 gives 0 and step 1500 gives 5.
float PingPong(float from, float to, unsigned start, unsigned half, unsigned divisor, unsigned now)
{
    // Zero for divisor or half would divide by zero below, so both get a usable value.
    if (divisor == 0)
        divisor = 1;
    if (half == 0)
        half = 1000;
    // Unsigned subtraction keeps the elapsed time right even when the counter wraps between start
    // and now.
    const unsigned t = (now - start) / divisor;
    const long long phase = static_cast<long long>(t % (2 * half)) - static_cast<long long>(half);
    const unsigned v = static_cast<unsigned>(phase < 0 ? -phase : phase);
    return from + (to - from) * static_cast<float>(v) / static_cast<float>(half);
}
