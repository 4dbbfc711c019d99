#pragma once
#include "WispUI.h"

namespace wisp_ui
{
// What IWispWndEffect::GetFlags reports.
enum WndEffectFlags
{
    WNDEFFECT_GRAYSCALE = 0x01,
    WNDEFFECT_EDGES = 0x02,
    WNDEFFECT_DRAG_CLIENT = 0x04,
    WNDEFFECT_HSL = 0x08,
    WNDEFFECT_OUTLINE_DRAG = 0x10,
    WNDEFFECT_TRANSITION = 0x20,
    WNDEFFECT_BACKCOLOR = 0x40,
    WNDEFFECT_HOVER_POLL = 0x80,
};

// Edge decoration sides (IWispWndEffect::EdgeDecoration), combined.
enum WndEffectEdgeSides
{
    EDGE_LEFT = 1,
    EDGE_TOP = 2,
    EDGE_RIGHT = 4,
    EDGE_BOTTOM = 8,
};

// Layering, fading, moving and decorating of one top-level window. Every
// operation gives 0 (NULL) while the effect is not attached to a window.
// Events, all posted: EVENT_FADEEND, EVENT_MOVEEND, EVENT_ZOOMEND (slide and
// move to a rectangle), EVENT_MOUSEENTER, EVENT_MOUSELEAVE.
class IWispWndEffect : public IWispBase
{
public:
    // Makes window layered, per pixel (a 32-bit surface the window paints
    // into) or with one constant alpha; 0 for a bad window or one that has an
    // effect already.
    virtual int Attach(HWND window, int perPixel) = 0;
    // Fades the window in (show 1) or out; speed in alpha per step, 0 for 35.
    // 0 when the window already has that visibility and no fade runs.
    virtual int FadeShow(int show, int activate, int speed) = 0;
    // The window's background: a copy of image (the caller keeps image); the
    // window takes its size. colorKey -1 for none.
    virtual int SetBackgroundImage(IWispImage* image, COLORREF colorKey) = 0;
    // Moves the window's top-left corner to (x, y) in 29 steps of 20 ms,
    // evenly (linear 1) or slowing down.
    virtual int MoveSmooth(int x, int y, int linear) = 0;
    // The system's layered attributes (LWA_ flags); its result.
    virtual int SetLayeredAttributes(COLORREF colorKey, int alpha, int flags) = 0;
    // A press in the client area drags the window.
    virtual int DragByClient(int on) = 0;
    // A dragged window moves as a dotted outline first; 1 changed, 0 already so.
    virtual int OutlineDrag(int on) = 0;
    virtual int Grayscale(int on) = 0;
    // A popup owned by the window (WS_CHILD styles become popups placed in the
    // window's client coordinates, moved and shown with it); effectMode >= 0
    // gives it an effect of its own (perPixel = effectMode). The window is
    // destroyed with the effect.
    virtual HWND CreateChildWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                                   int height, int effectMode) = 0;
    // Makes a child window of the window one of its popups, as above.
    virtual int AdoptChildWindow(HWND child, int effectMode) = 0;
    // Edge images on the given sides (WndEffectEdgeSides); mode 0 shown while
    // hovered, 1 while the application is active or hovered, 2 always; speed
    // in alpha per step. The caller keeps edge and corner.
    virtual int EdgeDecoration(int on, BYTE sides, BYTE mode, int value, int speed, IWispImage* edge,
                               IWispImage* corner) = 0;
    // Tints what the window paints; -1 keeps a component.
    virtual int HslTint(int on, int hue, int saturation, int lightness) = 0;
    // 0xAARRGGBB for a per-pixel window, else a COLORREF.
    virtual int SetBackgroundColor(int color) = 0;
    // A snapshot of the window slides away (away 1) to rect, scaled and
    // turned by rotation degrees, in steps (0: at once), and back (away 0, to
    // rect or where it was). The window itself waits off the screen.
    virtual int SlideShow(int away, int rotation, RECT* rect, int steps) = 0;
    // The window goes to rect (NULL: 0, 0, 1, 1) as a moving snapshot.
    virtual int AnimateToRect(int rotation, RECT* rect, int steps) = 0;
    // The window emerges from behind (show 1) or disappears behind an edge:
    // from (fromX, fromY) to (toX, toY); -1 for the coordinate not used.
    virtual int Reveal(int show, int fromX, int fromY, int toX, int toY, int steps, int activate) = 0;
    // A picture of the window; the caller releases it. NULL on failure.
    virtual IWispImage* CaptureWindowImage() = 0;
    // Mouse enter and leave found by polling the cursor instead of tracking.
    virtual int HoverPolling(int on) = 0;
    // WndEffectFlags.
    virtual DWORD GetFlags() = 0;
};
}
