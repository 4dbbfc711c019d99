/*
 * Keeps an object's delegates by event number and calls them when an event is delivered. Notify
 * hands an event to the installed poster; FireEvent is the other end, which looks up the delegate
 * and runs it. The poster and the timer list are shared by all objects built on this base, and the
 * list is made on first use.
 */
#include "WispBaseData.h"

#include "WispTimerList.h"

namespace
{
WispEventPoster g_pfnPoster = nullptr;
}

CWispTimerList& WispTimerList()
{
    static CWispTimerList s_list;
    return s_list;
}

void SetWispEventPoster(WispEventPoster poster)
{
    g_pfnPoster = poster;
}

IWispBaseData::IWispBaseData() : CWispTimerSet(WispTimerList()) {}

LRESULT IWispBaseData::Notify(int event, int sync)
{
    // A cross cast to the object's other base, as this class does not derive from IWispBase.
    wisp_ui::IWispBase* self = dynamic_cast<wisp_ui::IWispBase*>(this);
    return g_pfnPoster && self ? g_pfnPoster(self, event, sync) : 0;
}

int IWispBaseData::FireEvent(int event)
{
    auto it = m_delegates.find(event);
    if (it == m_delegates.end() || !it->second.function || !it->second.target)
        return 0;
    wisp_ui::IWispBase* self = dynamic_cast<wisp_ui::IWispBase*>(this);
    const DelegateEntry entry = it->second;  // the delegate may change the table
    return (entry.target->*entry.function)(self, entry.parameter);
}

void IWispBaseData::Reset()
{
    KillAllTimers();
    ClearDelegates();
    m_hHost = nullptr;
}

void IWispBaseData::ClearDelegates()
{
    m_delegates.clear();
}

void IWispBaseData::SetDelegateFromArgs(int event, int parameter, va_list args)
{
    wisp_ui::IWispDelegateTarget* target = va_arg(args, wisp_ui::IWispDelegateTarget*);
    wisp_ui::WispDelegateFn function = va_arg(args, wisp_ui::WispDelegateFn);
    SetDelegateEntry(event, parameter, target, function);
}

// One delegate per event: a second registration replaces the first.
void IWispBaseData::SetDelegateEntry(int event, int parameter, wisp_ui::IWispDelegateTarget* target,
                                     wisp_ui::WispDelegateFn function)
{
    m_delegates[event] = DelegateEntry{target, function, parameter};
}
