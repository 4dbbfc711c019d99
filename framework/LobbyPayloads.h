#pragma once
#include "TableData.h"

#include <cstdint>
#include <vector>

// The lobby's WM_COPYDATA payloads to the frame, read apart from the window:
// each is enciphered under the lobby key (AES-128) and laid out by type.

#pragma pack(push, 1)
// Type 6: a player quit the table.
struct PlayerQuitNotice
{
    int32_t lobbyWindow;
    int32_t userId;
    int32_t table;
    int32_t seat;
};
#pragma pack(pop)
static_assert(sizeof(PlayerQuitNotice) == 16, "PlayerQuitNotice is four words");

// Smallest lobby payloads the frame takes, by type.
const int LOBBY_USER_PAYLOAD_SIZE = 320;
const int LOBBY_QUIT_PAYLOAD_SIZE = 16;
const int LOBBY_KEY_BYTES = 16;

// The least a payload of the type must hold; -1 for a type the frame ignores.
int SmallestLobbyPayload(ULONG_PTR type);

// Deciphers length bytes of data under key into plain: the bytes are copied
// into a zeroed buffer of whole cipher blocks first, so a payload that ends
// inside a block is read with zeros. plain holds the whole blocks.
bool DecipherLobbyPayload(const BYTE key[LOBBY_KEY_BYTES], const BYTE* data, int length, std::vector<BYTE>& plain);

// A user record (types 4 and 7) whose texts all end within their fields;
// data holds at least LOBBY_USER_PAYLOAD_SIZE bytes.
UserRecord ReadLobbyUserRecord(const BYTE* data);

// A player's quit (type 6); data holds at least LOBBY_QUIT_PAYLOAD_SIZE bytes.
PlayerQuitNotice ReadPlayerQuitNotice(const BYTE* data);
