// The table snapshot a client resumes a round from, over any bytes: the
// first byte picks the local seat, the rest is the snapshot. A snapshot read
// as live has a board's offset and only cell values a board can hold.
#include "RoundRules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
bool IsCellValue(int32_t value)
{
    return value >= -1 && value <= 5;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1u << 16)
        return 0;
    const int seat = data[0] % 4 - 1;   // -1..2: a bad seat too
    SnapshotViews views;
    BOOL valid = DecodeSnapshot(data + 1, static_cast<int>(size - 1), seat, views);
    if (!valid)
        return 0;
    if (!views.valid || !IsBoardOffset(views.offset))
        std::abort();
    for (int col = 0; col < BOARD_COLS; ++col)
        for (int row = 0; row < BOARD_ROWS; ++row)
            if (!IsCellValue(views.cells[col][row]))
                std::abort();
    return 0;
}
