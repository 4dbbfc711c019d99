#pragma once
#include <WinTypes.h>

#include <WispUI.h>

// Messages of the library's hidden window.
const UINT WM_UI_EVENT = 0x8400;        // wParam the object's IWispBase pointer, lParam the event
const UINT WM_UI_DETACH = 0x8401;
const UINT_PTR TIMER_ID_TICK = 4627;
const UINT TICK_MS = 5;

// The library's hidden "WispWnd" window on the user-interface thread: its
// timer drives every object's timers, and the events that objects post reach
// their delegates from it, only while the object is still live. The timer
// runs only while some object has a timer running: a 5 ms timer that ticks an
// empty list would wake an idle program a hundred times a second.
class CWispHiddenWindow
{
public:
    typedef int (*ValidityFn)(const void* object);
    typedef int (*DetachFn)(wisp_ui::IWispBase* object);

    // FALSE when the class exists already: the library sets up once.
    static BOOL RegisterWindowClass();
    // Makes the window of the registered class, ties the tick to the timer
    // list and becomes the objects' event poster.
    BOOL Create(ValidityFn isValidObject, DetachFn detach = nullptr);
    void Destroy();
    HWND GetHwnd() const { return m_hWnd; }

    static const char CLASS_NAME[];

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void RunTick(bool running);
    static LRESULT PostEvent(wisp_ui::IWispBase* object, int event, int sync);

    HWND m_hWnd = nullptr;
};
