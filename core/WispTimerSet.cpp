/*
 * Maps intervals to timer bits and fires them from one shared counter. SetTimer joins the list
 * when the first bit starts, and KillTimer leaves it when the last one stops. Tick then calls
 * OnTimer once per due interval, in rising order.
 */
#include "WispTimerSet.h"

#include "WispTimerList.h"

CWispTimerSet::~CWispTimerSet()
{
    m_list.Remove(this);
}

void CWispTimerSet::SetTimer(UINT mask, int interval, BOOL once)
{
    if (interval < 1)
        return;
    // Takes the bits out of their former interval, so a bit never runs at two intervals.
    KillTimer(mask);
    if (m_nActiveMask == 0)
        m_list.Add(this);
    m_intervals[interval] |= mask;
    if (once)
        m_nOnceMask |= mask;
    m_nCounter = 0;
    m_nActiveMask |= mask;
}

void CWispTimerSet::KillTimer(UINT mask)
{
    if (m_intervals.empty())
        return;
    for (auto& entry : m_intervals)
        entry.second &= ~mask;
    m_nOnceMask &= ~mask;
    bool wasRunning = m_nActiveMask != 0;
    m_nActiveMask &= ~mask;
    if (wasRunning && m_nActiveMask == 0)
        m_list.Remove(this);
}

UINT CWispTimerSet::IsTimerSet(UINT mask) const
{
    return m_intervals.empty() ? 0 : mask & m_nActiveMask;
}

void CWispTimerSet::KillAllTimers()
{
    m_intervals.clear();
    m_nCounter = 0;
    m_nOnceMask = 0;
    m_nActiveMask = 0;
    m_list.Remove(this);
}

void CWispTimerSet::Tick()
{
    m_nCounter += UNITS_PER_TICK;
    // Entries are found again by their interval after every callback, which
    // may add, clear or remove entries.
    for (auto it = m_intervals.begin(); it != m_intervals.end();)
    {
        int interval = it->first;
        UINT mask = it->second;
        // Interval 25 fires at counter 50, on the fifth tick. A callback that sets a timer zeroes
        // the counter, and as every interval divides 0, the first test keeps the remaining entries
        // from firing at once.
        if (m_nCounter != 0 && m_nCounter % interval == 0 && mask != 0)
        {
            UINT once = m_nOnceMask;
            OnTimer(mask);
            if (mask & once)
                KillTimer(once);
            if (m_intervals.empty())
                break;
            it = m_intervals.find(interval);
            if (it == m_intervals.end())
            {
                // The entry vanished during the callback, so the walk goes on at the next larger
                // interval.
                it = m_intervals.upper_bound(interval);
                continue;
            }
        }
        if (it->second == 0)
            it = m_intervals.erase(it);
        else
            ++it;
    }
    if (m_nCounter > COUNTER_LIMIT)
        m_nCounter = 0;
}
