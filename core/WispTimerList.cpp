/*
 * Holds each timer object at most once and calls the activity handler only when the list turns
 * from empty to non-empty or back.
 */
#include "WispTimerList.h"

#include "WispTimerSet.h"

#include <algorithm>
#include <vector>

void CWispTimerList::Add(CWispTimerSet* timers)
{
    if (Contains(timers))
        return;
    m_timers.push_back(timers);
    if (m_timers.size() == 1 && m_pfnActivity)
        m_pfnActivity(true);
}

void CWispTimerList::Remove(CWispTimerSet* timers)
{
    if (!Contains(timers))
        return;
    m_timers.remove(timers);
    if (m_timers.empty() && m_pfnActivity)
        m_pfnActivity(false);
}

bool CWispTimerList::Contains(const CWispTimerSet* timers) const
{
    return std::find(m_timers.begin(), m_timers.end(), timers) != m_timers.end();
}

void CWispTimerList::TickAll()
{
    // Tick may change m_timers, so the loop walks a copy and looks each pointer up again before
    // using it.
    std::vector<CWispTimerSet*> snapshot(m_timers.begin(), m_timers.end());
    for (CWispTimerSet* timers : snapshot)
        if (Contains(timers))
            timers->Tick();
}
