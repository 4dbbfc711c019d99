#pragma once
#include "DibSurface.h"

#include <WispUI.h>

#include <list>
#include <map>
#include <vector>

// Messages that a host window posts to itself for its mouse tracking.
const UINT WM_UI_MOUSEENTER = 0x8404;
const UINT WM_UI_MOUSELEAVE = 0x8405;

// One window that carries library objects.
struct HostWindowRecord
{
    enum MouseTracking
    {
        TRACK_NONE = 0,
        TRACK_CLIENT = 1,
        TRACK_NONCLIENT = 2,
    };

    // Newest first; a window effect (at most one) stands at the back.
    std::list<wisp_ui::IWispBase*> objects;
    WNDPROC savedProc = nullptr;
    int mouseTracking = TRACK_NONE;
    // Links under the mouse: while above 0 the window shows the hand cursor.
    int handCursors = 0;
    // The DC of a WM_PAINT that came with one: this window's next paint draws into it.
    HDC pendingPaintDc = nullptr;
    // Where the window's animations and tickers are composed at the end of a
    // paint; kept between paints, grown when needed.
    CDibSurface composition;

    wisp_ui::IWispBase* GetWindowEffect() const;
    BOOL Contains(const wisp_ui::IWispBase* object) const;

    // What the library invalidated in the operation that runs (see
    // CInvalidationBatch), forgotten at its end and at every message of the
    // window or paint.
    BOOL IsInvalidated(const RECT& rect, BOOL erase) const;
    void NoteInvalidated(const RECT& rect, BOOL erase);
    void ForgetInvalidated() { invalidated.clear(); }

    struct InvalidArea
    {
        RECT rect;
        BOOL erase;
    };
    std::vector<InvalidArea> invalidated;
};

// The windows that carry objects, each subclassed while it does. The window
// procedure hands the window's messages to its objects and tracks the mouse
// for them.
class CWispHostWindows
{
public:
    // The window's record; NULL without one or once the handle is no window.
    HostWindowRecord* Find(HWND window);
    // A new record subclasses the window; NULL when that is refused.
    HostWindowRecord* FindOrAdd(HWND window);
    // Puts every window's own procedure back where ours is still in place and
    // forgets the windows.
    void RestoreAll();
    void ForgetAllInvalidated();
    BOOL IsEmpty() const { return m_records.empty(); }

    static LRESULT CALLBACK HostWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // FALSE when someone subclassed the window over us: then ours stays in
    // the chain and goes on passing messages through.
    static BOOL Unsubclass(HWND window, const HostWindowRecord& record);
    static int DispatchToObjects(const HostWindowRecord& record, HWND window, UINT message, WPARAM wParam,
                                 LPARAM lParam);
    static void TrackMouse(HostWindowRecord& record, HWND window, UINT message);
    static BOOL SetHandCursor(const HostWindowRecord& record, UINT message, LPARAM lParam);

    std::map<HWND, HostWindowRecord> m_records;
};
