// The lobby's WM_COPYDATA payloads over any bytes: the first byte picks the
// type, the rest is what the lobby sent, deciphered under a fixed key as the
// frame does and read as that type's records.
#include "FrameworkMessages.h"
#include "LobbyPayloads.h"
#include "TableRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
const BYTE KEY[LOBBY_KEY_BYTES] = {0x5a, 0x0c, 0x9e, 0x13, 0xf2, 0x7b, 0x48, 0xd6,
                                   0xa1, 0xe3, 0xc0, 0x7b, 0x9d, 0x2f, 0x6e, 0x84};
const ULONG_PTR TYPES[] = {COPYDATA_ENTER_TABLE, COPYDATA_SPECTATOR_JOINED, COPYDATA_PLAYER_QUIT,
                           COPYDATA_SHOW_USER, 2};

template <size_t N>
void RequireEnded(const char (&text)[N])
{
    if (std::memchr(text, 0, N) == nullptr)
        std::abort();
}

void ReadAs(ULONG_PTR type, const std::vector<BYTE>& plain, int length)
{
    switch (type)
    {
    case COPYDATA_ENTER_TABLE:
    {
        CTableRecords records;
        records.SetTableEntryData(plain.data(), length, 1001, 0, FALSE);
        records.GetRoomName();
        records.GetNotifyHost();
        break;
    }
    case COPYDATA_SPECTATOR_JOINED:
    case COPYDATA_SHOW_USER:
    {
        UserRecord record = ReadLobbyUserRecord(plain.data());
        RequireEnded(record.userName);
        RequireEnded(record.nickname);
        RequireEnded(record.levelText);
        RequireEnded(record.watchingText);
        break;
    }
    case COPYDATA_PLAYER_QUIT:
        ReadPlayerQuitNotice(plain.data());
        break;
    default:
        break;
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1u << 16)
        return 0;
    const ULONG_PTR type = TYPES[data[0] % (sizeof(TYPES) / sizeof(TYPES[0]))];
    const int length = static_cast<int>(size - 1);
    std::vector<BYTE> plain;
    if (!DecipherLobbyPayload(KEY, data + 1, length, plain))
        std::abort();   // any length deciphers: the tail is padded with zeros
    if (plain.size() % 16 != 0 || plain.size() < static_cast<size_t>(length) || plain.size() >= static_cast<size_t>(length) + 16)
        std::abort();
    int smallest = SmallestLobbyPayload(type);
    if (smallest >= 0 && length >= smallest)
        ReadAs(type, plain, length);
    return 0;
}
