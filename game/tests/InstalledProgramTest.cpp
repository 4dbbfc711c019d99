// The program folder as the build installs it: the program with its
// resources beside everything it loads.
#include <windows.h>

#include "FrameworkResource.h"
#include "GameResource.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Checks the installed folder from outside, without running the program. One test looks for files
// on disk and reads the settings; the fixture's tests map Ruvo.exe as data and look up its
// resources by id and type. Names are appended directly to this folder, so it must end with a
// separator.
const std::string FOLDER = RUVO_PROGRAM_FOLDER;

bool Exists(const std::string& name)
{
    // Folders have attributes too, so this is true for a directory as well as for a file.
    return ::GetFileAttributesA((FOLDER + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

class InstalledProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Mapped as a data file, the program runs no code, yet its resources can still be found
        // and loaded.
        m_program = ::LoadLibraryExA((FOLDER + "Ruvo.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, m_program);
    }
    void TearDown() override { ::FreeLibrary(m_program); }

    bool HasResource(UINT id, LPCSTR type) const
    {
        return ::FindResourceA(m_program, MAKEINTRESOURCEA(id), type) != nullptr;
    }

    HMODULE m_program = nullptr;
};
}

TEST(InstalledProgram, TheFolderHoldsTheProgramAndWhatItLoads)
{
    for (const char* name : {"Ruvo.exe", "WispUI.dll", "Sheen.dll", "bass.dll", "Ruvo.ini", "data\\bg.png",
                             "data\\start.ogg", "skins\\skin1\\skin.ini"})
        EXPECT_TRUE(Exists(name)) << name;
    char key[64] = "";
    ::GetPrivateProfileStringA("KEYS", "Server", "", key, sizeof(key), (FOLDER + "Ruvo.ini").c_str());
    // The 64-byte buffer leaves room for a longer value, so a key of more than 32 characters fails
    // instead of being cut to fit.
    EXPECT_EQ(32u, std::string(key).size()) << "the settings carry a server key";
}

TEST_F(InstalledProgramTest, ItsIconsOpenAtBothSizes)
{
    for (UINT id : {IDR_MAINFRAME, IDI_NO_PORTRAIT, IDI_FACE_BUTTON})
    {
        for (int size : {16, 32})
        {
            HICON icon = static_cast<HICON>(::LoadImageA(m_program, MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0));
            EXPECT_NE(nullptr, icon) << id << " at " << size;
            // The icon was loaded without LR_SHARED, so the test owns it and has to destroy it.
            if (icon)
                ::DestroyIcon(icon);
        }
    }
    HCURSOR cursor = static_cast<HCURSOR>(::LoadImageA(m_program, MAKEINTRESOURCEA(IDC_BOARD_CURSOR), IMAGE_CURSOR, 0, 0, 0));
    EXPECT_NE(nullptr, cursor);
}

TEST_F(InstalledProgramTest, ItsDialogsSoundsAndTitleAreThere)
{
    // Resource type 5 is RT_DIALOG and type 4 below is RT_MENU, while the sounds are stored under
    // a type named by a string.
    for (UINT id : {IDD_GAME_WAIT, IDD_GAME_MESSAGE, IDD_RESULT, IDD_ADD_ROW, IDD_START})
        EXPECT_TRUE(HasResource(id, MAKEINTRESOURCEA(5))) << "dialog " << id;
    for (UINT id : {IDR_SOUND_MESSAGE, IDR_SOUND_CALLED, IDR_SOUND_LINK})
        EXPECT_TRUE(HasResource(id, "SOUND")) << "sound " << id;
    EXPECT_TRUE(HasResource(IDR_SKIN_MENU, MAKEINTRESOURCEA(4)));
    char title[32] = "";
    ::LoadStringA(m_program, IDR_MAINFRAME, title, sizeof(title));
    EXPECT_STREQ("Ruvo", title);
}
