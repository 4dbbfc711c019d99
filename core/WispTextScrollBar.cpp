/*
 * Scrolls one item at a time through a box in a host window, leftwards or, when vertical, upwards,
 * halting at the centre if a pause interval is set. Create builds the ticker's own paint and
 * attaches to the host, AddItem fills the list, and Run picks the first item and starts the step
 * timer. Each step moves m_offset by one pixel and asks for a redraw; Draw then goes through the
 * paint's event to DrawCurrentItem. m_nCurrent and m_offset are the shared scroll position, and
 * m_bRunning holds the steps back while the timer goes on.
 */
#include "WispTextScrollBar.h"

#include "WispFactory.h"

using wisp_ui::IWispBase;
using wisp_ui::IWispPaint;

CWispTextScrollBar::CWispTextScrollBar() : TWispObject(wisp_ui::OBJTYPE_TEXTSCROLLBAR)
{
    m_nValue = 1;
}

CWispTextScrollBar::~CWispTextScrollBar()
{
    Destroy();
}

// The host window doubles as the created flag, so Create has to set it before anything that relies
// on this check.
int CWispTextScrollBar::IsCreated()
{
    return GetHostWindow() ? 1 : 0;
}

void CWispTextScrollBar::Destroy()
{
    if (!IsCreated())
        return;
    CWispUI& factory = CWispUI::Instance();
    factory.DetachFromWindow(this);
    Reset();
    // The list is emptied before the wrappers go, so nothing that reads m_items during the
    // releases finds a wrapper already released.
    const std::vector<IWispPaint*> items = m_items;
    m_items.clear();
    for (IWispPaint* item : items)
        factory.ReleaseObject(item);
    if (m_pPaint)
        factory.ReleaseObject(m_pPaint);
    ClearState();
}

void CWispTextScrollBar::ClearState()
{
    SetRectEmpty(&m_box);
    m_bRunning = FALSE;
    m_bVertical = FALSE;
    m_nStepInterval = 0;
    m_nPauseInterval = 0;
    m_nCurrent = -1;
    m_offset = POINT{0, 0};
    m_nFlags = 0;
    m_pPaint = nullptr;
    m_nValue = 1;
}

// Rounds up to a multiple of ten: 1 gives 10, 10 stays 10, 11 gives 20. A pause of 0 stays 0,
// which means no pause.
int CWispTextScrollBar::RoundUpToTen(int interval)
{
    return (interval + 9) / 10 * 10;
}

int CWispTextScrollBar::Create(HWND host, int x, int y, int width, int height, int vertical, int stepInterval,
                               int pauseInterval)
{
    // An existing ticker is torn down first, even when the new arguments are then refused.
    Destroy();
    if (width == 0 || height == 0 || stepInterval < 1 || !host)
        return 0;
    CWispUI& factory = CWispUI::Instance();
    IWispPaint* paint = factory.CreatePaint();
    if (!paint)
        return 0;
    // From here IsCreated holds, which lets Destroy release the paint if attaching fails below.
    SetHostWindow(host);
    SetRect(&m_box, x, y, x + width, y + height);
    m_bVertical = vertical != 0;
    m_nStepInterval = RoundUpToTen(stepInterval);
    m_nPauseInterval = RoundUpToTen(pauseInterval);
    m_pPaint = paint;
    m_pPaint->Create(1, width, height, host);
    wisp_ui::WispSetDelegate(m_pPaint, wisp_ui::EVENT_PAINT, 0, this, &CWispTextScrollBar::DrawCurrentItem);
    if (!factory.AttachToWindow(host, this))
    {
        Destroy();
        return 0;
    }
    return 1;
}

BOOL CWispTextScrollBar::IsAcceptableItem(IWispBase* item)
{
    // Validity is tested first, so no method is called on a pointer the factory does not know.
    if (!CWispUI::Instance().IsValidObject(item) || !item->IsCreated())
        return FALSE;
    const int type = item->GetType();
    return type == wisp_ui::OBJTYPE_STRING || type == wisp_ui::OBJTYPE_PAINT || type == wisp_ui::OBJTYPE_IMAGE;
}

int CWispTextScrollBar::AddItem(IWispBase* item)
{
    if (!IsCreated() || !IsAcceptableItem(item))
        return 0;
    IWispPaint* wrapper = CWispUI::Instance().CreatePaint();
    wrapper->Create(0, 0, 0, nullptr);
    wrapper->AddChild(item->GetId(), 0, 0);
    m_items.push_back(wrapper);
    return 1;
}

int CWispTextScrollBar::RemoveItem(int index, int release)
{
    if (!IsCreated() || index < 0 || static_cast<size_t>(index) >= m_items.size())
        return 0;
    IWispPaint* wrapper = m_items[static_cast<size_t>(index)];
    wrapper->RemoveAll(release);
    m_items.erase(m_items.begin() + index);
    // The wrapper is the ticker's own: empty now, it goes too.
    CWispUI::Instance().ReleaseObject(wrapper);
    if (!m_items.empty())
    {
        // The old index may now name another wrapper or lie past the end, so it is cleared before
        // selecting. The wrapper that moved into the slot comes next; after removing index 2 of 3,
        // 2 % 2 wraps to 0.
        m_nCurrent = -1;
        SelectItem(index);
    }
    else
    {
        m_nCurrent = -1;
    }
    return 1;
}

IWispPaint* CWispTextScrollBar::CurrentItem() const
{
    if (m_nCurrent < 0 || static_cast<size_t>(m_nCurrent) >= m_items.size())
        return nullptr;
    return m_items[static_cast<size_t>(m_nCurrent)];
}

int CWispTextScrollBar::BoxLength() const
{
    return m_bVertical ? m_box.bottom - m_box.top : m_box.right - m_box.left;
}

int CWispTextScrollBar::ItemLength(IWispPaint* item) const
{
    return m_bVertical ? item->GetHeight() : item->GetWidth();
}

// Negative when the item is longer than the box: a box of 100 and an item of 300 give -100.
int CWispTextScrollBar::CentreOffset(IWispPaint* item) const
{
    return (BoxLength() - ItemLength(item)) / 2;
}

void CWispTextScrollBar::SelectItem(int n)
{
    const int count = static_cast<int>(m_items.size());
    if (count == 0)
        return;
    // Too large an index wraps round; a negative one means the item after the current, so -1 with
    // none selected gives 0.
    if (n >= count)
        n %= count;
    else if (n < 0)
        n = (m_nCurrent + 1) % count;
    if (IWispPaint* previous = CurrentItem())
        previous->SetVisible(0, 0);
    m_nCurrent = n;
    IWispPaint* item = m_items[static_cast<size_t>(n)];
    item->SetVisible(1, 0);
    const int boxWidth = m_box.right - m_box.left;
    const int boxHeight = m_box.bottom - m_box.top;
    if (m_bVertical)
    {
        // Starts one pixel beyond the far edge, out of sight: a box 200 high gives 201.
        m_offset.y = boxHeight + 1;
        m_offset.x = (m_nFlags & wisp_ui::TICKER_LEFT_ALIGN) ? 0 : (boxWidth - item->GetWidth()) / 2;
    }
    else
    {
        m_offset.x = boxWidth + 1;
        m_offset.y = (boxHeight - item->GetHeight()) / 2;
    }
}

int CWispTextScrollBar::Run(int on)
{
    if (!IsCreated() || m_items.empty())
        return 0;
    m_bRunning = on ? TRUE : FALSE;
    if (!on)
        return 1;
    KillTimer(TIMER_PAUSE);
    // Run(0) leaves the step timer set, so a later Run(1) carries on from the present offset
    // instead of starting over at item 0.
    if (IsTimerSet(TIMER_STEP))
        return 1;
    SelectItem(0);
    const bool singleStill = m_items.size() == 1 && (m_nFlags & wisp_ui::TICKER_SINGLE_STILL);
    const bool startPaused = (m_nFlags & wisp_ui::TICKER_START_PAUSED) != 0;
    if (singleStill || startPaused)
    {
        IWispPaint* item = CurrentItem();
        (m_bVertical ? m_offset.y : m_offset.x) = CentreOffset(item);
        // No step timer is set here, so the lone item stays centred.
        if (singleStill)
            return 1;
        if (m_nPauseInterval)
        {
            // The step timer is still set below, but its ticks do nothing until the pause timer
            // sets m_bRunning again.
            m_bRunning = FALSE;
            SetTimer(TIMER_PAUSE, m_nPauseInterval, TRUE);
        }
    }
    SetTimer(TIMER_STEP, m_nStepInterval, FALSE);
    return 1;
}

void CWispTextScrollBar::OnTimer(UINT mask)
{
    // If both bits arrive during a pause, the step is skipped and movement resumes with the next
    // tick.
    if (mask & TIMER_STEP)
        ScrollStep();
    if (mask & TIMER_PAUSE)
        m_bRunning = TRUE;
}

void CWispTextScrollBar::ScrollStep()
{
    IWispPaint* item = CurrentItem();
    if (!m_bRunning || !item)
        return;
    LONG& offset = m_bVertical ? m_offset.y : m_offset.x;
    --offset;
    // Both offset tests are exact, so the step has to stay one pixel. With a box of 200 and an
    // item of 50, the offset runs from 201, pauses at 75 and hands over to the next item at -51.
    if (offset == CentreOffset(item) && m_nPauseInterval)
    {
        m_bRunning = FALSE;
        SetTimer(TIMER_PAUSE, m_nPauseInterval, TRUE);
    }
    if (offset == -ItemLength(item) - 1)
        SelectItem(-1);
    CWispUI::Instance().InvalidateObject(m_pPaint, &m_box, FALSE);
}

int CWispTextScrollBar::Move(int x, int y, int width, int height)
{
    if (!IsCreated())
        return 0;
    SetRect(&m_box, x, y, x + width, y + height);
    m_pPaint->SetSize(width, height);
    m_pPaint->Invalidate();
    return 1;
}

int CWispTextScrollBar::AddFlags(int flags)
{
    if (!IsCreated())
        return 0;
    // Flags are read in Run and SelectItem, so one added later waits for the next such call;
    // Destroy clears them.
    m_nFlags |= flags;
    return 1;
}

int CWispTextScrollBar::GetItemCount()
{
    return static_cast<int>(m_items.size());
}

int CWispTextScrollBar::SetVisible(int show, int redraw)
{
    if (!IsCreated())
        return 0;
    m_pPaint->SetVisible(show, redraw);
    if (IWispPaint* item = CurrentItem())
        item->SetVisible(show, redraw);
    return 1;
}

int CWispTextScrollBar::Draw(HDC dc)
{
    if (!IsCreated() || !m_nValue || !CurrentItem())
        return 0;
    // Each draw uses up the value, so SetValue must make it nonzero before Draw paints again.
    m_nValue = 0;
    return m_pPaint->Draw(dc, m_box.left, m_box.top, GetHostWindow(), nullptr, -1);
}

int CWispTextScrollBar::DrawCurrentItem(IWispBase* sender, int parameter)
{
    (void)sender;
    (void)parameter;
    IWispPaint* item = CurrentItem();
    wisp_ui::PaintContext* context = m_pPaint ? m_pPaint->GetPaintContext() : nullptr;
    if (!item || !context)
        return 0;
    return item->Draw(context->dc, m_offset.x, m_offset.y, GetHostWindow(), &m_box, -1);
}

const RECT* CWispTextScrollBar::GetRect()
{
    return IsCreated() ? &m_box : nullptr;
}

void CWispTextScrollBar::SetValue(int value)
{
    m_nValue = value;
}

int CWispTextScrollBar::GetValue()
{
    return m_nValue;
}

int CWispTextScrollBar::OnHostMessage(HWND, UINT, WPARAM, LPARAM)
{
    return 1;
}

const RECT* CWispTextScrollBar::GetHostRect()
{
    return GetRect();
}
