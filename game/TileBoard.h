#pragma once
#include <WinTypes.h>
#include <cstdint>

// Cell values.
enum : int32_t
{
    TILE_EMPTY = -1,
    TILE_UNKNOWN = -2,      // face-down tile whose kind is not known here
    TILE_REVERSE = 4,
    TILE_CYCLONE = 5,
};

// Board geometry in pixels of the board window.
const int BOARD_COLS = 7;
const int BOARD_ROWS = 30;
const int WINDOW_ROWS = 8;
const int CELL_SIZE = 58;
const int BOARD_LEFT = 270;
const int BAND_TOP = 156;           // the visible band is BAND_TOP <= y < BAND_BOTTOM
const int BAND_BOTTOM = 620;
const int START_OFFSET = 388;       // y of row 0 when a round starts
const int SMALL_CELL_SIZE = 21;     // the other players' boards

// Room flag that selects three normal tile kinds instead of four.
const int32_t ROOM_FLAG_THREE_KINDS = 0x10;

// One player's board: the 7 x 30 grid, the 7 x 8 window last sent (own board)
// or received (other boards), and the room's flags word. Arrays are
// column-major: cell (c, r) is m_cells[c][r].
class CTileBoard
{
public:
    CTileBoard();
    virtual ~CTileBoard() = default;

    void Clear();
    void ResetUnknown();
    void LoadCells(const int32_t cells[BOARD_COLS][BOARD_ROWS]);
    void LoadWindow(const int32_t window[BOARD_COLS][WINDOW_ROWS]);

    int32_t GetCell(int col, int row) const;
    void SetCell(int col, int row, int32_t value);
    int32_t GetWindowCell(int col, int row) const;
    void SetWindowCell(int col, int row, int32_t value);
    BOOL IsInBounds(int col, int row) const;
    BOOL SameKind(int c1, int r1, int c2, int r2) const;

    // The visible cells for a board whose row 0 lies at y = offset.
    void ComputeWindow(int offset, int32_t out[BOARD_COLS][WINDOW_ROWS]) const;
    // A new own board for a round: seven specials placed from the clock, the
    // normal kinds from the round's seed (the C runtime's rand).
    void FillFromSeed(int seed);

    int32_t GetFlags() const { return m_flags; }
    void SetFlags(int32_t flags) { m_flags = flags; }
    const int32_t (*Cells() const)[BOARD_ROWS] { return m_cells; }
    const int32_t (*Window() const)[WINDOW_ROWS] { return m_window; }

private:
    int32_t m_cells[BOARD_COLS][BOARD_ROWS];
    int32_t m_window[BOARD_COLS][WINDOW_ROWS];
    int32_t m_flags = 0;
};
