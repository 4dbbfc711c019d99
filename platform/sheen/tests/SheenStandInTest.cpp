// The skin library stand-in as the program meets it: imported by ordinal and
// by name, the current skin remembered across load, switch and remove, its
// bitmaps loaded once and owned by the library, and the journal.
#include <Sheen.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A bottom-up 24-bit BMP of one colour.
void WriteBitmapFile(const std::string& path, int width, int height, COLORREF colour)
{
    // Rows in a BMP are padded to a multiple of 4 bytes. A width of 5 needs 15 bytes, and (15 + 3)
    // & ~3 gives 16; the widths used here, 16 and 24, need 48 and 72 and get no padding.
    int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biSizeImage = static_cast<DWORD>(stride * height);
    file.bfType = 0x4D42;
    // A 24-bit image has no colour table, so the pixels follow the headers directly, at 14 + 40 =
    // 54. A 16 x 16 image has 48 * 16 = 768 bytes of pixels and makes a file of 822.
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + info.biSizeImage;
    std::string pixels(info.biSizeImage, '\0');
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // The bytes of a pixel are stored in the order blue, green, red, the reverse of RGB().
            size_t at = static_cast<size_t>(y * stride + x * 3);
            pixels[at] = static_cast<char>(GetBValue(colour));
            pixels[at + 1] = static_cast<char>(GetGValue(colour));
            pixels[at + 2] = static_cast<char>(GetRValue(colour));
        }
    }
    // Without binary mode each byte of value 10 would be written as two, which shifts all that
    // follows.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&info), sizeof(info));
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
}

SIZE BitmapSize(HBITMAP bitmap)
{
    // Zeroed first, so a handle that is no bitmap gives a size of 0 x 0.
    BITMAP info = {};
    GetObjectA(bitmap, sizeof(info), &info);
    return SIZE{info.bmWidth, info.bmHeight};
}

// GetPixel reads from a device context, so the bitmap is selected into a temporary one in memory.
COLORREF TopLeftPixel(HBITMAP bitmap)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF pixel = GetPixel(dc, 0, 0);
    // The bitmap is taken out again before the context goes; while still selected it could not be
    // deleted by the library that owns it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return pixel;
}

// Sets, so the order of the import table does not matter to a comparison.
struct ModuleImports
{
    std::set<WORD> ordinals;
    std::set<std::string> names;
};

// What this program's import table takes from the DLL, read from the loaded image.
ModuleImports ImportsFrom(const char* dllName)
{
    ModuleImports imports;
    // The module handle of the program is the address it is loaded at. The offsets in its headers
    // count from there, which is why base is added to each of them.
    BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
    // The table has no count; a descriptor with a zero name ends it.
    for (; descriptor->Name != 0; ++descriptor)
    {
        // DLL names are compared without regard to case, as Windows treats them.
        if (lstrcmpiA(reinterpret_cast<const char*>(base + descriptor->Name), dllName) != 0)
            continue;
        // The loader overwrites the other table, FirstThunk, with function addresses; this one
        // still holds the ordinals and names. The 32-bit structure fits a program built for 32
        // bits.
        auto* thunk = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + descriptor->OriginalFirstThunk);
        for (; thunk->u1.AddressOfData != 0; ++thunk)
        {
            // The top bit marks an import by ordinal, with the number in the low 16 bits:
            // 0x8000000C is ordinal 12. Without that bit the value is the offset of a record
            // holding the name.
            if (IMAGE_SNAP_BY_ORDINAL32(thunk->u1.Ordinal))
                imports.ordinals.insert(static_cast<WORD>(IMAGE_ORDINAL32(thunk->u1.Ordinal)));
            else
                imports.names.insert(
                    reinterpret_cast<const char*>(base + thunk->u1.AddressOfData + offsetof(IMAGE_IMPORT_BY_NAME, Name)));
        }
    }
    return imports;
}

// Gives each test two skins and a journal in a folder of its own. The library's state lives in the
// loaded DLL and outlasts a test, so TearDown also has to bring it back to no skin.
class SheenStandInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        std::ostringstream folder;
        // The process id keeps parallel runs apart, and the test's name keeps the tests of one run
        // apart.
        folder << temp << "ruvo_sheen_" << GetCurrentProcessId() << '_'
               << ::testing::UnitTest::GetInstance()->current_test_info()->name() << '\\';
        m_folder = folder.str();
        CreateDirectoryA(m_folder.c_str(), nullptr);
        m_journal = m_folder + "journal.log";
        // The two skins differ in colour and in size, so either one tells which skin a bitmap came
        // from.
        m_firstSkin = MakeSkin("first", RGB(200, 0, 0), 16);
        m_secondSkin = MakeSkin("second", RGB(0, 0, 200), 24);
        // The DLL is in the process long before this, so the variable has to take effect on calls
        // made after it is set.
        SetEnvironmentVariableA("RUVO_SHEEN_JOURNAL", m_journal.c_str());
    }

    void TearDown() override
    {
        // Frees the library's bitmaps and forgets the skin before its files go. The journal line
        // this writes lands in a file deleted below.
        SheenRemoveSkin();
        SetEnvironmentVariableA("RUVO_SHEEN_JOURNAL", nullptr);
        // Files go first, then the skin folders, then the folder around them, because
        // RemoveDirectory takes only empty folders.
        for (const std::string& file : m_files)
            DeleteFileA(file.c_str());
        for (auto folder = m_folders.rbegin(); folder != m_folders.rend(); ++folder)
            RemoveDirectoryA(folder->c_str());
        DeleteFileA(m_journal.c_str());
        RemoveDirectoryA(m_folder.c_str());
    }

    // A skin whose TableCloth is a square of the size in the colour; it names
    // a missing file for Lost.
    std::string MakeSkin(const char* name, COLORREF colour, int size)
    {
        std::string folder = m_folder + name + "\\";
        CreateDirectoryA(folder.c_str(), nullptr);
        m_folders.push_back(folder);
        std::string ini = folder + "skin.ini";
        // The blanks around cloth.bmp check that the library trims the value. The unnamed stream
        // closes at the end of the statement, so the file is complete before it is used.
        std::ofstream(ini) << "[BitmapResource]\r\nTableCloth=  cloth.bmp \r\nLost=lost.bmp\r\n";
        WriteBitmapFile(folder + "cloth.bmp", size, size, colour);
        m_files.push_back(ini);
        m_files.push_back(folder + "cloth.bmp");
        return ini;
    }

    // Keeps the last backslash, matching the paths the library writes to the journal.
    std::string FolderOf(const std::string& ini) const { return ini.substr(0, ini.find_last_of('\\') + 1); }

    // A journal that does not exist gives an empty list rather than an error.
    std::vector<std::string> JournalLines() const
    {
        std::vector<std::string> lines;
        std::ifstream journal(m_journal);
        for (std::string line; std::getline(journal, line);)
            lines.push_back(line);
        return lines;
    }

    // Writes a handle the way the library's 0x%lX does, with a small x and capital digits, such as
    // 0x1A05F0, so that whole lines can be compared.
    static std::string Handle(const void* handle)
    {
        std::ostringstream text;
        text << "0x" << std::uppercase << std::hex << reinterpret_cast<UINT_PTR>(handle);
        return text.str();
    }

    std::string m_folder;
    std::string m_journal;
    std::string m_firstSkin;
    std::string m_secondSkin;
    std::vector<std::string> m_files;
    std::vector<std::string> m_folders;
};

TEST_F(SheenStandInTest, ProgramImportsFiveOrdinalsAndThreeNames)
{
    // Every entry point is referenced here, so each appears in the import table.
    volatile const void* used[] = {
        reinterpret_cast<const void*>(&SheenLoadSkin),       reinterpret_cast<const void*>(&SheenRemoveSkin),
        reinterpret_cast<const void*>(&SheenSwitchSkin),     reinterpret_cast<const void*>(&SheenInitFrame),
        reinterpret_cast<const void*>(&SheenBeforeHide),     reinterpret_cast<const void*>(&skinppGetBitmapRes),
        reinterpret_cast<const void*>(&skinppSetBackgroundDC), reinterpret_cast<const void*>(&skinppSetDialogEraseBkgnd),
    };
    (void)used;
    ModuleImports imports = ImportsFrom("Sheen.dll");
    // The sets must match exactly: a missing import fails, and so does one that arrives by name
    // instead of by ordinal.
    EXPECT_EQ((std::set<WORD>{2, 3, 5, 12, 39}), imports.ordinals);
    EXPECT_EQ((std::set<std::string>{"skinppGetBitmapRes", "skinppSetBackgroundDC", "skinppSetDialogEraseBkgnd"}),
              imports.names);
}

TEST_F(SheenStandInTest, LibraryExportsTheOrdinalsWithoutNames)
{
    // The import table has already loaded the DLL, so its handle can be looked up; no reference is
    // added that would need releasing.
    HMODULE library = GetModuleHandleA("Sheen.dll");
    ASSERT_NE(nullptr, library);
    struct Entry
    {
        WORD ordinal;
        const char* name;
        // Taking the address of a dllimport function gives the one the loader filled in, which is
        // the same address GetProcAddress finds.
        const void* imported;
    };
    const Entry entries[] = {
        {2, "SheenRemoveSkin", reinterpret_cast<const void*>(&SheenRemoveSkin)},
        {3, "SheenLoadSkin", reinterpret_cast<const void*>(&SheenLoadSkin)},
        {5, "SheenSwitchSkin", reinterpret_cast<const void*>(&SheenSwitchSkin)},
        {12, "SheenInitFrame", reinterpret_cast<const void*>(&SheenInitFrame)},
        {39, "SheenBeforeHide", reinterpret_cast<const void*>(&SheenBeforeHide)},
    };
    for (const Entry& entry : entries)
    {
        // MAKEINTRESOURCE passes the ordinal in place of a name pointer, which GetProcAddress
        // recognises by its small value.
        EXPECT_EQ(entry.imported, reinterpret_cast<const void*>(GetProcAddress(library, MAKEINTRESOURCEA(entry.ordinal))))
            << entry.name;
        // A program that asked for these by name would fail, so the name must not be exported
        // beside the ordinal.
        EXPECT_EQ(nullptr, reinterpret_cast<const void*>(GetProcAddress(library, entry.name))) << entry.name;
    }
    EXPECT_EQ(reinterpret_cast<const void*>(&skinppGetBitmapRes),
              reinterpret_cast<const void*>(GetProcAddress(library, "skinppGetBitmapRes")));
    // A 32-bit WINAPI function with one 4-byte argument carries the suffix @4 by default; the
    // export has to be the plain name.
    EXPECT_EQ(nullptr, reinterpret_cast<const void*>(GetProcAddress(library, "skinppGetBitmapRes@4")));
}

TEST_F(SheenStandInTest, JournalRecordsLoadSwitchAndRemove)
{
    EXPECT_EQ(1, SheenLoadSkin(m_firstSkin.c_str(), 1));
    HBITMAP cloth = skinppGetBitmapRes("TableCloth");
    ASSERT_NE(nullptr, cloth);
    // One bitmap of the first skin was handed out, so the switch frees 1. None is asked of the
    // second, so the removal after it frees 0.
    EXPECT_EQ(1, SheenSwitchSkin(m_secondSkin.c_str(), 1));
    EXPECT_EQ(1, SheenRemoveSkin());
    EXPECT_EQ(0, SheenRemoveSkin()) << "nothing is left to remove";

    // Built from the real paths and the real handle, since both differ from run to run.
    std::vector<std::string> expected = {
        "#3 SheenLoadSkin(\"" + m_firstSkin + "\", 1) = 1 {freed 0}",
        "skinppGetBitmapRes(\"TableCloth\") = " + Handle(cloth) + " {loaded \"" + FolderOf(m_firstSkin) +
            "cloth.bmp\"}",
        "#5 SheenSwitchSkin(\"" + m_secondSkin + "\", 1) = 1 {freed 1}",
        "#2 SheenRemoveSkin() = 1 {freed 0}",
        "#2 SheenRemoveSkin() = 0 {freed 0}",
    };
    EXPECT_EQ(expected, JournalLines());
}

TEST_F(SheenStandInTest, BitmapAskedForTwiceIsLoadedOnce)
{
    ASSERT_EQ(1, SheenLoadSkin(m_firstSkin.c_str(), 1));
    HBITMAP first = skinppGetBitmapRes("TableCloth");
    // Spelled in another case on purpose, to reach the bitmap already loaded.
    HBITMAP again = skinppGetBitmapRes("tablecloth");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, again) << "profile keys, and so bitmap names, ignore case";
    EXPECT_EQ(16, BitmapSize(first).cx);
    EXPECT_EQ(RGB(200, 0, 0), TopLeftPixel(first));

    std::vector<std::string> lines = JournalLines();
    // One line for the load of the skin and one for each request. The second request's line has no
    // note in braces, which shows that the file was not read again.
    ASSERT_EQ(3u, lines.size());
    EXPECT_NE(std::string::npos, lines[1].find("{loaded")) << lines[1];
    EXPECT_EQ("skinppGetBitmapRes(\"tablecloth\") = " + Handle(first), lines[2]);

    SheenRemoveSkin();
    // GetObjectType gives 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(0u, GetObjectType(first)) << "the library frees its bitmaps when the skin goes";
}

TEST_F(SheenStandInTest, SwitchFreesTheOldBitmapsAndServesTheNewSkin)
{
    ASSERT_EQ(1, SheenLoadSkin(m_firstSkin.c_str(), 1));
    HBITMAP old = skinppGetBitmapRes("TableCloth");
    ASSERT_NE(nullptr, old);
    ASSERT_EQ(1, SheenSwitchSkin(m_secondSkin.c_str(), 1));
    // Checked before the next bitmap is loaded, since Windows may give the new one the same handle
    // value.
    EXPECT_EQ(0u, GetObjectType(old));
    HBITMAP replaced = skinppGetBitmapRes("TableCloth");
    ASSERT_NE(nullptr, replaced);
    // Size and colour show where the bitmap came from, which its handle could not.
    EXPECT_EQ(24, BitmapSize(replaced).cx);
    EXPECT_EQ(RGB(0, 0, 200), TopLeftPixel(replaced));
}

TEST_F(SheenStandInTest, MissingSkinsAndBitmapsGiveNothing)
{
    // The folder "none" is never made, so the path cannot exist.
    std::string missing = m_folder + "none\\skin.ini";
    EXPECT_EQ(0, SheenLoadSkin(missing.c_str(), 1));
    EXPECT_EQ(nullptr, skinppGetBitmapRes("TableCloth")) << "no skin is loaded";

    ASSERT_EQ(1, SheenLoadSkin(m_firstSkin.c_str(), 1));
    HBITMAP cloth = skinppGetBitmapRes("TableCloth");
    EXPECT_EQ(nullptr, skinppGetBitmapRes("PlayerBK")) << "the skin names no such bitmap";
    EXPECT_EQ(nullptr, skinppGetBitmapRes("Lost")) << "the skin names a file that is not there";
    EXPECT_EQ(nullptr, skinppGetBitmapRes(nullptr));

    EXPECT_EQ(0, SheenSwitchSkin(missing.c_str(), 1));
    // The same handle as before means that the bitmap was neither freed nor loaded again.
    EXPECT_EQ(cloth, skinppGetBitmapRes("TableCloth")) << "a failed switch keeps the current skin";
    EXPECT_NE(0u, GetObjectType(cloth));

    std::vector<std::string> lines = JournalLines();
    // The nine calls above in order: failed load, no skin, load, TableCloth, PlayerBK, Lost, null,
    // failed switch, and TableCloth again. The indexes below follow from that.
    ASSERT_EQ(9u, lines.size());
    EXPECT_EQ("skinppGetBitmapRes(\"TableCloth\") = 0x0 {no skin}", lines[1]);
    EXPECT_EQ("skinppGetBitmapRes(\"PlayerBK\") = 0x0 {no entry}", lines[4]);
    EXPECT_EQ("skinppGetBitmapRes(\"Lost\") = 0x0 {not loaded \"" + FolderOf(m_firstSkin) + "lost.bmp\"}", lines[5]);
    EXPECT_EQ("skinppGetBitmapRes(\"(null)\") = 0x0 {no name}", lines[6]);
    // "freed 0" although a bitmap was loaded: a failed switch frees nothing.
    EXPECT_EQ("#5 SheenSwitchSkin(\"" + missing + "\", 1) = 0 {freed 0}", lines[7]);
}

TEST_F(SheenStandInTest, WindowCallsAreRecordedWithTheirArguments)
{
    // STATIC is a system class, so no class has to be registered; the window stays hidden.
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(1, SheenInitFrame(window, 128));
    EXPECT_EQ(1, SheenBeforeHide(window));
    EXPECT_TRUE(skinppSetBackgroundDC(window, dc));
    EXPECT_TRUE(skinppSetDialogEraseBkgnd(window, TRUE));
    DestroyWindow(window);
    // The same handle gives 1 before the window is destroyed and 0 after, so the library really
    // asks Windows about it.
    EXPECT_EQ(0, SheenBeforeHide(window)) << "a window that is gone";

    // Only the value is turned into text, so it does not matter that the window is gone.
    std::string w = Handle(window);
    std::vector<std::string> expected = {
        "#12 SheenInitFrame(" + w + ", 128) = 1",
        "#39 SheenBeforeHide(" + w + ") = 1",
        "skinppSetBackgroundDC(" + w + ", " + Handle(dc) + ") = 1",
        "skinppSetDialogEraseBkgnd(" + w + ", 1) = 1",
        "#39 SheenBeforeHide(" + w + ") = 0",
    };
    // Comparing the whole list checks the order and that no other line was written.
    EXPECT_EQ(expected, JournalLines());
    DeleteDC(dc);
}

TEST_F(SheenStandInTest, NoJournalWithoutTheVariable)
{
    // Undoes what SetUp set, so the library has to notice that the variable is gone.
    SetEnvironmentVariableA("RUVO_SHEEN_JOURNAL", nullptr);
    SheenLoadSkin(m_firstSkin.c_str(), 1);
    // The load still ran, but it must not have created the file.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(m_journal.c_str()));
}
} // namespace
