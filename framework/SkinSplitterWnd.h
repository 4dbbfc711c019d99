#pragma once
#include <afxext.h>

// The framework's splitter: 5-pixel bars, a 1-pixel border, and bars drawn in
// one of four looks (SetBarStyle):
//   0  the splitter's own 3D look, panes framed in shadow and highlight;
//   1  bars filled with the bar colour, panes framed in grey and highlight;
//   2  bars tiled with the skin's bar bitmaps, no pane frames;
//   3  as 2, with the header bitmap at the start of each bar.
// The bitmaps belong to the skin library; nothing repaints by itself when
// they or the style change, the next paint uses them.
class CSkinSplitterWnd : public CSplitterWnd
{
    DECLARE_DYNAMIC(CSkinSplitterWnd)

public:
    CSkinSplitterWnd();

    void SetBarStyle(int style) { m_nBarStyle = style; }
    // For bars not wider than high, and for bars wider than high; null keeps the splitter's look.
    void SetBarBitmaps(HBITMAP verticalBar, HBITMAP horizontalBar);
    void SetHeaderBitmap(HBITMAP header) { m_hHeaderBitmap = header; }
    int GetBarStyle() const { return m_nBarStyle; }

    void RecalcLayout() override;
    void OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect) override;

protected:
    // Repeats bitmap over rect, the pattern anchored at the window's origin
    // so that every bar and every repaint shows the same grid.
    static void TileBitmap(CDC* pDC, HBITMAP bitmap, const CRect& rect);
    // The header at the bar's start, cut to the bar: past it lie the panes.
    static void DrawHeader(CDC* pDC, HBITMAP header, const CRect& rect);

    int m_nBarStyle = 0;
    COLORREF m_clrBar;
    HBITMAP m_hVerticalBarBitmap = nullptr;
    HBITMAP m_hHorizontalBarBitmap = nullptr;
    HBITMAP m_hHeaderBitmap = nullptr;

private:
    void DrawPaneFrame(CDC* pDC, const CRect& rect) const;
    void LayoutSizes();
};
