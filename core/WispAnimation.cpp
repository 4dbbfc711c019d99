/*
 * Keeps one paint at m_rect in the host window, forwards child calls to it, and turns ticks, draws
 * and mouse messages into movement steps and events. Create makes the paint and attaches the
 * animation to the window; before that and after Destroy m_pPaint is null, which is what IsCreated
 * reports. OnTimer moves the running movements on. When one has ended, its event waits for the
 * next Draw, or for a later tick if the rectangle lies outside the client area. Draw clears
 * m_nValue, so it draws once per non-zero SetValue.
 */
#include "WispAnimation.h"

#include "WispFactory.h"
#include "WispPaintHooks.h"

using wisp_ui::ChildEntry;
using wisp_ui::IWispBase;
using wisp_ui::IWispImage;

CWispAnimation::CWispAnimation() : TWispObject(wisp_ui::OBJTYPE_ANIMATION)
{
    // Non-zero from the start, so the first Draw goes through without a SetValue.
    m_nValue = 1;
}

CWispAnimation::~CWispAnimation()
{
    Destroy();
}

int CWispAnimation::IsCreated()
{
    return m_pPaint ? 1 : 0;
}

int CWispAnimation::Create(HWND host, int x, int y, int width, int height)
{
    // Creating again starts over. The old paint goes before the size is checked, so a width or
    // height of 0 leaves the object not created.
    if (m_pPaint)
        Destroy();
    if (width == 0 || height == 0)
        return 0;
    CWispUI& factory = CWispUI::Instance();
    SetHostWindow(host);
    SetRect(&m_rect, x, y, x + width, y + height);
    m_pPaint = factory.CreatePaint();
    m_pPaint->Create(0, width, height, host);
    // Where it will be drawn: what its children's changes invalidate before
    // the first draw is the animation's place, not the window's corner.
    OffsetRect(m_pPaint->GetRect(), x, y);
    return factory.AttachToWindow(host, this);
}

void CWispAnimation::Destroy()
{
    if (!m_pPaint)
        return;
    CWispUI& factory = CWispUI::Instance();
    // The images must go while m_fade and m_zoom still hold them: ClearState overwrites both and
    // releases nothing itself.
    ReleaseImage(m_fade.snapshot);
    ReleaseImage(m_zoom.snapshot);
    ReleaseImage(m_zoom.work);
    factory.ReleaseObject(m_pPaint);
    factory.DetachFromWindow(this);
    Reset();
    ClearState();
}

void CWispAnimation::ClearState()
{
    m_pPaint = nullptr;
    m_nRunning = 0;
    SetRectEmpty(&m_rect);
    m_move = MoveState();
    m_fade = FadeState();
    m_zoom = ZoomState();
    m_bHover = FALSE;
    m_nValue = 1;
}

// Takes the pointer by reference and leaves it null, so a second release of the same field does
// nothing.
void CWispAnimation::ReleaseImage(IWispImage*& image)
{
    if (image)
        CWispUI::Instance().ReleaseObject(image);
    image = nullptr;
}

int CWispAnimation::AddChild(int item, int x, int y)
{
    CInvalidationBatch batch;
    if (!m_pPaint)
        return 0;
    // Invalidates the whole rectangle, because during a fade or zoom the child itself is hidden
    // and a picture stands in its place.
    Redraw();
    if (!m_pPaint->AddChild(item, x, y))
        return 0;
    RefreshZoomSnapshot();
    return 1;
}

int CWispAnimation::RemoveChild(int itemOrIndex, int byIndex, int release)
{
    CInvalidationBatch batch;
    if (!m_pPaint)
        return 0;
    Redraw();
    if (!m_pPaint->RemoveChild(itemOrIndex, byIndex, release))
        return 0;
    RefreshZoomSnapshot();
    return 1;
}

int CWispAnimation::SetChild(int itemOrIndex, int x, int y, int visible, int byIndex)
{
    CInvalidationBatch batch;
    if (!m_pPaint)
        return 0;
    Redraw();
    if (!m_pPaint->SetChild(itemOrIndex, x, y, visible, byIndex))
        return 0;
    RefreshZoomSnapshot();
    return 1;
}

int CWispAnimation::RemoveAll(int release)
{
    return m_pPaint ? m_pPaint->RemoveAll(release) : 0;
}

int CWispAnimation::GetChildCount()
{
    return m_pPaint ? m_pPaint->GetChildCount() : 0;
}

ChildEntry* CWispAnimation::FindChild(int itemOrIndex, int byIndex)
{
    return m_pPaint ? m_pPaint->FindChild(itemOrIndex, byIndex) : nullptr;
}

int CWispAnimation::SetChildVisible(int show, int redraw, int itemOrIndex, int byIndex)
{
    if (!m_pPaint)
        return 0;
    const int result = m_pPaint->SetChildVisible(show, redraw, itemOrIndex, byIndex);
    if (result)
        RefreshZoomSnapshot();
    return result;
}

// Returns a copy, so changing it does not change the child. Without a paint GetChildCount gives 0,
// which rules out every index before m_pPaint is used.
ChildEntry CWispAnimation::GetChildEntry(int index)
{
    // An exception must not leave the library: a bad index gets an empty entry.
    const ChildEntry* entry = index >= 0 && index < GetChildCount() ? m_pPaint->FindChild(index, 1) : nullptr;
    return entry ? *entry : ChildEntry();
}

void CWispAnimation::ShowAllChildren(int show)
{
    // Goes to the paint directly: this class's own SetChildVisible would call RefreshZoomSnapshot,
    // which calls back into this method.
    const int count = m_pPaint->GetChildCount();
    for (int index = 0; index < count; ++index)
        m_pPaint->SetChildVisible(show, 0, index, 1);
}

int CWispAnimation::Redraw()
{
    if (!m_pPaint)
        return 0;
    CWispUI::Instance().InvalidateObject(m_pPaint, &m_rect, TRUE);
    return 1;
}

int CWispAnimation::GetRunningFlags()
{
    return m_pPaint ? static_cast<int>(m_nRunning) : 0;
}

int CWispAnimation::Draw(HDC dc)
{
    if (!m_pPaint || !m_nValue)
        return 0;
    // End events come before the paint draws, so what a handler changes can still show in this
    // draw.
    RaiseEndEvents();
    m_nValue = 0;
    return m_pPaint->Draw(dc, m_rect.left, m_rect.top, GetHostWindow(), nullptr, -1);
}

// A movement ends in its timer step; its event waits for the draw that shows the end.
void CWispAnimation::RaiseEndEvents()
{
    // Holds for a move of 0 steps too, as 0 >= 0. The bit is cleared before the event, so a
    // handler that calls MoveTo keeps the bit which that call sets.
    if ((m_nRunning & wisp_ui::ANIM_RUNNING_MOVE) && m_move.counter >= m_move.steps)
    {
        m_nRunning &= ~wisp_ui::ANIM_RUNNING_MOVE;
        Notify(wisp_ui::EVENT_MOVEEND, 0);
    }
    // FadeStep sets the step to 0 when alpha reaches either end; a running fade has a step of at
    // least 1 in size.
    if ((m_nRunning & wisp_ui::ANIM_RUNNING_FADE) && m_fade.step == 0)
    {
        m_nRunning &= ~wisp_ui::ANIM_RUNNING_FADE;
        Notify(wisp_ui::EVENT_FADEEND, 0);
    }
    // After a zoom in of 10 steps the counter goes from 10 back to 0, so later draws raise nothing
    // and the way back counts from 0. After a zoom back EndZoomBack has left counter and steps at
    // 0, which passes this test once more and clears the bit.
    if ((m_nRunning & wisp_ui::ANIM_RUNNING_ZOOM) && m_zoom.counter >= m_zoom.steps)
    {
        // After a zoom in the picture stays zoomed until a zoom back ends.
        if (m_zoom.back)
            m_nRunning &= ~wisp_ui::ANIM_RUNNING_ZOOM;
        Notify(wisp_ui::EVENT_ZOOMEND, 0);
        m_zoom.counter = 0;
    }
    if ((m_nRunning & wisp_ui::ANIM_RUNNING_FRAMES) && !m_bPlaying)
    {
        m_nRunning &= ~wisp_ui::ANIM_RUNNING_FRAMES;
        Notify(wisp_ui::EVENT_FRAMESEND, 0);
    }
}

const RECT* CWispAnimation::GetRect()
{
    return m_pPaint ? &m_rect : nullptr;
}

void CWispAnimation::SetValue(int value)
{
    m_nValue = value;
}

int CWispAnimation::GetValue()
{
    return m_nValue;
}

void CWispAnimation::OnTimer(UINT mask)
{
    if (mask & TIMER_MOVE)
        MoveStep();
    if (mask & TIMER_FADE)
        FadeStep();
    if (mask & TIMER_ZOOM)
        ZoomStep();
    // The seconds must match FRAMES_INTERVAL, or strips play at the wrong speed.
    if (mask & TIMER_FRAMES)
        Advance(0.02f);
    // Comes after the steps, so a movement that ends in this same tick is reported too.
    if (mask & TIMER_UNSEEN_END)
        RaiseEndEvents();
}

// The end events wait for the draw that shows the end; no paint draws an
// animation outside its window's client area, so there the next tick raises them.
void CWispAnimation::EndUnseenAtNextTick()
{
    if (!m_pPaint)
        return;
    HWND host = GetHostWindow();
    // Stays empty when the host is gone. Nothing intersects an empty rectangle, so the events then
    // come from the timer as well.
    RECT client = {};
    RECT shared;
    if (host && IsWindow(host))
        CWispPaintHooks::RealGetClientRect(host, &client);
    if (!IntersectRect(&shared, &client, &m_rect))
        SetTimer(TIMER_UNSEEN_END, UNSEEN_END_INTERVAL, 1);
}

int CWispAnimation::OnHostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)window;
    return OnMessage(message, wParam, lParam);
}

const RECT* CWispAnimation::GetHostRect()
{
    return GetRect();
}

int CWispAnimation::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    if (!m_pPaint)
        return 1;
    if (message == WM_MOUSELEAVE)
    {
        if (m_bHover)
        {
            m_bHover = FALSE;
            Notify(wisp_ui::EVENT_MOUSELEAVE, 0);
        }
        return 1;
    }
    if (message != WM_LBUTTONDOWN && message != WM_RBUTTONDOWN && message != WM_MOUSEMOVE)
        return 1;
    const POINT point = {LOWORD(lParam), HIWORD(lParam)};
    // Hits are tested against the paint's visible rectangle, not m_rect; without one, no point is
    // inside.
    const RECT* visible = m_pPaint->GetVisibleRect();
    const BOOL inside = visible && PtInRect(visible, point);
    switch (message)
    {
    case WM_LBUTTONDOWN:
        if (!inside)
            return 1;
        Notify(wisp_ui::EVENT_CLICK, 0);
        return 0;
    case WM_RBUTTONDOWN:
        if (!inside)
            return 1;
        Notify(wisp_ui::EVENT_RCLICK, 0);
        return 0;
    default:
        TrackHover(inside);
        return 1;
    }
}

void CWispAnimation::TrackHover(BOOL inside)
{
    // The first move inside raises only the enter event. The flag changes before each enter or
    // leave event, so every leave has had its enter.
    if (inside && m_bHover)
    {
        Notify(wisp_ui::EVENT_MOUSEMOVE, 0);
    }
    else if (inside)
    {
        m_bHover = TRUE;
        Notify(wisp_ui::EVENT_MOUSEENTER, 0);
    }
    else if (m_bHover)
    {
        m_bHover = FALSE;
        Notify(wisp_ui::EVENT_MOUSELEAVE, 0);
    }
}

// The paint draws its children and raises its EVENT_PAINT onto dc at (0, 0);
// its place in the host window, which that draw moves, is put back.
void CWispAnimation::DrawChildrenOnto(HDC dc)
{
    // Must live until the draw below is done, hence a named local.
    const CWispPaintHooks::CWholeAreaScope wholeArea;
    RECT* placed = m_pPaint->GetRect();
    RECT* visible = m_pPaint->GetVisibleRect();
    const RECT keptPlace = *placed;
    const RECT keptVisible = *visible;
    m_pPaint->Draw(dc, 0, 0, GetHostWindow(), nullptr, -1);
    *placed = keptPlace;
    *visible = keptVisible;
}

IWispImage* CWispAnimation::TakeSnapshot()
{
    // The caller owns the image and frees it with ReleaseImage. If Create fails the image is
    // returned with nothing drawn. Take the snapshot before hiding the children, or it misses
    // them.
    IWispImage* image = CWispUI::Instance().CreateImage();
    if (image->Create(m_pPaint->GetWidth(), m_pPaint->GetHeight(), 0, 1))
        DrawChildrenOnto(image->GetDC());
    return image;
}
