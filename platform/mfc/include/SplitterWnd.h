#pragma once
#include "FrameWnd.h"

struct AFX_SIZEPARENTPARAMS;

// Ids of the scroll bars a splitter with WS_HSCROLL/WS_VSCROLL shares among
// its panes (one a column, one a row) and of its size box.
const UINT AFX_IDW_HSCROLL_FIRST = 0xEA00;
const UINT AFX_IDW_VSCROLL_FIRST = 0xEA10;
const UINT AFX_IDW_SIZE_BOX = 0xEA20;

// CSplitterWnd: a static splitter, a grid of panes (at most 16 x 16) with
// bars between them that the user drags to resize rows and columns. Pane
// (row, col) is the child with id AFX_IDW_PANE_FIRST + row * 16 + col.
// Sizes are kept per row and column: a minimum (below which the pane is
// hidden), an ideal (what the layout gives when there is room) and the
// current size; the last row and column take what is left.
class CSplitterWnd : public CWnd
{
    DECLARE_DYNAMIC(CSplitterWnd)

public:
    enum ESplitType
    {
        splitBox,
        splitBar,
        splitIntersection,
        splitBorder
    };

    CSplitterWnd();
    ~CSplitterWnd() override;

    // WS_HSCROLL/WS_VSCROLL in dwStyle give the panes shared scroll bars.
    virtual BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                              UINT nID = AFX_IDW_PANE_FIRST);
    // Makes pane (row, col) an object of pViewClass (a CWnd kind with
    // DECLARE_DYNCREATE) with the context; sizeInit is its ideal size.
    virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);

    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    int GetMaxRowCount() const { return m_nMaxRows; }
    int GetMaxColumnCount() const { return m_nMaxCols; }
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    // The layout uses the new values at the next RecalcLayout.
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    void SetColumnInfo(int col, int cxIdeal, int cxMin);

    CWnd* GetPane(int row, int col) const;
    BOOL IsChildPane(CWnd* pWnd, int* pRow, int* pCol);
    int IdFromRowCol(int row, int col) const;

    // Places the panes (and scroll bars) by the current row and column sizes.
    virtual void RecalcLayout();
    // Draws one part; with a null pDC the part's rectangle is only invalidated.
    virtual void OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect);
    // Shows or hides the tracker while a bar is dragged (it inverts the pixels).
    virtual void OnInvertTracker(const CRect& rect);

protected:
    struct CRowColInfo
    {
        int nMinSize;
        int nIdealSize;
        int nCurSize;
    };

    // What HitTest answers.
    enum HitTestValue
    {
        noHit = 0,
        vSplitterBox = 1,
        hSplitterBox = 2,
        bothSplitterBox = 3,
        vSplitterBar1 = 101,    // the bar below row 0; + row
        hSplitterBar1 = 201,    // the bar right of column 0; + column
        splitterIntersection1 = 301     // where bar row and bar column cross: + row * 15 + column
    };

    // The client area less the border and the scroll bars.
    virtual void GetInsideRect(CRect& rect) const;
    virtual int HitTest(CPoint pt) const;
    virtual void GetHitRect(int ht, CRect& rect);
    virtual void StartTracking(int ht);
    virtual void StopTracking(BOOL bAccept);
    virtual void TrackRowSize(int y, int row);
    virtual void TrackColumnSize(int x, int col);
    // Draws (or with a null pDC invalidates) every bar and intersection,
    // the bars running on to cxInside and cyInside.
    void DrawAllSplitBars(CDC* pDC, int cxInside, int cyInside);
    // The window positioning of one layout pass: a pane or scroll bar at
    // (x, y, cx, cy); a pane with a client edge, or a splitter, is grown by
    // one pixel on every side so that its edge lies on the splitter's border.
    static void DeferClientPos(AFX_SIZEPARENTPARAMS* lpLayout, CWnd* pWnd, int x, int y, int cx, int cy,
                               BOOL bScrollBar);
    void LayoutScrollBars(AFX_SIZEPARENTPARAMS* lpLayout, const CRect& rectClient, const CRect& rectInside);
    void SetSplitCursor(int ht);

    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    LRESULT OnCancelModeMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnCaptureChangedMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnScrollMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // Sizes of the look, in pixels.
    int m_cxSplitter, m_cySplitter;             // a bar's hit and draw size
    int m_cxBorderShare, m_cyBorderShare;       // room of a pane's border on either side of a bar
    int m_cxSplitterGap, m_cySplitterGap;       // between neighbouring panes
    int m_cxBorder, m_cyBorder;                 // around the whole grid

    int m_nMaxRows = 0, m_nMaxCols = 0;
    int m_nRows = 0, m_nCols = 0;
    BOOL m_bHasHScroll = FALSE, m_bHasVScroll = FALSE;
    CRowColInfo* m_pColInfo = nullptr;
    CRowColInfo* m_pRowInfo = nullptr;

    // Tracking of a bar being dragged.
    BOOL m_bTracking = FALSE;
    BOOL m_bTracking2 = FALSE;      // an intersection: both directions
    CPoint m_ptTrackOffset;
    CRect m_rectLimit;
    CRect m_rectTracker, m_rectTracker2;
    int m_htTrack = noHit;

private:
    BOOL CreateCommon(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID);
    BOOL CreateScrollBarCtrl(DWORD dwStyle, UINT nID);
    void MoveTracker(CPoint point);
    void ShowTracker();
    void ReleaseInfo();
};
