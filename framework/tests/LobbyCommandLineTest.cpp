/*
 * Checks how a line of fields separated by bars becomes a LobbyCommandLine, and what is built back
 * from it: the line for a relaunch and the notice sent on exit. Most tests walk a table of inputs
 * with the results expected for them. The relaunch test feeds its output to the splitter again, so
 * the writer and the reader of the format have to change together. The notice test reads the
 * structure as raw 32-bit words, which fixes its layout as well as its values.
 */
#include "LobbyCommandLine.h"
#include "LobbyExitNotice.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// GBK bytes of 三人桌 ("three-player table") and 测 ("test").
const char TITLE_THREE_PLAYERS[] = "\xC8\xFD\xC8\xCB\xD7\xC0";
const char CE[] = "\xB2\xE2";

// One input line and what must come out of it. The count is the splitter's return value, and it
// reports the pieces found even when there are too few to use: eight fields return 8, yet gameId
// stays 0.
struct SplitCase
{
    const char* name;
    std::string line;
    int count;
    int32_t gameId;
    std::string host;
    int32_t lobbyWindow;
    int32_t spectator;
    std::string title;
    int32_t port;
};

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

const std::vector<SplitCase>& SplitCases()
{
    // The edges of the format. An empty line is one empty field, and a trailing bar adds an empty
    // tenth one. The host holds 31 bytes and the title 127, and a cut never leaves half a
    // character: 30 letters plus the two bytes of CE make 32, a cut at 31 would keep a lone B2, so
    // 30 remain. The last row has 43 pieces, but the count stops at 30.
    static const std::vector<SplitCase> cases = {
        {"nine fields without quotes", "7|game.example|3|1234|5|1001|2|1|0", 9, 7, "game.example", 1234, 0, "", 0},
        {"twelve fields in quotes", "\"7|10.0.0.1|3|1234|5|1001|2|1|1|0|" + std::string(TITLE_THREE_PLAYERS) + "|21000\"",
         12, 7, "10.0.0.1", 1234, 1, TITLE_THREE_PLAYERS, 21000},
        {"a port of 0", "\"7|h|3|4|5|6|7|8|0|0|t|0\"", 12, 7, "h", 4, 0, "t", 0},
        {"eight fields", "7|h|3|4|5|6|7|8", 8, 0, "", 0, 0, "", 0},
        {"the program's own quoted path", "\"C:\\Ruvo\\Ruvo.exe\"", 1, 0, "", 0, 0, "", 0},
        {"empty", "", 1, 0, "", 0, 0, "", 0},
        {"a lone quote", "\"", 1, 0, "", 0, 0, "", 0},
        {"a trailing separator after the ninth field", "7|h|3|4|5|6|7|8|1|", 10, 7, "h", 4, 1, "", 0},
        {"an opening quote without a closing one keeps the last character", "\"7|h|3|4|5|6|7|8|1x", 9, 7, "h", 4, 1,
         "", 0},
        {"a closing quote without an opening one stays", "7|h|3|4|5|6|7|8|1|0|t|25\"", 12, 7, "h", 4, 1, "t", 25},
        {"a negative window handle", "7|h|3|-5|5|6|7|8|0", 9, 7, "h", -5, 0, "", 0},
        {"a host of 32 characters is cut to 31", "7|" + std::string(32, 'a') + "|3|4|5|6|7|8|0", 9, 7,
         std::string(31, 'a'), 4, 0, "", 0},
        {"a host cut before a double-byte character", "7|" + std::string(30, 'a') + CE + "|3|4|5|6|7|8|0", 9, 7,
         std::string(30, 'a'), 4, 0, "", 0},
        {"a title of 128 bytes is cut to 127", "7|h|3|4|5|6|7|8|0|0|" + std::string(128, 't') + "|9", 12, 7, "h", 4, 0,
         std::string(127, 't'), 9},
        {"a title cut before a double-byte character", "7|h|3|4|5|6|7|8|0|0|" + std::string(126, 't') + CE + "|9", 12,
         7, "h", 4, 0, std::string(126, 't'), 9},
        {"more than thirty fields", "7|h|3|4|5|6|7|8|0|0|t|9|" + Repeat("x|", 30), 30, 7, "h", 4, 0, "t", 9},
    };
    return cases;
}

TEST(LobbyCommandLine, SplitsTheLobbysFields)
{
    for (const SplitCase& test : SplitCases())
    {
        LobbyCommandLine fields;
        // Rows with fewer than nine fields expect zeros, so the structure starts from known bytes
        // whether or not the splitter writes to it.
        std::memset(&fields, 0, sizeof(fields));
        // A writable copy, so a splitter that cut the text in place would be caught by the
        // comparison below and could not alter the table row.
        std::vector<char> line(test.line.begin(), test.line.end());
        line.push_back('\0');
        EXPECT_EQ(test.count, SplitLobbyCommandLine(line.data(), fields)) << test.name;
        EXPECT_EQ(test.line, std::string(line.data())) << test.name << ": the line itself is untouched";
        EXPECT_EQ(test.gameId, fields.gameId) << test.name;
        EXPECT_EQ(test.host, fields.serverHost) << test.name;
        EXPECT_EQ(test.lobbyWindow, fields.lobbyWindow) << test.name;
        EXPECT_EQ(test.spectator, fields.spectator) << test.name;
        EXPECT_EQ(test.title, fields.windowTitle) << test.name;
        EXPECT_EQ(test.port, fields.serverPort) << test.name;
    }
    // Only the return value matters here: a null line gives 0, unlike an empty one, which gives 1.
    LobbyCommandLine fields;
    EXPECT_EQ(0, SplitLobbyCommandLine(nullptr, fields));
}

// The numbers all differ, so two swapped fields can't pass unnoticed. The tenth field, 99, is not
// compared.
TEST(LobbyCommandLine, EveryFieldLandsInItsPlace)
{
    LobbyCommandLine fields;
    ASSERT_EQ(12, SplitLobbyCommandLine("\"11|s|22|33|44|55|66|77|1|99|t|88\"", fields));
    EXPECT_EQ(11, fields.gameId);
    EXPECT_EQ(22, fields.roomId);
    EXPECT_EQ(33, fields.lobbyWindow);
    EXPECT_EQ(44, fields.field4);
    EXPECT_EQ(55, fields.userId);
    EXPECT_EQ(66, fields.table);
    EXPECT_EQ(77, fields.seat);
    EXPECT_EQ(1, fields.spectator);
    EXPECT_EQ(88, fields.serverPort);
}

// Blanks before the sign are skipped, but one after it ends the number, so "- 3" is 0. Values out
// of range clamp to the nearest limit, as 2147483648 does to INT32_MAX; the C standard leaves that
// case of atoi undefined.
TEST(LobbyCommandLine, NumbersReadAsAtoiReadsThem)
{
    struct Case
    {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"12", 12},           {"  12", 12},        {"\t7", 7},           {"+5", 5},
        {"-3", -3},           {"12abc", 12},       {"abc", 0},           {"", 0},
        {"- 3", 0},           {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX}, {"99999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN}, {"-99999999999999999999", INT32_MIN},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.value, LobbyNumber(test.text)) << "\"" << test.text << "\"";
    EXPECT_EQ(0, LobbyNumber(nullptr));
}

// The relaunch line has twelve quoted fields even if nine came in: the tenth becomes 1, a missing
// title stays empty between two bars, and the port argument replaces the one read. A lone C8 at
// the end of a title has to go, because in GBK it would pair with the bar (7C) after it and hide
// the separator.
TEST(LobbyCommandLine, TheRelaunchLineKeepsEveryFieldAndMarksTheRestart)
{
    struct Case
    {
        const char* name;
        std::string line;
        int port;
        std::string expected;
    };
    const Case cases[] = {
        {"a player", "\"7|10.0.0.1|3|1234|5|1001|2|1|0|0|" + std::string(TITLE_THREE_PLAYERS) + "|21000\"", 21000,
         "\"7|10.0.0.1|3|1234|5|1001|2|1|0|1|" + std::string(TITLE_THREE_PLAYERS) + "|21000\""},
        {"a spectator keeps watching", "7|h|3|1234|5|1001|2|1|1", 21325, "\"7|h|3|1234|5|1001|2|1|1|1||21325\""},
        {"the tenth field is 1 whatever it was", "7|h|3|4|5|6|7|8|0|9|t|30", 30, "\"7|h|3|4|5|6|7|8|0|1|t|30\""},
        {"the port in use", "7|h|3|4|5|6|7|8|0|0|t|0", 21325, "\"7|h|3|4|5|6|7|8|0|1|t|21325\""},
        {"a negative window handle", "7|h|3|-5|5|6|7|8|0", 1, "\"7|h|3|-5|5|6|7|8|0|1||1\""},
        {"a title ending in half a character loses that byte", "7|h|3|4|5|6|7|8|0|0|t\xC8\xFD\xC8", 21325,
         "\"7|h|3|4|5|6|7|8|0|1|t\xC8\xFD|21325\""},
    };
    for (const Case& test : cases)
    {
        // Not cleared beforehand, so for a nine-field line the empty title must come from the
        // splitter itself.
        LobbyCommandLine fields;
        ASSERT_GE(SplitLobbyCommandLine(test.line.c_str(), fields), LOBBY_MIN_FIELDS) << test.name;
        CString relaunch = FormatRelaunchLine(fields, test.port);
        EXPECT_EQ(test.expected, std::string(relaunch)) << test.name;

        LobbyCommandLine again;
        ASSERT_EQ(12, SplitLobbyCommandLine(relaunch, again)) << test.name;
        // Compares the whole buffer and not just the text, so the bytes after the terminating zero
        // must match as well.
        EXPECT_EQ(0, std::memcmp(fields.serverHost, again.serverHost, LOBBY_HOST_SIZE)) << test.name;
        EXPECT_EQ(fields.spectator, again.spectator) << test.name;
        EXPECT_EQ(test.port, again.serverPort) << test.name;
    }
}

// INT32_MIN is the longest 32-bit number, with 11 characters. Nine of them, 31 host bytes, the
// tenth field, 127 title bytes, 11 bars and 2 quotes make 271 characters, which must come out
// uncut. A new or longer field raises that figure.
TEST(LobbyCommandLine, TheLongestFieldsFitTheRelaunchLine)
{
    std::string line = "-2147483648|" + std::string(31, 'h') + "|-2147483648|-2147483648|-2147483648|-2147483648|"
                       "-2147483648|-2147483648|-2147483648|0|" + std::string(127, 't') + "|-2147483648";
    LobbyCommandLine fields;
    ASSERT_EQ(12, SplitLobbyCommandLine(line.c_str(), fields));
    CString relaunch = FormatRelaunchLine(fields, INT32_MIN);
    std::string expected = "\"-2147483648|" + std::string(31, 'h') + "|-2147483648|-2147483648|-2147483648|"
                           "-2147483648|-2147483648|-2147483648|-2147483648|1|" + std::string(127, 't') +
                           "|-2147483648\"";
    EXPECT_EQ(expected, std::string(relaunch));
}

TEST(LobbyExitNotice, WordsInTheirPlacesAndTheRestZero)
{
    LobbyCommandLine fields;
    ASSERT_EQ(9, SplitLobbyCommandLine("7|h|3|1234|5|1001|2|1|1", fields));
    LobbyExitNotice notice = MakeLobbyExitNotice(fields, 0x10203, 4, 2, FALSE);
    // Copying into plain words shows the layout without going through member names, and the
    // assertion below stops the build if the structure's size changes.
    int32_t words[47];
    static_assert(sizeof(words) == sizeof(notice), "47 words");
    std::memcpy(words, &notice, sizeof(words));
    // Words 0 and 4 are the arguments 0x10203 and 4, word 1 is the user id 1001 and word 7 the
    // game id 7.
    const int32_t expected[9] = {0x10203, 1001, 2, 1, 4, 1, 0, 7, 2};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i], words[i]) << "word " << i;
    for (int i = 9; i < 47; ++i)
        EXPECT_EQ(0, words[i]) << "word " << i;
    EXPECT_EQ(COPYDATA_EXIT_NOTICE, LobbyExitNoticeType(notice));

    // The message type follows the running flag: FALSE gave the plain notice above, while 5
    // selects the other type.
    LobbyExitNotice running = MakeLobbyExitNotice(fields, 0, 0, 0, 5);
    EXPECT_EQ(1, running.gameRunning) << "any true value is 1";
    EXPECT_EQ(COPYDATA_EXIT_NOTICE_GAME_RUNNING, LobbyExitNoticeType(running));
}
}
