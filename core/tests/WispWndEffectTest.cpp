// The window effect, in a program that is the library's host: its own
// GetWindowRect and GetClientRect go through the library's hooks. Time is
// stepped through the effect's timers; events arrive through the message pump.
#include "WispWndEffect.h"

#include "WispFactory.h"
#include "WispPaintHooks.h"
#include "WispTestObjects.h"
#include "WispTimerList.h"

#include <PixelCanvas.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{
using wisp_ui::IWispBase;
using wisp_ui::IWispImage;

const char HOST_CLASS[] = "WispWndEffectTestHost";

struct HostMessage
{
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Filled by HostWndProc for every host window alike, so a test with several windows has to filter
// on the window member. SetUp empties it for each test.
std::vector<HostMessage> g_hostMessages;

// The host paints like the game's windows (BeginPaint, fill, EndPaint) in the
// colour kept in its user data (colour + 1; 0 paints nothing). Caption
// presses and system commands are recorded and end there: the system's modal
// drag loop has no mouse to follow here.
LRESULT CALLBACK HostWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_PAINT:
    {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        const LONG_PTR colour = GetWindowLongPtrA(window, GWLP_USERDATA);
        if (colour)
        {
            RECT client;
            // This call goes through the library's hook. For a per-pixel window it therefore
            // yields the whole window rather than the area inside the frame.
            GetClientRect(window, &client);
            HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(colour - 1));
            FillRect(dc, &client, brush);
            DeleteObject(brush);
        }
        EndPaint(window, &paint);
        return 0;
    }
    case WM_NCLBUTTONDOWN:
    case WM_LBUTTONDOWN:
    case WM_SYSCOMMAND:
        g_hostMessages.push_back(HostMessage{window, message, wParam, lParam});
        // A client press still gets the default handling after it is recorded. Caption presses and
        // system commands return 0 here, which keeps the system's modal loop from starting and
        // blocking the test.
        return message == WM_LBUTTONDOWN ? DefWindowProcA(window, message, wParam, lParam) : 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Handles what is queued and returns as soon as the queue is empty. Events of the effect are
// delivered this way, so the tests call it before they count events; without it a count would
// still show the old state.
void Pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

// A fresh call of the program's own (imported, hence hooked) functions.
__attribute__((noinline)) RECT ProgramsWindowRect(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

__attribute__((noinline)) RECT ProgramsClientRect(HWND window)
{
    RECT rect = {};
    GetClientRect(window, &rect);
    return rect;
}

// Asks the system directly, past the library's hook, so a test can tell where a window really is
// from what the program is told.
RECT RealRect(HWND window)
{
    RECT rect = {};
    CWispPaintHooks::RealGetWindowRect(window, &rect);
    return rect;
}

std::string Describe(const RECT& rect)
{
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" + std::to_string(rect.right) +
           "," + std::to_string(rect.bottom) + ")";
}

::testing::AssertionResult SameRect(const RECT& expected, const RECT& actual)
{
    if (EqualRect(&expected, &actual))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << Describe(expected) << ", got " << Describe(actual);
}

// n / d rounded half away from zero, d > 0.
LONG RoundedQuotient(int n, int d)
{
    // Integer division cuts toward 0, so half of d is added to the magnitude and the sign is put
    // back afterwards. For example, 5 / 2 gives (5 + 1) / 2 = 3, and -5 / 2 gives -3 where plain
    // division would give -2.
    return n < 0 ? -((-n + d / 2) / d) : (n + d / 2) / d;
}

// Takes a size instead of the far corner; right and bottom lie one past the last pixel, as in the
// rectangles the system returns.
RECT At(int x, int y, int width, int height)
{
    return RECT{x, y, x + width, y + height};
}

struct LayeredState
{
    BOOL read = FALSE;
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
};

// The call fails for a window whose picture comes from UpdateLayeredWindow, so read stays FALSE
// there. The tests use that to tell the two kinds of layered window apart.
LayeredState ReadLayered(HWND window)
{
    LayeredState state;
    state.read = GetLayeredWindowAttributes(window, &state.key, &state.alpha, &state.flags);
    return state;
}

class CEventListener
{
public:
    // Registered with the event as its parameter.
    int OnEvent(IWispBase*, int event)
    {
        events.push_back(event);
        return 0;
    }
    int Count(int event) const
    {
        int n = 0;
        for (int each : events)
            n += each == event;
        return n;
    }
    void Listen(IWispBase* object, std::initializer_list<int> which)
    {
        // The event number is passed twice: once as the event to listen for and once as the
        // parameter that comes back to OnEvent. One handler serves them all and needs the
        // parameter to tell them apart.
        for (int event : which)
            wisp_ui::WispSetDelegate(object, event, event, this, &CEventListener::OnEvent);
    }

    std::vector<int> events;
};

// An animation that only claims its rectangle, so that the paint hook
// composes there without covering what the window and the effect drew.
class CBoundsOnly : public CTestControl
{
public:
    explicit CBoundsOnly(const RECT& rect) : CTestControl(wisp_ui::OBJTYPE_ANIMATION, rect, 0) {}
    int Draw(HDC) override { return 1; }
};

class WispWndEffectFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, GetWispUI());
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = HostWndProc;
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.lpszClassName = HOST_CLASS;
        RegisterClassA(&windowClass);
        g_hostMessages.clear();
    }
    // Objects are released first, while their windows and the listener they report to still exist.
    // Some tests destroy a window themselves, hence the IsWindow check. The last Pump clears what
    // is still queued, so that it does not reach the next test.
    void TearDown() override
    {
        CWispUI::Instance().ReleaseAll();
        for (HWND window : m_windows)
        {
            if (IsWindow(window))
                DestroyWindow(window);
        }
        Pump();
    }

    // A frameless popup unless a style is given; colour -1 paints nothing.
    HWND NewHost(RECT rect, COLORREF colour = CLR_INVALID, DWORD style = WS_POPUP | WS_VISIBLE, DWORD exStyle = 0)
    {
        HWND window = CreateWindowExA(exStyle, HOST_CLASS, "", style, rect.left, rect.top, rect.right - rect.left,
                                      rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
        // The colour is widened before 1 is added, so black is stored as 1 and stays distinct from
        // 0, which means paint nothing. It is set after the window exists; a paint before this
        // line fills nothing.
        SetWindowLongPtrA(window, GWLP_USERDATA, colour == CLR_INVALID ? 0 : static_cast<LONG_PTR>(colour) + 1);
        m_windows.push_back(window);
        return window;
    }
    static CWispWndEffect* NewEffect()
    {
        // The factory hands out an interface, while the tests need the class itself for its
        // timers, move table, surface and helper windows.
        return dynamic_cast<CWispWndEffect*>(CWispUI::Instance().CreateWndEffect());
    }
    // With perPixel 1 the effect keeps a surface of its own for the window's picture; with 0 the
    // window paints as usual and constant attributes apply. All five events go to the fixture's
    // one listener, so counts add up over several effects in a test.
    CWispWndEffect* AttachedEffect(HWND host, int perPixel)
    {
        CWispWndEffect* effect = NewEffect();
        EXPECT_EQ(1, effect->Attach(host, perPixel));
        m_listener.Listen(effect, {wisp_ui::EVENT_FADEEND, wisp_ui::EVENT_MOVEEND, wisp_ui::EVENT_ZOOMEND,
                                   wisp_ui::EVENT_MOUSEENTER, wisp_ui::EVENT_MOUSELEAVE});
        return effect;
    }
    static IWispImage* NewImage(int width, int height, DWORD pixel)
    {
        IWispImage* image = CWispUI::Instance().CreateImage();
        image->Create(width, height, pixel, 1);
        return image;
    }
    // Library ticks of 10 units each: an interval of 20 fires every second one.
    static void Ticks(CWispWndEffect* effect, int n)
    {
        for (int i = 0; i < n; ++i)
            effect->Tick();
    }

    std::vector<HWND> m_windows;
    CEventListener m_listener;
};

// ---------------------------------------------------------------------------
// The layered window

class WispWndEffectTest : public WispWndEffectFixture
{
};

// Both cases run the same steps and differ only in the end: the layered style must go if the
// effect added it and stay if the window had it before. That is why the original style has to be
// remembered at Attach.
TEST_F(WispWndEffectTest, AttachLayersTheWindowAndDestroyPutsItsStyleBack)
{
    struct Case
    {
        const char* name;
        DWORD exStyle;
        bool layeredAfter;
    } cases[] = {
        {"plain window", 0, false},
        {"window layered before", WS_EX_LAYERED, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HWND host = NewHost(At(40, 40, 80, 60), RGB(0, 0, 255), WS_POPUP | WS_VISIBLE, c.exStyle);
        CWispWndEffect* effect = NewEffect();
        EXPECT_EQ(0, effect->IsCreated());
        // Before Attach there is no window to act on, and the request is refused with 0.
        EXPECT_EQ(0, effect->FadeShow(0, 0, 0)) << "not attached";
        ASSERT_EQ(1, effect->Attach(host, 0));
        EXPECT_EQ(1, effect->IsCreated());
        EXPECT_EQ(wisp_ui::OBJTYPE_WNDEFFECT, effect->GetType());
        EXPECT_EQ(host, effect->GetHwnd());
        EXPECT_EQ(effect, CWispUI::Instance().GetWindowEffect(host));
        EXPECT_TRUE(GetWindowLongA(host, GWL_EXSTYLE) & WS_EX_LAYERED);
        const LayeredState layered = ReadLayered(host);
        EXPECT_TRUE(layered.read);
        EXPECT_EQ(255, layered.alpha);
        EXPECT_EQ(static_cast<DWORD>(LWA_ALPHA), layered.flags);

        // The second effect is refused three times: for a window that already has one, for a null
        // handle and for a value that is no window. The first effect must stay in place through
        // all of them.
        CWispWndEffect* second = NewEffect();
        EXPECT_EQ(0, second->Attach(host, 0)) << "one effect per window";
        EXPECT_EQ(0, second->Attach(nullptr, 0));
        EXPECT_EQ(0, second->Attach(reinterpret_cast<HWND>(0x7654), 0));

        effect->Destroy();
        EXPECT_EQ(0, effect->IsCreated());
        EXPECT_EQ(nullptr, effect->GetHwnd());
        EXPECT_EQ(nullptr, CWispUI::Instance().GetWindowEffect(host));
        EXPECT_EQ(c.layeredAfter, (GetWindowLongA(host, GWL_EXSTYLE) & WS_EX_LAYERED) != 0);
    }
}

// The values are read back from the system and not from the effect, so they show what the window
// really got. The key is compared only where its flag is set, because without the flag it has no
// meaning.
TEST_F(WispWndEffectTest, LayeredAttributesReadBackAsSet)
{
    HWND host = NewHost(At(40, 40, 80, 60), RGB(0, 0, 255));
    CWispWndEffect* effect = AttachedEffect(host, 0);
    struct Case
    {
        const char* name;
        COLORREF key;
        int alpha;
        DWORD flags;
    } cases[] = {
        {"alpha only", 0, 40, LWA_ALPHA},
        {"key and alpha", RGB(1, 2, 3), 128, LWA_ALPHA | LWA_COLORKEY},
        {"opaque again", 0, 255, LWA_ALPHA},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(1, effect->SetLayeredAttributes(c.key, c.alpha, static_cast<int>(c.flags)));
        const LayeredState layered = ReadLayered(host);
        ASSERT_TRUE(layered.read);
        EXPECT_EQ(c.alpha, layered.alpha);
        EXPECT_EQ(c.flags, layered.flags);
        if (c.flags & LWA_COLORKEY)
        {
            EXPECT_EQ(c.key, layered.key);
        }
    }

    CLayeredWindowHelperST helper;
    // Percentages become alpha as percent * 255 / 100 cut to a whole number: 50 gives 127.5 and so
    // 127. Above 100 the result stays at 255.
    const struct
    {
        int percent;
        int alpha;
    } percents[] = {{50, 127}, {100, 255}, {150, 255}, {0, 0}};
    for (const auto& p : percents)
    {
        EXPECT_TRUE(helper.SetOpacityPercent(host, p.percent));
        EXPECT_EQ(p.alpha, ReadLayered(host).alpha) << p.percent << "%";
    }
}

TEST_F(WispWndEffectTest, APerPixelWindowTakesTheImagesSizeAndShapeAndReportsItsRectangle)
{
    // A frame makes the real client area smaller than the window.
    HWND host = NewHost(At(50, 60, 200, 150), CLR_INVALID, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    CWispWndEffect* effect = AttachedEffect(host, 1);
    ASSERT_TRUE(effect->HasSurface());
    IWispImage* image = NewImage(120, 80, 0x80FF0000);
    // The two pixels break up the uniform image. A surface that was merely filled with one colour,
    // or that lost the alpha, would fail the comparison below.
    image->SetPixel(3, 4, 0);               // a hole
    image->SetPixel(10, 20, 0xFF00FF00);

    ASSERT_EQ(1, effect->SetBackgroundImage(image, CLR_INVALID));
    EXPECT_TRUE(SameRect(At(50, 60, 120, 80), RealRect(host))) << "the image's size, the position kept";
    const CDibSurface& surface = effect->GetSurface();
    ASSERT_EQ(120, surface.GetWidth());
    ASSERT_EQ(80, surface.GetHeight());
    // GDI may still hold drawing calls back. They have to be finished before the surface's memory
    // is read directly, or the loop could compare old pixels.
    GdiFlush();
    const DWORD* shown = surface.GetPixels();
    const DWORD* bits = image->GetBits();
    int differing = 0;
    for (int i = 0; i < 120 * 80; ++i)
        differing += shown[i] != bits[i];
    EXPECT_EQ(0, differing) << "the surface holds the picture, alpha included";
    EXPECT_FALSE(ReadLayered(host).read) << "shown by UpdateLayeredWindow, without constant attributes";

    EXPECT_TRUE(SameRect(At(50, 60, 120, 80), ProgramsWindowRect(host)));
    EXPECT_TRUE(SameRect(At(0, 0, 120, 80), ProgramsClientRect(host))) << "the whole window is client";
    RECT realClient = {};
    CWispPaintHooks::RealGetClientRect(host, &realClient);
    EXPECT_LT(realClient.bottom, 80) << "the real client area is inside the frame";

    // The effect is not called for this move or the resize after it; it has to notice both from
    // the host's own messages and keep the reported rectangle and the surface in step.
    SetWindowPos(host, nullptr, 70, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(SameRect(At(70, 90, 120, 80), ProgramsWindowRect(host))) << "kept up to date on a move";
    SetWindowPos(host, nullptr, 0, 0, 160, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(SameRect(At(70, 90, 160, 100), ProgramsWindowRect(host))) << "and on a resize";
    EXPECT_EQ(160, effect->GetSurface().GetWidth());

    effect->Destroy();
    // With the effect gone, the hook must give the system's own rectangle again.
    EXPECT_TRUE(SameRect(RealRect(host), ProgramsWindowRect(host)));
}

// The same call is tested on both kinds of window. A per-pixel window gets the colour in its
// surface, with the alpha from the top byte; an ordinary one gets it when its background is
// erased.
TEST_F(WispWndEffectTest, TheBackgroundColourFillsTheSurfaceOrTheErasedArea)
{
    HWND perPixelHost = NewHost(At(40, 40, 30, 20));
    CWispWndEffect* perPixel = AttachedEffect(perPixelHost, 1);
    EXPECT_EQ(1, perPixel->SetBackgroundColor(static_cast<int>(0x80FF0000)));
    EXPECT_TRUE(perPixel->GetFlags() & wisp_ui::WNDEFFECT_BACKCOLOR);
    // Makes the pending paint happen now, so the surface holds the colour before its pixels are
    // read.
    UpdateWindow(perPixelHost);
    GdiFlush();
    // Red 255 at alpha 128 is stored as 127, which is 255 * 128 / 256 without the fraction,
    // because a layered window needs its colours already multiplied by their alpha.
    EXPECT_EQ(0x807F0000u, perPixel->GetSurface().GetPixels()[5]) << "premultiplied";

    HWND host = NewHost(At(80, 40, 30, 20));
    CWispWndEffect* effect = AttachedEffect(host, 0);
    effect->SetBackgroundColor(RGB(0, 0, 255));
    RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);    // the area: its client rectangle
    CPixelCanvas canvas(30, 20);
    // White first, so blue at (29, 19), the last pixel of the 30 by 20 canvas, proves that the
    // erase covered the whole area.
    canvas.Fill(RGB(255, 255, 255));
    EXPECT_EQ(0, SendMessageA(host, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.Dc()), 0)) << "swallowed";
    EXPECT_EQ(RGB(0, 0, 255), canvas.At(29, 19));
}

// ---------------------------------------------------------------------------
// Fades

TEST_F(WispWndEffectTest, FadeShowRaisesAlphaBySteps)
{
    // Created without WS_VISIBLE, since showing a visible window is refused, as the last check
    // confirms.
    HWND host = NewHost(At(40, 40, 50, 50), RGB(0, 128, 0), WS_POPUP);
    CWispWndEffect* effect = AttachedEffect(host, 0);
    ASSERT_EQ(1, effect->FadeShow(1, 0, 0));
    // A step argument of 0 gives steps of 35. Seven of them reach 245, and the eighth would be 280
    // and stops at 255. Each step takes two ticks, and the timer must still be set before every
    // one and be gone after the last.
    const int expected[] = {35, 70, 105, 140, 175, 210, 245, 255};
    for (int alpha : expected)
    {
        EXPECT_TRUE(effect->IsTimerSet(CWispWndEffect::TIMER_FADE));
        Ticks(effect, 2);
        EXPECT_TRUE(IsWindowVisible(host));
        EXPECT_EQ(alpha, ReadLayered(host).alpha);
    }
    EXPECT_FALSE(effect->IsTimerSet(CWispWndEffect::TIMER_FADE));
    EXPECT_NE(host, GetActiveWindow()) << "shown without activation";
    Pump();
    EXPECT_EQ(1, m_listener.Count(wisp_ui::EVENT_FADEEND));
    EXPECT_EQ(0, effect->FadeShow(1, 0, 0)) << "visible already";
}

TEST_F(WispWndEffectTest, AFadeTurnsBackWhenAskedTheOtherWay)
{
    HWND host = NewHost(At(40, 40, 50, 50), RGB(0, 128, 0), WS_POPUP);
    CWispWndEffect* effect = AttachedEffect(host, 0);
    // The sign of the step does not matter: -50 still raises alpha, and six ticks make three steps
    // to 150. The opposite request then takes over from 150 with a step of 0, which keeps the
    // running 50, so alpha goes to 100, 50 and 0.
    ASSERT_EQ(1, effect->FadeShow(1, 0, -50));
    Ticks(effect, 6);
    EXPECT_EQ(150, ReadLayered(host).alpha);
    EXPECT_EQ(1, effect->FadeShow(0, 0, 0));
    const int expected[] = {100, 50};
    for (int alpha : expected)
    {
        Ticks(effect, 2);
        EXPECT_EQ(alpha, ReadLayered(host).alpha);
    }
    Ticks(effect, 2);
    EXPECT_FALSE(IsWindowVisible(host)) << "hidden at alpha 0";
    EXPECT_FALSE(effect->IsTimerSet(CWispWndEffect::TIMER_FADE));
    Pump();
    // The two requests count as one fade that changed direction, so one end event comes, after the
    // window is hidden.
    EXPECT_EQ(1, m_listener.Count(wisp_ui::EVENT_FADEEND));
}

// ---------------------------------------------------------------------------
// Smooth moves

TEST_F(WispWndEffectTest, MoveSmoothStepsThroughItsTableToTheExactEnd)
{
    struct Case
    {
        const char* name;
        int linear;
        int x;
        int y;
        int dx;
        int dy;
    } cases[] = {
        // Halves of a pixel on both sides of 0: rounded away from it.
        {"slowing down", 0, 100, -300, 392, 392},
        {"linear", 1, 100, 200, 56, -28},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The listener is shared by both cases, so the first one's end event would otherwise be
        // counted again in the second.
        m_listener.events.clear();
        HWND host = NewHost(At(c.x, c.y, 50, 40), RGB(0, 0, 255));
        CWispWndEffect* effect = AttachedEffect(host, 0);
        const RECT end = At(c.x + c.dx, c.y + c.dy, 50, 40);
        ASSERT_EQ(1, effect->MoveSmooth(end.left, end.top, c.linear));
        EXPECT_NE(0u, effect->GetMoveTimer()) << "the system's timer";
        for (int i = 0; i < CWispWndEffect::MOVE_STEPS; ++i)
        {
            // Covered after step i: (i + 1) / 28, or 1 - (27 - i)^2 / 784 of the way.
            const int covered = c.linear ? (i + 1) * 28 : 784 - (27 - i) * (27 - i);
            // For the slowing move at i = 0, covered is 784 - 27 * 27 = 55, and 392 * 55 / 784 =
            // 27.5. Left is 127.5 and becomes 128, top is -272.5 and becomes -273. The linear move
            // goes exactly 2 pixels right and 1 up each step.
            const LONG left = RoundedQuotient(c.x * 784 + c.dx * covered, 784);
            const LONG top = RoundedQuotient(c.y * 784 + c.dy * covered, 784);
            EXPECT_TRUE(SameRect(At(left, top, 50, 40), effect->GetMoveEntry(i))) << "entry " << i;
        }
        // Entry 27 is already at the end by the formula, and the table has one more entry with the
        // exact target.
        EXPECT_TRUE(SameRect(end, effect->GetMoveEntry(28)));

        // Steps are taken by direct calls instead of waiting for the timer. The loop runs
        // MOVE_STEPS + 1 times, because the call that places entry 28 is also the one that stops
        // the timer.
        for (int i = 0; i <= CWispWndEffect::MOVE_STEPS; ++i)
        {
            effect->MoveStep();
            EXPECT_TRUE(SameRect(effect->GetMoveEntry(i), RealRect(host))) << "step " << i;
        }
        EXPECT_EQ(0u, effect->GetMoveTimer());
        Pump();     // steps that the stopped timer had queued change nothing
        EXPECT_TRUE(SameRect(end, RealRect(host)));
        EXPECT_EQ(1, m_listener.Count(wisp_ui::EVENT_MOVEEND));
    }
}

// The one test that lets a smooth move run on real time. It checks just the outcome, since how
// many steps have arrived at a given moment depends on the machine.
TEST_F(WispWndEffectTest, MoveSmoothStepsArriveFromTheSystemTimer)
{
    HWND host = NewHost(At(100, 100, 40, 40), RGB(0, 0, 255));
    CWispWndEffect* effect = AttachedEffect(host, 0);
    ASSERT_EQ(1, effect->MoveSmooth(300, 50, 0));
    // Ten seconds is only a limit for a move that does not finish; normally the end event leaves
    // the loop much earlier.
    const DWORD deadline = GetTickCount() + 10000;
    while (m_listener.Count(wisp_ui::EVENT_MOVEEND) == 0 && GetTickCount() < deadline)
    {
        // Sleeps until a message arrives or 100 ms have passed, so the loop neither spins nor
        // misses the deadline when no message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        Pump();
    }
    EXPECT_EQ(1, m_listener.Count(wisp_ui::EVENT_MOVEEND));
    EXPECT_TRUE(SameRect(At(300, 50, 40, 40), RealRect(host)));
    EXPECT_EQ(0u, effect->GetMoveTimer());
}

// A multimedia timer of the test's own that hands every move the same id, as
// the system may hand a stopped timer's id to the next one; its ticks come
// when the test fires them.
struct CSameIdTimer
{
    static constexpr UINT ID = 7;
    // Static because the effect takes plain functions, which have no object to keep this state in.
    // Only the most recently set timer can be fired; s_running shows whether each Set was matched
    // by a Kill.
    static LPTIMECALLBACK s_callback;
    static DWORD_PTR s_user;
    static int s_running;
    static UINT WINAPI Set(UINT, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT)
    {
        s_callback = callback;
        s_user = user;
        ++s_running;
        return ID;
    }
    static UINT WINAPI Kill(UINT id)
    {
        // Only a call with the id that Set handed out counts as stopping a timer.
        s_running -= id == ID;
        return 0;
    }
    // One tick, as the system's timer thread gives it.
    static void Fire() { s_callback(ID, 0, s_user, 0, 0); }
};
// ID is passed to EXPECT_EQ by reference, which before C++17 needs this definition outside the
// class.
constexpr UINT CSameIdTimer::ID;
LPTIMECALLBACK CSameIdTimer::s_callback = nullptr;
DWORD_PTR CSameIdTimer::s_user = 0;
int CSameIdTimer::s_running = 0;

// Both moves get timer id 7, so the id alone cannot tell a late step of the first move from a step
// of the second. The effect must recognise the queued step in some other way and drop it, leaving
// the index at 0 and the window in place.
TEST_F(WispWndEffectTest, AStepOfAnEarlierMoveDoesNotAdvanceTheNextOne)
{
    CWispWndEffect::SetMoveTimerFunctions(CSameIdTimer::Set, CSameIdTimer::Kill);
    HWND host = NewHost(At(100, 100, 40, 40), RGB(0, 0, 255));
    CWispWndEffect* effect = AttachedEffect(host, 0);
    ASSERT_EQ(1, effect->MoveSmooth(300, 50, 1));
    CSameIdTimer::Fire();     // queued, not yet handled
    ASSERT_EQ(1, effect->MoveSmooth(100, 400, 1));
    EXPECT_EQ(1, CSameIdTimer::s_running) << "the first move's timer was stopped";
    EXPECT_EQ(CSameIdTimer::ID, effect->GetMoveTimer());
    Pump();
    EXPECT_EQ(0, effect->GetMoveIndex()) << "the first move's step is stale";
    EXPECT_TRUE(SameRect(At(100, 100, 40, 40), RealRect(host)));

    CSameIdTimer::Fire();
    Pump();
    EXPECT_EQ(1, effect->GetMoveIndex());
    EXPECT_TRUE(SameRect(effect->GetMoveEntry(0), RealRect(host))) << "the second move's own step";
    // One step has been taken already, so these 28 bring the total to 29, the last of which ends
    // the move and stops the timer.
    for (int step = 1; step <= CWispWndEffect::MOVE_STEPS; ++step)
    {
        CSameIdTimer::Fire();
        Pump();
    }
    EXPECT_TRUE(SameRect(At(100, 400, 40, 40), RealRect(host)));
    EXPECT_EQ(0, CSameIdTimer::s_running);
    EXPECT_EQ(1, m_listener.Count(wisp_ui::EVENT_MOVEEND));
    // The functions are set for the class and not for this effect, so they would otherwise stay in
    // force for the tests that follow.
    CWispWndEffect::SetMoveTimerFunctions(nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Dragging, popups

TEST_F(WispWndEffectTest, APressInTheClientAreaBecomesACaptionPressAndStillReachesTheWindow)
{
    HWND host = NewHost(At(100, 120, 60, 40), RGB(0, 0, 255));
    CWispWndEffect* effect = AttachedEffect(host, 0);
    ASSERT_EQ(1, effect->DragByClient(1));
    EXPECT_TRUE(effect->GetFlags() & wisp_ui::WNDEFFECT_DRAG_CLIENT);
    // The window is a frameless popup, so its client area starts at (100, 120) and the press at
    // (5, 7) lies at (105, 127) on the screen. The caption press must come first and the original
    // press second, unchanged.
    SendMessageA(host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 7));
    ASSERT_EQ(2u, g_hostMessages.size());
    EXPECT_EQ(static_cast<UINT>(WM_NCLBUTTONDOWN), g_hostMessages[0].message);
    EXPECT_EQ(static_cast<WPARAM>(HTCAPTION), g_hostMessages[0].wParam);
    EXPECT_EQ(MAKELPARAM(105, 127), g_hostMessages[0].lParam) << "the press on the screen";
    EXPECT_EQ(static_cast<UINT>(WM_LBUTTONDOWN), g_hostMessages[1].message);

    g_hostMessages.clear();
    effect->DragByClient(0);
    SendMessageA(host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 7));
    ASSERT_EQ(1u, g_hostMessages.size());
    EXPECT_EQ(static_cast<UINT>(WM_LBUTTONDOWN), g_hostMessages[0].message);
}

TEST_F(WispWndEffectTest, AChildPopupMovesShowsAndDiesWithTheHost)
{
    HWND host = NewHost(At(100, 100, 200, 150), RGB(0, 0, 255));
    CWispWndEffect* effect = AttachedEffect(host, 0);
    // WS_CHILD is asked for on purpose: the effect turns it into an owned popup, which is a
    // top-level window and can carry an effect of its own. Its place is still given in host
    // coordinates, so (10, 20) becomes (110, 120).
    HWND child = effect->CreateChildWindow(HOST_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, 0);
    ASSERT_NE(nullptr, child);
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CHILD);
    EXPECT_EQ(host, GetWindow(child, GW_OWNER));
    EXPECT_TRUE(SameRect(At(110, 120, 30, 40), RealRect(child))) << "placed in the host's client coordinates";
    ASSERT_NE(nullptr, CWispUI::Instance().GetWindowEffect(child)) << "an effect of its own";

    // A top-level popup does not follow its owner by itself, so the effect must move it along. The
    // host goes 30 right and 40 down, and the popup with it, from (110, 120) to (140, 160).
    SetWindowPos(host, nullptr, 130, 140, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(SameRect(At(140, 160, 30, 40), RealRect(child)));
    ShowWindow(host, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(child));
    ShowWindow(host, SW_SHOWNA);
    EXPECT_TRUE(IsWindowVisible(child));

    // One step of 35 from 255 gives 220. It is read from the popup, which shows that the fade is
    // passed on to its own effect.
    ASSERT_EQ(1, effect->FadeShow(0, 0, 35));
    Ticks(effect, 2);
    EXPECT_EQ(220, ReadLayered(child).alpha) << "the popup fades with the host";

    SendMessageA(child, WM_SYSCOMMAND, 0xF123, 0);
    Pump();
    int atHost = 0;
    // HostWndProc serves both windows and records the command for each of them, so only the
    // entries of the host are counted.
    for (const HostMessage& m : g_hostMessages)
        atHost += m.window == host && m.message == WM_SYSCOMMAND && m.wParam == 0xF123;
    EXPECT_EQ(1, atHost) << "system commands also go to the owner";

    effect->Destroy();
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(WispWndEffectTest, AnAdoptedChildBecomesATopLevelPopupWhereItWas)
{
    HWND host = NewHost(At(100, 100, 200, 150), RGB(0, 0, 255));
    CWispWndEffect* effect = AttachedEffect(host, 0);
    HWND child = CreateWindowExA(0, HOST_CLASS, "", WS_CHILD | WS_VISIBLE, 5, 6, 20, 10, host, nullptr, nullptr,
                                 nullptr);
    // Not a child of the host, so adopting it must be refused; the effect takes over only windows
    // that belong to its host.
    HWND stranger = NewHost(At(0, 0, 10, 10));
    EXPECT_EQ(0, effect->AdoptChildWindow(stranger, -1));
    ASSERT_EQ(1, effect->AdoptChildWindow(child, -1));
    EXPECT_EQ(1, effect->AdoptChildWindow(child, -1));
    EXPECT_EQ(1u, effect->GetChildren().size()) << "listed once";
    // After adoption the parent is the desktop and the host is just the owner. The two are asked
    // for separately because GA_PARENT does not return an owner.
    EXPECT_EQ(GetDesktopWindow(), GetAncestor(child, GA_PARENT));
    EXPECT_EQ(host, GetWindow(child, GW_OWNER));
    EXPECT_TRUE(SameRect(At(105, 106, 20, 10), RealRect(child)));

    // The host moves by (-50, -30), so the child goes from (105, 106) to (55, 76) and keeps its
    // distance of (5, 6) to the host.
    SetWindowPos(host, nullptr, 50, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(SameRect(At(55, 76, 20, 10), RealRect(child)));
    DestroyWindow(child);
    EXPECT_TRUE(effect->GetChildren().empty()) << "a destroyed popup is forgotten";
}

TEST_F(WispWndEffectTest, DestroyStopsEverythingAndTheWindowsEndReleasesTheEffect)
{
    HWND host = NewHost(At(100, 100, 80, 60), RGB(0, 0, 255));
    CWispWndEffect* effect = AttachedEffect(host, 0);
    // A fade, a smooth move, hover polling, an outline window and a popup are all active together,
    // so that one Destroy has to end every one of them.
    effect->FadeShow(0, 0, 0);
    effect->MoveSmooth(10, 10, 1);
    effect->HoverPolling(1);
    effect->OutlineDrag(1);
    // The handles are kept here because the effect no longer gives them out once it is destroyed,
    // and the checks below need them.
    HWND outline = effect->GetOutlineWindow();
    HWND child = effect->CreateChildWindow(HOST_CLASS, "", WS_CHILD, 0, 0, 10, 10, -1);
    ASSERT_TRUE(WispTimerList().Contains(effect));

    effect->Destroy();
    EXPECT_FALSE(effect->IsTimerSet(0xFFFFFFFF));
    EXPECT_FALSE(WispTimerList().Contains(effect));
    EXPECT_EQ(0u, effect->GetMoveTimer());
    EXPECT_EQ(0u, effect->GetFlags());
    EXPECT_FALSE(IsWindow(outline));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(GetWindowLongA(host, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_EQ(1, CWispUI::Instance().ReleaseObject(effect));

    // The same host can be used again, since Destroy gave the window up. This time the window goes
    // first; afterwards onWindow is only passed as a value to look up and must not be
    // dereferenced.
    CWispWndEffect* onWindow = AttachedEffect(host, 1);
    DestroyWindow(host);
    EXPECT_EQ(0, CWispUI::Instance().IsValidObject(onWindow)) << "released with its window";
}

// ---------------------------------------------------------------------------
// Decorations

class WispWndEffectDecorationsTest : public WispWndEffectFixture
{
protected:
    static constexpr COLORREF PAINTED = RGB(200, 100, 0);

    // A window that paints PAINTED and carries nothing but its effect: while
    // the effect has decorations, the paint hook composes its whole client area.
    HWND NewComposedHost(int width, int height) { return NewHost(At(60, 60, width, height), PAINTED); }
    // Sends the paint with the canvas DC in wParam, so the composed picture can be read pixel by
    // pixel without looking at the screen.
    static void PaintInto(HWND host, CPixelCanvas& canvas)
    {
        SendMessageA(host, WM_PAINT, reinterpret_cast<WPARAM>(canvas.Dc()), 0);
    }
};

TEST_F(WispWndEffectDecorationsTest, GrayAndTintRecolourWhatTheWindowPainted)
{
    HWND host = NewComposedHost(40, 30);
    CWispWndEffect* effect = AttachedEffect(host, 0);
    CPixelCanvas canvas(40, 30);

    ASSERT_EQ(1, effect->Grayscale(1));
    PaintInto(host, canvas);
    // The three channels must be equal, and 200, 100 and 0 have a mean of 300 / 3 = 100. One level
    // of rounding is allowed.
    const COLORREF gray = canvas.At(20, 15);
    EXPECT_EQ(GetRValue(gray), GetGValue(gray));
    EXPECT_EQ(GetGValue(gray), GetBValue(gray));
    EXPECT_NEAR(100, GetRValue(gray), 1) << "the mean of 200, 100 and 0";

    // Gray has to go before the tint is tested, because a grey pixel has no hue or saturation left
    // that the tint could keep.
    effect->Grayscale(0);
    // Half the lightness, hue and saturation kept.
    ASSERT_EQ(1, effect->HslTint(1, -1, -1, 128));
    PaintInto(host, canvas);
    const COLORREF tinted = canvas.At(20, 15);
    EXPECT_NEAR(100, GetRValue(tinted), 2);
    EXPECT_NEAR(50, GetGValue(tinted), 2);
    EXPECT_NEAR(0, GetBValue(tinted), 2);

    effect->HslTint(0, 0, 0, 0);
    PaintInto(host, canvas);
    EXPECT_EQ(PAINTED, canvas.At(20, 15));
}

TEST_F(WispWndEffectDecorationsTest, TheWorkImageGoesWithTheLastOfGrayAndTint)
{
    HWND host = NewHost(At(60, 60, 20, 20), RGB(1, 2, 3));
    CWispWndEffect* effect = AttachedEffect(host, 0);
    // With all three values at -1 the tint would change nothing, and it is refused.
    EXPECT_EQ(0, effect->HslTint(1, -1, -1, -1));
    EXPECT_EQ(0, effect->HslTint(0, 0, 0, 0)) << "not on";
    effect->Grayscale(1);
    effect->HslTint(1, 10, -1, -1);
    // Gray and tint share one work image, so switching one off may free it only when the other is
    // off too.
    effect->Grayscale(0);
    EXPECT_TRUE(effect->HasWorkImage()) << "the tint still uses it";
    effect->HslTint(0, 0, 0, 0);
    EXPECT_FALSE(effect->HasWorkImage());
}

TEST_F(WispWndEffectDecorationsTest, EdgesInModeTwoAreDrawnAtOnceBetweenTheCorners)
{
    HWND host = NewComposedHost(40, 30);
    CWispWndEffect* effect = AttachedEffect(host, 0);
    IWispImage* edge = NewImage(3, 8, 0xFF0000FF);
    IWispImage* corner = NewImage(2, 2, 0xFF000000);
    // The value 15 selects all four sides, as the probes below confirm. Mode 2 needs no mouse: the
    // alpha is 255 at once, whatever step is given.
    ASSERT_EQ(1, effect->EdgeDecoration(1, 15, 2, 0, 50, edge, corner));
    EXPECT_EQ(0, effect->EdgeDecoration(1, 15, 2, 0, 50, edge, corner)) << "on already";
    EXPECT_EQ(255, effect->GetEdgeAlpha());

    CPixelCanvas canvas(40, 30);
    PaintInto(host, canvas);
    const COLORREF BLUE = RGB(0, 0, 255);
    // On a 40 by 30 window, x = 38 and y = 28 are the second pixels in from the right and the
    // bottom, so these probes fall well within a 3 pixel edge. The last probe shows that the left
    // edge stops before it reaches the bottom corner.
    const struct
    {
        const char* name;
        int x;
        int y;
        COLORREF colour;
    } probes[] = {
        {"left", 1, 15, BLUE},      {"top", 20, 1, BLUE},           {"right", 38, 15, BLUE},
        {"bottom", 20, 28, BLUE},   {"corner", 1, 1, PAINTED},      {"inside", 20, 15, PAINTED},
        {"left ends above the bottom corner", 1, 28, PAINTED},
    };
    for (const auto& p : probes)
        EXPECT_EQ(p.colour, canvas.At(p.x, p.y)) << p.name;

    EXPECT_EQ(1, effect->EdgeDecoration(0, 0, 0, 0, 0, nullptr, nullptr));
    PaintInto(host, canvas);
    EXPECT_EQ(PAINTED, canvas.At(1, 15));
}

TEST_F(WispWndEffectDecorationsTest, EdgesInModeZeroFadeInWithTheMouseAndOutWhenItLeaves)
{
    HWND host = NewHost(At(60, 60, 40, 30), PAINTED);
    CWispWndEffect* effect = AttachedEffect(host, 0);
    IWispImage* edge = NewImage(3, 8, 0xFF0000FF);
    ASSERT_EQ(1, effect->EdgeDecoration(1, wisp_ui::EDGE_LEFT, 0, 0, 100, edge, nullptr));
    EXPECT_EQ(0, effect->GetEdgeAlpha());

    // The message is handed to the effect directly, so the real mouse plays no part. With a step
    // of 100 the alpha goes to 100 and 200 and stops at 255 instead of 300; leaving takes it from
    // 255 to 155, 55 and 0. The timer runs just while the alpha changes.
    effect->OnMessage(WM_UI_MOUSEENTER, 0, 0);
    for (int alpha : {100, 200, 255})
    {
        Ticks(effect, 2);
        EXPECT_EQ(alpha, effect->GetEdgeAlpha());
    }
    EXPECT_FALSE(effect->IsTimerSet(CWispWndEffect::TIMER_EDGE_FADE));
    Pump();
    EXPECT_EQ(1, m_listener.Count(wisp_ui::EVENT_MOUSEENTER));

    effect->OnMessage(WM_UI_MOUSELEAVE, 0, 0);
    for (int alpha : {155, 55, 0})
    {
        Ticks(effect, 2);
        EXPECT_EQ(alpha, effect->GetEdgeAlpha());
    }
    EXPECT_FALSE(effect->IsTimerSet(CWispWndEffect::TIMER_EDGE_FADE));
    Pump();
    EXPECT_EQ(1, m_listener.Count(wisp_ui::EVENT_MOUSELEAVE));
}

// The window under the cursor as the test says it is: the shared display's
// cursor and other programs' windows play no part.
HWND g_hUnderCursor = nullptr;
HWND TestWindowUnderCursor()
{
    return g_hUnderCursor;
}

TEST_F(WispWndEffectDecorationsTest, HoverPollingComparesTheWindowUnderTheCursor)
{
    CWispWndEffect::SetWindowUnderCursorFunction(TestWindowUnderCursor);
    HWND host = NewHost(At(60, 60, 30, 30), PAINTED);
    HWND other = NewHost(At(200, 60, 30, 30), PAINTED);
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 2, 2, 10, 10, host, nullptr, nullptr,
                                 nullptr);
    CWispWndEffect* effect = AttachedEffect(host, 0);
    ASSERT_EQ(1, effect->HoverPolling(1));
    EXPECT_TRUE(effect->IsTimerSet(CWispWndEffect::TIMER_HOVER_POLL));
    effect->OnMessage(WM_UI_MOUSEENTER, 0, 0);     // tracking does not count while polling

    // The counts are running totals. The first row shows that the enter message above was ignored.
    // Going from the child to the host adds nothing, because a child window counts as part of its
    // host. Events come only on a change between inside and outside, with no window at all
    // counting as outside.
    const struct
    {
        HWND under;
        int enters;
        int leaves;
    } steps[] = {
        {other, 0, 0}, {child, 1, 0}, {host, 1, 0}, {nullptr, 1, 1}, {host, 2, 1}, {other, 2, 2},
    };
    for (const auto& step : steps)
    {
        g_hUnderCursor = step.under;
        // Called directly, so each row is exactly one poll, however long the polling interval is.
        effect->OnTimer(CWispWndEffect::TIMER_HOVER_POLL);
        Pump();
        EXPECT_EQ(step.enters, m_listener.Count(wisp_ui::EVENT_MOUSEENTER));
        EXPECT_EQ(step.leaves, m_listener.Count(wisp_ui::EVENT_MOUSELEAVE));
    }
    effect->HoverPolling(0);
    EXPECT_FALSE(effect->IsTimerSet(CWispWndEffect::TIMER_HOVER_POLL));
    // This function too is set for the whole class, so it is taken out before other tests create
    // effects.
    CWispWndEffect::SetWindowUnderCursorFunction(nullptr);
    g_hUnderCursor = nullptr;
}

TEST_F(WispWndEffectDecorationsTest, OutlineDragKeepsAHiddenOutlineWindowWhileOn)
{
    HWND host = NewHost(At(60, 60, 40, 30), PAINTED);
    CWispWndEffect* effect = AttachedEffect(host, 0);
    ASSERT_EQ(1, effect->OutlineDrag(1));
    // Asking for the state that is already on returns 0 and must not create a second window; the
    // same holds for switching off twice at the end.
    EXPECT_EQ(0, effect->OutlineDrag(1));
    HWND outline = effect->GetOutlineWindow();
    ASSERT_TRUE(IsWindow(outline));
    char className[32] = "";
    GetClassNameA(outline, className, sizeof(className));
    EXPECT_STREQ("EffectHelpWnd", className);
    EXPECT_EQ(EHT_OUTLINE, reinterpret_cast<INT_PTR>(GetPropA(outline, "EHTProp")));
    EXPECT_EQ(host, GetWindow(outline, GW_OWNER));
    EXPECT_FALSE(IsWindowVisible(outline));
    EXPECT_EQ(1, effect->OutlineDrag(0));
    EXPECT_FALSE(IsWindow(outline));
    EXPECT_EQ(0, effect->OutlineDrag(0));
}

// ---------------------------------------------------------------------------
// Snapshots and transitions

class WispWndEffectTransitionsTest : public WispWndEffectFixture
{
protected:
    static constexpr COLORREF PAINTED = RGB(10, 200, 30);
    // The same colour as PAINTED in the pixel layout of an image: alpha on top, then red 0A, green
    // C8 and blue 1E. A COLORREF holds red in its lowest byte, so the two constants cannot be
    // compared directly.
    static constexpr DWORD PAINTED_PIXEL = 0xFF0AC81E;
};

TEST_F(WispWndEffectTransitionsTest, ACaptureIsTheWindowsPictureOpaqueOrKeyedOut)
{
    const struct
    {
        const char* name;
        BOOL keyed;
        DWORD pixel;
    } cases[] = {{"no key: opaque", FALSE, PAINTED_PIXEL}, {"its colour key: transparent", TRUE, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        HWND host = NewHost(At(60, 60, 40, 30), PAINTED);
        CWispWndEffect* effect = AttachedEffect(host, 0);
        // The window is painted in one colour throughout, so making that colour the key must turn
        // the whole capture into fully transparent pixels of value 0.
        if (c.keyed)
            effect->SetLayeredAttributes(PAINTED, 255, LWA_COLORKEY | LWA_ALPHA);
        IWispImage* image = effect->CaptureWindowImage();
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(40, image->GetWidth());
        EXPECT_EQ(30, image->GetHeight());
        EXPECT_EQ(c.pixel, image->GetPixel(20, 15));
        CWispUI::Instance().ReleaseObject(image);
    }
}

TEST_F(WispWndEffectTransitionsTest, ASlideMovesAndScalesTheSnapshotAwayAndBack)
{
    HWND host = NewHost(At(200, 150, 100, 60), PAINTED);
    CWispWndEffect* effect = AttachedEffect(host, 0);
    RECT target = At(400, 300, 50, 30);
    ASSERT_EQ(1, effect->SlideShow(1, 0, &target, 10));
    EXPECT_EQ(0, effect->SlideShow(1, 0, &target, 10)) << "one at a time";
    EXPECT_TRUE(effect->GetFlags() & wisp_ui::WNDEFFECT_TRANSITION);
    HWND help = effect->GetTransitionWindow();
    ASSERT_TRUE(IsWindow(help));
    EXPECT_EQ(EHT_SNAPSHOT, reinterpret_cast<INT_PTR>(GetPropA(help, "EHTProp")));
    EXPECT_TRUE(IsWindowVisible(help));
    EXPECT_TRUE(SameRect(At(200, 150, 100, 60), RealRect(help)));
    // Moved out by exactly its own size, so it ends at the corner (0, 0) while the help window
    // shows its picture. It is not hidden.
    EXPECT_TRUE(SameRect(At(-100, -60, 100, 60), RealRect(host))) << "the window waits off the screen";
    CWispWndEffect* helpEffect = dynamic_cast<CWispWndEffect*>(CWispUI::Instance().GetWindowEffect(help));
    ASSERT_NE(nullptr, helpEffect);
    GdiFlush();
    // Row 30, column 50 of a surface 100 pixels wide, which is the middle of the snapshot.
    EXPECT_EQ(PAINTED_PIXEL, helpEffect->GetSurface().GetPixels()[30 * 100 + 50]) << "the snapshot is shown";

    for (int s = 1; s <= 10; ++s)
    {
        effect->Tick();
        // Position and size change evenly over the ten steps: 20 right, 15 down, 5 narrower and 3
        // lower each time. Step 3, for example, gives (260, 195) with a size of 85 by 51.
        EXPECT_TRUE(SameRect(At(200 + 200 * s / 10, 150 + 150 * s / 10, 100 - 50 * s / 10, 60 - 30 * s / 10),
                             RealRect(help)))
            << "step " << s;
    }
    EXPECT_FALSE(effect->IsTimerSet(CWispWndEffect::TIMER_TRANSITION));
    Pump();
    EXPECT_EQ(1, m_listener.Count(wisp_ui::EVENT_ZOOMEND));
    EXPECT_TRUE(IsWindow(help)) << "it stays where it arrived";

    // No target is needed for the way back: the snapshot returns to the rectangle the window had
    // before the slide began.
    ASSERT_EQ(1, effect->SlideShow(0, 0, nullptr, 10));
    for (int s = 1; s <= 10; ++s)
    {
        effect->Tick();
        // The last step destroys the help window and puts the host back, so there is no rectangle
        // left to compare.
        if (s == 10)
            break;
        EXPECT_TRUE(SameRect(At(400 - 200 * s / 10, 300 - 150 * s / 10, 50 + 50 * s / 10, 30 + 30 * s / 10),
                             RealRect(help)))
            << "back, step " << s;
    }
    EXPECT_FALSE(IsWindow(help));
    EXPECT_TRUE(SameRect(At(200, 150, 100, 60), RealRect(host)));
    EXPECT_FALSE(effect->GetFlags() & wisp_ui::WNDEFFECT_TRANSITION);
    Pump();
    EXPECT_EQ(2, m_listener.Count(wisp_ui::EVENT_ZOOMEND));
}

TEST_F(WispWndEffectTransitionsTest, AnimateToRectMovesTheWindowAtOnceOrBehindASnapshot)
{
    HWND host = NewHost(At(200, 150, 100, 60), PAINTED);
    CWispWndEffect* effect = AttachedEffect(host, 0);
    // Without a target and with 0 steps the window goes straight to a 1 by 1 rectangle at the
    // origin, and no transition is left running that would block the next call.
    ASSERT_EQ(1, effect->AnimateToRect(0, nullptr, 0));
    EXPECT_TRUE(SameRect(At(0, 0, 1, 1), RealRect(host)));

    RECT target = At(300, 100, 80, 40);
    ASSERT_EQ(1, effect->AnimateToRect(0, &target, 4));
    EXPECT_EQ(0, effect->AnimateToRect(0, &target, 4)) << "one at a time";
    // The host stays where it can be moved but is made invisible through its alpha, so that only
    // the snapshot is seen. The last step must restore 255, or the window would arrive unseen.
    EXPECT_EQ(0, ReadLayered(host).alpha) << "the window itself is transparent meanwhile";
    HWND help = effect->GetTransitionWindow();
    for (int s = 1; s <= 4; ++s)
        effect->Tick();
    EXPECT_FALSE(IsWindow(help));
    EXPECT_TRUE(SameRect(target, RealRect(host)));
    EXPECT_EQ(255, ReadLayered(host).alpha);
    EXPECT_FALSE(effect->GetFlags() & wisp_ui::WNDEFFECT_TRANSITION);
    Pump();
    // One event for both calls together: the immediate move adds none of its own.
    EXPECT_EQ(1, m_listener.Count(wisp_ui::EVENT_ZOOMEND));
}

TEST_F(WispWndEffectTransitionsTest, RevealShowsAGrowingPartOfTheWindowFromBehindALine)
{
    struct Case
    {
        const char* name;
        int show;
        int fromX;
        int fromY;
        int toX;
        int toY;
        int steps;
        std::vector<RECT> parts;     // the reveal window after each step (empty: nothing shown)
        bool hostShown;
        RECT hostAfter;
    };
    // Leftwards, 150 pixels in 5 steps uncover 30 at a time, and the right side of the part stays
    // at the line x = 100. Rightwards, the window goes from x = 100 to the line at 300 in 4 steps
    // of 50; from step 2 on its right part is cut off there, leaving 100, then 50, then nothing.
    const Case cases[] = {
        // Leftward from behind x = 100; 100 is less than the width, so the
        // window ends at 100 - 150.
        {"emerging leftwards", 1, 100, -1, 0, -1, 5,
         {At(70, -1, 30, 50), At(40, -1, 60, 50), At(10, -1, 90, 50), At(-20, -1, 120, 50), At(-50, -1, 150, 50)},
         true, At(-50, -1, 150, 50)},
        // Rightward behind x = 300, starting at x = 100.
        {"disappearing rightwards", 0, 100, 20, 300, -1, 4,
         {At(150, 20, 150, 50), At(200, 20, 100, 50), At(250, 20, 50, 50), RECT{}}, false, RECT{}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HWND host = NewHost(At(400, 400, 150, 50), PAINTED);
        CWispWndEffect* effect = AttachedEffect(host, 0);
        ASSERT_EQ(1, effect->Reveal(c.show, c.fromX, c.fromY, c.toX, c.toY, c.steps, 0));
        EXPECT_EQ(0, effect->Reveal(c.show, c.fromX, c.fromY, c.toX, c.toY, c.steps, 0)) << "one at a time";
        // The host is hidden for the whole effect in both directions; only the separate reveal
        // window is seen until the end.
        EXPECT_FALSE(IsWindowVisible(host));
        HWND reveal = effect->GetRevealWindow();
        ASSERT_TRUE(IsWindow(reveal));
        for (int s = 0; s < c.steps; ++s)
        {
            effect->Tick();
            const RECT& part = c.parts[static_cast<size_t>(s)];
            // The last step destroys the reveal window, so its rectangle is compared only for the
            // steps before that.
            if (s + 1 < c.steps && !IsRectEmpty(&part))
            {
                EXPECT_TRUE(IsWindowVisible(reveal)) << "step " << s + 1;
                EXPECT_TRUE(SameRect(part, RealRect(reveal))) << "step " << s + 1;
            }
        }
        EXPECT_FALSE(IsWindow(reveal));
        EXPECT_FALSE(effect->IsTimerSet(CWispWndEffect::TIMER_REVEAL));
        // After emerging, the host itself is shown at the final place. After disappearing it stays
        // hidden, and its rectangle is not checked.
        EXPECT_EQ(c.hostShown, IsWindowVisible(host) != FALSE);
        if (c.hostShown)
        {
            EXPECT_TRUE(SameRect(c.hostAfter, RealRect(host)));
        }
    }
}
}
