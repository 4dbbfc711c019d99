/*
 * Drives the library's hidden message window directly, without the factory. A timer set on an
 * object starts the window's tick timer, and WM_TIMER messages come back as OnTimer calls; Notify
 * sends or posts an event to the window, which asks IsLive about the object before the listener's
 * method runs. The objects are not handed the window, so the two sides meet in state that the
 * library keeps for the whole process. The window class has to be registered before Create, and
 * objects should give up their timers before a test ends so that the next one starts without a
 * tick.
 */
#include "WispHiddenWindow.h"

#include "WispBaseData.h"
#include "WispTimerList.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using wisp_ui::IWispBase;

// The objects that IsLive vouches for. Entries are IWispBase addresses: CTickingObject has two
// bases at different addresses, so the tests cast before they insert.
std::set<const void*> g_live;
// Handed to Create as the window's question whether an object still exists. It compares addresses
// without following them, so it may be asked about an object that is gone.
int IsLive(const void* object)
{
    return g_live.count(object) ? 1 : 0;
}

// The smallest object that can have timers and delegates: IWispBaseData does the work, and OnTimer
// counts the firings of whichever timer it was.
class CTickingObject : public IWispBase, public IWispBaseData
{
public:
    int m_nFired = 0;
    int GetId() override { return 0; }
    int IsCreated() override { return 1; }
    void Destroy() override { Reset(); }
    int GetType() override { return wisp_ui::OBJTYPE_ANIMATION; }
    void SetDelegate(int event, int parameter, ...) override
    {
        // The target and its method arrive as variable arguments, so they can be passed on only as
        // a va_list, and it must be used up between va_start and va_end.
        va_list args;
        va_start(args, parameter);
        SetDelegateFromArgs(event, parameter, args);
        va_end(args);
    }
    HWND GetHwnd() override { return GetHostWindow(); }
    void OnTimer(UINT) override { ++m_nFired; }
};

// Adds the delegate's parameter instead of 1, so the sum tells whose event arrived: with
// parameters 1 and 10, a sum of 1 is the first object alone and 11 would be both.
class CListener
{
public:
    int m_nCalls = 0;
    int OnEvent(IWispBase*, int parameter)
    {
        m_nCalls += parameter;
        return 1;
    }
};

class WispHiddenWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registration fails when the class exists, so the class left by one test has to be gone
        // again before the next SetUp in the same process.
        ASSERT_TRUE(CWispHiddenWindow::RegisterWindowClass());
        ASSERT_TRUE(m_window.Create(IsLive));
    }
    void TearDown() override
    {
        m_window.Destroy();
        g_live.clear();
    }
    // Dispatches what is queued for this thread's windows and returns when the queue is empty; it
    // does not wait.
    static void Pump()
    {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
    CWispHiddenWindow m_window;
};

TEST_F(WispHiddenWindowTest, TheClassIsTheLibrarysOneAndOnlyOnce)
{
    char name[32] = "";
    GetClassNameA(m_window.GetHwnd(), name, sizeof(name));
    EXPECT_STREQ("WispWnd", name);
    EXPECT_FALSE(CWispHiddenWindow::RegisterWindowClass()) << "the class exists already";
}

TEST_F(WispHiddenWindowTest, EveryTickMessageTicksTheObjectsTimers)
{
    CTickingObject object;
    object.SetTimer(1, 20, FALSE);
    // The ticks are sent by hand and the queue is not pumped, so the real timer cannot add to the
    // count. Six ticks and three firings make one tick worth 10 units. The object is not in
    // g_live: ticks do not depend on it.
    for (int i = 0; i < 6; ++i)
        SendMessageA(m_window.GetHwnd(), WM_TIMER, TIMER_ID_TICK, 0);
    EXPECT_EQ(3, object.m_nFired) << "a 20-unit timer fires at every second tick";
    SendMessageA(m_window.GetHwnd(), WM_TIMER, TIMER_ID_TICK + 1, 0);
    EXPECT_EQ(3, object.m_nFired) << "other timers are not the tick";
}

// KillTimer answers whether the window's tick timer existed (and ends it).
TEST_F(WispHiddenWindowTest, TheTickTimerExistsOnlyWhileSomeObjectHasATimer)
{
    const HWND window = m_window.GetHwnd();
    EXPECT_FALSE(KillTimer(window, TIMER_ID_TICK)) << "no object has a timer: nothing wakes the program";
    CTickingObject first, second;
    first.SetTimer(1, 20, FALSE);
    EXPECT_TRUE(KillTimer(window, TIMER_ID_TICK)) << "the first object's timer starts the tick";
    // KillTimer above has already ended the window's timer. Dropping the object's timer as well
    // brings the library back to having none, so the next SetTimer starts a tick anew.
    first.KillAllTimers();
    first.SetTimer(2, 5, FALSE);
    second.SetTimer(1, 20, TRUE);
    // The second object still has its timer here, so the tick must go on until that one is dropped
    // too.
    first.KillTimer(2);
    second.KillAllTimers();
    EXPECT_FALSE(KillTimer(window, TIMER_ID_TICK)) << "the last object's timer ended the tick";
}

// Uses no fixture, because its SetUp would create the window before the object gets its timer.
TEST(WispHiddenWindowSetUp, AnObjectTimedBeforeTheWindowStartsTheTick)
{
    CTickingObject early;
    early.SetTimer(1, 20, FALSE);
    CWispHiddenWindow window;
    ASSERT_TRUE(CWispHiddenWindow::RegisterWindowClass());
    ASSERT_TRUE(window.Create(IsLive));
    EXPECT_TRUE(KillTimer(window.GetHwnd(), TIMER_ID_TICK));
    early.KillAllTimers();
    window.Destroy();
}

TEST_F(WispHiddenWindowTest, PostedEventsReachLiveObjectsOnly)
{
    CTickingObject kept, released;
    CListener listener;
    wisp_ui::WispSetDelegate(&kept, wisp_ui::EVENT_FADEEND, 1, &listener, &CListener::OnEvent);
    wisp_ui::WispSetDelegate(&released, wisp_ui::EVENT_FADEEND, 10, &listener, &CListener::OnEvent);
    g_live = {static_cast<IWispBase*>(&kept), static_cast<IWispBase*>(&released)};
    EXPECT_NE(0, kept.Notify(wisp_ui::EVENT_FADEEND, 0));
    EXPECT_NE(0, released.Notify(wisp_ui::EVENT_FADEEND, 0));
    EXPECT_EQ(0, listener.m_nCalls) << "posted: nothing happens before the message loop";
    // The object itself still exists; only its entry is taken away between posting and pumping, so
    // what is tested is the question asked at delivery.
    g_live.erase(static_cast<IWispBase*>(&released));
    Pump();
    EXPECT_EQ(1, listener.m_nCalls) << "the released object's event is dropped";
}

TEST_F(WispHiddenWindowTest, TheSentEventRunsAtOnce)
{
    CTickingObject object;
    CListener listener;
    wisp_ui::WispSetDelegate(&object, wisp_ui::EVENT_PAINT, 5, &listener, &CListener::OnEvent);
    g_live = {static_cast<IWispBase*>(&object)};
    // With 1 as the second argument the event is sent instead of posted, so the listener has run
    // when Notify returns and no Pump is needed.
    object.Notify(wisp_ui::EVENT_PAINT, 1);
    EXPECT_EQ(5, listener.m_nCalls);
}

TEST(WispHiddenWindowReal, TheTimerRunsOnItsOwn)
{
    CWispHiddenWindow window;
    ASSERT_TRUE(CWispHiddenWindow::RegisterWindowClass());
    ASSERT_TRUE(window.Create(IsLive));
    CTickingObject object;
    object.SetTimer(1, 10, FALSE);
    DWORD start = GetTickCount();
    // Unsigned subtraction keeps the 5-second limit right even when the tick count wraps to 0. The
    // wait inside ends after 50 ms or as soon as a message arrives.
    while (object.m_nFired < 3 && GetTickCount() - start < 5000)
    {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
    EXPECT_GE(object.m_nFired, 3) << "the window's own timer ticks";
    window.Destroy();
}
}
