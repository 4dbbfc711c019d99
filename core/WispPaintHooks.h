#pragma once
#include <WinTypes.h>

struct HostWindowRecord;

// The host program's BeginPaint, EndPaint, GetClientRect and GetWindowRect,
// rewritten in its import table, so that the library draws its animations
// and tickers at the end of every paint of a window that carries them, and a
// window shown per pixel by a window effect reports the effect's rectangle.
// The library's own calls go to the system's functions, which are resolved
// before any import is touched.
class CWispPaintHooks
{
public:
    static BOOL ResolveRealFunctions(HMODULE user32);
    // Rewrites those of the four that host imports; FALSE before the real ones are known.
    static BOOL PatchHostImports(HMODULE host);

    static HDC RealBeginPaint(HWND window, PAINTSTRUCT* paint);
    static BOOL RealEndPaint(HWND window, const PAINTSTRUCT* paint);
    static BOOL RealGetClientRect(HWND window, RECT* rect);
    static BOOL RealGetWindowRect(HWND window, RECT* rect);

    // What is being painted: the update rectangle during a paint, the client
    // rectangle after one.
    static const RECT& GetCurrentPaintRect();
    // Where an object of host may draw: while a paint of host runs, the
    // region being painted (TRUE); otherwise FALSE, and the object's whole
    // area counts.
    static BOOL GetPaintRegion(HWND host, RECT* region);

    // While one lives, draws use the objects' whole areas even during a paint
    // (a snapshot of an animation's children is not a part of the window).
    class CWholeAreaScope
    {
    public:
        CWholeAreaScope();
        ~CWholeAreaScope();
        CWholeAreaScope(const CWholeAreaScope&) = delete;
        CWholeAreaScope& operator=(const CWholeAreaScope&) = delete;

    private:
        HWND m_hSaved;
    };

    static HDC WINAPI HookedBeginPaint(HWND window, PAINTSTRUCT* paint);
    static BOOL WINAPI HookedEndPaint(HWND window, const PAINTSTRUCT* paint);
    static BOOL WINAPI HookedGetClientRect(HWND window, RECT* rect);
    static BOOL WINAPI HookedGetWindowRect(HWND window, RECT* rect);

private:
    static const RECT* LayeredWindowRect(HWND window);
    // Draws the window's animations and tickers over what the paint drew;
    // FALSE when the surface for that cannot be made.
    static BOOL ComposeObjects(HostWindowRecord& record, HWND window, HDC paintDc);
    static BOOL ObjectsBounds(const HostWindowRecord& record, HWND window, RECT* bounds);
    static void DrawObjects(const HostWindowRecord& record, HDC dc);
    static BOOL FinishPaint(HostWindowRecord* record, HWND window, const PAINTSTRUCT* paint, BOOL composed);
};
