/*
 * Runs the hidden window through which the library gets its clock and its deferred events. The
 * timer list reports when it becomes busy or idle, and RunTick starts or stops the window's timer
 * to match. Objects post events as messages, which WindowProc passes to DeliverEvent and on to the
 * object's delegate. The window handle and two callbacks are kept in globals because the static
 * functions have no instance to ask.
 */
#include "WispHiddenWindow.h"

#include "WispBaseData.h"
#include "WispTimerList.h"

const char CWispHiddenWindow::CLASS_NAME[] = "WispWnd";

namespace
{
HWND g_hEventWindow = nullptr;
CWispHiddenWindow::ValidityFn g_pfnIsValid = nullptr;
CWispHiddenWindow::DetachFn g_pfnDetach = nullptr;

void DeliverEvent(WPARAM wParam, LPARAM lParam)
{
    wisp_ui::IWispBase* object = reinterpret_cast<wisp_ui::IWispBase*>(wParam);
    // This check must come before the cast below, which reads the object's memory.
    if (!g_pfnIsValid || !g_pfnIsValid(object))
        return;     // released since the event was posted
    if (IWispBaseData* data = dynamic_cast<IWispBaseData*>(object))
        data->FireEvent(static_cast<int>(lParam));
}
}

BOOL CWispHiddenWindow::RegisterWindowClass()
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = CLASS_NAME;
    return RegisterClassExA(&windowClass) != 0;
}

BOOL CWispHiddenWindow::Create(ValidityFn isValidObject, DetachFn detach)
{
    m_hWnd = CreateWindowExA(0, CLASS_NAME, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!m_hWnd)
        return FALSE;
    g_hEventWindow = m_hWnd;
    g_pfnIsValid = isValidObject;
    g_pfnDetach = detach;
    SetWispEventPoster(PostEvent);
    WispTimerList().SetActivityHandler(RunTick);
    // Catches up with timers that were started before this window existed.
    RunTick(WispTimerList().Count() != 0);
    return TRUE;
}

void CWispHiddenWindow::Destroy()
{
    // The poster and the activity handler go first, so nothing reaches for the window while it is
    // torn down. The class can only be unregistered once its window is gone.
    if (!m_hWnd)
        return;
    SetWispEventPoster(nullptr);
    WispTimerList().SetActivityHandler(nullptr);
    KillTimer(m_hWnd, TIMER_ID_TICK);
    DestroyWindow(m_hWnd);
    UnregisterClassA(CLASS_NAME, nullptr);
    g_hEventWindow = nullptr;
    g_pfnIsValid = nullptr;
    g_pfnDetach = nullptr;
    m_hWnd = nullptr;
}

void CWispHiddenWindow::RunTick(bool running)
{
    if (!g_hEventWindow)
        return;
    if (running)
        SetTimer(g_hEventWindow, TIMER_ID_TICK, TICK_MS, nullptr);
    else
        KillTimer(g_hEventWindow, TIMER_ID_TICK);
}

LRESULT CWispHiddenWindow::PostEvent(wisp_ui::IWispBase* object, int event, int sync)
{
    WPARAM wParam = reinterpret_cast<WPARAM>(object);
    if (sync)
        return SendMessageA(g_hEventWindow, WM_UI_EVENT, wParam, event);
    return PostMessageA(g_hEventWindow, WM_UI_EVENT, wParam, event);
}

LRESULT CALLBACK CWispHiddenWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == TIMER_ID_TICK)
        WispTimerList().TickAll();
    else if (message == WM_UI_EVENT)
        DeliverEvent(wParam, lParam);
    else if (message == WM_UI_DETACH && g_pfnDetach)
        g_pfnDetach(reinterpret_cast<wisp_ui::IWispBase*>(wParam));
    // Also reached after a handled message, so a sent event returns this result and not the
    // delegate's.
    return DefWindowProcA(window, message, wParam, lParam);
}
