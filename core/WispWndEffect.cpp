/*
 * Makes a host window layered and runs its painting, fades and smooth moves. With a surface, the
 * host's paint messages are redirected into a memory bitmap, which UpdateLayeredWindow then shows;
 * without one, the window paints normally and only its alpha and colour key are set. Host messages
 * enter through OnHostMessage, while timer ticks enter through OnTimer and drive the step methods.
 * Calls into the host or the program can end the attachment, so several methods test it again
 * before going on.
 */
#include "WispWndEffect.h"

#include <mmsystem.h>
#include <windowsx.h>

#include "PixelOps.h"
#include "WispFactory.h"
#include "WispPaintHooks.h"

#include <algorithm>
#include <cmath>

using wisp_ui::IWispImage;

const char CWispWndEffect::HELP_CLASS[] = "EffectHelpWnd";

namespace
{
// Fade and fallback intervals count timer units, 10 to a tick: a fade steps every second tick and
// a fallback move every fourth. The MOVE_..._MS values are real milliseconds for the multimedia
// timer.
const int FADE_INTERVAL = 20;
const int DEFAULT_FADE_SPEED = 35;
const int MOVE_FALLBACK_INTERVAL = 40;
const UINT MOVE_PERIOD_MS = 20;
const UINT MOVE_RESOLUTION_MS = 10;

CWispWndEffect::SetEventFn g_pfnSetMoveEvent = timeSetEvent;
CWispWndEffect::KillEventFn g_pfnKillMoveEvent = timeKillEvent;
// Tags every move of every effect apart; 0 is no move.
UINT g_nLastMoveTag = 0;

int Width(const RECT& rect)
{
    return rect.right - rect.left;
}

int Height(const RECT& rect)
{
    return rect.bottom - rect.top;
}

// Rounds both signs alike: 2.5 gives 3 and -2.5 gives -3. Window coordinates can be negative, for
// example on a monitor left of the primary one, where a plain cast would cut toward zero.
LONG RoundHalfAway(double value)
{
    return static_cast<LONG>(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5));
}

// |speed|, at most one full swing of alpha per step.
int StepSize(int speed)
{
    // Widened before the sign is changed, because the negative of the smallest int does not fit in
    // an int.
    const long long size = speed < 0 ? -static_cast<long long>(speed) : speed;
    return static_cast<int>(std::min<long long>(size, 255));
}
}

CWispWndEffect::CWispWndEffect() : TWispObject(wisp_ui::OBJTYPE_WNDEFFECT) {}

CWispWndEffect::~CWispWndEffect()
{
    Destroy();
}

BOOL CWispWndEffect::RegisterHelpClass()
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = EffectHelpWndProc;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = HELP_CLASS;
    return RegisterClassExA(&windowClass) != 0;
}

int CWispWndEffect::IsCreated()
{
    return IsAttached() ? 1 : 0;
}

DWORD CWispWndEffect::GetFlags()
{
    return m_dwFlags;
}

RECT CWispWndEffect::RealWindowRect() const
{
    RECT rect = {};
    CWispPaintHooks::RealGetWindowRect(GetHostWindow(), &rect);
    return rect;
}

void CWispWndEffect::ReleaseImage(IWispImage*& image)
{
    // The pointer is taken by reference and cleared, so releasing the same member twice does
    // nothing the second time.
    if (image)
        CWispUI::Instance().ReleaseObject(image);
    image = nullptr;
}

int CWispWndEffect::Attach(HWND window, int perPixel)
{
    if (!window || !IsWindow(window))
        return 0;
    // A bad handle is refused before this point and leaves the present attachment alone; from here
    // on the old window is let go even if the new attachment fails.
    Destroy();
    RECT rect = {};
    CWispPaintHooks::RealGetWindowRect(window, &rect);
    if (!CWispUI::Instance().AttachToWindow(window, this))
        return 0;
    m_rcWindow = rect;
    SetHostWindow(window);
    // Destroy reads this value to decide whether the layered style was added here; a window that
    // was layered before stays layered.
    m_lSavedExStyle = GetWindowLongA(window, GWL_EXSTYLE);
    if (!(m_lSavedExStyle & WS_EX_LAYERED))
        SetWindowLongA(window, GWL_EXSTYLE, m_lSavedExStyle | WS_EX_LAYERED);
    if (perPixel)
    {
        ResizeSurface(Width(rect), Height(rect));
        Repaint();
    }
    else
    {
        CLayeredWindowHelperST::MakeLayered(window);
        // A layered window stays invisible until its attributes are set or UpdateLayeredWindow is
        // called, so full opacity is set at once.
        m_layered.SetAttributes(window, 0, 255, LWA_ALPHA);
    }
    return 1;
}

void CWispWndEffect::Destroy()
{
    if (!IsAttached())
        return;
    const HWND host = GetHostWindow();
    // The timer thread reads m_moveTicket, so its timer has to be stopped before ClearState
    // overwrites the ticket.
    StopMove();
    // Only the layered bit is taken from the current style, which keeps other style changes made
    // while the effect was attached.
    if (IsWindow(host) && !(m_lSavedExStyle & WS_EX_LAYERED))
        SetWindowLongA(host, GWL_EXSTYLE, GetWindowLongA(host, GWL_EXSTYLE) & ~WS_EX_LAYERED);
    DestroyChildren();
    ReleaseImage(m_pBackground);
    ReleaseImage(m_pWorkImage);
    m_surface.Free();
    ReleaseEdgeImages();
    ResetTransition();
    ReleaseOutline();
    DestroyRevealWindow();
    InvalidateRect(host, nullptr, TRUE);
    CWispUI::Instance().DetachFromWindow(this);
    Reset();
    ClearState();
}

// Only overwrites values and frees nothing. The transition and reveal states are replaced whole,
// with their window handles and image pointers, so Destroy has to release those first.
void CWispWndEffect::ClearState()
{
    SetRectEmpty(&m_rcWindow);
    m_dwFlags = 0;
    m_nHue = m_nSaturation = m_nLightness = 0;
    m_byEdgeSides = m_byEdgeMode = 0;
    m_nEdgeSpeed = m_nEdgeAlpha = m_nEdgeValue = 0;
    m_nEdgeWidth = m_nCornerWidth = m_nCornerHeight = 0;
    m_bHovered = FALSE;
    std::fill(std::begin(m_moveTable), std::end(m_moveTable), RECT{});
    m_nMoveIndex = 0;
    m_uMoveTimer = 0;
    m_moveTicket = MoveTicket();
    m_nFadeSpeed = 0;
    m_nAlpha = 0;
    m_nShowCommand = SW_SHOW;
    m_transition = TransitionState();
    m_reveal = RevealState();
    m_lSavedExStyle = 0;
    m_crKey = CLR_INVALID;
    m_dwBackColor = 0;
    m_nSurfaceWidth = m_nSurfaceHeight = 0;
    m_children.clear();
    m_bUpdatingLayered = FALSE;
}

const RECT* CWispWndEffect::GetLayeredWindowRect()
{
    return m_surface.IsCreated() ? &m_rcWindow : nullptr;
}

int CWispWndEffect::OnHostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)window;
    return OnMessage(message, wParam, lParam);
}

// The surface keeps its size when a new one cannot be made.
void CWispWndEffect::ResizeSurface(int width, int height)
{
    if (m_surface.IsCreated())
    {
        if ((width == m_nSurfaceWidth && height == m_nSurfaceHeight) || !m_surface.Resize(width, height))
            return;
    }
    else
    {
        const HWND host = GetHostWindow();
        const HDC windowDc = ::GetDC(host);
        const BOOL created = m_surface.Create(windowDc, width, height);
        ReleaseDC(host, windowDc);
        if (!created)
            return;
    }
    // Reached only after a successful create or resize, so the two numbers describe the bitmap
    // that really exists.
    m_nSurfaceWidth = width;
    m_nSurfaceHeight = height;
}

// The host paints into the surface: the paint hook hands the surface's DC out.
void CWispWndEffect::RenderSurface()
{
    const HWND host = GetHostWindow();
    const WPARAM dc = reinterpret_cast<WPARAM>(m_surface.GetMemoryDC());
    // The DC in wParam marks these messages as rendering: OnEraseBackground recognises the
    // surface's DC, and OnPaint passes a non-zero wParam on to the host instead of starting
    // another update, which would recurse.
    SendMessageA(host, WM_ERASEBKGND, dc, 0);
    SendMessageA(host, WM_PAINT, dc, 0);
}

void CWispWndEffect::Repaint()
{
    const HWND host = GetHostWindow();
    // A visible window gets a WM_PAINT, and OnPaint then refreshes the surface. A hidden window
    // gets none, so its surface is rendered directly.
    if (IsWindowVisible(host))
        InvalidateRect(host, nullptr, TRUE);
    else if (m_surface.IsCreated())
        UpdateAtWindowRect(TRUE);
}

BYTE CWispWndEffect::CurrentAlpha() const
{
    // m_nAlpha counts only while a fade runs; at rest the window is opaque, even though ClearState
    // leaves m_nAlpha at 0.
    return static_cast<BYTE>(m_nFadeSpeed ? m_nAlpha : 255);
}

BOOL CWispWndEffect::CallUpdateLayered(const POINT& at, const SIZE& size, const POINT& from, COLORREF key,
                                       BYTE alpha, DWORD flags)
{
    POINT position = at;
    SIZE extent = size;
    POINT source = from;
    // AC_SRC_ALPHA expects colour channels already multiplied by the pixel's alpha; the constant
    // alpha then scales the whole picture on top of that.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
    // UpdateLayeredWindow can bring OnPosChanging in while it places the window, and the flag
    // stops that call from updating the surface again. The former value is put back, so a nested
    // update does not clear the flag of the outer one.
    const BOOL outer = m_bUpdatingLayered;
    m_bUpdatingLayered = TRUE;
    const BOOL updated = UpdateLayeredWindow(GetHostWindow(), nullptr, &position, &extent, m_surface.GetMemoryDC(),
                                             &source, key, &blend, flags);
    m_bUpdatingLayered = outer;
    return updated;
}

BOOL CWispWndEffect::UpdateLayered(int x, int y, int width, int height, int srcX, int srcY, BOOL render)
{
    if (!m_surface.IsCreated())
        return FALSE;
    if (render)
    {
        RenderSurface();
        if (!m_surface.IsCreated())
            return FALSE;   // the host's paint destroyed the effect
    }
    const DWORD flags = ULW_ALPHA | (m_crKey != CLR_INVALID ? ULW_COLORKEY : 0);
    return CallUpdateLayered(POINT{x, y}, SIZE{width, height}, POINT{srcX, srcY}, m_crKey, CurrentAlpha(), flags);
}

BOOL CWispWndEffect::UpdateAtWindowRect(BOOL render)
{
    const RECT rect = RealWindowRect();
    return UpdateLayered(rect.left, rect.top, Width(rect), Height(rect), 0, 0, render);
}

void CWispWndEffect::ApplyAlpha()
{
    if (m_surface.IsCreated())
    {
        // The pixels have not changed, so a fade step shows the same surface with a new alpha and
        // the host does not paint again.
        UpdateAtWindowRect(FALSE);
        return;
    }
    const DWORD flags = LWA_ALPHA | (m_crKey != CLR_INVALID ? LWA_COLORKEY : 0);
    m_layered.SetAttributes(GetHostWindow(), m_crKey, CurrentAlpha(), flags);
}

// The flags go to UpdateLayeredWindow when there is a surface and to the layered attributes
// otherwise. Both families give the same values to colour key (1) and alpha (2), so FadeStep can
// pass LWA_ALPHA to either kind of child. With a surface the key serves this one call; without one
// it is kept for later alpha changes. Alpha is cut to a byte, so 256 becomes 0.
int CWispWndEffect::SetLayeredAttributes(COLORREF colorKey, int alpha, int flags)
{
    if (!IsAttached())
        return 0;
    if (m_surface.IsCreated())
    {
        const RECT rect = RealWindowRect();
        return CallUpdateLayered(POINT{rect.left, rect.top}, SIZE{m_nSurfaceWidth, m_nSurfaceHeight}, POINT{0, 0},
                                 colorKey, static_cast<BYTE>(alpha), static_cast<DWORD>(flags));
    }
    if (flags & LWA_COLORKEY)
        m_crKey = colorKey;
    return m_layered.SetAttributes(GetHostWindow(), colorKey, static_cast<BYTE>(alpha), static_cast<DWORD>(flags));
}

int CWispWndEffect::SetBackgroundImage(IWispImage* image, COLORREF colorKey)
{
    if (!IsAttached() || !image)
        return 0;
    if (!m_pBackground)
        m_pBackground = CWispUI::Instance().CreateImage();
    // A failed copy leaves no picture: the window keeps its size.
    if (!m_pBackground || !m_pBackground->CopyFrom(image))
        return 0;
    // Set before the resize, because OnPosChanging may show the surface during SetWindowPos and
    // already needs the new key.
    m_crKey = colorKey;
    SetWindowPos(GetHostWindow(), nullptr, 0, 0, m_pBackground->GetWidth(), m_pBackground->GetHeight(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!m_surface.IsCreated())
        ApplyAlpha();
    Repaint();
    if ((m_dwFlags & wisp_ui::WNDEFFECT_TRANSITION) && m_transition.snapshot)
    {
        // A running transition holds a picture of the window with its old background, so it is
        // captured again.
        ReleaseImage(m_transition.snapshot);
        m_transition.snapshot = CaptureWindowImage();
    }
    return 1;
}

int CWispWndEffect::SetBackgroundColor(int color)
{
    if (!IsAttached())
        return 0;
    const DWORD value = static_cast<DWORD>(color);
    // The surface needs premultiplied pixels, while SetBkColor needs a colour with a zero top
    // byte: without a surface 0x80FF0000 is kept as 0x00FF0000.
    m_dwBackColor = m_surface.IsCreated() ? PremultiplyPixel(value) : (value & 0x00FFFFFF);
    m_dwFlags |= wisp_ui::WNDEFFECT_BACKCOLOR;
    Repaint();
    return 1;
}

// Draws the colour first and the picture over it. A result of 0 means the background is done; 1
// lets the host erase it when there was neither.
int CWispWndEffect::OnEraseBackground(HDC dc)
{
    const HDC surfaceDc = m_surface.GetMemoryDC();
    RECT area = {};
    // Rendering the surface: all of it, whatever was painted last.
    if (surfaceDc && dc == surfaceDc)
        SetRect(&area, 0, 0, m_nSurfaceWidth, m_nSurfaceHeight);
    else
        area = CWispPaintHooks::GetCurrentPaintRect();
    if (IsRectEmpty(&area))
        CWispPaintHooks::RealGetClientRect(GetHostWindow(), &area);

    BOOL drawn = FALSE;
    if (m_dwFlags & wisp_ui::WNDEFFECT_BACKCOLOR)
    {
        if (surfaceDc)
        {
            // The fill goes straight into the surface because the pixels need their alpha byte,
            // which ordinary GDI fills do not set; another DC gets a copy.
            m_surface.Fill(m_dwBackColor);
            if (dc != surfaceDc)
                BitBlt(dc, 0, 0, m_nSurfaceWidth, m_nSurfaceHeight, surfaceDc, 0, 0, SRCCOPY);
        }
        else
        {
            const COLORREF old = SetBkColor(dc, m_dwBackColor);
            // With a character count of 0 this draws no text and only fills the rectangle with the
            // background colour, without needing a brush.
            ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &area, "", 0, nullptr);
            SetBkColor(dc, old);
        }
        drawn = TRUE;
    }
    if (m_pBackground && m_pBackground->GetDC())
    {
        // Source and target use the same offset, so a partial repaint stays aligned: an area
        // starting at x = 40 is read from x = 40 of the picture.
        BitBlt(dc, area.left, area.top, m_pBackground->GetWidth(), m_pBackground->GetHeight(),
               m_pBackground->GetDC(), area.left, area.top, SRCCOPY);
        return 0;
    }
    return drawn ? 0 : 1;
}

int CWispWndEffect::OnPaint(WPARAM wParam)
{
    // A non-zero wParam is a DC that the host should paint into, from RenderSurface or
    // WM_PRINTCLIENT. Without a surface the host paints as usual.
    if (wParam || !m_surface.IsCreated())
        return 1;
    UpdateAtWindowRect(TRUE);
    // The host's own paint is swallowed here, so the window has to be validated or WM_PAINT would
    // keep coming. The render may have ended the attachment, hence the test.
    if (IsAttached())
        CWispUI::Instance().ValidateWindow(GetHostWindow());
    return 0;
}

int CWispWndEffect::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_PAINT:
        return OnPaint(wParam);
    case WM_ERASEBKGND:
        return OnEraseBackground(reinterpret_cast<HDC>(wParam));
    case WM_ACTIVATEAPP:
        OnActivateApp(wParam != 0);
        return 1;
    case WM_WINDOWPOSCHANGING:
        OnPosChanging(wParam, reinterpret_cast<WINDOWPOS*>(lParam));
        // OnPosChanging has already called the host's original procedure, so passing the message
        // on would run it twice.
        return 0;
    case WM_WINDOWPOSCHANGED:
        if (lParam)
            OnPosChanged(reinterpret_cast<const WINDOWPOS*>(lParam));
        return 1;
    case WM_NCLBUTTONDOWN:
        if (wParam != HTCAPTION)
            return 1;
        // The window stays put during a transition, so a press on the caption is swallowed.
        if (m_dwFlags & wisp_ui::WNDEFFECT_TRANSITION)
            return 0;
        if (m_dwFlags & wisp_ui::WNDEFFECT_OUTLINE_DRAG)
        {
            DragOutline(lParam);
            return 0;
        }
        return 1;
    case WM_LBUTTONDOWN:
        if (m_dwFlags & wisp_ui::WNDEFFECT_DRAG_CLIENT)
            DragClient(lParam);
        return 1;
    case WM_PRINTCLIENT:
        // Sent with the DC in wParam, so OnPaint leaves the drawing to the host.
        SendMessageA(GetHostWindow(), WM_PAINT, wParam, 0);
        return 0;
    case WM_UI_MOUSEENTER:
        if (!(m_dwFlags & wisp_ui::WNDEFFECT_HOVER_POLL))
            OnMouseEnter();
        return 1;
    case WM_UI_MOUSELEAVE:
        if (!(m_dwFlags & wisp_ui::WNDEFFECT_HOVER_POLL))
            OnMouseLeave();
        return 1;
    case WM_UI_MOVESTEP:
        // Steps of a stopped move may still be queued.
        if (m_uMoveTimer && wParam == m_moveTicket.tag)
            MoveStep();
        return 0;
    default:
        return 1;
    }
}

void CWispWndEffect::OnPosChanging(WPARAM wParam, WINDOWPOS* position)
{
    const HWND host = GetHostWindow();
    if (!position)
    {
        CWispUI::Instance().CallOriginalWndProc(host, WM_WINDOWPOSCHANGING, wParam, 0);
        return;
    }
    if (!(position->flags & SWP_NOMOVE))
        MoveChildren(*position);
    // Called before the sizes are compared because the host may change the proposed position or
    // size; the code below works with its final values.
    CWispUI::Instance().CallOriginalWndProc(host, WM_WINDOWPOSCHANGING, wParam, reinterpret_cast<LPARAM>(position));
    if (!IsAttached())
        return;
    const BOOL perPixel = m_surface.IsCreated();
    // Shifts the rectangle without changing its size: with left at 100 and a new x of 130, both
    // sides move by 30.
    if (!(position->flags & SWP_NOMOVE) && perPixel)
        OffsetRect(&m_rcWindow, position->x - m_rcWindow.left, position->y - m_rcWindow.top);
    if (position->flags & SWP_NOSIZE)
        return;
    const RECT old = perPixel ? m_rcWindow : RealWindowRect();
    if (position->cx == Width(old) && position->cy == Height(old))
        return;
    if (m_dwFlags & wisp_ui::WNDEFFECT_EDGES)
        TileEdgeImages(position->cx, position->cy);
    if (!perPixel)
        return;
    // The window has not been resized yet, so the new size is taken from the message; asking the
    // system would still give the old one.
    m_rcWindow.right = m_rcWindow.left + position->cx;
    m_rcWindow.bottom = m_rcWindow.top + position->cy;
    // UpdateLayeredWindow placing the window: the surface stays as it is.
    if (m_bUpdatingLayered)
        return;
    ResizeSurface(position->cx, position->cy);
    UpdateLayered(m_rcWindow.left, m_rcWindow.top, position->cx, position->cy, 0, 0, TRUE);
}

void CWispWndEffect::OnPosChanged(const WINDOWPOS* position)
{
    // Moves and sizes were handled in OnPosChanging; only a change of visibility is passed to the
    // children here.
    const UINT show = position->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW);
    if (show)
        ShowChildren(show);
}

// The system drags the window as if its caption had been pressed.
void CWispWndEffect::DragClient(LPARAM lParam)
{
    // WM_LBUTTONDOWN carries client coordinates but WM_NCLBUTTONDOWN expects screen coordinates.
    // The message passes through OnMessage again, so the transition and outline drag rules apply
    // to this drag too.
    POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(GetHostWindow(), &point);
    SendMessageA(GetHostWindow(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

int CWispWndEffect::DragByClient(int on)
{
    if (!IsAttached())
        return 0;
    if (on)
        m_dwFlags |= wisp_ui::WNDEFFECT_DRAG_CLIENT;
    else
        m_dwFlags &= ~wisp_ui::WNDEFFECT_DRAG_CLIENT;
    return 1;
}

int CWispWndEffect::FadeShow(int show, int activate, int speed)
{
    if (!IsAttached())
        return 0;
    // A running fade keeps its pace and its current alpha and only takes the direction asked for;
    // speed and activate are ignored. A hide at alpha 105 with step -35 goes on to 140 after a
    // call to show.
    if (m_nFadeSpeed)
    {
        const int size = StepSize(m_nFadeSpeed);
        m_nFadeSpeed = show ? size : -size;
        return 1;
    }
    const bool visible = IsWindowVisible(GetHostWindow()) != FALSE;
    if (visible == (show != 0))
        return 0;
    // The default of 35 takes eight steps: after seven the alpha has moved by 245, and the eighth
    // passes the end and is clamped.
    int step = speed ? StepSize(speed) : DEFAULT_FADE_SPEED;
    if (show)
    {
        m_nAlpha = 0;
        m_nShowCommand = activate ? SW_SHOW : SW_SHOWNA;
    }
    else
    {
        m_nAlpha = 255;
        step = -step;
    }
    m_nFadeSpeed = step;
    SetTimer(TIMER_FADE, FADE_INTERVAL, FALSE);
    return 1;
}

void CWispWndEffect::FadeStep()
{
    const HWND host = GetHostWindow();
    // The window is shown while alpha is still 0, so whatever it paints on appearing cannot be
    // seen before the fade brings it in.
    if (m_nAlpha == 0 && m_nFadeSpeed > 0 && !IsWindowVisible(host))
        ShowWindow(host, m_nShowCommand);
    m_nAlpha += m_nFadeSpeed;
    if (m_nAlpha < 1)
    {
        m_nAlpha = 0;
        // Hidden before FadeEnd, which sets the speed to 0 and thereby makes CurrentAlpha report
        // 255; in the other order an update could flash the window at full opacity.
        ShowWindow(host, SW_HIDE);
        FadeEnd();
        return;
    }
    if (m_nAlpha > 254)
    {
        m_nAlpha = 255;
        FadeEnd();
    }
    ApplyAlpha();
    // Loops over a copy, so a change to m_children during these calls cannot invalidate the
    // iteration.
    for (HWND child : std::vector<HWND>(m_children))
    {
        if (wisp_ui::IWispWndEffect* effect = EffectOf(child))
            effect->SetLayeredAttributes(0, m_nAlpha, LWA_ALPHA);
    }
}

void CWispWndEffect::FadeEnd()
{
    // The fade is fully ended before the notification, so a handler that calls FadeShow starts a
    // new fade instead of redirecting this one.
    KillTimer(TIMER_FADE);
    m_nFadeSpeed = 0;
    Notify(wisp_ui::EVENT_FADEEND, 0);
}

int CWispWndEffect::MoveSmooth(int x, int y, int linear)
{
    if (!IsAttached())
        return 0;
    // A move still under way is dropped where it stands and sends no EVENT_MOVEEND.
    StopMove();
    BuildMoveTable(x, y, linear != 0);
    m_nMoveIndex = 0;
    // If the multimedia timer cannot be had, the library's slower tick walks through the same
    // table.
    if (!StartMoveTimer())
        SetTimer(TIMER_MOVE, MOVE_FALLBACK_INTERVAL, FALSE);
    return 1;
}

// Fills in all positions beforehand. A linear move covers 1/28 of the way per step. Otherwise step
// i covers (28-i)² - (27-i)² parts of 784, so it starts fast and slows down: over 784 pixels the
// first step is 55 pixels and the last is 1.
void CWispWndEffect::BuildMoveTable(int x, int y, BOOL linear)
{
    const RECT rect = RealWindowRect();
    const int width = Width(rect);
    const int height = Height(rect);
    const double dx = x - rect.left;
    const double dy = y - rect.top;
    const double squares = MOVE_STEPS * MOVE_STEPS;
    double atX = rect.left;
    double atY = rect.top;
    for (int i = 0; i < MOVE_STEPS; ++i)
    {
        const double before = MOVE_STEPS - i;
        const double after = MOVE_STEPS - 1 - i;
        // Multiplied before dividing: whole and half pixels stay exact.
        const double part = linear ? 1.0 : (before * before - after * after);
        const double whole = linear ? MOVE_STEPS : squares;
        // The running sum stays unrounded and only the table entry is rounded, so rounding errors
        // do not add up over the steps.
        atX += dx * part / whole;
        atY += dy * part / whole;
        const LONG left = RoundHalfAway(atX);
        const LONG top = RoundHalfAway(atY);
        m_moveTable[i] = RECT{left, top, left + width, top + height};
    }
    // The extra last entry is the exact target, whatever the floating-point sum came to.
    m_moveTable[MOVE_STEPS] = RECT{x, y, x + width, y + height};
}

void CWispWndEffect::SetMoveTimerFunctions(SetEventFn setEvent, KillEventFn killEvent)
{
    g_pfnSetMoveEvent = setEvent ? setEvent : timeSetEvent;
    g_pfnKillMoveEvent = killEvent ? killEvent : timeKillEvent;
}

// The system may give a stopped timer's id to the next timer, so a step
// still queued from an earlier move carries that move's tag, not the id. The
// timer thread reads the ticket; it is written only while no timer runs (a
// synchronous kill lets no callback run after it).
BOOL CWispWndEffect::StartMoveTimer()
{
    // When the counter wraps to 0 it is stepped on to 1, since a cleared ticket also holds 0.
    if (++g_nLastMoveTag == 0)
        ++g_nLastMoveTag;
    // Filled in before the timer starts, because the first callback may run on the other thread
    // before the set function returns.
    m_moveTicket.host = GetHostWindow();
    m_moveTicket.tag = g_nLastMoveTag;
    m_uMoveTimer = g_pfnSetMoveEvent(MOVE_PERIOD_MS, MOVE_RESOLUTION_MS, MoveTimerProc,
                                     reinterpret_cast<DWORD_PTR>(&m_moveTicket),
                                     TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    return m_uMoveTimer != 0;
}

// On the system's timer thread: touches nothing of the effect but its ticket.
void CALLBACK CWispWndEffect::MoveTimerProc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    (void)id;
    (void)message;
    const MoveTicket* ticket = reinterpret_cast<const MoveTicket*>(user);
    // Posted, not sent: StopMove's synchronous kill waits for a running callback, and a callback
    // waiting for the user-interface thread would then block both.
    PostMessageA(ticket->host, WM_UI_MOVESTEP, ticket->tag, 0);
}

// Ends either kind of move timer and does no harm when neither runs. The kill comes before the
// ticket is cleared, so no callback can read a half-written one.
void CWispWndEffect::StopMove()
{
    if (m_uMoveTimer)
        g_pfnKillMoveEvent(m_uMoveTimer);
    m_uMoveTimer = 0;
    m_moveTicket = MoveTicket();
    KillTimer(TIMER_MOVE);
}

void CWispWndEffect::MoveStep()
{
    // Both timers lead here, and a step that arrives after the move has ended is ignored.
    if (!m_uMoveTimer && !IsTimerSet(TIMER_MOVE))
        return;
    const HWND host = GetHostWindow();
    if (host && IsWindow(host))
    {
        const RECT& entry = m_moveTable[m_nMoveIndex];
        SetWindowPos(host, nullptr, entry.left, entry.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The index runs from 0 to 28, giving 29 positions, about 580 ms at 20 ms each; the move ends
    // once entry 28 has been applied.
    if (++m_nMoveIndex <= MOVE_STEPS)
        return;
    // Stopped and reset before the notification, so a handler can start the next move without
    // having it cancelled here.
    StopMove();
    m_nMoveIndex = 0;
    Notify(wisp_ui::EVENT_MOVEEND, 0);
}

void CWispWndEffect::OnTimer(UINT mask)
{
    typedef void (CWispWndEffect::*StepFn)();
    static const struct
    {
        UINT mask;
        StepFn step;
    } steps[] = {
        {TIMER_FADE, &CWispWndEffect::FadeStep},
        {TIMER_MOVE, &CWispWndEffect::MoveStep},
        {TIMER_EDGE_FADE, &CWispWndEffect::EdgeFadeStep},
        {TIMER_TRANSITION, &CWispWndEffect::TransitionStep},
        {TIMER_REVEAL, &CWispWndEffect::RevealStep},
        {TIMER_HOVER_POLL, &CWispWndEffect::HoverPollStep},
    };
    // One call may carry several bits: mask 0x03 runs FadeStep and then MoveStep. A step can
    // notify the program, which may destroy the effect, so the attachment is tested before each
    // entry.
    for (const auto& each : steps)
    {
        if (!IsAttached())
            return;
        if (mask & each.mask)
            (this->*each.step)();
    }
}
