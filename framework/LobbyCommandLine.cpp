/*
 * Reads the '|'-separated line the lobby starts the client with, and writes the same layout for a
 * restart. SplitLobbyCommandLine unquotes a copy, cuts it into parts and turns each part it uses
 * into a number held to its range or a text cut to its room. A line with too few fields leaves the
 * caller's structure untouched.
 */
#include "LobbyCommandLine.h"

#include "TextHelpers.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <vector>

namespace
{
// The values index the parts array, so their order is the order on the line. FIELD_RELAUNCHED
// keeps the tenth place, though its text is not read.
enum LobbyField
{
    FIELD_GAME_ID,
    FIELD_SERVER_HOST,
    FIELD_ROOM_ID,
    FIELD_LOBBY_WINDOW,
    FIELD_4,
    FIELD_USER_ID,
    FIELD_TABLE,
    FIELD_SEAT,
    FIELD_SPECTATOR,
    FIELD_RELAUNCHED,
    FIELD_WINDOW_TITLE,
    FIELD_SERVER_PORT,
};

// The text between the quotes, without touching the line.
std::vector<char> UnquotedCopy(const char* commandLine)
{
    // "1|2" in quotes is 5 characters long; the first quote leaves 4 and the last leaves 3. A lone
    // quote gives an empty text, which is why the length is tested again.
    size_t length = std::strlen(commandLine);
    const char* begin = commandLine;
    if (length > 0 && begin[0] == '"')
    {
        ++begin;
        --length;
        if (length > 0 && begin[length - 1] == '"')
            --length;
    }
    std::vector<char> copy(begin, begin + length);
    copy.push_back('\0');
    return copy;
}

// A field's text cut to its room, without a lead byte left at its end: the
// relaunch line puts a '|' behind the text, which that byte would take in.
void CopyFieldText(char* out, const char* text, int size)
{
    CopyTextCut(out, text, size);
    int length = static_cast<int>(std::strlen(out));
    // The last byte may look like a lead byte and still be the second half of a character, so the
    // text is walked from its start. Lead, trail, lead steps 0, 2 and stops on the last byte,
    // which is cut; lead, trail steps past the end and stays whole.
    if (length > 0 && CString::IsLeadByte(out[length - 1]))
    {
        int start = 0;
        while (start < length - 1)
            start += CString::IsLeadByte(out[start]) ? 2 : 1;
        if (start == length - 1)
            out[length - 1] = '\0';
    }
}
}

int32_t LobbyNumber(const char* text)
{
    if (!text)
        return 0;
    // The cast matters: a negative char is not a valid argument to isspace.
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 + (*text - '0');
        // Stopping here keeps the 64-bit value from overflowing however many digits follow. The
        // extra 1 lets "-2147483648" through exactly, while "9999999999" ends up as INT32_MAX.
        if (value > static_cast<int64_t>(INT32_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

int SplitLobbyCommandLine(const char* commandLine, LobbyCommandLine& fields)
{
    if (!commandLine)
        return 0;
    std::vector<char> copy = UnquotedCopy(commandLine);
    char* parts[LOBBY_MAX_FIELDS] = {};
    char* rest = nullptr;
    int count = SplitFields(copy.data(), parts, LOBBY_MAX_FIELDS, &rest);
    if (count < LOBBY_MIN_FIELDS)
        return count;

    // Clearing comes after the count check, and gives the title and port their empty values when
    // the line ends before them.
    std::memset(&fields, 0, sizeof(fields));
    fields.gameId = LobbyNumber(parts[FIELD_GAME_ID]);
    CopyFieldText(fields.serverHost, parts[FIELD_SERVER_HOST], LOBBY_HOST_SIZE);
    fields.roomId = LobbyNumber(parts[FIELD_ROOM_ID]);
    fields.lobbyWindow = LobbyNumber(parts[FIELD_LOBBY_WINDOW]);
    fields.field4 = LobbyNumber(parts[FIELD_4]);
    fields.userId = LobbyNumber(parts[FIELD_USER_ID]);
    fields.table = LobbyNumber(parts[FIELD_TABLE]);
    fields.seat = LobbyNumber(parts[FIELD_SEAT]);
    fields.spectator = LobbyNumber(parts[FIELD_SPECTATOR]);
    // The minimum of nine covers the fields up to the spectator; the title needs an eleventh and
    // the port a twelfth.
    if (count > FIELD_WINDOW_TITLE)
        CopyFieldText(fields.windowTitle, parts[FIELD_WINDOW_TITLE], LOBBY_TITLE_SIZE);
    if (count > FIELD_SERVER_PORT)
        fields.serverPort = LobbyNumber(parts[FIELD_SERVER_PORT]);
    return count;
}

CString FormatRelaunchLine(const LobbyCommandLine& fields, int serverPort)
{
    CString line;
    // The order must match LobbyField, and the outer quotes are the ones UnquotedCopy takes off
    // again.
    line.Format("\"%d|%s|%d|%d|%d|%d|%d|%d|%d|%d|%s|%d\"", fields.gameId, fields.serverHost, fields.roomId,
                fields.lobbyWindow, fields.field4, fields.userId, fields.table, fields.seat, fields.spectator, 1,
                fields.windowTitle, serverPort);
    return line;
}
