/*
 * Finds the skins on disk, remembers which one is current and answers the drawing settings from
 * that skin's ini file. LoadCurrentSkin sets this up: it picks the current path, fills the index
 * map and calls the skin library. The map links an index to a skin.ini path, and the menu turns
 * that index into a command. The getters read the file at each call and keep no values, so a
 * changed current path takes effect at once for them, while the skin library is told only by
 * LoadCurrentSkin.
 */
#include "SkinManager.h"

#include <Sheen.h>

#include "AppPaths.h"
#include "FrameworkResource.h"
#include "TextHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
const char SKIN_SECTION[] = "SKIN";
const char DEFAULT_SKIN_NAME[] = "方案";
const char MORE_SKINS_TEXT[] = "更多皮肤...";
const char SKIN_INI_NAME[] = "skin.ini";
const char SKIN_ICON_NAME[] = "skin.ico";
// skin.ini texts are at most 258 characters, skin names 255.
const int SKIN_TEXT_SIZE = 259;
const int SKIN_NAME_SIZE = 256;
const UINT SKIN_MAP_HASH_SIZE = 17;
const int SKIN_MAP_BLOCK_SIZE = 10;

const COLORREF DEFAULT_FRAME_COLOURS[FRAME_COLOUR_COUNT] = {
    RGB(0, 0, 0), RGB(128, 128, 128), RGB(212, 208, 200), RGB(255, 255, 255)};
// Entry i here and in the defaults belongs to FrameColourIndex i: index 2 is RightIn, RGB(212,
// 208, 200) when unset. A new enum value needs an entry in both, or its key is null and its
// default black.
const char* const FRAME_COLOUR_KEYS[FRAME_COLOUR_COUNT] = {"LeftIn", "LeftOut", "RightIn", "RightOut"};

bool IsExistingFile(LPCSTR path)
{
    if (!path || !*path)
        return false;
    DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Drive and folder of a path, with its trailing backslash; empty for an empty path.
CString FolderOf(LPCSTR path)
{
    // _splitpath is not told the buffer sizes, so a path of 260 characters or more is turned away.
    // "C:\Game\skins\skin1\skin.ini" splits into "C:" and "\Game\skins\skin1\", which are joined
    // again below.
    if (!path || !*path || std::strlen(path) >= MAX_PATH)
        return CString();
    char drive[_MAX_DRIVE] = "";
    char folder[MAX_PATH] = "";
    _splitpath(path, drive, folder, nullptr, nullptr);
    CString result(drive);
    result += folder;
    return result;
}

// By name ignoring case, then byte by byte, so that the order is the same
// whatever order the file system lists the folders in.
bool IsBefore(const CString& left, const CString& right)
{
    int order = left.CompareNoCase(right);
    return order != 0 ? order < 0 : left.Compare(right) < 0;
}

std::vector<CString> SkinFolderNames(const CString& skinsFolder)
{
    std::vector<CString> names;
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA(skinsFolder + "*.*", &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        CString name(found.cFileName);
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == "." || name == "..")
            continue;
        CString skinIni = skinsFolder + name + "\\" + SKIN_INI_NAME;
        if (skinIni.GetLength() < MAX_PATH && IsExistingFile(skinIni))
            names.push_back(name);
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    // The place after sorting becomes the skin's index, and so decides its menu command.
    std::sort(names.begin(), names.end(), IsBefore);
    return names;
}
}

CSkinManager::CSkinManager(const CAppPaths& paths) : m_paths(paths), m_mapSkins(SKIN_MAP_BLOCK_SIZE)
{
    m_mapSkins.InitHashTable(SKIN_MAP_HASH_SIZE);
}

CSkinManager::~CSkinManager() = default;

int CSkinManager::LoadCurrentSkin()
{
    CString stored = m_paths.GetSkinIniPath();
    // Only the fallback goes through SetSkinPath and is written to the settings; a stored skin
    // that still exists is taken as it is.
    if (IsExistingFile(stored))
        m_strCurrentSkin = stored;
    else if (IsExistingFile(GetDefaultSkinIni()))
        SetSkinPath(GetDefaultSkinIni());
    else
        m_strCurrentSkin.Empty();
    // Runs even without a current skin, so that the menu can still offer the listed ones.
    EnumerateSkins();
    if (!HasSkin())
        return 0;
    return SheenLoadSkin(m_strCurrentSkin, 1);
}

void CSkinManager::UnloadSkin()
{
    if (!HasSkin())
        return;
    SheenRemoveSkin();
    // Only the member is cleared; the path in the settings file stays as it was.
    m_strCurrentSkin.Empty();
}

void CSkinManager::EnumerateSkins()
{
    m_mapSkins.RemoveAll();
    CString skinsFolder = GetSkinsFolder();
    if (skinsFolder.IsEmpty())
        return;
    UINT index = 0;
    // Indexes run from 0 without gaps, which AddSkinItems relies on when it counts up to
    // GetSkinCount().
    for (const CString& name : SkinFolderNames(skinsFolder))
        m_mapSkins.SetAt(index++, skinsFolder + name + "\\" + SKIN_INI_NAME);
}

void CSkinManager::SetSkinPath(LPCSTR path)
{
    m_strCurrentSkin = path ? path : "";
    CString gameIni = m_paths.GetGameIniPath();
    // An empty file name would make Windows write win.ini.
    if (!gameIni.IsEmpty())
        ::WritePrivateProfileStringA(SKIN_SECTION, "Path", m_strCurrentSkin, gameIni);
}

BOOL CSkinManager::HasSkin() const
{
    return !m_strCurrentSkin.IsEmpty();
}

BOOL CSkinManager::IsCurrentSkin(LPCSTR path) const
{
    // Without the HasSkin test an empty path would match the empty current skin.
    return HasSkin() && m_strCurrentSkin.CompareNoCase(path) == 0;
}

int CSkinManager::GetCurrentSkinIndex() const
{
    POSITION position = m_mapSkins.GetStartPosition();
    while (position)
    {
        UINT index = 0;
        CString skinIni;
        m_mapSkins.GetNextAssoc(position, index, skinIni);
        if (IsCurrentSkin(skinIni))
            return static_cast<int>(index);
    }
    return -1;
}

UINT CSkinManager::TrackSkinMenu(int x, int y, CWnd* owner)
{
    CIconMenu* popup = BuildSkinMenu();
    if (!popup)
        return 0;
    // TPM_RETURNCMD makes the call return the chosen identifier instead of a success flag. It is
    // kept in a local because the popup belongs to m_menuSkin and is invalid after DestroyMenu.
    UINT command = static_cast<UINT>(popup->TrackPopupMenu(TPM_RIGHTALIGN | TPM_RETURNCMD, x, y, owner));
    m_menuSkin.DestroyMenu();
    return command;
}

CIconMenu* CSkinManager::BuildSkinMenu()
{
    // Ends a menu left from an earlier build, so a popup pointer returned before is no longer
    // valid.
    m_menuSkin.DestroyMenu();
    if (!m_menuSkin.LoadMenu(IDR_SKIN_MENU))
        return nullptr;
    CIconMenu* popup = m_menuSkin.GetSubMenu(0);
    if (!popup)
    {
        m_menuSkin.DestroyMenu();
        return nullptr;
    }
    AddSkinItems(*popup);
    return popup;
}

void CSkinManager::AddSkinItems(CIconMenu& popup)
{
    // position counts the items placed in front of the resource's own. With 3 skins the commands
    // 20001 to 20003 take places 0 to 2 and the separator place 3; everything from place 4 on is
    // then removed and command 20000 is appended. Without skins there is no separator.
    UINT position = 0;
    for (UINT index = 0; index < static_cast<UINT>(GetSkinCount()); ++index)
    {
        CString skinIni;
        if (!m_mapSkins.Lookup(index, skinIni))
            continue;
        UINT command = SKIN_CMD_FIRST + index;
        popup.InsertIconItem(position++, MF_BYPOSITION, command, GetSkinName(skinIni), -1);
        if (IsCurrentSkin(skinIni))
            popup.CheckMenuItem(command, MF_BYCOMMAND | MF_CHECKED);
    }
    if (position > 0)
        popup.InsertIconItem(position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr, -1);
    // The resource's own items go: the menu ends in exactly one "more skins".
    while (popup.GetMenuItemCount() > position)
    {
        // Later items move up after a removal, so the same position is removed each time; a
        // refusal must end the loop, or it would never finish.
        if (!popup.RemoveItem(position, MF_BYPOSITION))
            break;
    }
    popup.AppendIconItem(MORE_SKINS_TEXT, 0, SKIN_CMD_MORE, -1);
}

CString CSkinManager::GetSkinIni() const
{
    return m_strCurrentSkin;
}

CString CSkinManager::GetSkinFolder() const
{
    return FolderOf(m_strCurrentSkin);
}

CString CSkinManager::GetJpgPath(LPCSTR key) const
{
    return GetSkinFolder() + ReadSkinText("JPGResource", key);
}

CString CSkinManager::GetBitmapPath(LPCSTR key) const
{
    return GetSkinFolder() + ReadSkinText("BitmapResource", key);
}

CString CSkinManager::GetSkinName(LPCSTR skinIni) const
{
    if (!skinIni || !*skinIni)
        return DEFAULT_SKIN_NAME;
    char name[SKIN_NAME_SIZE] = "";
    ::GetPrivateProfileStringA(SKIN_SECTION, "Name", "", name, SKIN_NAME_SIZE, skinIni);
    // TrimSpaces works on the buffer itself, so a name made only of blanks is empty from here on.
    TrimSpaces(name);
    // A menu item needs a text: an empty name counts as none.
    return name[0] != '\0' ? CString(name) : CString(DEFAULT_SKIN_NAME);
}

HICON CSkinManager::LoadSkinIcon(LPCSTR skinIni) const
{
    CString folder = FolderOf(skinIni);
    if (folder.IsEmpty())
        return nullptr;
    return static_cast<HICON>(
        ::LoadImageA(nullptr, folder + SKIN_ICON_NAME, IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

COLORREF CSkinManager::ReadColor(LPCSTR section, LPCSTR key, COLORREF defaultColour) const
{
    return ParseColor(ReadSkinText(section, key), defaultColour);
}

int CSkinManager::GetDlgBarBkLeftWidth() const
{
    return ReadSkinInt("BitmapResource", "DlgBarBKLeftWidth", 0);
}

int CSkinManager::GetAdvertLeft() const
{
    return ReadSkinInt("DLGBAR", "AdvertLeft", 3);
}

int CSkinManager::GetAdvertTop() const
{
    return ReadSkinInt("DLGBAR", "AdvertTop", 3);
}

int CSkinManager::GetButtonWidth() const
{
    return ReadSkinInt("DLGBAR", "BTNWidth", 0);
}

int CSkinManager::GetButtonHeight() const
{
    return ReadSkinInt("DLGBAR", "BTNHeight", 0);
}

int CSkinManager::GetSplitterVerWidth() const
{
    return ReadSkinInt("SPLITTER", "VerWidth", 8);
}

int CSkinManager::GetSplitterHorHeight() const
{
    return ReadSkinInt("SPLITTER", "HorHeight", 6);
}

void CSkinManager::GetFrameColors(COLORREF colours[FRAME_COLOUR_COUNT]) const
{
    for (int i = 0; i < FRAME_COLOUR_COUNT; ++i)
        colours[i] = ReadColor("FRAMECOLOR", FRAME_COLOUR_KEYS[i], DEFAULT_FRAME_COLOURS[i]);
}

CString CSkinManager::GetSkinsFolder() const
{
    CString programFolder = m_paths.GetAppFolder();
    // An unknown program folder must give an empty path, because "skins\" alone would be looked up
    // in the current directory. The folder has to end with a backslash, as the name is simply
    // appended.
    return programFolder.IsEmpty() ? CString() : programFolder + "skins\\";
}

CString CSkinManager::GetDefaultSkinIni() const
{
    CString programFolder = m_paths.GetAppFolder();
    return programFolder.IsEmpty() ? CString() : programFolder + "skins\\skin1\\" + SKIN_INI_NAME;
}

CString CSkinManager::ReadSkinText(LPCSTR section, LPCSTR key) const
{
    // Without a skin the profile would be read from win.ini.
    if (!HasSkin() || !key)
        return CString();
    char text[SKIN_TEXT_SIZE] = "";
    ::GetPrivateProfileStringA(section, key, "", text, SKIN_TEXT_SIZE, m_strCurrentSkin);
    return TrimSpaces(text);
}

int CSkinManager::ReadSkinInt(LPCSTR section, LPCSTR key, int defaultValue) const
{
    // Here the caller's default stands in for a missing skin as well as for a missing key.
    if (!HasSkin())
        return defaultValue;
    return static_cast<int>(::GetPrivateProfileIntA(section, key, defaultValue, m_strCurrentSkin));
}
