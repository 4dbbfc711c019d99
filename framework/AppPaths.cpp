/*
 * Builds the file paths and web addresses the game uses, starting from the program folder and the
 * system folder, which the constructor reads once. The lobby's paths form a chain: the system
 * folder leads to vemo.ini, its ExePath entry to the lobby's folder, and that folder to the
 * lobby's ini, user settings and pictures. The ini files are asked again on each call, so only the
 * two folders and the game's name are kept.
 */
#include "AppPaths.h"

#include "TextHelpers.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace
{
const char LOBBY_NAME[] = "Plaza";

// The formatted text, or an empty one when memory runs out.
CString FormatText(LPCSTR format, ...)
{
    CString text;
    va_list args;
    va_start(args, format);
    try
    {
        text.FormatV(format, args);
    }
    catch (const std::exception&)
    {
        text.Empty();
    }
    va_end(args);
    return text;
}

// Drive and folder of a path shorter than MAX_PATH: _splitpath writes no more
// into a part than the path holds.
CString FolderOf(LPCSTR path)
{
    char drive[_MAX_DRIVE] = "";
    char folder[MAX_PATH] = "";
    _splitpath(path, drive, folder, nullptr, nullptr);
    // The folder part keeps its closing backslash, so callers append names directly:
    // "C:\Games\Plaza.exe" gives "C:" and "\Games\", joined to "C:\Games\".
    return FormatText("%s%s", drive, folder);
}

// The caller's value buffer must hold MAX_PATH characters; a missing key or file leaves it empty.
void ReadProfileText(LPCSTR section, LPCSTR key, LPCSTR path, char* value)
{
    value[0] = '\0';
    // An empty file name would make Windows read win.ini.
    if (path[0] != '\0')
        GetPrivateProfileStringA(section, key, "", value, MAX_PATH, path);
}

void CopyFolder(LPCSTR folder, char* out)
{
    // Leaves room for the backslash.
    CopyTextCut(out, folder, MAX_PATH - 1);
    size_t length = std::strlen(out);
    // An empty folder stays empty, as a lone backslash would mean the drive's root.
    if (length > 0 && out[length - 1] != '\\')
    {
        out[length] = '\\';
        out[length + 1] = '\0';
    }
}

void ReadProgramFolder(char* out)
{
    out[0] = '\0';
    char file[MAX_PATH] = "";
    DWORD length = GetModuleFileNameA(nullptr, file, MAX_PATH);
    // A length of MAX_PATH means the name was cut off, so the folder stays empty rather than
    // wrong.
    if (length > 0 && length < MAX_PATH)
        CopyTextCut(out, FolderOf(file), MAX_PATH);
}

void ReadSystemFolder(char* out)
{
    UINT length = GetSystemDirectoryA(out, MAX_PATH);
    // When the buffer is too small, the call returns the size it needs instead of the length
    // written.
    if (length == 0 || length >= MAX_PATH)
        out[0] = '\0';
}

bool IsHostByte(char ch)
{
    // Where char is signed, bytes from 0x80 up would be negative and fail the comparison with the
    // space.
    unsigned char byte = static_cast<unsigned char>(ch);
    return byte > ' ' && byte != 0x7F && ch != '/' && ch != '\\' && ch != '"';
}

// The host comes from the lobby's table data, so it must not reach past the
// address's host part.
bool IsUsableHost(LPCSTR host)
{
    if (!host || host[0] == '\0')
        return false;
    for (; *host != '\0'; ++host)
    {
        if (!IsHostByte(*host))
            return false;
    }
    return true;
}
}

CAppPaths::CAppPaths(LPCSTR appName)
{
    CopyTextCut(m_appName, appName, MAX_PATH);
    ReadProgramFolder(m_programFolder);
    ReadSystemFolder(m_systemFolder);
}

void CAppPaths::SetProgramFolderForTest(LPCSTR folder)
{
    CopyFolder(folder, m_programFolder);
}

void CAppPaths::SetSystemFolderForTest(LPCSTR folder)
{
    // Copied without a closing backslash, because GetLobbySettingsPath puts in its own.
    CopyTextCut(m_systemFolder, folder, MAX_PATH);
}

CString CAppPaths::GetAppFolder() const
{
    return FormatText("%s", m_programFolder);
}

CString CAppPaths::GetGameIniPath() const
{
    return FormatText("%s%s.ini", m_programFolder, m_appName);
}

CString CAppPaths::GetTempFolder() const
{
    CString folder = FormatText("%stemp\\", m_programFolder);
    // Fails harmlessly when the folder is already there.
    if (!folder.IsEmpty())
        CreateDirectoryA(folder, nullptr);
    return folder;
}

CString CAppPaths::GetLobbySettingsPath() const
{
    return FormatText("%s\\vemo.ini", m_systemFolder);
}

CString CAppPaths::GetLobbyExePath() const
{
    char exePath[MAX_PATH];
    ReadProfileText("SYSTEM", "ExePath", GetLobbySettingsPath(), exePath);
    return FormatText("%s", exePath);
}

CString CAppPaths::GetLobbyFolder() const
{
    // Empty when ExePath is not set; the paths built on it then start at their relative part.
    return FolderOf(GetLobbyExePath());
}

CString CAppPaths::GetLobbyIniPath() const
{
    // The cast is needed because a CString object should not go through a variable argument list
    // as it is.
    return FormatText("%s%s.ini", static_cast<LPCSTR>(GetLobbyFolder()), LOBBY_NAME);
}

CString CAppPaths::GetUserSettingsPath(int userId) const
{
    return FormatText("%stemp\\%d.dat", static_cast<LPCSTR>(GetLobbyFolder()), userId);
}

CString CAppPaths::GetPortraitFolder() const
{
    return FormatText("%sShare\\Image\\portrait\\", static_cast<LPCSTR>(GetLobbyFolder()));
}

CString CAppPaths::GetFaceFolder() const
{
    return FormatText("%sShare\\Image\\face\\", static_cast<LPCSTR>(GetLobbyFolder()));
}

CString CAppPaths::GetSkinIniPath() const
{
    char skinPath[MAX_PATH];
    ReadGameIni("SKIN", "Path", skinPath);
    return FormatText("%s", skinPath);
}

CString CAppPaths::GetSkinDownloadUrl(LPCSTR webRoot) const
{
    // No slash is put after webRoot, so it must bring its own; null counts as empty.
    return FormatText("%sskin/%s/", webRoot ? webRoot : "", m_appName);
}

CString CAppPaths::GetAdvertUrl(LPCSTR advertHost, int gameId) const
{
    char configured[MAX_PATH];
    ReadGameIni("ADVERT", "WWW3", configured);
    TrimSpaces(configured);
    // An address in the game's ini wins, and advertHost is then not looked at. An entry of spaces
    // alone counts as unset after trimming.
    if (configured[0] != '\0')
        return FormatText("%s", configured);
    if (!IsUsableHost(advertHost))
        return CString();
    // With gameId 12 the path after the host is /advert/window/12/pq.htm.
    return FormatText("http://%s/advert/window/%d/pq.htm", advertHost, gameId);
}

void CAppPaths::ReadGameIni(LPCSTR section, LPCSTR key, char* value) const
{
    ReadProfileText(section, key, GetGameIniPath(), value);
}
