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
//       signal NAME          sets the named event NAME
//       find PID W H         names the first visible window of client PID (0:
//                            any client) whose client area is W x H
//       clickat PID W H X Y  posts a left click at client point (X, Y) to that
//                            window (move, button down, button up), as the
//                            mouse would send it; nothing else is touched
//       postto PID W H MSG WPARAM LPARAM   posts a message (decimal) to that
//                            window
//       sendid PID ID MSG WPARAM LPARAM    sends a message (decimal) to the
//                            client's window of control id ID (decimal), at
//                            any depth below its top-level windows, and logs
//                            once the window has handled it
//       shot PATH            writes the whole screen as a 24-bit BMP file
//       grab PID W H PATH    writes the client area of that window as one
//                            (its pixels as the screen shows them, read from
//                            the screen: the client should have a screen of
//                            its own)
//       usage PID            the client's handle, GDI and USER object counts
//                            as the system reports them, the same counted where
//                            the system keeps them (ProcessUsage.h), its memory
//                            and CPU times, the whole process's and each
//                            thread's (threads=TID:100ns,...)
//       paint PID W H N      times N full paints of that window (invalidated
//                            and painted before RedrawWindow returns) and N
//                            BitBlts of its client area, in alternating
//                            rounds, in microseconds (medians), and the CPU
//                            time of the window's thread per paint
//       watch PID W H X Y CW CH MS   waits up to MS milliseconds for the
//                            pixels of the client rectangle (X, Y, CW x CH) of
//                            that window to change; the click and watch lines
//                            carry tick=, the system's millisecond clock
//                            (timeGetTime), which every process shares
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
#include "ProcessUsage.h"
#include "TestLobbyLog.h"

#include <windows.h>
#include <mmsystem.h>
#include <psapi.h>
#include <winternl.h>

#include <algorithm>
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

HWND FindWindowOfSize(DWORD pid, int width, int height)
{
    HWND found = g_lobby.watcher.FindClientWindow(pid, width, height);
    RECT screen = {};
    if (found)
        GetWindowRect(found, &screen);
    DWORD owner = 0;
    DWORD thread = 0;
    if (found)
        thread = GetWindowThreadProcessId(found, &owner);
    LobbyLog("found window=%ld pid=%lu width=%d height=%d left=%ld top=%ld thread=%lu",
             static_cast<long>(reinterpret_cast<INT_PTR>(found)), owner, width, height, screen.left, screen.top,
             thread);
    return found;
}

void PostClick(DWORD pid, int width, int height, int x, int y)
{
    HWND window = g_lobby.watcher.FindClientWindow(pid, width, height);
    BOOL ok = FALSE;
    if (window)
    {
        LPARAM at = MAKELPARAM(x, y);
        ok = PostMessageA(window, WM_MOUSEMOVE, 0, at) && PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at) &&
             PostMessageA(window, WM_LBUTTONUP, 0, at);
    }
    LobbyLog("clickedat window=%ld x=%d y=%d ok=%d tick=%lu", static_cast<long>(reinterpret_cast<INT_PTR>(window)), x,
             y, ok, static_cast<unsigned long>(timeGetTime()));
}

bool WriteBitmapFile(const std::string& path, HDC dc, HBITMAP bitmap, int width, int height)
{
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    std::vector<BYTE> pixels(static_cast<size_t>(stride) * height);
    if (!GetDIBits(dc, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS))
        return false;
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    bool written = std::fwrite(&file, sizeof(file), 1, out) == 1 && std::fwrite(&info, sizeof(info), 1, out) == 1 &&
                   std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
    return std::fclose(out) == 0 && written;
}

void TakeScreenshot(const std::string& path)
{
    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BOOL copied = BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    bool ok = copied && WriteBitmapFile(path, memory, bitmap, width, height);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    LobbyLog("shot ok=%d width=%d height=%d", ok, width, height);
}

// Where a client rectangle of a window lies on the screen. The pixels of
// another process's window are read from the screen there: Wine gives no
// pixels through a DC of a window that another process draws.
POINT ScreenPoint(HWND window, int x, int y)
{
    POINT at = {x, y};
    ClientToScreen(window, &at);
    return at;
}

void GrabWindow(DWORD pid, int width, int height, const std::string& path)
{
    HWND window = g_lobby.watcher.FindClientWindow(pid, width, height);
    bool ok = false;
    if (window)
    {
        POINT at = ScreenPoint(window, 0, 0);
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BOOL copied = BitBlt(memory, 0, 0, width, height, screen, at.x, at.y, SRCCOPY);
        SelectObject(memory, old);
        ok = copied && WriteBitmapFile(path, memory, bitmap, width, height);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }
    LobbyLog("grabbed ok=%d window=%ld", ok, static_cast<long>(reinterpret_cast<INT_PTR>(window)));
}

ULONGLONG Ticks(const FILETIME& time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

struct CpuTimes
{
    bool found = false;
    ULONGLONG kernel = 0;
    ULONGLONG user = 0;
    std::string threads;    // "TID:kernel+user,..." in 100 ns, in the system's order
};

// The times of another process from the system's process list:
// GetProcessTimes is not enough, since Wine answers it with the calling
// process's own times whatever the handle names.
CpuTimes ProcessCpuTimes(DWORD pid)
{
    typedef LONG(WINAPI * QueryFn)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);
    CpuTimes result;
    QueryFn query = reinterpret_cast<QueryFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return result;
    std::vector<BYTE> buffer(256 * 1024);
    ULONG needed = 0;
    LONG status;
    while ((status = query(SystemProcessInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed)) ==
               static_cast<LONG>(0xC0000004L) &&
           buffer.size() < 64 * 1024 * 1024)
        buffer.resize(buffer.size() * 2);
    if (status < 0)
        return result;
    for (size_t at = 0; at + sizeof(SYSTEM_PROCESS_INFORMATION) <= buffer.size();)
    {
        const auto* process = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(&buffer[at]);
        if (static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(process->UniqueProcessId)) == pid)
        {
            result.found = true;
            result.kernel = static_cast<ULONGLONG>(process->KernelTime.QuadPart);
            result.user = static_cast<ULONGLONG>(process->UserTime.QuadPart);
            const auto* thread = reinterpret_cast<const SYSTEM_THREAD_INFORMATION*>(process + 1);
            const size_t end = process->NextEntryOffset ? at + process->NextEntryOffset : buffer.size();
            for (ULONG i = 0; i < process->NumberOfThreads &&
                              reinterpret_cast<const BYTE*>(thread + 1) <= buffer.data() + end;
                 ++i, ++thread)
            {
                char one[64];
                std::snprintf(one, sizeof(one), "%s%lu:%llu", result.threads.empty() ? "" : ",",
                              static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(thread->ClientId.UniqueThread)),
                              static_cast<unsigned long long>(thread->Reserved1[0].QuadPart + thread->Reserved1[1].QuadPart));
                result.threads += one;
            }
            return result;
        }
        if (!process->NextEntryOffset)
            break;
        at += process->NextEntryOffset;
    }
    return result;
}

void ReportUsage(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process || !g_lobby.watcher.IsLiveClient(pid))
    {
        if (process)
            CloseHandle(process);
        LobbyLog("usage pid=%lu ok=0", pid);
        return;
    }
    // The times first, so that counting is not charged to the client.
    CpuTimes times = ProcessCpuTimes(pid);
    CProcessUsage::Figures measured = CProcessUsage::Measure(process, pid);
    if (times.found)
    {
        measured.kernel100ns = times.kernel;
        measured.user100ns = times.user;
    }
    const std::string figures = CProcessUsage::Format(measured) + " threads=" +
                                (times.threads.empty() ? std::string("-") : times.threads);
    CloseHandle(process);
    LobbyLog("usage pid=%lu ok=1 %s", pid, figures.c_str());
}

double Microseconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

// CPU time (100 ns) of one thread of process pid so far; 0 when not known.
ULONGLONG ThreadCpuTime(DWORD pid, DWORD thread)
{
    const std::string threads = ProcessCpuTimes(pid).threads;
    const std::string key = std::to_string(thread) + ":";
    for (size_t at = 0; at < threads.size();)
    {
        const size_t comma = std::min(threads.find(',', at), threads.size());
        if (threads.compare(at, key.size(), key) == 0)
            return std::strtoull(threads.c_str() + at + key.size(), nullptr, 10);
        at = comma + 1;
    }
    return 0;
}

double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Full paints of the window (invalidated and painted before RedrawWindow
// returns) and BitBlts of its client area, in alternating rounds so that a
// change in the machine's load meets both alike: the medians of the rounds,
// in microseconds, and the CPU time that the window's thread spent on the
// paints (steadier than the clock on a busy machine).
void TimePaints(DWORD pid, int width, int height, int count)
{
    HWND window = g_lobby.watcher.FindClientWindow(pid, width, height);
    if (!window || count <= 0)
    {
        LobbyLog("painted ok=0");
        return;
    }
    const int rounds = 5;
    const int perRound = std::max(1, count / rounds);
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    HDC source = GetDC(window);
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    std::vector<double> paints, blits;
    ULONGLONG paintCpu = 0;
    for (int round = 0; round < rounds; ++round)
    {
        LARGE_INTEGER start, painted, copied;
        const ULONGLONG cpuBefore = ThreadCpuTime(pid, thread);
        QueryPerformanceCounter(&start);
        for (int i = 0; i < perRound; ++i)
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        QueryPerformanceCounter(&painted);
        paintCpu += ThreadCpuTime(pid, thread) - cpuBefore;
        for (int i = 0; i < perRound; ++i)
            BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
        GdiFlush();
        QueryPerformanceCounter(&copied);
        paints.push_back(Microseconds(start, painted) / perRound);
        blits.push_back(Microseconds(painted, copied) / perRound);
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, source);
    LobbyLog("painted ok=1 count=%d paint_us=%.1f blit_us=%.1f paint_cpu_us=%.1f", rounds * perRound,
             MedianOf(paints), MedianOf(blits), static_cast<double>(paintCpu) / 10.0 / (rounds * perRound));
}

// The pixels of a client rectangle as the screen shows them, as 32-bit rows.
std::vector<DWORD> CapturePixels(HWND window, int x, int y, int width, int height)
{
    std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
    POINT at = ScreenPoint(window, x, y);
    HDC source = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, source, at.x, at.y, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, source);
    return pixels;
}

void WatchPixels(DWORD pid, int width, int height, int x, int y, int watchWidth, int watchHeight, DWORD timeout)
{
    HWND window = g_lobby.watcher.FindClientWindow(pid, width, height);
    if (!window || watchWidth <= 0 || watchHeight <= 0 || watchWidth > width || watchHeight > height)
    {
        LobbyLog("changed ok=0 tick=%lu", static_cast<unsigned long>(timeGetTime()));
        return;
    }
    std::vector<DWORD> before = CapturePixels(window, x, y, watchWidth, watchHeight);
    LobbyLog("watching window=%ld", static_cast<long>(reinterpret_cast<INT_PTR>(window)));
    DWORD start = timeGetTime();
    bool changed = false;
    while (!changed && timeGetTime() - start < timeout)
    {
        Sleep(1);
        changed = CapturePixels(window, x, y, watchWidth, watchHeight) != before;
    }
    LobbyLog("changed ok=%d tick=%lu", changed, static_cast<unsigned long>(timeGetTime()));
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
    else if (command == "find")
    {
        unsigned long pid = 0;
        int width = 0, height = 0;
        words >> pid >> width >> height;
        FindWindowOfSize(pid, width, height);
    }
    else if (command == "clickat")
    {
        unsigned long pid = 0;
        int width = 0, height = 0, x = 0, y = 0;
        words >> pid >> width >> height >> x >> y;
        PostClick(pid, width, height, x, y);
    }
    else if (command == "postto")
    {
        unsigned long pid = 0, message = 0;
        int width = 0, height = 0;
        long long wParam = 0, lParam = 0;
        words >> pid >> width >> height >> message >> wParam >> lParam;
        HWND window = g_lobby.watcher.FindClientWindow(pid, width, height);
        BOOL posted = window && PostMessageA(window, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
        LobbyLog("postedto window=%ld message=%lu ok=%d", static_cast<long>(reinterpret_cast<INT_PTR>(window)),
                 message, posted);
    }
    else if (command == "sendid")
    {
        unsigned long pid = 0, message = 0;
        int id = 0;
        long long wParam = 0, lParam = 0;
        words >> pid >> id >> message >> wParam >> lParam;
        HWND window = g_lobby.watcher.FindClientControl(pid, id);
        DWORD_PTR result = 0;
        BOOL sent = window && SendMessageTimeoutA(window, message, static_cast<WPARAM>(wParam),
                                                  static_cast<LPARAM>(lParam), SMTO_NORMAL, SEND_TIMEOUT_MS, &result);
        LobbyLog("sentid window=%ld id=%d message=%lu ok=%d result=%ld",
                 static_cast<long>(reinterpret_cast<INT_PTR>(window)), id, message, sent, static_cast<long>(result));
    }
    else if (command == "shot")
    {
        std::string path;
        std::getline(words >> std::ws, path);
        TakeScreenshot(path);
    }
    else if (command == "grab")
    {
        unsigned long pid = 0;
        int width = 0, height = 0;
        std::string path;
        words >> pid >> width >> height;
        std::getline(words >> std::ws, path);
        GrabWindow(pid, width, height, path);
    }
    else if (command == "usage")
    {
        unsigned long pid = 0;
        words >> pid;
        ReportUsage(pid);
    }
    else if (command == "paint")
    {
        unsigned long pid = 0;
        int width = 0, height = 0, count = 0;
        words >> pid >> width >> height >> count;
        TimePaints(pid, width, height, count);
    }
    else if (command == "watch")
    {
        unsigned long pid = 0, timeout = 0;
        int width = 0, height = 0, x = 0, y = 0, watchWidth = 0, watchHeight = 0;
        words >> pid >> width >> height >> x >> y >> watchWidth >> watchHeight >> timeout;
        WatchPixels(pid, width, height, x, y, watchWidth, watchHeight, timeout);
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
    timeBeginPeriod(1);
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
