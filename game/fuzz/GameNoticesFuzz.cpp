// The game's notices as the server sends them: the first byte picks the
// reader, the rest is the payload. A notice that a reader accepts must hold
// what its checks promise.
#include "GameMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// Calls abort instead of using assert, so a broken promise still stops the fuzzer in builds that
// define NDEBUG.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsSeat(int32_t seat)
{
    return seat >= 0 && seat < GAME_SEATS;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The selector byte has to exist, and the upper limit of 1 MiB also keeps size - 1 within an
    // int.
    if (size < 1 || size > 0x100000)
        return 0;
    const uint8_t* payload = data + 1;
    int length = static_cast<int>(size - 1);
    // The remainder makes every selector byte usable: 7 picks case 2, and a remainder of 4 goes to
    // default.
    switch (data[0] % 5)
    {
    case 0:
    {
        int seat = -1;
        if (ReadNoticeSeat(payload, length, &seat) == NOTICE_OK)
            Require(IsSeat(seat));
        break;
    }
    case 1:
    {
        // Only the read itself is exercised here; its result is not examined.
        GameStartData start;
        ReadGameStart(payload, length, &start);
        break;
    }
    case 2:
    {
        GameEndData end;
        if (ReadGameEnd(payload, length, &end) == NOTICE_OK)
        {
            Require(end.playerCount >= 0 && end.playerCount <= GAME_SEATS);
            for (const ResultRecord& record : end.results)
                Require(IsSeat(record.seat) && record.place >= 0 && record.place < GAME_SEATS);
            // memchr looks at the array's own bytes only, so a text without a terminator fails
            // here instead of being read past its end.
            for (const auto& level : end.levelText)
                Require(std::memchr(level, 0, sizeof(level)) != nullptr);
        }
        break;
    }
    case 3:
    {
        PlayerLeftData left;
        if (ReadPlayerLeft(payload, length, &left) == NOTICE_OK)
        {
            Require(IsSeat(left.seat));
            // Accepted changes go through the formatter too, so extreme values from the payload
            // reach it with a bounded buffer.
            char text[256];
            FormatForcedLeaveText(text, sizeof(text), "x", left.silverChange, left.scoreChange);
        }
        break;
    }
    default:
    {
        BoardUpdate update;
        if (ReadBoardUpdate(payload, length, &update) == NOTICE_OK)
        {
            Require(IsSeat(update.head.header.seat));
            Require(update.changes.size() == static_cast<size_t>(update.head.count));
            Require(update.head.count >= 1 && update.head.count <= MAX_BOARD_CHANGES);
            // The payload must be exactly the head plus the counted entries, so neither trailing
            // bytes nor a shortened list passes.
            Require(static_cast<size_t>(length) == sizeof(BoardUpdateHead) + update.changes.size() * sizeof(BoardChange));
        }
        break;
    }
    }
    return 0;
}
