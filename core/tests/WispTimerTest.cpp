/*
 * Checks how timer bits fire as a shared counter advances 10 units a tick, and how their owners
 * join and leave the timer list. A recording subclass notes each firing under its tick number and
 * can run a hook inside the callback, which lets the tests change timers while the walk over them
 * is under way. Most tests tick one object directly; those about order and activity reports go
 * through the list. The list must outlive the objects built on it, so it is declared first in each
 * scope.
 */
#include "WispTimerList.h"
#include "WispTimerSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Records "tick:mask" for every firing; an optional hook runs inside OnTimer.
class CRecordingTimers : public CWispTimerSet
{
public:
    explicit CRecordingTimers(CWispTimerList& list) : CWispTimerSet(list) {}
    // The firing is stored before the hook runs, so it is on record even when the hook kills all
    // timers.
    void OnTimer(UINT mask) override
    {
        m_fired.push_back(std::to_string(m_nTick) + ":" + std::to_string(mask));
        if (m_onTimer)
            m_onTimer(mask);
    }
    void TickTimes(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // Raised before Tick, so the recorded numbers start at 1 and tick n stands for a
            // counter of n * 10 as long as nothing restarts it.
            ++m_nTick;
            Tick();
        }
    }

    std::vector<std::string> m_fired;
    std::function<void(UINT)> m_onTimer;
    int m_nTick = 0;
};

typedef std::vector<std::string> Firings;

// A bit fires when the counter is a multiple of its interval. An interval of 25 meets a counter
// that moves by 10 at 50 and 100, hence ticks 5 and 10. With one-shots at 50 and 100, the firing
// at 50 stops both, so the second bit stays silent through all 12 ticks. Setting bit 1 again at 30
// drops its old 20, so ticks 2 and 4 are quiet.
TEST(WispTimers, TimersFireWhenTheirIntervalDividesTheCounter)
{
    struct Step { UINT mask; int interval; BOOL once; };
    struct Case { const char* name; std::vector<Step> steps; int ticks; Firings expected; };
    const Case cases[] = {
        {"5 units fire every tick, 20 every second tick", {{2, 5, 0}, {1, 20, 0}}, 4,
         {"1:2", "2:2", "2:1", "3:2", "4:2", "4:1"}},
        {"a one-shot at 30 fires once, three ticks on", {{2, 30, 1}}, 7, {"3:2"}},
        {"one-shots stop together when the first fires", {{1, 50, 1}, {2, 100, 1}}, 12, {"5:1"}},
        {"intervals below 1 are ignored", {{1, 0, 0}, {2, -5, 0}}, 5, {}},
        {"25 units fire at their common multiple with 10", {{4, 25, 0}}, 10, {"5:4", "10:4"}},
        {"a mask with several bits fires as one", {{3, 20, 0}}, 2, {"2:3"}},
        {"setting a bit again moves it to its new interval", {{1, 20, 0}, {1, 30, 0}}, 6, {"3:1", "6:1"}},
    };
    for (const Case& test : cases)
    {
        CWispTimerList list;
        CRecordingTimers timers(list);
        for (const Step& step : test.steps)
            timers.SetTimer(step.mask, step.interval, step.once);
        timers.TickTimes(test.ticks);
        EXPECT_EQ(test.expected, timers.m_fired) << test.name;
    }
}

// Membership in the list follows the running bits: the first SetTimer joins, and the object leaves
// when the last bit stops, whether by firing once or by being killed. IsTimerSet returns the
// running part of the mask, so asking for 6 while bit 2 runs gives 2.
TEST(WispTimers, TheObjectLeavesTheListWhenNothingRuns)
{
    CWispTimerList list;
    CRecordingTimers timers(list);
    EXPECT_EQ(0u, timers.IsTimerSet(0xFFFFFFFF));
    timers.KillTimer(8);
    EXPECT_EQ(0u, list.Count()) << "killing bits that do not run changes nothing";
    timers.SetTimer(2, 30, 1);
    EXPECT_TRUE(list.Contains(&timers));
    EXPECT_EQ(2u, timers.IsTimerSet(6));
    timers.TickTimes(3);
    EXPECT_FALSE(list.Contains(&timers)) << "the one-shot fired and nothing else runs";
    EXPECT_EQ(0u, timers.IsTimerSet(2));

    timers.SetTimer(1, 20, 0);
    timers.SetTimer(2, 40, 0);
    timers.KillTimer(1);
    EXPECT_TRUE(list.Contains(&timers));
    timers.KillAllTimers();
    EXPECT_FALSE(list.Contains(&timers));
    EXPECT_EQ(0, timers.GetCounter());
}

TEST(WispTimers, SettingATimerInsideTheCallbackRestartsThePhase)
{
    CWispTimerList list;
    CRecordingTimers timers(list);
    timers.SetTimer(1, 10, 0);
    timers.SetTimer(2, 20, 0);
    bool restarted = false;
    timers.m_onTimer = [&](UINT mask) {
        if (mask == 1 && timers.m_nTick == 2 && !restarted)
        {
            restarted = true;
            timers.SetTimer(4, 30, 0);
        }
    };
    timers.TickTimes(5);
    // Tick 2: bit 1 fires and restarts the counter, so bit 2 does not fire then.
    Firings expected = {"1:1", "2:1", "3:1", "4:1", "4:2", "5:1", "5:4"};
    EXPECT_EQ(expected, timers.m_fired);
}

// Bits 1 and 2 share the interval 10, so they arrive together as mask 3 in a single call. Killing
// everything there leaves that one firing for all three ticks.
TEST(WispTimers, KillingEverythingInsideTheCallbackEndsTheWalk)
{
    CWispTimerList list;
    CRecordingTimers timers(list);
    timers.SetTimer(1, 10, 0);
    timers.SetTimer(2, 10, 0);
    timers.SetTimer(4, 20, 0);
    timers.m_onTimer = [&](UINT) { timers.KillAllTimers(); };
    timers.TickTimes(3);
    EXPECT_EQ(Firings{"1:3"}, timers.m_fired);
    EXPECT_FALSE(list.Contains(&timers));
}

TEST(WispTimers, ThePeriodSurvivesTheCounterWrap)
{
    CWispTimerList list;
    CRecordingTimers timers(list);
    timers.SetTimer(1, 20, 0);
    int fired = 0;
    int lastBeforeWrap = 0;
    timers.m_onTimer = [&](UINT) { ++fired; };
    // Each tick adds 10, so the counter reaches 10,000,000 at tick 1,000,000. An interval of 20
    // fires on every second tick, 500,000 times up to there, and ticks 1,000,002 and 1,000,004 add
    // two more.
    for (int tick = 1; tick <= 1000004; ++tick)
    {
        timers.Tick();
        if (tick == 1000000)
        {
            EXPECT_EQ(0, timers.GetCounter()) << "10,000,000 starts again from 0";
            lastBeforeWrap = fired;
        }
    }
    EXPECT_EQ(500000, lastBeforeWrap) << "tick 1,000,000 itself fired";
    EXPECT_EQ(500002, fired) << "two ticks on, every second tick again";
}

// The order of the calls is the order of joining, so third runs before first. When first kills the
// timers of second, second is still waiting for its turn in the same pass and must be skipped.
TEST(WispTimers, TheListTicksInOrderAndSkipsWhatLeftIt)
{
    CWispTimerList list;
    CRecordingTimers first(list), second(list), third(list);
    std::vector<std::string> order;
    first.m_onTimer = [&](UINT) {
        order.push_back("first");
        second.KillAllTimers();
    };
    second.m_onTimer = [&](UINT) { order.push_back("second"); };
    third.m_onTimer = [&](UINT) { order.push_back("third"); };
    third.SetTimer(1, 10, 0);
    first.SetTimer(1, 10, 0);
    second.SetTimer(1, 10, 0);
    list.TickAll();
    EXPECT_EQ((std::vector<std::string>{"third", "first"}), order) << "second left the list during the tick";
}

// Global because the handler is a plain function with no object to write to. It keeps its contents
// between tests, so each test that uses it clears it first.
std::vector<bool> g_activity;
void RecordActivity(bool running)
{
    g_activity.push_back(running);
}

TEST(WispTimers, TheListReportsOnlyItsFirstJoinAndItsLastLeave)
{
    g_activity.clear();
    CWispTimerList list;
    // The inner scope ends before the last check. At that point first still has a timer running,
    // so its destructor is what empties the list and produces the final false.
    list.SetActivityHandler(RecordActivity);
    {
        CRecordingTimers first(list), second(list);
        first.SetTimer(1, 20, 0);
        second.SetTimer(2, 30, 1);
        first.SetTimer(4, 10, 0);
        EXPECT_EQ(std::vector<bool>{true}, g_activity) << "only the first join of an empty list";
        second.TickTimes(3);
        EXPECT_FALSE(list.Contains(&second)) << "its one-shot fired";
        EXPECT_EQ(std::vector<bool>{true}, g_activity) << "one object still runs";
        first.KillTimer(1);
        EXPECT_EQ(std::vector<bool>{true}, g_activity) << "bit 4 still runs";
        first.KillAllTimers();
        EXPECT_EQ((std::vector<bool>{true, false}), g_activity) << "the last one left";
        first.SetTimer(1, 20, 0);
        EXPECT_EQ((std::vector<bool>{true, false, true}), g_activity);
    }
    EXPECT_EQ((std::vector<bool>{true, false, true, false}), g_activity) << "a destroyed object leaves too";
}

// Here the list becomes empty while TickAll is still walking it; the leave must be reported once
// and the pass must end cleanly with a count of 0.
TEST(WispTimers, AnObjectThatEmptiesTheListInItsTickIsReported)
{
    g_activity.clear();
    CWispTimerList list;
    list.SetActivityHandler(RecordActivity);
    CRecordingTimers timers(list);
    timers.SetTimer(1, 10, 0);
    timers.m_onTimer = [&](UINT) { timers.KillAllTimers(); };
    list.TickAll();
    EXPECT_EQ((std::vector<bool>{true, false}), g_activity);
    EXPECT_EQ(0u, list.Count());
}
}
