/*
 * Lets objects attached to a host window be drawn inside the host's own paint cycle.
 * HookedBeginPaint notes the window and its update rectangle in two globals, the host draws, and
 * HookedEndPaint composes the objects onto the same DC before FinishPaint clears the state and
 * ends the real paint. Those globals describe one paint at a time for all windows. The two
 * rectangle hooks answer from a window effect when it supplies a rectangle and otherwise ask the
 * system. ResolveRealFunctions has to succeed before PatchHostImports will change anything.
 */
#include "WispPaintHooks.h"

#include "ImportPatch.h"
#include "WispFactory.h"
#include "WispHostClient.h"

#include <algorithm>
#include <vector>

using wisp_ui::IWispBase;

namespace
{
typedef HDC(WINAPI* BeginPaintFn)(HWND, PAINTSTRUCT*);
typedef BOOL(WINAPI* EndPaintFn)(HWND, const PAINTSTRUCT*);
typedef BOOL(WINAPI* GetRectFn)(HWND, RECT*);

// Null until ResolveRealFunctions runs; the Real wrappers then fall back to this module's own
// imports.
BeginPaintFn g_pfnBeginPaint = nullptr;
EndPaintFn g_pfnEndPaint = nullptr;
GetRectFn g_pfnGetClientRect = nullptr;
GetRectFn g_pfnGetWindowRect = nullptr;
RECT g_currentPaintRect = {};
// The window between its BeginPaint and the end of its EndPaint, else NULL.
HWND g_hPaintingWindow = nullptr;

const char USER32[] = "User32.dll";

// Stores null when the export is not found, so the pointer itself later tells whether the lookup
// worked.
template <class FN>
BOOL Resolve(HMODULE user32, LPCSTR name, FN* function)
{
    *function = reinterpret_cast<FN>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
    return *function != nullptr;
}

// ObjectsBounds and DrawObjects both select by this test; if they differed, an object could be
// drawn outside the area that is copied back.
bool IsComposedType(int type)
{
    return type == wisp_ui::OBJTYPE_ANIMATION || type == wisp_ui::OBJTYPE_TEXTSCROLLBAR;
}

HostWindowRecord* RecordOf(HWND window)
{
    return CWispUI::Instance().HostWindows().Find(window);
}
}

// Stops at the first name that fails, leaving the later pointers as they were.
BOOL CWispPaintHooks::ResolveRealFunctions(HMODULE user32)
{
    return Resolve(user32, "BeginPaint", &g_pfnBeginPaint) && Resolve(user32, "EndPaint", &g_pfnEndPaint) &&
           Resolve(user32, "GetClientRect", &g_pfnGetClientRect) &&
           Resolve(user32, "GetWindowRect", &g_pfnGetWindowRect);
}

BOOL CWispPaintHooks::PatchHostImports(HMODULE host)
{
    if (!g_pfnBeginPaint || !g_pfnEndPaint || !g_pfnGetClientRect || !g_pfnGetWindowRect)
        return FALSE;
    PatchImport(host, USER32, "BeginPaint", reinterpret_cast<const void*>(HookedBeginPaint));
    PatchImport(host, USER32, "EndPaint", reinterpret_cast<const void*>(HookedEndPaint));
    PatchImport(host, USER32, "GetClientRect", reinterpret_cast<const void*>(HookedGetClientRect));
    PatchImport(host, USER32, "GetWindowRect", reinterpret_cast<const void*>(HookedGetWindowRect));
    return TRUE;
}

HDC CWispPaintHooks::RealBeginPaint(HWND window, PAINTSTRUCT* paint)
{
    return g_pfnBeginPaint ? g_pfnBeginPaint(window, paint) : ::BeginPaint(window, paint);
}

BOOL CWispPaintHooks::RealEndPaint(HWND window, const PAINTSTRUCT* paint)
{
    return g_pfnEndPaint ? g_pfnEndPaint(window, paint) : ::EndPaint(window, paint);
}

BOOL CWispPaintHooks::RealGetClientRect(HWND window, RECT* rect)
{
    return g_pfnGetClientRect ? g_pfnGetClientRect(window, rect) : ::GetClientRect(window, rect);
}

BOOL CWispPaintHooks::RealGetWindowRect(HWND window, RECT* rect)
{
    return g_pfnGetWindowRect ? g_pfnGetWindowRect(window, rect) : ::GetWindowRect(window, rect);
}

const RECT& CWispPaintHooks::GetCurrentPaintRect()
{
    return g_currentPaintRect;
}

BOOL CWispPaintHooks::GetPaintRegion(HWND host, RECT* region)
{
    if (!host || host != g_hPaintingWindow)
        return FALSE;
    *region = g_currentPaintRect;
    return TRUE;
}

// With no painting window recorded, GetPaintRegion answers FALSE for every host. The previous
// value is kept in the object, so scopes may nest as long as they end in reverse order.
CWispPaintHooks::CWholeAreaScope::CWholeAreaScope() : m_hSaved(g_hPaintingWindow)
{
    g_hPaintingWindow = nullptr;
}

CWispPaintHooks::CWholeAreaScope::~CWholeAreaScope()
{
    g_hPaintingWindow = m_hSaved;
}

HDC WINAPI CWispPaintHooks::HookedBeginPaint(HWND window, PAINTSTRUCT* paint)
{
    HostWindowRecord* record = RecordOf(window);
    if (record)
        record->ForgetInvalidated();
    if (record && record->pendingPaintDc && paint)
    {
        // The system's BeginPaint is skipped when the record already holds a DC, so the structure
        // is filled by hand. Zeroing leaves fErase at FALSE, and the whole client area counts as
        // needing paint.
        ZeroMemory(paint, sizeof(*paint));
        paint->hdc = record->pendingPaintDc;
        RealGetClientRect(window, &paint->rcPaint);
        g_currentPaintRect = paint->rcPaint;
        g_hPaintingWindow = window;
        return paint->hdc;
    }
    // Read before the real BeginPaint, which validates the update region and would leave nothing
    // to read. Without an update region the rectangle becomes empty.
    if (!GetUpdateRect(window, &g_currentPaintRect, FALSE))
        SetRectEmpty(&g_currentPaintRect);
    g_hPaintingWindow = window;
    return RealBeginPaint(window, paint);
}

BOOL WINAPI CWispPaintHooks::HookedEndPaint(HWND window, const PAINTSTRUCT* paint)
{
    HostWindowRecord* record = RecordOf(window);
    BOOL composed = TRUE;
    // Composition comes before the real EndPaint, because the DC from BeginPaint may not be used
    // after it.
    if (record && paint && paint->hdc)
        composed = ComposeObjects(*record, window, paint->hdc);
    // The record is looked up again instead of reused, so one that went away while the objects
    // were drawn is not touched.
    return FinishPaint(RecordOf(window), window, paint, composed);
}

BOOL CWispPaintHooks::FinishPaint(HostWindowRecord* record, HWND window, const PAINTSTRUCT* paint, BOOL composed)
{
    // Has to be worked out before pendingPaintDc is cleared below.
    const bool fromPendingDc = record && record->pendingPaintDc && paint && paint->hdc == record->pendingPaintDc;
    if (record)
    {
        record->pendingPaintDc = nullptr;
        record->ForgetInvalidated();
    }
    g_hPaintingWindow = nullptr;
    if (fromPendingDc)
        return composed;     // the system's BeginPaint was not called either
    // Runs even when composition failed, so that the paint begun by the system is closed; the
    // failure still shows in the result.
    BOOL ended = RealEndPaint(window, paint);
    RealGetClientRect(window, &g_currentPaintRect);
    return composed ? ended : FALSE;
}

// Unites the objects' rectangles and clips them to the client area; FALSE means nothing is
// visible. For example, (10,10,60,40) and (50,30,250,90) unite to (10,10,250,90), which a 200 by
// 80 client area cuts to (10,10,200,80).
BOOL CWispPaintHooks::ObjectsBounds(const HostWindowRecord& record, HWND window, RECT* bounds)
{
    SetRectEmpty(bounds);
    for (IWispBase* object : record.objects)
    {
        if (!IsComposedType(object->GetType()))
            continue;
        wisp_ui::IWispBaseCtrl* control = dynamic_cast<wisp_ui::IWispBaseCtrl*>(object);
        const RECT* area = control ? control->GetRect() : nullptr;
        if (area)
            UnionRect(bounds, bounds, area);
    }
    RECT client = {};
    RealGetClientRect(window, &client);
    IWispBase* effect = record.GetWindowEffect();
    IWispHostClient* decorated = effect ? dynamic_cast<IWispHostClient*>(effect) : nullptr;
    // Decorations may lie anywhere in the window, so they widen the bounds to the full client
    // area.
    if (decorated && decorated->HasDecorations())
        UnionRect(bounds, bounds, &client);
    return IntersectRect(bounds, bounds, &client);
}

// Works on a copy of the painted area and returns it in one transfer, so the half-drawn stages do
// not appear on the paint DC.
BOOL CWispPaintHooks::ComposeObjects(HostWindowRecord& record, HWND window, HDC paintDc)
{
    RECT bounds;
    if (!ObjectsBounds(record, window, &bounds))
    {
        // Nothing of theirs shows, yet their draws raise the ends of their movements.
        DrawObjects(record, paintDc);
        return TRUE;
    }
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    CDibSurface& surface = record.composition;
    // The surface stays in the record between paints and only grows here: one of 300 by 50 that
    // must hold 200 by 80 becomes 300 by 80. If resizing fails it is freed and created again at
    // just the needed size.
    if (surface.IsCreated() && (surface.GetWidth() < width || surface.GetHeight() < height))
    {
        if (!surface.Resize(std::max(width, surface.GetWidth()), std::max(height, surface.GetHeight())))
            surface.Free();
    }
    if (!surface.IsCreated() && !surface.Create(paintDc, width, height))
        return FALSE;

    HDC dc = surface.GetMemoryDC();
    BitBlt(dc, 0, 0, width, height, paintDc, bounds.left, bounds.top, SRCCOPY);
    POINT origin;
    // Lets objects draw in client coordinates: with bounds starting at (50,30), a point at (60,40)
    // lands on (10,10) of the surface. The origin is put back before the copy, which reads from
    // (0,0).
    SetViewportOrgEx(dc, -bounds.left, -bounds.top, &origin);
    DrawObjects(record, dc);
    SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    BitBlt(paintDc, bounds.left, bounds.top, width, height, dc, 0, 0, SRCCOPY);
    return TRUE;
}

// Iterates over a copy, since drawing may change the record's list; the validity test then skips
// objects released by an earlier one's draw.
void CWispPaintHooks::DrawObjects(const HostWindowRecord& record, HDC dc)
{
    CWispUI& factory = CWispUI::Instance();
    // Back to front: the window effect first, then the others oldest first.
    const std::vector<IWispBase*> objects(record.objects.rbegin(), record.objects.rend());
    for (IWispBase* object : objects)
    {
        if (!factory.IsValidObject(object))
            continue;
        const int type = object->GetType();
        if (type == wisp_ui::OBJTYPE_WNDEFFECT)
        {
            if (IWispHostClient* effect = dynamic_cast<IWispHostClient*>(object))
                effect->DrawDecorations(dc);
        }
        else if (IsComposedType(type))
        {
            if (wisp_ui::IWispBaseCtrl* control = dynamic_cast<wisp_ui::IWispBaseCtrl*>(object))
            {
                control->Draw(dc);
                control->SetValue(1);
            }
        }
    }
}

// Gives null when the window has no record, no effect or no client interface, and the callers then
// use the system's answer.
const RECT* CWispPaintHooks::LayeredWindowRect(HWND window)
{
    HostWindowRecord* record = RecordOf(window);
    IWispBase* effect = record ? record->GetWindowEffect() : nullptr;
    IWispHostClient* client = effect ? dynamic_cast<IWispHostClient*>(effect) : nullptr;
    return client ? client->GetLayeredWindowRect() : nullptr;
}

BOOL WINAPI CWispPaintHooks::HookedGetWindowRect(HWND window, RECT* rect)
{
    const RECT* layered = LayeredWindowRect(window);
    if (!layered || !rect)
        return RealGetWindowRect(window, rect);
    *rect = *layered;
    return TRUE;
}

BOOL WINAPI CWispPaintHooks::HookedGetClientRect(HWND window, RECT* rect)
{
    const RECT* layered = LayeredWindowRect(window);
    if (!layered || !rect)
        return RealGetClientRect(window, rect);
    // The whole effect rectangle counts as client area, moved to the origin: (100,50,500,350)
    // gives (0,0,400,300).
    SetRect(rect, 0, 0, layered->right - layered->left, layered->bottom - layered->top);
    return TRUE;
}
