#pragma once
#include <afx.h>

#include <cstdint>

// Room for the server host and the window title, terminator included.
const int LOBBY_HOST_SIZE = 32;
const int LOBBY_TITLE_SIZE = 128;
// A lobby command line has at least this many fields; more than the most
// are left in the last one.
const int LOBBY_MIN_FIELDS = 9;
const int LOBBY_MAX_FIELDS = 30;

// The fields of the command line with which the lobby starts the client for
// one table: "game|host|room|lobby window|field 4|user|table|seat|spectator|
// (not read)|title|port", usually wrapped in double quotes.
struct LobbyCommandLine
{
    int32_t gameId;
    char serverHost[LOBBY_HOST_SIZE];
    int32_t roomId;
    int32_t lobbyWindow;        // the lobby's window handle, as the lobby wrote it
    int32_t field4;             // only written back when the client restarts
    int32_t userId;
    int32_t table;
    int32_t seat;
    int32_t spectator;
    char windowTitle[LOBBY_TITLE_SIZE];
    int32_t serverPort;         // 0 when the line gives none
};

// The lobby's numbers as the C library's atoi reads them (leading white
// space, a sign, decimal digits, anything else 0), held to the int32 range.
int32_t LobbyNumber(const char* text);

// Splits a copy of commandLine (never the text itself): a line that starts
// with a double quote loses it, and its last character too when that is a
// double quote; the rest is cut at '|'. Returns the number of fields (at most
// LOBBY_MAX_FIELDS); fields holds them only when there are at least
// LOBBY_MIN_FIELDS, the host cut to 31 and the title to 127 bytes (keeping
// double-byte characters whole). A null line has no fields.
int SplitLobbyCommandLine(const char* commandLine, LobbyCommandLine& fields);

// The command line with which the client starts itself again: the same
// fields, 1 in the tenth and serverPort (the port in use) in the last.
CString FormatRelaunchLine(const LobbyCommandLine& fields, int serverPort);
