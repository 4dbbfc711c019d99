/*
 * Docks a bar along one side of its parent and draws etched borders in its non-client area. On
 * WM_SIZEPARENT the bar cuts its strip from the free rectangle in the layout structure, so a bar
 * served earlier lies further out. CalcInsideRect is the common measure of the borders for both
 * the bar's size and its client area, and DrawBorders paints in the same two pixels. Commands and
 * notifications that the bar does not handle itself go on to its parent window.
 */
#include "ControlBar.h"

#include "FrameWnd.h"
#include "afxpriv.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_WM_CREATE()
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSizeMessage)
    ON_MESSAGE(WM_NCPAINT, OnNcPaintMessage)
    ON_MESSAGE(WM_SIZE, OnSizeMessage)
END_MESSAGE_MAP()

namespace
{
const int BORDER = 2;       // an etched line: shadow and highlight
// A length meant to exceed the free room; OnSizeParent cuts it down to what is there.
const int STRETCHED = 32767;
}

void CControlBar::SetBarStyle(DWORD dwStyle)
{
    // The old style is kept for the comparison below. SWP_FRAMECHANGED makes Windows ask for the
    // client area again; without it the old insets would stay until the next resize.
    DWORD old = m_dwStyle;
    m_dwStyle = dwStyle & CBRS_ALL;
    // A change of borders changes the non-client area.
    if (m_hWnd && (old & CBRS_BORDER_ANY) != (m_dwStyle & CBRS_BORDER_ANY))
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

CFrameWnd* CControlBar::GetDockingFrame() const
{
    return GetParentFrame();
}

void CControlBar::CalcInsideRect(CRect& rect, BOOL) const
{
    if (m_dwStyle & CBRS_BORDER_LEFT)
        rect.left += BORDER;
    if (m_dwStyle & CBRS_BORDER_TOP)
        rect.top += BORDER;
    if (m_dwStyle & CBRS_BORDER_RIGHT)
        rect.right -= BORDER;
    if (m_dwStyle & CBRS_BORDER_BOTTOM)
        rect.bottom -= BORDER;
}

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    // Insetting an empty rectangle gives the border total as a negative size. With left and right
    // borders it runs from 2 to -2, its width is -4, and size.cx becomes 4.
    CRect borders(0, 0, 0, 0);
    CalcInsideRect(borders, bHorz);
    CSize size(-borders.Width(), -borders.Height());
    if (bStretch && bHorz)
        size.cx = STRETCHED;
    if (bStretch && !bHorz)
        size.cy = STRETCHED;
    return size;
}

int CControlBar::OnCreate(LPCREATESTRUCT)
{
    // Only -1 stops the creation; other results of the default handling are turned into 0.
    return Default() == -1 ? -1 : 0;
}

LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    AFX_SIZEPARENTPARAMS* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
    // A hidden or unaligned bar leaves the layout untouched and so takes up no room.
    if (!layout || !align || !IsVisible())
        return 0;
    BOOL horizontal = (align & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
    CRect free = layout->rect;
    CSize size = CalcFixedLayout(layout->bStretch, horizontal);
    // The bar can't get more than the free room. That room may already be used up or negative, so
    // the size is also kept from falling below zero.
    size.cx = size.cx < free.Width() ? size.cx : free.Width();
    size.cy = size.cy < free.Height() ? size.cy : free.Height();
    if (size.cx < 0)
        size.cx = 0;
    if (size.cy < 0)
        size.cy = 0;

    // The bar starts as the whole free rectangle and is cut to a strip, and the same strip is
    // taken from the layout. With 0,0,800,600 free, a top bar 30 high gets 0 to 30 and leaves the
    // next one a top of 30.
    CRect bar = free;
    if (align & CBRS_ALIGN_TOP)
    {
        bar.bottom = bar.top + size.cy;
        layout->rect.top += size.cy;
    }
    else if (align & CBRS_ALIGN_BOTTOM)
    {
        bar.top = bar.bottom - size.cy;
        layout->rect.bottom -= size.cy;
    }
    else if (align & CBRS_ALIGN_LEFT)
    {
        bar.right = bar.left + size.cx;
        layout->rect.left += size.cx;
    }
    else
    {
        bar.left = bar.right - size.cx;
        layout->rect.right -= size.cx;
    }
    // Along its side the bar keeps its own length if it was not stretched. The totals add up the
    // thicknesses but keep only the greatest length, since bars on one side lie next to each
    // other.
    if (horizontal)
    {
        bar.right = bar.left + size.cx;
        layout->sizeTotal.cy += size.cy;
        if (size.cx > layout->sizeTotal.cx)
            layout->sizeTotal.cx = size.cx;
    }
    else
    {
        bar.bottom = bar.top + size.cy;
        layout->sizeTotal.cx += size.cx;
        if (size.cy > layout->sizeTotal.cy)
            layout->sizeTotal.cy = size.cy;
    }
    AfxRepositionWindow(layout, m_hWnd, &bar);
    return 0;
}

LRESULT CControlBar::OnNcCalcSizeMessage(WPARAM, LPARAM lParam)
{
    // The default handling comes first and takes off any frame of the window's own; the etched
    // borders then come off what is left.
    LRESULT result = Default();
    // Both forms of the message start with the window's new rectangle.
    RECT* proposed = reinterpret_cast<RECT*>(lParam);
    CRect client(*proposed);
    CalcInsideRect(client, (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0);
    // A window narrower than its borders would give an inverted rectangle, so the client area
    // collapses to nothing instead.
    if (client.right < client.left)
        client.right = client.left;
    if (client.bottom < client.top)
        client.bottom = client.top;
    *proposed = client;
    return result;
}

LRESULT CControlBar::OnSizeMessage(WPARAM, LPARAM)
{
    // The borders lie along the edges, which move with the size.
    if (m_dwStyle & CBRS_BORDER_ANY)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    return Default();
}

void CControlBar::DrawBorders(HDC dc, const CRect& window) const
{
    COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    COLORREF highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    // ETO_OPAQUE with no text fills the rectangle in the background colour, so there is no brush
    // to create and free.
    auto fill = [dc](int x, int y, int cx, int cy, COLORREF colour) {
        RECT rect = {x, y, x + cx, y + cy};
        COLORREF old = ::SetBkColor(dc, colour);
        ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
        ::SetBkColor(dc, old);
    };
    // A window DC has its origin at the window's own corner, so only the size of the screen
    // rectangle is used.
    int cx = window.Width();
    int cy = window.Height();
    if (m_dwStyle & CBRS_BORDER_TOP)
    {
        fill(0, 0, cx, 1, shadow);
        fill(0, 1, cx, 1, highlight);
    }
    if (m_dwStyle & CBRS_BORDER_BOTTOM)
    {
        fill(0, cy - 2, cx, 1, shadow);
        fill(0, cy - 1, cx, 1, highlight);
    }
    // The side lines run the full height and come after the top and bottom ones, so they cover the
    // ends of those at the corners.
    if (m_dwStyle & CBRS_BORDER_LEFT)
    {
        fill(0, 0, 1, cy, shadow);
        fill(1, 0, 1, cy, highlight);
    }
    if (m_dwStyle & CBRS_BORDER_RIGHT)
    {
        fill(cx - 2, 0, 1, cy, shadow);
        fill(cx - 1, 0, 1, cy, highlight);
    }
}

LRESULT CControlBar::OnNcPaintMessage(WPARAM, LPARAM)
{
    if (!(m_dwStyle & CBRS_BORDER_ANY))
        return Default();
    HDC dc = ::GetWindowDC(m_hWnd);
    if (!dc)
        return 0;
    CRect window;
    ::GetWindowRect(m_hWnd, &window);
    DrawBorders(dc, window);
    ::ReleaseDC(m_hWnd, dc);
    return 0;
}

BOOL CControlBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The bar's own handlers go first. Once passed on, the command counts as handled whatever the
    // parent answered.
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    HWND owner = ::GetParent(m_hWnd);
    if (!owner)
        return FALSE;
    ::SendMessageA(owner, WM_COMMAND, wParam, lParam);
    return TRUE;
}

BOOL CControlBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // As with commands, the parent is asked second; its answer goes into pResult and so back to
    // the control that sent the notification.
    if (CWnd::OnNotify(wParam, lParam, pResult))
        return TRUE;
    HWND owner = ::GetParent(m_hWnd);
    if (!owner)
        return FALSE;
    *pResult = ::SendMessageA(owner, WM_NOTIFY, wParam, lParam);
    return TRUE;
}

void CControlBar::PostNcDestroy()
{
    // A bar with this flag set must be on the heap, and nothing may use it after this.
    if (m_bAutoDelete)
        delete this;
}
