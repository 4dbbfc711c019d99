// The popups that a window effect owns: made or adopted, moved, shown and
// destroyed with the host window.
#include "WispWndEffect.h"

#include "WispFactory.h"
#include "WispPaintHooks.h"

#include <algorithm>

namespace
{
// Turns windows created or adopted for the host into popups owned by it and keeps them in step
// with it. Creation and adoption both subclass the popup, list it in m_children and may attach an
// effect of its own. From then on MoveChildren, ShowChildren and DestroyChildren work through that
// list, while ChildWndProc passes system commands to the host and takes a popup off the list as it
// dies.
const char CHILD_PROC_PROP[] = "ChildProc";
}

// Only a window asked for with WS_CHILD is converted, subclassed and listed. One asked for as a
// popup is owned by the host but stays out of m_children, so it neither moves nor shows with it;
// the help windows made by CreateHelpWindow count on that.
HWND CWispWndEffect::CreateChildWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                                       int height, int effectMode)
{
    if (!IsAttached())
        return nullptr;
    const HWND host = GetHostWindow();
    const BOOL converted = (style & WS_CHILD) != 0;
    if (converted)
    {
        POINT at = {x, y};
        ClientToScreen(host, &at);
        x = at.x;
        y = at.y;
        style = (style & ~WS_CHILD) | WS_POPUP;
    }
    const HWND window = CreateWindowExA(0, className, windowName, style, x, y, width, height, host, nullptr, nullptr,
                                        nullptr);
    if (!window)
        return nullptr;
    if (converted)
    {
        SubclassChild(window);
        m_children.push_back(window);
    }
    AttachChildEffect(window, effectMode);
    return window;
}

// GetParent gives the parent of a child and the owner of a popup, so both kinds pass the test.
// Adopting a listed window again succeeds and changes nothing.
int CWispWndEffect::AdoptChildWindow(HWND child, int effectMode)
{
    if (!IsAttached() || !child || GetParent(child) != GetHostWindow())
        return 0;
    if (std::find(m_children.begin(), m_children.end(), child) != m_children.end())
        return 1;
    const HWND host = GetHostWindow();
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if (style & WS_CHILD)
    {
        // A popup in name only would stay inside the host: it becomes a real
        // top-level window owned by the host, where it was on the screen.
        RECT at = {};
        // Read before SetParent, because afterwards the old child coordinates would count from the
        // screen's corner.
        CWispPaintHooks::RealGetWindowRect(child, &at);
        SetWindowLongA(child, GWL_STYLE, (style & ~WS_CHILD) | WS_POPUP);
        SetParent(child, nullptr);
        // ChildWndProc finds the effect through GW_OWNER, so the owner has to be set again once
        // the parent is gone.
        SetWindowLongPtrA(child, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(host));
        SetWindowPos(child, nullptr, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SubclassChild(child);
    m_children.push_back(child);
    AttachChildEffect(child, effectMode);
    return 1;
}

void CWispWndEffect::SubclassChild(HWND child)
{
    if (GetPropA(child, CHILD_PROC_PROP))
        return;     // ours already: a second round would call itself
    const LONG_PTR old = GetWindowLongPtrA(child, GWLP_WNDPROC);
    // Stored before the procedure is swapped: without the property ChildWndProc falls back to
    // DefWindowProc and the window's own procedure is skipped.
    SetPropA(child, CHILD_PROC_PROP, reinterpret_cast<HANDLE>(old));
    SetWindowLongPtrA(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ChildWndProc));
}

void CWispWndEffect::AttachChildEffect(HWND child, int effectMode)
{
    // A negative mode asks for no effect.
    if (effectMode < 0)
        return;
    CWispUI& factory = CWispUI::Instance();
    wisp_ui::IWispWndEffect* effect = factory.CreateWndEffect();
    if (effect && !effect->Attach(child, effectMode))
        factory.ReleaseObject(effect);
}

LRESULT CALLBACK CWispWndEffect::ChildWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Fetched before WM_NCDESTROY removes the property, so that last message still reaches the old
    // procedure.
    const WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(window, CHILD_PROC_PROP));
    if (!old)
        return DefWindowProcA(window, message, wParam, lParam);
    const HWND owner = GetWindow(window, GW_OWNER);
    if (message == WM_NCDESTROY)
    {
        RemovePropA(window, CHILD_PROC_PROP);
        if (CWispWndEffect* effect = EffectOf(owner))
            effect->ForgetChild(window);
    }
    else if (message == WM_SYSCOMMAND)
    {
        PostMessageA(owner, WM_SYSCOMMAND, wParam, lParam);
    }
    return CallWindowProcA(old, window, message, wParam, lParam);
}

void CWispWndEffect::ForgetChild(HWND child)
{
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
}

void CWispWndEffect::DestroyChildren()
{
    // Destroying a popup brings ForgetChild back into m_children, so the loop runs over a copy and
    // the list is emptied first.
    const std::vector<HWND> children(m_children);
    m_children.clear();
    for (HWND child : children)
    {
        // An earlier DestroyWindow may have taken this one along.
        if (IsWindow(child))
            DestroyWindow(child);
    }
}

// Each popup keeps its offset to the host's top-left corner.
void CWispWndEffect::MoveChildren(const WINDOWPOS& position)
{
    // Must still be the old place while position holds the new one. With the host going from x 100
    // to 200, a popup at 130 lands at 200 + 130 - 100 = 230.
    const RECT host = RealWindowRect();
    for (HWND child : std::vector<HWND>(m_children))
    {
        RECT at = {};
        if (!IsWindow(child) || !CWispPaintHooks::RealGetWindowRect(child, &at))
            continue;
        SetWindowPos(child, nullptr, position.x + at.left - host.left, position.y + at.top - host.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CWispWndEffect::ShowChildren(UINT showFlags)
{
    // A copy again, since SetWindowPos sends messages whose handlers may change the list.
    for (HWND child : std::vector<HWND>(m_children))
    {
        if (IsWindow(child))
            SetWindowPos(child, nullptr, 0, 0, 0, 0,
                         showFlags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}
