// Snapshots of the host window and what is done with them in help windows:
// sliding away and back, moving to a rectangle, revealing from behind an edge.
#include "WispWndEffect.h"

#include "PixelOps.h"
#include "WispFactory.h"
#include "WispPaintHooks.h"

using wisp_ui::IWispImage;

namespace
{
// Animates a picture of the host in help windows while the host itself is moved off the screen,
// made transparent or hidden. SlideShow and AnimateToRect share m_transition: BeginSnapshot fills
// it, TransitionStep advances it on a timer, and TransitionGeometry draws each step from the
// untouched snapshot. Reveal keeps its own state in m_reveal and uncovers or covers the picture
// along one axis through RevealStep. In both, the host is put in its final place before the
// picture over it is taken away.
const char HELP_KIND_PROP[] = "EHTProp";
const int TRANSITION_INTERVAL = 5;
const int REVEAL_INTERVAL = 5;
const DWORD OPAQUE_ALPHA = 0xFF000000;

int Width(const RECT& rect)
{
    return rect.right - rect.left;
}

int Height(const RECT& rect)
{
    return rect.bottom - rect.top;
}

bool IsSnapshotForwarded(UINT message)
{
    switch (message)
    {
    case WM_SYSCOMMAND:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_MOUSEWHEEL:
        return true;
    default:
        // Covers the button messages and those above WM_USER, but not WM_USER itself. Plain mouse
        // moves are not passed on.
        return (message >= WM_LBUTTONDOWN && message <= WM_RBUTTONDBLCLK) || message > WM_USER;
    }
}

// One coordinate of the part of a revealed window that is visible: the window
// moves from `from` towards `to` (both its near edge), hidden beyond the line.
struct RevealSpan
{
    // Screen coordinate where the visible part begins.
    int at;
    int length;
    // How far into the picture the visible part begins; not 0 when its near side is cut off.
    int source;
};

RevealSpan ShowingSpan(int from, int to, int size, int step, int steps)
{
    RevealSpan span = {0, size, 0};
    if (to < from)
    {
        // Each step is computed from the start and not from the last one, so rounding does not add
        // up and the final step lands exactly on `to`. From 500 to 400 with size 100, step 1 of 4
        // puts the window at 475 with 25 pixels showing up to the line at 500.
        span.at = from + (to - from) * step / steps;
        if (span.at + size > from)
            span.length = from - span.at;
    }
    else
    {
        // Here the far edge does the travelling, from the line to `to` + size. With both
        // coordinates 100 and size 80, step 1 of 4 gives grown 20 and a near edge at 40; the
        // visible part is then 20 pixels at 100, taken from offset 60 of the picture.
        const int grown = (to + size - from) * step / steps;
        span.at = from + grown - size;
        if (span.at < from)
        {
            span.length = grown;
            span.source = from - span.at;
            span.at = from;
        }
    }
    return span;
}

RevealSpan HidingSpan(int from, int to, int size, int step, int steps)
{
    RevealSpan span = {0, size, 0};
    if (to < from)
    {
        // The window travels its own size past `to`, so that nothing is left at the end. From 300
        // to 200 with size 80, step 3 of 4 puts it at 165: 35 pixels are cut off and 45 show at
        // 200.
        span.at = from + (to - size - from) * step / steps;
        if (span.at < to)
        {
            span.source = to - span.at;
            span.length = size - span.source;
            span.at = to;
        }
    }
    else
    {
        // The near edge runs up to the line, so the length shrinks to 0 at the last step. From 100
        // to 200 with size 80, step 2 of 4 shows 50 pixels at 150.
        span.at = from + (to - from) * step / steps;
        if (span.at + size > to)
            span.length = to - span.at;
    }
    return span;
}
}

CWispWndEffect* CWispWndEffect::EffectOf(HWND window)
{
    HostWindowRecord* record = window ? CWispUI::Instance().HostWindows().Find(window) : nullptr;
    // Null for no window, for one without a record and for an effect of another class, so callers
    // test the result.
    return record ? dynamic_cast<CWispWndEffect*>(record->GetWindowEffect()) : nullptr;
}

IWispImage* CWispWndEffect::CaptureWindowImage()
{
    if (!IsAttached())
        return nullptr;
    const RECT window = RealWindowRect();
    IWispImage* image = CWispUI::Instance().CreateImage();
    if (!image || !image->Create(Width(window), Height(window), 0, 0))
    {
        ReleaseImage(image);
        return nullptr;
    }
    // The host draws itself into the picture, frame and children included, so covered parts are
    // captured too. The caller releases the image.
    SendMessageA(GetHostWindow(), WM_PRINT, reinterpret_cast<WPARAM>(image->GetDC()),
                 PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    if (!m_surface.IsCreated())
    {
        // GDI leaves alpha 0: opaque first, then the key's pixels go.
        GdiFlush();
        OrPixels(OPAQUE_ALPHA, image->GetBits(), Width(window) * Height(window) * 4);
        // The picture's key is a pixel value, 0xRRGGBB.
        if (m_crKey != CLR_INVALID)
            image->SetAlpha(static_cast<DWORD>(GetRValue(m_crKey)) << 16 | GetGValue(m_crKey) << 8 | GetBValue(m_crKey));
    }
    return image;
}

HWND CWispWndEffect::CreateHelpWindow(EffectHelpKind kind, DWORD style)
{
    // The size is a placeholder until the caller places the window. Effect mode 1 gives it its own
    // effect, which EffectOf looks up next.
    const HWND window = CreateChildWindow(HELP_CLASS, nullptr, style, 0, 0, 10, 10, 1);
    if (!window)
        return nullptr;
    if (CWispWndEffect* effect = EffectOf(window))
        effect->SetBackgroundColor(0);
    // Set after creation, so messages sent during it find no kind and go to DefWindowProc.
    SetPropA(window, HELP_KIND_PROP, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(kind)));
    return window;
}

LRESULT CALLBACK CWispWndEffect::EffectHelpWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The state behind a help window belongs to its owner's effect, not to the effect attached to
    // the help window itself.
    CWispWndEffect* effect = EffectOf(GetWindow(window, GW_OWNER));
    // Read before WM_NCDESTROY removes it.
    const INT_PTR kind = reinterpret_cast<INT_PTR>(GetPropA(window, HELP_KIND_PROP));
    if (message == WM_NCDESTROY)
        RemovePropA(window, HELP_KIND_PROP);
    int result = 1;
    if (effect && kind)
    {
        switch (kind)
        {
        case EHT_PLAIN:
            result = PlainHelpProc(window, message);
            break;
        case EHT_SNAPSHOT:
            result = effect->SnapshotHelpProc(window, message, wParam, lParam);
            break;
        case EHT_OUTLINE:
            result = effect->OutlineHelpProc(window, message, wParam, lParam);
            break;
        // Reveal windows have no handler here and get the default treatment.
        default:
            break;
        }
    }
    if (!result)
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

int CWispWndEffect::PlainHelpProc(HWND window, UINT message)
{
    if (message != WM_PAINT)
        return 1;
    CWispUI::Instance().ValidateWindow(window);
    return 0;
}

int CWispWndEffect::SnapshotHelpProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT)
    {
        // Painting uses the DC passed in wParam; without one the window is only validated.
        if (!wParam)
            CWispUI::Instance().ValidateWindow(window);
        else if (m_transition.working)
            m_transition.working->DrawRaw(reinterpret_cast<HDC>(wParam), 0, 0);
        return 0;
    }
    if (!IsSnapshotForwarded(message))
        return 1;
    // Keys, clicks and commands meant for the host arrive at its picture, so they are sent on to
    // the owner.
    SendMessageA(GetWindow(window, GW_OWNER), message, wParam, lParam);
    return 0;
}

void CWispWndEffect::ResetTransition()
{
    // The window goes before the images it paints from. The WNDEFFECT_TRANSITION flag is left to
    // the callers, because SlideShow reads it as "a picture stands in for the host".
    if (m_transition.helpWindow && IsWindow(m_transition.helpWindow))
        DestroyWindow(m_transition.helpWindow);
    ReleaseImage(m_transition.snapshot);
    ReleaseImage(m_transition.working);
    m_transition = TransitionState();
}

// The snapshot's help window over the host, shown; FALSE (nothing kept) when
// a part cannot be made.
BOOL CWispWndEffect::BeginSnapshot(int rotation, RECT* rect, BOOL moveToRect)
{
    ResetTransition();
    m_dwFlags |= wisp_ui::WNDEFFECT_TRANSITION;
    m_transition.helpWindow = CreateHelpWindow(EHT_SNAPSHOT, WS_POPUP);
    m_transition.direction = 0;
    m_transition.moveToRect = moveToRect;
    m_transition.start = RealWindowRect();
    m_transition.rotation = rotation;
    m_transition.snapshot = CaptureWindowImage();
    // Two pictures are kept: every step starts again from the snapshot, so repeated scaling and
    // turning do not wear the working one down.
    m_transition.working = m_transition.snapshot ? NewImageCopy(m_transition.snapshot) : nullptr;
    if (rect)
        m_transition.target = *rect;
    if (!m_transition.helpWindow || !m_transition.working)
    {
        // The reset clears the state but not the flag, which would make later transitions look
        // busy.
        ResetTransition();
        m_dwFlags &= ~wisp_ui::WNDEFFECT_TRANSITION;
        return FALSE;
    }
    SetWindowPos(m_transition.helpWindow, nullptr, m_transition.start.left, m_transition.start.top,
                 m_transition.working->GetWidth(), m_transition.working->GetHeight(),
                 SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
    return TRUE;
}

int CWispWndEffect::SlideShow(int away, int rotation, RECT* rect, int steps)
{
    // A slide in progress cannot be reversed or restarted until its timer has stopped.
    if (!IsAttached() || IsTimerSet(TIMER_TRANSITION))
        return 0;
    const BOOL showing = (m_dwFlags & wisp_ui::WNDEFFECT_TRANSITION) != 0;
    if (away)
    {
        if (showing || !BeginSnapshot(rotation, rect, FALSE))
            return 0;
        const RECT& start = m_transition.start;
        // The host is moved off beyond the top left corner by its own size, not hidden. This comes
        // after the capture, which needs its original rectangle.
        SetWindowPos(GetHostWindow(), nullptr, -Width(start), -Height(start), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (steps > 0)
        {
            m_transition.step = 0;
            m_transition.steps = steps;
            SetTimer(TIMER_TRANSITION, TRANSITION_INTERVAL, FALSE);
        }
        else
        {
            m_transition.step = m_transition.steps = 1;
            // With no steps the picture jumps straight to its end position, as step 1 of 1.
            TransitionGeometry(1, 1);
        }
        return 1;
    }
    if (!showing)
        return 0;
    // Coming back runs the same geometry from target to start. A rectangle given here replaces the
    // start, so the host ends there and not where it left.
    m_transition.direction = 1;
    if (rect)
        m_transition.start = *rect;
    if (steps > 0)
    {
        m_transition.step = 0;
        m_transition.steps = steps;
        SetTimer(TIMER_TRANSITION, TRANSITION_INTERVAL, FALSE);
    }
    else
    {
        TransitionFinish();
    }
    return 1;
}

int CWispWndEffect::AnimateToRect(int rotation, RECT* rect, int steps)
{
    if (!IsAttached() || (m_dwFlags & wisp_ui::WNDEFFECT_TRANSITION))
        return 0;
    RECT target = rect ? *rect : RECT{0, 0, 1, 1};
    if (steps <= 0)
    {
        // Without steps the host is moved at once and no picture is made.
        SetWindowPos(GetHostWindow(), nullptr, target.left, target.top, Width(target), Height(target),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 1;
    }
    if (!BeginSnapshot(rotation, &target, TRUE))
        return 0;
    // The host turns transparent only once its picture is up, so a failed BeginSnapshot leaves it
    // visible. TransitionStep restores the alpha to 255.
    SetLayeredAttributes(0, 0, LWA_ALPHA);
    m_transition.step = 0;
    m_transition.steps = steps;
    SetTimer(TIMER_TRANSITION, TRANSITION_INTERVAL, FALSE);
    return 1;
}

// Step `step` of `steps`: the working picture scaled and turned, its help
// window placed and shown with it.
void CWispWndEffect::TransitionGeometry(int step, int steps)
{
    IWispImage* working = m_transition.working;
    if (!working || !m_transition.snapshot || steps <= 0)
        return;
    working->CopyFrom(m_transition.snapshot);
    const BOOL back = m_transition.direction == 1;
    const RECT& target = m_transition.target;
    POINT at = {m_transition.start.left, m_transition.start.top};
    int width = working->GetWidth();
    int height = working->GetHeight();
    // A target with no width or height means that the picture stays where it is and at most turns.
    if (Width(target) != 0 && Height(target) != 0)
    {
        const RECT& from = back ? target : m_transition.start;
        const RECT& to = back ? m_transition.start : target;
        // With start 100 and target 500, step 1 of 4 gives 200 on the way out and 400 on the way
        // back.
        at.x = from.left + (to.left - from.left) * step / steps;
        at.y = from.top + (to.top - from.top) * step / steps;
        width = Width(from) + (Width(to) - Width(from)) * step / steps;
        height = Height(from) + (Height(to) - Height(from)) * step / steps;
        working->Resize(width, height);
    }
    if (m_transition.rotation)
    {
        // The way back unwinds the turn: for 90 degrees in 10 steps, step 3 stands at 27 going and
        // at 63 returning.
        const int turned = back ? steps - step : step;
        working->Rotate(m_transition.rotation * turned / steps, nullptr);
        // Turning changes the picture's size, so it is shifted to keep its centre. A width of 100
        // that grows to 140 moves 20 to the left.
        at.x += width / 2 - working->GetWidth() / 2;
        at.y += height / 2 - working->GetHeight() / 2;
    }
    const HWND help = m_transition.helpWindow;
    SetWindowPos(help, nullptr, at.x, at.y, working->GetWidth(), working->GetHeight(), SWP_NOACTIVATE | SWP_NOZORDER);
    // The picture may change where the window's size does not.
    if (CWispWndEffect* effect = EffectOf(help))
        effect->UpdateAtWindowRect(TRUE);
}

void CWispWndEffect::TransitionStep()
{
    // Ends the timer when there is no step count left to work towards.
    if (m_transition.steps <= 0)
    {
        KillTimer(TIMER_TRANSITION);
        return;
    }
    // Counted up before drawing, so the last step is the full fraction and hits the target
    // exactly.
    ++m_transition.step;
    TransitionGeometry(m_transition.step, m_transition.steps);
    if (m_transition.step < m_transition.steps)
        return;
    KillTimer(TIMER_TRANSITION);
    if (m_transition.direction == 1)
    {
        TransitionFinish();
    }
    else if (m_transition.moveToRect)
    {
        m_dwFlags &= ~wisp_ui::WNDEFFECT_TRANSITION;
        // A copy, as the handlers run by SetWindowPos could alter the state.
        const RECT target = m_transition.target;
        SetWindowPos(GetHostWindow(), nullptr, target.left, target.top, Width(target), Height(target),
                     SWP_NOACTIVATE | SWP_NOZORDER);
        // The host is opaque again before its picture is destroyed, which leaves no gap between
        // the two.
        SetLayeredAttributes(0, 255, LWA_ALPHA);
        ResetTransition();
    }
    Notify(wisp_ui::EVENT_ZOOMEND, 0);
}

void CWispWndEffect::TransitionFinish()
{
    m_dwFlags &= ~wisp_ui::WNDEFFECT_TRANSITION;
    const RECT start = m_transition.start;
    // The host returns beneath the picture before ResetTransition removes it.
    SetWindowPos(GetHostWindow(), nullptr, start.left, start.top, Width(start), Height(start),
                 SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOZORDER);
    ResetTransition();
}

void CWispWndEffect::DestroyRevealWindow()
{
    if (m_reveal.window && IsWindow(m_reveal.window))
        DestroyWindow(m_reveal.window);
    m_reveal.window = nullptr;
}

SIZE CWispWndEffect::RevealImageSize() const
{
    // The picture lies in the reveal window's own effect as its background; 0 by 0 stands for a
    // missing window, effect or picture.
    const CWispWndEffect* effect = EffectOf(m_reveal.window);
    IWispImage* image = effect ? effect->m_pBackground : nullptr;
    if (!image || !image->GetDC())
        return SIZE{0, 0};
    return SIZE{image->GetWidth(), image->GetHeight()};
}

int CWispWndEffect::Reveal(int show, int fromX, int fromY, int toX, int toY, int steps, int activate)
{
    if (!IsAttached() || IsTimerSet(TIMER_REVEAL))
        return 0;
    DestroyRevealWindow();
    m_reveal = RevealState();
    // Every step divides by the count.
    m_reveal.steps = steps > 0 ? steps : 1;
    m_reveal.window = CreateHelpWindow(EHT_REVEAL, WS_POPUP);
    CWispWndEffect* effect = EffectOf(m_reveal.window);
    IWispImage* snapshot = effect ? CaptureWindowImage() : nullptr;
    const BOOL placed = snapshot && effect->SetBackgroundImage(snapshot, CLR_INVALID);
    ReleaseImage(snapshot);
    const SIZE size = RevealImageSize();
    // Nothing has been done to the host by now, so giving up leaves it as it was.
    if (!placed || size.cx <= 0 || size.cy <= 0)
    {
        DestroyRevealWindow();
        return 0;
    }
    if (show)
    {
        // Also serves as the direction: RevealStep takes any value but 0 as showing.
        m_reveal.showCommand = activate ? SW_SHOW : SW_SHOWNA;
        // The whole picture must clear the line at fromX, or its far side would stay cut off at
        // the end. From 500 to 450 with width 100, toX becomes 400.
        if (toX < fromX && fromX - toX < size.cx)
            toX = fromX - size.cx;
        if (toY < fromY && fromY - toY < size.cy)
            toY = fromY - size.cy;
    }
    else
    {
        m_reveal.showCommand = 0;
        // The mirror case for hiding: the start is pulled back so that the picture does not
        // already cross the line. Going to 500 from 450 with width 100, fromX becomes 400.
        if (toX > fromX && toX - fromX < size.cx)
            fromX = toX - size.cx;
        if (toY > fromY && toY - fromY < size.cy)
            fromY = toY - size.cy;
        // When hiding, the picture is up before the host disappears. When showing, it waits for
        // the first visible step.
        SetWindowPos(m_reveal.window, nullptr, fromX, fromY, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    m_reveal.fromX = fromX;
    m_reveal.fromY = fromY;
    m_reveal.toX = toX;
    m_reveal.toY = toY;
    ShowWindow(GetHostWindow(), SW_HIDE);
    SetTimer(TIMER_REVEAL, REVEAL_INTERVAL, FALSE);
    return 1;
}

void CWispWndEffect::RevealStep()
{
    const HWND window = m_reveal.window;
    CWispWndEffect* effect = window && IsWindow(window) ? EffectOf(window) : nullptr;
    const SIZE size = RevealImageSize();
    // Checked at each tick, since the window or its picture can go away between two of them.
    if (!effect || !effect->HasSurface() || size.cx <= 0 || size.cy <= 0)
    {
        KillTimer(TIMER_REVEAL);
        return;
    }
    const int step = ++m_reveal.counter;
    const int steps = m_reveal.steps;
    const BOOL showing = m_reveal.showCommand != 0;
    const RevealState& r = m_reveal;
    // The axis that does not move keeps its resting coordinate and full length: the end point when
    // showing, the start point when hiding.
    RevealSpan across = {showing ? r.toX : r.fromX, size.cx, 0};
    RevealSpan down = {showing ? r.toY : r.fromY, size.cy, 0};
    // Showing moves along the axis whose from coordinate is given, hiding
    // along the one whose to coordinate is; with neither the window stands still.
    if (showing && r.fromX >= 0)
        across = ShowingSpan(r.fromX, r.toX, size.cx, step, steps);
    else if (showing && r.fromY >= 0)
        down = ShowingSpan(r.fromY, r.toY, size.cy, step, steps);
    else if (!showing && r.toX >= 0)
        across = HidingSpan(r.fromX, r.toX, size.cx, step, steps);
    else if (!showing && r.toY >= 0)
        down = HidingSpan(r.fromY, r.toY, size.cy, step, steps);

    // The first steps of a show and the last of a hide can have no length, and then no update is
    // made.
    const BOOL seen = across.length > 0 && down.length > 0;
    if (seen)
        effect->UpdateLayered(across.at, down.at, across.length, down.length, across.source, down.source, FALSE);
    // Shown once there is something to see; its own paint would show the whole picture.
    if (showing && seen && !IsWindowVisible(window))
    {
        ShowWindow(window, r.showCommand);
        CWispUI::Instance().ValidateWindow(window);
    }
    if (step < steps)
        return;
    KillTimer(TIMER_REVEAL);
    if (showing)
    {
        // The host is placed and shown under the finished picture before that is destroyed. After
        // hiding it simply stays hidden.
        SetWindowPos(GetHostWindow(), nullptr, r.toX, r.toY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(GetHostWindow(), r.showCommand);
    }
    DestroyRevealWindow();
}
