#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

// What the test lobby watches of the clients it started: their processes
// (and the processes they start in turn, a relaunched client among them),
// when they end, and their wait dialogs, timed dialogs and message boxes.
class CLobbyWatcher
{
public:
    ~CLobbyWatcher();

    // A client process; process may be null (it is opened then).
    void AddProcess(DWORD pid, HANDLE process);
    // Looks at the processes and windows once and logs what changed.
    void Poll();
    // Presses button id of a client's message box; FALSE when there is none.
    BOOL PressMessageBoxButton(int id);
    // Presses button id of a client's timed dialog; FALSE when there is none.
    BOOL PressDialogButton(int id);
    // Clicks (button down and up at its corner) the visible control id of a
    // client's visible top-level window; FALSE when there is none.
    BOOL ClickControl(int id);
    // Ends every client still running.
    void EndClients();
    // The first visible window (top-level or child) of client pid, or of any
    // client when pid is 0, whose client area is width x height; null if none.
    HWND FindClientWindow(DWORD pid, int width, int height) const;
    // The first window of client pid, at any depth below its top-level
    // windows, whose control id is id (a pane of a splitter, a control of a
    // form); null if none.
    HWND FindClientControl(DWORD pid, int id) const;
    // Whether pid is a client that has not ended.
    bool IsLiveClient(DWORD pid) const;
    // The open process handle of client pid; null when there is none.
    HANDLE ClientProcess(DWORD pid) const;

private:
    enum Kind
    {
        KIND_WAIT,
        KIND_TIMED,
        KIND_MESSAGE_BOX,
    };
    struct Watched
    {
        Kind kind;
        DWORD pid;
        bool visible;
        std::string text;
        // When the latest look that saw the window shown (with text, for a
        // wait dialog) began; -1 when none did. Read before the look: the
        // window showed so at that time or later, however late the look.
        long long lastShown = -1;
    };
    struct Client
    {
        DWORD pid;
        HANDLE process;
        bool ended;
        ULONGLONG created;      // FILETIME ticks, 0 when unknown
    };

    BOOL PressButton(Kind kind, int id);
    bool IsClient(DWORD pid) const;
    const Client* FindClient(DWORD pid) const;
    // Whether pid is a child that client started, and not a process that
    // merely reuses the id of one that ended before the client began.
    static bool IsChildOf(DWORD pid, const Client& client, HANDLE& opened);
    void FindDescendants();
    void CheckEnds();
    void ScanWindows();
    void Look(HWND window, DWORD pid);
    void ForgetGoneWindows();
    static BOOL CALLBACK EachWindow(HWND window, LPARAM self);
    static BOOL CALLBACK FindControl(HWND window, LPARAM search);

    std::vector<Client> m_clients;
    std::map<HWND, Watched> m_windows;
};
