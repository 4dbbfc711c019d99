/*
 * Lays out the panes of a splitter window with its own size calculation and paints the bars in one
 * of four styles. RecalcLayout first settles the row and column sizes, then moves the panes in one
 * batch, and last asks for a redraw of the bars; the painting itself goes through OnDrawSplitter.
 * Styles 0 and 1 draw pane frames, and 1 also fills the bars with one colour; 2 and 3 cover the
 * bars with a tiled bitmap, and 3 adds a header picture on top.
 */
#include "SkinSplitterWnd.h"

#include "SplitterLayout.h"

#include <afxpriv.h>

#include <vector>

IMPLEMENT_DYNAMIC(CSkinSplitterWnd, CSplitterWnd)

namespace
{
const int BAR_SIZE = 5;
const int PANE_GAP = 5;
const int CLIENT_BORDER = 1;

// A memory DC holding one bitmap for the scope of the object.
class CBitmapSource
{
public:
    CBitmapSource(CDC* target, HBITMAP bitmap) : m_hDC(::CreateCompatibleDC(target->m_hDC))
    {
        if (m_hDC)
            m_hOld = ::SelectObject(m_hDC, bitmap);
    }
    // A bitmap can be selected into only one DC at a time, so it is taken out again before the DC
    // is deleted.
    ~CBitmapSource()
    {
        if (!m_hDC)
            return;
        ::SelectObject(m_hDC, m_hOld);
        ::DeleteDC(m_hDC);
    }
    CBitmapSource(const CBitmapSource&) = delete;
    CBitmapSource& operator=(const CBitmapSource&) = delete;
    HDC Dc() const { return m_hDC; }

private:
    HDC m_hDC;
    HGDIOBJ m_hOld = nullptr;
};

// False also for an empty bitmap, because TileBitmap divides by these sizes and steps its loops by
// them.
bool BitmapSize(HBITMAP bitmap, int& width, int& height)
{
    BITMAP info = {};
    if (!bitmap || !::GetObjectA(bitmap, sizeof(info), &info))
        return false;
    width = info.bmWidth;
    height = info.bmHeight;
    return width > 0 && height > 0;
}

int Smaller(int a, int b)
{
    return a < b ? a : b;
}
}

CSkinSplitterWnd::CSkinSplitterWnd() : m_clrBar(::GetSysColor(COLOR_BTNSHADOW))
{
    m_cxSplitter = m_cySplitter = BAR_SIZE;
    m_cxSplitterGap = m_cySplitterGap = PANE_GAP;
    m_cxBorderShare = m_cyBorderShare = 0;
    m_cxBorder = m_cyBorder = CLIENT_BORDER;
}

void CSkinSplitterWnd::SetBarBitmaps(HBITMAP verticalBar, HBITMAP horizontalBar)
{
    // Only the handles are kept, so the bitmaps must stay valid for as long as bars are painted
    // with them.
    m_hVerticalBarBitmap = verticalBar;
    m_hHorizontalBarBitmap = horizontalBar;
}

void CSkinSplitterWnd::LayoutSizes()
{
    CRect rectInside;
    GetInsideRect(rectInside);
    auto layout = [](CRowColInfo* info, int count, int available, int gap) {
        // The calculation runs on copies of the row or column records; ideal and current sizes are
        // written back, the minimum is left as set.
        std::vector<SplitterTrack> tracks(count);
        for (int i = 0; i < count; ++i)
            tracks[i] = {info[i].nMinSize, info[i].nIdealSize, info[i].nCurSize};
        LayoutSplitterTracks(tracks.data(), count, available, gap);
        for (int i = 0; i < count; ++i)
        {
            info[i].nIdealSize = tracks[i].idealSize;
            info[i].nCurSize = tracks[i].curSize;
        }
    };
    layout(m_pColInfo, m_nCols, rectInside.Width(), m_cxSplitterGap);
    layout(m_pRowInfo, m_nRows, rectInside.Height(), m_cySplitterGap);
}

void CSkinSplitterWnd::RecalcLayout()
{
    if (!m_hWnd || !m_pRowInfo || !m_pColInfo)
        return;
    CRect rectClient;
    GetClientRect(rectClient);
    rectClient.InflateRect(-m_cxBorder, -m_cyBorder);
    CRect rectInside;
    GetInsideRect(rectInside);
    LayoutSizes();

    AFX_SIZEPARENTPARAMS layout = {};
    layout.hDWP = ::BeginDeferWindowPos((m_nCols + 1) * (m_nRows + 1) + 1);
    if (m_bHasHScroll || m_bHasVScroll)
        LayoutScrollBars(&layout, rectClient, rectInside);
    // Positions add up from the border: with border 1, gap 5 and a first column of 100, the second
    // column starts at 1 + 100 + 5 = 106.
    int x = rectClient.left;
    for (int col = 0; col < m_nCols; ++col)
    {
        int cx = m_pColInfo[col].nCurSize;
        int y = rectClient.top;
        for (int row = 0; row < m_nRows; ++row)
        {
            int cy = m_pRowInfo[row].nCurSize;
            DeferClientPos(&layout, GetPane(row, col), x, y, cx, cy, FALSE);
            y += cy + m_cySplitterGap;
        }
        x += cx + m_cxSplitterGap;
    }
    if (layout.hDWP)
        ::EndDeferWindowPos(layout.hDWP);
    // With a null DC, OnDrawSplitter passes on to the base class, which only marks the bars for
    // repainting.
    DrawAllSplitBars(nullptr, rectInside.right, rectInside.bottom);
}

void CSkinSplitterWnd::DrawPaneFrame(CDC* pDC, const CRect& rect) const
{
    COLORREF topLeft = ::GetSysColor(m_nBarStyle == 0 ? COLOR_BTNSHADOW : COLOR_GRAYTEXT);
    pDC->Draw3dRect(rect, topLeft, ::GetSysColor(COLOR_BTNHIGHLIGHT));
}

void CSkinSplitterWnd::OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect)
{
    if (!pDC)
    {
        CSplitterWnd::OnDrawSplitter(pDC, nType, rect);
        return;
    }
    if (m_nBarStyle < 0 || m_nBarStyle > 3)
        return;
    if (nType == splitBorder)
    {
        if (m_nBarStyle <= 1)
            DrawPaneFrame(pDC, rect);
        return;
    }
    // The base drawing comes first, so that a bar still shows when its bitmap is missing.
    CSplitterWnd::OnDrawSplitter(pDC, nType, rect);
    if (nType != splitBar)
        return;
    if (m_nBarStyle == 1)
        pDC->FillSolidRect(rect, m_clrBar);
    if (m_nBarStyle < 2)
        return;
    bool wide = rect.Width() > rect.Height();
    TileBitmap(pDC, wide ? m_hHorizontalBarBitmap : m_hVerticalBarBitmap, rect);
    if (m_nBarStyle == 3)
        DrawHeader(pDC, m_hHeaderBitmap, rect);
}

void CSkinSplitterWnd::TileBitmap(CDC* pDC, HBITMAP bitmap, const CRect& rect)
{
    int width = 0;
    int height = 0;
    if (!BitmapSize(bitmap, width, height) || rect.IsRectEmpty())
        return;
    CBitmapSource source(pDC, bitmap);
    if (!source.Dc())
        return;
    HDC dc = pDC->m_hDC;
    // The pattern is anchored at the DC's origin and not at the bar, so neighbouring bars continue
    // it without a break. With width 10, left 13 gives ox 3 and a first strip of 7; left -3 gives
    // -3 + 10 = 7, since % keeps the sign.
    int ox = ((rect.left % width) + width) % width;
    int oy = ((rect.top % height) + height) % height;
    int restWidth = rect.Width();
    int restHeight = rect.Height();
    int firstWidth = Smaller(width - ox, restWidth);
    int firstHeight = Smaller(height - oy, restHeight);

    ::BitBlt(dc, rect.left, rect.top, firstWidth, firstHeight, source.Dc(), ox, oy, SRCCOPY);
    // After the corner piece come the rest of the left strip, the rest of the top strip and then
    // the remaining area, whose tiles start at the bitmap's corner and are cut at the right and
    // bottom edges.
    for (int y = 0; y < restHeight - firstHeight; y += height)
        ::BitBlt(dc, rect.left, rect.top + firstHeight + y, firstWidth,
                 Smaller(height, restHeight - firstHeight - y), source.Dc(), ox, 0, SRCCOPY);
    for (int x = 0; x < restWidth - firstWidth; x += width)
        ::BitBlt(dc, rect.left + firstWidth + x, rect.top, Smaller(width, restWidth - firstWidth - x), firstHeight,
                 source.Dc(), 0, oy, SRCCOPY);
    for (int y = 0; y < restHeight - firstHeight; y += height)
        for (int x = 0; x < restWidth - firstWidth; x += width)
            ::BitBlt(dc, rect.left + firstWidth + x, rect.top + firstHeight + y,
                     Smaller(width, restWidth - firstWidth - x), Smaller(height, restHeight - firstHeight - y),
                     source.Dc(), 0, 0, SRCCOPY);
}

void CSkinSplitterWnd::DrawHeader(CDC* pDC, HBITMAP header, const CRect& rect)
{
    int width = 0;
    int height = 0;
    if (!BitmapSize(header, width, height) || rect.IsRectEmpty())
        return;
    CBitmapSource source(pDC, header);
    // A header larger than the bar is cropped, and a smaller one leaves the tiles visible beside
    // it.
    if (source.Dc())
        ::BitBlt(pDC->m_hDC, rect.left, rect.top, Smaller(width, rect.Width()), Smaller(height, rect.Height()),
                 source.Dc(), 0, 0, SRCCOPY);
}
