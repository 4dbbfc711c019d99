/*
 * Runs the application object against a test folder and a stand-alone main window to check its
 * identity, settings, seat mapping and sound switches. Settings pass between the members and the
 * GAMESET section of Ruvo.ini, which the tests read back directly from disk. The seat tests first
 * parse a lobby line that fixes the player's own seat and then attach a window, because without
 * one there are no views. The chess index is a global, so unlike the fixture's members it carries
 * over from test to test.
 */
#include "TileGameApp.h"

#include "GameState.h"
#include "GameTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string ReadSetting(const std::string& ini, const char* key)
{
    // The default text tells a missing key apart from one that is present but empty.
    char value[64] = "";
    ::GetPrivateProfileStringA("GAMESET", key, "<none>", value, sizeof(value), ini.c_str());
    return value;
}

class TileGameAppTest : public ::testing::Test
{
protected:
    // The folder must be redirected before any settings call, so that Ruvo.ini is looked for in
    // the test folder.
    void SetUp() override { m_app.GetPaths().SetProgramFolderForTest(m_folder.Path().c_str()); }
    void TearDown() override
    {
        // The pointer is cleared before the window goes away. m_window is declared last and so is
        // destructed before m_app, which would otherwise be left pointing at a dead object.
        m_app.m_pMainWnd = nullptr;
        if (m_window.GetSafeHwnd())
        {
            m_window.DestroyWindow();
        }
    }

    std::string Ini() const { return m_folder.File("Ruvo.ini"); }

    // The main window exists, seated at mySeat of the table.
    void SitAt(int mySeat)
    {
        // The eighth field is the seat. A failed assertion here leaves only this helper, and the
        // calling test carries on.
        ASSERT_TRUE(m_app.ParseLobbyCommandLine(("7|h|3|4|5|1001|2|" + std::to_string(mySeat) + "|0").c_str()));
        // The window is made once, so a test can call this again to change seats.
        if (!m_window.GetSafeHwnd())
        {
            ASSERT_TRUE(m_window.Make());
        }
        m_app.m_pMainWnd = &m_window;
    }

    CTestFolder m_folder;
    CTestTileGameApp m_app;
    CTestMainWindow m_window;
};
}

TEST_F(TileGameAppTest, TheProgramIsRuvoOnPort21325AtVersion31)
{
    EXPECT_STREQ("Ruvo", m_app.GetAppName());
    EXPECT_EQ(3, m_app.GetVersionMajor());
    EXPECT_EQ(1, m_app.GetVersionMinor());
    ASSERT_TRUE(m_app.ParseLobbyCommandLine("7|h|3|4|5|1001|2|0|0"));
    EXPECT_EQ(21325, m_app.GetServerPort()) << "a line without a port";
}

TEST_F(TileGameAppTest, TheGettersGiveTheGamesOwnObjects)
{
    CGameApp& base = m_app;
    // The casts to the base type let the addresses be compared, proving that the base getters
    // return the app's own members.
    EXPECT_EQ(static_cast<CGameNotifyHandler*>(&m_app.GetTileHandler()), base.GetNotifyHandler());
    EXPECT_EQ(static_cast<CGameConnection*>(&m_app.GetTileConnection()), base.GetConnection());
    // The base getter hides the concrete type. The cast gives null for a null pointer as well as
    // for another type, so one check covers both.
    EXPECT_NE(nullptr, dynamic_cast<CTileSkinManager*>(base.GetSkinManager()));
    EXPECT_EQ(nullptr, base.GetExtraObject());
    ASSERT_NE(nullptr, base.GetTableData());
    // The table data is the snapshot's own memory, not a copy, so changes to the snapshot show
    // through this pointer.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&m_app.GetTableSnapshot()), base.GetTableData());
    std::vector<BYTE> zero(sizeof(TableSnapshot), 0);
    EXPECT_EQ(0, memcmp(zero.data(), base.GetTableData(), zero.size())) << "zero until the enter reply fills it";
}

TEST_F(TileGameAppTest, WithoutAnIniTheSettingsAreTheDefaults)
{
    // Starts from a value other than the default, so the 1 expected below must have been set by
    // LoadSettings.
    g_nChessIndex = 3;
    m_app.LoadSettings();
    EXPECT_EQ(24576, m_app.GetTableColor());
    EXPECT_EQ(1, m_app.GetSound());
    EXPECT_EQ(1, m_app.GetBgSound());
    EXPECT_EQ(1, g_nChessIndex);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(Ini().c_str())) << "reading writes nothing";
}

TEST_F(TileGameAppTest, TheIniValuesAreRead)
{
    // Each value differs from its default, so a key that was not read would show.
    m_folder.Write("Ruvo.ini", "[GAMESET]\r\nTableColor=77\r\nSound=0\r\nBgSound=0\r\nChessIndex=2\r\n");
    m_app.LoadSettings();
    EXPECT_EQ(77, m_app.GetTableColor());
    EXPECT_EQ(0, m_app.GetSound());
    EXPECT_EQ(0, m_app.GetBgSound());
    EXPECT_EQ(2, g_nChessIndex);
    // Puts the global back to its default for the tests that follow.
    g_nChessIndex = 1;
}

TEST_F(TileGameAppTest, ExitWithoutAnIniLeavesTheThreeSettingsAndNoOthers)
{
    // Loading first gives the members their defaults, which ExitInstance then writes out.
    m_app.LoadSettings();
    m_app.ExitInstance();
    EXPECT_EQ("24576", ReadSetting(Ini(), "TableColor"));
    EXPECT_EQ("1", ReadSetting(Ini(), "Sound"));
    EXPECT_EQ("1", ReadSetting(Ini(), "BgSound"));
    EXPECT_EQ("<none>", ReadSetting(Ini(), "ChessIndex"));
    EXPECT_EQ("<none>", ReadSetting(Ini(), "Delay1"));
    EXPECT_EQ("<none>", ReadSetting(Ini(), "Delay2"));
}

TEST_F(TileGameAppTest, SaveWritesTheMembersAsDecimalText)
{
    // These keys are not among the three that are saved. They must survive, so saving has to
    // replace single keys and not the whole file.
    m_folder.Write("Ruvo.ini", "[GAMESET]\r\nDelay1=50\r\nChessIndex=3\r\n");
    m_app.SetTableColor(-5);
    m_app.SetSound(0);
    // A 7 must come back as 7: the switch is stored as the number it holds, not reduced to 0 or 1.
    m_app.SetBgSound(7);
    m_app.SaveSettings();
    EXPECT_EQ("-5", ReadSetting(Ini(), "TableColor"));
    EXPECT_EQ("0", ReadSetting(Ini(), "Sound"));
    EXPECT_EQ("7", ReadSetting(Ini(), "BgSound"));
    EXPECT_EQ("50", ReadSetting(Ini(), "Delay1")) << "left alone";
    EXPECT_EQ("3", ReadSetting(Ini(), "ChessIndex")) << "left alone";
}

// The player's own seat is always view 2 and the others follow in seat order, which amounts to
// (seat - mySeat + 2) % 3. From seat 1, seat 2 gives (2 - 1 + 2) % 3 = 0. ViewIndexToSeat must
// undo this for each pair.
TEST_F(TileGameAppTest, EverySeatPairMapsAsTheTableSits)
{
    // views[mySeat][seat]
    const int views[3][3] = {{2, 0, 1}, {1, 2, 0}, {0, 1, 2}};
    for (int mySeat = 0; mySeat < 3; ++mySeat)
    {
        SitAt(mySeat);
        for (int seat = 0; seat < 3; ++seat)
        {
            EXPECT_EQ(views[mySeat][seat], m_app.SeatToViewIndex(seat)) << "mySeat " << mySeat << " seat " << seat;
            EXPECT_EQ(seat, m_app.ViewIndexToSeat(views[mySeat][seat])) << "mySeat " << mySeat << " seat " << seat;
        }
        // Numbers outside 0 to 2 must be refused before any modulo, or 3 would pass for seat 0.
        for (int bad : {-1, 3, -4})
        {
            EXPECT_EQ(-1, m_app.SeatToViewIndex(bad)) << bad;
            EXPECT_EQ(-1, m_app.ViewIndexToSeat(bad)) << bad;
        }
    }
}

// Adds what a view needs step by step: a main window, its handle, then the table pane. The table
// is filled first, so the empty texts come from the missing view and not from missing players.
TEST_F(TileGameAppTest, WithoutTheMainFrameAndItsTablePaneThereAreNoViews)
{
    std::vector<BYTE> full = TableCase("full");
    ASSERT_FALSE(full.empty());
    ASSERT_TRUE(m_app.ParseLobbyCommandLine("7|h|3|4|5|1001|2|0|0"));
    ASSERT_TRUE(m_app.SetTableEntryData(full.data(), static_cast<int>(full.size())));

    EXPECT_EQ(-1, m_app.SeatToViewIndex(0)) << "no main window";
    EXPECT_EQ(-1, m_app.ViewIndexToSeat(2));
    EXPECT_STREQ("", m_app.GetViewLevelText(2));
    EXPECT_STREQ("", m_app.GetViewUserName(2));

    CTestMainWindow unmade;
    m_app.m_pMainWnd = &unmade;
    EXPECT_EQ(-1, m_app.SeatToViewIndex(0)) << "no window handle yet";

    // This also replaces the pointer to the local window before that object goes out of scope.
    SitAt(0);
    m_app.m_bTablePane = FALSE;
    EXPECT_EQ(-1, m_app.SeatToViewIndex(0)) << "no table pane";
    EXPECT_EQ(-1, m_app.ViewIndexToSeat(0));
    EXPECT_STREQ("", m_app.GetViewLevelText(2));
}

TEST_F(TileGameAppTest, ViewNamesAndLevelsAreThoseOfTheSeatShown)
{
    std::vector<BYTE> full = TableCase("full");
    // The player sits at seat 1, so view 2 is seat 1, view 0 is seat 2 and view 1 is seat 0.
    ASSERT_TRUE(m_app.ParseLobbyCommandLine("7|h|3|4|5|1002|2|1|0"));
    ASSERT_TRUE(m_app.SetTableEntryData(full.data(), static_cast<int>(full.size())));
    ASSERT_TRUE(m_window.Make());
    m_app.m_pMainWnd = &m_window;
    EXPECT_STREQ("bob", m_app.GetViewUserName(2));
    EXPECT_STREQ("carol", m_app.GetViewUserName(0));
    EXPECT_STREQ("alice", m_app.GetViewUserName(1));
    EXPECT_STREQ("Novice", m_app.GetViewLevelText(1));
    // A view outside 0 to 2 gives an empty string, not a null pointer.
    EXPECT_STREQ("", m_app.GetViewLevelText(-1));
    EXPECT_STREQ("", m_app.GetViewLevelText(3));
}

TEST_F(TileGameAppTest, SoundEffectsFollowTheSoundSettingAlone)
{
    CAudioJournal journal(m_folder);
    CSoundManager& sound = m_app.GetSoundManager();
    std::string program = RUVO_PROGRAM_FOLDER "Ruvo.exe";
    // The folder macro may use forward slashes, so the path is turned into backslash form before
    // the sound manager gets it.
    for (char& c : program)
        c = c == '/' ? '\\' : c;
    sound.SetProgramPath(program.c_str());
    ASSERT_TRUE(sound.Init());
    // Moves past the calls logged during Init, so that the counts below concern playback only.
    journal.Skip();

    // The two switches are set opposite to each other in both halves, so an effect that obeyed the
    // music switch would fail one of the counts.
    m_app.SetSound(0);
    m_app.SetBgSound(1);
    for (int index = 0; index < CSoundManager::SAMPLE_COUNT; ++index)
        m_app.PlayGameSound(index);
    EXPECT_EQ(0, journal.CountNew("BASS_ChannelPlay")) << "no sample with sound off";

    m_app.SetSound(1);
    m_app.SetBgSound(0);
    m_app.PlayGameSound(1);
    EXPECT_EQ(1, journal.CountNew("BASS_ChannelPlay")) << "music off does not silence the effects";
}
