/*
 * Scrolls a view over content larger than its window. SetScrollSizes stores the content size,
 * UpdateBars turns it into scroll bar ranges, and scroll messages go through ScrollBy, which
 * limits the position and moves the pixels. The position itself is kept only in the scroll bars,
 * and OnPrepareDC reads it back to shift the drawing. A map mode of 0 means that no sizes have
 * been set yet.
 */
#include "ScrollView.h"

#include "Gdi.h"

IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
    ON_MESSAGE(WM_SIZE, OnSizeMessage)
    ON_MESSAGE(WM_HSCROLL, OnHScrollMessage)
    ON_MESSAGE(WM_VSCROLL, OnVScrollMessage)
END_MESSAGE_MAP()

const SIZE CScrollView::sizeDefault = {0, 0};

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine)
{
    m_nMapMode = nMapMode;
    m_totalLog = CSize(sizeTotal.cx > 0 ? sizeTotal.cx : 0, sizeTotal.cy > 0 ? sizeTotal.cy : 0);
    m_pageDev = CSize(sizePage.cx, sizePage.cy);
    // A zero page or line size is derived: a total of 1000 gives a page of 100 and a line of 10.
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalLog.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalLog.cy / 10;
    m_lineDev = CSize(sizeLine.cx, sizeLine.cy);
    if (m_lineDev.cx == 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = m_pageDev.cy / 10;
    // Without a window there are no bars to set; the first WM_SIZE does it later from the stored
    // sizes.
    if (m_hWnd)
        UpdateBars();
}

CPoint CScrollView::GetScrollPosition() const
{
    return CPoint(::GetScrollPos(m_hWnd, SB_HORZ), ::GetScrollPos(m_hWnd, SB_VERT));
}

void CScrollView::ScrollToPosition(POINT pt)
{
    ScrollBy(SB_HORZ, pt.x);
    ScrollBy(SB_VERT, pt.y);
}

void CScrollView::OnPrepareDC(CDC* pDC, void* pInfo)
{
    CView::OnPrepareDC(pDC, pInfo);
    if (!pDC || m_nMapMode == 0)
        return;
    ::SetMapMode(pDC->m_hDC, MM_TEXT);
    // The origin moves against the scroll position: at position 30, content row 30 is drawn at the
    // top of the window.
    CPoint position = GetScrollPosition();
    ::SetViewportOrgEx(pDC->m_hDC, -position.x, -position.y, nullptr);
}

void CScrollView::UpdateBars()
{
    CRect client;
    // The size the window would have without its scroll bars.
    ::GetClientRect(m_hWnd, &client);
    // The bars now showing are added back, so the outcome does not depend on them. This matters
    // because showing or hiding a bar can itself send WM_SIZE and lead back here.
    DWORD style = GetStyle();
    if (style & WS_VSCROLL)
        client.right += ::GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL)
        client.bottom += ::GetSystemMetrics(SM_CYHSCROLL);
    bool needH = m_totalLog.cx > client.Width();
    bool needV = m_totalLog.cy > client.Height();
    if (needH)
        client.bottom -= ::GetSystemMetrics(SM_CYHSCROLL);
    if (needV)
        client.right -= ::GetSystemMetrics(SM_CXVSCROLL);
    // One bar takes room from the other direction and may make the second bar necessary. With
    // 17-pixel bars, content of 190 by 300 in a 200 by 200 window needs the vertical bar, and the
    // 183 pixels left then call for the horizontal one.
    needH = m_totalLog.cx > client.Width();
    needV = m_totalLog.cy > client.Height();

    CPoint position = GetScrollPosition();
    ::ShowScrollBar(m_hWnd, SB_HORZ, needH);
    ::ShowScrollBar(m_hWnd, SB_VERT, needV);
    SCROLLINFO info = {sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
    if (needH)
    {
        // Positions count from 0, so the highest is one less than the total.
        info.nMax = m_totalLog.cx - 1;
        info.nPage = static_cast<UINT>(client.Width());
        info.nPos = position.x;
        ::SetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
    }
    else
    {
        // Content that now fits goes back to its start, or its beginning would stay out of reach.
        ScrollBy(SB_HORZ, 0);
    }
    if (needV)
    {
        info.nMax = m_totalLog.cy - 1;
        info.nPage = static_cast<UINT>(client.Height());
        info.nPos = position.y;
        ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    }
    else
    {
        ScrollBy(SB_VERT, 0);
    }
}

LRESULT CScrollView::OnSizeMessage(WPARAM, LPARAM)
{
    LRESULT result = Default();
    if (m_nMapMode != 0)
        UpdateBars();
    return result;
}

LRESULT CScrollView::OnScrollMessage(int bar, WPARAM wParam)
{
    SCROLLINFO info = {sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
    if (!::GetScrollInfo(m_hWnd, bar, &info))
        return 0;
    int line = bar == SB_HORZ ? m_lineDev.cx : m_lineDev.cy;
    int page = static_cast<int>(info.nPage);
    int position = info.nPos;
    switch (LOWORD(wParam))
    {
    case SB_TOP: position = info.nMin; break;
    // This lies past the last useful position; ScrollBy brings it down to the limit.
    case SB_BOTTOM: position = info.nMax; break;
    case SB_LINEUP: position -= line > 0 ? line : 1; break;
    case SB_LINEDOWN: position += line > 0 ? line : 1; break;
    case SB_PAGEUP: position -= page; break;
    case SB_PAGEDOWN: position += page; break;
    case SB_THUMBTRACK:
    // nTrackPos is a full 32-bit value, while the position packed in wParam has only 16 bits.
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    default: return 0;
    }
    ScrollBy(bar, position);
    return 0;
}

// Scrolls the window's content so that position is at its left or top edge.
void CScrollView::ScrollBy(int bar, int position)
{
    SCROLLINFO info = {sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
    int old = ::GetScrollPos(m_hWnd, bar);
    int highest = 0;
    // The last position still shows a full page: nMax 499 and nPage 200 give 300.
    if (::GetScrollInfo(m_hWnd, bar, &info) && info.nMax >= info.nMin)
        highest = info.nMax - static_cast<int>(info.nPage) + 1;
    if (position > highest)
        position = highest;
    // This test must come second, since a page larger than the range makes highest negative.
    if (position < 0)
        position = 0;
    if (position == old)
        return;
    ::SetScrollPos(m_hWnd, bar, position, TRUE);
    // Moving from 30 to 50 gives -20, so the content moves up or left.
    int delta = old - position;
    ::ScrollWindowEx(m_hWnd, bar == SB_HORZ ? delta : 0, bar == SB_VERT ? delta : 0, nullptr, nullptr, nullptr,
                     nullptr, SW_INVALIDATE | SW_ERASE | SW_SCROLLCHILDREN);
}
