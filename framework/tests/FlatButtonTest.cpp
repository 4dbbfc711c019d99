#include "FlatButton.h"

#include <PixelAssertions.h>

#include <afxwin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
const UINT ID_FACE = 501;
const int SIDE = 24;
const int ICON = 16;
const int PARENT_WIDTH = 110;
const int PARENT_HEIGHT = 50;
const COLORREF RED = RGB(255, 0, 0);
const COLORREF WHITE = RGB(255, 255, 255);
const COLORREF BLACK = RGB(0, 0, 0);
const COLORREF HOVER_BACK = RGB(0, 0, 200);
const COLORREF HOVER_TEXT = RGB(255, 0, 255);
const COLORREF NORMAL_BACK = RGB(10, 200, 10);
const COLORREF NORMAL_TEXT = RGB(120, 60, 0);
const COLORREF FOCUS_BACK = RGB(200, 200, 0);

// A solid red 16x16 icon made at run time.
HICON MakeRedIcon()
{
    std::vector<DWORD> pixels(ICON * ICON, 0x00FF0000);
    std::vector<BYTE> mask(ICON * ICON / 8, 0);
    ICONINFO info = {};
    info.fIcon = TRUE;
    info.hbmColor = CreateBitmap(ICON, ICON, 1, 32, pixels.data());
    info.hbmMask = CreateBitmap(ICON, ICON, 1, 1, mask.data());
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return icon;
}

std::vector<int> g_clicks;

class CButtonParent : public CWnd
{
public:
    void OnFaceClicked() { g_clicks.push_back(ID_FACE); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CButtonParent, CWnd)
    ON_BN_CLICKED(ID_FACE, OnFaceClicked)
END_MESSAGE_MAP()

class FlatButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_clicks.clear();
        // Hover asks which window is under the pointer, and the tests run side by side as separate programs:
        // each test's window has its own place, away from the top-left where other programs put theirs.
        int slot = TestSlot();
        int x = GetSystemMetrics(SM_CXSCREEN) - PARENT_WIDTH * (1 + slot % 8);
        int y = GetSystemMetrics(SM_CYSCREEN) - PARENT_HEIGHT * (1 + slot / 8);
        ASSERT_TRUE(m_parent.CreateEx(WS_EX_TOPMOST, nullptr, "faces", WS_POPUP | WS_VISIBLE, x, y, PARENT_WIDTH,
                                      PARENT_HEIGHT, nullptr, nullptr));
        ASSERT_TRUE(MakeButton("", WS_CHILD | WS_VISIBLE, SIDE));
    }
    void TearDown() override { m_parent.DestroyWindow(); }

    static int TestSlot()
    {
        const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
        const ::testing::TestInfo* current = ::testing::UnitTest::GetInstance()->current_test_info();
        for (int i = 0; i < suite->total_test_count(); ++i)
            if (suite->GetTestInfo(i) == current)
                return i;
        return 0;
    }
    BOOL MakeButton(LPCSTR caption, DWORD style, int width)
    {
        return m_button.Create(caption, style, CRect(10, 10, 10 + width, 10 + SIDE), &m_parent, ID_FACE);
    }
    void UseTestColours()
    {
        m_button.SetStateColor(CFlatButton::BACK_HOVER, HOVER_BACK, FALSE);
        m_button.SetStateColor(CFlatButton::TEXT_HOVER, HOVER_TEXT, FALSE);
        m_button.SetStateColor(CFlatButton::BACK_NORMAL, NORMAL_BACK, FALSE);
        m_button.SetStateColor(CFlatButton::TEXT_NORMAL, NORMAL_TEXT, FALSE);
        m_button.SetStateColor(CFlatButton::BACK_FOCUS, FOCUS_BACK, FALSE);
    }
    void MoveMouseTo(int x, int y, WPARAM keys = 0)
    {
        POINT screen = {x, y};
        ::ClientToScreen(m_button, &screen);
        SetCursorPos(screen.x, screen.y);
        m_button.SendMessage(WM_MOUSEMOVE, keys, MAKELPARAM(x, y));
    }
    void Draw(CPixelCanvas& canvas, UINT state, int width = SIDE)
    {
        DRAWITEMSTRUCT item = {};
        item.CtlType = ODT_BUTTON;
        item.CtlID = ID_FACE;
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = state;
        item.hwndItem = m_button;
        item.hDC = canvas.Dc();
        item.rcItem = {0, 0, width, SIDE};
        m_button.DrawItem(&item);
    }
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            if (msg.hwnd == m_button.m_hWnd && m_button.PreTranslateMessage(&msg))
                continue;
            DispatchMessageA(&msg);
        }
    }

    CButtonParent m_parent;
    CFlatButton m_button;
};

TEST_F(FlatButtonTest, CreationMakesItOwnerDrawnWithTheDefaultColours)
{
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), m_button.GetStyle() & 0x1F);
    for (int index = 0; index < 6; ++index)
    {
        COLORREF expected = GetSysColor(index % 2 ? COLOR_BTNTEXT : COLOR_BTNFACE);
        EXPECT_EQ(expected, m_button.GetStateColor(index)) << index;
    }
    EXPECT_EQ(static_cast<LRESULT>(DLGC_UNDEFPUSHBUTTON),
              m_button.SendMessage(WM_GETDLGCODE) & (DLGC_UNDEFPUSHBUTTON | DLGC_DEFPUSHBUTTON));
}

TEST_F(FlatButtonTest, DefaultButtonStyleIsKeptAsAFlagAndFollowsSetButtonStyle)
{
    m_button.DestroyWindow();
    ASSERT_TRUE(MakeButton("", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, SIDE));
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), m_button.GetStyle() & 0x1F);
    const LRESULT kinds = DLGC_UNDEFPUSHBUTTON | DLGC_DEFPUSHBUTTON;
    EXPECT_EQ(static_cast<LRESULT>(DLGC_DEFPUSHBUTTON), m_button.SendMessage(WM_GETDLGCODE) & kinds);
    m_button.SetButtonStyle(BS_PUSHBUTTON);
    EXPECT_EQ(static_cast<LRESULT>(DLGC_UNDEFPUSHBUTTON), m_button.SendMessage(WM_GETDLGCODE) & kinds);
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), m_button.GetStyle() & 0x1F);
    m_button.SetButtonStyle(BS_DEFPUSHBUTTON);
    EXPECT_EQ(static_cast<LRESULT>(DLGC_DEFPUSHBUTTON), m_button.SendMessage(WM_GETDLGCODE) & kinds);
}

struct StateCase
{
    const char* name;
    bool hover;
    UINT state;
    COLORREF background;
    int iconShift;          // the pressed offset
    bool greyIcon;
};

TEST_F(FlatButtonTest, BackgroundAndIconFollowTheState)
{
    UseTestColours();
    ASSERT_EQ(0u, m_button.SetButtonIcon(MakeRedIcon(), nullptr));
    const StateCase cases[] = {
        {"normal", false, 0, NORMAL_BACK, 0, false},
        {"hover", true, 0, HOVER_BACK, 0, false},
        {"pressed", false, ODS_SELECTED, HOVER_BACK, 1, false},
        {"focus", false, ODS_FOCUS, FOCUS_BACK, 0, false},
        {"focus and hover", true, ODS_FOCUS, HOVER_BACK, 0, false},
        {"disabled", false, ODS_DISABLED, NORMAL_BACK, 0, true},
    };
    for (const StateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.hover)
            MoveMouseTo(5, 5);
        else
            m_button.SendMessage(WM_MOUSELEAVE);
        ASSERT_EQ(c.hover ? TRUE : FALSE, m_button.IsHovering());
        CPixelCanvas canvas(SIDE, SIDE);
        canvas.Fill(RGB(1, 2, 3));
        Draw(canvas, c.state);
        const int at = (SIDE - ICON) / 2 + c.iconShift;
        for (POINT corner : {POINT{0, 0}, POINT{SIDE - 1, SIDE - 1}, POINT{at - 1, at - 1}})
            EXPECT_TRUE(PixelIs(canvas, corner.x, corner.y, c.background)) << "no border, no focus rectangle";
        for (POINT inside : {POINT{at, at}, POINT{at + ICON - 1, at + ICON - 1}})
        {
            if (c.greyIcon)
                EXPECT_NE(RED, canvas.At(inside.x, inside.y));
            else
                EXPECT_TRUE(PixelIs(canvas, inside.x, inside.y, RED));
        }
        EXPECT_TRUE(PixelIs(canvas, at + ICON + 1, at + ICON + 1, c.background)); // past the disabled look's relief
    }
}

TEST_F(FlatButtonTest, TheWindowDrawsItselfThroughItsParent)
{
    UseTestColours();
    CPixelCanvas canvas(SIDE, SIDE);
    canvas.Fill(RGB(1, 2, 3));
    m_button.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
    EXPECT_TRUE(PixelIs(canvas, SIDE / 2, SIDE / 2, NORMAL_BACK));
}

TEST_F(FlatButtonTest, HoverFollowsTheRealPointerMessages)
{
    MoveMouseTo(5, 5);
    EXPECT_TRUE(m_button.IsHovering());
    MoveMouseTo(6, 6);
    EXPECT_TRUE(m_button.IsHovering());
    m_button.SendMessage(WM_MOUSELEAVE);
    EXPECT_FALSE(m_button.IsHovering());

    MoveMouseTo(5, 5, MK_LBUTTON);
    EXPECT_FALSE(m_button.IsHovering()) << "a drag from elsewhere does not light the button";

    const UINT cancels[][2] = {{WM_KILLFOCUS, 0}, {WM_CANCELMODE, 0}, {WM_ACTIVATE, WA_INACTIVE}};
    for (const auto& cancel : cancels)
    {
        MoveMouseTo(5, 5);
        ASSERT_TRUE(m_button.IsHovering());
        m_button.SendMessage(cancel[0], cancel[1]);
        EXPECT_FALSE(m_button.IsHovering()) << cancel[0];
    }
    MoveMouseTo(5, 5);
    m_button.EnableWindow(FALSE);
    EXPECT_FALSE(m_button.IsHovering());
}

TEST_F(FlatButtonTest, FaceButtonTurnsBlackUnderThePointerAndWhiteAgainAfter)
{
    m_button.SetStateColor(CFlatButton::BACK_HOVER, WHITE, FALSE);
    m_button.SetStateColor(CFlatButton::BACK_NORMAL, WHITE, FALSE);
    EXPECT_EQ(0u, m_button.ShiftStateColor(CFlatButton::BACK_HOVER, -255));
    CPixelCanvas canvas(SIDE, SIDE);
    MoveMouseTo(5, 5);
    Draw(canvas, 0);
    EXPECT_TRUE(PixelIs(canvas, SIDE / 2, SIDE / 2, BLACK));
    m_button.SendMessage(WM_MOUSELEAVE);
    Draw(canvas, 0);
    EXPECT_TRUE(PixelIs(canvas, SIDE / 2, SIDE / 2, WHITE));

    m_button.SendMessage(WM_SYSCOLORCHANGE);
    Draw(canvas, 0);
    EXPECT_TRUE(PixelIs(canvas, SIDE / 2, SIDE / 2, GetSysColor(COLOR_BTNFACE))) << "custom colours are lost";
}

TEST_F(FlatButtonTest, ShiftStateColorMovesTheChannelsTogether)
{
    struct Case
    {
        COLORREF start;
        int offset;
        DWORD result;
        COLORREF expected;
    };
    const Case cases[] = {
        {RGB(200, 100, 50), 100, 0, RGB(255, 155, 105)},
        {RGB(200, 100, 50), -60, 0, RGB(150, 50, 0)},
        {RGB(200, 100, 50), 0, 0, RGB(200, 100, 50)},
        {RGB(200, 100, 50), 256, 5, RGB(200, 100, 50)},
        {RGB(200, 100, 50), -256, 5, RGB(200, 100, 50)},
        {WHITE, -255, 0, BLACK},
    };
    for (const Case& c : cases)
    {
        m_button.SetStateColor(2, c.start, FALSE);
        EXPECT_EQ(c.result, m_button.ShiftStateColor(2, static_cast<short>(c.offset), FALSE)) << c.offset;
        EXPECT_EQ(c.expected, m_button.GetStateColor(2)) << c.offset;
    }
    EXPECT_EQ(3u, m_button.ShiftStateColor(6, 10));
    EXPECT_EQ(3u, m_button.SetStateColor(6, RED));
}

TEST_F(FlatButtonTest, IconsThatCannotBeReadAreRefused)
{
    EXPECT_EQ(1u, m_button.SetButtonIcon(static_cast<HICON>(nullptr), nullptr));
    EXPECT_EQ(1u, m_button.SetButtonIcon(9999u, 0u)) << "no such resource";
    EXPECT_EQ(0u, m_button.SetButtonIcon(MakeRedIcon(), MakeRedIcon()));
    EXPECT_EQ(0u, m_button.SetButtonIcon(MakeRedIcon(), nullptr)) << "the previous icons are released";
}

struct CaptionCase
{
    const char* name;
    bool icon;
    bool hover;
    UINT state;
    COLORREF ink;
};

// Ink: the pixels that are not the background; their box and whether one has the colour.
struct Ink
{
    RECT box = {1000, 1000, -1, -1};
    bool hasColour = false;
};

Ink FindInk(const CPixelCanvas& canvas, int width, int fromX, COLORREF background, COLORREF colour)
{
    Ink ink;
    for (int y = 0; y < SIDE; ++y)
        for (int x = fromX; x < width; ++x)
        {
            COLORREF pixel = canvas.At(x, y);
            if (pixel == background)
                continue;
            ink.box = {std::min<LONG>(ink.box.left, x), std::min<LONG>(ink.box.top, y), std::max<LONG>(ink.box.right, x + 1),
                       std::max<LONG>(ink.box.bottom, y + 1)};
            ink.hasColour = ink.hasColour || pixel == colour;
        }
    return ink;
}

TEST_F(FlatButtonTest, CaptionIsCentredBesideTheIconInTheStateColours)
{
    const int width = 90;
    m_button.DestroyWindow();
    ASSERT_TRUE(MakeButton("Ab", WS_CHILD | WS_VISIBLE, width));
    UseTestColours();
    const CaptionCase cases[] = {
        {"plain", false, false, 0, NORMAL_TEXT},
        {"hover", false, true, 0, HOVER_TEXT},
        {"disabled", false, false, ODS_DISABLED, GetSysColor(COLOR_BTNSHADOW)},
        {"with icon", true, false, 0, NORMAL_TEXT},
    };
    for (const CaptionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_button.SetButtonIcon(c.icon ? MakeRedIcon() : nullptr, nullptr);
        if (c.hover)
            MoveMouseTo(5, 5);
        else
            m_button.SendMessage(WM_MOUSELEAVE);
        CPixelCanvas canvas(width, SIDE);
        Draw(canvas, c.state, width);
        COLORREF background = c.hover ? HOVER_BACK : NORMAL_BACK;
        const int captionLeft = c.icon ? 3 + ICON + 3 : 0;
        if (c.icon)
        {
            EXPECT_TRUE(PixelIs(canvas, 3, (SIDE - ICON) / 2, RED)) << "the icon sits at the image origin";
        }

        RECT measured = {captionLeft, 0, width, SIDE};
        DrawTextA(canvas.Dc(), "Ab", -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
        int textWidth = measured.right - measured.left;
        int textHeight = measured.bottom - measured.top;
        RECT expected = {captionLeft + (width - captionLeft - textWidth) / 2, (SIDE - textHeight) / 2, 0, 0};
        expected.right = expected.left + textWidth + 1;     // the disabled copy sits one pixel right and down
        expected.bottom = expected.top + textHeight + 1;

        Ink ink = FindInk(canvas, width, c.icon ? 3 + ICON : 0, background, c.ink);
        ASSERT_LT(ink.box.left, ink.box.right) << "the caption was drawn";
        EXPECT_TRUE(ink.hasColour);
        EXPECT_GE(ink.box.left, expected.left);
        EXPECT_LE(ink.box.right, expected.right);
        EXPECT_GE(ink.box.top, expected.top);
        EXPECT_LE(ink.box.bottom, expected.bottom);
    }
}

TEST_F(FlatButtonTest, TooltipHoldsOneToolWithTheLatestText)
{
    m_button.SetTipText(nullptr);
    EXPECT_EQ(nullptr, m_button.GetToolTip()) << "a null text does nothing";
    m_button.SetTipText("smile");
    m_button.SetTipText("laugh");
    CToolTipCtrl* tip = m_button.GetToolTip();
    ASSERT_NE(nullptr, tip);
    EXPECT_EQ(1, tip->GetToolCount());

    char text[80] = {};
    TOOLINFOA info = {};
    info.cbSize = TTTOOLINFOA_V1_SIZE;
    info.lpszText = text;
    ASSERT_TRUE(tip->SendMessage(TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_STREQ("laugh", text);
    EXPECT_EQ(1u, info.uId);
    EXPECT_EQ(m_button.m_hWnd, info.hwnd);
    RECT client;
    m_button.GetClientRect(&client);
    EXPECT_TRUE(EqualRect(&client, &info.rect));
    EXPECT_EQ(400, tip->SendMessage(TTM_GETMAXTIPWIDTH));
}

TEST_F(FlatButtonTest, ClicksReachTheParentAndADoubleClickIsTwoClicks)
{
    m_button.SendMessage(BM_CLICK);
    EXPECT_EQ(std::vector<int>{ID_FACE}, g_clicks);
    EXPECT_EQ(m_button.m_hWnd, GetFocus()) << "the button takes the focus";

    g_clicks.clear();
    const UINT sequence[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    for (UINT message : sequence)
    {
        m_button.PostMessage(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(5, 5));
        Pump();
    }
    EXPECT_EQ((std::vector<int>{ID_FACE, ID_FACE}), g_clicks);
}
}
