/*
 * Holds a board's grid and its visible window in separate arrays, so changing a cell does not
 * update the window, and ComputeWindow writes to the caller's array instead. Single reads outside
 * either array give TILE_EMPTY, and single writes there are dropped. SetFlags has to come before
 * FillFromSeed, which takes the number of kinds from the flags.
 */
#include "TileBoard.h"

#include "GameClock.h"

#include <cstdlib>
#include <cstring>

CTileBoard::CTileBoard()
{
    Clear();
}

void CTileBoard::Clear()
{
    for (auto& column : m_cells)
        for (auto& cell : column)
            cell = TILE_EMPTY;
    for (auto& column : m_window)
        for (auto& cell : column)
            cell = TILE_EMPTY;
}

void CTileBoard::ResetUnknown()
{
    Clear();
    for (int c = 0; c < BOARD_COLS; ++c)
    {
        for (int r = 0; r < BOARD_ROWS; ++r)
            m_cells[c][r] = TILE_UNKNOWN;
        // A board at START_OFFSET begins at window row (388 - 156) / 58 = 4, so rows 0 to 3 stay
        // empty.
        for (int w = 4; w < WINDOW_ROWS; ++w)
            m_window[c][w] = m_cells[c][w];
    }
}

void CTileBoard::LoadCells(const int32_t cells[BOARD_COLS][BOARD_ROWS])
{
    // Clear also empties the window, so LoadWindow has to come after LoadCells.
    Clear();
    std::memcpy(m_cells, cells, sizeof(m_cells));
}

void CTileBoard::LoadWindow(const int32_t window[BOARD_COLS][WINDOW_ROWS])
{
    std::memcpy(m_window, window, sizeof(m_window));
}

BOOL CTileBoard::IsInBounds(int col, int row) const
{
    return col >= 0 && col < BOARD_COLS && row >= 0 && row < BOARD_ROWS;
}

int32_t CTileBoard::GetCell(int col, int row) const
{
    return IsInBounds(col, row) ? m_cells[col][row] : TILE_EMPTY;
}

void CTileBoard::SetCell(int col, int row, int32_t value)
{
    if (IsInBounds(col, row))
        m_cells[col][row] = value;
}

int32_t CTileBoard::GetWindowCell(int col, int row) const
{
    if (col < 0 || col >= BOARD_COLS || row < 0 || row >= WINDOW_ROWS)
        return TILE_EMPTY;
    return m_window[col][row];
}

void CTileBoard::SetWindowCell(int col, int row, int32_t value)
{
    if (col >= 0 && col < BOARD_COLS && row >= 0 && row < WINDOW_ROWS)
        m_window[col][row] = value;
}

// Compares the raw values, so two empty cells inside the grid match too.
BOOL CTileBoard::SameKind(int c1, int r1, int c2, int r2) const
{
    return IsInBounds(c1, r1) && IsInBounds(c2, r2) && m_cells[c1][r1] == m_cells[c2][r2];
}

void CTileBoard::ComputeWindow(int offset, int32_t out[BOARD_COLS][WINDOW_ROWS]) const
{
    for (int c = 0; c < BOARD_COLS; ++c)
        for (int w = 0; w < WINDOW_ROWS; ++w)
            out[c][w] = TILE_EMPTY;
    for (int c = 0; c < BOARD_COLS; ++c)
    {
        for (int r = 0; r < BOARD_ROWS; ++r)
        {
            int y = offset + CELL_SIZE * r;
            // The band is 464 pixels, eight cells of 58, so the index stays within 0..7. At offset
            // 360, row 0 lands in window row 3, as 204 / 58 rounds down.
            if (y >= BAND_TOP && y < BAND_BOTTOM)
                out[c][(y - BAND_TOP) / CELL_SIZE] = m_cells[c][r];
        }
    }
}

void CTileBoard::FillFromSeed(int seed)
{
    Clear();

    srand(GameTickCount());
    // One special goes into each band of three rows, 0..2 up to 18..20, so no two can share a
    // cell.
    for (int top = 0; top <= 18; top += 3)
    {
        int a = rand();
        int b = rand();
        int c = rand();
        m_cells[b % BOARD_COLS][top + a % 3] = TILE_REVERSE + c % 2;
    }

    int kinds = (m_flags & ROOM_FLAG_THREE_KINDS) ? 3 : 4;
    // Reseeding takes the kinds off the clock and onto the round's seed. A cell that holds a
    // special uses up no draw.
    srand(static_cast<unsigned>(seed));
    for (int c = 0; c < BOARD_COLS; ++c)
        for (int r = 0; r < BOARD_ROWS; ++r)
            if (m_cells[c][r] < TILE_REVERSE)
                m_cells[c][r] = rand() % kinds;
}
