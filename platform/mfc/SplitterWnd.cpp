/*
 * Divides a window into a grid of panes, with bars between them that the user can drag.
 * CreateStatic makes the window and its shared scroll bars, and CreateView then fills the cells
 * one at a time. RecalcLayout turns the ideal and minimum sizes into current sizes; placing,
 * painting and hit testing each add up those same current sizes and gaps, so a change to the
 * arithmetic in one must be made in the others. A drag runs from OnLButtonDown through
 * StartTracking and MoveTracker to StopTracking, which writes new ideal sizes and lays out again.
 */
#include "SplitterWnd.h"

#include "Gdi.h"
#include "WndCreation.h"
#include "afxpriv.h"

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
    ON_WM_SETCURSOR()
    ON_MESSAGE(WM_CANCELMODE, OnCancelModeMessage)
    ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChangedMessage)
    ON_MESSAGE(WM_HSCROLL, OnScrollMessage)
    ON_MESSAGE(WM_VSCROLL, OnScrollMessage)
END_MESSAGE_MAP()

namespace
{
// This must not exceed PANE_ID_STRIDE, or the last columns of one row would share ids with the
// next row.
const int MAX_PANES = 16;       // rows or columns
const int PANE_ID_STRIDE = 16;  // pane ids: AFX_IDW_PANE_FIRST + row * 16 + col

// The default layout: ideal sizes where there is room (an entry below its
// minimum is hidden), the last entry takes the rest.
void LayoutSizes(int count, int available, int gap, int* minSize, int* idealSize, int* curSize, int stride)
{
    // With 300 available, a gap of 7 and ideals of 100 and 80, three entries get 100, 80 and 106,
    // which with two gaps make 300 again.
    int left = available > 0 ? available : 0;
    for (int i = 0; i < count; ++i)
    {
        // The three pointers lead into one array of records, and stride is the record's size in
        // ints, so each step reaches the same field of the next record.
        int* cur = curSize + i * stride;
        int want = (i == count - 1) ? left : *(idealSize + i * stride);
        // The minimum is tested before the cut to the room left. An ideal of 100 with a minimum of
        // 50 therefore still shows 30 pixels when only 30 are left, while the last entry, whose
        // wish is the room itself, is hidden in that case.
        if (want < *(minSize + i * stride))
            want = 0;
        if (want > left)
            want = left;
        *cur = want;
        // The gap is taken off after a hidden entry too, so its bar remains and the user can drag
        // the pane open again.
        left -= want;
        if (i < count - 1)
            left = left > gap ? left - gap : 0;
    }
}

// The caller owns the brush and must delete it; it is null if either GDI call fails. The brush
// does not need the bitmap once it is made, so the bitmap is deleted here.
HBRUSH HalftoneBrush()
{
    static const WORD pattern[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
    HBITMAP bitmap = ::CreateBitmap(8, 8, 1, 1, pattern);
    HBRUSH brush = bitmap ? ::CreatePatternBrush(bitmap) : nullptr;
    if (bitmap)
        ::DeleteObject(bitmap);
    return brush;
}
}

// A bar lies one border share into its gap, so the gap must hold at least the share and the bar.
// Here a share of 0 and a bar of 7 fill the gap of 7 exactly.
CSplitterWnd::CSplitterWnd()
    : m_cxSplitter(7), m_cySplitter(7), m_cxBorderShare(0), m_cyBorderShare(0), m_cxSplitterGap(7),
      m_cySplitterGap(7), m_cxBorder(2), m_cyBorder(2)
{
}

CSplitterWnd::~CSplitterWnd()
{
    ReleaseInfo();
}

// The pointers are cleared because both CreateCommon and the destructor come here, and
// RecalcLayout takes null to mean that there is nothing to lay out.
void CSplitterWnd::ReleaseInfo()
{
    delete[] m_pRowInfo;
    delete[] m_pColInfo;
    m_pRowInfo = nullptr;
    m_pColInfo = nullptr;
}

// Works only while the object has no window, with 1 to 16 rows and columns. The panes are not made
// here; each cell stays empty until CreateView is called for it.
BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    if (!pParentWnd || m_hWnd || nRows < 1 || nRows > MAX_PANES || nCols < 1 || nCols > MAX_PANES)
        return FALSE;
    if (!CreateCommon(pParentWnd, nRows, nCols, dwStyle, nID))
        return FALSE;
    // CreateCommon has set these flags from the style, so they can be tested only after it. There
    // is one bar for each column and one for each row, numbered upwards from a first id, which is
    // how OnScrollMessage finds the panes a bar belongs to.
    if (m_bHasHScroll)
    {
        for (int col = 0; col < nCols; ++col)
            if (!CreateScrollBarCtrl(SBS_HORZ, AFX_IDW_HSCROLL_FIRST + col))
                return FALSE;
    }
    if (m_bHasVScroll)
    {
        for (int row = 0; row < nRows; ++row)
            if (!CreateScrollBarCtrl(SBS_VERT, AFX_IDW_VSCROLL_FIRST + row))
                return FALSE;
    }
    // The corner box is needed only where both kinds of bar meet.
    if (m_bHasHScroll && m_bHasVScroll && !CreateScrollBarCtrl(SBS_SIZEBOX | WS_DISABLED, AFX_IDW_SIZE_BOX))
        return FALSE;
    return TRUE;
}

BOOL CSplitterWnd::CreateCommon(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    ReleaseInfo();
    // The arrays and counts are ready before the window is made, since creating it can already
    // send messages whose handlers read them.
    m_pRowInfo = new CRowColInfo[nRows];
    m_pColInfo = new CRowColInfo[nCols];
    for (int row = 0; row < nRows; ++row)
        m_pRowInfo[row] = {0, 0, 0};
    for (int col = 0; col < nCols; ++col)
        m_pColInfo[col] = {0, 0, 0};
    m_nMaxRows = m_nRows = nRows;
    m_nMaxCols = m_nCols = nCols;
    m_bHasHScroll = (dwStyle & WS_HSCROLL) != 0;
    m_bHasVScroll = (dwStyle & WS_VSCROLL) != 0;

    // The scroll bars are windows of their own; the splitter draws its own
    // borders. It clips no children, so that the tracker shows over the panes.
    DWORD style = (dwStyle & ~(WS_HSCROLL | WS_VSCROLL | WS_BORDER | WS_CLIPCHILDREN)) | WS_CHILD;
    LPCSTR windowClass =
        AfxRegisterWndClass(CS_DBLCLKS, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    // The window starts with no size; the panes are placed when it gets one and OnSize runs.
    return CWnd::CreateEx(0, windowClass, nullptr, style, 0, 0, 0, 0, pParentWnd->m_hWnd,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

BOOL CSplitterWnd::CreateScrollBarCtrl(DWORD dwStyle, UINT nID)
{
    HWND bar = ::CreateWindowExA(0, "SCROLLBAR", nullptr, dwStyle | WS_VISIBLE | WS_CHILD, 0, 0, 1, 1, m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), ::GetModuleHandleA(nullptr),
                                 nullptr);
    return bar != nullptr;
}

// Fills one empty cell with a new view. The size given is stored for the whole column and the
// whole row, so the last view created in a column decides its ideal width. The pane itself starts
// at zero size and gets its place from the next RecalcLayout.
BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext)
{
    if (!m_hWnd || row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || !pViewClass)
        return FALSE;
    if (::GetDlgItem(m_hWnd, IdFromRowCol(row, col)))
        return FALSE;       // the pane is there already
    m_pColInfo[col].nIdealSize = sizeInit.cx;
    m_pRowInfo[row].nIdealSize = sizeInit.cy;

    CObject* object = pViewClass->CreateObject();
    CWnd* pane = dynamic_cast<CWnd*>(object);
    // The cast gives null both when no object was made and when the class is not a window class;
    // deleting a null pointer does nothing.
    if (!pane)
    {
        delete object;
        return FALSE;
    }
    // The splitter draws the pane's border itself.
    DWORD style = AFX_WS_DEFAULT_VIEW & ~WS_BORDER;
    if (!pane->Create(nullptr, nullptr, style, CRect(0, 0, 0, 0), this, static_cast<UINT>(IdFromRowCol(row, col)),
                      pContext))
    {
        // A pane whose window came and went has deleted itself already.
        if (!AfxWindowWentDuringCreate(pane))
            delete pane;
        return FALSE;
    }
    return TRUE;
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const
{
    if (row < 0 || row >= m_nRows)
    {
        cyCur = cyMin = 0;
        return;
    }
    cyCur = m_pRowInfo[row].nCurSize;
    cyMin = m_pRowInfo[row].nMinSize;
}

// Only the stored wishes change here; the panes move at the next RecalcLayout.
void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin)
{
    if (row < 0 || row >= m_nRows)
        return;
    m_pRowInfo[row].nIdealSize = cyIdeal;
    m_pRowInfo[row].nMinSize = cyMin;
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const
{
    if (col < 0 || col >= m_nCols)
    {
        cxCur = cxMin = 0;
        return;
    }
    cxCur = m_pColInfo[col].nCurSize;
    cxMin = m_pColInfo[col].nMinSize;
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin)
{
    if (col < 0 || col >= m_nCols)
        return;
    m_pColInfo[col].nIdealSize = cxIdeal;
    m_pColInfo[col].nMinSize = cxMin;
}

// Row 2, column 3 gives the first pane id plus 35. IsChildPane reverses this by division and
// remainder.
int CSplitterWnd::IdFromRowCol(int row, int col) const
{
    return static_cast<int>(AFX_IDW_PANE_FIRST) + row * PANE_ID_STRIDE + col;
}

// A cell that CreateView has not filled has no window under its id, so callers test the result
// before using it.
CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols)
        return nullptr;
    return CWnd::FromHandle(::GetDlgItem(m_hWnd, IdFromRowCol(row, col)));
}

// Accepts direct children only, and writes the row and column only on success; either pointer may
// be null.
BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol)
{
    if (!pWnd || !pWnd->m_hWnd || ::GetParent(pWnd->m_hWnd) != m_hWnd)
        return FALSE;
    int id = pWnd->GetDlgCtrlID() - static_cast<int>(AFX_IDW_PANE_FIRST);
    int row = id / PANE_ID_STRIDE;
    int col = id % PANE_ID_STRIDE;
    // A negative id has to be refused by itself: -1 would divide to row 0 and column -1, which
    // pass the two upper limits.
    if (id < 0 || row >= m_nRows || col >= m_nCols)
        return FALSE;
    if (pRow)
        *pRow = row;
    if (pCol)
        *pCol = col;
    return TRUE;
}

// Gives the area that the panes share. The scroll bars take room only at the right and bottom, so
// its left and top match those of the client area less its border, and its right and bottom are
// where the scroll bars begin.
void CSplitterWnd::GetInsideRect(CRect& rect) const
{
    ::GetClientRect(m_hWnd, &rect);
    if (m_bHasVScroll)
        rect.right -= ::GetSystemMetrics(SM_CXVSCROLL);
    if (m_bHasHScroll)
        rect.bottom -= ::GetSystemMetrics(SM_CYHSCROLL);
    rect.InflateRect(-m_cxBorder, -m_cyBorder);
}

void CSplitterWnd::DeferClientPos(AFX_SIZEPARENTPARAMS* lpLayout, CWnd* pWnd, int x, int y, int cx, int cy,
                                  BOOL bScrollBar)
{
    if (!pWnd || !pWnd->m_hWnd)
        return;
    CRect rect(x, y, x + cx, y + cy);
    if (!bScrollBar)
    {
        LONG exStyle = ::GetWindowLongA(pWnd->m_hWnd, GWL_EXSTYLE);
        CWnd* permanent = CWnd::FromHandlePermanent(pWnd->m_hWnd);
        // Such a pane grows by a pixel on each side, reaching into the border around its cell: a
        // cell from 10 to 110 gives a pane from 9 to 111. The permanent object is asked because it
        // carries the window's real class.
        if ((exStyle & WS_EX_CLIENTEDGE) || (permanent && permanent->IsKindOf(RUNTIME_CLASS(CSplitterWnd))))
            rect.InflateRect(1, 1);
    }
    AfxRepositionWindow(lpLayout, pWnd->m_hWnd, &rect);
}

// Reads the current sizes, so LayoutSizes must have run for both directions first. Each bar
// follows the start and length of its column or row.
void CSplitterWnd::LayoutScrollBars(AFX_SIZEPARENTPARAMS* lpLayout, const CRect& rectClient, const CRect& rectInside)
{
    int cxScroll = ::GetSystemMetrics(SM_CXVSCROLL);
    int cyScroll = ::GetSystemMetrics(SM_CYHSCROLL);
    if (m_bHasHScroll && m_bHasVScroll)
    {
        CWnd* box = GetDlgItem(AFX_IDW_SIZE_BOX);
        CWnd* parent = GetParent();
        // Only a frame the user can size is sized from the box.
        bool sizingParent = parent && (parent->GetStyle() & WS_THICKFRAME) && !::IsZoomed(parent->m_hWnd);
        if (box)
        {
            // Both style bits are removed before one is set, so the box changes over correctly
            // when the parent is maximised or restored.
            box->ModifyStyle(SBS_SIZEGRIP | SBS_SIZEBOX, sizingParent ? SBS_SIZEGRIP : SBS_SIZEBOX);
            box->EnableWindow(sizingParent);
            DeferClientPos(lpLayout, box, rectInside.right, rectInside.bottom, cxScroll, cyScroll, TRUE);
        }
    }
    if (m_bHasHScroll)
    {
        int x = rectClient.left;
        for (int col = 0; col < m_nCols; ++col)
        {
            int cx = m_pColInfo[col].nCurSize;
            int at = x;
            if (col == 0 && m_nCols < m_nMaxCols)
            {
                // The first bar gives up a splitter's width at its start: for a column of 100 it
                // begins 7 later and is 93 long. The step to the next column still uses the full
                // 100.
                at += m_cxSplitter;
                cx -= m_cxSplitter;
            }
            DeferClientPos(lpLayout, GetDlgItem(AFX_IDW_HSCROLL_FIRST + col), at, rectInside.bottom,
                           cx > 0 ? cx : 0, cyScroll, TRUE);
            x += m_pColInfo[col].nCurSize + m_cxSplitterGap;
        }
    }
    if (m_bHasVScroll)
    {
        int y = rectClient.top;
        for (int row = 0; row < m_nRows; ++row)
        {
            int cy = m_pRowInfo[row].nCurSize;
            int at = y;
            if (row == 0 && m_nRows < m_nMaxRows)
            {
                at += m_cySplitter;
                cy -= m_cySplitter;
            }
            DeferClientPos(lpLayout, GetDlgItem(AFX_IDW_VSCROLL_FIRST + row), rectInside.right, at, cxScroll,
                           cy > 0 ? cy : 0, TRUE);
            y += m_pRowInfo[row].nCurSize + m_cySplitterGap;
        }
    }
}

// Works out the current sizes first and then places scroll bars and panes from them in one batch.
// It must follow any change to the ideal or minimum sizes. The guard also protects the use of
// element 0 below.
void CSplitterWnd::RecalcLayout()
{
    if (!m_hWnd || !m_pRowInfo || !m_pColInfo)
        return;
    CRect rectClient;
    GetClientRect(rectClient);
    rectClient.InflateRect(-m_cxBorder, -m_cyBorder);
    CRect rectInside;
    GetInsideRect(rectInside);

    LayoutSizes(m_nCols, rectInside.Width(), m_cxSplitterGap, &m_pColInfo[0].nMinSize, &m_pColInfo[0].nIdealSize,
                &m_pColInfo[0].nCurSize, sizeof(CRowColInfo) / sizeof(int));
    LayoutSizes(m_nRows, rectInside.Height(), m_cySplitterGap, &m_pRowInfo[0].nMinSize, &m_pRowInfo[0].nIdealSize,
                &m_pRowInfo[0].nCurSize, sizeof(CRowColInfo) / sizeof(int));

    AFX_SIZEPARENTPARAMS layout = {};
    // Room for a 2 by 2 grid is 10 windows; 4 panes, 4 scroll bars and the corner box need 9.
    layout.hDWP = ::BeginDeferWindowPos((m_nCols + 1) * (m_nRows + 1) + 1);
    LayoutScrollBars(&layout, rectClient, rectInside);
    int x = rectClient.left;
    for (int col = 0; col < m_nCols; ++col)
    {
        int cx = m_pColInfo[col].nCurSize;
        int y = rectClient.top;
        for (int row = 0; row < m_nRows; ++row)
        {
            int cy = m_pRowInfo[row].nCurSize;
            // A hidden pane is not skipped; it is moved to a rectangle with no width or height.
            DeferClientPos(&layout, GetPane(row, col), x, y, cx, cy, FALSE);
            y += cy + m_cySplitterGap;
        }
        x += cx + m_cxSplitterGap;
    }
    if (layout.hDWP)
        ::EndDeferWindowPos(layout.hDWP);
    // With no device context this only marks the bars for repainting at their new places.
    DrawAllSplitBars(nullptr, rectInside.right, rectInside.bottom);
}

// Despite being plain numbers, cxInside and cyInside are the right and bottom edges in client
// coordinates, not a width and a height.
void CSplitterWnd::DrawAllSplitBars(CDC* pDC, int cxInside, int cyInside)
{
    CRect rect;
    GetClientRect(rect);
    rect.InflateRect(-m_cxBorder, -m_cyBorder);

    int x = rect.left;
    for (int col = 0; col < m_nCols - 1; ++col)
    {
        // With a border of 2 and a first column of 100, the bar covers 102 to 109 and the second
        // column starts at 109.
        x += m_pColInfo[col].nCurSize + m_cxBorderShare;
        OnDrawSplitter(pDC, splitBar, CRect(x, rect.top, x + m_cxSplitter, cyInside));
        x += m_cxSplitterGap - m_cxBorderShare;
    }
    int y = rect.top;
    for (int row = 0; row < m_nRows - 1; ++row)
    {
        y += m_pRowInfo[row].nCurSize + m_cyBorderShare;
        OnDrawSplitter(pDC, splitBar, CRect(rect.left, y, cxInside, y + m_cySplitter));
        y += m_cySplitterGap - m_cyBorderShare;
    }
    // Where the bars cross.
    x = rect.left;
    for (int col = 0; col < m_nCols - 1; ++col)
    {
        x += m_pColInfo[col].nCurSize + m_cxBorderShare;
        y = rect.top;
        for (int row = 0; row < m_nRows - 1; ++row)
        {
            y += m_pRowInfo[row].nCurSize + m_cyBorderShare;
            OnDrawSplitter(pDC, splitIntersection, CRect(x, y, x + m_cxSplitter, y + m_cySplitter));
            y += m_cySplitterGap - m_cyBorderShare;
        }
        x += m_cxSplitterGap - m_cxBorderShare;
    }
}

void CSplitterWnd::OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect)
{
    // Without a device context the area is only invalidated, and OnPaint draws it later. The panes
    // are left out of that.
    if (!pDC)
    {
        ::RedrawWindow(m_hWnd, &rect, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
        return;
    }
    COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    switch (nType)
    {
    case splitBorder:
    {
        // A sunken frame as thick as the border: shadow outside, dark shadow inside.
        CRect frame = rect;
        pDC->Draw3dRect(frame, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
        frame.InflateRect(-1, -1);
        // The inner ring needs a border of at least 2 and something left inside the outer ring.
        if (m_cxBorder > 1 && frame.Width() > 0 && frame.Height() > 0)
            pDC->Draw3dRect(frame, ::GetSysColor(COLOR_3DDKSHADOW), face);
        break;
    }
    case splitBox:
        pDC->FillSolidRect(rect, face);
        pDC->Draw3dRect(rect, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
        break;
    case splitBar:
    case splitIntersection:
        pDC->FillSolidRect(rect, face);
        break;
    }
}

void CSplitterWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect rectInside;
    GetInsideRect(rectInside);
    CRect rectClient;
    GetClientRect(rectClient);
    rectClient.InflateRect(-m_cxBorder, -m_cyBorder);

    // The bars go first because the pane borders overlap them: of a gap of 7, a border of 2 from
    // each side leaves 3 pixels of bar showing.
    DrawAllSplitBars(&dc, rectInside.right, rectInside.bottom);
    if (m_cxBorder <= 0 && m_cyBorder <= 0)
        return;
    // The border around each pane, in the gap the layout left for it.
    int x = rectClient.left;
    for (int col = 0; col < m_nCols; ++col)
    {
        int y = rectClient.top;
        for (int row = 0; row < m_nRows; ++row)
        {
            CRect cell(x, y, x + m_pColInfo[col].nCurSize, y + m_pRowInfo[row].nCurSize);
            // A hidden pane gets no border, or an empty frame would appear on the bar.
            if (!cell.IsRectEmpty())
            {
                cell.InflateRect(m_cxBorder, m_cyBorder);
                OnDrawSplitter(&dc, splitBorder, cell);
            }
            y += m_pRowInfo[row].nCurSize + m_cySplitterGap;
        }
        x += m_pColInfo[col].nCurSize + m_cxSplitterGap;
    }
}

void CSplitterWnd::OnSize(UINT nType, int cx, int cy)
{
    // A minimised or empty window has no room to share out, so the last layout is kept until it
    // has a size again.
    if (nType != SIZE_MINIMIZED && cx > 0 && cy > 0)
        RecalcLayout();
    Default();
}

// Turns a point into a code for the bar beneath it. The hSplitterBar1 codes are the bars between
// columns, which move sideways, and the vSplitterBar1 codes those between rows.
int CSplitterWnd::HitTest(CPoint pt) const
{
    CRect rectClient;
    GetClientRect(rectClient);
    rectClient.InflateRect(-m_cxBorder, -m_cyBorder);
    CRect rectInside;
    GetInsideRect(rectInside);
    if (pt.x < rectClient.left || pt.y < rectClient.top || pt.x >= rectInside.right || pt.y >= rectInside.bottom)
        return noHit;

    int colHit = -1;
    int x = rectClient.left;
    for (int col = 0; col < m_nCols - 1 && colHit < 0; ++col)
    {
        x += m_pColInfo[col].nCurSize + m_cxBorderShare;
        if (pt.x >= x && pt.x < x + m_cxSplitter)
            colHit = col;
        x += m_cxSplitterGap - m_cxBorderShare;
    }
    int rowHit = -1;
    int y = rectClient.top;
    for (int row = 0; row < m_nRows - 1 && rowHit < 0; ++row)
    {
        y += m_pRowInfo[row].nCurSize + m_cyBorderShare;
        if (pt.y >= y && pt.y < y + m_cySplitter)
            rowHit = row;
        y += m_cySplitterGap - m_cyBorderShare;
    }
    // A point on both bars is a crossing and must be tested before either bar alone. Sixteen panes
    // have at most 15 bars between them, hence the factor: row bar 1 and column bar 2 give the
    // first code plus 17.
    if (colHit >= 0 && rowHit >= 0)
        return splitterIntersection1 + rowHit * 15 + colHit;
    if (colHit >= 0)
        return hSplitterBar1 + colHit;
    if (rowHit >= 0)
        return vSplitterBar1 + rowHit;
    return noHit;
}

// Besides the bar's rectangle, this sets m_rectLimit, which MoveTracker uses to hold the drag
// within range.
void CSplitterWnd::GetHitRect(int ht, CRect& rect)
{
    CRect rectClient;
    GetClientRect(rectClient);
    rectClient.InflateRect(-m_cxBorder, -m_cyBorder);
    CRect rectInside;
    GetInsideRect(rectInside);

    // The bar's place, and how far it may be dragged: over the two panes it lies between.
    auto columnBar = [&](int col, int& left, LONG& limitLeft, LONG& limitRight) {
        int x = rectClient.left;
        for (int c = 0; c < col; ++c)
            x += m_pColInfo[c].nCurSize + m_cxSplitterGap;
        limitLeft = x;
        left = x + m_pColInfo[col].nCurSize + m_cxBorderShare;
        int nextRight = left - m_cxBorderShare + m_cxSplitterGap + m_pColInfo[col + 1].nCurSize;
        // The limits apply to the bar's left edge, so its own width is taken off. With columns of
        // 100 and 80 starting at 2, and more to follow, the bar at 102 can go from 2 to 182. The
        // last column ends at the inside edge whatever its current size.
        limitRight = (col + 1 == m_nCols - 1 ? rectInside.right : nextRight) - m_cxSplitter;
    };
    auto rowBar = [&](int row, int& top, LONG& limitTop, LONG& limitBottom) {
        int y = rectClient.top;
        for (int r = 0; r < row; ++r)
            y += m_pRowInfo[r].nCurSize + m_cySplitterGap;
        limitTop = y;
        top = y + m_pRowInfo[row].nCurSize + m_cyBorderShare;
        int nextBottom = top - m_cyBorderShare + m_cySplitterGap + m_pRowInfo[row + 1].nCurSize;
        limitBottom = (row + 1 == m_nRows - 1 ? rectInside.bottom : nextBottom) - m_cySplitter;
    };

    m_rectLimit = rectInside;
    if (ht >= splitterIntersection1 && ht < splitterIntersection1 + 15 * 15)
    {
        int row = (ht - splitterIntersection1) / 15;
        int col = (ht - splitterIntersection1) % 15;
        int left, top;
        columnBar(col, left, m_rectLimit.left, m_rectLimit.right);
        rowBar(row, top, m_rectLimit.top, m_rectLimit.bottom);
        rect.SetRect(left, top, left + m_cxSplitter, top + m_cySplitter);
    }
    else if (ht >= hSplitterBar1 && ht < hSplitterBar1 + m_nCols - 1)
    {
        int left;
        columnBar(ht - hSplitterBar1, left, m_rectLimit.left, m_rectLimit.right);
        rect.SetRect(left, rectInside.top, left + m_cxSplitter, rectInside.bottom);
    }
    else if (ht >= vSplitterBar1 && ht < vSplitterBar1 + m_nRows - 1)
    {
        int top;
        rowBar(ht - vSplitterBar1, top, m_rectLimit.top, m_rectLimit.bottom);
        rect.SetRect(rectInside.left, top, rectInside.right, top + m_cySplitter);
    }
    else
    {
        // An unknown code gives an empty rectangle, which makes StartTracking give up.
        rect.SetRect(0, 0, 0, 0);
    }
    // In a very small window the far limit can fall before the near one; the range then shrinks to
    // a single point, so that MoveTracker can still clamp to it.
    if (m_rectLimit.right < m_rectLimit.left)
        m_rectLimit.right = m_rectLimit.left;
    if (m_rectLimit.bottom < m_rectLimit.top)
        m_rectLimit.bottom = m_rectLimit.top;
}

void CSplitterWnd::SetSplitCursor(int ht)
{
    LPCSTR cursor = IDC_ARROW;
    // The tests run from the highest code down and rely on row bars coming before column bars and
    // those before crossings, with noHit below them all.
    if (ht >= splitterIntersection1)
        cursor = IDC_SIZEALL;
    else if (ht >= hSplitterBar1)
        cursor = IDC_SIZEWE;
    else if (ht >= vSplitterBar1)
        cursor = IDC_SIZENS;
    ::SetCursor(::LoadCursor(nullptr, cursor));
}

// Begins a drag; the caller sets m_ptTrackOffset, which the later moves need. From here until
// StopTracking the tracker is on the screen, and its rectangles may change only between two
// ShowTracker calls.
void CSplitterWnd::StartTracking(int ht)
{
    if (ht == noHit || m_bTracking)
        return;
    GetHitRect(ht, m_rectTracker);
    if (m_rectTracker.IsRectEmpty())
        return;
    m_htTrack = ht;
    m_bTracking2 = ht >= splitterIntersection1;
    if (m_bTracking2)
    {
        // An intersection drags a whole bar each way.
        CRect rectInside;
        GetInsideRect(rectInside);
        // The row tracker takes its top and bottom from the small crossing rectangle, so it must
        // be set before the next line stretches that rectangle to full height.
        m_rectTracker2.SetRect(rectInside.left, m_rectTracker.top, rectInside.right, m_rectTracker.bottom);
        m_rectTracker.SetRect(m_rectTracker.left, rectInside.top, m_rectTracker.right, rectInside.bottom);
    }
    m_bTracking = TRUE;
    SetCapture(m_hWnd);
    ::SetFocus(m_hWnd);     // Escape cancels
    SetSplitCursor(ht);
    ShowTracker();
}

// Drawing inverts the pixels, so a second call with the same rectangles removes the tracker.
void CSplitterWnd::ShowTracker()
{
    OnInvertTracker(m_rectTracker);
    if (m_bTracking2)
        OnInvertTracker(m_rectTracker2);
}

void CSplitterWnd::MoveTracker(CPoint point)
{
    // The offset keeps the grabbed point of the bar under the pointer: a bar at 102 caught at 105
    // has offset 3, and a pointer at 150 puts it at 147.
    int x = point.x - m_ptTrackOffset.x;
    int y = point.y - m_ptTrackOffset.y;
    x = x < m_rectLimit.left ? m_rectLimit.left : (x > m_rectLimit.right ? m_rectLimit.right : x);
    y = y < m_rectLimit.top ? m_rectLimit.top : (y > m_rectLimit.bottom ? m_rectLimit.bottom : y);
    bool columnBar = m_htTrack >= hSplitterBar1;        // intersections move both ways
    bool rowBar = m_htTrack < hSplitterBar1 || m_bTracking2;
    ShowTracker();      // off
    if (columnBar)
        m_rectTracker.OffsetRect(x - m_rectTracker.left, 0);
    // At a crossing m_rectTracker is the column bar and must not move down; m_rectTracker2 follows
    // the vertical movement instead.
    if (rowBar && !m_bTracking2)
        m_rectTracker.OffsetRect(0, y - m_rectTracker.top);
    if (m_bTracking2)
        m_rectTracker2.OffsetRect(0, y - m_rectTracker2.top);
    ShowTracker();      // on again
}

// Ends a drag and, if accepted, turns the tracker's place into new sizes. It does nothing when no
// drag is on, so the mouse and cancel handlers call it without checking.
void CSplitterWnd::StopTracking(BOOL bAccept)
{
    if (!m_bTracking)
        return;
    // Cleared first: letting go of the capture comes back here as WM_CAPTURECHANGED.
    m_bTracking = FALSE;
    // The tracker is taken off while its rectangles are still those last drawn.
    ShowTracker();
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // The code is kept in a local because the member is reset before the sizes are worked out.
    int ht = m_htTrack;
    m_htTrack = noHit;
    if (!bAccept)
        return;
    if (ht >= splitterIntersection1)
    {
        // At a crossing the second tracker holds the row's place and the first the column's.
        TrackRowSize(m_rectTracker2.top, (ht - splitterIntersection1) / 15);
        TrackColumnSize(m_rectTracker.left, (ht - splitterIntersection1) % 15);
    }
    else if (ht >= hSplitterBar1)
    {
        TrackColumnSize(m_rectTracker.left, ht - hSplitterBar1);
    }
    else if (ht >= vSplitterBar1)
    {
        TrackRowSize(m_rectTracker.top, ht - vSplitterBar1);
    }
    RecalcLayout();
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Converts the bar's left edge into an ideal width. With columns of 100 and 80 starting at 2, a
// bar dropped at 122 gives 120 and 60; the sum stays 180.
void CSplitterWnd::TrackColumnSize(int x, int col)
{
    if (col < 0 || col >= m_nCols - 1)
        return;
    CRect rectClient;
    GetClientRect(rectClient);
    int left = rectClient.left + m_cxBorder;
    for (int c = 0; c < col; ++c)
        left += m_pColInfo[c].nCurSize + m_cxSplitterGap;
    int size = x - m_cxBorderShare - left;
    if (size < 0)
        size = 0;
    // The columns after the next one keep their places.
    int both = m_pColInfo[col].nCurSize + m_pColInfo[col + 1].nCurSize;
    m_pColInfo[col].nIdealSize = size < m_pColInfo[col].nMinSize ? 0 : size;
    // A next column that is the last one needs no ideal size, as LayoutSizes gives it whatever is
    // left.
    if (col + 1 < m_nCols - 1)
        m_pColInfo[col + 1].nIdealSize = both > size ? both - size : 0;
}

// Does for rows what TrackColumnSize does for columns.
void CSplitterWnd::TrackRowSize(int y, int row)
{
    if (row < 0 || row >= m_nRows - 1)
        return;
    CRect rectClient;
    GetClientRect(rectClient);
    int top = rectClient.top + m_cyBorder;
    for (int r = 0; r < row; ++r)
        top += m_pRowInfo[r].nCurSize + m_cySplitterGap;
    int size = y - m_cyBorderShare - top;
    if (size < 0)
        size = 0;
    int both = m_pRowInfo[row].nCurSize + m_pRowInfo[row + 1].nCurSize;
    // A row dragged below its minimum is hidden: a height of 20 with a minimum of 30 stores 0.
    m_pRowInfo[row].nIdealSize = size < m_pRowInfo[row].nMinSize ? 0 : size;
    if (row + 1 < m_nRows - 1)
        m_pRowInfo[row + 1].nIdealSize = both > size ? both - size : 0;
}

void CSplitterWnd::OnInvertTracker(const CRect& rect)
{
    if (rect.IsRectEmpty())
        return;
    HDC dc = ::GetDC(m_hWnd);
    HBRUSH brush = HalftoneBrush();
    if (dc && brush)
    {
        HGDIOBJ old = ::SelectObject(dc, brush);
        ::PatBlt(dc, rect.left, rect.top, rect.Width(), rect.Height(), PATINVERT);
        ::SelectObject(dc, old);
    }
    if (brush)
        ::DeleteObject(brush);
    if (dc)
        ::ReleaseDC(m_hWnd, dc);
}

// During a drag the cursor chosen at its start stays, even where the pointer leaves the bar.
void CSplitterWnd::OnMouseMove(UINT, CPoint point)
{
    if (m_bTracking)
        MoveTracker(point);
    else
        SetSplitCursor(HitTest(point));
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint point)
{
    if (m_bTracking)
        return;
    int ht = HitTest(point);
    if (ht == noHit)
        return;
    CRect bar;
    GetHitRect(ht, bar);
    // For a crossing the offset is measured from the small square where the bars meet, whose
    // corner matches the left of one tracker and the top of the other.
    m_ptTrackOffset = CPoint(point.x - bar.left, point.y - bar.top);
    StartTracking(ht);
}

void CSplitterWnd::OnLButtonUp(UINT, CPoint)
{
    StopTracking(TRUE);
}

void CSplitterWnd::OnKeyDown(UINT nChar, UINT, UINT)
{
    // Keys arrive here during a drag because StartTracking took the focus. Escape drops the change
    // and Return accepts it.
    if (m_bTracking && nChar == VK_ESCAPE)
        StopTracking(FALSE);
    else if (m_bTracking && nChar == VK_RETURN)
        StopTracking(TRUE);
    else
        Default();
}

BOOL CSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT)
{
    // The client area's cursor is set by each mouse move, by what lies under it.
    if (pWnd && pWnd->m_hWnd == m_hWnd && nHitTest == HTCLIENT)
        return TRUE;
    return static_cast<BOOL>(Default());
}

LRESULT CSplitterWnd::OnCancelModeMessage(WPARAM, LPARAM)
{
    // The system sends this when, for example, a dialog opens; the drag ends with the sizes
    // unchanged.
    StopTracking(FALSE);
    return Default();
}

LRESULT CSplitterWnd::OnCaptureChangedMessage(WPARAM, LPARAM lParam)
{
    // lParam is the window gaining the capture. When StopTracking releases it this is null, and
    // the call below returns at once because the tracking flag is already cleared.
    if (reinterpret_cast<HWND>(lParam) != m_hWnd)
        StopTracking(FALSE);
    return 0;
}

LRESULT CSplitterWnd::OnScrollMessage(WPARAM wParam, LPARAM lParam)
{
    // A shared scroll bar speaks for every pane of its column (or row).
    HWND bar = reinterpret_cast<HWND>(lParam);
    // A message without a bar window gets id 0, which matches neither range and goes to the
    // default handling.
    int id = bar ? ::GetDlgCtrlID(bar) : 0;
    int col = id - static_cast<int>(AFX_IDW_HSCROLL_FIRST);
    int row = id - static_cast<int>(AFX_IDW_VSCROLL_FIRST);
    if (col >= 0 && col < m_nCols)
    {
        // The bar of column 1 scrolls that column's pane in each row, which keeps them in step;
        // empty cells are passed over.
        for (int r = 0; r < m_nRows; ++r)
            if (CWnd* pane = GetPane(r, col))
                ::SendMessageA(pane->m_hWnd, WM_HSCROLL, wParam, lParam);
        return 0;
    }
    if (row >= 0 && row < m_nRows)
    {
        for (int c = 0; c < m_nCols; ++c)
            if (CWnd* pane = GetPane(row, c))
                ::SendMessageA(pane->m_hWnd, WM_VSCROLL, wParam, lParam);
        return 0;
    }
    return Default();
}
