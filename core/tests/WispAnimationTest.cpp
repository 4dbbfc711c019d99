// Animations through the DLL: a host window whose WM_PAINT only calls
// BeginPaint and EndPaint gets its animations composed at EndPaint; a
// WM_PAINT sent with a memory DC in wParam paints into that DC, whose pixels
// are read back. Time goes on by the library's tick, sent to its hidden window.
#include "WispDllTestHelpers.h"

#include <PixelCanvas.h>
#include <WispUI.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

namespace
{
using wisp_ui::ChildEntry;
using wisp_ui::IWispAnimation;
using wisp_ui::IWispBase;
using wisp_ui::IWispImage;

// This and the timer id below have to match the values the library uses; otherwise PumpEvents
// would find no events and Tick would move nothing on.
const UINT WM_UI_EVENT = 0x8400;
const UINT TIMER_ID_TICK = 4627;
const int CLIENT_WIDTH = 200;
const int CLIENT_HEIGHT = 150;
const DWORD RED = 0xFFFF0000;
const DWORD GREEN = 0xFF00FF00;
const DWORD WHITE = 0xFFFFFFFF;

// Global because a window procedure has no way to the fixture here; SetUp empties it for each
// test.
std::vector<UINT> g_hostMessages;

// Button presses are noted only if they get this far, so an empty list after a press means that
// the animation kept it.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN)
        g_hostMessages.push_back(message);
    if (message != WM_PAINT)
        return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    return 0;
}

// The delegates hold the address of the fixture's log, so the animations have to go before it
// does; ReleaseAll in TearDown sees to that.
struct CEventLog
{
    std::vector<int> events;
    // Registered with the event's number as parameter.
    int OnEvent(IWispBase*, int event)
    {
        events.push_back(event);
        return 1;
    }
};

// The shift binds tighter than the mask, so the channel is moved down first and then cut to 8
// bits. Shift 8 gives green.
int Channel(DWORD pixel, int shift)
{
    return static_cast<int>(pixel >> shift & 0xFF);
}

class WispAnimationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_factory = GetWispUI();
        ASSERT_NE(nullptr, m_factory);
        m_hHidden = FindOurHiddenWindow();
        ASSERT_NE(nullptr, m_hHidden);
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = HostProc;
        windowClass.lpszClassName = "WispAnimationTestHost";
        // The result is not checked, since the class is still registered when an earlier test of
        // the same process has run; whether it is usable shows when the window is created.
        RegisterClassA(&windowClass);
        // A popup without a border has a client area of exactly the size given, so its coordinates
        // match those of the canvas. It starts hidden.
        m_hHost = CreateWindowExA(0, "WispAnimationTestHost", "", WS_POPUP, 0, 0, CLIENT_WIDTH, CLIENT_HEIGHT,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_hHost);
        g_hostMessages.clear();
    }
    void TearDown() override
    {
        // The objects are released while their host window still exists. A test that destroyed the
        // window itself only makes the second call fail.
        m_factory->ReleaseAll();
        DestroyWindow(m_hHost);
    }

    IWispImage* Image(int width, int height, DWORD value)
    {
        IWispImage* image = m_factory->CreateImage();
        image->Create(width, height, value, 0);
        return image;
    }
    // An EXPECT rather than an ASSERT, because ASSERT returns without a value and so cannot stand
    // in a function that returns a pointer.
    IWispAnimation* Animation(int x, int y, int width, int height)
    {
        IWispAnimation* animation = m_factory->CreateAnimation();
        EXPECT_EQ(1, animation->Create(m_hHost, x, y, width, height));
        return animation;
    }
    // An animation showing one opaque image of its own size.
    IWispAnimation* Picture(int x, int y, int width, int height, DWORD colour)
    {
        IWispAnimation* animation = Animation(x, y, width, height);
        EXPECT_EQ(1, animation->AddChild(Image(width, height, colour)->GetId(), 0, 0));
        return animation;
    }
    void Listen(IWispAnimation* animation, std::initializer_list<int> events)
    {
        // The number is passed twice: once as the event to listen for, and once as the parameter
        // that OnEvent receives and logs.
        for (int event : events)
            wisp_ui::WispSetDelegate(animation, event, event, &m_log, &CEventLog::OnEvent);
    }
    // SendMessage returns only after the message has been handled, so each tick's work is done by
    // the next line and no real time has to pass.
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            SendMessageA(m_hHidden, WM_TIMER, TIMER_ID_TICK, 0);
    }
    // Only the library's posted events: no timer or paint of the system comes in between.
    std::vector<int> PumpEvents()
    {
        MSG message;
        while (PeekMessageA(&message, m_hHidden, WM_UI_EVENT, WM_UI_EVENT, PM_REMOVE))
            DispatchMessageA(&message);
        std::vector<int> events;
        // The swap empties the log, so each call returns only the events delivered since the one
        // before.
        events.swap(m_log.events);
        return events;
    }
    // The host window painted onto a black canvas.
    void Paint()
    {
        // Cleared first, so nothing of an earlier paint can be taken for something drawn now.
        m_canvas.FillPixels(0);
        SendMessageA(m_hHost, WM_PAINT, reinterpret_cast<WPARAM>(m_canvas.Dc()), 0);
    }
    // The alpha byte is forced to 0xFF so that comparisons with the colour constants are about
    // colour alone.
    DWORD At(int x, int y) const { return m_canvas.PixelAt(x, y) | 0xFF000000; }
    static ::testing::AssertionResult HasRect(IWispAnimation* animation, RECT expected)
    {
        const RECT* rect = animation->GetRect();
        // GetRect gives null for an animation that is not created; the -1 rectangle then fails the
        // comparison and can still be printed.
        const RECT actual = rect ? *rect : RECT{-1, -1, -1, -1};
        if (EqualRect(&actual, &expected))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "rect (" << actual.left << "," << actual.top << "," << actual.right << "," << actual.bottom
               << "), expected (" << expected.left << "," << expected.top << "," << expected.right << ","
               << expected.bottom << ")";
    }

    wisp_ui::IWispUI* m_factory = nullptr;
    HWND m_hHidden = nullptr;
    HWND m_hHost = nullptr;
    CPixelCanvas m_canvas{CLIENT_WIDTH, CLIENT_HEIGHT};
    CEventLog m_log;
};

TEST_F(WispAnimationTest, CreatedItIsDrawnInItsRectangleAtTheHostsEndPaint)
{
    IWispAnimation* animation = m_factory->CreateAnimation();
    ASSERT_NE(nullptr, animation);
    EXPECT_EQ(wisp_ui::OBJTYPE_ANIMATION, animation->GetType());
    EXPECT_EQ(0, animation->IsCreated());
    EXPECT_EQ(0, animation->Create(m_hHost, 10, 20, 0, 30)) << "no width";
    EXPECT_EQ(0, animation->IsCreated());
    EXPECT_EQ(1, animation->Create(m_hHost, 10, 20, 40, 30));
    EXPECT_EQ(1, animation->IsCreated());
    EXPECT_EQ(m_hHost, animation->GetHwnd());
    // The rectangle is left, top, right and bottom, with the last two exclusive: 10 + 40 and 20 +
    // 30. So pixel (49, 49) is painted below and (50, 49) is not.
    EXPECT_TRUE(HasRect(animation, {10, 20, 50, 50}));
    EXPECT_EQ(1, animation->GetValue()) << "the draw gate starts open";
    EXPECT_EQ(0, animation->GetRunningFlags());
    EXPECT_EQ(1, animation->AddChild(Image(40, 30, RED)->GetId(), 0, 0));

    Paint();
    EXPECT_EQ(RED, At(10, 20));
    EXPECT_EQ(RED, At(49, 49));
    EXPECT_EQ(0xFF000000u, At(9, 20));
    EXPECT_EQ(0xFF000000u, At(50, 49));
    EXPECT_EQ(1, animation->GetValue()) << "opened again after the draw";

    // A second Create needs no Destroy before it. The children are dropped, so the old place is
    // black afterwards, and nothing is drawn at the new one either.
    EXPECT_EQ(1, animation->Create(m_hHost, 100, 100, 20, 20)) << "created again, afresh";
    EXPECT_EQ(0, animation->GetChildCount());
    Paint();
    EXPECT_EQ(0xFF000000u, At(10, 20));
}

TEST_F(WispAnimationTest, WithoutCreateEveryOperationRefuses)
{
    IWispAnimation* animation = m_factory->CreateAnimation();
    RECT target = {0, 0, 10, 10};
    EXPECT_EQ(0, animation->MoveTo(10, 10, 0, 0));
    EXPECT_EQ(0, animation->Fade(1, 5));
    EXPECT_EQ(0, animation->Zoom(1, 0, &target, 5));
    EXPECT_EQ(0, animation->Redraw());
    EXPECT_EQ(0, animation->AddChild(Image(2, 2, RED)->GetId(), 0, 0));
    EXPECT_EQ(0, animation->GetChildCount());
    EXPECT_EQ(nullptr, animation->FindChild(0, 1));
    EXPECT_EQ(nullptr, animation->GetRect());
    EXPECT_EQ(0, animation->GetRunningFlags());
    // The one answer of 1 in this test: for a message it means not consumed, not success.
    EXPECT_EQ(1, animation->OnMessage(WM_LBUTTONDOWN, 0, 0)) << "passed on";
    EXPECT_EQ(0, animation->Draw(m_canvas.Dc()));
}

TEST_F(WispAnimationTest, MovesOneStepPerTickStraightOrEasingOut)
{
    struct Case
    {
        const char* name;
        int linear;
        int lefts[4];
        // With easing, step 1 covers 1 - (3/4)^2 = 7/16 of the way: 43.75 is rounded to 44, and
        // 17.5 to 18. Step 3 gives 93.75 and 37.5, so 94 and 38.
        int tops[4];
    };
    // From (0, 0) to (100, 40) in 4 steps; easing out is d * (1 - (1 - n/4)^2), rounded half away.
    const Case cases[] = {
        {"linear", 1, {25, 50, 75, 100}, {10, 20, 30, 40}},
        {"easing", 0, {44, 75, 94, 100}, {18, 30, 38, 40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        IWispAnimation* animation = Picture(0, 0, 10, 10, RED);
        Listen(animation, {wisp_ui::EVENT_MOVEEND});
        ASSERT_EQ(1, animation->MoveTo(100, 40, 4, c.linear));
        EXPECT_EQ(wisp_ui::ANIM_RUNNING_MOVE, animation->GetRunningFlags());
        for (int step = 0; step < 4; ++step)
        {
            Tick();
            EXPECT_TRUE(HasRect(animation, {c.lefts[step], c.tops[step], c.lefts[step] + 10, c.tops[step] + 10}))
                << "step " << step + 1;
            // A paint half way through must not raise the end event, which belongs to the first
            // paint after the last step.
            if (step == 1)
            {
                Paint();
                EXPECT_TRUE(PumpEvents().empty()) << "not ended yet";
            }
        }
        // Further ticks neither move the animation past its target nor raise the event. Until a
        // paint has shown the final place, the end stays pending.
        Tick(3);
        EXPECT_TRUE(HasRect(animation, {100, 40, 110, 50})) << "stays";
        EXPECT_TRUE(PumpEvents().empty()) << "the end waits for a draw";
        Paint();
        EXPECT_EQ(RED, At(100, 40));
        EXPECT_EQ(0xFF000000u, At(0, 0));
        EXPECT_EQ(std::vector<int>{wisp_ui::EVENT_MOVEEND}, PumpEvents());
        EXPECT_EQ(0, animation->GetRunningFlags());
        Paint();
        EXPECT_TRUE(PumpEvents().empty()) << "raised once";
        // Released so that the second case starts without this animation on the host.
        m_factory->ReleaseObject(animation);
    }
}

TEST_F(WispAnimationTest, AMoveWithoutStepsJumpsAndEndsAtTheNextPaint)
{
    // Only a shown window keeps an update region.
    ShowWindow(m_hHost, SW_SHOWNOACTIVATE);
    IWispAnimation* animation = Picture(0, 0, 10, 10, RED);
    Listen(animation, {wisp_ui::EVENT_MOVEEND});
    // Creating the picture may have marked parts of the window already; emptying the update region
    // leaves only what MoveTo adds.
    ValidateRect(m_hHost, nullptr);
    EXPECT_EQ(1, animation->MoveTo(100, 0, 0, 0));
    EXPECT_TRUE(HasRect(animation, {100, 0, 110, 10}));
    RECT update = {};
    GetUpdateRect(m_hHost, &update, FALSE);
    // The smallest rectangle around the old place, x 0 to 10, and the new one, x 100 to 110, which
    // is what GetUpdateRect reports for a region of several parts.
    const RECT oldAndNew = {0, 0, 110, 10};
    EXPECT_TRUE(EqualRect(&oldAndNew, &update)) << "both places are repainted: " << update.left << ","
                                                 << update.top << "," << update.right << "," << update.bottom;
    EXPECT_TRUE(PumpEvents().empty());
    Paint();
    EXPECT_EQ(std::vector<int>{wisp_ui::EVENT_MOVEEND}, PumpEvents());
}

TEST_F(WispAnimationTest, ChildrenChangedBeforeTheFirstPaintRepaintTheAnimationsPlaceOnly)
{
    ShowWindow(m_hHost, SW_SHOWNOACTIVATE);
    IWispAnimation* animation = Animation(50, 40, 20, 10);
    const int child = Image(20, 10, RED)->GetId();
    // Round 0 adds the child and round 1 removes it again without releasing it. The update region
    // is emptied before each, so each change has to mark the place by itself.
    for (int round = 0; round < 2; ++round)
    {
        ValidateRect(m_hHost, nullptr);
        EXPECT_EQ(1, round ? animation->RemoveChild(child, 0, 0) : animation->AddChild(child, 0, 0));
        RECT update = {};
        GetUpdateRect(m_hHost, &update, FALSE);
        const RECT place = {50, 40, 70, 50};
        EXPECT_TRUE(EqualRect(&place, &update)) << "round " << round << ": " << update.left << "," << update.top
                                                << "," << update.right << "," << update.bottom;
    }
}

TEST_F(WispAnimationTest, FadesStepByStepEveryOtherTickAndEndsAtTheNextPaint)
{
    struct Case
    {
        const char* name;
        int hiddenFirst;
        int show;
        int steps;
        std::vector<int> alphas;    // painted before each fade step
        int shownAtEnd;
    };
    // Each step changes the alpha by 255 / steps: 51 for the five steps out, 85 for the three
    // steps in. The final value is not in the list, as it is checked after the loop together with
    // the event.
    const Case cases[] = {
        {"out", 0, 0, 5, {255, 204, 153, 102, 51}, 0},
        {"in from hidden", 1, 1, 3, {0, 85, 170}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        IWispAnimation* animation = Picture(20, 20, 10, 10, WHITE);
        Listen(animation, {wisp_ui::EVENT_FADEEND});
        if (c.hiddenFirst)
        {
            // Nothing of this fade may reach the log: the pump after the loop expects no event at
            // all.
            EXPECT_EQ(1, animation->Fade(0, 0)) << "hidden at once";
            Paint();
            EXPECT_EQ(0xFF000000u, At(20, 20));
        }
        ASSERT_EQ(1, animation->Fade(c.show, c.steps));
        EXPECT_EQ(wisp_ui::ANIM_RUNNING_FADE, animation->GetRunningFlags());
        // With 1 as its second argument FindChild takes an index; with 0 it takes an object's id.
        EXPECT_EQ(0, animation->FindChild(0, 1)->visible) << "the snapshot stands in for the children";
        for (size_t step = 0; step < c.alphas.size(); ++step)
        {
            // One fade step takes two ticks, so each alpha has to be seen in two paints running.
            for (int tick = 0; tick < 2; ++tick)
            {
                Paint();
                // White over black makes the green channel equal to the alpha. A difference of 1
                // is allowed for rounding in the blend.
                EXPECT_LE(std::abs(c.alphas[step] - Channel(At(25, 25), 8)), 1)
                    << "step " << step << ", tick " << tick << ": " << std::hex << At(25, 25);
                Tick();
            }
        }
        EXPECT_TRUE(PumpEvents().empty());
        Paint();
        EXPECT_EQ(c.shownAtEnd ? WHITE : 0xFF000000u, At(25, 25));
        EXPECT_EQ(c.shownAtEnd, animation->FindChild(0, 1)->visible);
        EXPECT_EQ(std::vector<int>{wisp_ui::EVENT_FADEEND}, PumpEvents());
        EXPECT_EQ(0, animation->GetRunningFlags());
        m_factory->ReleaseObject(animation);
    }
}

// A fade and a zoom start from a snapshot of the children, taken when they
// are asked for: whatever window of the program was painted last (here a
// small dialog), the snapshot holds the whole animation.
TEST_F(WispAnimationTest, SnapshotsHoldTheWholeAnimationWhicheverWindowWasPaintedLast)
{
    HWND dialog = CreateWindowExA(0, "WispAnimationTestHost", "", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(nullptr, dialog);
    // An animation on the dialog gives the library something to compose there, so the dialog's
    // paint is one it takes part in.
    IWispAnimation* mark = m_factory->CreateAnimation();
    ASSERT_EQ(1, mark->Create(dialog, 0, 0, 5, 5));
    CPixelCanvas dialogCanvas(20, 20);
    struct Case
    {
        const char* name;
        int zoom;
        int green;      // the green channel far from the dialog's corner after one step
    };
    // One step of a three-step fade gives 255 / 3 = 85; a zoom without a target shows the picture
    // at its full colour.
    const Case cases[] = {{"fade in", 0, 85}, {"zoom", 1, 255}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        IWispAnimation* board = Picture(0, 0, CLIENT_WIDTH, CLIENT_HEIGHT, GREEN);
        if (!c.zoom)
            board->Fade(0, 0);
        // The order matters: the dialog is painted just before the snapshot is asked for. A
        // snapshot limited to that 20 x 20 window would still hold (5, 5) but not (150, 100).
        SendMessageA(dialog, WM_PAINT, reinterpret_cast<WPARAM>(dialogCanvas.Dc()), 0);
        if (c.zoom)
            ASSERT_EQ(1, board->Zoom(1, 0, nullptr, 1));
        else
            ASSERT_EQ(1, board->Fade(1, 3));
        // One step is three ticks for a zoom and two for a fade.
        Tick(c.zoom ? 3 : 2);
        Paint();
        EXPECT_LE(std::abs(c.green - Channel(At(150, 100), 8)), 1) << std::hex << At(150, 100);
        EXPECT_LE(std::abs(c.green - Channel(At(5, 5), 8)), 1) << std::hex << At(5, 5);
        m_factory->ReleaseObject(board);
    }
    DestroyWindow(dialog);
}

// What is not in the client area is never drawn, yet its movements end.
TEST_F(WispAnimationTest, AnAnimationOutsideTheClientAreaStillRaisesItsEndEvents)
{
    // Its left edge is at x 250, while the client area ends at 200, so no paint ever has to draw
    // it.
    IWispAnimation* away = Picture(CLIENT_WIDTH + 50, 10, 10, 10, RED);
    Listen(away, {wisp_ui::EVENT_MOVEEND, wisp_ui::EVENT_ZOOMEND, wisp_ui::EVENT_FADEEND});
    ASSERT_EQ(1, away->MoveTo(CLIENT_WIDTH + 80, 10, 2, 1));
    Tick(2);
    Paint();    // the window is painted for the rest of what it shows
    EXPECT_EQ(std::vector<int>{wisp_ui::EVENT_MOVEEND}, PumpEvents()) << "at the paint";
    EXPECT_EQ(0, away->GetRunningFlags());

    // Nothing else of the window needs a paint: the library's tick brings the end.
    ASSERT_EQ(1, away->Zoom(1, 0, nullptr, 1));
    // Three ticks finish the single zoom step. With no draw to wait for, the end is raised on the
    // fourth.
    Tick(3);
    EXPECT_TRUE(PumpEvents().empty()) << "not before the tick after the end";
    Tick(1);
    EXPECT_EQ(std::vector<int>{wisp_ui::EVENT_ZOOMEND}, PumpEvents());
    // A zoom back without steps is over at once, yet counts as running until its event has been
    // raised. Until then a new zoom in is refused, which
    // TheTimeBarGrowsResetsAndGrowsAgainCycleAfterCycle builds on.
    ASSERT_EQ(1, away->Zoom(0, 0, nullptr, 0));
    EXPECT_EQ(wisp_ui::ANIM_RUNNING_ZOOM, away->GetRunningFlags()) << "until its event, as on the screen";
    EXPECT_EQ(0, away->Zoom(1, 0, nullptr, 1)) << "a zoom in while the zoom back has not ended";
    Tick(1);
    EXPECT_EQ(std::vector<int>{wisp_ui::EVENT_ZOOMEND}, PumpEvents());
    EXPECT_EQ(0, away->GetRunningFlags());
    ASSERT_EQ(1, away->Fade(0, 1));
    // Two ticks for the one fade step and one more for the end event.
    Tick(3);
    EXPECT_EQ(std::vector<int>{wisp_ui::EVENT_FADEEND}, PumpEvents());
}

// The game's time bar: a zoom that grows the bar to its full length in 250
// steps; at its end event the game zooms it back at once (a reset) and asks
// for the next zoom, which is refused while the reset has not ended; the
// reset's own end event then finds the zoom stopped, raises the board and
// starts the next zoom. The board window is painted after every step.
struct CTimeBarDriver
{
    IWispAnimation* bar = nullptr;
    RECT target = {};
    int rises = 0;
    std::vector<std::pair<int, int>> restarts;  // what Zoom back and Zoom in answered

    int OnFull(IWispBase*, int)
    {
        // The flag tells the two end events apart. After the zoom in it is still set, as the bar
        // stays zoomed; after the reset it is clear, and only then does the rise count.
        if (!(bar->GetRunningFlags() & wisp_ui::ANIM_RUNNING_ZOOM))
            ++rises;
        // Zoom back has to be asked first. At full length it is accepted and blocks the zoom in,
        // giving (1, 0); at the reset's end there is nothing to zoom back and the zoom in starts,
        // giving (0, 1).
        const int back = bar->Zoom(0, 0, nullptr, 0);
        const int in = bar->Zoom(1, 0, &target, 250);
        restarts.push_back({back, in});
        return 0;
    }
};

TEST_F(WispAnimationTest, TheTimeBarGrowsResetsAndGrowsAgainCycleAfterCycle)
{
    HWND board = CreateWindowExA(0, "WispAnimationTestHost", "", WS_POPUP, 0, 0, 770, 708, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(nullptr, board);
    CPixelCanvas canvas(770, 708);
    const auto paintBoard = [&] { SendMessageA(board, WM_PAINT, reinterpret_cast<WPARAM>(canvas.Dc()), 0); };
    IWispImage* progress = Image(292, 18, GREEN);
    CTimeBarDriver driver;
    driver.bar = m_factory->CreateAnimation();
    ASSERT_EQ(1, driver.bar->Create(board, 366, 659, 5, 18));
    wisp_ui::IWispString* sprite = m_factory->CreateString();
    // The bar's child is a string object whose text names the image by its id. The image is 292
    // wide, as long as the full bar.
    ASSERT_EQ(1, sprite->SetText("/p=%d/", progress->GetId()));
    ASSERT_EQ(1, driver.bar->AddChild(sprite->GetId(), 0, 0));
    wisp_ui::WispSetDelegate(driver.bar, wisp_ui::EVENT_ZOOMEND, 0, &driver, &CTimeBarDriver::OnFull);
    driver.target = RECT{366, 659, 366 + 292, 659 + 18};
    EXPECT_EQ(0, driver.bar->Zoom(0, 0, nullptr, 0)) << "nothing to zoom back yet";
    ASSERT_EQ(1, driver.bar->Zoom(1, 0, &driver.target, 250));

    const RECT start = {366, 659, 371, 677};
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        SCOPED_TRACE(testing::Message() << "cycle " << cycle);
        for (int step = 1; step <= 250; ++step)
        {
            Tick(3);
            paintBoard();
            // The delegate runs inside this call, so the zooms that OnFull asks for are in force
            // before the next tick. The returned list is of no use here, as the driver listens and
            // not the log.
            PumpEvents();
            if (step == 125)
            {
                // The bar grows by 292 - 5 = 287 pixels in 250 steps. At step 125 that is 143.5,
                // truncated to 143.
                EXPECT_TRUE(HasRect(driver.bar, {366, 659, 366 + 5 + 287 * 125 / 250, 677})) << "half way";
                EXPECT_EQ(2u * cycle, driver.restarts.size()) << "no end before the end";
            }
        }
        // The last step's paint raised the end: the bar was full and is reset.
        ASSERT_EQ(2u * cycle + 1, driver.restarts.size());
        EXPECT_EQ(std::make_pair(1, 0), driver.restarts.back()) << "reset, and the next zoom refused meanwhile";
        EXPECT_EQ(cycle, driver.rises) << "no rise while the zoom still ran";
        EXPECT_TRUE(HasRect(driver.bar, start)) << "back to its small size at once";
        // The reset ended at once, but its event needs a paint of its own, and that event starts
        // the zoom which the next cycle finds already running.
        paintBoard();
        PumpEvents();
        ASSERT_EQ(2u * cycle + 2, driver.restarts.size()) << "the reset's own end";
        EXPECT_EQ(std::make_pair(0, 1), driver.restarts.back()) << "nothing to reset, the next zoom accepted";
        EXPECT_EQ(cycle + 1, driver.rises);
        EXPECT_EQ(wisp_ui::ANIM_RUNNING_ZOOM, driver.bar->GetRunningFlags());
    }
    // At its full length the bar is drawn all the way.
    for (int step = 1; step < 250; ++step)
        Tick(3);
    Tick(3);
    canvas.FillPixels(0);
    InvalidateRect(board, nullptr, FALSE);
    paintBoard();
    EXPECT_EQ(0xFF00FF00u, canvas.PixelAt(366, 668) | 0xFF000000);
    // The last column of the bar; its right edge, 366 + 292, is exclusive and must still be black.
    EXPECT_EQ(0xFF00FF00u, canvas.PixelAt(366 + 291, 668) | 0xFF000000);
    EXPECT_EQ(0xFF000000u, canvas.PixelAt(366 + 292, 668) | 0xFF000000);
    // TearDown only knows the fixture's own host, so this window is destroyed here.
    DestroyWindow(board);
}

TEST_F(WispAnimationTest, AFadeTakesUpTo255Steps)
{
    IWispAnimation* animation = Picture(0, 0, 10, 10, WHITE);
    // The limit lies between the accepted 255 and the refused 300. A refused fade must leave the
    // running flags at 0 as well.
    EXPECT_EQ(0, animation->Fade(1, 300));
    EXPECT_EQ(0, animation->Fade(1, -1)) << "no step count below 0 either";
    EXPECT_EQ(0, animation->GetRunningFlags()) << "nothing changed";
    EXPECT_EQ(1, animation->Fade(0, 255));
}

TEST_F(WispAnimationTest, ZoomsInAndBackKeepingItsRectangleWithoutATarget)
{
    IWispAnimation* animation = Picture(30, 30, 20, 20, RED);
    Listen(animation, {wisp_ui::EVENT_ZOOMEND});
    EXPECT_EQ(0, animation->Zoom(0, 0, nullptr, 10)) << "not zoomed in";
    ASSERT_EQ(1, animation->Zoom(1, 0, nullptr, 10));
    EXPECT_EQ(0, animation->Zoom(1, 0, nullptr, 10)) << "already zoomed in";
    EXPECT_EQ(0, animation->FindChild(0, 1)->visible);
    // Ten steps of three ticks each.
    Tick(30);
    Paint();
    EXPECT_EQ(RED, At(30, 30)) << "the zoom's picture";
    EXPECT_EQ(RED, At(49, 49));
    EXPECT_EQ(std::vector<int>{wisp_ui::EVENT_ZOOMEND}, PumpEvents());
    // The end event does not clear the flag: being zoomed in counts as running until a zoom back
    // has ended.
    EXPECT_EQ(wisp_ui::ANIM_RUNNING_ZOOM, animation->GetRunningFlags()) << "stays zoomed";
    EXPECT_TRUE(HasRect(animation, {30, 30, 50, 50}));
    Paint();
    EXPECT_TRUE(PumpEvents().empty());

    ASSERT_EQ(1, animation->Zoom(0, 0, nullptr, 10));
    Tick(27);
    EXPECT_EQ(0, animation->FindChild(0, 1)->visible) << "nine steps of ten";
    Tick(3);
    // The child is visible again as soon as the last step is done; only the event still waits for
    // the paint.
    EXPECT_EQ(1, animation->FindChild(0, 1)->visible) << "shown again at the end";
    Paint();
    EXPECT_EQ(RED, At(30, 30));
    EXPECT_EQ(std::vector<int>{wisp_ui::EVENT_ZOOMEND}, PumpEvents());
    EXPECT_EQ(0, animation->GetRunningFlags());
    Paint();
    EXPECT_TRUE(PumpEvents().empty()) << "one end event for the zoom back";
    EXPECT_EQ(1, animation->Zoom(1, 0, nullptr, 0)) << "can zoom in again";
}

TEST_F(WispAnimationTest, ZoomsTowardsATargetRectangleAndBack)
{
    IWispAnimation* animation = Picture(10, 10, 40, 40, RED);
    Listen(animation, {wisp_ui::EVENT_ZOOMEND});
    RECT target = {60, 20, 140, 100};
    ASSERT_EQ(1, animation->Zoom(1, 0, &target, 4));
    Tick(6);
    // Six ticks are two of four steps, so every edge is at the middle: left (10 + 60) / 2 = 35,
    // right (50 + 140) / 2 = 95.
    EXPECT_TRUE(HasRect(animation, {35, 15, 95, 75})) << "half way";
    Tick(6);
    EXPECT_TRUE(HasRect(animation, target));
    Paint();
    EXPECT_EQ(RED, At(60, 20));
    EXPECT_EQ(RED, At(139, 99));
    EXPECT_EQ(0xFF000000u, At(59, 20));
    EXPECT_EQ(0xFF000000u, At(20, 20)) << "left its place";
    EXPECT_EQ(std::vector<int>{wisp_ui::EVENT_ZOOMEND}, PumpEvents());

    ASSERT_EQ(1, animation->Zoom(0, 0, nullptr, 4));
    Tick(3);
    // The distance covered is truncated, not the position: the left edge goes 50 / 4 = 12.5, cut
    // to 12, so 60 - 12 = 48, and the right edge goes 22 from 140 to 118.
    EXPECT_TRUE(HasRect(animation, {48, 18, 118, 88})) << "a quarter of the way back, truncated";
    Tick(9);
    EXPECT_TRUE(HasRect(animation, {10, 10, 50, 50}));
    Paint();
    EXPECT_EQ(RED, At(10, 10));
    EXPECT_EQ(RED, At(49, 49));
    EXPECT_EQ(0xFF000000u, At(60, 60));
    EXPECT_EQ(std::vector<int>{wisp_ui::EVENT_ZOOMEND}, PumpEvents());
}

TEST_F(WispAnimationTest, ZoomingTurnsThePictureAboutItsCentre)
{
    IWispAnimation* animation = Picture(50, 50, 40, 20, RED);
    ASSERT_EQ(1, animation->Zoom(1, 90, nullptr, 2));
    Tick(3);
    // A separate image of the same size, turned by the same 45 degrees, supplies the expected
    // width and height, so the test needs no rounding rule of its own.
    IWispImage* oracle = Image(40, 20, RED);
    oracle->Rotate(45, nullptr);
    // The centre of the 40 x 20 picture at (50, 50) is (70, 60) and has to stay there while the
    // size changes.
    const int left = 50 + 20 - oracle->GetWidth() / 2;
    const int top = 50 + 10 - oracle->GetHeight() / 2;
    EXPECT_TRUE(HasRect(animation, {left, top, left + oracle->GetWidth(), top + oracle->GetHeight()})) << "45 degrees";
    Tick(3);
    // After 90 degrees the picture is 20 x 40 about the centre (70, 60): 70 - 10 = 60 and 60 - 20
    // = 40. Pixel (70, 45) lies above the old rectangle and is now covered, while (55, 60) was
    // inside it and is now free.
    EXPECT_TRUE(HasRect(animation, {60, 40, 80, 80})) << "upright after 90 degrees";
    Paint();
    EXPECT_EQ(RED, At(70, 45));
    EXPECT_EQ(RED, At(70, 75));
    EXPECT_EQ(0xFF000000u, At(55, 60)) << "the corners turned away";
    EXPECT_EQ(0xFF000000u, At(85, 60));

    ASSERT_EQ(1, animation->Zoom(0, 0, nullptr, 2));
    Tick(6);
    EXPECT_TRUE(HasRect(animation, {50, 50, 90, 70})) << "turned back";
}

TEST_F(WispAnimationTest, ChildrenChangedWhileZoomedShowInTheZoomBack)
{
    IWispAnimation* animation = Picture(0, 0, 20, 10, RED);
    ASSERT_EQ(1, animation->Zoom(1, 0, nullptr, 1));
    Tick(3);
    IWispImage* green = Image(10, 10, GREEN);
    // The new child covers the right half, x 10 to 20, so (15, 5) tells whether the picture shown
    // is the old red one or a newer one.
    EXPECT_EQ(1, animation->AddChild(green->GetId(), 10, 0));
    EXPECT_EQ(0, animation->FindChild(1, 1)->visible) << "hidden like the others";
    Paint();
    EXPECT_EQ(RED, At(15, 5)) << "the zoom shows its picture until its next step";
    // The arguments say entry 0, taken as an index, with the red image released along with its
    // entry.
    EXPECT_EQ(1, animation->RemoveChild(0, 1, 1));
    ASSERT_EQ(1, animation->Zoom(0, 0, nullptr, 2));
    // One of two steps back is enough: by then the zoom's picture has to be built from the changed
    // children.
    Tick(3);
    Paint();
    EXPECT_EQ(GREEN, At(15, 5));
    EXPECT_EQ(0xFF000000u, At(5, 5)) << "the removed child left nothing behind";
}

TEST_F(WispAnimationTest, PauseAndResumeHoldTheZoom)
{
    IWispAnimation* animation = Picture(10, 10, 40, 40, RED);
    RECT target = {10, 10, 90, 90};
    ASSERT_EQ(1, animation->Zoom(1, 0, &target, 4));
    Tick(3);
    // Pause and resume answer 0 although they take effect, unlike Zoom, where 0 is a refusal.
    EXPECT_EQ(0, animation->PauseZoom());
    Tick(30);
    EXPECT_TRUE(HasRect(animation, {10, 10, 60, 60})) << "held after one step";
    EXPECT_EQ(0, animation->ResumeZoom());
    Tick(3);
    // The edge grows by 40 / 4 = 10 a step. Going from 60 to 70 shows that the zoom went on with
    // its second step and did not catch up on the 30 ticks it was held.
    EXPECT_TRUE(HasRect(animation, {10, 10, 70, 70}));
}

TEST_F(WispAnimationTest, FrameNumbersFollowThePlayClock)
{
    struct Case
    {
        const char* name;
        int pingPong;
        std::vector<int> frames;    // after each second; -1: stopped
    };
    // In ping-pong the last and the first frame are each shown for two seconds at the turn. Played
    // once, the animation stops one second after it reached frame 4.
    const Case cases[] = {
        {"ping-pong", 1, {0, 1, 2, 3, 4, 4, 3, 2, 1, 0, 0, 1}},
        {"once", 0, {0, 1, 2, 3, 4, -1}},
    };
    IWispImage* strip = Image(60, 40, RED);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        IWispAnimation* animation = Animation(0, 0, 20, 20);
        Listen(animation, {wisp_ui::EVENT_FRAMESEND});
        EXPECT_EQ(1, animation->SetFrames(strip, 5, 1, 20, 20));
        EXPECT_EQ(5, animation->GetFrameCount());
        EXPECT_EQ(1.0f, animation->GetSecsPerFrame());
        EXPECT_EQ(1, animation->SetPingPong(c.pingPong));
        EXPECT_EQ(1, animation->Play());
        EXPECT_EQ(wisp_ui::ANIM_RUNNING_FRAMES, animation->GetRunningFlags());
        // The half second passed here must not count, or the frame numbers below would change half
        // a second too early.
        animation->Advance(0.5f);   // the first call starts the clock
        for (size_t second = 0; second < c.frames.size(); ++second)
        {
            if (second > 0)
                animation->Advance(1.0f);
            if (c.frames[second] < 0)
                EXPECT_EQ(0, animation->IsPlaying()) << "second " << second;
            else
                EXPECT_EQ(c.frames[second], animation->GetFrame()) << "second " << second;
        }
        Paint();
        // Ping-pong has no end, so no event may come; playing once raises the event with the paint
        // after it stopped.
        const std::vector<int> ended = c.pingPong ? std::vector<int>{} : std::vector<int>{wisp_ui::EVENT_FRAMESEND};
        EXPECT_EQ(ended, PumpEvents());
        m_factory->ReleaseObject(animation);
    }
}

TEST_F(WispAnimationTest, TheFrameClockRunsOnTheTickAndFramesCountFromEitherEnd)
{
    IWispAnimation* animation = Animation(0, 0, 20, 20);
    animation->SetFrames(Image(60, 40, RED), 5, 50, 20, 20);
    // A negative number counts from the end, so -1 is frame 4 of five. Numbers past the end wrap:
    // 7 is 7 - 5 = 2.
    EXPECT_EQ(1, animation->SetFrame(-1));
    EXPECT_EQ(4, animation->GetFrame());
    EXPECT_EQ(1, animation->SetFrame(7));
    EXPECT_EQ(2, animation->GetFrame());
    EXPECT_EQ(1, animation->SetFps(4.0f));
    EXPECT_EQ(0.25f, animation->GetSecsPerFrame());

    animation->SetFps(50.0f);
    animation->Play();
    EXPECT_EQ(0, animation->GetFrame());
    // Two ticks make one firing of the frame clock, worth 0.02 seconds, which is exactly one frame
    // at 50 a second.
    Tick(2);
    EXPECT_EQ(0, animation->GetFrame()) << "the first firing starts the clock";
    Tick(2);
    EXPECT_EQ(1, animation->GetFrame()) << "0.02 seconds a firing";
    EXPECT_EQ(1, animation->Stop());
    Tick(4);
    EXPECT_EQ(1, animation->GetFrame());
    // Resume goes on from the frame where Stop left it, and its first firing already counts. Play,
    // by contrast, went back to frame 0 and used its first firing to start the clock.
    EXPECT_EQ(1, animation->Resume());
    Tick(2);
    EXPECT_EQ(2, animation->GetFrame());
    EXPECT_EQ(1, animation->SetFps(-5.0f));
    animation->Advance(1.0f);
    EXPECT_EQ(2, animation->GetFrame()) << "a negative rate never moves on";
}

TEST_F(WispAnimationTest, TheFrameShownIsItsClipOfTheStrip)
{
    // Three columns and two rows of 20 x 20, each of its own colour.
    IWispImage* strip = Image(60, 40, 0);
    const COLORREF colours[6] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                                 RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 0, 255)};
    for (int cell = 0; cell < 6; ++cell)
    {
        HBRUSH brush = CreateSolidBrush(colours[cell]);
        // Cells are numbered along the rows: cell 4 is column 4 % 3 = 1 and row 4 / 3 = 1, so its
        // corner is (20, 20).
        RECT area = {cell % 3 * 20, cell / 3 * 20, cell % 3 * 20 + 20, cell / 3 * 20 + 20};
        FillRect(strip->GetDC(), &area, brush);
        DeleteObject(brush);
    }
    IWispAnimation* animation = Animation(50, 50, 20, 20);
    Listen(animation, {wisp_ui::EVENT_FRAMESEND});
    animation->SetFrames(strip, 5, 1, 20, 20);
    EXPECT_EQ(1, animation->GetChildCount()) << "the frame is the only child";
    Paint();
    // At of the canvas is compared with COLORREF values here, whose byte order differs from the
    // DWORD colours used with the fixture's At.
    EXPECT_EQ(colours[0], m_canvas.At(50, 50));
    animation->SetFrame(2);
    Paint();
    EXPECT_EQ(colours[2], m_canvas.At(50, 50)) << "frame 2 is (40, 0, 60, 20)";
    animation->SetFrame(4);
    // Changing the frame replaces the child instead of adding another one.
    EXPECT_EQ(1, animation->GetChildCount());
    Paint();
    EXPECT_EQ(colours[4], m_canvas.At(50, 50)) << "frame 4 is (20, 20, 40, 40)";
    EXPECT_EQ(colours[4], m_canvas.At(69, 69));
    EXPECT_EQ(RGB(0, 0, 0), m_canvas.At(70, 69));

    animation->Play();
    animation->Stop();
    EXPECT_EQ(0, animation->GetChildCount()) << "stopping takes the frame away";
    Paint();
    EXPECT_EQ(RGB(0, 0, 0), m_canvas.At(50, 50));
    EXPECT_EQ(std::vector<int>{wisp_ui::EVENT_FRAMESEND}, PumpEvents());
}

TEST_F(WispAnimationTest, TheMouseInsideItsRectangleRaisesEvents)
{
    IWispAnimation* animation = Picture(10, 10, 40, 40, RED);
    Listen(animation, {wisp_ui::EVENT_MOUSEENTER, wisp_ui::EVENT_MOUSEMOVE, wisp_ui::EVENT_MOUSELEAVE});
    Paint();    // the paint learns where it is visible
    struct Step
    {
        UINT message;
        int x;
        int y;
        std::vector<int> events;
    };
    // The rows depend on their order, as each starts from where the mouse was before. The first
    // move inside raises only the enter event, and moves after it the move event. The edge x = 50
    // is already outside, and a second leave raises nothing.
    const Step steps[] = {
        {WM_MOUSEMOVE, 5, 5, {}},
        {WM_MOUSEMOVE, 20, 20, {wisp_ui::EVENT_MOUSEENTER}},
        {WM_MOUSEMOVE, 49, 49, {wisp_ui::EVENT_MOUSEMOVE}},
        {WM_MOUSEMOVE, 50, 30, {wisp_ui::EVENT_MOUSELEAVE}},
        {WM_MOUSEMOVE, 60, 60, {}},
        {WM_MOUSEMOVE, 10, 10, {wisp_ui::EVENT_MOUSEENTER}},
        {WM_MOUSELEAVE, 0, 0, {wisp_ui::EVENT_MOUSELEAVE}},
        {WM_MOUSELEAVE, 0, 0, {}},
    };
    for (const Step& step : steps)
    {
        SendMessageA(m_hHost, step.message, 0, MAKELPARAM(step.x, step.y));
        EXPECT_EQ(step.events, PumpEvents()) << std::hex << step.message << std::dec << " at " << step.x << ","
                                             << step.y;
    }
}

TEST_F(WispAnimationTest, AButtonPressedInsideIsAClickThatTheHostDoesNotSee)
{
    IWispAnimation* animation = Picture(10, 10, 40, 40, RED);
    Listen(animation, {wisp_ui::EVENT_CLICK, wisp_ui::EVENT_RCLICK});
    Paint();
    struct Case
    {
        UINT message;
        int x;
        int event;      // 0: none, the host gets the press
    };
    // The y is 30 throughout, inside the rectangle from 10 to 50, so x alone decides: 30 hits and
    // 60 misses. A press ends up either as an event or in the host's list, not in both.
    const Case cases[] = {
        {WM_LBUTTONDOWN, 30, wisp_ui::EVENT_CLICK},
        {WM_LBUTTONDOWN, 60, 0},
        {WM_RBUTTONDOWN, 30, wisp_ui::EVENT_RCLICK},
        {WM_RBUTTONDOWN, 60, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.message << std::dec << " at x " << c.x);
        g_hostMessages.clear();
        SendMessageA(m_hHost, c.message, 0, MAKELPARAM(c.x, 30));
        const std::vector<int> events = PumpEvents();
        if (c.event)
        {
            EXPECT_EQ(std::vector<int>{c.event}, events);
            EXPECT_TRUE(g_hostMessages.empty());
        }
        else
        {
            EXPECT_TRUE(events.empty());
            EXPECT_EQ(std::vector<UINT>{c.message}, g_hostMessages);
        }
    }
}

TEST_F(WispAnimationTest, TheDrawGateLetsOneDrawThroughUntilReopened)
{
    IWispAnimation* animation = Picture(0, 0, 10, 10, RED);
    Listen(animation, {wisp_ui::EVENT_MOVEEND});
    // A move without steps leaves an end event waiting for the next draw, which shows below that a
    // direct Draw raises it just as a paint does.
    animation->MoveTo(5, 5, 0, 0);
    m_canvas.FillPixels(0);
    EXPECT_NE(0, animation->Draw(m_canvas.Dc()));
    EXPECT_EQ(RED, At(5, 5));
    EXPECT_EQ(0, animation->GetValue());
    EXPECT_EQ(std::vector<int>{wisp_ui::EVENT_MOVEEND}, PumpEvents()) << "end events go with the draw";
    // Cleared so that the refused draw can be told from the picture drawn before. Calling Draw
    // directly leaves the gate closed, whereas after a paint through the host it is open again.
    m_canvas.FillPixels(0);
    EXPECT_EQ(0, animation->Draw(m_canvas.Dc())) << "closed";
    EXPECT_EQ(0xFF000000u, At(5, 5));
    animation->SetValue(1);
    EXPECT_NE(0, animation->Draw(m_canvas.Dc()));
    EXPECT_EQ(RED, At(5, 5));
}

TEST_F(WispAnimationTest, ContainerOperationsReachThePaint)
{
    IWispAnimation* animation = Animation(0, 0, 30, 30);
    IWispImage* red = Image(10, 10, RED);
    IWispImage* green = Image(10, 10, GREEN);
    EXPECT_EQ(1, animation->AddChild(red->GetId(), 3, 4));
    EXPECT_EQ(1, animation->AddChild(green->GetId(), 15, 0));
    EXPECT_EQ(0, animation->AddChild(12345, 0, 0)) << "not an object";
    EXPECT_EQ(2, animation->GetChildCount());
    const ChildEntry first = animation->GetChildEntry(0);
    EXPECT_EQ(red->GetId(), first.item);
    EXPECT_EQ(3, first.x);
    EXPECT_EQ(4, first.y);
    EXPECT_EQ(1, first.visible);
    // One index below and one past the end: with two children the valid ones are 0 and 1. The
    // answer is an entry with item 0.
    for (int outside : {-1, 2})
    {
        const ChildEntry none = animation->GetChildEntry(outside);
        EXPECT_EQ(0, none.item) << "index " << outside;
    }
    EXPECT_EQ(green->GetId(), animation->FindChild(green->GetId(), 0)->item);

    EXPECT_EQ(1, animation->SetChild(red->GetId(), 0, 20, 1, 0));
    // Hides entry 1, the green image, while the red one moved by the line above stays visible.
    EXPECT_EQ(1, animation->SetChildVisible(0, 1, 1, 1));
    Paint();
    EXPECT_EQ(RED, At(0, 20));
    EXPECT_EQ(0xFF000000u, At(3, 4)) << "moved";
    EXPECT_EQ(0xFF000000u, At(15, 0)) << "hidden";

    // The last argument releases the image together with its entry; the 0 given to RemoveAll below
    // keeps the green one alive.
    EXPECT_EQ(1, animation->RemoveChild(red->GetId(), 0, 1));
    EXPECT_EQ(0, m_factory->IsValidObject(red)) << "released with its entry";
    EXPECT_EQ(1, animation->RemoveAll(0));
    EXPECT_EQ(0, animation->GetChildCount());
    EXPECT_EQ(1, m_factory->IsValidObject(green)) << "removed, kept";
}

TEST_F(WispAnimationTest, DestroyFreesEverythingButTheFrameSettings)
{
    IWispAnimation* animation = Animation(0, 0, 20, 20);
    animation->SetFrames(Image(40, 20, RED), 2, 10, 20, 20);
    IWispImage* child = Image(20, 20, GREEN);
    animation->AddChild(child->GetId(), 0, 0);
    Listen(animation, {wisp_ui::EVENT_MOVEEND, wisp_ui::EVENT_CLICK});
    animation->MoveTo(50, 0, 10, 1);
    // One step of the ten-step move takes the animation 50 / 10 = 5 pixels to the right, so the
    // click at (6, 5) falls inside it.
    Tick();
    animation->Zoom(1, 0, nullptr, 10);
    animation->Fade(0, 10);
    Paint();
    // Closed here so that the 1 read after Destroy proves that the gate was reset.
    animation->SetValue(0);
    // The click's event is posted but not yet delivered when Destroy runs, and it must not arrive
    // afterwards.
    SendMessageA(m_hHost, WM_LBUTTONDOWN, 0, MAKELPARAM(6, 5));

    animation->Destroy();
    EXPECT_EQ(0, animation->IsCreated());
    EXPECT_EQ(nullptr, animation->GetRect());
    EXPECT_EQ(0, m_factory->IsValidObject(child)) << "released with the paint";
    EXPECT_EQ(1, animation->GetValue());
    EXPECT_EQ(2, animation->GetFrameCount());
    EXPECT_TRUE(PumpEvents().empty()) << "delegates are gone";
    Paint();
    EXPECT_EQ(0xFF000000u, At(6, 5)) << "detached from the host";

    ASSERT_EQ(1, animation->Create(m_hHost, 0, 0, 10, 10));
    // Enough ticks for the nine steps left of the old move; a timer still running would push the
    // new rectangle away from (0, 0).
    Tick(10);
    EXPECT_TRUE(HasRect(animation, {0, 0, 10, 10})) << "no timer of the old life runs";
    EXPECT_EQ(0, animation->GetRunningFlags());
}

TEST_F(WispAnimationTest, ReleasedByTheFactoryOrWithItsHostWindow)
{
    IWispAnimation* released = Picture(0, 0, 20, 20, RED);
    IWispImage* child = Image(4, 4, GREEN);
    released->AddChild(child->GetId(), 0, 0);
    Listen(released, {wisp_ui::EVENT_MOVEEND});
    released->MoveTo(5, 5, 0, 0);
    // This paint posts the end event of the move. It is left in the queue on purpose, so that the
    // release comes before its delivery.
    Paint();
    EXPECT_NE(0, m_factory->ReleaseObject(released));
    EXPECT_EQ(0, m_factory->IsValidObject(child));
    EXPECT_TRUE(PumpEvents().empty()) << "an event posted before the release is dropped";
    Paint();
    EXPECT_EQ(0xFF000000u, At(10, 10));

    IWispAnimation* hosted = Picture(0, 0, 20, 20, RED);
    // Destroying the host releases the animations created on it, so a pointer kept past this may
    // only be asked about through IsValidObject.
    DestroyWindow(m_hHost);
    EXPECT_EQ(0, m_factory->IsValidObject(hosted)) << "released with the window";
}
}
