/*
 * Drives one CFlatButton inside a small popup parent and checks it by drawn pixels, return codes
 * and recorded notifications. State reaches the button through sent or posted messages, through
 * its setters, or through the item state handed to Draw; the result is painted into an off-screen
 * CPixelCanvas and compared point by point. Notifications, sounds, opened addresses and log lines
 * arrive in plain callbacks and message handlers, so they are kept in globals that have to be
 * emptied before a test counts them. Hover is state inside the button, so HoverAt or Leave has to
 * come before the drawing that depends on it.
 */
#include "FlatButton.h"

#include "FlatButtonTestResource.h"
#include "NepLog.h"
#include "ResourceSound.h"
#include "UrlLauncher.h"

#include <PixelAssertions.h>

#include <afxwin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The parent's message map and its check-state query both find the button by this id, so
// MakeButton has to create it with the same one.
const UINT ID_FACE = 501;
// With ICON this fixes the geometry of many pixel checks: a 16 pixel icon centred in 24 leaves a
// margin of (24 - 16) / 2 = 4 on each side.
const int SIDE = 24;
const int ICON = 16;
const int PARENT_WIDTH = 110;
const int PARENT_HEIGHT = 50;
const COLORREF RED = RGB(255, 0, 0);
const COLORREF GREEN = RGB(0, 255, 0);
const COLORREF BLUE = RGB(0, 0, 255);
const COLORREF WHITE = RGB(255, 255, 255);
const COLORREF BLACK = RGB(0, 0, 0);
const COLORREF MAGENTA = RGB(255, 0, 255);
const COLORREF FACE_GREEN = RGB(0, 160, 0);
const COLORREF HOVER_BACK = RGB(0, 0, 200);
const COLORREF HOVER_TEXT = RGB(255, 0, 255);
// Red and blue are equal here, so 0x0AC80A means this colour whichever way round the channels are
// read.
const COLORREF NORMAL_BACK = RGB(10, 200, 10);
const COLORREF NORMAL_TEXT = RGB(120, 60, 0);
const COLORREF FOCUS_BACK = RGB(200, 200, 0);
const COLORREF STRIPE_LEFT = RGB(90, 30, 160);
const COLORREF STRIPE_RIGHT = RGB(20, 140, 110);
const int STRIPE_EDGE = 22;             // in the parent: the button's x 12
const int BUTTON_LEFT = 10;             // the button's place in the parent

COLORREF Grey(int level)
{
    return RGB(level, level, level);
}

// A solid side x side icon made at run time, without alpha.
HICON MakeSolidIcon(COLORREF colour, int side = ICON)
{
    // A 32-bit bitmap pixel keeps red in bits 16 to 23, while a COLORREF keeps it in the lowest
    // byte, so the channels are swapped: RED, 0x0000FF, becomes 0xFF0000. The top byte stays zero,
    // which is the missing alpha.
    DWORD pixel = GetRValue(colour) << 16 | GetGValue(colour) << 8 | GetBValue(colour);
    std::vector<DWORD> pixels(side * side, pixel);
    // CreateBitmap expects one-bit rows padded to 16 bits: a side of 16 gives 2 bytes a row, a
    // side of 20 gives (35 / 16) * 2 = 4. Zero bits in the mask make the whole icon opaque.
    std::vector<BYTE> mask(((side + 15) / 16) * 2 * side, 0);
    ICONINFO info = {};
    info.fIcon = TRUE;
    info.hbmColor = CreateBitmap(side, side, 1, 32, pixels.data());
    info.hbmMask = CreateBitmap(side, side, 1, 1, mask.data());
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so these two still belong to this function. The icon
    // itself belongs to whoever takes the return value.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return icon;
}

// Tells whether an icon has been destroyed by asking for its details, which fails for a dead
// handle. The ownership checks on SetButtonIcon rest on this.
bool IconIsGone(HICON icon)
{
    ICONINFO info = {};
    if (!GetIconInfo(icon, &info))
        return true;
    // A successful GetIconInfo creates two new bitmaps for the caller, so they would leak if they
    // were not deleted here.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return false;
}

// Zero sizes without LR_DEFAULTSIZE load the icon at the size stored in the resource. It is not
// loaded as shared, so the caller owns the handle until it passes it to the button.
HICON LoadTestIcon(UINT id)
{
    return static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON, 0, 0, 0));
}

// Gives the address of the sound's bytes inside the loaded module, or null when there is no such
// resource. The address is the same at each call, so a test can identify a played sound by
// comparing pointers.
const void* SoundResource(UINT id)
{
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), "sound");
    return resource ? LockResource(LoadResource(module, resource)) : nullptr;
}

// Filled by the parent's handlers, one entry for each notification, so a test can check the number
// of clicks as well as their source.
std::vector<int> g_clicks;
std::vector<int> g_checksSeenOnClick;
std::vector<UINT> g_commands;
// Switches the parent from painting nothing to painting two stripes, which give the transparency
// test a background with a recognisable position.
bool g_paintStripes = false;

// The parent the button reports to. It records clicks and menu commands, and by being an MFC
// window it also takes part in the button's owner drawing.
class CButtonParent : public CWnd
{
public:
    void OnFaceClicked()
    {
        g_clicks.push_back(ID_FACE);
        // The check state is read inside the click notification, not afterwards. This proves that
        // a check box has already toggled by the time its parent hears of the click.
        g_checksSeenOnClick.push_back(static_cast<int>(::SendDlgItemMessageA(m_hWnd, ID_FACE, BM_GETCHECK, 0, 0)));
    }
    void OnMenuCommand(UINT id) { g_commands.push_back(id); }
    void OnPaint()
    {
        // The paint DC is created even when nothing gets painted, because that is what validates
        // the window. Returning before it would make Windows send WM_PAINT again and again.
        CPaintDC dc(this);
        if (!g_paintStripes)
            return;
        dc.FillSolidRect(0, 0, STRIPE_EDGE, PARENT_HEIGHT, STRIPE_LEFT);
        dc.FillSolidRect(STRIPE_EDGE, 0, PARENT_WIDTH - STRIPE_EDGE, PARENT_HEIGHT, STRIPE_RIGHT);
    }
    DECLARE_MESSAGE_MAP()
};

// The command range covers the ids from ID_FLAT_FIRST to ID_FLAT_PLAIN inclusive. A menu item
// whose id lies outside it would not be recorded, so new test items need ids within the range.
BEGIN_MESSAGE_MAP(CButtonParent, CWnd)
    ON_WM_PAINT()
    ON_BN_CLICKED(ID_FACE, OnFaceClicked)
    ON_COMMAND_RANGE(ID_FLAT_FIRST, ID_FLAT_PLAIN, OnMenuCommand)
END_MESSAGE_MAP()

int g_plays = 0;
// Holds just the pointer that was passed, not a copy of the sound, and is compared with what
// SoundResource returns.
LPCSTR g_playedSound = nullptr;

// Takes the place of the real sound player through SetSoundPlayer. It reports success without
// making any noise.
BOOL WINAPI RecordPlay(LPCSTR sound, UINT)
{
    ++g_plays;
    g_playedSound = sound;
    return TRUE;
}

// Signalled by RecordOpen so that the test can wait for an address to be opened instead of
// assuming that it happens before the click returns.
HANDLE g_opened = nullptr;
std::vector<std::string> g_opens;
std::vector<std::string> g_logs;

// The address is stored before the event is set, so a thread woken by the event finds the entry
// already in g_opens.
void RecordOpen(const char* quotedArgument)
{
    g_opens.push_back(quotedArgument);
    SetEvent(g_opened);
}

// Receives log lines through NepLogSetObserver and copies the text, which makes the entry
// independent of the caller's buffer.
void RecordLog(const char* text)
{
    g_logs.push_back(text);
}

// What the popup menu's own loop shows while it runs: the menu's place and
// the button's look.
struct MenuWatch
{
    // Kept for two uses: passing the call on to the next hook and removing the hook when the test
    // has finished.
    HHOOK hook = nullptr;
    CFlatButton* button = nullptr;
    // Limits the measurement to one per menu. It has to be reset before each click, or the values
    // of the previous menu would be read again.
    bool seen = false;
    RECT menu = {};
    COLORREF backgroundWhileOpen = 0;
};
// Global because a hook procedure gets no argument of the caller's choosing.
MenuWatch g_menuWatch;

// Enumeration callback that stops at the first visible menu window of the thread and stores its
// handle through the second argument. If there is none, the caller's handle stays null. Returning
// TRUE means carry on, FALSE means stop.
BOOL CALLBACK FindMenuWindow(HWND window, LPARAM found)
{
    // "#32768" is the window class Windows uses for popup menus. A class name longer than the
    // buffer is cut to 15 characters and so cannot match by accident.
    char name[16] = {};
    GetClassNameA(window, name, sizeof(name));
    if (std::strcmp(name, "#32768") != 0 || !IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Message filter hook that runs inside the menu's modal loop. The click that opened the menu does
// not return until the menu closes, so this is where the test gets to look at the button while the
// menu is open.
LRESULT CALLBACK WatchMenuLoop(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == MSGF_MENU && !g_menuWatch.seen)
    {
        HWND menu = nullptr;
        // The first messages of the loop may come before the menu is visible. Nothing is marked as
        // seen then, and a later message tries again.
        EnumThreadWindows(GetCurrentThreadId(), FindMenuWindow, reinterpret_cast<LPARAM>(&menu));
        if (menu)
        {
            // Set before the button is asked to draw, so that a nested call of this hook does not
            // start a second measurement.
            g_menuWatch.seen = true;
            GetWindowRect(menu, &g_menuWatch.menu);
            CPixelCanvas canvas(SIDE, SIDE);
            g_menuWatch.button->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
            // The point (1, 1) lies in the corner, clear of a centred image, so it shows the plain
            // background of the current state.
            g_menuWatch.backgroundWhileOpen = canvas.At(1, 1);
        }
    }
    return CallNextHookEx(g_menuWatch.hook, code, wParam, lParam);
}

// Owns the parent window and the button for one test. The fixture object is new for each test but
// the globals are not, hence the clearing in SetUp.
class FlatButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Left-over entries from an earlier test in the same process would spoil the counts.
        // g_opens and g_logs are not cleared here; the test that uses them empties them itself.
        g_clicks.clear();
        g_checksSeenOnClick.clear();
        g_commands.clear();
        g_paintStripes = false;
        g_plays = 0;
        g_playedSound = nullptr;
        // Hover asks which window is at the point of the mouse message, and the tests run side by side as
        // separate programs: each test's window has a place of its own, away from the top-left where other
        // programs put theirs. It is shown without taking the activation from anyone.
        int slot = TestSlot();
        // Windows are laid out from the bottom right corner in rows of eight. Slot 10 gives column
        // 2 and row 1: x is the screen width minus 330 and y the screen height minus 100.
        m_placeX = GetSystemMetrics(SM_CXSCREEN) - PARENT_WIDTH * (1 + slot % 8);
        m_placeY = GetSystemMetrics(SM_CYSCREEN) - PARENT_HEIGHT * (1 + slot / 8);
        // Created without WS_VISIBLE, because showing it in this call could activate it. The hover
        // tests depend on no window of the program being active at the start.
        ASSERT_TRUE(m_parent.CreateEx(WS_EX_TOPMOST, nullptr, "faces", WS_POPUP, m_placeX, m_placeY, PARENT_WIDTH,
                                      PARENT_HEIGHT, nullptr, nullptr));
        ::SetWindowPos(m_parent, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        ASSERT_TRUE(MakeButton("", WS_CHILD | WS_VISIBLE, SIDE));
    }
    void TearDown() override
    {
        // Takes the recording callbacks out again, so that nothing later in the process reports to
        // this test's globals.
        SetSoundPlayer(nullptr);
        SetUrlOpener(nullptr);
        NepLogSetObserver(nullptr);
        // Destroying the parent destroys the child button's window as well, while both C++ objects
        // still exist.
        m_parent.DestroyWindow();
    }

    // Finds the position of the running test within its suite, which gives tests of this suite
    // different window places. If the search finds nothing, the first place is used.
    static int TestSlot()
    {
        const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
        const ::testing::TestInfo* current = ::testing::UnitTest::GetInstance()->current_test_info();
        for (int i = 0; i < suite->total_test_count(); ++i)
            if (suite->GetTestInfo(i) == current)
                return i;
        return 0;
    }
    // Creates the button at (10, 10) of the parent; with the default sizes it covers 10 to 34 both
    // ways. A test that wants another style, caption or size has to destroy the existing window
    // first, since m_button can hold just one.
    BOOL MakeButton(LPCSTR caption, DWORD style, int width, int height = SIDE)
    {
        return m_button.Create(caption, style, CRect(BUTTON_LEFT, 10, BUTTON_LEFT + width, 10 + height), &m_parent,
                               ID_FACE);
    }
    // Gives the states colours that differ from each other, so that one background pixel tells
    // which state was drawn. Tests that make the button anew and then check these colours call
    // this after the creation.
    void UseTestColours()
    {
        m_button.SetStateColor(CFlatButton::BACK_HOVER, HOVER_BACK, FALSE);
        m_button.SetStateColor(CFlatButton::TEXT_HOVER, HOVER_TEXT, FALSE);
        m_button.SetStateColor(CFlatButton::BACK_NORMAL, NORMAL_BACK, FALSE);
        m_button.SetStateColor(CFlatButton::TEXT_NORMAL, NORMAL_TEXT, FALSE);
        m_button.SetStateColor(CFlatButton::BACK_FOCUS, FOCUS_BACK, FALSE);
    }
    // The mouse message at (x, y) of the button, this test's window first raised above the other topmost
    // windows (without activating it), so that the window at that point is ours. The shared mouse pointer
    // is never moved.
    void HoverAt(int x, int y, WPARAM keys = 0)
    {
        ::SetWindowPos(m_parent, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // MAKELPARAM keeps the low 16 bits of each coordinate, so -5 travels as 0xFFFB and is read
        // back as a signed -5. That is how a test can name a point outside the button.
        m_button.SendMessage(WM_MOUSEMOVE, keys, MAKELPARAM(x, y));
    }
    // Sent directly, so the hover state has changed when this returns and no test has to wait for
    // the system to notice the pointer leaving.
    void Leave() { m_button.SendMessage(WM_MOUSELEAVE); }
    // Calls DrawItem directly with a state of the test's choosing, so pressed, focused and
    // disabled looks can be checked without bringing the window into those states. Hover is not
    // one of the state bits passed here; it comes from the button itself.
    void Draw(CPixelCanvas& canvas, UINT state, int width = SIDE, int height = SIDE)
    {
        DRAWITEMSTRUCT item = {};
        item.CtlType = ODT_BUTTON;
        item.CtlID = ID_FACE;
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = state;
        item.hwndItem = m_button;
        item.hDC = canvas.Dc();
        item.rcItem = {0, 0, width, height};
        m_button.DrawItem(&item);
    }
    // Unlike Draw, this goes through the window procedure, so the state drawn is the real one of
    // the control, including its focus and its enabled state.
    void Print(CPixelCanvas& canvas)
    {
        m_button.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
    }
    // Empties the thread's message queue and returns. Tests call it after posting, because a
    // posted message has no effect until it is dispatched.
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            // MFC's own message loop would offer the message to PreTranslateMessage first, but
            // this loop is not MFC's. The call is made by hand, and a message the button has
            // consumed is not dispatched.
            if (msg.hwnd == m_button.m_hWnd && m_button.PreTranslateMessage(&msg))
                continue;
            DispatchMessageA(&msg);
        }
    }

    // Kept after SetUp because the menu test moves the window vertically and wants to leave x as
    // it was.
    int m_placeX = 0;
    int m_placeY = 0;
    // Declared before the button so that it is destroyed after it.
    CButtonParent m_parent;
    CFlatButton m_button;
};

TEST_F(FlatButtonTest, CreationMakesItOwnerDrawnWithTheDefaultColours)
{
    // The low bits of a button's style hold its type, so they are masked out from the window
    // styles before comparing.
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), m_button.GetStyle() & 0x1F);
    // Even indexes are background colours and odd ones text colours: 0 is expected to be
    // COLOR_BTNFACE, 1 COLOR_BTNTEXT, and so on up to 5.
    for (int index = 0; index < 6; ++index)
    {
        COLORREF expected = GetSysColor(index % 2 ? COLOR_BTNTEXT : COLOR_BTNFACE);
        EXPECT_EQ(expected, m_button.GetStateColor(index)) << index;
    }
    EXPECT_EQ(static_cast<LRESULT>(DLGC_UNDEFPUSHBUTTON),
              m_button.SendMessage(WM_GETDLGCODE) & (DLGC_UNDEFPUSHBUTTON | DLGC_DEFPUSHBUTTON));
}

// BS_OWNERDRAW and BS_DEFPUSHBUTTON occupy the same type bits, so the style cannot hold both. The
// button has to remember being the default separately, and WM_GETDLGCODE is where that becomes
// visible.
TEST_F(FlatButtonTest, DefaultButtonStyleIsKeptAsAFlagAndFollowsSetButtonStyle)
{
    m_button.DestroyWindow();
    ASSERT_TRUE(MakeButton("", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, SIDE));
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), m_button.GetStyle() & 0x1F);
    const LRESULT kinds = DLGC_UNDEFPUSHBUTTON | DLGC_DEFPUSHBUTTON;
    EXPECT_EQ(static_cast<LRESULT>(DLGC_DEFPUSHBUTTON), m_button.SendMessage(WM_GETDLGCODE) & kinds);
    // Asking for another button style must change the answer about the default and nothing else;
    // if the type bits followed it, the control would stop being owner-drawn.
    m_button.SetButtonStyle(BS_PUSHBUTTON);
    EXPECT_EQ(static_cast<LRESULT>(DLGC_UNDEFPUSHBUTTON), m_button.SendMessage(WM_GETDLGCODE) & kinds);
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), m_button.GetStyle() & 0x1F);
    m_button.SetButtonStyle(BS_DEFPUSHBUTTON);
    EXPECT_EQ(static_cast<LRESULT>(DLGC_DEFPUSHBUTTON), m_button.SendMessage(WM_GETDLGCODE) & kinds);
}

// One look to check: how the button is brought there and what its background and icon should be.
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
    ASSERT_EQ(0u, m_button.SetButtonIcon(MakeSolidIcon(RED), nullptr));
    // The table also fixes which state wins: pressed uses the hover background even with the
    // pointer away, hover beats focus, and disabled falls back to the normal background.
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
            HoverAt(5, 5);
        else
            Leave();
        // Checked before drawing, so that a failure to hover is reported as such and not as a
        // wrong colour.
        ASSERT_EQ(c.hover ? TRUE : FALSE, m_button.IsHovering());
        CPixelCanvas canvas(SIDE, SIDE);
        // This colour is not used by the button, so a pixel it failed to paint stands out as
        // neither background nor icon.
        canvas.Fill(RGB(1, 2, 3));
        Draw(canvas, c.state);
        // Top left pixel of the icon, 4 normally and 5 when pressed. The icon then covers 4 to 19
        // or 5 to 20.
        const int at = (SIDE - ICON) / 2 + c.iconShift;
        for (POINT corner : {POINT{0, 0}, POINT{SIDE - 1, SIDE - 1}, POINT{at - 1, at - 1}})
            EXPECT_TRUE(PixelIs(canvas, corner.x, corner.y, c.background)) << "no border, no focus rectangle";
        for (POINT inside : {POINT{at, at}, POINT{at + ICON - 1, at + ICON - 1}})
        {
            // The disabled look is checked just for not being the icon's own colour; its exact
            // shade is left open.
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
    // The message makes the owner-drawn control ask its parent to draw it, and the MFC parent
    // hands the request back to the button. Draw would skip that whole route.
    Print(canvas);
    EXPECT_TRUE(PixelIs(canvas, SIDE / 2, SIDE / 2, NORMAL_BACK));
}

TEST_F(FlatButtonTest, HoverFollowsTheMouseMessages)
{
    HoverAt(5, 5);
    EXPECT_TRUE(m_button.IsHovering());
    HoverAt(6, 6);
    EXPECT_TRUE(m_button.IsHovering());
    Leave();
    EXPECT_FALSE(m_button.IsHovering());

    HoverAt(5, 5);
    // The button starts at (10, 10), so its point (-5, -5) is (5, 5) of the parent. The
    // coordinates are in the button's own space even though they lie outside it.
    HoverAt(-5, -5);
    EXPECT_FALSE(m_button.IsHovering()) << "the point is over the parent, not the button";

    HoverAt(5, 5, MK_LBUTTON);
    EXPECT_FALSE(m_button.IsHovering()) << "a drag from elsewhere does not light the button";

    // Pairs of a message and its wParam, each of which has to end the hover. The loop hovers anew
    // for each, since the one before has already cleared it.
    const UINT cancels[][2] = {{WM_KILLFOCUS, 0}, {WM_CANCELMODE, 0}, {WM_ACTIVATE, WA_INACTIVE}};
    for (const auto& cancel : cancels)
    {
        HoverAt(5, 5);
        ASSERT_TRUE(m_button.IsHovering());
        m_button.SendMessage(cancel[0], cancel[1]);
        EXPECT_FALSE(m_button.IsHovering()) << cancel[0];
    }
    HoverAt(5, 5);
    m_button.EnableWindow(FALSE);
    EXPECT_FALSE(m_button.IsHovering());
}

TEST_F(FlatButtonTest, HoverWaitsForAnActiveWindowUnlessAlwaysTracked)
{
    // A precondition, not a result: with a window already active, the hover below would prove
    // nothing about tracking in the inactive case.
    ASSERT_EQ(nullptr, GetActiveWindow()) << "the test's window was shown without activation";
    HoverAt(5, 5);
    EXPECT_TRUE(m_button.IsHovering()) << "tracked even while no window of the program is active";
    Leave();

    m_button.SetAlwaysTrack(FALSE);
    HoverAt(5, 5);
    EXPECT_FALSE(m_button.IsHovering());
    // Nothing but the activation changes between the refused hover above and the accepted one
    // below, so the difference is due to it.
    SetActiveWindow(m_parent);
    HoverAt(5, 5);
    EXPECT_TRUE(m_button.IsHovering());
}

TEST_F(FlatButtonTest, FaceButtonTurnsBlackUnderThePointerAndWhiteAgainAfter)
{
    m_button.SetStateColor(CFlatButton::BACK_HOVER, WHITE, FALSE);
    m_button.SetStateColor(CFlatButton::BACK_NORMAL, WHITE, FALSE);
    // Each channel of white is 255, so a shift of -255 takes it exactly to 0. Only the hover
    // background is shifted; the normal one stays white for the second half of the test.
    EXPECT_EQ(0u, m_button.ShiftStateColor(CFlatButton::BACK_HOVER, -255));
    CPixelCanvas canvas(SIDE, SIDE);
    HoverAt(5, 5);
    Draw(canvas, 0);
    EXPECT_TRUE(PixelIs(canvas, SIDE / 2, SIDE / 2, BLACK));
    Leave();
    Draw(canvas, 0);
    EXPECT_TRUE(PixelIs(canvas, SIDE / 2, SIDE / 2, WHITE));

    // The message makes the button take its colours from the system again.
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
    // The shift is cut to what the tightest channel allows, which keeps the differences between
    // channels. From (200, 100, 50), +100 is cut to +55 because red would pass 255, giving (255,
    // 155, 105); -60 is cut to -50 because blue would fall below 0. Offsets of 256 and -256 are
    // refused with 5 and leave the colour alone.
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
    // The valid indexes are 0 to 5, so 6 is the first one past the end; both setters answer 3.
    EXPECT_EQ(3u, m_button.ShiftStateColor(6, 10));
    EXPECT_EQ(3u, m_button.SetStateColor(6, RED));
}

TEST_F(FlatButtonTest, IconsThatCannotBeReadAreRefusedAndReleased)
{
    // The cast picks the overload that takes icon handles; there is another one that takes
    // resource ids.
    EXPECT_EQ(1u, m_button.SetButtonIcon(static_cast<HICON>(nullptr), nullptr));
    EXPECT_EQ(1u, m_button.SetButtonIcon(9999u, 0u)) << "no such resource";

    // Ownership of both handles passes to the button at the call, even when the call fails. The
    // caller must not destroy them afterwards.
    HICON away = MakeSolidIcon(BLUE);
    EXPECT_EQ(1u, m_button.SetButtonIcon(nullptr, away));
    EXPECT_TRUE(IconIsGone(away)) << "the second icon is not left behind when the first is refused";
    EXPECT_EQ(1u, m_button.SetButtonIcon(nullptr, CFlatButton::GREY_ICON));

    HICON first = MakeSolidIcon(RED);
    HICON second = MakeSolidIcon(BLUE);
    EXPECT_EQ(0u, m_button.SetButtonIcon(first, second));
    EXPECT_FALSE(IconIsGone(first));
    // Replacing the icons is what releases the old pair, so both handles are tested right after
    // this call.
    EXPECT_EQ(0u, m_button.SetButtonIcon(MakeSolidIcon(RED), nullptr));
    EXPECT_TRUE(IconIsGone(first)) << "the previous icons are released";
    EXPECT_TRUE(IconIsGone(second));

    // After a refusal nothing is drawn.
    UseTestColours();
    // The red icon set above is still in place at this point. A refused call drops it too, so the
    // button ends up with no icon, not with the old one.
    EXPECT_EQ(1u, m_button.SetButtonIcon(IDR_FLAT_MISSING, IDI_FLAT_BLUE));
    CPixelCanvas canvas(SIDE, SIDE);
    Draw(canvas, 0);
    // All 24 * 24 = 576 pixels are counted, so even one left-over icon pixel fails the test.
    EXPECT_EQ(SIDE * SIDE, canvas.CountColour({0, 0, SIDE, SIDE}, 0x0AC80A)) << "all of it NORMAL_BACK";
}

TEST_F(FlatButtonTest, ResourceIconsKeepTheirNaturalSize)
{
    UseTestColours();
    struct Case
    {
        const char* name;
        UINT icon;
        // Zero means that there is no second icon, so the first one is shown whether or not the
        // pointer is over the button.
        UINT away;
        DWORD result;
        bool hover;
        COLORREF colour;        // NORMAL_BACK: no icon
        // Also given for the cases that end without an icon, where it says which pixels to probe
        // for the absence of one.
        int side;
    };
    // A missing resource on either side refuses the pair, so the icon that does exist is not shown
    // either. Both such cases expect plain background.
    const Case cases[] = {
        {"16 x 16", IDI_FLAT_RED, 0, 0, false, RED, 16},
        {"20 x 20", IDI_FLAT_BLUE, 0, 0, false, BLUE, 20},
        {"second icon, pointer away", IDI_FLAT_RED, IDI_FLAT_BLUE, 0, false, BLUE, 20},
        {"second icon, pointer over", IDI_FLAT_RED, IDI_FLAT_BLUE, 0, true, RED, 16},
        {"missing second icon", IDI_FLAT_RED, IDR_FLAT_MISSING, 1, false, NORMAL_BACK, 16},
        {"missing first icon", IDR_FLAT_MISSING, IDI_FLAT_BLUE, 1, false, NORMAL_BACK, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, m_button.SetButtonIcon(c.icon, c.away));
        // Leaves first, so that a hover from the previous case does not carry over.
        Leave();
        if (c.hover)
            HoverAt(5, 5);
        CPixelCanvas canvas(SIDE, SIDE);
        Draw(canvas, 0);
        COLORREF background = c.hover ? HOVER_BACK : NORMAL_BACK;
        // A side of 20 starts at 2 and ends at 21; a side of 16 starts at 4 and ends at 19. The
        // pixels just outside these corners must be background, which rules out an icon stretched
        // to a standard size.
        int at = (SIDE - c.side) / 2;
        EXPECT_TRUE(PixelIs(canvas, at, at, c.colour == NORMAL_BACK ? background : c.colour));
        EXPECT_TRUE(PixelIs(canvas, at + c.side - 1, at + c.side - 1, c.colour == NORMAL_BACK ? background : c.colour));
        EXPECT_TRUE(PixelIs(canvas, at - 1, at - 1, background));
        EXPECT_TRUE(PixelIs(canvas, at + c.side, at + c.side, background));
    }
}

TEST_F(FlatButtonTest, TheSecondIconShowsWhileThePointerIsAway)
{
    UseTestColours();
    ASSERT_EQ(0u, m_button.SetButtonIcon(MakeSolidIcon(RED), MakeSolidIcon(BLUE)));
    const int at = (SIDE - ICON) / 2;
    struct Case
    {
        const char* name;
        bool hover;
        UINT state;
        int shift;
        COLORREF colour;
    };
    // Pressing shows the first icon even when the pointer is away, because the pressed look shares
    // the hover look. Focus alone does not change which icon is shown.
    const Case cases[] = {
        {"away", false, 0, 0, BLUE},
        {"over", true, 0, 0, RED},
        {"pressed", false, ODS_SELECTED, 1, RED},
        {"away with the focus", false, ODS_FOCUS, 0, BLUE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Leave();
        if (c.hover)
            HoverAt(5, 5);
        CPixelCanvas canvas(SIDE, SIDE);
        Draw(canvas, c.state);
        EXPECT_TRUE(PixelIs(canvas, at + c.shift, at + c.shift, c.colour));
        EXPECT_TRUE(PixelIs(canvas, at + c.shift + ICON - 1, at + c.shift + ICON - 1, c.colour));
    }
}

TEST_F(FlatButtonTest, TheGreyCopyShowsEachColourAsItsLuminanceWhileAway)
{
    UseTestColours();
    HICON quarters = LoadTestIcon(IDI_FLAT_QUARTERS);
    ASSERT_NE(nullptr, quarters);
    // The icon is handed over to the button here, so the test does not destroy it.
    ASSERT_EQ(0u, m_button.SetButtonIcon(quarters, CFlatButton::GREY_ICON));
    const int at = (SIDE - ICON) / 2;
    // 0.299 red + 0.587 green + 0.114 blue, truncated; black stays black.
    struct Quarter
    {
        int x;
        int y;
        COLORREF colour;
        COLORREF grey;
    };
    // The points lie one pixel inside the corners of the icon, at 5 and 18, one in each quarter.
    // Pure green, for example, gives 255 * 0.587 = 149.685, which is cut to 149.
    const Quarter quarterPixels[] = {
        {at + 1, at + 1, RED, Grey(76)},
        {at + ICON - 2, at + 1, GREEN, Grey(149)},
        {at + 1, at + ICON - 2, BLUE, Grey(29)},
        {at + ICON - 2, at + ICON - 2, BLACK, BLACK},
    };
    CPixelCanvas away(SIDE, SIDE);
    // Drawn before the pointer arrives. Both canvases come from the same icon setting, which shows
    // that making the grey copy has left the coloured original intact.
    Draw(away, 0);
    HoverAt(5, 5);
    CPixelCanvas over(SIDE, SIDE);
    Draw(over, 0);
    for (const Quarter& q : quarterPixels)
    {
        EXPECT_TRUE(PixelIs(away, q.x, q.y, q.grey));
        EXPECT_TRUE(PixelIs(over, q.x, q.y, q.colour));
    }
    EXPECT_TRUE(PixelIs(away, at - 1, at - 1, NORMAL_BACK));

    // An icon without alpha greys the same way.
    ASSERT_EQ(0u, m_button.SetButtonIcon(MakeSolidIcon(RGB(100, 200, 50)), CFlatButton::GREY_ICON));
    Leave();
    Draw(away, 0);
    EXPECT_TRUE(PixelIs(away, at, at, Grey(153))) << "29.9 + 117.4 + 5.7";
}

TEST_F(FlatButtonTest, DisablingHandsTheFocusOnOnlyWhenTheButtonHadIt)
{
    struct Case
    {
        const char* name;
        bool nextControl;
        bool focusOnNext;       // the focus is on the other control before disabling
        const char* expectedFocus;
    };
    // The focus moves just in the first two cases, where the button had it. The last case puts it
    // on the other control before disabling and expects it to stay there.
    const Case cases[] = {
        {"to the next tab item", true, false, "next"},
        {"to the parent when there is none", false, false, "parent"},
        {"a focus elsewhere stays", true, true, "next"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The previous case left the button disabled. A new window starts enabled, and creating it
        // before the other control puts that control after it in the tab order.
        m_button.DestroyWindow();
        ASSERT_TRUE(MakeButton("", WS_CHILD | WS_VISIBLE, SIDE));
        HWND next = nullptr;
        if (c.nextControl)
            next = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 50, 10, 40, 20, m_parent, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
        m_button.SetFocus();
        ASSERT_EQ(m_button.m_hWnd, GetFocus());
        if (c.focusOnNext)
            ::SetFocus(next);
        HoverAt(5, 5);
        m_button.EnableWindow(FALSE);
        HWND expected = std::strcmp(c.expectedFocus, "next") == 0 ? next : m_parent.m_hWnd;
        EXPECT_EQ(expected, GetFocus());
        EXPECT_FALSE(m_button.IsHovering());
        // Removed so that the following case starts with no other tab item in the parent.
        if (next)
            DestroyWindow(next);
    }
}

TEST_F(FlatButtonTest, CheckBoxesKeepTheirStateAndToggleOnClick)
{
    UseTestColours();
    struct SetCase
    {
        WPARAM check;
        LRESULT read;
    };
    // The button knows two states: indeterminate reads back as checked, and a value that is not a
    // check state, such as 7, reads back as unchecked.
    const SetCase sets[] = {{BST_CHECKED, 1}, {BST_UNCHECKED, 0}, {BST_INDETERMINATE, 1}, {7, 0}};

    // A push button has no check state.
    for (const SetCase& s : sets)
    {
        m_button.SendMessage(BM_SETCHECK, s.check);
        EXPECT_EQ(0, m_button.SendMessage(BM_GETCHECK)) << s.check;
    }
    m_button.SendMessage(BM_CLICK);
    EXPECT_EQ(0, m_button.GetCheck());

    m_button.DestroyWindow();
    // The check box type is given at creation and remembered by the button, since its type bits
    // become those of an owner-drawn control.
    ASSERT_TRUE(MakeButton("", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, SIDE));
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), m_button.GetStyle() & 0x1F);
    UseTestColours();
    for (const SetCase& s : sets)
    {
        m_button.SendMessage(BM_SETCHECK, s.check);
        EXPECT_EQ(s.read, m_button.SendMessage(BM_GETCHECK)) << s.check;
    }

    // The loop above ends on an unchecked state as well, but the sequence of three clicks depends
    // on this start, so it is set explicitly: they then read 1, 0, 1.
    m_button.SetCheck(BST_UNCHECKED);
    g_clicks.clear();
    g_checksSeenOnClick.clear();
    m_button.SendMessage(BM_CLICK);
    m_button.SendMessage(BM_CLICK);
    m_button.SendMessage(BM_CLICK);
    EXPECT_EQ((std::vector<int>{1, 0, 1}), g_checksSeenOnClick) << "the parent sees the new state";
    EXPECT_EQ(3u, g_clicks.size());

    // Checked, it looks pressed.
    ASSERT_EQ(0u, m_button.SetButtonIcon(MakeSolidIcon(RED), nullptr));
    Leave();
    CPixelCanvas canvas(SIDE, SIDE);
    // The state passed is 0, so the pressed look can come from nothing but the check. The icon
    // moves from (4, 4) to (5, 5), which leaves background at (4, 4).
    Draw(canvas, 0);
    const int at = (SIDE - ICON) / 2;
    EXPECT_TRUE(PixelIs(canvas, 0, 0, HOVER_BACK));
    EXPECT_TRUE(PixelIs(canvas, at, at, HOVER_BACK));
    EXPECT_TRUE(PixelIs(canvas, at + 1, at + 1, RED));
    m_button.SetCheck(BST_UNCHECKED);
    Draw(canvas, 0);
    EXPECT_TRUE(PixelIs(canvas, 0, 0, NORMAL_BACK));
    EXPECT_TRUE(PixelIs(canvas, at, at, RED));
}

TEST_F(FlatButtonTest, TheParentHandsTheButtonNoBrushToEraseWith)
{
    CPixelCanvas canvas(SIDE, SIDE);
    // Sent by the test in the way a button asks its parent for a background brush. The MFC parent
    // passes the question back to the button, whose answer is returned here.
    LRESULT brush = m_parent.SendMessage(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(canvas.Dc()),
                                         reinterpret_cast<LPARAM>(m_button.m_hWnd));
    EXPECT_EQ(reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)), brush);

    // The real control erases with what its parent answers: nothing.
    canvas.Fill(RGB(1, 2, 3));
    m_button.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.Dc()));
    // The literal is in red, green, blue order, the reverse of a COLORREF, so it stands for RGB(1,
    // 2, 3).
    EXPECT_EQ(SIDE * SIDE, canvas.CountColour({0, 0, SIDE, SIDE}, 0x010203));

    // An owner-drawn button without the answer is erased with the parent's default brush.
    HWND plain = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 40, 10, SIDE, SIDE, m_parent,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, plain);
    // The canvas still holds the fill colour because the button left it alone. A change here shows
    // that erasing does paint when the parent gives a real brush, so the check above is not
    // passing by chance.
    SendMessageA(plain, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.Dc()), 0);
    EXPECT_NE(RGB(1, 2, 3), canvas.At(SIDE / 2, SIDE / 2));
}

TEST_F(FlatButtonTest, BitmapsShowTheBackgroundThroughTheirTransparentColour)
{
    UseTestColours();
    ASSERT_EQ(0u, m_button.SetButtonIcon(MakeSolidIcon(RED), nullptr));
    // Each bitmap comes with the colour to leave out when drawing. Setting bitmaps also takes the
    // place of the icon set just before.
    ASSERT_EQ(0u, m_button.SetBitmaps(IDB_FLAT_FACE, MAGENTA, IDB_FLAT_FACE_AWAY, MAGENTA));
    // 12 x 10 in the middle: (6, 7); its 6 x 6 square at (3, 2) of it.
    const int left = 6;
    const int top = 7;
    struct Case
    {
        const char* name;
        bool hover;
        UINT state;
        int shift;
        COLORREF square;
        COLORREF background;
    };
    // The choice of bitmap follows that of the icons: the second while the pointer is away, the
    // first when over or pressed. Disabled, the shape is drawn in the system's shadow colour.
    const Case cases[] = {
        {"away", false, 0, 0, BLUE, NORMAL_BACK},
        {"over", true, 0, 0, FACE_GREEN, HOVER_BACK},
        {"pressed", false, ODS_SELECTED, 1, FACE_GREEN, HOVER_BACK},
        {"disabled", false, ODS_DISABLED, 0, GetSysColor(COLOR_3DSHADOW), NORMAL_BACK},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Leave();
        if (c.hover)
            HoverAt(5, 5);
        CPixelCanvas canvas(SIDE, SIDE);
        Draw(canvas, c.state);
        int x = left + c.shift;
        int y = top + c.shift;
        // The square covers 9 to 14 both ways when not pressed, so these two points are its first
        // and last pixels. A shift of even one pixel would make one of them background.
        EXPECT_TRUE(PixelIs(canvas, x + 3, y + 2, c.square));
        EXPECT_TRUE(PixelIs(canvas, x + 8, y + 7, c.square));
        EXPECT_TRUE(PixelIs(canvas, x, y, c.background)) << "the transparent colour";
        EXPECT_TRUE(PixelIs(canvas, x + 11, y + 9, c.background));
        EXPECT_TRUE(PixelIs(canvas, x + 2, y + 2, c.background));
        EXPECT_EQ(0, canvas.CountColour({0, 0, SIDE, SIDE}, 0xFF0000)) << "the icon made way for the bitmaps";
    }
    // Disabled: embossed, the highlight one pixel right and down under the shadow.
    CPixelCanvas disabled(SIDE, SIDE);
    Leave();
    Draw(disabled, ODS_DISABLED);
    // The square ends at (14, 14). The point (15, 15) is the one the highlight copy reaches beyond
    // it.
    EXPECT_TRUE(PixelIs(disabled, left + 9, top + 8, GetSysColor(COLOR_3DHILIGHT)));

    // After a refusal neither the earlier bitmaps nor the icon come back. The canvas below must
    // therefore be plain background.
    EXPECT_EQ(2u, m_button.SetBitmaps(IDR_FLAT_MISSING, MAGENTA));
    EXPECT_EQ(2u, m_button.SetBitmaps(IDB_FLAT_FACE, MAGENTA, IDR_FLAT_MISSING, MAGENTA));
    CPixelCanvas empty(SIDE, SIDE);
    Draw(empty, 0);
    EXPECT_EQ(SIDE * SIDE, empty.CountColour({0, 0, SIDE, SIDE}, 0x0AC80A)) << "nothing but NORMAL_BACK";
}

TEST_F(FlatButtonTest, TheClassicLookHasA3DBorderAndAFocusRectangle)
{
    UseTestColours();
    ASSERT_EQ(0u, m_button.SetFlat(FALSE));
    const COLORREF highlight = GetSysColor(COLOR_3DHILIGHT);
    const COLORREF light = GetSysColor(COLOR_3DLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_3DSHADOW);
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    struct Case
    {
        const char* name;
        UINT state;
        COLORREF outerTopLeft;
        COLORREF outerBottomRight;
        COLORREF innerTopLeft;
        COLORREF innerBottomRight;
        COLORREF middle;
        bool focusRectangle;
    };
    // The border is two pixels thick, with outer colours at 0 and 23 and inner ones at 1 and 22.
    // Pressing swaps the light and dark sides, which makes the button look sunk.
    const Case cases[] = {
        {"raised", 0, highlight, dark, light, shadow, NORMAL_BACK, false},
        {"sunk while pressed", ODS_SELECTED, dark, highlight, shadow, light, HOVER_BACK, false},
        {"focused", ODS_FOCUS, highlight, dark, light, shadow, FOCUS_BACK, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPixelCanvas canvas(SIDE, SIDE);
        Draw(canvas, c.state);
        EXPECT_TRUE(PixelIs(canvas, 0, 0, c.outerTopLeft));
        EXPECT_TRUE(PixelIs(canvas, SIDE - 1, SIDE - 1, c.outerBottomRight));
        EXPECT_TRUE(PixelIs(canvas, 1, 1, c.innerTopLeft));
        EXPECT_TRUE(PixelIs(canvas, SIDE - 2, SIDE - 2, c.innerBottomRight));
        EXPECT_TRUE(PixelIs(canvas, SIDE / 2, SIDE / 2, c.middle));
        // The focus rectangle is a dotted line 3 pixels inside.
        int dotted = 0;
        for (int x = 3; x < SIDE - 3; ++x)
            dotted += canvas.At(x, 3) != c.middle;
        // It is enough that some pixel of the row differs, because a dotted line leaves part of
        // the background showing and the position of the dots is not fixed here.
        EXPECT_EQ(c.focusRectangle, dotted > 0) << dotted;
    }

    // A default button has a black frame around the border.
    m_button.SetButtonStyle(BS_DEFPUSHBUTTON);
    CPixelCanvas canvas(SIDE, SIDE);
    Draw(canvas, 0);
    EXPECT_TRUE(PixelIs(canvas, 0, 0, BLACK));
    EXPECT_TRUE(PixelIs(canvas, SIDE - 1, SIDE - 1, BLACK));
    EXPECT_TRUE(PixelIs(canvas, 1, 1, highlight));

    // Flat again: no border.
    m_button.SetFlat(TRUE);
    // The button is still the default one and is drawn with focus, so this shows that the flat
    // look leaves out the black frame and the focus rectangle as well as the border.
    Draw(canvas, ODS_FOCUS);
    EXPECT_TRUE(PixelIs(canvas, 0, 0, FOCUS_BACK));
    EXPECT_TRUE(PixelIs(canvas, 3, 3, FOCUS_BACK));
}

TEST_F(FlatButtonTest, TheParentsBackgroundShowsThroughWhenTransparent)
{
    UseTestColours();
    ::UpdateWindow(m_parent);           // the button drawn once in its colour
    // Switched on after the button has been drawn once in its own colour, so a background that was
    // merely kept from that first drawing would fail the stripe checks.
    g_paintStripes = true;
    m_button.DrawTransparent(TRUE);
    ::UpdateWindow(m_parent);

    // The stripes meet at x 22 of the parent and the button starts at 10, so the change is
    // expected at 12. Checking 11 and 12 proves that the background is taken from under the button
    // and not from the parent's corner.
    const int edge = STRIPE_EDGE - BUTTON_LEFT;
    // Both states expect the same stripes: while transparent, neither the normal nor the hover
    // background colour is used.
    for (bool hover : {false, true})
    {
        SCOPED_TRACE(hover ? "hover" : "away");
        Leave();
        if (hover)
            HoverAt(5, 5);
        CPixelCanvas canvas(SIDE, SIDE);
        canvas.Fill(RGB(1, 2, 3));
        Print(canvas);
        EXPECT_TRUE(PixelIs(canvas, 0, 0, STRIPE_LEFT));
        EXPECT_TRUE(PixelIs(canvas, edge - 1, SIDE - 1, STRIPE_LEFT));
        EXPECT_TRUE(PixelIs(canvas, edge, 0, STRIPE_RIGHT));
        EXPECT_TRUE(PixelIs(canvas, SIDE - 1, SIDE - 1, STRIPE_RIGHT));
    }

    m_button.DrawTransparent(FALSE);
    Leave();
    CPixelCanvas canvas(SIDE, SIDE);
    Print(canvas);
    EXPECT_TRUE(PixelIs(canvas, 0, 0, NORMAL_BACK));
}

TEST_F(FlatButtonTest, TheCursorOverTheButtonComesFromTheResources)
{
    // For WM_SETCURSOR the low word says which part of the window the pointer is over and the high
    // word which mouse message caused the question.
    const LPARAM overClient = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    const WPARAM button = reinterpret_cast<WPARAM>(m_button.m_hWnd);
    EXPECT_EQ(1u, m_button.SetBtnCursor(IDR_FLAT_MISSING));
    EXPECT_EQ(nullptr, m_button.GetBtnCursor());

    ASSERT_EQ(0u, m_button.SetBtnCursor(IDC_FLAT_HAND));
    HCURSOR hand = m_button.GetBtnCursor();
    ASSERT_NE(nullptr, hand);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(hand, &info));
    // The cursor stays with the button, but the bitmaps GetIconInfo made are the test's to delete.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // A false value marks a cursor as opposed to an icon, and the hot spot shows that it is the
    // one from the resources.
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(5u, info.xHotspot);
    EXPECT_EQ(3u, info.yHotspot);

    // Starts from a different cursor, so that finding the hand afterwards is due to the message.
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(TRUE, m_button.SendMessage(WM_SETCURSOR, button, overClient));
    EXPECT_EQ(hand, GetCursor());

    EXPECT_EQ(1u, m_button.SetBtnCursor(IDR_FLAT_MISSING));
    EXPECT_EQ(hand, m_button.GetBtnCursor()) << "a refused cursor leaves the one there was";

    // Zero takes the custom cursor away, which is not the same as a resource that cannot be found:
    // that one is refused and changes nothing.
    EXPECT_EQ(0u, m_button.SetBtnCursor(0));
    m_button.SendMessage(WM_SETCURSOR, button, overClient);
    EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), GetCursor()) << "the class cursor again";
}

TEST_F(FlatButtonTest, APopupMenuOpensUnderTheButtonAndPostsTheChoiceToItsOwner)
{
    // Room below the button for the menu.
    ::SetWindowPos(m_parent, nullptr, m_placeX, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    UseTestColours();
    EXPECT_EQ(4u, m_button.SetPopupMenu(IDR_FLAT_MISSING, m_parent));
    EXPECT_EQ(4u, m_button.SetPopupMenu(IDR_FLAT_BAR_ONLY, m_parent)) << "no popup to show";
    // No owner is named here, yet the commands below are expected at the parent, so a null owner
    // stands for it.
    ASSERT_EQ(0u, m_button.SetPopupMenu(IDR_FLAT_MENU, nullptr));
    EXPECT_EQ(4u, m_button.SetPopupMenu(IDR_FLAT_BAR_ONLY, m_parent)) << "refused; the menu stays";

    struct Case
    {
        const char* name;
        std::vector<WPARAM> keys;
        std::vector<UINT> commands;
    };
    // The first arrow key selects the first item, so two are needed for the second one. Escape
    // closes the menu and must leave no command behind.
    const Case cases[] = {
        {"the first item", {VK_DOWN, VK_RETURN}, {ID_FLAT_FIRST}},
        {"the second item", {VK_DOWN, VK_DOWN, VK_RETURN}, {ID_FLAT_SECOND}},
        {"nothing chosen", {VK_ESCAPE}, {}},
    };
    RECT button;
    m_button.GetWindowRect(&button);
    g_menuWatch = MenuWatch();
    g_menuWatch.button = &m_button;
    // A hook for the current thread alone, with its procedure in this program, so no module handle
    // is needed.
    g_menuWatch.hook = SetWindowsHookExA(WH_MSGFILTER, WatchMenuLoop, nullptr, GetCurrentThreadId());
    ASSERT_NE(nullptr, g_menuWatch.hook);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_commands.clear();
        g_clicks.clear();
        g_menuWatch.seen = false;
        // The menu's own loop takes them once the menu is shown.
        for (WPARAM key : c.keys)
            m_parent.PostMessage(WM_KEYDOWN, key);
        // Does not return until the menu has closed, which is why the keys have to be in the queue
        // before the click. With no keys waiting, the test would hang here.
        m_button.SendMessage(BM_CLICK);
        // The chosen command is posted, not sent, so it reaches the parent when the queue is
        // emptied here.
        Pump();
        EXPECT_EQ(c.commands, g_commands) << "posted once, to the owner";
        EXPECT_EQ(std::vector<int>{ID_FACE}, g_clicks);
        ASSERT_TRUE(g_menuWatch.seen);
        // Both rectangles are in screen coordinates: the menu's top left corner has to meet the
        // button's bottom left corner.
        EXPECT_EQ(button.left, g_menuWatch.menu.left);
        EXPECT_EQ(button.bottom, g_menuWatch.menu.top);
        EXPECT_TRUE(g_menuWatch.backgroundWhileOpen == HOVER_BACK) << "the button looks down while the menu is open";
    }
    UnhookWindowsHookEx(g_menuWatch.hook);

    ASSERT_EQ(m_button.m_hWnd, GetFocus());
    CPixelCanvas canvas(SIDE, SIDE);
    Print(canvas);
    EXPECT_TRUE(PixelIs(canvas, 1, 1, FOCUS_BACK)) << "up again, with the focus the click gave it";

    // An id of zero removes the menu, and the click that follows must go through without one being
    // shown.
    EXPECT_EQ(0u, m_button.SetPopupMenu(0, nullptr));
    g_menuWatch.seen = false;
    m_button.SendMessage(BM_CLICK);
    EXPECT_FALSE(g_menuWatch.seen);
}

TEST_F(FlatButtonTest, AClickOpensOnlyWebAddresses)
{
    g_opens.clear();
    g_logs.clear();
    // An auto-reset event that starts unsignalled. It is created before the opener is installed,
    // because RecordOpen signals it.
    g_opened = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(nullptr, g_opened);
    SetUrlOpener(RecordOpen);
    NepLogSetObserver(RecordLog);

    m_button.SendMessage(BM_CLICK);
    EXPECT_TRUE(g_logs.empty()) << "no address, nothing opened";

    ASSERT_EQ(0u, m_button.SetURL("https://example.com/faces?set=2"));
    // The address that is too long is refused and the earlier one stays, so the click below still
    // opens the first address.
    EXPECT_EQ(6u, m_button.SetURL(std::string(260, 'a').c_str())) << "longer than 259 bytes";
    g_clicks.clear();
    m_button.SendMessage(BM_CLICK);
    // The opener need not run on this thread, so g_opens is read after the event has been
    // signalled. The limit of ten seconds turns a lost call into a failure instead of a hang.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_opened, 10000));
    EXPECT_EQ(std::vector<std::string>{"\"https://example.com/faces?set=2\""}, g_opens);
    EXPECT_EQ(std::vector<int>{ID_FACE}, g_clicks) << "the parent hears of the click too";

    for (const char* refused : {"file:///c:/windows/win.ini", "javascript:alert(1)", "http://a\"b"})
    {
        g_logs.clear();
        // Setting such an address succeeds; it is judged when the button is clicked. The last of
        // the three begins like a web address but contains a quote, which would end the quoted
        // argument early.
        ASSERT_EQ(0u, m_button.SetURL(refused));
        m_button.SendMessage(BM_CLICK);
        ASSERT_EQ(1u, g_logs.size()) << refused;
        EXPECT_EQ(0u, g_logs[0].find("refused to open")) << g_logs[0];
    }
    EXPECT_EQ(1u, g_opens.size());

    // Null removes the address, so the click afterwards neither opens nor refuses anything.
    ASSERT_EQ(0u, m_button.SetURL(nullptr));
    g_logs.clear();
    m_button.SendMessage(BM_CLICK);
    EXPECT_TRUE(g_logs.empty());
    CloseHandle(g_opened);
}

TEST_F(FlatButtonTest, SoundsPlayWhenThePointerArrivesAndOnClick)
{
    SetSoundPlayer(RecordPlay);
    HoverAt(5, 5);
    m_button.SendMessage(BM_CLICK);
    EXPECT_EQ(0, g_plays) << "no sounds set";
    // The pointer has to leave before the sounds are set up, or the next HoverAt would be a move
    // within the button and not an arrival.
    Leave();

    // From here the counter goes 1 on arrival, stays 1 on a further move, then 2 on the click and
    // 3 on the second arrival. The pointer comparison tells which of the two sounds it was.
    m_button.SetSounds(IDR_FLAT_HOVER_SOUND, IDR_FLAT_CLICK_SOUND);
    HoverAt(5, 5);
    EXPECT_EQ(1, g_plays);
    EXPECT_EQ(SoundResource(IDR_FLAT_HOVER_SOUND), g_playedSound);
    HoverAt(6, 6);
    EXPECT_EQ(1, g_plays) << "once per arrival";
    m_button.SendMessage(BM_CLICK);
    EXPECT_EQ(2, g_plays);
    EXPECT_EQ(SoundResource(IDR_FLAT_CLICK_SOUND), g_playedSound);
    Leave();
    HoverAt(5, 5);
    EXPECT_EQ(3, g_plays);
    EXPECT_EQ(SoundResource(IDR_FLAT_HOVER_SOUND), g_playedSound);
}

// One caption to draw, with or without an icon beside it, and the colour its text should have.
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
    // Starts inside out, so that the first pixel found sets all four sides. If none is found, left
    // stays greater than right, which the tests use to notice a caption that was not drawn.
    RECT box = {1000, 1000, -1, -1};
    bool hasColour = false;
};

// Scans the area for pixels that differ from the background. One exact match of the text colour is
// enough, because smoothed glyph edges are blends of the text and the background.
Ink FindInk(const CPixelCanvas& canvas, const RECT& area, COLORREF background, COLORREF colour)
{
    Ink ink;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
        {
            COLORREF pixel = canvas.At(x, y);
            if (pixel == background)
                continue;
            // Right and bottom are one past the last pixel, as usual for a RECT: a single pixel at
            // (10, 5) gives the box 10, 5, 11, 6.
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
        // A null icon is refused, and the refusal leaves the button without one, which is what the
        // cases without an icon want. The result is therefore not checked.
        m_button.SetButtonIcon(c.icon ? MakeSolidIcon(RED) : nullptr, nullptr);
        if (c.hover)
            HoverAt(5, 5);
        else
            Leave();
        CPixelCanvas canvas(width, SIDE);
        Draw(canvas, c.state, width);
        COLORREF background = c.hover ? HOVER_BACK : NORMAL_BACK;
        // Three pixels of margin, the icon and three more of gap: 3 + 16 + 3 = 22. Without an icon
        // the caption has the full width.
        const int captionLeft = c.icon ? 3 + ICON + 3 : 0;
        if (c.icon)
        {
            EXPECT_TRUE(PixelIs(canvas, 3, (SIDE - ICON) / 2, RED)) << "the icon sits at the image origin";
        }

        RECT measured = {captionLeft, 0, width, SIDE};
        // DT_CALCRECT draws nothing and shrinks the rectangle to the size of the text, so the
        // expected place follows the font in use and is not fixed in numbers.
        DrawTextA(canvas.Dc(), "Ab", -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
        int textWidth = measured.right - measured.left;
        int textHeight = measured.bottom - measured.top;
        // Centres the text in the space left over by the icon. A text 14 wide beside the icon
        // would start at 22 + (90 - 22 - 14) / 2 = 49.
        RECT expected = {captionLeft + (width - captionLeft - textWidth) / 2, (SIDE - textHeight) / 2, 0, 0};
        expected.right = expected.left + textWidth + 1;     // the disabled copy sits one pixel right and down
        expected.bottom = expected.top + textHeight + 1;

        // The search begins at 19, just right of the icon, so that the icon's red does not count
        // as ink.
        Ink ink = FindInk(canvas, {c.icon ? 3 + ICON : 0, 0, width, SIDE}, background, c.ink);
        ASSERT_LT(ink.box.left, ink.box.right) << "the caption was drawn";
        EXPECT_TRUE(ink.hasColour);
        // The ink has to lie within the text's box but need not fill it, since glyphs leave some
        // space in their cells.
        EXPECT_GE(ink.box.left, expected.left);
        EXPECT_LE(ink.box.right, expected.right);
        EXPECT_GE(ink.box.top, expected.top);
        EXPECT_LE(ink.box.bottom, expected.bottom);
    }
}

TEST_F(FlatButtonTest, TheImageSitsOnTheSideOfItsAlignmentAndTheCaptionTakesTheRest)
{
    const int width = 90;
    const int height = 48;
    m_button.DestroyWindow();
    ASSERT_TRUE(MakeButton("Ab", WS_CHILD | WS_VISIBLE, width, height));
    UseTestColours();
    ASSERT_EQ(0u, m_button.SetButtonIcon(MakeSolidIcon(RED), nullptr));
    struct Case
    {
        const char* name;
        BYTE align;
        POINT icon;
        RECT captionArea;       // where all of the caption's ink lies
    };
    // In a button of 90 x 48 the right icon starts at 90 - 3 - 16 = 71 and leaves the caption up
    // to 68; the bottom one starts at 29 and leaves it up to 26. Across the alignment the icon is
    // centred, at (48 - 16) / 2 = 16 or (90 - 16) / 2 = 37.
    const Case cases[] = {
        {"left", CFlatButton::IMAGE_LEFT, {3, 16}, {22, 0, width, height}},
        {"right", CFlatButton::IMAGE_RIGHT, {width - 3 - ICON, 16}, {0, 0, width - 3 - ICON - 3, height}},
        {"top", CFlatButton::IMAGE_TOP, {(width - ICON) / 2, 3}, {0, 22, width, height}},
        {"bottom", CFlatButton::IMAGE_BOTTOM, {(width - ICON) / 2, height - 3 - ICON}, {0, 0, width, height - 3 - ICON - 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0u, m_button.SetAlign(c.align));
        CPixelCanvas canvas(width, height);
        Draw(canvas, 0, width, height);
        EXPECT_TRUE(PixelIs(canvas, c.icon.x, c.icon.y, RED));
        EXPECT_TRUE(PixelIs(canvas, c.icon.x + ICON - 1, c.icon.y + ICON - 1, RED));
        EXPECT_TRUE(PixelIs(canvas, c.icon.x - 1, c.icon.y - 1, NORMAL_BACK));

        // Ink besides the icon is the caption's, all of it in its area.
        for (int y = c.icon.y; y < c.icon.y + ICON; ++y)
            for (int x = c.icon.x; x < c.icon.x + ICON; ++x)
                canvas.Set(x, y, NORMAL_BACK);
        // The icon has just been painted over with the background, so the search can cover the
        // whole button and would also find caption text on the wrong side.
        Ink ink = FindInk(canvas, {0, 0, width, height}, NORMAL_BACK, NORMAL_TEXT);
        ASSERT_LT(ink.box.left, ink.box.right) << "the caption was drawn";
        EXPECT_TRUE(ink.hasColour);
        EXPECT_GE(ink.box.left, c.captionArea.left);
        EXPECT_LE(ink.box.right, c.captionArea.right);
        EXPECT_GE(ink.box.top, c.captionArea.top);
        EXPECT_LE(ink.box.bottom, c.captionArea.bottom);
    }
    // The four alignments above are the valid ones; this value is refused with 6.
    EXPECT_EQ(6u, m_button.SetAlign(4));
}

TEST_F(FlatButtonTest, ThePressedOffsetIsOneRightAndDownOrTwoDown)
{
    UseTestColours();
    ASSERT_EQ(0u, m_button.SetButtonIcon(MakeSolidIcon(RED), nullptr));
    const int at = (SIDE - ICON) / 2;
    struct Case
    {
        BYTE style;
        int dx;
        int dy;
    };
    // With the icon at (4, 4), the first style moves it to (4, 6) and the second to (5, 5). The
    // second case also shows that the setting can be changed back.
    const Case cases[] = {{CFlatButton::PRESSED_DOWN, 0, 2}, {CFlatButton::PRESSED_RIGHT_DOWN, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        ASSERT_EQ(0u, m_button.SetPressedStyle(c.style));
        CPixelCanvas canvas(SIDE, SIDE);
        Draw(canvas, ODS_SELECTED);
        EXPECT_TRUE(PixelIs(canvas, at + c.dx, at + c.dy, RED));
        EXPECT_TRUE(PixelIs(canvas, at + c.dx + ICON - 1, at + c.dy + ICON - 1, RED));
        // The pixel diagonally outside the moved icon must be background, so an icon that was left
        // in place or drawn twice is noticed.
        EXPECT_TRUE(PixelIs(canvas, at + c.dx - 1, at + c.dy - 1, HOVER_BACK));
    }
    EXPECT_EQ(6u, m_button.SetPressedStyle(2));
}

TEST_F(FlatButtonTest, TooltipHoldsOneToolWithTheLatestText)
{
    m_button.SetTipText(nullptr);
    EXPECT_EQ(nullptr, m_button.GetToolTip()) << "a null text does nothing";
    m_button.SetTipText("smile");
    // The second text has to replace the first in the same tool. Adding a tool for each text would
    // make the count 2.
    m_button.SetTipText("laugh");
    CToolTipCtrl* tip = m_button.GetToolTip();
    ASSERT_NE(nullptr, tip);
    EXPECT_EQ(1, tip->GetToolCount());

    char text[80] = {};
    TOOLINFOA info = {};
    // The size of the older structure, which common controls before version 6 also accept; they
    // refuse a larger one.
    info.cbSize = TTTOOLINFOA_V1_SIZE;
    // The tooltip control copies the text into this buffer, so it has to be set before the message
    // is sent.
    info.lpszText = text;
    ASSERT_TRUE(tip->SendMessage(TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_STREQ("laugh", text);
    EXPECT_EQ(1u, info.uId);
    EXPECT_EQ(m_button.m_hWnd, info.hwnd);
    RECT client;
    m_button.GetClientRect(&client);
    // The tool covers the whole client area, so the tip is offered wherever the pointer is on the
    // button.
    EXPECT_TRUE(EqualRect(&client, &info.rect));
    EXPECT_EQ(400, tip->SendMessage(TTM_GETMAXTIPWIDTH));
}

TEST_F(FlatButtonTest, ClicksReachTheParentAndADoubleClickIsTwoClicks)
{
    m_button.SendMessage(BM_CLICK);
    EXPECT_EQ(std::vector<int>{ID_FACE}, g_clicks);
    EXPECT_EQ(m_button.m_hWnd, GetFocus()) << "the button takes the focus";

    g_clicks.clear();
    // What Windows delivers for a double click: the second press comes as WM_LBUTTONDBLCLK in
    // place of WM_LBUTTONDOWN. The button has to treat it as an ordinary press, or the second
    // click would be lost.
    const UINT sequence[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    for (UINT message : sequence)
    {
        // Posted and pumped instead of sent, so that each message passes through
        // PreTranslateMessage as it would in a running program. On release the key state is 0,
        // since the mouse button is no longer down.
        m_button.PostMessage(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(5, 5));
        Pump();
    }
    EXPECT_EQ((std::vector<int>{ID_FACE, ID_FACE}), g_clicks);
}
}
