#pragma once
#include <afxwin.h>

#include "AppPaths.h"
#include "LobbyCommandLine.h"
#include "TableRecords.h"

#include <map>

class CGameCommThread;
class CGameConnection;
class CGameNotifyHandler;
class CSkinManager;

// CGameApp: the application base of a table game of the service. It keeps
// what the lobby passed on the command line, the room, table and player
// records with the players' portraits, and the version numbers; it runs the
// framework's start-up (log, skin, command line, sockets, rich edit, the
// communication thread, the connection and the version check) and shutdown,
// restarts the program when the game asks for it, and reaches the game's own
// objects only through the virtual getters, which the game overrides. UI
// thread only, unless a member says otherwise.
class CGameApp : public CWinApp
{
    DECLARE_DYNAMIC(CGameApp)

public:
    // appName names the game's settings file; defaultPort is used when the
    // command line gives none.
    CGameApp(LPCSTR appName, int defaultPort, int versionMajor, int versionMinor);
    // Starts the program again first when a relaunch was asked for.
    ~CGameApp() override;

    // Test seam: where the screen's width comes from at construction
    // (GetSystemMetrics(SM_CXSCREEN) unless replaced; null restores it).
    typedef int (*ScreenWidthFn)();
    static void SetScreenWidthSource(ScreenWidthFn source);

    BOOL InitInstance() override;
    int ExitInstance() override;

    // The game's hooks, in their slot order.
    // Whether the table pane's game clock runs.
    virtual BOOL IsGameRunning();
    virtual CGameNotifyHandler* GetNotifyHandler();
    virtual CSkinManager* GetSkinManager();
    virtual CGameConnection* GetConnection();
    // Sent to the server, as an integer, when the table is entered.
    virtual void* GetExtraObject();
    // Where the table data of the server's enter-table reply is kept.
    virtual BYTE* GetTableData();
    // How many bytes GetTableData's buffer holds (0 without one): table
    // data from the server is stored up to that size only.
    virtual int GetTableDataSize();
    // Another user calls the local one.
    virtual void PlayAlertSound(UINT soundId, BOOL flag);
    // Starts the program again, maximised, with the lobby's fields.
    virtual BOOL RelaunchGame();
    // Starts the lobby program named by the lobby's settings.
    virtual void StartLobby();
    // Reports the local user's leave and closes the connection.
    virtual void LeaveTableAndClose();
    // Starts the program again, maximised, with its path and args as the command line.
    virtual BOOL RelaunchWithArgs(LPCSTR args);

    // Connects to the server and checks the version, showing what happens in
    // the wait dialog; on failure the text stays 2 s (3 s for the version),
    // the lobby gets the exit notice, and the result is FALSE.
    BOOL ConnectServer();
    void CloseConnection();
    // Adds text in the chat tag language to the chat pane, when there is one.
    void AppendChatText(LPCSTR text);

    void SetRelaunchOnExit(BOOL relaunch) { m_bRelaunchOnExit = relaunch; }
    BOOL IsRelaunchOnExit() const { return m_bRelaunchOnExit; }
    void SetResumeGame(BOOL resume) { m_bResumeGame = resume; }
    BOOL IsResumeGame() const { return m_bResumeGame; }
    BOOL IsSmallScreen() const { return m_bSmallScreen; }
    BOOL IsOffline() const { return m_bOffline; }
    int GetVersionMajor() const { return m_nVersionMajor; }
    int GetVersionMinor() const { return m_nVersionMinor; }
    CString GetAppName() const { return m_strAppName; }
    // Set by the version check when the server's version is the newer one.
    int GetServerVersionMajor() const { return m_nServerVersionMajor; }
    int GetServerVersionMinor() const { return m_nServerVersionMinor; }
    // Whether a game ran when the connection was lost; the exit notice says so.
    void SetGameRunningAtDisconnection(BOOL running) { m_bGameRunningAtDisconnection = running; }
    BOOL IsGameRunningAtDisconnection() const { return m_bGameRunningAtDisconnection; }

    // The lobby's command line: the process's own, or the given text.
    // Fewer than nine fields ask whether to start the lobby, and FALSE.
    BOOL ParseLobbyCommandLine();
    BOOL ParseLobbyCommandLine(LPCSTR commandLine);
    // Server messages go to window from now on, and the lobby learns it:
    // the SendMessageTimeout result, 0 when the lobby's window is gone.
    LRESULT RegisterGameWindow(HWND window);
    // Tells the lobby that the client ends (nothing when relaunching).
    void NotifyLobbyExit(HWND window);

    int GetGameId() const { return m_fields.gameId; }
    CString GetServerHost() const { return CString(m_fields.serverHost); }
    int GetRoomId() const { return m_fields.roomId; }
    HWND GetLobbyWindow() const;
    int GetUserId() const { return m_fields.userId; }
    int GetTable() const { return m_fields.table; }
    int GetSeat() const { return m_fields.seat; }
    BOOL IsSpectator() const { return m_fields.spectator != 0; }
    CString GetWindowTitle() const { return CString(m_fields.windowTitle); }
    int GetServerPort() const { return m_fields.serverPort; }
    const LobbyCommandLine& GetLobbyFields() const { return m_fields; }

    // Stores the lobby's table data when it is consistent with the command
    // line, then loads the portraits.
    BOOL SetTableEntryData(const BYTE* data, int length);
    // Image i of both lists is the portrait of seat i.
    void LoadPortraits();
    // The image of a spectator's portrait number in both lists, added after
    // the seats' images the first time it is asked for and kept until the
    // portraits load again; -1 when it cannot be held.
    int GetSpectatorPortrait(int portrait);
    CImageList& GetPortraits() { return m_ilPortraits; }
    CImageList& GetSmallPortraits() { return m_ilSmallPortraits; }
    const CTableRecords& GetRecords() const { return m_records; }
    UserRecord* GetSeatedRecord(int index) { return m_records.SeatedRecord(index); }
    UserRecord* GetSpectatorRecord(int index) { return m_records.SpectatorRecord(index); }
    const UserRecord* FindUser(int userId) const { return m_records.FindUser(userId); }
    int GetUserSeat(int userId) const { return m_records.GetUserSeat(userId); }
    int IsFriend(int userId) const { return m_records.IsFriend(userId); }
    int IsUnwelcomeUser(int userId) const { return m_records.IsUnwelcomeUser(userId); }
    int IsKnownUser(int userId) const { return m_records.IsKnownUser(userId); }
    int IsSpecialUser(int userId) const { return m_records.IsSpecialUser(userId); }
    BOOL IsUserSpectating(int userId) const { return m_records.IsUserSpectating(userId); }
    CString GetUserName(int userId) const { return m_records.GetUserName(userId); }
    CString GetUserDisplayName(int userId) const { return m_records.GetUserDisplayName(userId); }
    CString GetSeatUserName(int seat) const { return m_records.GetSeatUserName(seat); }
    CString GetSeatDisplayName(int seat) const { return m_records.GetSeatDisplayName(seat); }
    CString GetRoomName() const { return m_records.GetRoomName(); }
    CString GetLocation() const { return m_records.GetLocation(); }
    CString GetNotifyHost() const { return m_records.GetNotifyHost(); }
    int GetRoomNumber() const { return m_records.GetRoomNumber(); }
    int GetRoomFlags() const { return m_records.GetRoomFlags(); }
    int GetSeatedCount() const { return m_records.GetSeatedCount(); }
    int IsQuitForbidden() const { return m_records.IsQuitForbidden(); }

    // The communication thread, which owns the wait dialog.
    BOOL StartCommThread();
    // Asks the thread to end and waits a second for it; one that does not
    // end is terminated. Nothing when none runs.
    void StopCommThread();
    CGameCommThread* GetCommThread() const { return m_pCommThread; }
    DWORD GetCommThreadId() const;
    // Shows text in the wait dialog until the next text or hide (show
    // FALSE hides it). Nothing when the thread does not run.
    void ShowStatusText(LPCSTR text, BOOL show);
    // Shows text for seconds; FALSE when the thread does not run or the text
    // could not be posted to it.
    BOOL ShowStatusTextFor(LPCSTR text, int seconds);

    // The timed message dialog, modal: IDOK or IDCANCEL; *seconds (10 when
    // null) counts down and is written back with what was left.
    int ShowMessageDlg(LPCSTR text, LPCSTR okCaption, LPCSTR cancelCaption, int* seconds, int style,
                       int extraHeight = 0, int extraWidth = 0, BOOL singleButton = FALSE, BOOL focusOk = FALSE);

    // Folders, files and pages (every folder ends in a backslash).
    CAppPaths& GetPaths() { return m_paths; }
    const CAppPaths& GetPaths() const { return m_paths; }
    CString GetAppFolder() const { return m_paths.GetAppFolder(); }
    CString GetTempFolder() const { return m_paths.GetTempFolder(); }
    CString GetGameIniPath() const { return m_paths.GetGameIniPath(); }
    CString GetSkinIniPath() const { return m_paths.GetSkinIniPath(); }
    CString GetLobbyExePath() const { return m_paths.GetLobbyExePath(); }
    CString GetLobbyFolder() const { return m_paths.GetLobbyFolder(); }
    CString GetLobbyIniPath() const { return m_paths.GetLobbyIniPath(); }
    CString GetUserSettingsPath() const { return m_paths.GetUserSettingsPath(GetUserId()); }
    CString GetPortraitFolder() const { return m_paths.GetPortraitFolder(); }
    CString GetFaceFolder() const { return m_paths.GetFaceFolder(); }
    // The service's web root, ending in a slash: [WEB] WebRoot of the game's
    // settings, else the service's own address.
    CString GetWebRoot() const;
    CString GetSkinDownloadUrl() const { return m_paths.GetSkinDownloadUrl(GetWebRoot()); }
    CString GetAdvertUrl() const;
    // Opens an http or https page in the browser on a thread of its own,
    // saying so in the wait dialog for 20 s; the main window gets
    // WM_BROWSER_DONE when the page has been handed over.
    void OpenUrl(LPCSTR url);

protected:
    // Keeps a failure text readable before start-up gives up (the wait
    // dialog goes on painting meanwhile).
    virtual void PauseBeforeGivingUp(DWORD milliseconds);

private:
    BOOL StartOwnProgram(LPCSTR commandLine, int showCommand);

    BOOL m_bSmallScreen;
    BOOL m_bOffline = FALSE;
    BOOL m_bRelaunchOnExit = FALSE;
    int m_nServerVersionMajor = 0;
    int m_nServerVersionMinor = 0;
    int m_nVersionMajor;
    int m_nVersionMinor;
    int m_nDefaultPort;
    CString m_strAppName;
    BOOL m_bGameRunningAtDisconnection = FALSE;
    LobbyCommandLine m_fields;
    BOOL m_bResumeGame = FALSE;
    CTableRecords m_records;
    CImageList m_ilPortraits;
    CImageList m_ilSmallPortraits;
    std::map<int, int> m_spectatorPortraits;     // portrait number -> image
    CAppPaths m_paths;
    CGameCommThread* m_pCommThread = nullptr;
    HANDLE m_hCommThread = nullptr;     // our own handle of the thread, to wait on
};

// The application object as the framework's, or null.
CGameApp* GetGameApp();
