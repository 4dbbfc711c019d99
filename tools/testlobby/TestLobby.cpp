// The test lobby: plays the service's lobby for the client's tests. It owns
// a window, names itself as the lobby in the system folder's vemo.ini,
// starts the client with CreateProcess and a field line of the test's,
// answers and records what the client sends it, sends the client the
// lobby's WM_COPYDATA payloads (made and enciphered by the tests), and
// watches the windows of the clients it started. Everything it receives or
// sees goes to its log and to standard output, one line each, stamped with
// milliseconds since it started. What it does to a client (started, sent,
// posted, signalled) also says at=MS, the clock read before it acted: the
// client cannot have seen it earlier. A wait dialog's changes say last=MS,
// when the last look that still saw it as it was began.
//
//   testlobby.exe --log FILE --client PATH     driven over standard input:
//       start HEX            starts the client with the bytes of HEX as its
//                            whole command line, on this desktop
//       send TYPE HEX [FROM] WM_COPYDATA of TYPE with the bytes of HEX to the
//                            game window that registered last; FROM (decimal)
//                            names another sending window than the lobby's
//       post MSG WPARAM LPARAM   posts a message to that window (decimal)
//       answer yes|no|ok|cancel  presses that button of a client's message box
//       press ok|cancel      presses that button of a client's timed dialog
//       click ID             clicks control ID of a client's visible window
//       signal NAME          sets the named (manual-reset) event NAME, made
//                            here when the client has not made it yet
//       vanish               destroys the lobby's window (the lobby keeps
//                            watching with a new one), then logs "vanished"
//       poll                 looks at the clients' windows at once, then logs "polled"
//       quit                 ends the clients still running, then itself
//   testlobby.exe            (without those arguments, as the client starts
//                            the lobby) adds "lobby started" and its command
//                            line to the file that RUVO_LOBBY_STARTED names,
//                            and ends.
#include "LobbyWatcher.h"
#include "TestLobbyLog.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const char WINDOW_CLASS[] = "RuvoTestLobby";
const UINT WM_LOBBY_GAME_WINDOW = 0x9105;
const UINT WM_LOBBY_RELAY = 0x9107;
const UINT WM_LOBBY_SHOW_USER = 0x9108;
const UINT WM_CONTROL_LINE = WM_APP + 1;     // lParam: a new std::string
const UINT_PTR WATCH_TIMER = 1;
const UINT WATCH_PERIOD_MS = 25;
const UINT SEND_TIMEOUT_MS = 5000;

struct Lobby
{
    HWND window = nullptr;
    std::string clientPath;
    std::string desktop;
    HWND gameWindow = nullptr;
    CLobbyWatcher watcher;
    bool vanishing = false;
    std::vector<HANDLE> signals;    // the events "signal" set, open until the end
};
Lobby g_lobby;

std::vector<BYTE> FromHex(const std::string& hex)
{
    std::vector<BYTE> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    return bytes;
}

std::string OwnPath()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

std::string DesktopName()
{
    char name[256] = "";
    DWORD needed = 0;
    GetUserObjectInformationA(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, name, sizeof(name), &needed);
    return name;
}

// The client looks for the lobby's program here; written only when it
// differs, so that lobbies of tests running side by side do not rewrite it.
void NameItselfInVemoIni()
{
    char system[MAX_PATH] = "";
    GetSystemDirectoryA(system, MAX_PATH);
    std::string ini = std::string(system) + "\\vemo.ini";
    std::string own = OwnPath();
    char current[MAX_PATH] = "";
    GetPrivateProfileStringA("SYSTEM", "ExePath", "", current, MAX_PATH, ini.c_str());
    if (own != current)
        WritePrivateProfileStringA("SYSTEM", "ExePath", own.c_str(), ini.c_str());
}

void Answer(const std::string& text)
{
    std::string line = text + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void StartClient(const std::string& hex)
{
    std::vector<BYTE> bytes = FromHex(hex);
    std::vector<char> commandLine(bytes.begin(), bytes.end());
    commandLine.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    std::vector<char> desktop(g_lobby.desktop.begin(), g_lobby.desktop.end());
    desktop.push_back('\0');
    startup.lpDesktop = desktop.data();
    PROCESS_INFORMATION process = {};
    long long at = LobbyLogNow();
    if (!CreateProcessA(g_lobby.clientPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
    {
        LobbyLog("start_failed error=%lu", GetLastError());
        return;
    }
    CloseHandle(process.hThread);
    g_lobby.watcher.AddProcess(process.dwProcessId, process.hProcess);
    LobbyLog("started pid=%lu at=%lld", process.dwProcessId, at);
}

void SendPayload(ULONG_PTR type, const std::string& hex, HWND sender)
{
    std::vector<BYTE> bytes = FromHex(hex);
    COPYDATASTRUCT copy = {};
    copy.dwData = type;
    copy.cbData = static_cast<DWORD>(bytes.size());
    copy.lpData = bytes.empty() ? nullptr : bytes.data();
    DWORD_PTR result = 0;
    long long at = LobbyLogNow();
    LRESULT sent = SendMessageTimeoutA(g_lobby.gameWindow, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                                       reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, SEND_TIMEOUT_MS, &result);
    LobbyLog("sent type=%lu size=%lu delivered=%d result=%ld at=%lld", static_cast<unsigned long>(type),
             static_cast<unsigned long>(bytes.size()), sent != 0, static_cast<long>(result), at);
}

// The client makes the event only when it reaches the point it waits at,
// which may come after what the test saw of it; so the event is made here
// when it does not exist yet, and kept until the lobby ends, so that it is
// still set when the client opens it.
void Signal(const std::string& name)
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    if (!event)
    {
        LobbyLog("signal_failed name=%s error=%lu", name.c_str(), GetLastError());
        return;
    }
    bool made = GetLastError() != ERROR_ALREADY_EXISTS;
    long long at = LobbyLogNow();
    SetEvent(event);
    g_lobby.signals.push_back(event);
    LobbyLog("signalled name=%s%s at=%lld", name.c_str(), made ? " early" : "", at);
}

HWND CreateLobbyWindow();

// The lobby's window goes as when the lobby ends, while this process stays
// to watch what the clients do about it.
void VanishWindow()
{
    HWND old = g_lobby.window;
    g_lobby.vanishing = true;
    DestroyWindow(old);
    g_lobby.vanishing = false;
    g_lobby.window = CreateLobbyWindow();
    if (g_lobby.window)
        SetTimer(g_lobby.window, WATCH_TIMER, WATCH_PERIOD_MS, nullptr);
    LobbyLog("vanished old=%ld window=%ld", static_cast<long>(reinterpret_cast<INT_PTR>(old)),
             static_cast<long>(reinterpret_cast<INT_PTR>(g_lobby.window)));
}

void RunCommand(const std::string& line)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "start")
    {
        std::string hex;
        words >> hex;
        StartClient(hex);
    }
    else if (command == "send")
    {
        unsigned long type = 0;
        std::string hex;
        words >> type >> hex;
        long long from = 0;
        HWND sender = words >> from ? reinterpret_cast<HWND>(static_cast<INT_PTR>(from)) : g_lobby.window;
        SendPayload(type, hex, sender);
    }
    else if (command == "post")
    {
        unsigned long message = 0;
        long long wParam = 0, lParam = 0;
        words >> message >> wParam >> lParam;
        long long at = LobbyLogNow();
        BOOL posted = PostMessageA(g_lobby.gameWindow, message, static_cast<WPARAM>(wParam),
                                   static_cast<LPARAM>(lParam));
        LobbyLog("posted message=%lu ok=%d at=%lld", message, posted, at);
    }
    else if (command == "answer")
    {
        std::string button;
        words >> button;
        int id = button == "yes" ? IDYES : button == "no" ? IDNO : button == "ok" ? IDOK : IDCANCEL;
        if (!g_lobby.watcher.PressMessageBoxButton(id))
            LobbyLog("answer_failed button=%s", button.c_str());
    }
    else if (command == "press")
    {
        std::string button;
        words >> button;
        if (!g_lobby.watcher.PressDialogButton(button == "ok" ? IDOK : IDCANCEL))
            LobbyLog("press_failed button=%s", button.c_str());
    }
    else if (command == "vanish")
    {
        VanishWindow();
    }
    else if (command == "click")
    {
        int id = 0;
        words >> id;
        LobbyLog("clicked id=%d ok=%d", id, g_lobby.watcher.ClickControl(id));
    }
    else if (command == "signal")
    {
        std::string name;
        words >> name;
        Signal(name);
    }
    else if (command == "poll")
    {
        // Brings the watched windows' events up to date before the answer,
        // so a test can ask for the state of windows that came and went
        // between two timer polls.
        g_lobby.watcher.Poll();
        LobbyLog("polled");
    }
    else if (command == "quit")
    {
        g_lobby.watcher.EndClients();
        LobbyLog("bye");
        DestroyWindow(g_lobby.window);
    }
    else if (!command.empty())
    {
        LobbyLog("unknown command=%s", command.c_str());
    }
}

std::string HexOfText(HWND window)
{
    char text[512] = "";
    GetWindowTextA(window, text, sizeof(text));
    return LobbyHex(text, std::strlen(text));
}

LRESULT CALLBACK LobbyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_LOBBY_GAME_WINDOW:
    {
        HWND game = reinterpret_cast<HWND>(wParam);
        DWORD pid = 0;
        GetWindowThreadProcessId(game, &pid);
        g_lobby.gameWindow = game;
        g_lobby.watcher.AddProcess(pid, nullptr);
        LobbyLog("game_window wparam=%ld lparam=%ld pid=%lu caption=%s", static_cast<long>(wParam),
                 static_cast<long>(lParam), pid, HexOfText(game).c_str());
        return 1;
    }
    case WM_LOBBY_RELAY:
        LobbyLog("relay wparam=%ld lparam=%ld", static_cast<long>(wParam), static_cast<long>(lParam));
        return 0;
    case WM_LOBBY_SHOW_USER:
        LobbyLog("show_user wparam=%ld lparam=%ld", static_cast<long>(wParam), static_cast<long>(lParam));
        return 0;
    case WM_COPYDATA:
    {
        const COPYDATASTRUCT* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        LobbyLog("copydata from=%ld type=%lu size=%lu data=%s", static_cast<long>(wParam),
                 static_cast<unsigned long>(copy->dwData), static_cast<unsigned long>(copy->cbData),
                 LobbyHex(copy->lpData, copy->cbData).c_str());
        return TRUE;
    }
    case WM_CONTROL_LINE:
    {
        std::string* line = reinterpret_cast<std::string*>(lParam);
        RunCommand(*line);
        delete line;
        return 0;
    }
    case WM_TIMER:
        if (wParam == WATCH_TIMER)
            g_lobby.watcher.Poll();
        return 0;
    case WM_DESTROY:
        if (!g_lobby.vanishing)
            PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Reads the control lines and hands each to the window; the end of the
// input is a quit.
DWORD WINAPI ReadControl(LPVOID)
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::string pending;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(input, buffer, sizeof(buffer), &got, nullptr) && got > 0)
    {
        pending.append(buffer, got);
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos)
        {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            PostMessageA(g_lobby.window, WM_CONTROL_LINE, 0, reinterpret_cast<LPARAM>(new std::string(line)));
        }
    }
    PostMessageA(g_lobby.window, WM_CONTROL_LINE, 0, reinterpret_cast<LPARAM>(new std::string("quit")));
    return 0;
}

// Started by the client, as the real lobby would be: leave a mark and end.
int MarkStarted()
{
    const char* file = std::getenv("RUVO_LOBBY_STARTED");
    if (file && file[0] != '\0')
    {
        FILE* out = std::fopen(file, "ab");
        if (out)
        {
            const char* commandLine = GetCommandLineA();
            std::fprintf(out, "lobby started pid=%lu command=%s\n", GetCurrentProcessId(),
                         LobbyHex(commandLine, std::strlen(commandLine)).c_str());
            std::fclose(out);
        }
    }
    return 0;
}

HWND CreateLobbyWindow()
{
    return CreateWindowExA(0, WINDOW_CLASS, "test lobby", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

std::string Argument(int argc, char** argv, const char* name)
{
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    }
    return std::string();
}
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    std::string logPath = Argument(__argc, __argv, "--log");
    g_lobby.clientPath = Argument(__argc, __argv, "--client");
    // Without its arguments it was started as the client starts the lobby.
    if (logPath.empty() || g_lobby.clientPath.empty())
        return MarkStarted();
    LobbyLogOpen(logPath.c_str(), Answer);
    g_lobby.desktop = DesktopName();
    NameItselfInVemoIni();

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = LobbyProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = WINDOW_CLASS;
    RegisterClassA(&windowClass);
    g_lobby.window = CreateLobbyWindow();
    if (!g_lobby.window)
        return 3;
    SetTimer(g_lobby.window, WATCH_TIMER, WATCH_PERIOD_MS, nullptr);
    LobbyLog("ready window=%ld pid=%lu desktop=%s screen=%d", static_cast<long>(reinterpret_cast<INT_PTR>(g_lobby.window)),
             GetCurrentProcessId(), g_lobby.desktop.c_str(), GetSystemMetrics(SM_CXSCREEN));
    HANDLE reader = CreateThread(nullptr, 0, ReadControl, nullptr, 0, nullptr);
    if (reader)
        CloseHandle(reader);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    LobbyLogClose();
    return 0;
}
