// What a window effect draws over the host's paint (gray, tint, edge images),
// hover detection, and dragging by a dotted outline.
#include "WispWndEffect.h"

#include "WispFactory.h"
#include "WispPaintHooks.h"

using wisp_ui::IWispImage;

namespace
{
// Draws a window effect's extras on top of what the host has painted, and runs the pointer polling
// and outline dragging that go with them. The public switches set bits in m_dwFlags and prepare
// images; DrawDecorations reads those bits at paint time, doing gray first, then tint, then edges.
// Edge visibility is m_nEdgeAlpha, which a timer moves up or down after the pointer or the
// application's activation changes. Outline dragging uses a separate help window whose messages
// come to OutlineHelpProc.
const int EDGE_FADE_INTERVAL = 20;
const int HOVER_POLL_INTERVAL = 100;
// Hover follows the pointer alone, active follows the application's activation as well, and always
// holds the edges at full alpha without a fade.
const BYTE EDGE_MODE_HOVER = 0;
const BYTE EDGE_MODE_ACTIVE = 1;
const BYTE EDGE_MODE_ALWAYS = 2;
const DWORD OUTLINE_DOT = 0xF0000000;   // black, alpha 240

int Width(const RECT& rect)
{
    return rect.right - rect.left;
}

int Height(const RECT& rect)
{
    return rect.bottom - rect.top;
}

IWispImage* ValidImage(IWispImage* image)
{
    // The factory is asked first, so GetType is called only on a pointer it recognises.
    return CWispUI::Instance().IsValidObject(image) && image->GetType() == wisp_ui::OBJTYPE_IMAGE ? image : nullptr;
}
}

// The copy belongs to the caller, who releases it apart from the source.
IWispImage* CWispWndEffect::NewImageCopy(IWispImage* source)
{
    IWispImage* copy = CWispUI::Instance().CreateImage();
    if (copy && !copy->CopyFrom(source))
        ReleaseImage(copy);
    return copy;
}

void CWispWndEffect::ReleaseWorkImageIfUnused()
{
    // Gray and tint share one work image. It is kept while any flag at all is set, including edges
    // or hover polling.
    if (m_dwFlags == 0)
        ReleaseImage(m_pWorkImage);
}

int CWispWndEffect::Grayscale(int on)
{
    if (!IsAttached())
        return 0;
    if (on)
    {
        if (!m_pWorkImage)
            m_pWorkImage = CWispUI::Instance().CreateImage();
        m_dwFlags |= wisp_ui::WNDEFFECT_GRAYSCALE;
    }
    else
    {
        // The bit goes first, because ReleaseWorkImageIfUnused decides by the flags.
        m_dwFlags &= ~wisp_ui::WNDEFFECT_GRAYSCALE;
        ReleaseWorkImageIfUnused();
    }
    Repaint();
    return 1;
}

int CWispWndEffect::HslTint(int on, int hue, int saturation, int lightness)
{
    if (!IsAttached())
        return 0;
    if (on)
    {
        // Three times -1 is refused before anything is stored, so a tint already on keeps its
        // values. Any other call while on replaces them.
        if (hue == -1 && saturation == -1 && lightness == -1)
            return 0;
        m_dwFlags |= wisp_ui::WNDEFFECT_HSL;
        m_nHue = hue;
        m_nSaturation = saturation;
        m_nLightness = lightness;
        if (!m_pWorkImage)
            m_pWorkImage = CWispUI::Instance().CreateImage();
    }
    else
    {
        // Turning off a tint that is not on returns 0 without a repaint, whereas Grayscale(0)
        // succeeds either way.
        if (!(m_dwFlags & wisp_ui::WNDEFFECT_HSL))
            return 0;
        m_dwFlags &= ~wisp_ui::WNDEFFECT_HSL;
        ReleaseWorkImageIfUnused();
    }
    Repaint();
    return 1;
}

BOOL CWispWndEffect::HasDecorations()
{
    const DWORD decorations = wisp_ui::WNDEFFECT_GRAYSCALE | wisp_ui::WNDEFFECT_HSL | wisp_ui::WNDEFFECT_EDGES;
    return IsAttached() && (m_dwFlags & decorations) != 0;
}

void CWispWndEffect::DrawDecorations(HDC dc)
{
    if (!IsAttached() || !dc)
        return;
    const RECT area = CWispPaintHooks::GetCurrentPaintRect();
    // Without a work image or a paint area only gray and tint are skipped; the edges are still
    // drawn.
    if (m_pWorkImage && !IsRectEmpty(&area))
    {
        if (m_dwFlags & wisp_ui::WNDEFFECT_GRAYSCALE)
            DrawAdjusted(dc, area, FALSE);
        // The second pass copies the DC afresh, so with both on the tint works on pixels already
        // turned gray.
        if (m_dwFlags & wisp_ui::WNDEFFECT_HSL)
            DrawAdjusted(dc, area, TRUE);
    }
    DrawEdges(dc);
}

void CWispWndEffect::DrawAdjusted(HDC dc, const RECT& area, BOOL tint)
{
    // Takes the painted area out of the DC, changes it and puts it back in the same place. When
    // the copy fails the DC keeps what the host painted.
    if (!m_pWorkImage->CopyFromDC(dc, area.left, area.top, Width(area), Height(area), 0))
        return;
    if (tint)
        m_pWorkImage->AdjustHSL(m_nHue, m_nSaturation, m_nLightness);
    else
        m_pWorkImage->Grayscale();
    m_pWorkImage->DrawRaw(dc, area.left, area.top);
}

void CWispWndEffect::ReleaseEdgeImages()
{
    for (IWispImage*& image : m_pEdges)
        ReleaseImage(image);
}

int CWispWndEffect::EdgeDecoration(int on, BYTE sides, BYTE mode, int value, int speed, IWispImage* edge,
                                   IWispImage* corner)
{
    if (!IsAttached())
        return 0;
    // A pointer that is not a live image counts as null from here on, so a call with two bad
    // images is refused below.
    edge = ValidImage(edge);
    corner = ValidImage(corner);
    // A refused call leaves the decoration that is on as it is.
    if (on && ((m_dwFlags & wisp_ui::WNDEFFECT_EDGES) || (!edge && !corner)))
        return 0;
    ReleaseEdgeImages();
    if (!on)
    {
        if (!(m_dwFlags & wisp_ui::WNDEFFECT_EDGES))
            return 0;
        m_dwFlags &= ~wisp_ui::WNDEFFECT_EDGES;
        Repaint();
        return 1;
    }
    m_dwFlags |= wisp_ui::WNDEFFECT_EDGES;
    m_byEdgeSides = sides;
    m_byEdgeMode = mode;
    m_nEdgeSpeed = speed;
    m_nEdgeValue = value;
    // Outside the always mode the edges start invisible and wait for SetEdgeFade.
    m_nEdgeAlpha = mode == EDGE_MODE_ALWAYS ? 255 : 0;
    // Only the corner's size is used: the edges begin and end that far from the window's corners.
    // No corner means they run the full length.
    m_nCornerWidth = corner ? corner->GetWidth() : 0;
    m_nCornerHeight = corner ? corner->GetHeight() : 0;
    if (edge)
    {
        m_nEdgeWidth = edge->GetWidth();
        const BYTE bits[EDGE_IMAGES] = {wisp_ui::EDGE_LEFT, wisp_ui::EDGE_TOP, wisp_ui::EDGE_RIGHT, wisp_ui::EDGE_BOTTOM};
        for (int side = 0; side < EDGE_IMAGES; ++side)
        {
            // One picture, drawn for the left side, serves all four. Each side asked for gets its
            // own copy, which is then turned or mirrored to face inwards.
            if (sides & bits[side])
                m_pEdges[side] = NewImageCopy(edge);
        }
        if (m_pEdges[EDGE_IMAGE_TOP])
            m_pEdges[EDGE_IMAGE_TOP]->Rotate(90, nullptr);
        if (m_pEdges[EDGE_IMAGE_RIGHT])
            m_pEdges[EDGE_IMAGE_RIGHT]->MirrorH();
        if (m_pEdges[EDGE_IMAGE_BOTTOM])
            m_pEdges[EDGE_IMAGE_BOTTOM]->Rotate(270, nullptr);
        // Tiling comes after the turning, since top and bottom have to grow across and not down.
        const RECT window = RealWindowRect();
        TileEdgeImages(Width(window), Height(window));
    }
    Repaint();
    return 1;
}

void CWispWndEffect::TileEdgeImages(int width, int height)
{
    // The corners are left free at both ends: a width of 300 with corners 20 wide leaves 260 to
    // fill.
    const int across = width - 2 * m_nCornerWidth;
    const int down = height - 2 * m_nCornerHeight;
    if (m_pEdges[EDGE_IMAGE_LEFT])
        m_pEdges[EDGE_IMAGE_LEFT]->Tile(0, down);
    if (m_pEdges[EDGE_IMAGE_TOP])
        m_pEdges[EDGE_IMAGE_TOP]->Tile(across, 0);
    if (m_pEdges[EDGE_IMAGE_RIGHT])
        m_pEdges[EDGE_IMAGE_RIGHT]->Tile(0, down);
    if (m_pEdges[EDGE_IMAGE_BOTTOM])
        m_pEdges[EDGE_IMAGE_BOTTOM]->Tile(across, 0);
}

void CWispWndEffect::DrawEdges(HDC dc)
{
    if (!(m_dwFlags & wisp_ui::WNDEFFECT_EDGES) || m_nEdgeAlpha == 0)
        return;
    // Only the size is used, as the DC's origin is the window's corner. For a 300 by 200 window,
    // edges 8 thick and corners of 20 by 20, the right edge starts at (292, 20) and the bottom one
    // at (20, 192).
    const RECT window = RealWindowRect();
    wisp_ui::ImageDrawParams params = {};
    params.flags = wisp_ui::DRAW_ALPHA;
    params.alpha = static_cast<BYTE>(m_nEdgeAlpha);
    const POINT at[EDGE_IMAGES] = {
        {0, m_nCornerHeight},
        {m_nCornerWidth, 0},
        {Width(window) - m_nEdgeWidth, m_nCornerHeight},
        {m_nCornerWidth, Height(window) - m_nEdgeWidth},
    };
    for (int side = 0; side < EDGE_IMAGES; ++side)
    {
        if (m_pEdges[side])
            m_pEdges[side]->Draw(dc, at[side].x, at[side].y, &params);
    }
}

void CWispWndEffect::SetEdgeFade(BOOL in)
{
    if (!(m_dwFlags & wisp_ui::WNDEFFECT_EDGES) || m_byEdgeMode == EDGE_MODE_ALWAYS)
        return;
    // The sign of m_nEdgeSpeed is the direction of the fade and its size the change in alpha per
    // tick. It is widened before the negation because the smallest int has no positive
    // counterpart. A speed of -5 fading in becomes 5, and 1000 is cut to 255.
    const long long size = m_nEdgeSpeed < 0 ? -static_cast<long long>(m_nEdgeSpeed) : m_nEdgeSpeed;
    const int step = static_cast<int>(size > 255 ? 255 : size);
    m_nEdgeSpeed = in ? step : -step;
    // A fade already running only changes direction and goes on from the alpha it has reached.
    if (!IsTimerSet(TIMER_EDGE_FADE))
        SetTimer(TIMER_EDGE_FADE, EDGE_FADE_INTERVAL, FALSE);
}

void CWispWndEffect::EdgeFadeStep()
{
    m_nEdgeAlpha += m_nEdgeSpeed;
    // The end values are clamped because DrawEdges casts the alpha to a byte. At speed 40 the
    // seventh tick gives 280, which becomes 255 and stops the timer; unclamped it would wrap to
    // 24.
    if (m_nEdgeAlpha > 254)
    {
        m_nEdgeAlpha = 255;
        KillTimer(TIMER_EDGE_FADE);
    }
    else if (m_nEdgeAlpha <= 0)
    {
        m_nEdgeAlpha = 0;
        KillTimer(TIMER_EDGE_FADE);
    }
    InvalidateRect(GetHostWindow(), nullptr, TRUE);
}

void CWispWndEffect::OnActivateApp(BOOL active)
{
    if ((m_dwFlags & wisp_ui::WNDEFFECT_EDGES) && m_byEdgeMode == EDGE_MODE_ACTIVE)
        SetEdgeFade(active);
}

void CWispWndEffect::OnMouseEnter()
{
    // Edges at full alpha need no timer. The notification below goes out with or without edges.
    if ((m_dwFlags & wisp_ui::WNDEFFECT_EDGES) && m_byEdgeMode != EDGE_MODE_ALWAYS && m_nEdgeAlpha != 255)
        SetEdgeFade(TRUE);
    Notify(wisp_ui::EVENT_MOUSEENTER, 0);
}

void CWispWndEffect::OnMouseLeave()
{
    if (m_dwFlags & wisp_ui::WNDEFFECT_EDGES)
    {
        // In active mode the edges stay while this thread still has an active window, and
        // OnActivateApp fades them later.
        if (m_byEdgeMode == EDGE_MODE_HOVER || (m_byEdgeMode == EDGE_MODE_ACTIVE && !GetActiveWindow()))
            SetEdgeFade(FALSE);
    }
    Notify(wisp_ui::EVENT_MOUSELEAVE, 0);
}

int CWispWndEffect::HoverPolling(int on)
{
    if (!IsAttached())
        return 0;
    if (on)
    {
        m_dwFlags |= wisp_ui::WNDEFFECT_HOVER_POLL;
        SetTimer(TIMER_HOVER_POLL, HOVER_POLL_INTERVAL, FALSE);
    }
    else
    {
        m_dwFlags &= ~wisp_ui::WNDEFFECT_HOVER_POLL;
        KillTimer(TIMER_HOVER_POLL);
    }
    return 1;
}

namespace
{
HWND SystemWindowUnderCursor()
{
    POINT cursor = {};
    GetCursorPos(&cursor);
    return WindowFromPoint(cursor);
}

// One pointer for all effects. Passing null to the setter brings the system lookup back, so
// HoverPollStep can call it untested.
CWispWndEffect::WindowUnderCursorFn g_pfnWindowUnderCursor = SystemWindowUnderCursor;
}

void CWispWndEffect::SetWindowUnderCursorFunction(WindowUnderCursorFn function)
{
    g_pfnWindowUnderCursor = function ? function : SystemWindowUnderCursor;
}

void CWispWndEffect::HoverPollStep()
{
    const HWND under = g_pfnWindowUnderCursor();
    // The window found may be a control deep inside the host, so its popup ancestor is compared.
    const BOOL hovered = under && CWispUI::GetPopupAncestor(under) == GetHostWindow();
    // Only a change since the last poll goes further, which gives one enter or leave for each
    // crossing and not one per tick.
    if (hovered == m_bHovered)
        return;
    m_bHovered = hovered;
    if (hovered)
        OnMouseEnter();
    else
        OnMouseLeave();
}

int CWispWndEffect::OutlineDrag(int on)
{
    if (!IsAttached())
        return 0;
    if (!on)
    {
        if (!(m_dwFlags & wisp_ui::WNDEFFECT_OUTLINE_DRAG))
            return 0;
        ReleaseOutline();
        return 1;
    }
    // A second call while on is refused, so the images and help window in use are not overwritten.
    if (m_dwFlags & wisp_ui::WNDEFFECT_OUTLINE_DRAG)
        return 0;
    IWispImage* pattern = CWispUI::Instance().CreateImage();
    if (!pattern || !pattern->Create(1, 2, 0, 1))
    {
        ReleaseImage(pattern);
        return 0;
    }
    // One pixel of the two is set, so tiling the pattern gives a line with a dot at every second
    // pixel.
    pattern->SetPixel(0, 0, OUTLINE_DOT);
    for (IWispImage*& image : m_pOutlines)
        image = NewImageCopy(pattern);
    ReleaseImage(pattern);
    // The order is left, top, right, bottom, as OutlineHelpProc places them.
    if (m_pOutlines[1])
        m_pOutlines[1]->Rotate(90, nullptr);
    if (m_pOutlines[2])
        m_pOutlines[2]->MirrorH();
    if (m_pOutlines[3])
        m_pOutlines[3]->Rotate(270, nullptr);
    m_dwFlags |= wisp_ui::WNDEFFECT_OUTLINE_DRAG;
    m_hOutlineWindow = CreateHelpWindow(EHT_OUTLINE, WS_POPUP);
    return 1;
}

void CWispWndEffect::ReleaseOutline()
{
    // The flag is cleared and the window destroyed before the images go, since OutlineHelpProc
    // draws with them while the flag is on.
    m_dwFlags &= ~wisp_ui::WNDEFFECT_OUTLINE_DRAG;
    if (m_hOutlineWindow && IsWindow(m_hOutlineWindow))
        DestroyWindow(m_hOutlineWindow);
    m_hOutlineWindow = nullptr;
    for (IWispImage*& image : m_pOutlines)
        ReleaseImage(image);
}

// The system drags the outline; the host follows once, where it was dropped.
void CWispWndEffect::DragOutline(LPARAM lParam)
{
    const HWND outline = m_hOutlineWindow;
    if (!outline || !IsWindow(outline))
        return;
    const RECT window = RealWindowRect();
    // The outline takes the host's size, and the WM_WINDOWPOSCHANGING this sends is what tiles the
    // dotted lines to fit.
    SetWindowPos(outline, HWND_TOP, window.left, window.top, Width(window), Height(window),
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // A press on the caption starts the system's own move loop, and the call returns only when
    // that loop ends. The outline may be destroyed meanwhile, hence the second IsWindow test.
    SendMessageA(outline, WM_NCLBUTTONDOWN, HTCAPTION, lParam);
    if (!IsWindow(outline))
        return;
    ShowWindow(outline, SW_HIDE);
    // A hidden window keeps its position, so the drop point can still be read.
    RECT dropped = {};
    CWispPaintHooks::RealGetWindowRect(outline, &dropped);
    SetWindowPos(GetHostWindow(), nullptr, dropped.left, dropped.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CWispWndEffect::OutlineHelpProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A result of 0 means the message is done; 1 lets EffectHelpWndProc pass it to DefWindowProc.
    const BOOL on = (m_dwFlags & wisp_ui::WNDEFFECT_OUTLINE_DRAG) != 0;
    if (message == WM_PAINT)
    {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        // The DC to draw on comes in wParam. With none there is nothing to draw, and the window is
        // validated so that WM_PAINT does not keep coming.
        if (!dc)
            CWispUI::Instance().ValidateWindow(window);
        else if (on && m_pOutlines[0])
        {
            RECT client = {};
            CWispPaintHooks::RealGetClientRect(window, &client);
            const int thickness = m_pOutlines[0]->GetWidth();
            const POINT at[4] = {{0, 0}, {0, 0}, {client.right - thickness, 0}, {0, client.bottom - thickness}};
            for (int i = 0; i < 4; ++i)
            {
                if (m_pOutlines[i])
                    m_pOutlines[i]->Draw(dc, at[i].x, at[i].y, nullptr);
            }
        }
        return 0;
    }
    if (message == WM_WINDOWPOSCHANGING && on && lParam)
    {
        const WINDOWPOS* position = reinterpret_cast<const WINDOWPOS*>(lParam);
        // The lines are tiled while the size is still changing, before the window is painted at
        // it. Even indexes are the upright lines and odd ones the level lines; a pure move leaves
        // them alone.
        if (!(position->flags & SWP_NOSIZE))
        {
            for (int i = 0; i < 4; ++i)
            {
                if (!m_pOutlines[i])
                    continue;
                if (i % 2 == 0)
                    m_pOutlines[i]->Tile(0, position->cy);
                else
                    m_pOutlines[i]->Tile(position->cx, 0);
            }
        }
    }
    return 1;
}
