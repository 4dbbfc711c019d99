// The skin manager over a program folder of the test's own: the skin list
// and menu read back from the built menu, the stored skin and its fallback,
// the settings of a skin and their defaults, and what reaches the skin
// library (its journal).
#include "SkinManager.h"

#include "AppPaths.h"
#include "SkinTestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace skintest;

namespace
{
// Environment variable that points the skin library's journal at a file. SetUp sets it before a
// test touches the manager and TearDown clears it, so a journal holds the calls of one test.
const char JOURNAL_VARIABLE[] = "RUVO_SHEEN_JOURNAL";

// A 16 x 16 icon of 32 bits a pixel: a directory entry, the image's header
// (twice the height, for the mask), its pixels and an empty AND mask.
void WriteIconFile(const std::string& path)
{
    const int size = 16;
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = size;
    header.biHeight = size * 2;
    header.biPlanes = 1;
    header.biBitCount = 32;
    // 16 x 16 pixels of 4 bytes make 1024 bytes. The value 0x80 in all of them gives
    // half-transparent grey rather than an all-zero image.
    std::string pixels(size * size * 4, '\x80');
    // The mask has one bit a pixel, and rows of a DIB are padded to 4 bytes: 16 bits are 2 bytes,
    // padded to 4, times 16 rows makes 64.
    std::string mask(size * 4, '\0');
    // 40 bytes of header, 1024 of pixels and 64 of mask give 1128, the size the directory entry
    // must state for the image that follows it.
    DWORD imageSize = static_cast<DWORD>(sizeof(header) + pixels.size() + mask.size());
    std::string file;
    // Both helpers append the value's bytes as they lie in memory, low byte first on Windows,
    // which is the byte order of the icon format.
    auto put16 = [&file](WORD value) { file.append(reinterpret_cast<const char*>(&value), 2); };
    auto put32 = [&file](DWORD value) { file.append(reinterpret_cast<const char*>(&value), 4); };
    // The file header: a reserved zero, type 1 for an icon and a count of one image.
    put16(0);
    put16(1);
    put16(1);
    // The directory entry starts here: width and height in one byte each, then a colour count of
    // 0, as the image has no palette, and a reserved byte. Planes, bit count, size and offset
    // follow in that order.
    file += static_cast<char>(size);
    file += static_cast<char>(size);
    file += '\0';
    file += '\0';
    put16(1);
    put16(32);
    put32(imageSize);
    // Offset of the image: 6 bytes of file header and one entry of 16 bytes, so it starts at byte
    // 22. A second entry would move it.
    put32(6 + 16);
    file.append(reinterpret_cast<const char*>(&header), sizeof(header));
    file += pixels;
    file += mask;
    WriteFile(path, file);
}

// Works on a copy and changes only the bytes a to z, so the result differs from the given path in
// nothing but case.
std::string Upper(std::string text)
{
    for (char& ch : text)
    {
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    }
    return text;
}

// One line per item of the built menu: "<command> <text>", " checked" when it
// has a check mark, "separator" for a separator; "(plain)" marks an item the
// menu does not draw itself.
std::vector<std::wstring> DescribeMenu(HMENU menu)
{
    std::vector<std::wstring> lines;
    // GetMenuItemCount answers -1 for an invalid handle; the loop then does not run and the list
    // stays empty.
    int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position)
    {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof(info);
        // MIIM_FTYPE asks for the type flags alone, so no text buffer is needed. The text is taken
        // from the record behind the item's data, since an item drawn by its owner need not keep a
        // text in the menu.
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA;
        // TRUE makes the number a position. With FALSE it would be taken as a command, and the
        // separator could not be addressed reliably.
        GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info);
        std::wstring line;
        if (info.fType & MFT_SEPARATOR)
            line = L"separator";
        else
        {
            // The item data is read as a pointer to the menu's record and is only borrowed here,
            // so the menu's records must still exist while it is described.
            const auto* record = reinterpret_cast<const IconMenuItem*>(info.dwItemData);
            line = std::to_wstring(info.wID) + L" " + (record ? record->m_strText : L"(no record)");
            if (info.fState & MFS_CHECKED)
                line += L" checked";
        }
        // Checked for separators too: an expected line of plain "separator" therefore also demands
        // that the separator is owner-drawn.
        if (!(info.fType & MFT_OWNERDRAW))
            line += L" (plain)";
        lines.push_back(line);
    }
    return lines;
}

// Gives each test a fresh program folder, settings file and journal on disk, with a manager that
// works on them. Tests add skins and a stored path first, then call the manager, and compare its
// answers with the files it leaves behind.
class SkinManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The running test's name is part of the folder, so tests do not meet each other's files.
        m_root = ProgramFolder() + "SkinManagerTest_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Remains of an interrupted run must go first, as CreateDirectoryA fails on an existing
        // folder and would stop the test at the assertion below.
        RemoveTree(m_root);
        // The closing backslash belongs to the value: AddSkin, GameIni and the expected paths
        // append names to it directly.
        m_programFolder = m_root + "\\program\\";
        ASSERT_TRUE(CreateDirectoryA(m_root.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(m_programFolder.c_str(), nullptr));
        m_paths.SetProgramFolderForTest(m_programFolder.c_str());
        // Kept beside the program folder, not in it, so the journal is no part of what the manager
        // finds there.
        m_journal = m_root + "\\sheen.log";
        SetEnvironmentVariableA(JOURNAL_VARIABLE, m_journal.c_str());
    }

    void TearDown() override
    {
        // Unloading comes first because it may still call the skin library, which writes to the
        // journal. Clearing the variable and removing the folder before that would take the
        // journal away under it.
        m_skins.UnloadSkin();
        SetEnvironmentVariableA(JOURNAL_VARIABLE, nullptr);
        RemoveTree(m_root);
    }

    // skins\<folder>\skin.ini with the text; its path.
    std::string AddSkin(const std::string& folder, const std::string& iniText)
    {
        // The result is ignored on purpose: from the second skin on, the folder exists already and
        // the call fails harmlessly.
        CreateDirectoryA((m_programFolder + "skins").c_str(), nullptr);
        std::string skinFolder = m_programFolder + "skins\\" + folder;
        CreateDirectoryA(skinFolder.c_str(), nullptr);
        WriteFile(skinFolder + "\\skin.ini", iniText);
        return skinFolder + "\\skin.ini";
    }

    // The file name goes with the "Ruvo" that m_paths is built from; the tests of the fallback
    // read the manager's write-back from it.
    std::string GameIni() const { return m_programFolder + "Ruvo.ini"; }
    void StoreSkinPath(const std::string& path) const { WriteFile(GameIni(), "[SKIN]\r\nPath=" + path + "\r\n"); }

    // A journal that does not exist yields an empty list, which is how a test sees that the
    // library was not called at all.
    std::vector<std::string> JournalLines() const
    {
        std::vector<std::string> lines;
        std::ifstream journal(m_journal);
        for (std::string line; std::getline(journal, line);)
            lines.push_back(line);
        return lines;
    }

    // A missing popup becomes a line of its own, so a comparison fails with a readable text
    // instead of a null pointer access. The popup is only read here, not deleted.
    std::vector<std::wstring> BuiltMenu()
    {
        CIconMenu* popup = m_skins.BuildSkinMenu();
        if (!popup)
            return {L"(no menu)"};
        return DescribeMenu(popup->m_hMenu);
    }

    // Three skins made in another order than their folder names, named so
    // that a sort by bytes would differ from one that ignores case, with
    // folders and files that are no skins among them.
    void AddThreeSkins()
    {
        // By bytes the order would be Mid, Zeta, alpha, since capitals precede small letters;
        // ignoring case it is alpha, Mid, Zeta.
        m_zeta = AddSkin("Zeta", "[SKIN]\r\nName=甲\r\n");
        // The spaces around the name are to be dropped: the menu is expected to show it without
        // them.
        m_alpha = AddSkin("alpha", "[SKIN]\r\nName= 乙 \r\n");
        // No [SKIN] section, so this skin has no name of its own and is listed under the default
        // name.
        m_middle = AddSkin("Mid", "[BitmapResource]\r\n");
        CreateDirectoryA((m_programFolder + "skins\\empty").c_str(), nullptr);
        WriteFile(m_programFolder + "skins\\notes.txt", "no skin");
        WriteFile(m_programFolder + "skins\\empty\\skin.ico", "no skin without skin.ini");
    }

    std::string m_root;
    std::string m_programFolder;
    std::string m_journal;
    std::string m_zeta;
    std::string m_alpha;
    std::string m_middle;
    // Must stay above m_skins: members are built in order of declaration, and the manager is
    // constructed from the paths.
    CAppPaths m_paths{"Ruvo"};
    CSkinManager m_skins{m_paths};
};

// Not even the skins folder exists here. The menu then has no separator either, as there is
// nothing to set apart from the last command.
TEST_F(SkinManagerTest, MenuWithoutSkinsHoldsOnlyMoreSkins)
{
    EXPECT_EQ(0, m_skins.LoadCurrentSkin());
    EXPECT_EQ(0, m_skins.GetSkinCount());
    EXPECT_EQ(std::vector<std::wstring>{L"20000 更多皮肤..."}, BuiltMenu());
}

// A skin's command is 20001 plus its index. The stored skin "Mid" is at index 1, so the check mark
// must be on 20002.
TEST_F(SkinManagerTest, MenuListsSkinsByFolderNameWithTheCurrentOneChecked)
{
    AddThreeSkins();
    StoreSkinPath(m_middle);
    EXPECT_EQ(1, m_skins.LoadCurrentSkin());

    std::vector<std::wstring> expected = {
        L"20001 乙", L"20002 方案 checked", L"20003 甲", L"separator", L"20000 更多皮肤...",
    };
    EXPECT_EQ(expected, BuiltMenu());
    EXPECT_EQ(1, m_skins.GetCurrentSkinIndex());
    CString path;
    ASSERT_TRUE(m_skins.LookupSkin(0, path));
    EXPECT_EQ(m_alpha, Text(path));
    ASSERT_TRUE(m_skins.LookupSkin(2, path));
    EXPECT_EQ(m_zeta, Text(path));
    // The index equal to the count is the first one refused; loops over the list rely on this to
    // end.
    EXPECT_FALSE(m_skins.LookupSkin(3, path));

    m_skins.EnumerateSkins();
    EXPECT_EQ(3, m_skins.GetSkinCount()) << "listing again starts from index 0";
    EXPECT_EQ(expected, BuiltMenu()) << "the menu is built anew each time";
}

// The three folders tell the possible orders apart: by bytes Beta, _night, alpha; folded to upper
// case alpha, Beta, _night; folded to lower case, as expected, _night, alpha, Beta.
TEST_F(SkinManagerTest, SkinsAreInFolderNameOrderWhateverTheListingOrder)
{
    // Folded to lower case '_' comes before the letters; a listing that
    // compares upper case (as Windows' NTFS and Wine do) puts it after them.
    std::string night = AddSkin("_night", "[SKIN]\r\nName=夜\r\n");
    std::string beta = AddSkin("Beta", "[SKIN]\r\nName=贝\r\n");
    std::string alpha = AddSkin("alpha", "[SKIN]\r\nName=阿\r\n");
    m_skins.EnumerateSkins();
    std::vector<std::string> listed;
    CString path;
    for (UINT index = 0; m_skins.LookupSkin(index, path); ++index)
        listed.push_back(Text(path));
    EXPECT_EQ((std::vector<std::string>{night, alpha, beta}), listed);
}

TEST_F(SkinManagerTest, StoredPathDifferingOnlyInCaseCountsAsTheListedSkin)
{
    AddThreeSkins();
    std::string stored = Upper(m_zeta);
    StoreSkinPath(stored);
    // Taken before loading, so the comparison at the end shows whether loading changed a single
    // byte of the settings.
    std::string gameIni = ReadFile(GameIni());
    m_skins.LoadCurrentSkin();

    EXPECT_TRUE(m_skins.IsCurrentSkin(m_zeta.c_str()));
    EXPECT_EQ(2, m_skins.GetCurrentSkinIndex());
    std::vector<std::wstring> expected = {
        L"20001 乙", L"20002 方案", L"20003 甲 checked", L"separator", L"20000 更多皮肤...",
    };
    EXPECT_EQ(expected, BuiltMenu());
    EXPECT_EQ(stored, Text(m_skins.GetSkinIni())) << "the stored path is kept as it was written";
    EXPECT_EQ(gameIni, ReadFile(GameIni())) << "an existing stored skin is not written back";
}

TEST_F(SkinManagerTest, MissingStoredSkinFallsBackToSkin1WrittenBack)
{
    std::string skin1 = AddSkin("skin1", "[SKIN]\r\nName=默认\r\n");
    AddSkin("skin2", "[SKIN]\r\nName=第二\r\n");
    struct Case
    {
        const char* name;
        std::string stored;
    };
    // The second path exists but is a folder, so a check for mere existence would accept it. The
    // last case has no settings file at all, so the file must be created by the write-back.
    const Case cases[] = {
        {"a skin that is gone", m_programFolder + "skins\\gone\\skin.ini"},
        {"a folder, no file", m_programFolder + "skins\\skin2"},
        {"no stored skin", ""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Each round starts with no journal; otherwise the load and unload of the round before
        // would be counted and the size would not be 1.
        DeleteFileA(m_journal.c_str());
        // The round before has left skin1 in the settings, so the file has to be deleted for
        // nothing to be stored.
        if (test.stored.empty())
            DeleteFileA(GameIni().c_str());
        else
            StoreSkinPath(test.stored);
        // A manager of its own for each case, so no list or current skin is carried over from the
        // case before.
        CSkinManager skins(m_paths);
        EXPECT_EQ(1, skins.LoadCurrentSkin());
        EXPECT_EQ(skin1, Text(skins.GetSkinIni()));
        EXPECT_EQ(0, skins.GetCurrentSkinIndex());
        EXPECT_EQ("[SKIN]\r\nPath=" + skin1 + "\r\n", ReadFile(GameIni()));
        std::vector<std::string> journal = JournalLines();
        ASSERT_EQ(1u, journal.size());
        EXPECT_EQ("#3 SheenLoadSkin(\"" + skin1 + "\", 1) = 1 {freed 0}", journal[0]);
        skins.UnloadSkin();
    }
}

// The fallback is the folder skin1 and not the first skin found: skin2 is listed in the menu but
// neither loaded nor stored.
TEST_F(SkinManagerTest, WithoutSkin1NoSkinIsLoadedAndNothingWritten)
{
    AddSkin("skin2", "[SKIN]\r\nName=第二\r\n");
    EXPECT_EQ(0, m_skins.LoadCurrentSkin());
    EXPECT_FALSE(m_skins.HasSkin());
    EXPECT_EQ(-1, m_skins.GetCurrentSkinIndex());
    EXPECT_FALSE(FileExists(GameIni()));
    EXPECT_EQ((std::vector<std::wstring>{L"20001 第二", L"separator", L"20000 更多皮肤..."}), BuiltMenu());
    m_skins.UnloadSkin();
    EXPECT_TRUE(JournalLines().empty()) << "the skin library is never called without a skin";
}

// The current directory holds what a lookup without a folder would find.
class SkinDefaultsTest : public SkinManagerTest
{
protected:
    void SetUp() override
    {
        // The base must run first, as it creates the folder that the decoy files go into.
        SkinManagerTest::SetUp();
        GetCurrentDirectoryA(MAX_PATH, m_oldDirectory);
        WriteIconFile(m_programFolder + "skin.ico");
        // Both values differ from the defaults, 99 against 3 for AdvertLeft, so a lookup that
        // strays into the current directory shows up as a wrong answer.
        WriteFile(m_programFolder + "skin.ini", "[SKIN]\r\nName=当前目录\r\n[DLGBAR]\r\nAdvertLeft=99\r\n");
        SetCurrentDirectoryA(m_programFolder.c_str());
    }
    void TearDown() override
    {
        // Has to come before the base's TearDown: Windows does not remove a folder that is the
        // current directory of a process.
        SetCurrentDirectoryA(m_oldDirectory);
        SkinManagerTest::TearDown();
    }

    char m_oldDirectory[MAX_PATH] = "";
};

TEST_F(SkinDefaultsTest, EveryGetterGivesItsDefaultWithoutASkin)
{
    ASSERT_EQ(0, m_skins.LoadCurrentSkin());
    HICON icon = m_skins.LoadSkinIcon(m_skins.GetSkinIni());
    EXPECT_EQ(nullptr, icon) << "no icon is looked for in the current directory";
    // Frees the icon if the expectation above failed, so a failing run does not leak it.
    if (icon)
        DestroyIcon(icon);
    EXPECT_EQ("方案", Text(m_skins.GetSkinName(m_skins.GetSkinIni())));
    EXPECT_EQ("方案", Text(m_skins.GetSkinName(nullptr)));
    EXPECT_EQ("", Text(m_skins.GetSkinIni()));
    EXPECT_EQ("", Text(m_skins.GetSkinFolder()));
    EXPECT_EQ("", Text(m_skins.GetBitmapPath("CommDlgBK")));
    EXPECT_EQ("", Text(m_skins.GetJpgPath("Banner")));
    EXPECT_EQ(RGB(168, 178, 180), m_skins.ReadColor("CommColors", "TableColor", RGB(168, 178, 180)));

    // Pointers to the getters let one table run twice: with no skin, and with a skin that has none
    // of these keys.
    struct IntCase
    {
        const char* name;
        int (CSkinManager::*getter)() const;
        int expected;
    };
    const IntCase ints[] = {
        {"DlgBarBKLeftWidth", &CSkinManager::GetDlgBarBkLeftWidth, 0},
        {"AdvertLeft", &CSkinManager::GetAdvertLeft, 3},
        {"AdvertTop", &CSkinManager::GetAdvertTop, 3},
        {"BTNWidth", &CSkinManager::GetButtonWidth, 0},
        {"BTNHeight", &CSkinManager::GetButtonHeight, 0},
        {"VerWidth", &CSkinManager::GetSplitterVerWidth, 8},
        {"HorHeight", &CSkinManager::GetSplitterHorHeight, 6},
    };
    for (const IntCase& test : ints)
        EXPECT_EQ(test.expected, (m_skins.*test.getter)()) << test.name;

    COLORREF colours[FRAME_COLOUR_COUNT] = {};
    m_skins.GetFrameColors(colours);
    EXPECT_EQ(RGB(0, 0, 0), colours[FRAME_LEFT_IN]);
    EXPECT_EQ(RGB(128, 128, 128), colours[FRAME_LEFT_OUT]);
    EXPECT_EQ(RGB(212, 208, 200), colours[FRAME_RIGHT_IN]);
    EXPECT_EQ(RGB(255, 255, 255), colours[FRAME_RIGHT_OUT]);

    // A skin that names none of them gives the same defaults.
    m_skins.SetSkinPath(AddSkin("bare", "[SKIN]\r\n").c_str());
    EXPECT_EQ("方案", Text(m_skins.GetSkinName(m_skins.GetSkinIni())));
    for (const IntCase& test : ints)
        EXPECT_EQ(test.expected, (m_skins.*test.getter)()) << test.name << " of a bare skin";
    // With a skin set, a missing file name gives its folder with the closing backslash, unlike the
    // empty text without a skin. Callers cannot take a non-empty path for a file.
    EXPECT_EQ(m_programFolder + "skins\\bare\\", Text(m_skins.GetBitmapPath("CommDlgBK")))
        << "the folder alone when the skin names no file";
}

// Covers the ways a value can be written: one number, extra spaces around three, a number over 255
// (300 - 256 = 44) and a key with nothing behind it, which counts as missing.
TEST_F(SkinManagerTest, FrameColoursAreRgbTextsWithRepeatedComponents)
{
    m_skins.SetSkinPath(AddSkin("frame", "[FRAMECOLOR]\r\nLeftIn=255\r\nLeftOut=  12 34 56  \r\n"
                                         "RightIn=300 0 0\r\nRightOut=\r\n").c_str());
    COLORREF colours[FRAME_COLOUR_COUNT] = {};
    m_skins.GetFrameColors(colours);
    EXPECT_EQ(RGB(255, 255, 255), colours[FRAME_LEFT_IN]) << "one number stands for all three";
    EXPECT_EQ(RGB(12, 34, 56), colours[FRAME_LEFT_OUT]);
    EXPECT_EQ(RGB(44, 0, 0), colours[FRAME_RIGHT_IN]) << "each component is taken modulo 256";
    EXPECT_EQ(RGB(255, 255, 255), colours[FRAME_RIGHT_OUT]) << "an empty value gives the default";
}

TEST_F(SkinManagerTest, SettingsComeFromTheCurrentSkin)
{
    // The seven numbers all differ from each other and from their defaults, so a getter that reads
    // a wrong key or ignores the skin is caught.
    std::string ini = AddSkin("full", "[SKIN]\r\nName=青山\r\n"
                                      "[BitmapResource]\r\nCommDlgBK=  wait.bmp \r\nDlgBarBKLeftWidth=120\r\n"
                                      "[JPGResource]\r\nBanner=banner.jpg\r\n"
                                      "[CommColors]\r\nTableColor=10 20 30\r\n"
                                      "[DLGBAR]\r\nAdvertLeft=7\r\nAdvertTop=9\r\nBTNWidth=80\r\nBTNHeight=40\r\n"
                                      "[SPLITTER]\r\nVerWidth=5\r\nHorHeight=4\r\n");
    m_skins.SetSkinPath(ini.c_str());
    std::string folder = m_programFolder + "skins\\full\\";
    EXPECT_EQ(folder, Text(m_skins.GetSkinFolder()));
    EXPECT_EQ("青山", Text(m_skins.GetSkinName(ini.c_str())));
    EXPECT_EQ(folder + "wait.bmp", Text(m_skins.GetBitmapPath("CommDlgBK")));
    EXPECT_EQ(folder + "banner.jpg", Text(m_skins.GetJpgPath("Banner")));
    EXPECT_EQ(RGB(10, 20, 30), m_skins.ReadColor("CommColors", "TableColor", RGB(168, 178, 180)));
    // The section exists but lacks this key, so the colour passed in comes back.
    EXPECT_EQ(RGB(46, 70, 26), m_skins.ReadColor("CommColors", "WaitBarfg", RGB(46, 70, 26)));
    EXPECT_EQ(120, m_skins.GetDlgBarBkLeftWidth());
    EXPECT_EQ(7, m_skins.GetAdvertLeft());
    EXPECT_EQ(9, m_skins.GetAdvertTop());
    EXPECT_EQ(80, m_skins.GetButtonWidth());
    EXPECT_EQ(40, m_skins.GetButtonHeight());
    EXPECT_EQ(5, m_skins.GetSplitterVerWidth());
    EXPECT_EQ(4, m_skins.GetSplitterHorHeight());
    EXPECT_EQ(nullptr, m_skins.LoadSkinIcon(ini.c_str())) << "this skin has no skin.ico";

    // Added after the failed load above, so the second call must look at the disk again and not
    // remember that there was no icon.
    WriteIconFile(folder + "skin.ico");
    HICON icon = m_skins.LoadSkinIcon(ini.c_str());
    ASSERT_NE(nullptr, icon);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour = {};
    GetObjectA(info.hbmColor, sizeof(colour), &colour);
    EXPECT_EQ(16, colour.bmWidth);
    // GetIconInfo creates both bitmaps for the caller. They are deleted here along with the icon,
    // which the caller of LoadSkinIcon has to destroy.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
}

TEST_F(SkinManagerTest, SetSkinPathStoresTheSkinInTheSettings)
{
    std::string ini = AddSkin("chosen", "[SKIN]\r\n");
    m_skins.SetSkinPath(ini.c_str());
    EXPECT_TRUE(m_skins.HasSkin());
    EXPECT_EQ(ini, Text(m_skins.GetSkinIni()));
    EXPECT_EQ(ini, Text(m_paths.GetSkinIniPath()));
    // The pending skin is plain text to the manager: "next" is no existing path and is still given
    // back unchanged.
    m_skins.SetPendingSkin("next");
    EXPECT_EQ("next", Text(m_skins.GetPendingSkin()));
}

// Nothing is stored, so skin1 is loaded as the fallback. The second unload finds no skin and must
// leave no further line in the journal.
TEST_F(SkinManagerTest, UnloadRemovesTheLoadedSkinOnce)
{
    std::string skin1 = AddSkin("skin1", "[SKIN]\r\n");
    ASSERT_EQ(1, m_skins.LoadCurrentSkin());
    m_skins.UnloadSkin();
    EXPECT_FALSE(m_skins.HasSkin());
    m_skins.UnloadSkin();
    std::vector<std::string> expected = {
        "#3 SheenLoadSkin(\"" + skin1 + "\", 1) = 1 {freed 0}",
        "#2 SheenRemoveSkin() = 1 {freed 0}",
    };
    EXPECT_EQ(expected, JournalLines());
    EXPECT_EQ(skin1, Text(m_paths.GetSkinIniPath())) << "unloading keeps the stored skin for the next start";
}

TEST_F(SkinManagerTest, TrackedMenuAnswersTheChosenCommand)
{
    AddThreeSkins();
    m_skins.LoadCurrentSkin();
    CWnd owner;
    // A real window is needed, as the menu's loop reads its keys from the message queue of the
    // owner's thread.
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "skin menu owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr));

    // Keys posted before tracking are read by the menu once it is shown.
    owner.PostMessage(WM_KEYDOWN, VK_DOWN, 0);
    owner.PostMessage(WM_KEYDOWN, VK_DOWN, 0);
    owner.PostMessage(WM_KEYDOWN, VK_RETURN, 0);
    // Tracking does not return until the menu closes, so the keys had to be posted before. The
    // first Down selects index 0, the second index 1, and Return chooses it.
    EXPECT_EQ(SKIN_CMD_FIRST + 1, m_skins.TrackSkinMenu(150, 20, &owner));

    owner.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(0u, m_skins.TrackSkinMenu(150, 20, &owner)) << "nothing chosen";
    owner.DestroyWindow();
}
} // namespace
