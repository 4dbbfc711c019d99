// The lobby's side of CGameApp: the command line, starting the lobby and
// the program itself, and the messages to the lobby's window.
#include "GameApp.h"

#include "FrameworkMessages.h"
#include "GameCommThread.h"
#include "LobbyExitNotice.h"
#include "NepLog.h"

#include <cstring>
#include <vector>

namespace
{
const char NOT_FROM_LOBBY[] = "该程序必须从游戏大厅中启动,是否启动游戏大厅？";
// Both sends to the lobby's window block the UI thread, so each gives up after this long when the
// lobby does not answer.
const UINT LOBBY_TIMEOUT_MS = 5000;

// CreateProcess with the application's path, a command line of its own
// (CreateProcess may write into it) and the show command; the new process's
// handles are closed at once.
BOOL StartProcess(LPCSTR path, LPCSTR commandLine, int showCommand)
{
    // An empty path, as OwnProgramPath returns when it has none, counts as a failed start.
    if (!path || path[0] == '\0')
        return FALSE;
    // The + 1 takes the terminator along, so even an empty command line gives a one-byte buffer
    // and a valid pointer.
    std::vector<char> line(commandLine, commandLine + std::strlen(commandLine) + 1);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    // Without this flag the new process's wShowWindow would be ignored.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showCommand);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessA(path, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return FALSE;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return TRUE;
}

// The program's own path, empty when it does not fit.
CString OwnProgramPath()
{
    char path[MAX_PATH];
    DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path that does not fit is cut and reported with the buffer's size, so MAX_PATH means a cut
    // path; the longest one accepted has 259 characters.
    if (length == 0 || length >= MAX_PATH)
        return CString();
    return CString(path, static_cast<int>(length));
}
}

BOOL CGameApp::ParseLobbyCommandLine()
{
    return ParseLobbyCommandLine(::GetCommandLineA());
}

BOOL CGameApp::ParseLobbyCommandLine(LPCSTR commandLine)
{
    // Parsing goes into a local, so a command line with too few fields leaves m_fields and the
    // resume flag as they were.
    LobbyCommandLine fields;
    if (SplitLobbyCommandLine(commandLine, fields) < LOBBY_MIN_FIELDS)
    {
        if (AfxMessageBox(NOT_FROM_LOBBY, MB_YESNO | MB_ICONINFORMATION) == IDYES)
            StartLobby();
        return FALSE;
    }
    m_fields = fields;
    m_bResumeGame = FALSE;
    // The default is written into the fields, so GetServerPort and the line built by RelaunchGame
    // both carry the port really used.
    if (m_fields.serverPort == 0)
        m_fields.serverPort = m_nDefaultPort;
    return TRUE;
}

HWND CGameApp::GetLobbyWindow() const
{
    // The fields hold the handle as an integer. Window handles have 32 significant bits, so
    // widening it through INT_PTR gives a usable handle in a 64-bit build too.
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(m_fields.lobbyWindow));
}

void CGameApp::StartLobby()
{
    if (!StartProcess(GetLobbyExePath(), "", SW_SHOWNORMAL))
        NepLog("starting the lobby failed");
}

BOOL CGameApp::RelaunchGame()
{
    return StartOwnProgram(FormatRelaunchLine(m_fields, GetServerPort()), SW_SHOWMAXIMIZED);
}

BOOL CGameApp::RelaunchWithArgs(LPCSTR args)
{
    // Quoted, so that a path with blanks stays the program's name.
    CString line;
    line.Format("\"%s\" %s", static_cast<LPCSTR>(OwnProgramPath()), args ? args : "");
    return StartOwnProgram(line, SW_SHOWMAXIMIZED);
}

BOOL CGameApp::StartOwnProgram(LPCSTR commandLine, int showCommand)
{
    BOOL started = StartProcess(OwnProgramPath(), commandLine, showCommand);
    if (!started)
        NepLog("starting the program again failed");
    return started;
}

LRESULT CGameApp::RegisterGameWindow(HWND window)
{
    // The communication thread gets its target first, whether or not a lobby window is still
    // there.
    if (DWORD threadId = GetCommThreadId())
        ::PostThreadMessageA(threadId, WM_COMM_SET_TARGET, reinterpret_cast<WPARAM>(window), 0);
    HWND lobby = GetLobbyWindow();
    if (!::IsWindow(lobby))
        return 0;
    DWORD_PTR answer = 0;
    // The result tells only whether the lobby handled the message in time; what it answered is
    // dropped.
    return ::SendMessageTimeoutA(lobby, WM_LOBBY_GAME_WINDOW, reinterpret_cast<WPARAM>(window), GetTable(),
                                 SMTO_NORMAL, LOBBY_TIMEOUT_MS, &answer);
}

void CGameApp::NotifyLobbyExit(HWND window)
{
    if (m_bRelaunchOnExit)
        return;
    LobbyExitNotice notice =
        MakeLobbyExitNotice(m_fields, static_cast<int32_t>(reinterpret_cast<INT_PTR>(window)), m_nServerVersionMajor,
                            m_nServerVersionMinor, m_bGameRunningAtDisconnection);
    HWND lobby = GetLobbyWindow();
    if (!::IsWindow(lobby))
        return;
    // WM_COPYDATA has to be sent, not posted: the system copies the notice into the lobby's
    // process during the call, so a local variable can hold it.
    COPYDATASTRUCT copy = {};
    copy.dwData = LobbyExitNoticeType(notice);
    copy.cbData = sizeof(notice);
    copy.lpData = &notice;
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutA(lobby, WM_COPYDATA, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(&copy),
                          SMTO_NORMAL, LOBBY_TIMEOUT_MS, &answer);
}
