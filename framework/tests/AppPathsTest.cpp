/*
 * Checks the file paths and web addresses that CAppPaths builds. The fixture makes a program, a
 * system and a lobby folder for each of its tests and points m_paths at the first two through the
 * test setters. The lobby folder is not handed over: it reaches m_paths through the ExePath line
 * of the vemo.ini that WriteLobbySettings puts into the system folder. Tests that need settings
 * write the ini file first, and TearDown deletes the whole tree.
 */
#include "AppPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
std::string Text(const CString& text)
{
    return std::string(static_cast<LPCSTR>(text), text.GetLength());
}

// Keeps the trailing backslash: "C:\t\a.exe" has its last backslash at 4, so the erase starts at 5
// and leaves "C:\t\".
std::string ProgramFolder()
{
    char exe[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string folder(exe, length);
    return folder.erase(folder.find_last_of('\\') + 1);
}

std::string SystemFolder()
{
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    return std::string(folder, length);
}

// A missing path gives INVALID_FILE_ATTRIBUTES, which has all bits set and would pass the
// directory test, so it is ruled out first.
bool FolderExists(const std::string& folder)
{
    DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Binary mode keeps the "\r\n" of the ini texts as given; text mode would write "\r\r\n". The file
// is closed on return, so the next getter can read it.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

// Works depth first, because RemoveDirectoryA takes only an empty folder. For a folder that does
// not exist, the search and the removal both fail and nothing happens.
void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE)
    {
        do
        {
            std::string name = found.cFileName;
            // Following "." would recurse into the same folder without end, and ".." would delete
            // what lies beside it.
            if (name == "." || name == "..")
                continue;
            std::string path = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &found));
        // An open search handle would keep the folder from being removed below.
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

// A program folder, a system folder and a lobby folder of the test's own,
// under the test program's folder.
class AppPathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = ProgramFolder() + "AppPathsTest_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Leftovers of a run that broke off would make the CreateDirectoryA calls below fail.
        RemoveTree(m_root);
        m_programFolder = m_root + "\\program\\";
        // No trailing backslash here, the form in which GetSystemDirectoryA returns its folder.
        m_systemFolder = m_root + "\\system";
        m_lobbyFolder = m_root + "\\lobby\\";
        ASSERT_TRUE(CreateDirectoryA(m_root.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(m_programFolder.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(m_systemFolder.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(m_lobbyFolder.c_str(), nullptr));
        m_paths.SetProgramFolderForTest(m_programFolder.c_str());
        m_paths.SetSystemFolderForTest(m_systemFolder.c_str());
    }

    void TearDown() override { RemoveTree(m_root); }

    void WriteLobbySettings() const
    {
        WriteFile(m_systemFolder + "\\vemo.ini", "[SYSTEM]\r\nExePath=" + m_lobbyFolder + "Plaza.exe\r\n");
    }

    void WriteGameIni(const std::string& text) const { WriteFile(m_programFolder + "Ruvo.ini", text); }

    std::string m_root;
    std::string m_programFolder;
    std::string m_systemFolder;
    std::string m_lobbyFolder;
    CAppPaths m_paths{"Ruvo"};
};

// Does without the fixture, whose SetUp would replace the very defaults checked here.
TEST(AppPaths, DefaultFoldersAreTheProgramsAndTheSystems)
{
    CAppPaths paths("Ruvo");
    EXPECT_EQ(ProgramFolder(), Text(paths.GetAppFolder()));
    EXPECT_EQ(ProgramFolder() + "Ruvo.ini", Text(paths.GetGameIniPath()));
    EXPECT_EQ(SystemFolder() + "\\vemo.ini", Text(paths.GetLobbySettingsPath()));
}

TEST_F(AppPathsTest, ProgramFilesAreInTheProgramFolder)
{
    EXPECT_EQ(m_programFolder, Text(m_paths.GetAppFolder()));
    EXPECT_EQ(m_programFolder + "Ruvo.ini", Text(m_paths.GetGameIniPath()));
}

TEST_F(AppPathsTest, ProgramFolderGetsItsTrailingBackslash)
{
    std::string withoutBackslash = m_programFolder.substr(0, m_programFolder.size() - 1);
    m_paths.SetProgramFolderForTest(withoutBackslash.c_str());
    EXPECT_EQ(m_programFolder, Text(m_paths.GetAppFolder()));
}

TEST_F(AppPathsTest, TempFolderIsCreatedWhenMissing)
{
    std::string temp = m_programFolder + "temp\\";
    ASSERT_FALSE(FolderExists(temp));
    EXPECT_EQ(temp, Text(m_paths.GetTempFolder()));
    EXPECT_TRUE(FolderExists(temp));
    // The second call finds the folder already there and must give the same path.
    EXPECT_EQ(temp, Text(m_paths.GetTempFolder()));
}

TEST_F(AppPathsTest, LobbyFilesFollowTheLobbysProgram)
{
    WriteLobbySettings();
    EXPECT_EQ(m_systemFolder + "\\vemo.ini", Text(m_paths.GetLobbySettingsPath()));
    EXPECT_EQ(m_lobbyFolder + "Plaza.exe", Text(m_paths.GetLobbyExePath()));
    EXPECT_EQ(m_lobbyFolder, Text(m_paths.GetLobbyFolder()));
    EXPECT_EQ(m_lobbyFolder + "Plaza.ini", Text(m_paths.GetLobbyIniPath()));
    EXPECT_EQ(m_lobbyFolder + "temp\\12345.dat", Text(m_paths.GetUserSettingsPath(12345)));
    EXPECT_EQ(m_lobbyFolder + "Share\\Image\\portrait\\", Text(m_paths.GetPortraitFolder()));
    EXPECT_EQ(m_lobbyFolder + "Share\\Image\\face\\", Text(m_paths.GetFaceFolder()));
}

// Without vemo.ini the folder part is empty, so the ini path shrinks to the bare file name.
TEST_F(AppPathsTest, NoLobbySettingsGiveNoLobbyFolder)
{
    EXPECT_EQ("", Text(m_paths.GetLobbyExePath()));
    EXPECT_EQ("", Text(m_paths.GetLobbyFolder()));
    EXPECT_EQ("Plaza.ini", Text(m_paths.GetLobbyIniPath()));
}

TEST_F(AppPathsTest, SkinSettingsComeFromTheGameIni)
{
    EXPECT_EQ("", Text(m_paths.GetSkinIniPath()));
    WriteGameIni("[SKIN]\r\nPath=D:\\skins\\blue\\skin.ini\r\n");
    EXPECT_EQ("D:\\skins\\blue\\skin.ini", Text(m_paths.GetSkinIniPath()));
}

TEST_F(AppPathsTest, SkinDownloadsAreUnderTheWebRoot)
{
    EXPECT_EQ("http://www.example.com/skin/Ruvo/", Text(m_paths.GetSkinDownloadUrl("http://www.example.com/")));
    EXPECT_EQ("skin/Ruvo/", Text(m_paths.GetSkinDownloadUrl(nullptr)));
}

// The Windows profile functions keep blanks that stand inside quotes, so the value needs trimming
// after it is read.
TEST_F(AppPathsTest, AdvertFromTheGameIniIsTrimmed)
{
    WriteGameIni("[ADVERT]\r\nWWW3=\"  http://ads.example.com/own.htm  \"\r\n");
    EXPECT_EQ("http://ads.example.com/own.htm", Text(m_paths.GetAdvertUrl("hosts.example.com", 7)));
}

// A value of blanks counts as no value: the address is built from the host, with its port, and the
// number 12.
TEST_F(AppPathsTest, AdvertWithoutTheIniIsOnTheAdvertHost)
{
    EXPECT_EQ("http://ads.example.com/advert/window/7/pq.htm", Text(m_paths.GetAdvertUrl("ads.example.com", 7)));
    WriteGameIni("[ADVERT]\r\nWWW3=\"   \"\r\n");
    EXPECT_EQ("http://ads.example.com:8080/advert/window/12/pq.htm",
              Text(m_paths.GetAdvertUrl("ads.example.com:8080", 12)));
}

TEST_F(AppPathsTest, AdvertHostsThatLeaveTheHostPartAreRefused)
{
    // The literals are split after \x01 and \x7F because a hex escape takes in all hex digits that
    // follow, and the "e" of "example" is one.
    const char* const hosts[] = {
        nullptr, "", "ads.example.com/x", "ads.example.com\\x", "ads\"example.com", "ads example.com",
        "ads\texample.com", "ads\x01" "example.com", "ads\x7F" "example.com",
    };
    for (const char* host : hosts)
    {
        SCOPED_TRACE(host ? host : "null");
        EXPECT_EQ("", Text(m_paths.GetAdvertUrl(host, 7)));
    }
}
}
