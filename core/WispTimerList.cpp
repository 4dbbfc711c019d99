#include "WispTimerList.h"

#include "WispTimerSet.h"

#include <algorithm>
#include <vector>

void CWispTimerList::Add(CWispTimerSet* timers)
{
    if (!Contains(timers))
        m_timers.push_back(timers);
}

void CWispTimerList::Remove(CWispTimerSet* timers)
{
    m_timers.remove(timers);
}

bool CWispTimerList::Contains(const CWispTimerSet* timers) const
{
    return std::find(m_timers.begin(), m_timers.end(), timers) != m_timers.end();
}

void CWispTimerList::TickAll()
{
    std::vector<CWispTimerSet*> snapshot(m_timers.begin(), m_timers.end());
    for (CWispTimerSet* timers : snapshot)
        if (Contains(timers))
            timers->Tick();
}
