/*
 * Fills the fixed-size notice from the start-up fields and the client's closing state. Its
 * WM_COPYDATA type is then read from the notice itself, so the notice has to be made first.
 */
#include "LobbyExitNotice.h"

#include "LobbyCommandLine.h"

#include <cstring>

LobbyExitNotice MakeLobbyExitNotice(const LobbyCommandLine& fields, int32_t window, int32_t serverVersionMajor,
                                    int32_t serverVersionMinor, BOOL gameRunning)
{
    LobbyExitNotice notice;
    // Clears the reserved words too, so no leftover stack bytes reach the lobby.
    std::memset(&notice, 0, sizeof(notice));
    notice.window = window;
    notice.userId = fields.userId;
    notice.table = fields.table;
    notice.seat = fields.seat;
    notice.serverVersionMajor = serverVersionMajor;
    notice.spectator = fields.spectator;
    // Any nonzero BOOL is sent as exactly 1.
    notice.gameRunning = gameRunning ? 1 : 0;
    notice.gameId = fields.gameId;
    notice.serverVersionMinor = serverVersionMinor;
    return notice;
}

ULONG_PTR LobbyExitNoticeType(const LobbyExitNotice& notice)
{
    return notice.gameRunning ? COPYDATA_EXIT_NOTICE_GAME_RUNNING : COPYDATA_EXIT_NOTICE;
}
