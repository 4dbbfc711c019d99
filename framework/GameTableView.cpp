/*
 * Runs the game pane on MFC messages: it paints the background, sets the cursor and keeps one
 * clock timer. OnSize passes to HandleSize, which repaints only if the base handler accepts the
 * size. The three cursors are shared system ones and need no freeing, while the bitmap is owned
 * and deleted here.
 */
#include "GameTableView.h"

#include "DrawHelpers.h"

IMPLEMENT_DYNAMIC(CGameTableView, CGameFormView)

BEGIN_MESSAGE_MAP(CGameTableView, CGameFormView)
    ON_WM_SETCURSOR()
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CGameTableView::CGameTableView(UINT nIDTemplate)
    : CGameFormView(nIDTemplate),
      m_hHandCursor(::LoadCursor(nullptr, IDC_HAND)),
      m_hArrowCursor(::LoadCursor(nullptr, IDC_ARROW)),
      m_hSizeAllCursor(::LoadCursor(nullptr, IDC_SIZEALL))
{
}

CGameTableView::~CGameTableView()
{
    if (m_hBackground)
        ::DeleteObject(m_hBackground);
}

void CGameTableView::SetBackgroundBitmap(HBITMAP bitmap)
{
    // Setting the same handle again must not delete the bitmap that stays in use.
    if (m_hBackground && m_hBackground != bitmap)
        ::DeleteObject(m_hBackground);
    m_hBackground = bitmap;
}

void CGameTableView::StartClock()
{
    if (m_nClockTimer)
        KillTimer(m_nClockTimer);
    m_nClockTimer = SetTimer(CLOCK_TIMER, 1000);
}

void CGameTableView::StopClock()
{
    if (m_nClockTimer)
        KillTimer(m_nClockTimer);
    // Zero is what tells callers of GetClockTimerId that the clock is stopped.
    m_nClockTimer = 0;
}

void CGameTableView::OnGameStop()
{
}

void CGameTableView::DrawBackground(CDC* pDC, const RECT* rect)
{
    TileBitmap(pDC, rect, m_hBackground, m_clrBackground);
}

void CGameTableView::OnInitialUpdate()
{
    CGameFormView::OnInitialUpdate();
    // An empty total size leaves the pane without scroll bars.
    SetScrollSizes(MM_TEXT, CSize(0, 0));
}

BOOL CGameTableView::OnSetCursor(CWnd*, UINT, UINT)
{
    switch (m_nCursorMode)
    {
    case CURSOR_ARROW: ::SetCursor(m_hArrowCursor); break;
    case CURSOR_HAND: ::SetCursor(m_hHandCursor); break;
    case CURSOR_SIZEALL: ::SetCursor(m_hSizeAllCursor); break;
    default: break;
    }
    // TRUE ends the cursor handling, so Windows does not put the class cursor back; an unknown
    // mode leaves the cursor as it is.
    return TRUE;
}

int CGameTableView::HandleSize(UINT nType, int cx, int cy)
{
    if (!CGameFormView::HandleSize(nType, cx, cy))
        return 0;
    CRect area(0, 0, cx, cy);
    ::InvalidateRect(m_hWnd, &area, TRUE);
    return 1;
}

void CGameTableView::OnSize(UINT nType, int cx, int cy)
{
    HandleSize(nType, cx, cy);
}
