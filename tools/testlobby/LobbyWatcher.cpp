/*
 * Follows a group of client processes and logs their descendants, dialogs and exits. AddProcess
 * puts a process into m_clients, and each Poll then adds descendants, scans dialogs and checks for
 * exits. m_windows remembers the dialogs seen so far; the Press methods work from it, so they
 * reach a dialog only after a scan has recorded it. The Find methods and ClickControl walk the
 * windows that exist at the time of the call.
 */
#include "LobbyWatcher.h"

#include "TestLobbyLog.h"

#include <tlhelp32.h>

#include <cstring>

namespace
{
const int WAIT_TEXT_ID = 1009;
const int WAIT_BAR_ID = 1008;
const int TIMED_TEXT_ID = 1010;
const int TIMED_COUNT_ID = 1011;
// The text of a message box.
const int MESSAGE_BOX_TEXT_ID = 0xFFFF;

// A null window gives an empty string, and text beyond 1023 characters is cut off.
std::string TextOf(HWND window)
{
    char text[1024] = "";
    if (window)
        GetWindowTextA(window, text, sizeof(text));
    return text;
}

std::string Hex(const std::string& text)
{
    return LobbyHex(text.data(), text.size());
}

// #32770 is the system's window class for dialogs, message boxes included.
bool IsDialog(HWND window)
{
    char name[32] = "";
    GetClassNameA(window, name, sizeof(name));
    return std::strcmp(name, "#32770") == 0;
}

// The first static text of a message box, when the box has no 0xFFFF control.
BOOL CALLBACK FindStaticText(HWND child, LPARAM found)
{
    char name[32] = "";
    GetClassNameA(child, name, sizeof(name));
    std::string* text = reinterpret_cast<std::string*>(found);
    // A static control without text leaves the string empty, so the next one gets its turn; once
    // it is filled, later ones change nothing.
    if (_stricmp(name, "Static") == 0 && text->empty())
        *text = TextOf(child);
    return TRUE;
}

// The start time in units of 100 nanoseconds, or 0 when it cannot be read. IsChildOf takes 0 as
// unknown.
ULONGLONG CreationTime(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    if (!process || !GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// SYNCHRONIZE is for the waits, the query right for start times and exit codes, and the last one
// for EndClients.
const DWORD CLIENT_ACCESS = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE;

std::string MessageBoxText(HWND box)
{
    if (HWND text = GetDlgItem(box, MESSAGE_BOX_TEXT_ID))
        return TextOf(text);
    std::string found;
    EnumChildWindows(box, FindStaticText, reinterpret_cast<LPARAM>(&found));
    return found;
}
}

CLobbyWatcher::~CLobbyWatcher()
{
    for (Client& client : m_clients)
    {
        if (client.process)
            CloseHandle(client.process);
    }
}

const CLobbyWatcher::Client* CLobbyWatcher::FindClient(DWORD pid) const
{
    for (const Client& client : m_clients)
    {
        if (client.pid == pid)
            return &client;
    }
    return nullptr;
}

bool CLobbyWatcher::IsClient(DWORD pid) const
{
    return FindClient(pid) != nullptr;
}

// Windows keeps a parent's id in the process entry after that parent has ended, and ids are
// reused, so a matching id is not enough. A process started at 300 cannot be the child of a client
// started at 500 and is refused, as is one whose times are unknown. On true the caller owns
// opened; on false it is null.
bool CLobbyWatcher::IsChildOf(DWORD pid, const Client& client, HANDLE& opened)
{
    opened = OpenProcess(CLIENT_ACCESS, FALSE, pid);
    ULONGLONG created = CreationTime(opened);
    if (opened && client.created != 0 && created >= client.created)
        return true;
    if (opened)
        CloseHandle(opened);
    opened = nullptr;
    return false;
}

// Takes over the process handle in every case: it is stored, or closed at once for pid 0 or a
// known client.
void CLobbyWatcher::AddProcess(DWORD pid, HANDLE process)
{
    if (pid == 0 || IsClient(pid))
    {
        if (process)
            CloseHandle(process);
        return;
    }
    // If this fails too, the client is kept with a null handle: its windows are still watched, but
    // its exit is not logged and no children are accepted for it.
    if (!process)
        process = OpenProcess(CLIENT_ACCESS, FALSE, pid);
    m_clients.push_back({pid, process, false, CreationTime(process)});
}

void CLobbyWatcher::Poll()
{
    // Comes first so that the dialogs of a child found now are scanned in the same round.
    FindDescendants();
    ScanWindows();
    CheckEnds();
}

void CLobbyWatcher::FindDescendants()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    {
        // Clients that have ended still count as parents, since their entries stay. A grandchild
        // listed before its parent is picked up by a later poll.
        const Client* parent = FindClient(entry.th32ParentProcessID);
        HANDLE opened = nullptr;
        if (!parent || IsClient(entry.th32ProcessID) || !IsChildOf(entry.th32ProcessID, *parent, opened))
            continue;
        // parent points into m_clients, which this call can grow, so the log line takes the
        // parent's id from entry.
        AddProcess(entry.th32ProcessID, opened);
        LobbyLog("child pid=%lu parent=%lu", entry.th32ProcessID, entry.th32ParentProcessID);
    }
    CloseHandle(snapshot);
}

void CLobbyWatcher::CheckEnds()
{
    for (Client& client : m_clients)
    {
        // A wait of 0 only asks whether the process has ended. The ended flag keeps an exit from
        // being logged twice.
        if (client.ended || !client.process || WaitForSingleObject(client.process, 0) != WAIT_OBJECT_0)
            continue;
        DWORD code = 0;
        GetExitCodeProcess(client.process, &code);
        // The handle stays open, which keeps Windows from giving this pid to another process while
        // the client is listed.
        client.ended = true;
        LobbyLog("exit pid=%lu code=%lu", client.pid, code);
    }
}

BOOL CALLBACK CLobbyWatcher::EachWindow(HWND window, LPARAM self)
{
    CLobbyWatcher* watcher = reinterpret_cast<CLobbyWatcher*>(self);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (watcher->IsClient(pid) && IsDialog(window))
        watcher->Look(window, pid);
    return TRUE;
}

void CLobbyWatcher::ScanWindows()
{
    EnumWindows(EachWindow, reinterpret_cast<LPARAM>(this));
    ForgetGoneWindows();
}

// Tells three kinds of dialog apart by their control ids. A wait dialog is compared with its last
// state at every look, because it can hide, return and change its text. The others are logged
// once, when first seen visible, and a dialog that fits neither id pair is taken for a message
// box.
void CLobbyWatcher::Look(HWND window, DWORD pid)
{
    long long began = LobbyLogNow();
    bool visible = IsWindowVisible(window) != FALSE;
    auto found = m_windows.find(window);
    if (GetDlgItem(window, WAIT_TEXT_ID) && GetDlgItem(window, WAIT_BAR_ID))
    {
        std::string text = TextOf(GetDlgItem(window, WAIT_TEXT_ID));
        // Entered as hidden, so that the comparison below logs the first visible look as a show
        // and a dialog that starts hidden logs nothing.
        if (found == m_windows.end())
            found = m_windows.emplace(window, Watched{KIND_WAIT, pid, false, std::string()}).first;
        Watched& seen = found->second;
        // A change says when the look that last saw what went before began,
        // so that tests can tell how long it surely stayed.
        if (visible && (!seen.visible || text != seen.text))
            LobbyLog("status pid=%lu show text=%s last=%lld", pid, Hex(text).c_str(), seen.lastShown);
        else if (!visible && seen.visible)
            LobbyLog("status pid=%lu hide last=%lld", pid, seen.lastShown);
        // Stored only after the comparison. If looks begin at 100, 150 and 200 and the text turns
        // from A to B before the third, that look logs B with last=150 and then stores 200.
        seen.visible = visible;
        seen.text = text;
        seen.lastShown = visible ? began : -1;
        return;
    }
    if (found != m_windows.end())
    {
        // Only the time moves on, for the line that ForgetGoneWindows logs.
        if (visible)
            found->second.lastShown = began;
        return;
    }
    // Not recorded yet, so a later scan can still log it once it shows.
    if (!visible)
        return;
    std::string caption = TextOf(window);
    if (GetDlgItem(window, TIMED_TEXT_ID) && GetDlgItem(window, TIMED_COUNT_ID))
    {
        std::string text = TextOf(GetDlgItem(window, TIMED_TEXT_ID));
        m_windows.emplace(window, Watched{KIND_TIMED, pid, true, text, began});
        LobbyLog("dialog pid=%lu caption=%s text=%s count=%s", pid, Hex(caption).c_str(), Hex(text).c_str(),
                 Hex(TextOf(GetDlgItem(window, TIMED_COUNT_ID))).c_str());
        return;
    }
    std::string text = MessageBoxText(window);
    m_windows.emplace(window, Watched{KIND_MESSAGE_BOX, pid, true, text, began});
    LobbyLog("msgbox pid=%lu caption=%s text=%s", pid, Hex(caption).c_str(), Hex(text).c_str());
}

void CLobbyWatcher::ForgetGoneWindows()
{
    // Indexed by the Kind value, so the names have to keep the enum's order.
    static const char* const KIND_NAMES[] = {"status", "dialog", "msgbox"};
    for (auto it = m_windows.begin(); it != m_windows.end();)
    {
        // A hidden window still exists and stays in the map; only a destroyed one is logged as
        // gone.
        if (IsWindow(it->first))
        {
            ++it;
            continue;
        }
        LobbyLog("%s pid=%lu gone last=%lld", KIND_NAMES[it->second.kind], it->second.pid, it->second.lastShown);
        it = m_windows.erase(it);
    }
}

BOOL CLobbyWatcher::PressMessageBoxButton(int id)
{
    return PressButton(KIND_MESSAGE_BOX, id);
}

BOOL CLobbyWatcher::PressDialogButton(int id)
{
    return PressButton(KIND_TIMED, id);
}

// Presses the button in the first recorded window of this kind that has a control with the id. The
// entry stays until the window is gone, so a second call before then can press the same button
// again.
BOOL CLobbyWatcher::PressButton(Kind kind, int id)
{
    for (const auto& entry : m_windows)
    {
        if (entry.second.kind != kind || !IsWindow(entry.first) || !GetDlgItem(entry.first, id))
            continue;
        // The message a button sends its parent when clicked. It is posted, so TRUE means that it
        // was queued, not that the dialog has closed.
        PostMessageA(entry.first, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(entry.first, id)));
        LobbyLog("answered pid=%lu button=%d", entry.second.pid, id);
        return TRUE;
    }
    return FALSE;
}

namespace
{
// Carried through both window walks as their LPARAM. A pid of 0 accepts any live client, and found
// stays null until a window fits.
struct SizeSearch
{
    const CLobbyWatcher* watcher;
    DWORD pid;
    int width;
    int height;
    HWND found;
};

// Measures the area inside borders and caption, so callers pass the client size, not the outer
// size.
bool HasClientSize(HWND window, int width, int height)
{
    RECT client = {};
    return IsWindowVisible(window) && GetClientRect(window, &client) && client.right - client.left == width &&
           client.bottom - client.top == height;
}

BOOL CALLBACK EachChildOfSize(HWND child, LPARAM param)
{
    SizeSearch* search = reinterpret_cast<SizeSearch*>(param);
    if (!HasClientSize(child, search->width, search->height))
        return TRUE;
    search->found = child;
    return FALSE;
}

BOOL CALLBACK EachTopOfSize(HWND window, LPARAM param)
{
    SizeSearch* search = reinterpret_cast<SizeSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (!search->watcher->IsLiveClient(pid) || (search->pid != 0 && pid != search->pid) ||
        !IsWindowVisible(window))
        return TRUE;
    // The top-level window is tried before the windows inside it. Returning FALSE once something
    // is found ends the outer walk too.
    if (HasClientSize(window, search->width, search->height))
        search->found = window;
    else
        EnumChildWindows(window, EachChildOfSize, param);
    return search->found == nullptr;
}
}

namespace
{
struct IdSearch
{
    const CLobbyWatcher* watcher;
    DWORD pid;
    int id;
    HWND found;
};

BOOL CALLBACK EachChildWithId(HWND window, LPARAM param)
{
    IdSearch* search = reinterpret_cast<IdSearch*>(param);
    if (GetDlgCtrlID(window) == search->id)
        search->found = window;
    return search->found == nullptr;
}

BOOL CALLBACK EachTopWithId(HWND window, LPARAM param)
{
    IdSearch* search = reinterpret_cast<IdSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // Unlike in the size search, a pid of 0 matches no client here. The walk covers nested
    // children at any depth and does not ask whether they are visible.
    if (pid == search->pid && search->watcher->IsLiveClient(pid))
        EnumChildWindows(window, EachChildWithId, param);
    return search->found == nullptr;
}
}

HWND CLobbyWatcher::FindClientControl(DWORD pid, int id) const
{
    IdSearch search = {this, pid, id, nullptr};
    EnumWindows(EachTopWithId, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Goes by the ended flag, so a process that has just exited counts as live until CheckEnds sees
// it.
bool CLobbyWatcher::IsLiveClient(DWORD pid) const
{
    const Client* client = FindClient(pid);
    return client && !client->ended;
}

// The handle still belongs to the watcher, whose destructor closes it, so callers must not. It is
// null for an unknown pid or a process that could not be opened.
HANDLE CLobbyWatcher::ClientProcess(DWORD pid) const
{
    const Client* client = FindClient(pid);
    return client ? client->process : nullptr;
}

HWND CLobbyWatcher::FindClientWindow(DWORD pid, int width, int height) const
{
    SizeSearch search = {this, pid, width, height, nullptr};
    EnumWindows(EachTopOfSize, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void CLobbyWatcher::EndClients()
{
    for (Client& client : m_clients)
    {
        if (client.ended || !client.process || WaitForSingleObject(client.process, 0) == WAIT_OBJECT_0)
            continue;
        // The ended flag is left alone, so a later CheckEnds still logs the exit, with code 99 if
        // this call ended the process.
        TerminateProcess(client.process, 99);
        LobbyLog("ended pid=%lu", client.pid);
    }
}

namespace
{
struct ControlSearch
{
    const CLobbyWatcher* watcher;
    int id;
    HWND control;
};
}

BOOL CALLBACK CLobbyWatcher::FindControl(HWND window, LPARAM lParam)
{
    ControlSearch* found = reinterpret_cast<ControlSearch*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (!IsWindowVisible(window) || !found->watcher->IsClient(pid))
        return TRUE;
    // GetDlgItem looks at direct children only. A window whose control is missing or hidden is
    // passed over, and the walk goes on to the next.
    HWND control = GetDlgItem(window, found->id);
    if (!control || !IsWindowVisible(control))
        return TRUE;
    found->control = control;
    return FALSE;
}

BOOL CLobbyWatcher::ClickControl(int id)
{
    ControlSearch search = {this, id, nullptr};
    EnumWindows(FindControl, reinterpret_cast<LPARAM>(&search));
    if (!search.control)
        return FALSE;
    // A press and release at (2, 2) inside the control, without moving the real mouse. Both are
    // sent, so the call returns only after the client has handled them.
    SendMessageA(search.control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageA(search.control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    return TRUE;
}
