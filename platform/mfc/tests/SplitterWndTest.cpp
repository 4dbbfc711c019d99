/*
 * Runs a CSplitterWnd with real windows and checks its grid, layout, painting, cursor, dragging
 * and shared scroll bars to the pixel. The fixture makes the parent window, MakeTwoColumns builds
 * the splitter with its panes, and the tests then send it mouse and keyboard messages directly, so
 * no real pointer takes part. Results are read back from the column sizes, the child windows'
 * rectangles and a static list in which the panes record themselves.
 */
#include <afxext.h>
#include <afxpriv.h>

#include <PixelCanvas.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A pane that counts the scroll messages it gets.
class CScrollPane : public CWnd
{
    DECLARE_DYNCREATE(CScrollPane)

public:
    // Static because the splitter itself makes the panes from their run-time class. SetUp empties
    // it, or one test's entries would reach the next.
    static std::vector<HWND> s_scrolled;
    LRESULT OnHScroll(WPARAM, LPARAM)
    {
        // Keeping the handle rather than a bare count lets a test tell which pane was reached.
        s_scrolled.push_back(m_hWnd);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
std::vector<HWND> CScrollPane::s_scrolled;

IMPLEMENT_DYNCREATE(CScrollPane, CWnd)

BEGIN_MESSAGE_MAP(CScrollPane, CWnd)
    ON_MESSAGE(WM_HSCROLL, OnHScroll)
END_MESSAGE_MAP()

class CTestSplitter : public CSplitterWnd
{
public:
    using CSplitterWnd::HitTest;
    // Opens the base class's drag state to the tests, which use it to see whether a drag has begun
    // or ended.
    bool IsTracking() const { return m_bTracking != FALSE; }
};

// GetWindowRect answers in screen coordinates. Mapping two points converts both corners into the
// parent's client area, where the splitter places its children.
CRect ChildRect(HWND child)
{
    CRect rect;
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<LPPOINT>(&rect), 2);
    return rect;
}

::testing::AssertionResult RectIs(const RECT& expected, const RECT& actual)
{
    if (::EqualRect(&expected, &actual))
        return ::testing::AssertionSuccess();
    // Both rectangles go into the message, so a failure shows which edge is off.
    return ::testing::AssertionFailure() << "expected (" << expected.left << ", " << expected.top << ", "
                                         << expected.right << ", " << expected.bottom << "), actual (" << actual.left
                                         << ", " << actual.top << ", " << actual.right << ", " << actual.bottom << ")";
}

// Two panes side by side in a 300 x 100 splitter of the default look: bars
// and gaps of 7 pixels and a 2-pixel border, column 0 100 pixels wide.
class SplitterWndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "splitter", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                      nullptr));
        CScrollPane::s_scrolled.clear();
    }
    void TearDown() override
    {
        // A test that stops in the middle of a drag would otherwise leave the mouse captured for
        // the next one.
        if (::GetCapture())
            ::ReleaseCapture();
        // Destroying the parent takes the splitter and its panes with it, as they are child
        // windows.
        m_parent.DestroyWindow();
    }
    // CreateStatic has to come first, since it sets up the grid that CreateView fills. The final
    // MoveWindow gives the splitter its size and so the layout the tests measure. Column 1 can ask
    // for width 0 because the last column gets what is left.
    void MakeTwoColumns(DWORD style = WS_CHILD | WS_VISIBLE)
    {
        ASSERT_TRUE(m_splitter.CreateStatic(&m_parent, 1, 2, style));
        ASSERT_TRUE(m_splitter.CreateView(0, 0, RUNTIME_CLASS(CScrollPane), CSize(100, 0), nullptr));
        ASSERT_TRUE(m_splitter.CreateView(0, 1, RUNTIME_CLASS(CScrollPane), CSize(0, 0), nullptr));
        m_splitter.MoveWindow(0, 0, 300, 100);
    }
    // The width the last layout gave the column, which can differ from the ideal width asked for.
    int ColumnWidth(int col)
    {
        int cur = 0;
        int minimum = 0;
        m_splitter.GetColumnInfo(col, cur, minimum);
        return cur;
    }
    // SendMessage returns after the message is handled, so a test can check the state between two
    // steps of a drag. The coordinates are the splitter's client coordinates.
    void Send(UINT message, int x, int y, WPARAM keys = 0)
    {
        m_splitter.SendMessage(message, keys, MAKELPARAM(x, y));
    }

    CWnd m_parent;
    CTestSplitter m_splitter;
};
}

TEST_F(SplitterWndTest, CreatesAGridOfPanesByRunTimeClass)
{
    MakeTwoColumns();
    EXPECT_EQ(1, m_splitter.GetRowCount());
    EXPECT_EQ(2, m_splitter.GetColumnCount());
    CWnd* right = m_splitter.GetPane(0, 1);
    ASSERT_NE(nullptr, right);
    EXPECT_TRUE(right->IsKindOf(RUNTIME_CLASS(CScrollPane)));
    // Pane ids run by row * 16 + column from the first id: (0, 1) gives + 1, and (2, 3) below
    // gives + 35, even though this grid has no such cell.
    EXPECT_EQ(static_cast<int>(AFX_IDW_PANE_FIRST) + 1, right->GetDlgCtrlID());
    EXPECT_EQ(static_cast<int>(AFX_IDW_PANE_FIRST) + 2 * 16 + 3, m_splitter.IdFromRowCol(2, 3));
    int row = -1;
    int col = -1;
    EXPECT_TRUE(m_splitter.IsChildPane(right, &row, &col));
    EXPECT_EQ(0, row);
    EXPECT_EQ(1, col);
    EXPECT_FALSE(m_splitter.IsChildPane(&m_parent, &row, &col));
    EXPECT_EQ(nullptr, m_splitter.GetPane(1, 0));

    EXPECT_FALSE(m_splitter.CreateView(0, 1, RUNTIME_CLASS(CScrollPane), CSize(0, 0), nullptr)) << "taken";
    // The columns are 0 and 1, so 2 lies past the end, as -1 in the next call lies before the
    // start.
    EXPECT_FALSE(m_splitter.CreateView(0, 2, RUNTIME_CLASS(CScrollPane), CSize(0, 0), nullptr));
    EXPECT_FALSE(m_splitter.CreateView(-1, 0, RUNTIME_CLASS(CScrollPane), CSize(0, 0), nullptr));

    CSplitterWnd tooMany;
    // A grid has at most 16 rows and 16 columns, and at least one of each.
    EXPECT_FALSE(tooMany.CreateStatic(&m_parent, 17, 1));
    EXPECT_FALSE(tooMany.CreateStatic(&m_parent, 1, 0));
}

TEST_F(SplitterWndTest, LaysOutByIdealSizesTheLastTakingTheRest)
{
    MakeTwoColumns();
    EXPECT_EQ(100, ColumnWidth(0));
    // The border leaves 300 - 2 * 2 = 296 inside; taking off 100 for column 0 and 7 for the gap
    // leaves 189.
    EXPECT_EQ(296 - 100 - 7, ColumnWidth(1));
    // Column 0 runs from 2 to 102; after the gap of 7, column 1 runs from 109 to 298.
    EXPECT_TRUE(RectIs(CRect(2, 2, 102, 98), ChildRect(m_splitter.GetPane(0, 0)->m_hWnd)));
    EXPECT_TRUE(RectIs(CRect(109, 2, 298, 98), ChildRect(m_splitter.GetPane(0, 1)->m_hWnd)));

    m_splitter.SetColumnInfo(0, 150, 20);
    // New sizes take effect with the next layout, so it has to be asked for before the widths are
    // read.
    m_splitter.RecalcLayout();
    int cur = 0;
    int minimum = 0;
    m_splitter.GetColumnInfo(0, cur, minimum);
    EXPECT_EQ(150, cur);
    EXPECT_EQ(20, minimum);
    // No layout is asked for here, yet the new minimum reads back at once. The height is still 100
    // - 2 * 2 = 96 and not the ideal 40.
    m_splitter.SetRowInfo(0, 40, 30);
    m_splitter.GetRowInfo(0, cur, minimum);
    EXPECT_EQ(30, minimum);
    EXPECT_EQ(96, cur) << "one row takes the whole height";

    m_splitter.SetColumnInfo(0, 10, 20);
    m_splitter.RecalcLayout();
    EXPECT_EQ(0, ColumnWidth(0)) << "below its minimum a pane is hidden";
}

TEST_F(SplitterWndTest, DrawsTheBarAndASunkenBorderAroundEachPane)
{
    MakeTwoColumns();
    ::RedrawWindow(m_splitter.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // RDW_UPDATENOW above has the window painted before the call returns, so the copy below reads
    // finished pixels.
    CPixelCanvas canvas(300, 100);
    HDC dc = ::GetDC(m_splitter.m_hWnd);
    ::BitBlt(canvas.Dc(), 0, 0, 300, 100, dc, 0, 0, SRCCOPY);
    ::ReleaseDC(m_splitter.m_hWnd, dc);
    // The border is two pixels deep with a colour for each: (0, 0) is its outer and (1, 1) its
    // inner top left. Pane 0 ends at 102, so x = 103 is the outer pixel of its right border. The
    // gap from 102 to 109 splits into 2 of border, 3 of bar and 2 of border, which puts 105 in the
    // middle of the bar.
    EXPECT_EQ(::GetSysColor(COLOR_BTNSHADOW), canvas.At(0, 0));
    EXPECT_EQ(::GetSysColor(COLOR_3DDKSHADOW), canvas.At(1, 1));
    EXPECT_EQ(::GetSysColor(COLOR_BTNHIGHLIGHT), canvas.At(103, 99));
    EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), canvas.At(105, 50)) << "the bar between the borders";
}

TEST_F(SplitterWndTest, ThePointerShowsWhatABarWouldMove)
{
    MakeTwoColumns();
    // x = 104 falls in the gap from 102 to 109, so the bar after column 0 is hit; x = 50 is over a
    // pane and hits nothing.
    EXPECT_EQ(201, m_splitter.HitTest(CPoint(104, 50)));
    EXPECT_EQ(0, m_splitter.HitTest(CPoint(50, 50)));
    Send(WM_MOUSEMOVE, 104, 50);
    EXPECT_EQ(::LoadCursor(nullptr, IDC_SIZEWE), ::GetCursor());
    // The border is no bar, so the sizing cursor has to go back to the arrow.
    Send(WM_MOUSEMOVE, 1, 1);
    EXPECT_EQ(::LoadCursor(nullptr, IDC_ARROW), ::GetCursor());
    // TRUE ends the handling of WM_SETCURSOR; default handling could put the class cursor back.
    EXPECT_EQ(TRUE, m_splitter.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_splitter.m_hWnd),
                                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)))
        << "the client area keeps the cursor of the last move";
}

TEST_F(SplitterWndTest, DraggingABarResizesTheColumns)
{
    MakeTwoColumns();
    Send(WM_LBUTTONDOWN, 104, 50, MK_LBUTTON);
    EXPECT_TRUE(m_splitter.IsTracking());
    EXPECT_EQ(m_splitter.m_hWnd, ::GetCapture());
    Send(WM_MOUSEMOVE, 130, 50, MK_LBUTTON);
    // The move is counted from where the button went down: 154 - 104 = 50, so the column grows
    // from 100 to 150. The change of y from 50 to 60 has no effect on a column bar.
    Send(WM_MOUSEMOVE, 154, 60, MK_LBUTTON);
    Send(WM_LBUTTONUP, 154, 60);
    EXPECT_FALSE(m_splitter.IsTracking());
    EXPECT_EQ(nullptr, ::GetCapture());
    EXPECT_EQ(150, ColumnWidth(0));
    EXPECT_EQ(296 - 150 - 7, ColumnWidth(1));
    EXPECT_TRUE(RectIs(CRect(159, 2, 298, 98), ChildRect(m_splitter.GetPane(0, 1)->m_hWnd)));

    // As far as the right edge at most: the last column then has no room.
    Send(WM_LBUTTONDOWN, 154, 50, MK_LBUTTON);
    // x = 390 lies outside the splitter, which is 300 wide; such moves still arrive during a real
    // drag because the mouse is captured.
    Send(WM_MOUSEMOVE, 390, 50, MK_LBUTTON);
    Send(WM_LBUTTONUP, 390, 50);
    // Column 0 takes the inside less the gap, 296 - 7 = 289.
    EXPECT_EQ(296 - 7, ColumnWidth(0));
    EXPECT_EQ(0, ColumnWidth(1));
}

TEST_F(SplitterWndTest, EscapeOrALostCaptureCancelsTheDrag)
{
    MakeTwoColumns();
    Send(WM_LBUTTONDOWN, 104, 50, MK_LBUTTON);
    Send(WM_MOUSEMOVE, 154, 50, MK_LBUTTON);
    m_splitter.SendMessage(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_FALSE(m_splitter.IsTracking());
    EXPECT_EQ(nullptr, ::GetCapture());
    // The 50 pixels already dragged are dropped with the drag.
    EXPECT_EQ(100, ColumnWidth(0));

    Send(WM_LBUTTONDOWN, 104, 50, MK_LBUTTON);
    Send(WM_MOUSEMOVE, 154, 50, MK_LBUTTON);
    ::SetCapture(m_parent.m_hWnd);
    // Another window took the capture, which Windows reports with WM_CAPTURECHANGED; the drag has
    // to end on that alone.
    EXPECT_FALSE(m_splitter.IsTracking());
    // A button release that comes after the cancelled drag must not apply its move.
    Send(WM_LBUTTONUP, 154, 50);
    EXPECT_EQ(100, ColumnWidth(0));
    ::ReleaseCapture();

    Send(WM_LBUTTONDOWN, 104, 50, MK_LBUTTON);
    // Windows sends this when, for example, a dialog opens; the splitter must then give up the
    // capture too.
    m_splitter.SendMessage(WM_CANCELMODE);
    EXPECT_FALSE(m_splitter.IsTracking());
    EXPECT_EQ(nullptr, ::GetCapture());
}

TEST_F(SplitterWndTest, SharedScrollBarsRunUnderTheColumnsAndSpeakForTheirPanes)
{
    MakeTwoColumns(WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL);
    // The system's own sizes are used, so the expected rectangles hold with any scroll bar width.
    const int cxScroll = ::GetSystemMetrics(SM_CXVSCROLL);
    const int cyScroll = ::GetSystemMetrics(SM_CYHSCROLL);
    // Each column has its own horizontal bar, with ids counted up from the first; the single row
    // has one vertical bar, and the box fills the corner between them.
    HWND first = ::GetDlgItem(m_splitter.m_hWnd, AFX_IDW_HSCROLL_FIRST);
    HWND second = ::GetDlgItem(m_splitter.m_hWnd, AFX_IDW_HSCROLL_FIRST + 1);
    HWND vertical = ::GetDlgItem(m_splitter.m_hWnd, AFX_IDW_VSCROLL_FIRST);
    HWND box = ::GetDlgItem(m_splitter.m_hWnd, AFX_IDW_SIZE_BOX);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, vertical);
    ASSERT_NE(nullptr, box);

    // Inside: 300 - scroll bar - 2 x border wide, 100 - scroll bar - 2 x border high.
    const int insideRight = 300 - cxScroll - 2;
    // These two are edges in client coordinates, so only the right or bottom border comes off.
    // With scroll bars of 17 pixels they are 281 and 81.
    const int insideBottom = 100 - cyScroll - 2;
    EXPECT_TRUE(RectIs(CRect(2, insideBottom, 102, insideBottom + cyScroll), ChildRect(first)));
    // The second bar starts where the second pane does, at 109.
    int second0 = 2 + 100 + 7;
    EXPECT_TRUE(RectIs(CRect(second0, insideBottom, second0 + ColumnWidth(1), insideBottom + cyScroll),
                       ChildRect(second)));
    EXPECT_TRUE(RectIs(CRect(insideRight, 2, insideRight + cxScroll, insideBottom), ChildRect(vertical)));
    EXPECT_TRUE(RectIs(CRect(insideRight, insideBottom, insideRight + cxScroll, insideBottom + cyScroll),
                       ChildRect(box)));
    EXPECT_FALSE(::IsWindowEnabled(box)) << "the parent is no frame the user sizes";

    ::SendMessageA(m_splitter.m_hWnd, WM_HSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(second));
    // The lParam names the bar of column 1, so the pane of that column gets the message once and
    // the other pane gets none.
    EXPECT_EQ((std::vector<HWND>{m_splitter.GetPane(0, 1)->m_hWnd}), CScrollPane::s_scrolled);
}
