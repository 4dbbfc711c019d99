// The animation's movements: moving its rectangle, fading its content and
// zooming it between two rectangles while turning it.
#include "WispAnimation.h"

#include "WispFactory.h"

using wisp_ui::IWispBase;
using wisp_ui::IWispImage;

namespace
{
int RectWidth(const RECT& rect)
{
    return rect.right - rect.left;
}

int RectHeight(const RECT& rect)
{
    return rect.bottom - rect.top;
}

// The cast cuts towards 0, so half is added away from it first: 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(double value)
{
    return static_cast<int>(value < 0 ? value - 0.5 : value + 0.5);
}

// How far from..to has gone after counter of steps, in whole units.
int Interpolate(int from, int to, int counter, int steps)
{
    // Multiplies before dividing, or the fraction would be lost: 10 to 20 at step 1 of 4 is 10 +
    // 10 / 4 = 12. The last step gives exactly to. Steps must not be 0.
    return from + (to - from) * counter / steps;
}
}

int CWispAnimation::MoveTo(int x, int y, int steps, int linear)
{
    if (!m_pPaint)
        return 0;
    m_move.targetX = x;
    m_move.targetY = y;
    m_move.linear = linear;
    m_move.steps = steps;
    m_move.counter = 0;
    // A move started during another goes on from the place reached so far.
    m_move.start = m_rect;
    m_nRunning |= wisp_ui::ANIM_RUNNING_MOVE;
    // PlaceMove then finds 0 < 0 false and goes straight to the target. The end event still waits
    // for a draw or a tick.
    if (steps == 0)
    {
        PlaceMove();
        EndUnseenAtNextTick();
    }
    else
        SetTimer(TIMER_MOVE, MOVE_INTERVAL, 0);
    return 1;
}

void CWispAnimation::MoveStep()
{
    // Counted first, so the first tick already moves and tick number steps lands on the target.
    ++m_move.counter;
    PlaceMove();
    if (m_move.counter >= m_move.steps)
    {
        KillTimer(TIMER_MOVE);
        EndUnseenAtNextTick();
    }
}

void CWispAnimation::PlaceMove()
{
    // Called before and after the shift, so both the place left and the place reached are redrawn.
    Redraw();
    // The last step uses the target itself, free of rounding.
    int left = m_move.targetX;
    int top = m_move.targetY;
    if (m_move.counter < m_move.steps && m_move.linear)
    {
        left = Interpolate(m_move.start.left, m_move.targetX, m_move.counter, m_move.steps);
        top = Interpolate(m_move.start.top, m_move.targetY, m_move.counter, m_move.steps);
    }
    else if (m_move.counter < m_move.steps)
    {
        left = m_move.start.left + EasedOffset(m_move.targetX - m_move.start.left);
        top = m_move.start.top + EasedOffset(m_move.targetY - m_move.start.top);
    }
    OffsetRect(&m_rect, left - m_rect.left, top - m_rect.top);
    Redraw();
}

// Decelerating: distance * (1 - (1 - n / s)^2), rounded.
int CWispAnimation::EasedOffset(int distance) const
{
    // For a distance of 100 in 4 steps a is 12.5, and the offsets are 44, 75, 94 and 100.
    // PlaceMove calls this only while counter is below steps, so s is not 0 here.
    const double n = m_move.counter;
    const double s = m_move.steps;
    const double a = 2.0 * distance / (s * s);
    return RoundHalfAway(-(a / 2) * n * n + a * s * n);
}

int CWispAnimation::Fade(int show, int steps)
{
    // Above 255 the division below would give a step of 0, which means a finished fade.
    if (!m_pPaint || steps < 0 || steps > 255)
        return 0;
    // Shows or hides at once: no running bit, no timer and no end event.
    if (steps == 0)
    {
        m_pPaint->SetVisible(show, 1);
        return 1;
    }
    m_nRunning |= wisp_ui::ANIM_RUNNING_FADE;
    // Whole division, so a fade may take an extra tick: 10 steps give 25, alpha is 250 after ten
    // ticks and the eleventh ends it.
    m_fade.step = 255 / steps;
    if (!show)
    {
        m_fade.step = -m_fade.step;
        // A fade out begun during another fade keeps the alpha reached so far.
        if (m_fade.alpha == 0)
            m_fade.alpha = 255;
    }
    else if (!m_pPaint->IsVisible())
    {
        m_pPaint->SetVisible(1, 0);
        m_fade.alpha = 0;
    }
    // Released first: with no snapshot DrawFadeSnapshot draws nothing, so the old picture cannot
    // get into the new one.
    ReleaseImage(m_fade.snapshot);
    m_fade.snapshot = TakeSnapshot();
    // Otherwise the children would be drawn at full strength along with the fading picture.
    ShowAllChildren(0);
    wisp_ui::WispSetDelegate(m_pPaint, wisp_ui::EVENT_PAINT, 0, this, &CWispAnimation::DrawFadeSnapshot);
    SetTimer(TIMER_FADE, FADE_INTERVAL, 0);
    return 1;
}

void CWispAnimation::FadeStep()
{
    m_fade.alpha += m_fade.step;
    // Catches the overshoot as well: 250 + 25 is cut back to 255, just as 5 - 25 is raised to 0
    // below.
    if (m_fade.alpha > 254)
    {
        m_fade.alpha = 255;
        m_fade.step = 0;
        ShowAllChildren(1);
    }
    else if (m_fade.alpha < 1)
    {
        m_fade.alpha = 0;
        m_pPaint->SetVisible(0, 1);
        m_fade.step = 0;
    }
    if (m_fade.step == 0)
    {
        KillTimer(TIMER_FADE);
        ReleaseImage(m_fade.snapshot);
        m_fade.alpha = 0;
        EndUnseenAtNextTick();
    }
    m_pPaint->Invalidate();
}

int CWispAnimation::DrawFadeSnapshot(IWispBase* sender, int parameter)
{
    (void)sender;
    (void)parameter;
    wisp_ui::PaintContext* context = m_pPaint ? m_pPaint->GetPaintContext() : nullptr;
    // The delegate stays set after the fade, so the missing snapshot is what keeps it from drawing
    // then.
    if (!(m_nRunning & wisp_ui::ANIM_RUNNING_FADE) || !m_fade.snapshot || !context)
        return 0;
    wisp_ui::ImageDrawParams params = {};
    params.flags = wisp_ui::DRAW_ALPHA;
    params.alpha = static_cast<BYTE>(m_fade.alpha);
    return m_fade.snapshot->Draw(context->dc, context->x, context->y, &params);
}

int CWispAnimation::Zoom(int on, int degrees, const RECT* target, int steps)
{
    if (!m_pPaint)
        return 0;
    // The bit stays set after a zoom in has ended, so it also means that the picture is zoomed. A
    // zoom in is refused then, and a zoom back is refused without it.
    const BOOL zoomed = (m_nRunning & wisp_ui::ANIM_RUNNING_ZOOM) != 0;
    if (on ? zoomed : !zoomed)
        return 0;
    m_zoom.steps = steps;
    if (on)
        ZoomIn(degrees, target);
    else
        m_zoom.back = 1;    // the counter goes on from where the zoom-end event left it
    m_nRunning |= wisp_ui::ANIM_RUNNING_ZOOM;
    if (steps == 0)
        ApplyZoom();
    else
        SetTimer(TIMER_ZOOM, ZOOM_INTERVAL, 0);
    return 1;
}

int CWispAnimation::PauseZoom()
{
    // Only the timer stops. Counter, images and running bit stay, so ResumeZoom goes on with the
    // next step.
    KillTimer(TIMER_ZOOM);
    return 0;
}

int CWispAnimation::ResumeZoom()
{
    SetTimer(TIMER_ZOOM, ZOOM_INTERVAL, 0);
    return 0;
}

void CWispAnimation::ZoomIn(int degrees, const RECT* target)
{
    CWispUI& factory = CWispUI::Instance();
    m_zoom.counter = 0;
    m_zoom.degrees = degrees;
    if (target)
        m_zoom.target = *target;
    else
        SetRectEmpty(&m_zoom.target);
    ReleaseImage(m_zoom.snapshot);
    ReleaseImage(m_zoom.work);
    // Zoom sets the running bit only after this method, so a DrawZoomImage delegate left from an
    // earlier zoom draws nothing into the snapshot.
    m_zoom.snapshot = TakeSnapshot();
    m_zoom.back = 0;
    m_zoom.start = m_rect;
    m_zoom.work = factory.CreateImage();
    // Filled at once, because a draw before the first step already shows this image in place of
    // the hidden children.
    m_zoom.work->CopyFrom(m_zoom.snapshot);
    ShowAllChildren(0);
    wisp_ui::WispSetDelegate(m_pPaint, wisp_ui::EVENT_PAINT, 0, this, &CWispAnimation::DrawZoomImage);
}

void CWispAnimation::ZoomStep()
{
    ++m_zoom.counter;
    ApplyZoom();
    // Also true after a zoom back, where EndZoomBack has set both to 0.
    if (m_zoom.counter >= m_zoom.steps)
        KillTimer(TIMER_ZOOM);
}

void CWispAnimation::ApplyZoom()
{
    if (!m_zoom.snapshot || !m_zoom.work)
        return;     // resumed without a zoom to go on with
    // Makes it step 1 of 1: the result is the end position and the divisions below never divide by
    // 0.
    if (m_zoom.steps == 0)
        m_zoom.counter = m_zoom.steps = 1;
    const int counter = m_zoom.counter;
    const int steps = m_zoom.steps;
    m_zoom.work->CopyFrom(m_zoom.snapshot);
    Redraw();

    int left = m_zoom.start.left;
    int top = m_zoom.start.top;
    int width = RectWidth(m_zoom.start);
    int height = RectHeight(m_zoom.start);
    if (RectWidth(m_zoom.target) != 0 && RectHeight(m_zoom.target) != 0)
    {
        // The way back swaps the ends and still counts up. For a width of 100 growing to 200 in 4
        // steps, step 1 gives 125 on the way in and 175 on the way back.
        const RECT& from = m_zoom.back ? m_zoom.target : m_zoom.start;
        const RECT& to = m_zoom.back ? m_zoom.start : m_zoom.target;
        left = Interpolate(from.left, to.left, counter, steps);
        top = Interpolate(from.top, to.top, counter, steps);
        width = Interpolate(RectWidth(from), RectWidth(to), counter, steps);
        height = Interpolate(RectHeight(from), RectHeight(to), counter, steps);
        m_zoom.work->Resize(width, height);
    }
    if (m_zoom.degrees != 0)
    {
        // 90 degrees in 3 steps gives 30, 60, 90 on the way in and 60, 30, 0 on the way back.
        const int angle = m_zoom.back ? (steps - counter) * m_zoom.degrees / steps : m_zoom.degrees * counter / steps;
        m_zoom.work->Rotate(angle, nullptr);
        // The turned picture is larger: keep its centre.
        left += width / 2 - m_zoom.work->GetWidth() / 2;
        // A picture 100 high that becomes 140 high moves up by 20, as 50 - 70 = -20.
        top += height / 2 - m_zoom.work->GetHeight() / 2;
    }
    SetRect(&m_rect, left, top, left + m_zoom.work->GetWidth(), top + m_zoom.work->GetHeight());
    Redraw();
    // The paint must follow the new size, since TakeSnapshot sizes its image by the paint.
    m_pPaint->SetSize(RectWidth(m_rect), RectHeight(m_rect));
    if (counter < steps)
        return;
    if (m_zoom.back)
        EndZoomBack();
    EndUnseenAtNextTick();
}

void CWispAnimation::EndZoomBack()
{
    // Both must be released before m_zoom is reset, which drops the pointers.
    ReleaseImage(m_zoom.snapshot);
    ReleaseImage(m_zoom.work);
    // The back flag stays until the zoom-end event at the next draw clears the running bit.
    m_zoom = ZoomState();
    m_zoom.back = 1;
    ShowAllChildren(1);
}

int CWispAnimation::DrawZoomImage(IWispBase* sender, int parameter)
{
    (void)sender;
    (void)parameter;
    wisp_ui::PaintContext* context = m_pPaint ? m_pPaint->GetPaintContext() : nullptr;
    if (!(m_nRunning & wisp_ui::ANIM_RUNNING_ZOOM) || !m_zoom.work || !context)
        return 0;
    return m_zoom.work->Draw(context->dc, context->x, context->y, nullptr);
}

// Children changed while zoomed: the picture that the zoom shows follows them.
void CWispAnimation::RefreshZoomSnapshot()
{
    if (!(m_nRunning & wisp_ui::ANIM_RUNNING_ZOOM) || !m_zoom.snapshot)
        return;
    // The children are shown only for the drawing below and hidden again at the end.
    ShowAllChildren(1);
    // With the delegate left in place, the paint would draw the zoomed picture into its own
    // snapshot.
    wisp_ui::WispSetDelegate(m_pPaint, wisp_ui::EVENT_PAINT, 0, this,
                             static_cast<int (CWispAnimation::*)(IWispBase*, int)>(nullptr));
    // Cleared first, so that a child removed or moved leaves nothing behind.
    m_zoom.snapshot->Fill(0);
    DrawChildrenOnto(m_zoom.snapshot->GetDC());
    // Only the snapshot has changed so far; ApplyZoom carries it into the work image that this
    // delegate draws.
    wisp_ui::WispSetDelegate(m_pPaint, wisp_ui::EVENT_PAINT, 0, this, &CWispAnimation::DrawZoomImage);
    ShowAllChildren(0);
}
