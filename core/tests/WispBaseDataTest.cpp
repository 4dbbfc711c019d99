/*
 * Tests the delegate, event-posting, timer and reset behaviour that an object gets from
 * IWispBaseData when it also derives from IWispBase. CTestObject joins the two bases, and its
 * SetDelegate unpacks the variable arguments for the data part to store; FireEvent then calls the
 * listener straight away and hands back its result. Notify instead goes to an installed poster,
 * here RecordPost, which logs to a global. That log, the poster and the timer list outlive a
 * single test, so tests must leave them tidy.
 */
#include "WispBaseData.h"

#include "WispTimerList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using wisp_ui::IWispBase;

// An object of the library's shape: the public base and the data part.
class CTestObject : public IWispBase, public IWispBaseData
{
public:
    bool m_bCreated = true;

    // The inner cast picks the IWispBase part first, since with two bases the address depends on
    // which part is meant.
    int GetId() override { return static_cast<int>(reinterpret_cast<intptr_t>(static_cast<IWispBase*>(this))); }
    int IsCreated() override { return m_bCreated ? 1 : 0; }
    void Destroy() override { Reset(); }
    int GetType() override { return m_nType; }
    void SetDelegate(int event, int parameter, ...) override
    {
        // The check comes before va_start, so this early return leaves no argument list open.
        if (!IsCreated())
            return;
        va_list args;
        va_start(args, parameter);
        SetDelegateFromArgs(event, parameter, args);
        va_end(args);
    }
    HWND GetHwnd() override { return GetHostWindow(); }
};

class CListener
{
public:
    int OnEvent(IWispBase* sender, int parameter)
    {
        m_senders.push_back(sender);
        m_parameters.push_back(parameter);
        // Doubling makes the result differ from the parameter: 21 comes back from FireEvent as 42.
        return parameter * 2;
    }
    int OnOther(IWispBase*, int) { return -1; }

    std::vector<IWispBase*> m_senders;
    std::vector<int> m_parameters;
};

struct Posted
{
    IWispBase* object;
    int event;
    int sync;
};
// RecordPost is a plain function with no context argument, so its record has to be global.
std::vector<Posted> g_posted;
LRESULT RecordPost(IWispBase* object, int event, int sync)
{
    g_posted.push_back({object, event, sync});
    return 77;
}

TEST(WispBaseData, DelegatesAreCalledWithTheSenderAndTheirParameter)
{
    CTestObject object;
    CListener listener;
    EXPECT_EQ(0, object.FireEvent(wisp_ui::EVENT_CLICK)) << "no delegate yet";
    wisp_ui::WispSetDelegate(&object, wisp_ui::EVENT_CLICK, 21, &listener, &CListener::OnEvent);
    EXPECT_EQ(42, object.FireEvent(wisp_ui::EVENT_CLICK));
    // ASSERT rather than EXPECT, because indexing an empty vector below would be undefined
    // behaviour.
    ASSERT_EQ(1u, listener.m_senders.size());
    EXPECT_EQ(static_cast<IWispBase*>(&object), listener.m_senders[0]) << "the sender is the object's public part";
    EXPECT_EQ(21, listener.m_parameters[0]);

    wisp_ui::WispSetDelegate(&object, wisp_ui::EVENT_CLICK, 0, &listener, &CListener::OnOther);
    EXPECT_EQ(-1, object.FireEvent(wisp_ui::EVENT_CLICK)) << "one delegate per event: the second replaces the first";
    EXPECT_EQ(0, object.FireEvent(wisp_ui::EVENT_RCLICK));
}

TEST(WispBaseData, ANullFunctionKeepsTheEntryButIsSilent)
{
    CTestObject object;
    CListener listener;
    // The casts matter: variadic arguments are not converted to a parameter type, so a bare
    // nullptr would not arrive as a WispDelegateFn.
    object.SetDelegate(wisp_ui::EVENT_FADEEND, 5, reinterpret_cast<wisp_ui::IWispDelegateTarget*>(&listener),
                       static_cast<wisp_ui::WispDelegateFn>(nullptr));
    EXPECT_TRUE(object.HasDelegate(wisp_ui::EVENT_FADEEND));
    EXPECT_EQ(0, object.FireEvent(wisp_ui::EVENT_FADEEND));
    EXPECT_TRUE(listener.m_senders.empty());
}

TEST(WispBaseData, AnObjectThatIsNotCreatedTakesNoDelegate)
{
    CTestObject object;
    object.m_bCreated = false;
    CListener listener;
    wisp_ui::WispSetDelegate(&object, wisp_ui::EVENT_CLICK, 1, &listener, &CListener::OnEvent);
    EXPECT_FALSE(object.HasDelegate(wisp_ui::EVENT_CLICK));
}

TEST(WispBaseData, NotifyGoesThroughTheLibrarysPoster)
{
    CTestObject object;
    EXPECT_EQ(0, object.Notify(wisp_ui::EVENT_MOVEEND, 0)) << "no event window: dropped";
    g_posted.clear();
    SetWispEventPoster(RecordPost);
    EXPECT_EQ(77, object.Notify(wisp_ui::EVENT_MOVEEND, 0));
    EXPECT_EQ(77, object.Notify(wisp_ui::EVENT_PAINT, 1));
    // Removed before the ASSERT below, which returns on failure and would otherwise leave
    // RecordPost installed for later tests.
    SetWispEventPoster(nullptr);
    ASSERT_EQ(2u, g_posted.size());
    EXPECT_EQ(static_cast<IWispBase*>(&object), g_posted[0].object);
    EXPECT_EQ(wisp_ui::EVENT_MOVEEND, g_posted[0].event);
    EXPECT_EQ(0, g_posted[0].sync);
    EXPECT_EQ(1, g_posted[1].sync);
}

TEST(WispBaseData, ResetClearsTimersDelegatesAndTheHost)
{
    CTestObject object;
    CListener listener;
    wisp_ui::WispSetDelegate(&object, wisp_ui::EVENT_CLICK, 1, &listener, &CListener::OnEvent);
    object.SetTimer(1, 20, FALSE);
    // The handle is only stored and compared here, so an arbitrary non-null value will do.
    object.SetHostWindow(reinterpret_cast<HWND>(static_cast<intptr_t>(0x1234)));
    EXPECT_TRUE(WispTimerList().Contains(&object));
    object.Destroy();
    EXPECT_FALSE(WispTimerList().Contains(&object));
    EXPECT_EQ(0u, object.IsTimerSet(1));
    EXPECT_FALSE(object.HasDelegate(wisp_ui::EVENT_CLICK));
    EXPECT_EQ(nullptr, object.GetHwnd());
}

TEST(WispBaseData, AReleasedObjectLeavesTheLibrarysTimerList)
{
    {
        CTestObject object;
        object.SetTimer(2, 10, FALSE);
        EXPECT_TRUE(WispTimerList().Contains(&object));
    }
    // The inner scope has already destroyed the object, so this tick must not reach it. Count
    // covers the whole shared list, so a timer left by an earlier test would fail here too.
    WispTimerList().TickAll();
    EXPECT_EQ(0u, WispTimerList().Count());
}
}
