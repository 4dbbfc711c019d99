// Sheen.dll as the program uses it: the current skin is remembered, its
// bitmaps are loaded by name from [BitmapResource] and owned here, and every
// call is written to the journal. No window is ever painted (README.md).
#include "Sheen.h"
#include "StandInJournal.h"

#include <map>
#include <string>

namespace
{
// The environment variable that holds the journal file's path.
const char JOURNAL_VARIABLE[] = "RUVO_SHEEN_JOURNAL";
const char BITMAP_SECTION[] = "BitmapResource";

// skin.ini of the current skin; empty when none is loaded.
std::string g_skinIni;
// The current skin's bitmaps by name, folded to lower case as profile keys are.
std::map<std::string, HBITMAP> g_bitmaps;
const CStandInJournal g_journal(JOURNAL_VARIABLE);

// Makes handles fit the journal's %lX, which reads an unsigned long.
unsigned long Address(const void* pointer)
{
    return static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(pointer));
}

// Passing null for %s is undefined, so a readable word takes its place.
const char* Text(const char* text)
{
    return text ? text : "(null)";
}

// A null or empty path counts as missing, and so does a folder.
bool IsExistingFile(const char* path)
{
    if (!path || !*path)
        return false;
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Keeps the separator so that a file name can be appended directly: "C:\skins\skin.ini" gives
// "C:\skins\". A path without a separator gives an empty string.
std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Folds A to Z and leaves other bytes alone, whatever the locale. "TableCloth" and "tablecloth"
// thus share one key.
std::string FoldedName(const char* name)
{
    std::string folded(name);
    for (char& ch : folded)
    {
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    }
    return folded;
}

// Takes spaces off both ends, so " cloth.bmp " becomes "cloth.bmp". A text of nothing but spaces
// becomes empty, which the caller treats as no entry.
std::string TrimmedBlanks(const char* text)
{
    std::string value(text);
    size_t first = value.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return value.substr(first, value.find_last_not_of(' ') - first + 1);
}

// The map is emptied along with the deletions, or a later request would be given a dead handle.
// The count goes into the journal as "freed".
int FreeBitmaps()
{
    int count = 0;
    for (auto& bitmap : g_bitmaps)
    {
        DeleteObject(bitmap.second);
        ++count;
    }
    g_bitmaps.clear();
    return count;
}

// The file the current skin names for the bitmap, empty when it names none.
std::string BitmapFileOf(const char* name)
{
    char value[MAX_PATH] = "";
    GetPrivateProfileStringA(BITMAP_SECTION, name, "", value, sizeof(value), g_skinIni.c_str());
    std::string file = TrimmedBlanks(value);
    // Names in skin.ini are relative to the folder that skin.ini is in.
    return file.empty() ? file : FolderOf(g_skinIni) + file;
}

// Reached after the map has no bitmap of that name. A failure is recorded but not remembered, so
// the next request reads the skin again.
HBITMAP LoadSkinBitmap(const char* name)
{
    std::string file = BitmapFileOf(name);
    if (file.empty())
    {
        g_journal.Record("skinppGetBitmapRes(\"%s\") = 0x0 {no entry}", name);
        return nullptr;
    }
    // Width and height 0 keep the file's own size, and LR_CREATEDIBSECTION keeps its colours
    // instead of converting them to the screen's format.
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!bitmap)
    {
        g_journal.Record("skinppGetBitmapRes(\"%s\") = 0x0 {not loaded \"%s\"}", name, file.c_str());
        return nullptr;
    }
    // From here on the map owns the bitmap, and FreeBitmaps will delete it.
    g_bitmaps[FoldedName(name)] = bitmap;
    g_journal.Record("skinppGetBitmapRes(\"%s\") = 0x%lX {loaded \"%s\"}", name, Address(bitmap), file.c_str());
    return bitmap;
}
} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    // At process end the system frees the bitmaps itself.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr)
    {
        // The process goes on after FreeLibrary, so the bitmaps would otherwise stay allocated.
        FreeBitmaps();
        g_skinIni.clear();
    }
    return TRUE;
}

int WINAPI SheenLoadSkin(LPCSTR skinIni, int flags)
{
    // Comes before the check, so a skin that is not found leaves none loaded, unlike in
    // SheenSwitchSkin.
    int freed = FreeBitmaps();
    int result = IsExistingFile(skinIni) ? 1 : 0;
    g_skinIni = result ? skinIni : "";
    g_journal.Record("#3 SheenLoadSkin(\"%s\", %d) = %d {freed %d}", Text(skinIni), flags, result, freed);
    return result;
}

int WINAPI SheenRemoveSkin()
{
    // Has to be read before the path is cleared below; a second removal then gives 0.
    int result = g_skinIni.empty() ? 0 : 1;
    int freed = FreeBitmaps();
    g_skinIni.clear();
    g_journal.Record("#2 SheenRemoveSkin() = %d {freed %d}", result, freed);
    return result;
}

int WINAPI SheenSwitchSkin(LPCSTR skinIni, int flags)
{
    // A skin that is not there leaves the current one in place.
    int result = IsExistingFile(skinIni) ? 1 : 0;
    int freed = 0;
    if (result)
    {
        // The old bitmaps go only once the new skin is known to exist. Handles given out earlier
        // are dead after this.
        freed = FreeBitmaps();
        g_skinIni = skinIni;
    }
    g_journal.Record("#5 SheenSwitchSkin(\"%s\", %d) = %d {freed %d}", Text(skinIni), flags, result, freed);
    return result;
}

int WINAPI SheenInitFrame(HWND frame, int flags)
{
    // The result says whether the handle is a window; the flags are recorded and change nothing.
    int result = IsWindow(frame) ? 1 : 0;
    g_journal.Record("#12 SheenInitFrame(0x%lX, %d) = %d", Address(frame), flags, result);
    return result;
}

int WINAPI SheenBeforeHide(HWND pane)
{
    int result = IsWindow(pane) ? 1 : 0;
    g_journal.Record("#39 SheenBeforeHide(0x%lX) = %d", Address(pane), result);
    return result;
}

// The checks run from cheap to costly: a missing name, no skin, a bitmap already loaded, and last
// the skin's files. Each way out writes one journal line, and its note in braces tells them apart.
HBITMAP WINAPI skinppGetBitmapRes(LPCSTR name)
{
    if (!name || !*name)
    {
        g_journal.Record("skinppGetBitmapRes(\"%s\") = 0x0 {no name}", Text(name));
        return nullptr;
    }
    if (g_skinIni.empty())
    {
        g_journal.Record("skinppGetBitmapRes(\"%s\") = 0x0 {no skin}", name);
        return nullptr;
    }
    auto loaded = g_bitmaps.find(FoldedName(name));
    if (loaded != g_bitmaps.end())
    {
        // A line without a note in braces marks a bitmap that was already loaded.
        g_journal.Record("skinppGetBitmapRes(\"%s\") = 0x%lX", name, Address(loaded->second));
        return loaded->second;
    }
    return LoadSkinBitmap(name);
}

BOOL WINAPI skinppSetBackgroundDC(HWND window, HDC dc)
{
    // Both a live window and a context are needed for 1; neither is used beyond this check and the
    // journal.
    BOOL result = IsWindow(window) && dc != nullptr;
    g_journal.Record("skinppSetBackgroundDC(0x%lX, 0x%lX) = %d", Address(window), Address(dc), result);
    return result;
}

BOOL WINAPI skinppSetDialogEraseBkgnd(HWND dialog, BOOL erase)
{
    BOOL result = IsWindow(dialog);
    g_journal.Record("skinppSetDialogEraseBkgnd(0x%lX, %d) = %d", Address(dialog), erase, result);
    return result;
}

} // extern "C"
