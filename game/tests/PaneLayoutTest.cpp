/*
 * Checks the pure layout arithmetic of the main window's panes and the text helpers of the user
 * information, without making a window. The layout tests run tables of sizes through the functions
 * and compare the integer results, rounding included. The text tests aim at the borders: no games
 * played, sums beyond an int, fields without a terminator and buffers that are one character too
 * short.
 */
#include "PaneLayout.h"
#include "UserInfoText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct ScreenCase
{
    const char* name;
    int width;
    int height;
    BOOL small;
    int tableWidth;
    int advertHeight;
    int playerHeight;
};

// The expected numbers agree with width * 3 / 4 + 20 for the table (801 gives 600 + 20 = 620), or
// 800 on a screen up to 800 wide. The advert has height / 6, and so has the player pane, less 15
// on a small screen: 600 / 6 - 15 = 85.
const ScreenCase SCREENS[] = {
    {"1024x768", 1024, 768, FALSE, 788, 128, 128},
    {"800x600", 800, 600, TRUE, 800, 100, 85},
    {"801 wide is no longer small", 801, 600, FALSE, 620, 100, 100},
    {"640x480 keeps the 800 column", 640, 480, TRUE, 800, 80, 65},
    {"1280x1024", 1280, 1024, FALSE, 980, 170, 170},
};

struct ButtonCase
{
    const char* name;
    int cx, cy, w, h;
    int y;
    int x[3];
};

// Four equal gaps surround three buttons: (420 - 3 * 80) / 4 = 45, then 45 + 80 + 45 = 170 and
// 295, with y = (65 - 40) / 2 = 12. In a pane too narrow the gap turns negative, (200 - 240) / 4 =
// -10, and the buttons overlap instead of being clamped.
const ButtonCase BUTTONS[] = {
    {"420x65 with 80x40", 420, 65, 80, 40, 12, {45, 170, 295}},
    {"a skin without sizes", 420, 65, 0, 0, 32, {105, 210, 315}},
    {"a pane narrower than the buttons", 200, 30, 80, 40, -5, {-10, 60, 130}},
    {"odd remainders truncate", 421, 66, 81, 41, 12, {44, 169, 294}},
};
}

TEST(PaneLayoutTest, ThePanesFollowTheScreen)
{
    for (const ScreenCase& screen : SCREENS)
    {
        EXPECT_EQ(screen.tableWidth, TablePaneWidth(screen.width)) << screen.name;
        EXPECT_EQ(screen.advertHeight, AdvertPaneHeight(screen.height)) << screen.name;
        EXPECT_EQ(screen.playerHeight, PlayerPaneHeight(screen.height, screen.small)) << screen.name;
    }
}

TEST(PaneLayoutTest, TheOperateButtonsShareTheGapsEvenly)
{
    for (const ButtonCase& c : BUTTONS)
    {
        OperateButtonPlaces places = LayoutOperateButtons(c.cx, c.cy, c.w, c.h);
        EXPECT_EQ(c.y, places.y) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.x[i], places.x[i]) << c.name << " button " << i;
    }
}

TEST(UserInfoTextTest, RatesOfTheGamesPlayed)
{
    struct RateCase
    {
        const char* name;
        int part, games;
        const char* noGames;
        const char* expected;
    } cases[] = {
        {"3 of 4 won", 3, 4, "100%", "75.00%"},
        {"1 of 4 disconnected", 1, 4, "0.00%", "25.00%"},
        {"no games: win rate", 0, 0, "100%", "100%"},
        {"no games: disconnection rate", 0, 0, "0.00%", "0.00%"},
        {"a third rounds", 1, 3, "", "33.33%"},
        {"two thirds rounds", 2, 3, "", "66.67%"},
        {"more disconnections than games", 5, 2, "", "250.00%"},
        {"negative games count as none", 1, -2, "x", "x"},
    };
    for (const RateCase& c : cases)
    {
        char out[32];
        FormatRate(c.part, c.games, c.noGames, out, sizeof(out));
        EXPECT_STREQ(c.expected, out) << c.name;
    }
}

TEST(UserInfoTextTest, GamesPlayedDoNotOverflow)
{
    EXPECT_EQ(4, GamesPlayed(3, 1, 0));
    EXPECT_EQ(0, GamesPlayed(0, 0, 0));
    // The sum saturates at the largest int instead of wrapping to a negative count.
    EXPECT_EQ(2147483647, GamesPlayed(2147483647, 2147483647, 1));
}

TEST(UserInfoTextTest, RecordTextsNeedNoTerminator)
{
    const char field[4] = {'a', 'b', 'c', 'd'};
    char out[5];
    CopyRecordText(field, sizeof(field), out, sizeof(out));
    EXPECT_STREQ("abcd", out);
    char small[3];
    CopyRecordText(field, sizeof(field), small, sizeof(small));
    EXPECT_STREQ("ab", small) << "the output's size bounds it too";
    const char shorter[4] = {'x', '\0', 'y', 'z'};
    CopyRecordText(shorter, sizeof(shorter), out, sizeof(out));
    EXPECT_STREQ("x", out);
}

TEST(UserInfoTextTest, ThePortraitPathIsBounded)
{
    char path[32];
    ASSERT_TRUE(FormatPortraitPath("C:\\face\\", 17, path, sizeof(path)));
    EXPECT_STREQ("C:\\face\\17_0.bmp", path);
    // The lowest int is written as a subtraction because 2147483648 does not fit an int; it also
    // gives the longest number the path must hold.
    ASSERT_TRUE(FormatPortraitPath("C:\\face\\", -2147483647 - 1, path, sizeof(path)));
    EXPECT_STREQ("C:\\face\\-2147483648_0.bmp", path);

    std::string folder(40, 'f');
    // A leftover character shows that a failed call empties the buffer.
    path[0] = 'x';
    EXPECT_FALSE(FormatPortraitPath(folder.c_str(), 1, path, sizeof(path))) << "a cut name is no path";
    EXPECT_STREQ("", path);
    // "ab1_0.bmp" has 9 characters and its terminator, so this buffer fits exactly; one more
    // letter in the folder must fail.
    char exact[sizeof("ab1_0.bmp")];
    EXPECT_TRUE(FormatPortraitPath("ab", 1, exact, sizeof(exact)));
    EXPECT_FALSE(FormatPortraitPath("abc", 1, exact, sizeof(exact)));
}
