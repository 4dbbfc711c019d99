/*
 * Checks a skinned splitter on real windows: where its panes lie, and which pixels it paints for
 * borders, bars and crossings. A splitter is created as a child of a shared popup window, its
 * cells are filled, then it is sized and laid out; after that, tests read pane rectangles back or
 * compare pixels. Pixels come either from a capture of the whole client area or from a drawing
 * method called directly on a canvas of a known colour, which also reveals drawing outside the
 * given rectangle. The expected numbers rest on a border of 1 pixel and bars of 5.
 */
#include "SkinSplitterWnd.h"

#include "ControlsTestSupport.h"

#include <PixelAssertions.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const int PARENT_WIDTH = 640;
const int PARENT_HEIGHT = 480;
// Fills a canvas before drawing, to show later which pixels were left alone. It differs from the
// header's colour and from the tile, whose blue part is 7.
const COLORREF UNTOUCHED = RGB(1, 2, 3);
const COLORREF HEADER = RGB(200, 0, 0);
const int TILE_WIDTH = 16;
const int TILE_HEIGHT = 8;

// Gives each pixel of the 16 x 8 tile its own colour, so a shift by one pixel is noticed. The
// largest parts are 15 * 15 = 225 and 7 * 30 = 210, which fit in a byte.
COLORREF TileColour(int x, int y)
{
    return RGB(x * 15, y * 30, 7);
}

// The splitter with what the tests look at.
class CTestSplitter : public CSkinSplitterWnd
{
public:
    using CSkinSplitterWnd::HitTest;
};

bool SameRect(const RECT& a, const RECT& b)
{
    return ::EqualRect(&a, &b) != FALSE;
}

// Puts the numbers into a failure message, since SameRect answers only true or false.
std::string Describe(const RECT& rect)
{
    return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ", " + std::to_string(rect.right) +
           ", " + std::to_string(rect.bottom) + ")";
}

// Owns the parent window and the bitmaps that the splitters are given. Splitters are local to a
// test, so they are gone before TearDown runs.
class SkinSplitterWndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A popup without a frame has a client area as large as the window, so child positions
        // need no correction.
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "splitters", WS_POPUP | WS_VISIBLE, 0, 0, PARENT_WIDTH,
                                      PARENT_HEIGHT, nullptr, nullptr));
        m_verticalTile = MakePatternBitmap(TILE_WIDTH, TILE_HEIGHT, TileColour);
        m_header = MakePatternBitmap(12, 12, [](int, int) { return HEADER; });
    }
    void TearDown() override
    {
        // The window goes before the bitmaps, so nothing that could still paint is left when they
        // are deleted.
        m_parent.DestroyWindow();
        ::DeleteObject(m_verticalTile);
        ::DeleteObject(m_header);
    }

    // A splitter of rows x cols white panes, its client area width x height.
    void MakeSplitter(CTestSplitter& splitter, int rows, int cols, int width, int height,
                      const std::vector<int>& idealWidths, const std::vector<int>& idealHeights)
    {
        // The panes can be created only once this has set the number of rows and columns. A failed
        // assertion leaves this helper, not the test that called it.
        ASSERT_TRUE(splitter.CreateStatic(&m_parent, rows, cols));
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < cols; ++col)
            {
                // Columns or rows without an entry get 0. For the last one that does not matter,
                // as it takes what the others leave.
                CSize ideal(col < static_cast<int>(idealWidths.size()) ? idealWidths[col] : 0,
                            row < static_cast<int>(idealHeights.size()) ? idealHeights[row] : 0);
                ASSERT_TRUE(splitter.CreateView(row, col, RUNTIME_CLASS(CWnd), ideal, nullptr));
            }
        splitter.MoveWindow(0, 0, width, height);
        // The panes get their final places here, so it must follow the sizing: the last row and
        // column depend on the client area.
        splitter.RecalcLayout();
    }

    CRect PaneRect(CSplitterWnd& splitter, int row, int col) { return ChildRect(splitter.GetPane(row, col)->m_hWnd); }

    CWnd m_parent;
    HBITMAP m_verticalTile = nullptr;
    HBITMAP m_header = nullptr;
};

// Missing entries in the size lists count as 0, so a case names just the sizes it is about.
struct LayoutCase
{
    const char* name;
    int rows;
    int cols;
    int width;
    int height;
    std::vector<int> idealWidths;
    std::vector<int> idealHeights;
    std::vector<int> minWidths;
    std::vector<RECT> panes;    // row by row
};
}

TEST_F(SkinSplitterWndTest, PanesAreLaidOutByTheirRowAndColumnSizes)
{
    // First case: border 1 and width 100 end at 101, the bar takes 5, and the second column runs
    // from 106 to 301, one short of 302. In the second case that column would have 195 pixels,
    // under its minimum of 200, so it is collapsed to nothing and the first gets 100 + 195 + 2 =
    // 297, from 1 to 298.
    const std::vector<LayoutCase> cases = {
        {"two columns, the first at its ideal width", 1, 2, 302, 200, {100}, {}, {},
         {{1, 1, 101, 199}, {106, 1, 301, 199}}},
        {"the second column below its minimum", 1, 2, 302, 200, {100}, {}, {0, 200},
         {{1, 1, 298, 199}, {303, 1, 303, 199}}},
        {"the inner splitter's four rows", 4, 1, 200, 702, {}, {65, 128, 128}, {},
         {{1, 1, 199, 66}, {1, 71, 199, 199}, {1, 204, 199, 332}, {1, 337, 199, 701}}},
        {"a grid of two by two", 2, 2, 302, 202, {150}, {50}, {},
         {{1, 1, 151, 51}, {156, 1, 301, 51}, {1, 56, 151, 201}, {156, 56, 301, 201}}},
    };
    for (const LayoutCase& test : cases)
    {
        CTestSplitter splitter;
        ASSERT_TRUE(splitter.CreateStatic(&m_parent, test.rows, test.cols));
        for (int row = 0; row < test.rows; ++row)
            for (int col = 0; col < test.cols; ++col)
                ASSERT_TRUE(splitter.CreateView(row, col, RUNTIME_CLASS(CWnd), CSize(0, 0), nullptr));
        // The sizes are set after the panes are created, because CreateView stores its own ideal
        // size, 0 here, and would overwrite them. This way also allows a minimum.
        for (int col = 0; col < test.cols; ++col)
        {
            int ideal = col < static_cast<int>(test.idealWidths.size()) ? test.idealWidths[col] : 0;
            int minimum = col < static_cast<int>(test.minWidths.size()) ? test.minWidths[col] : 0;
            splitter.SetColumnInfo(col, ideal, minimum);
        }
        for (int row = 0; row < test.rows; ++row)
            splitter.SetRowInfo(row, row < static_cast<int>(test.idealHeights.size()) ? test.idealHeights[row] : 0, 0);
        splitter.MoveWindow(0, 0, test.width, test.height);
        splitter.RecalcLayout();
        for (int row = 0; row < test.rows; ++row)
            for (int col = 0; col < test.cols; ++col)
            {
                // The expected panes are one flat list: in two columns, row 1 and column 0 is
                // entry 2.
                const RECT& expected = test.panes[row * test.cols + col];
                CRect actual = PaneRect(splitter, row, col);
                EXPECT_TRUE(SameRect(expected, actual))
                    << test.name << ", pane " << row << "," << col << ": expected " << Describe(expected)
                    << ", actual " << Describe(actual);
            }
        // The current width is read back as well as the rectangle: in the collapsed case the first
        // column must report 297, not its ideal 100.
        int cur = 0;
        int minimum = 0;
        splitter.GetColumnInfo(0, cur, minimum);
        EXPECT_EQ(test.panes[0].right - test.panes[0].left, cur) << test.name;
        splitter.DestroyWindow();
    }
}

// Panes with an edge or border of their own are grown by 1 pixel on each side, over the border the
// splitter would draw. A plain pane in the same splitter stays inside it.
TEST_F(SkinSplitterWndTest, ANestedSplitterAndAPaneWithAClientEdgeCoverTheBorder)
{
    CTestSplitter outer;
    ASSERT_TRUE(outer.CreateStatic(&m_parent, 1, 2));
    ASSERT_TRUE(outer.CreateView(0, 0, RUNTIME_CLASS(CWnd), CSize(200, 0), nullptr));
    CTestSplitter inner;
    // The splitter finds a pane by its child window id, so the inner one has to be created with
    // the id of the cell it fills.
    ASSERT_TRUE(inner.CreateStatic(&outer, 2, 1, WS_CHILD | WS_VISIBLE, outer.IdFromRowCol(0, 1)));
    ASSERT_TRUE(inner.CreateView(0, 0, RUNTIME_CLASS(CWnd), CSize(0, 100), nullptr));
    // A pane with a sunken edge of its own.
    CWnd edged;
    ASSERT_TRUE(edged.CreateEx(WS_EX_CLIENTEDGE, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, inner.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(inner.IdFromRowCol(1, 0)))));
    outer.MoveWindow(0, 0, 402, 300);
    outer.RecalcLayout();
    // The outer layout decides the size of the inner splitter, so the inner panes are settled
    // last.
    inner.RecalcLayout();

    // Cell (0, 1) would run from 206 to 401 and from 1 to 299; a pixel more on each side gives 205
    // to 402 and 0 to 300.
    EXPECT_TRUE(SameRect(CRect(205, 0, 402, 300), ChildRect(inner.m_hWnd))) << Describe(ChildRect(inner.m_hWnd));
    EXPECT_TRUE(SameRect(CRect(1, 1, 201, 299), PaneRect(outer, 0, 0)));
    // Inner client 197 x 300: row 0 is 100 high, row 1 from y = 106 to the bottom border.
    EXPECT_TRUE(SameRect(CRect(0, 105, 197, 300), ChildRect(edged.m_hWnd))) << Describe(ChildRect(edged.m_hWnd));
    // Start values that no pane has, so the zero expected for the row must really have been
    // written.
    int row = -1;
    int col = -1;
    EXPECT_TRUE(outer.IsChildPane(&inner, &row, &col));
    EXPECT_EQ(0, row);
    EXPECT_EQ(1, col);
}

// The pattern is counted from the window's corner and not from the bar's, so neighbouring bars
// continue the same grid.
TEST_F(SkinSplitterWndTest, TiledBarsKeepOneGridAnchoredAtTheWindowOrigin)
{
    CTestSplitter splitter;
    MakeSplitter(splitter, 1, 2, 420, 100, {202}, {});
    splitter.SetBarStyle(2);
    // No bitmap for horizontal bars: with a single row there is none to draw.
    splitter.SetBarBitmaps(m_verticalTile, nullptr);
    CPixelCanvas canvas(420, 100);
    CaptureClient(splitter.m_hWnd, canvas, 420, 100);

    // The bar lies at x = 203 (border 1 + column 202): 203 mod 16 = 11, so it shows bitmap columns 11 to 15.
    for (int y = 1; y < 99; y += 7)
        for (int x = 203; x < 208; ++x)
            EXPECT_TRUE(PixelIs(canvas, x, y, TileColour(x % TILE_WIDTH, y % TILE_HEIGHT)));
    // The same corners with their tile columns written out, to check the remainders in the loop
    // against fixed numbers.
    EXPECT_TRUE(PixelIs(canvas, 203, 1, TileColour(11, 1)));
    EXPECT_TRUE(PixelIs(canvas, 207, 1, TileColour(15, 1)));
}

// Style 2 paints bars with a tile, but for a direction without one it falls back to the button
// face colour, even though the other direction has its bitmap.
TEST_F(SkinSplitterWndTest, ABarWithoutItsBitmapKeepsTheSplittersLook)
{
    CTestSplitter splitter;
    MakeSplitter(splitter, 2, 1, 200, 300, {}, {100});
    splitter.SetBarStyle(2);
    splitter.SetBarBitmaps(m_verticalTile, nullptr);      // the skin has no horizontal bar
    CPixelCanvas canvas(200, 300);
    CaptureClient(splitter.m_hWnd, canvas, 200, 300);
    // The bar between the rows: y = 101 to 105.
    for (int x = 1; x < 199; x += 13)
        for (int y = 101; y < 106; ++y)
            EXPECT_TRUE(PixelIs(canvas, x, y, ::GetSysColor(COLOR_BTNFACE)));
}

// The header is 12 x 12 and the bar 5 wide, so the header must be cut to the bar. It covers y = 1
// to 12, and at y = 13 the tile shows again, in its row 13 mod 8 = 5.
TEST_F(SkinSplitterWndTest, TheHeaderStartsEachBarAndStaysInsideIt)
{
    CTestSplitter splitter;
    MakeSplitter(splitter, 1, 2, 420, 100, {202}, {});
    splitter.SetBarStyle(3);
    HBITMAP horizontalTile = MakePatternBitmap(TILE_WIDTH, TILE_HEIGHT, TileColour);
    splitter.SetBarBitmaps(m_verticalTile, horizontalTile);
    splitter.SetHeaderBitmap(m_header);
    CPixelCanvas window(420, 100);
    CaptureClient(splitter.m_hWnd, window, 420, 100);
    for (int x = 203; x < 208; ++x)
    {
        EXPECT_TRUE(PixelIs(window, x, 1, HEADER));
        EXPECT_TRUE(PixelIs(window, x, 12, HEADER));
        EXPECT_TRUE(PixelIs(window, x, 13, TileColour(x % TILE_WIDTH, 13 % TILE_HEIGHT)));
    }

    // Drawn alone, neither bar's header reaches past it, where the panes lie.
    struct Bar
    {
        // A bar's right and bottom edges are exclusive: the outside points, x = 208 and y = 55,
        // are the first pixels past it. The inside points lie in the header near its far edges.
        CRect rect;
        POINT inside;
        POINT outside;
    };
    const Bar bars[] = {
        {CRect(203, 1, 208, 99), {207, 11}, {208, 5}},     // not wider than high: header at the top
        {CRect(1, 50, 401, 55), {12, 54}, {5, 55}},         // wider than high: header at the left end
    };
    for (const Bar& bar : bars)
    {
        CPixelCanvas canvas(420, 100);
        canvas.Fill(UNTOUCHED);
        // Drawn directly because in the window the panes would cover whatever spills over the bar.
        splitter.OnDrawSplitter(CDC::FromHandle(canvas.Dc()), CSplitterWnd::splitBar, bar.rect);
        EXPECT_TRUE(PixelIs(canvas, bar.rect.left, bar.rect.top, HEADER));
        EXPECT_TRUE(PixelIs(canvas, bar.inside.x, bar.inside.y, HEADER));
        EXPECT_TRUE(PixelIs(canvas, bar.outside.x, bar.outside.y, UNTOUCHED));
    }
    ::DeleteObject(horizontalTile);
}

TEST_F(SkinSplitterWndTest, EachStyleFramesPanesAndFillsBarsItsOwnWay)
{
    CTestSplitter splitter;
    MakeSplitter(splitter, 1, 2, 300, 100, {100}, {});
    // The same tile for both directions, so the expected bar colour does not depend on which one
    // is chosen.
    splitter.SetBarBitmaps(m_verticalTile, m_verticalTile);
    // System colours are asked for at run time, so the expectations hold under any colour scheme.
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    struct StyleCase
    {
        int style;
        COLORREF frameTopLeft;      // UNTOUCHED: no frame
        COLORREF frameBottomRight;
        COLORREF barCentre;         // at (12, 20) of a bar from (10, 10) to (15, 90)
    };
    // The tile colour follows from the point (12, 20): 12 mod 16 = 12 and 20 mod 8 = 4. Styles 4
    // and -1 are outside the known range and must draw nothing.
    const StyleCase cases[] = {
        {0, shadow, highlight, ::GetSysColor(COLOR_BTNFACE)},
        {1, ::GetSysColor(COLOR_GRAYTEXT), highlight, shadow},
        {2, UNTOUCHED, UNTOUCHED, TileColour(12, 4)},
        {3, UNTOUCHED, UNTOUCHED, TileColour(12, 4)},
        {4, UNTOUCHED, UNTOUCHED, UNTOUCHED},
        {-1, UNTOUCHED, UNTOUCHED, UNTOUCHED},
    };
    for (const StyleCase& test : cases)
    {
        splitter.SetBarStyle(test.style);
        // A fresh canvas for each style, as a leftover pixel of the style before could pass for
        // this one's drawing.
        CPixelCanvas canvas(100, 100);
        canvas.Fill(UNTOUCHED);
        CDC* dc = CDC::FromHandle(canvas.Dc());
        splitter.OnDrawSplitter(dc, CSplitterWnd::splitBorder, CRect(20, 20, 60, 60));
        // The frame's rectangle ends at 60 exclusive, so its last pixel is (59, 59).
        EXPECT_TRUE(PixelIs(canvas, 20, 20, test.frameTopLeft)) << "style " << test.style;
        EXPECT_TRUE(PixelIs(canvas, 59, 59, test.frameBottomRight)) << "style " << test.style;
        EXPECT_TRUE(PixelIs(canvas, 21, 21, UNTOUCHED)) << "a one-pixel frame, style " << test.style;
        splitter.OnDrawSplitter(dc, CSplitterWnd::splitBar, CRect(10, 10, 15, 90));
        EXPECT_TRUE(PixelIs(canvas, 12, 20, test.barCentre)) << "style " << test.style;
        // Where bars cross there is only the splitter's own drawing.
        splitter.OnDrawSplitter(dc, CSplitterWnd::splitIntersection, CRect(70, 70, 75, 75));
        // Crossings take the button face colour in styles 0 to 3, tiled or not; other styles leave
        // them alone.
        COLORREF crossing = test.style >= 0 && test.style <= 3 ? ::GetSysColor(COLOR_BTNFACE) : UNTOUCHED;
        EXPECT_TRUE(PixelIs(canvas, 72, 72, crossing)) << "style " << test.style;
        // Invalidation only, whatever the style.
        splitter.OnDrawSplitter(nullptr, CSplitterWnd::splitBar, CRect(10, 10, 15, 90));
    }
}

// The numbers are MFC's hit codes: 101 for the first bar between rows, 201 for the first between
// columns, 301 for their first crossing and 0 for no hit. The bar after column 0 spans x = 151 to
// 155, so 156 already belongs to the next pane.
TEST_F(SkinSplitterWndTest, TheBarsAreWhereTheHitTestFindsThem)
{
    CTestSplitter splitter;
    MakeSplitter(splitter, 2, 2, 302, 202, {150}, {50});
    EXPECT_EQ(0, splitter.HitTest(CPoint(100, 20)));
    EXPECT_EQ(201, splitter.HitTest(CPoint(151, 20)));  // right of column 0
    EXPECT_EQ(201, splitter.HitTest(CPoint(155, 150)));
    EXPECT_EQ(0, splitter.HitTest(CPoint(156, 150)));
    EXPECT_EQ(101, splitter.HitTest(CPoint(20, 51)));   // below row 0
    EXPECT_EQ(301, splitter.HitTest(CPoint(153, 53)));  // where they cross
    EXPECT_EQ(0, splitter.HitTest(CPoint(0, 0)));       // the border
}
