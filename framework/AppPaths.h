#pragma once
#include <afx.h>

// The folders and files of the program and of the lobby that started it. The
// program folder is where the program's file is, the lobby's settings file
// (vemo.ini) is in the Windows system folder and names the lobby's program.
// Every folder ends in a backslash; a path that cannot be made is empty.
class CAppPaths
{
public:
    explicit CAppPaths(LPCSTR appName);

    // Test seams: folders used instead of the program's and the system's (a
    // missing trailing backslash is added to the program folder).
    void SetProgramFolderForTest(LPCSTR folder);
    void SetSystemFolderForTest(LPCSTR folder);

    CString GetAppFolder() const;
    // The program's own settings file, named after the application.
    CString GetGameIniPath() const;
    // The program's temp folder, created when missing.
    CString GetTempFolder() const;

    CString GetLobbySettingsPath() const;
    CString GetLobbyExePath() const;
    // Empty when the lobby's settings name no lobby program.
    CString GetLobbyFolder() const;
    CString GetLobbyIniPath() const;
    CString GetUserSettingsPath(int userId) const;
    CString GetPortraitFolder() const;
    CString GetFaceFolder() const;

    CString GetSkinIniPath() const;
    CString GetSkinDownloadUrl(LPCSTR webRoot) const;
    // The [ADVERT] WWW3 address of the program's settings; without one, the
    // advert page of the game on advertHost. A host that could leave the
    // address's host part gives an empty address.
    CString GetAdvertUrl(LPCSTR advertHost, int gameId) const;

private:
    // value holds MAX_PATH bytes.
    void ReadGameIni(LPCSTR section, LPCSTR key, char* value) const;

    char m_appName[MAX_PATH];
    char m_programFolder[MAX_PATH];
    char m_systemFolder[MAX_PATH];
};
