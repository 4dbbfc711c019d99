/*
 * Puts a CBackgroundDialogBar into a real frame window and judges it by captured pixels, by the
 * rectangles of the frame's children and by the order of calls. The fixture makes the frame and a
 * pane that fills what the bars leave; the tests add the bar. Create does not finish the bar's
 * start-up: OnInitDialogBar runs when messages are pumped, so CreateBar pumps before a test looks
 * at colours. CTestFrame and CTestBar both log to g_events, which SetUp clears and the tests on
 * call order compare.
 */
#include "BackgroundDialogBar.h"
#include "SkinSplitterWnd.h"

#include "ControlsTestResource.h"
#include "ControlsTestSupport.h"

#include <PixelAssertions.h>

#include <afxpriv.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const COLORREF GAME_GREEN = RGB(0, 64, 0);
const COLORREF RED = RGB(255, 0, 0);
const COLORREF WHITE = RGB(255, 255, 255);
const UINT BAR_ID = 141;
const UINT GAME_BAR_STYLE = 0x2830;     // top, bottom border, fly-by, tooltips

std::vector<std::string> g_events;

// Handles the button's command in the frame, so a "frame command" entry shows that the bar passed
// on what its button sent.
class CTestFrame : public CFrameWnd
{
public:
    void OnBarButton() { g_events.push_back("frame command"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
    ON_COMMAND(IDC_BAR_BUTTON, OnBarButton)
END_MESSAGE_MAP()

// The bar as the game's derives from it: colours set once it runs.
class CTestBar : public CBackgroundDialogBar
{
public:
    // Set by the test once Create has returned; OnInitDialogBar reads it to tell whether it was
    // called from within Create.
    bool m_bCreateReturned = false;
    bool m_bInitDuringCreate = false;
    int m_nInits = 0;
    int m_nExtras = 0;
    HDC m_hExtrasDC = nullptr;

    void OnInitDialogBar() override
    {
        ++m_nInits;
        m_bInitDuringCreate = !m_bCreateReturned;
        g_events.push_back("init");
        SetBkColor(GAME_GREEN, 1);
        SetBitmapMode(0, 0);
    }
    void DrawBarExtras(CDC* pDC) override
    {
        // The handle is kept just to show that a DC was passed; it is not for drawing after this
        // call.
        ++m_nExtras;
        m_hExtrasDC = pDC->m_hDC;
    }

protected:
    void DoDataExchange(CDataExchange*) override { g_events.push_back("data"); }
};

class BackgroundDialogBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_events.clear();
        // On the heap because CFrameWnd deletes itself when its window is destroyed; a member
        // object would be destroyed twice.
        m_frame = new CTestFrame;
        ASSERT_TRUE(m_frame->Create(nullptr, "bars", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 300)));
        // The id AFX_IDW_PANE_FIRST makes RecalcLayout give this child the room that the control
        // bars leave.
        ASSERT_TRUE(m_pane.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), m_frame,
                                  AFX_IDW_PANE_FIRST));
    }
    void TearDown() override
    {
        if (m_frame)
            m_frame->DestroyWindow();   // the frame deletes itself
    }

    void CreateBar(UINT style = GAME_BAR_STYLE)
    {
        ASSERT_TRUE(m_bar.Create(m_frame, IDD_TEST_DIALOG_BAR, style, BAR_ID));
        // Has to be set before the pump, or the start-up would count as having happened inside
        // Create.
        m_bar.m_bCreateReturned = true;
        PumpMessages();
    }
    // Bars of a known height: the template's size is the bar's.
    void SetBarHeight(int height)
    {
        // CDialogBar takes its docked size from m_sizeDefault, and the new value shows once the
        // frame lays out its bars again.
        m_bar.m_sizeDefault.cy = height;
        m_frame->RecalcLayout();
    }
    // Reports a pending repaint without painting or erasing, so asking does not change the answer.
    bool HasUpdate() { return ::GetUpdateRect(m_bar.m_hWnd, nullptr, FALSE) != FALSE; }

    CTestFrame* m_frame = nullptr;
    CWnd m_pane;
    CTestBar m_bar;
};
}

TEST_F(BackgroundDialogBarTest, TheGamesBarIsGreenOverAStripOfTheFaceColour)
{
    CreateBar();
    SetBarHeight(42);       // 40 rows of client area above the 2-pixel bottom border
    CRect client;
    m_bar.GetClientRect(client);
    ASSERT_EQ(40, client.Height());
    CPixelCanvas canvas(client.Width(), client.Height());
    CaptureClient(m_bar.m_hWnd, canvas, client.Width(), client.Height());
    // Samples the left edge, the middle and the right edge. Of the 40 client rows, 0 to 37 have
    // the bar's colour and the last two the face colour.
    for (int x : {0, client.Width() / 2, client.Width() - 1})
    {
        for (int y = 0; y <= 37; ++y)
            EXPECT_TRUE(PixelIs(canvas, x, y, GAME_GREEN)) << "row " << y;
        EXPECT_TRUE(PixelIs(canvas, x, 38, ::GetSysColor(COLOR_BTNFACE)));
        EXPECT_TRUE(PixelIs(canvas, x, 39, ::GetSysColor(COLOR_BTNFACE)));
    }
    EXPECT_GT(m_bar.m_nExtras, 0);
    EXPECT_NE(nullptr, m_bar.m_hExtrasDC);
}

TEST_F(BackgroundDialogBarTest, TheBarDocksAlongItsSideAndThePaneTakesTheRest)
{
    struct DockCase
    {
        const char* name;
        UINT style;
        CRect bar;      // in a 500 x 300 client area, the bar 42 x 42
        CRect pane;
    };
    // The rectangles follow from the 42 x 42 bar: at the bottom it starts at 300 - 42 = 258, at
    // the right at 500 - 42 = 458. A bar along the top or bottom uses its height, one at a side
    // its width.
    const DockCase cases[] = {
        {"top", GAME_BAR_STYLE, CRect(0, 0, 500, 42), CRect(0, 42, 500, 300)},
        {"bottom", CBRS_BOTTOM, CRect(0, 258, 500, 300), CRect(0, 0, 500, 258)},
        {"left", CBRS_LEFT, CRect(0, 0, 42, 300), CRect(42, 0, 500, 300)},
        {"right", CBRS_RIGHT, CRect(458, 0, 500, 300), CRect(0, 0, 458, 300)},
        {"not docked", CBRS_NOALIGN, CRect(0, 0, 0, 0), CRect(0, 0, 500, 300)},
    };
    // A client area of exactly 500 x 300.
    CRect frame(0, 0, 500, 300);
    ::AdjustWindowRectEx(&frame, m_frame->GetStyle(), FALSE, ::GetWindowLongA(m_frame->m_hWnd, GWL_EXSTYLE));
    m_frame->MoveWindow(0, 0, frame.Width(), frame.Height());
    for (const DockCase& test : cases)
    {
        // A new bar for each case, since the side is given in the creation style.
        CTestBar bar;
        ASSERT_TRUE(bar.Create(m_frame, IDD_TEST_DIALOG_BAR, test.style, BAR_ID)) << test.name;
        bar.m_sizeDefault = CSize(42, 42);
        m_frame->RecalcLayout();
        // The bar that is not docked has no expected place, so the empty rectangle skips this
        // check and the pane's full size is the proof.
        if (!test.bar.IsRectEmpty())
        {
            EXPECT_TRUE(RectIs(test.bar, ChildRect(bar.m_hWnd))) << test.name;
        }
        EXPECT_TRUE(RectIs(test.pane, ChildRect(m_pane.m_hWnd))) << test.name;
        // Removes the bar from the frame, so that it takes no room in the next case or in the last
        // check.
        bar.DestroyWindow();
    }
    m_frame->RecalcLayout();
    EXPECT_TRUE(RectIs(CRect(0, 0, 500, 300), ChildRect(m_pane.m_hWnd)));
}

TEST_F(BackgroundDialogBarTest, AHiddenBarTakesNoRoomAndItsBorderIsAnEtchedLine)
{
    CreateBar();
    SetBarHeight(42);
    CRect window;
    m_bar.GetWindowRect(window);
    // Paints now, so that the copy below does not pick up pixels from before.
    m_bar.UpdateWindow();
    // The border lies outside the client area, so the whole window's DC is needed. With a height
    // of 42, client rows end at 39 and the border's two lines are rows 40 and 41.
    HDC dc = ::GetWindowDC(m_bar.m_hWnd);
    CPixelCanvas canvas(window.Width(), window.Height());
    ::BitBlt(canvas.Dc(), 0, 0, window.Width(), window.Height(), dc, 0, 0, SRCCOPY);
    ::ReleaseDC(m_bar.m_hWnd, dc);
    EXPECT_TRUE(PixelIs(canvas, 10, 40, ::GetSysColor(COLOR_BTNSHADOW)));
    EXPECT_TRUE(PixelIs(canvas, 10, 41, ::GetSysColor(COLOR_BTNHIGHLIGHT)));
    EXPECT_EQ(42, ChildRect(m_pane.m_hWnd).top);

    m_bar.ShowWindow(SW_HIDE);
    // The pane moves up when the frame lays out again, not through hiding the bar alone.
    m_frame->RecalcLayout();
    EXPECT_EQ(0, ChildRect(m_pane.m_hWnd).top);
}

TEST_F(BackgroundDialogBarTest, TheSubclassInitialisesOnceAfterTheCreatingCallReturned)
{
    // Calls Create directly, because CreateBar would pump the messages before the check that
    // nothing has been initialised yet.
    ASSERT_TRUE(m_bar.Create(m_frame, IDD_TEST_DIALOG_BAR, GAME_BAR_STYLE, BAR_ID));
    EXPECT_EQ(0, m_bar.m_nInits) << "not during the creating call";
    m_bar.m_bCreateReturned = true;
    PumpMessages();
    EXPECT_EQ(1, m_bar.m_nInits);
    EXPECT_FALSE(m_bar.m_bInitDuringCreate);
    EXPECT_EQ((std::vector<std::string>{"data", "init"}), g_events) << "the controls have their data first";
    EXPECT_EQ(GAME_GREEN, m_bar.GetBkColor());

    // The dialog manager's default-button message is no second start-up.
    m_bar.SendMessage(DM_SETDEFID, IDC_BAR_BUTTON);
    PumpMessages();
    EXPECT_EQ(1, m_bar.m_nInits);
    EXPECT_EQ(BAR_ID, static_cast<UINT>(m_bar.GetDlgCtrlID()));
}

TEST_F(BackgroundDialogBarTest, SettersStoreAndRepaintOnlyWhenAskedWithOne)
{
    CreateBar();
    struct ModeCase
    {
        int mode;
        int redraw;
        int result;
        BYTE stored;
        bool repainted;
    };
    // The order matters. 13 and 255 are refused with 2 and leave the stored mode at the 0 set by
    // OnInitDialogBar; the accepted modes after them return 0 and are stored whether or not they
    // repaint. A redraw value of 1 repaints, while 2, 0 and -1 do not.
    const ModeCase modes[] = {
        {13, 1, 2, 0, false},
        {255, 1, 2, 0, false},
        {12, 2, 0, 12, false},
        {3, 1, 0, 3, true},
        {5, 0, 0, 5, false},
        {0, -1, 0, 0, false},
    };
    for (const ModeCase& test : modes)
    {
        // Clears paint that is still pending from the case before, so HasUpdate answers for this
        // call alone.
        m_bar.UpdateWindow();
        ::ValidateRect(m_bar.m_hWnd, nullptr);
        EXPECT_EQ(test.result, m_bar.SetBitmapMode(static_cast<BYTE>(test.mode), test.redraw)) << test.mode;
        EXPECT_EQ(test.stored, m_bar.GetBitmapMode()) << test.mode;
        EXPECT_EQ(test.repainted, HasUpdate()) << test.mode << ", " << test.redraw;
    }
    for (int redraw : {0, 2, -1, 1})
    {
        ::ValidateRect(m_bar.m_hWnd, nullptr);
        // The blue part differs in each round (30, 32, 29, 31), so each call really changes the
        // colour.
        COLORREF colour = RGB(10, 20, redraw + 30);
        m_bar.SetBkColor(colour, redraw);
        EXPECT_EQ(colour, m_bar.GetBkColor());
        EXPECT_EQ(redraw == 1, HasUpdate()) << redraw;
    }
}

TEST_F(BackgroundDialogBarTest, ABitmapIsPlacedByItsMode)
{
    CreateBar();
    SetBarHeight(42);
    CRect client;
    m_bar.GetClientRect(client);
    const int cw = client.Width();
    const int ch = client.Height();
    // A bitmap of 10 x 6 is smaller than the bar in both directions, so the modes can be told
    // apart by a few pixels.
    m_bar.SetBkBitmap(MakePatternBitmap(10, 6, [](int, int) { return RED; }), 0);
    struct PlaceCase
    {
        BYTE mode;
        std::vector<POINT> red;
        std::vector<POINT> background;
    };
    // With 40 client rows the last two belong to the face-colour strip, so the lowest row probed
    // is ch - 3 = 37. A bitmap set at the bottom covers rows 34 to 39 and shows in 34 to 37.
    // Centred, it covers rows 17 to 22. Points come in pairs where possible: the last pixel inside
    // the bitmap and the first one outside it.
    const PlaceCase cases[] = {
        {0, {{0, 0}, {cw - 1, ch - 3}, {cw / 2 + 3, 20}}, {}},
        {1, {{(cw - 10) / 2, (ch - 6) / 2}, {(cw - 10) / 2 + 9, (ch - 6) / 2 + 5}}, {{0, 0}, {cw - 1, 0}}},
        {2, {{0, 0}, {cw - 1, ch - 3}, {cw / 2, ch / 2}}, {}},
        {3, {{0, 0}, {cw - 1, 5}}, {{0, 6}}},
        {4, {{0, ch - 6}, {cw - 1, ch - 3}}, {{0, ch - 7}}},
        {5, {{0, 0}, {9, ch - 3}}, {{10, 0}}},
        {6, {{cw - 10, 0}, {cw - 1, ch - 3}}, {{cw - 11, 0}}},
        {7, {{0, 0}, {9, 5}}, {{10, 0}, {0, 6}}},
        {8, {{cw - 1, 0}, {cw - 10, 5}}, {{cw - 11, 0}}},
        {9, {{(cw - 10) / 2, 0}}, {{(cw - 10) / 2 - 1, 0}, {0, 0}}},
        {10, {{0, ch - 6}, {9, ch - 3}}, {{10, ch - 3}, {0, ch - 7}}},
        {11, {{cw - 1, ch - 3}, {cw - 10, ch - 6}}, {{cw - 11, ch - 3}}},
        {12, {{(cw - 10) / 2, ch - 3}}, {{(cw - 10) / 2 - 1, ch - 3}, {0, ch - 3}}},
    };
    for (const PlaceCase& test : cases)
    {
        ASSERT_EQ(0, m_bar.SetBitmapMode(test.mode, 0));
        CPixelCanvas canvas(cw, ch);
        CaptureClient(m_bar.m_hWnd, canvas, cw, ch);
        for (POINT at : test.red)
            EXPECT_TRUE(PixelIs(canvas, at.x, at.y, RED)) << "mode " << int(test.mode);
        // Beside a bitmap the bar is white, not the green set as its colour; the green returns
        // once the bitmap is taken away below.
        for (POINT at : test.background)
            EXPECT_TRUE(PixelIs(canvas, at.x, at.y, WHITE)) << "mode " << int(test.mode);
        EXPECT_TRUE(PixelIs(canvas, cw / 2, ch - 1, ::GetSysColor(COLOR_BTNFACE))) << "mode " << int(test.mode);
    }
    m_bar.SetBkBitmap(nullptr, 0);
    CPixelCanvas canvas(cw, ch);
    CaptureClient(m_bar.m_hWnd, canvas, cw, ch);
    EXPECT_TRUE(PixelIs(canvas, 0, 0, GAME_GREEN)) << "back to the colour";
}

TEST_F(BackgroundDialogBarTest, TheBarsButtonsCommandTheFrame)
{
    CreateBar();
    // BM_CLICK makes the button send its command to its parent, the bar, so the third entry in the
    // log can come only through the bar.
    HWND button = ::GetDlgItem(m_bar.m_hWnd, IDC_BAR_BUTTON);
    ASSERT_NE(nullptr, button);
    ::SendMessageA(button, BM_CLICK, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"data", "init", "frame command"}), g_events);
}

TEST_F(BackgroundDialogBarTest, TheSplittersTakeWhatTheBarLeaves)
{
    // The main frame's layout: the bar on top, the outer splitter as the frame's pane.
    m_pane.DestroyWindow();
    // CreateStatic's default id is AFX_IDW_PANE_FIRST, which the fixture's pane held until now, so
    // the frame lays out the splitter in its place.
    CSkinSplitterWnd outer;
    ASSERT_TRUE(outer.CreateStatic(m_frame, 1, 2));
    ASSERT_TRUE(outer.CreateView(0, 0, RUNTIME_CLASS(CWnd), CSize(300, 0), nullptr));
    CSkinSplitterWnd inner;
    // The id for row 0, column 1 is what makes the inner splitter the outer one's second pane.
    ASSERT_TRUE(inner.CreateStatic(&outer, 4, 1, WS_CHILD | WS_VISIBLE, outer.IdFromRowCol(0, 1)));
    for (int row = 0; row < 4; ++row)
        ASSERT_TRUE(inner.CreateView(row, 0, RUNTIME_CLASS(CWnd), CSize(0, 30), nullptr));
    CreateBar();
    SetBarHeight(42);

    CRect client;
    m_frame->GetClientRect(client);
    EXPECT_TRUE(RectIs(CRect(0, 42, client.right, client.bottom), ChildRect(outer.m_hWnd)));
    // The inner splitter reaches over the outer one's border on every side.
    CRect innerRect = ChildRect(inner.m_hWnd);
    // Border 1, first column 300 and divider 5 come before the second pane; the last 1 is the
    // overlap.
    EXPECT_EQ(1 + 300 + 5 - 1, innerRect.left);
    EXPECT_EQ(0, innerRect.top);
    EXPECT_EQ(client.Width(), innerRect.right);
    EXPECT_EQ(client.Height() - 42, innerRect.bottom);
    int cur = 0;
    int minimum = 0;
    inner.GetRowInfo(3, cur, minimum);
    // Takes off the two border lines and three rows of 30, each with a divider of 5: a height of
    // 258 would leave 258 - 2 - 105 = 151.
    EXPECT_EQ(innerRect.Height() - 2 - 3 * (30 + 5), cur) << "the last row takes the rest";
}
