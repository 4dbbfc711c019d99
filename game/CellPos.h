#pragma once
#include <cstdint>

// A cell of a board: column and row; (-1, -1) is no cell.
struct CellPos
{
    int32_t col = -1;
    int32_t row = -1;

    CellPos() = default;
    CellPos(int32_t c, int32_t r) : col(c), row(r) {}

    void SetNone() { col = row = -1; }
    bool IsNone() const { return col == -1 && row == -1; }
    bool operator==(const CellPos& other) const { return col == other.col && row == other.row; }
    bool operator!=(const CellPos& other) const { return !(*this == other); }
};
