#pragma once
#include <cstdint>

// One changed entry of a visible window, as a board update carries it:
// column 0..6, window row 0..7, the cell value.
struct BoardChange
{
    int32_t col;
    int32_t row;
    int32_t value;
};
