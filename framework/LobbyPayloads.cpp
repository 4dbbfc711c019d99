/*
 * Turns the lobby's enciphered WM_COPYDATA payloads into plain records. SmallestLobbyPayload gives
 * the size a type needs, DecipherLobbyPayload produces the plain bytes, and the readers copy a
 * record out of them. The readers check no length themselves, so the caller compares it with the
 * minimum first.
 */
#include "LobbyPayloads.h"

#include "FrameworkMessages.h"
#include "NepCipherCodec.h"
#include "NepLayerFlags.h"

#include <climits>
#include <cstring>

namespace
{
const int LOBBY_KEY_BITS = 128;
const int CIPHER_BLOCK = 16;
}

int SmallestLobbyPayload(ULONG_PTR type)
{
    switch (type)
    {
    case COPYDATA_ENTER_TABLE:
        // This payload needs room for both records.
        return static_cast<int>(sizeof(RoomInfo) + sizeof(TableInfo));
    case COPYDATA_SPECTATOR_JOINED:
    case COPYDATA_SHOW_USER:
        return LOBBY_USER_PAYLOAD_SIZE;
    case COPYDATA_PLAYER_QUIT:
        return LOBBY_QUIT_PAYLOAD_SIZE;
    default:
        return -1;
    }
}

bool DecipherLobbyPayload(const BYTE key[LOBBY_KEY_BYTES], const BYTE* data, int length, std::vector<BYTE>& plain)
{
    plain.clear();
    // The upper limit keeps the rounding below from overflowing an int.
    if (!key || !data || length < 0 || length > INT_MAX - CIPHER_BLOCK)
        return false;
    // Rounds up to whole blocks: 20 bytes become 32, while 320 stay 320.
    int whole = (length + CIPHER_BLOCK - 1) / CIPHER_BLOCK * CIPHER_BLOCK;
    std::vector<BYTE> cipher(static_cast<size_t>(whole), 0);
    if (length > 0)
        std::memcpy(cipher.data(), data, static_cast<size_t>(length));
    plain.assign(static_cast<size_t>(whole), 0);
    int plainLength = whole;
    CNepCipherCodec codec;
    BOOL deciphered = codec.Process(key, LOBBY_KEY_BITS, cipher.data(), whole, plain.data(), plainLength,
                                    NEP_XF_AES | NEP_XF_DECODE);
    // A failed run leaves plain empty, so half-deciphered bytes are not handed on.
    if (!deciphered)
        plain.clear();
    return deciphered != FALSE;
}

UserRecord ReadLobbyUserRecord(const BYTE* data)
{
    UserRecord record;
    // Copied rather than cast, since the bytes need not be aligned for the record.
    std::memcpy(&record, data, sizeof(record));
    // A text may fill its whole field; giving up the last byte makes sure string functions stop
    // inside it.
    record.userName[sizeof(record.userName) - 1] = '\0';
    record.nickname[sizeof(record.nickname) - 1] = '\0';
    record.levelText[sizeof(record.levelText) - 1] = '\0';
    record.watchingText[sizeof(record.watchingText) - 1] = '\0';
    return record;
}

PlayerQuitNotice ReadPlayerQuitNotice(const BYTE* data)
{
    PlayerQuitNotice notice;
    std::memcpy(&notice, data, sizeof(notice));
    return notice;
}
