/*
 * Puts the library's window procedure in front of a host window's own and feeds its messages to
 * the objects attached there. FindOrAdd subclasses the window and saves the old procedure in its
 * record. OnMessage then offers a message to the objects, follows the mouse, and passes on to the
 * saved procedure what no object swallowed. Handlers can release objects or drop the record
 * itself, so the record is looked up again after each call out. A record with no objects left is
 * removed at the next message.
 */
#include "WispHostWindows.h"

#include "WispFactory.h"
#include "WispHostClient.h"

#include <vector>

using wisp_ui::IWispBase;

IWispBase* HostWindowRecord::GetWindowEffect() const
{
    if (objects.empty() || objects.back()->GetType() != wisp_ui::OBJTYPE_WNDEFFECT)
        return nullptr;
    return objects.back();
}

BOOL HostWindowRecord::Contains(const IWispBase* object) const
{
    for (const IWispBase* each : objects)
    {
        if (each == object)
            return TRUE;
    }
    return FALSE;
}

// True when a single noted area contains rect: 0, 0, 100, 50 covers 10, 10, 40, 40 but not 90, 10,
// 120, 40, where the overlap ends at 100. An area noted with erase also covers a request without
// it, but not the other way round. An empty rect is never covered, as IntersectRect fails on it.
BOOL HostWindowRecord::IsInvalidated(const RECT& rect, BOOL erase) const
{
    for (const InvalidArea& area : invalidated)
    {
        RECT both;
        if ((area.erase || !erase) && IntersectRect(&both, &area.rect, &rect) && EqualRect(&both, &rect))
            return TRUE;
    }
    return FALSE;
}

void HostWindowRecord::NoteInvalidated(const RECT& rect, BOOL erase)
{
    const size_t MAX_AREAS = 8;
    // The oldest area makes room for the ninth. Forgetting one only costs a repeated
    // InvalidateRect.
    if (invalidated.size() >= MAX_AREAS)
        invalidated.erase(invalidated.begin());
    invalidated.push_back({rect, erase ? TRUE : FALSE});
}

HostWindowRecord* CWispHostWindows::Find(HWND window)
{
    auto it = m_records.find(window);
    if (it == m_records.end() || !IsWindow(window))
        return nullptr;
    return &it->second;
}

HostWindowRecord* CWispHostWindows::FindOrAdd(HWND window)
{
    if (!IsWindow(window))
        return nullptr;
    auto it = m_records.find(window);
    // A window already subclassed must not be subclassed again: the saved procedure would then be
    // HostWndProc itself, and passing a message on would never end.
    if (it != m_records.end() && it->second.savedProc)
        return &it->second;
    LONG_PTR previous = SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HostWndProc));
    if (!previous)
    {
        if (it != m_records.end() && it->second.objects.empty())
            m_records.erase(it);
        return nullptr;
    }
    HostWindowRecord& record = m_records[window];
    record.savedProc = reinterpret_cast<WNDPROC>(previous);
    return &record;
}

// A record stays when another procedure has been put on top of ours, since that one still calls
// HostWndProc, which needs savedProc. Its object list is empty by then, so OnMessage tries again
// at each message.
void CWispHostWindows::RestoreAll()
{
    for (auto it = m_records.begin(); it != m_records.end();)
    {
        HostWindowRecord& record = it->second;
        record.objects.clear();
        if (!IsWindow(it->first) || Unsubclass(it->first, record))
            it = m_records.erase(it);
        else
            ++it;
    }
}

void CWispHostWindows::ForgetAllInvalidated()
{
    for (auto& entry : m_records)
        entry.second.ForgetInvalidated();
}

BOOL CWispHostWindows::Unsubclass(HWND window, const HostWindowRecord& record)
{
    // Only the topmost procedure may be taken off. Writing savedProc over someone else's would cut
    // theirs out of the chain.
    if (GetWindowLongPtrA(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(HostWndProc))
        return FALSE;
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record.savedProc));
    return TRUE;
}

LRESULT CALLBACK CWispHostWindows::HostWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CWispUI::Instance().HostWindows().OnMessage(window, message, wParam, lParam);
}

LRESULT CWispHostWindows::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto it = m_records.find(window);
    if (it == m_records.end() || !it->second.savedProc)
        return DefWindowProcA(window, message, wParam, lParam);
    HostWindowRecord& record = it->second;
    // Copied because the record may be erased before the message is passed on.
    const WNDPROC savedProc = record.savedProc;
    // Whatever a message does to the window (a paint, a validation) may have
    // taken back what was invalidated before it.
    record.ForgetInvalidated();
    if (record.objects.empty())
    {
        if (Unsubclass(window, record))
            m_records.erase(it);
        return CallWindowProcA(savedProc, window, message, wParam, lParam);
    }
    // The last message a window gets: its objects are released and the record dropped without
    // offering them the message, then the window's own procedure finishes.
    if (message == WM_NCDESTROY)
    {
        CWispUI::Instance().ReleaseWindowObjects(window);
        m_records.erase(window);
        return CallWindowProcA(savedProc, window, message, wParam, lParam);
    }
    // Kept before the objects run, so that they can find the device context a caller passed along
    // with the paint.
    if (message == WM_PAINT)
        record.pendingPaintDc = reinterpret_cast<HDC>(wParam);

    int passOn = DispatchToObjects(record, window, message, wParam, lParam);
    // The objects may have emptied the registry meanwhile.
    HostWindowRecord* after = Find(window);
    // Tracking comes before the swallow test below, so an object that keeps a mouse message to
    // itself does not upset the enter and leave state.
    if (after)
    {
        after->ForgetInvalidated();
        TrackMouse(*after, window, message);
    }
    if (!passOn)
        return 0;
    // The saved procedure is left out here, as it could set its own cursor over the hand.
    if (after && SetHandCursor(*after, message, lParam))
        return TRUE;
    const LRESULT result = CallWindowProcA(savedProc, window, message, wParam, lParam);
    if (HostWindowRecord* handled = Find(window))
        handled->ForgetInvalidated();
    return result;
}

int CWispHostWindows::DispatchToObjects(const HostWindowRecord& record, HWND window, UINT message,
                                        WPARAM wParam, LPARAM lParam)
{
    CWispUI& factory = CWispUI::Instance();
    // A copy, since a handler may attach, detach or release objects during the walk.
    const std::vector<IWispBase*> objects(record.objects.begin(), record.objects.end());
    int passOn = 1;
    for (IWispBase* object : objects)
    {
        if (!factory.IsValidObject(object))
            continue;   // released by an object before it
        const int type = object->GetType();
        // Strings hear every message, even a swallowed one. Animations and window effects hear it
        // only until an object before them swallows it; once passOn is 0 it stays 0.
        const bool alwaysTold = type == wisp_ui::OBJTYPE_STRING;
        const bool toldWhilePassing = type == wisp_ui::OBJTYPE_ANIMATION || type == wisp_ui::OBJTYPE_WNDEFFECT;
        if (!alwaysTold && !(toldWhilePassing && passOn))
            continue;
        if (IWispHostClient* client = dynamic_cast<IWispHostClient*>(object))
            passOn &= client->OnHostMessage(window, message, wParam, lParam) ? 1 : 0;
    }
    return passOn;
}

// Turns mouse moves into one enter and one leave message. A move into another part of the window
// posts the enter message, and its arrival here asks Windows for the leave notice. That request is
// good for one notice, so after a leave the next move starts over.
void CWispHostWindows::TrackMouse(HostWindowRecord& record, HWND window, UINT message)
{
    switch (message)
    {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    {
        const int state = message == WM_MOUSEMOVE ? HostWindowRecord::TRACK_CLIENT : HostWindowRecord::TRACK_NONCLIENT;
        if (record.mouseTracking != state)
        {
            PostMessageA(window, WM_UI_MOUSEENTER, 0, 0);
            record.mouseTracking = state;
        }
        break;
    }
    case WM_UI_MOUSEENTER:
    {
        TRACKMOUSEEVENT track = {};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        if (record.mouseTracking == HostWindowRecord::TRACK_NONCLIENT)
            track.dwFlags |= TME_NONCLIENT;
        track.hwndTrack = window;
        TrackMouseEvent(&track);
        break;
    }
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
    {
        // A leave of the part that the mouse already left for the other one.
        const bool stale = message == WM_NCMOUSELEAVE ? record.mouseTracking == HostWindowRecord::TRACK_CLIENT
                                                       : record.mouseTracking == HostWindowRecord::TRACK_NONCLIENT;
        // Going from client area to title bar, the state is already TRACK_NONCLIENT when
        // WM_MOUSELEAVE arrives, so that leave is ignored and the mouse counts as still inside.
        if (!stale)
        {
            record.mouseTracking = HostWindowRecord::TRACK_NONE;
            PostMessageA(window, WM_UI_MOUSELEAVE, 0, 0);
        }
        break;
    }
    default:
        break;
    }
}

BOOL CWispHostWindows::SetHandCursor(const HostWindowRecord& record, UINT message, LPARAM lParam)
{
    // The low word is the hit-test code, so borders and title bar keep their own cursors.
    if (message != WM_SETCURSOR || record.handCursors <= 0 || LOWORD(lParam) != HTCLIENT)
        return FALSE;
    SetCursor(LoadCursor(nullptr, IDC_HAND));
    return TRUE;
}
