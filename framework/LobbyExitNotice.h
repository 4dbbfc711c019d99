#pragma once
#include <WinTypes.h>

#include <cstddef>
#include <cstdint>

struct LobbyCommandLine;

// WM_COPYDATA types of the exit notice: the plain one, and the one after a
// lost connection while a game was running.
const ULONG_PTR COPYDATA_EXIT_NOTICE = 2;
const ULONG_PTR COPYDATA_EXIT_NOTICE_GAME_RUNNING = 5;

// What the client tells the lobby when it ends: 47 little-endian int32
// words, not enciphered. The server version words are set only when the
// version check found the client too old.
struct LobbyExitNotice
{
    int32_t window;             // the game's main window, 0 before it has one
    int32_t userId;
    int32_t table;
    int32_t seat;
    int32_t serverVersionMajor;
    int32_t spectator;
    int32_t gameRunning;        // a game ran when the connection was lost
    int32_t gameId;
    int32_t serverVersionMinor;
    int32_t reserved[38];
};

static_assert(sizeof(LobbyExitNotice) == 188, "the lobby reads 188 bytes");
static_assert(offsetof(LobbyExitNotice, serverVersionMajor) == 16 && offsetof(LobbyExitNotice, spectator) == 20 &&
                  offsetof(LobbyExitNotice, gameId) == 28 && offsetof(LobbyExitNotice, serverVersionMinor) == 32,
              "exit notice words");

// The notice of the client started with fields; everything not named is 0.
LobbyExitNotice MakeLobbyExitNotice(const LobbyCommandLine& fields, int32_t window, int32_t serverVersionMajor,
                                    int32_t serverVersionMinor, BOOL gameRunning);
// Its WM_COPYDATA type.
ULONG_PTR LobbyExitNoticeType(const LobbyExitNotice& notice);
