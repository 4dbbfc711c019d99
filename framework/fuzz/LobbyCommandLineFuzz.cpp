// The command line the lobby starts the client with, over any text: fields
// are split from a copy, the texts end inside their fields, and the line the
// client restarts itself with reads back as the same fields.
#include "LobbyCommandLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
bool EndsInside(const char* text, size_t size)
{
    return std::memchr(text, 0, size) != nullptr;
}

bool SameFields(const LobbyCommandLine& a, const LobbyCommandLine& b)
{
    return a.gameId == b.gameId && std::strcmp(a.serverHost, b.serverHost) == 0 && a.roomId == b.roomId &&
           a.lobbyWindow == b.lobbyWindow && a.field4 == b.field4 && a.userId == b.userId && a.table == b.table &&
           a.seat == b.seat && a.spectator == b.spectator && std::strcmp(a.windowTitle, b.windowTitle) == 0;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16)
        return 0;
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.c_str();
    const std::string original = line;

    LobbyCommandLine fields;
    int count = SplitLobbyCommandLine(line.c_str(), fields);
    if (line != original || count < 0 || count > LOBBY_MAX_FIELDS)
        std::abort();
    if (count < LOBBY_MIN_FIELDS)
        return 0;
    if (!EndsInside(fields.serverHost, sizeof(fields.serverHost)) ||
        !EndsInside(fields.windowTitle, sizeof(fields.windowTitle)))
        std::abort();

    CString relaunch = FormatRelaunchLine(fields, 4321);
    LobbyCommandLine again;
    if (SplitLobbyCommandLine(relaunch, again) != 12 || !SameFields(fields, again) || again.serverPort != 4321)
        std::abort();
    return 0;
}
