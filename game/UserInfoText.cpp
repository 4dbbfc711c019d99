/*
 * Turns a user record's raw figures and fixed-width text into bounded, terminated strings for the
 * popup; the functions share no state and can be called in any order.
 */
#include "UserInfoText.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

void FormatRate(int part, int games, const char* noGames, char* out, size_t size)
{
    if (!out || size == 0)
        return;
    if (games <= 0)
    {
        std::snprintf(out, size, "%s", noGames ? noGames : "");
        return;
    }
    std::snprintf(out, size, "%.2f%%", 100.0 * static_cast<double>(part) / static_cast<double>(games));
}

int GamesPlayed(int won, int lost, int drawn)
{
    // Widening the first operand makes the whole sum 64-bit: 2147483647 + 1 + 0 gives 2147483648,
    // which is then clamped to INT32_MAX.
    const int64_t total = static_cast<int64_t>(won) + lost + drawn;
    if (total > INT32_MAX)
        return INT32_MAX;
    if (total < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(total);
}

void CopyRecordText(const char* field, size_t fieldSize, char* out, size_t outSize)
{
    if (!out || outSize == 0)
        return;
    size_t length = 0;
    // One byte is kept for the terminator, so an 8-byte field copied into an 8-byte buffer keeps
    // at most 7 characters.
    const size_t limit = fieldSize < outSize - 1 ? fieldSize : outSize - 1;
    while (field && length < limit && field[length] != '\0')
        ++length;
    if (length)
        std::memcpy(out, field, length);
    out[length] = '\0';
}

BOOL FormatPortraitPath(const char* folder, int number, char* out, size_t size)
{
    if (!out || size == 0)
        return FALSE;
    const int written = std::snprintf(out, size, "%s%d_0.bmp", folder ? folder : "", number);
    // A result equal to size already means truncation, because the terminator needs a byte as
    // well.
    if (written < 0 || static_cast<size_t>(written) >= size)
    {
        out[0] = '\0';
        return FALSE;
    }
    return TRUE;
}
