#pragma once
#include <cstddef>
#include <list>

class CWispTimerSet;

// The objects that have a running timer, in the order in which their first
// running timer was set; the library's tick goes through them.
class CWispTimerList
{
public:
    // Told true when the first object joins an empty list and false when the
    // last one leaves, so that the library's tick can run only while some
    // object has a timer running (an idle program then never wakes for it).
    typedef void (*ActivityFn)(bool running);
    void SetActivityHandler(ActivityFn handler) { m_pfnActivity = handler; }

    void Add(CWispTimerSet* timers);
    void Remove(CWispTimerSet* timers);
    bool Contains(const CWispTimerSet* timers) const;
    size_t Count() const { return m_timers.size(); }
    // Ticks every object once; one that leaves the list meanwhile (killed or
    // released by another's timer) is not ticked, one that joins waits for
    // the next tick.
    void TickAll();

private:
    std::list<CWispTimerSet*> m_timers;
    ActivityFn m_pfnActivity = nullptr;
};
