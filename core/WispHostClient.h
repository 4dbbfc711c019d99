#pragma once
#include <WinTypes.h>

// What a host window asks of the objects attached to it, beyond IWispBase:
// its messages (strings, animations, window effects take them), what an
// object covers (for a redraw), and a window effect's part in the paint.
class IWispHostClient
{
public:
    virtual ~IWispHostClient() = default;

    // A message of the host window; 0 when the object swallowed it.
    virtual int OnHostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The area the object covers in its host window, or NULL.
    virtual const RECT* GetHostRect() { return nullptr; }
    // A window effect draws its decorations over the composed paint; while it
    // has any, the whole client area is composed.
    virtual BOOL HasDecorations() { return FALSE; }
    virtual void DrawDecorations(HDC dc) { (void)dc; }
    // A window effect that shows its window per pixel: the window's rectangle
    // as the effect keeps it; NULL otherwise.
    virtual const RECT* GetLayeredWindowRect() { return nullptr; }
};
