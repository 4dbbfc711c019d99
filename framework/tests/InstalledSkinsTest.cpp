// The skins the build draws into the program folder, read where they are
// installed: each carries every bitmap the program asks the skin library
// for, its icon and the settings the framework and the game draw with.
#include "SkinManager.h"

#include "AppPaths.h"
#include "SkinTestFiles.h"

#include <Sheen.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace skintest;

namespace
{
// What the frame and the game panes ask the skin library for.
const char* const PROGRAM_BITMAPS[] = {
    "SplitterVerBK", "SplitterVerBKHeader", "SplitterHorBK", "OperateBK", "CornerRightTop", "TableCloth",
    "PlayerBK", "CornerLeftTop", "CornerLeftBottom", "pan0", "pan1", "pan2",
};
// KeyPixels compares with this magenta exactly, so a blended edge pixel such as RGB(254, 0, 255)
// does not count as key.
const COLORREF COLOUR_KEY = RGB(255, 0, 255);
// The exact height of OperateBK and SplitterVerBKHeader, and the upper limit for a skin's button
// height.
const int OPERATE_PANE_HEIGHT = 65;
const int SPLITTER_BAR = 5;

// The build macro may use forward slashes, but the paths compared here are written with
// backslashes. The first test appends "skins\\skin1\\skin.ini" directly to the result, so the
// macro has to end with a separator.
std::string InstalledProgramFolder()
{
    std::string folder = RUVO_PROGRAM_FOLDER;
    for (char& ch : folder)
    {
        if (ch == '/')
            ch = '\\';
    }
    return folder;
}

SIZE BitmapSize(HBITMAP bitmap)
{
    // GetObjectA leaves the zeroed structure alone when it fails, so a null bitmap measures 0 by 0
    // and a size check fails cleanly instead of reading garbage.
    BITMAP info = {};
    GetObjectA(bitmap, sizeof(info), &info);
    return SIZE{info.bmWidth, info.bmHeight};
}

// How many pixels of the bitmap are the colour key.
int KeyPixels(HBITMAP bitmap)
{
    SIZE size = BitmapSize(bitmap);
    // GetPixel reads through a device context, so the bitmap is selected into a temporary one in
    // memory.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    int count = 0;
    for (int y = 0; y < size.cy; ++y)
    {
        // The comparison binds tighter than the addition, so each pixel adds 1 when it is the key
        // and 0 otherwise.
        for (int x = 0; x < size.cx; ++x)
            count += GetPixel(dc, x, y) == COLOUR_KEY;
    }
    // The bitmap has to leave the context before the context is deleted. It is not deleted itself,
    // because callers pass in handles that the skin library gave them.
    SelectObject(dc, old);
    DeleteDC(dc);
    return count;
}

// The installed skins, listed by a manager whose own settings file lies in a
// folder of the test's: choosing a skin writes nothing into the program folder.
class InstalledSkinsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's own name is part of the folder name, so two tests of this fixture never share
        // a scratch folder.
        m_scratch = ProgramFolder() + "InstalledSkinsTest_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + "\\";
        // An interrupted run may have left the folder behind, and CreateDirectoryA fails on a
        // folder that exists.
        RemoveTree(m_scratch);
        ASSERT_TRUE(CreateDirectoryA(m_scratch.c_str(), nullptr));
        m_installed.SetProgramFolderForTest(InstalledProgramFolder().c_str());
        m_scratchPaths.SetProgramFolderForTest(m_scratch.c_str());
        CSkinManager lister(m_installed);
        lister.EnumerateSkins();
        CString skinIni;
        // The listing ends at the first index LookupSkin refuses. The order is kept, so
        // m_skinInis[0] is the manager's skin 0.
        for (UINT index = 0; lister.LookupSkin(index, skinIni); ++index)
            m_skinInis.push_back(Text(skinIni));
    }

    // Runs even when an ASSERT leaves a test early, so a skin still loaded at that point is
    // removed here.
    void TearDown() override
    {
        SheenRemoveSkin();
        RemoveTree(m_scratch);
    }

    std::string m_scratch;
    CAppPaths m_installed{"Ruvo"};
    CAppPaths m_scratchPaths{"Ruvo"};
    std::vector<std::string> m_skinInis;
};

TEST_F(InstalledSkinsTest, ProgramFolderHoldsTheDefaultSkinAndAnother)
{
    // This is an ASSERT because the next check reads m_skinInis[0].
    ASSERT_GE(m_skinInis.size(), 2u);
    EXPECT_EQ(InstalledProgramFolder() + "skins\\skin1\\skin.ini", m_skinInis[0]);
    CSkinManager skins(m_scratchPaths);
    // The set drops duplicates: three skins of which two share a name would give 2 names against 3
    // files.
    std::set<std::string> names;
    for (const std::string& ini : m_skinInis)
        names.insert(Text(skins.GetSkinName(ini.c_str())));
    EXPECT_EQ(m_skinInis.size(), names.size()) << "every skin has a name of its own";
    EXPECT_EQ(0u, names.count("方案"));
}

TEST_F(InstalledSkinsTest, EverySkinGivesEveryBitmapTheProgramAsksFor)
{
    for (const std::string& ini : m_skinInis)
    {
        SCOPED_TRACE(ini);
        ASSERT_EQ(1, SheenLoadSkin(ini.c_str(), 1));
        for (const char* name : PROGRAM_BITMAPS)
        {
            HBITMAP bitmap = skinppGetBitmapRes(name);
            // Stops at a missing bitmap; TearDown then removes the skin that is still loaded.
            ASSERT_NE(nullptr, bitmap) << name;
            EXPECT_GT(BitmapSize(bitmap).cx, 0) << name;
        }
        EXPECT_EQ(OPERATE_PANE_HEIGHT, BitmapSize(skinppGetBitmapRes("OperateBK")).cy)
            << "the button strip's background fills its pane's height";
        EXPECT_EQ(OPERATE_PANE_HEIGHT, BitmapSize(skinppGetBitmapRes("SplitterVerBKHeader")).cy);
        EXPECT_EQ(SPLITTER_BAR, BitmapSize(skinppGetBitmapRes("SplitterVerBK")).cx);
        EXPECT_EQ(SPLITTER_BAR, BitmapSize(skinppGetBitmapRes("SplitterHorBK")).cy);
        // Both bounds matter: a 10 by 10 corner passes with 1 to 99 key pixels, but not when it is
        // fully opaque or nothing but key.
        for (const char* keyed : {"CornerRightTop", "CornerLeftTop", "CornerLeftBottom"})
        {
            HBITMAP bitmap = skinppGetBitmapRes(keyed);
            SIZE size = BitmapSize(bitmap);
            int key = KeyPixels(bitmap);
            EXPECT_GT(key, 0) << keyed << " leaves the table showing around its shape";
            EXPECT_LT(key, size.cx * size.cy) << keyed;
        }
        // Each skin is removed before the next one is loaded, so the next round's bitmaps are not
        // looked up beside the previous skin's.
        SheenRemoveSkin();
    }
}

TEST_F(InstalledSkinsTest, EverySkinCarriesItsIconWaitDialogAndSettings)
{
    for (const std::string& ini : m_skinInis)
    {
        SCOPED_TRACE(ini);
        CSkinManager skins(m_scratchPaths);
        // The getters below take no ini path, so the skin has to be chosen before they are called.
        skins.SetSkinPath(ini.c_str());

        HICON icon = skins.LoadSkinIcon(ini.c_str());
        EXPECT_NE(nullptr, icon);
        if (icon)
            DestroyIcon(icon);
        // With zero sizes and no LR_DEFAULTSIZE, LoadImageA keeps the file's own dimensions.
        HANDLE background = LoadImageA(nullptr, skins.GetBitmapPath("CommDlgBK"), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
        EXPECT_NE(nullptr, background) << "the wait dialog loads its background from the file";
        if (background)
            DeleteObject(background);

        HANDLE left = LoadImageA(nullptr, skins.GetBitmapPath("DlgBarBKLeft"), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
        ASSERT_NE(nullptr, left);
        // The width the skin's settings state has to agree with the real bitmap, so changing one
        // means changing the other.
        EXPECT_EQ(BitmapSize(static_cast<HBITMAP>(left)).cx, skins.GetDlgBarBkLeftWidth());
        DeleteObject(left);

        EXPECT_GT(skins.GetButtonWidth(), 0);
        EXPECT_GT(skins.GetButtonHeight(), 0);
        EXPECT_LE(skins.GetButtonHeight(), OPERATE_PANE_HEIGHT);
        EXPECT_EQ(SPLITTER_BAR, skins.GetSplitterVerWidth());
        EXPECT_EQ(SPLITTER_BAR, skins.GetSplitterHorHeight());
        // An improbable colour passed as the fallback: getting it back is taken to mean that the
        // key is absent, so no skin may use RGB(1, 2, 3) for these keys.
        const COLORREF unset = RGB(1, 2, 3);
        for (const char* key : {"WaitBarfg", "WaitBarbg", "TableColor"})
            EXPECT_NE(unset, skins.ReadColor("CommColors", key, unset)) << key;
        for (const char* key : {"LeftIn", "LeftOut", "RightIn", "RightOut"})
            EXPECT_NE(unset, skins.ReadColor("FRAMECOLOR", key, unset)) << key;
    }
}
} // namespace
