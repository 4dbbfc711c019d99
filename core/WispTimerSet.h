#pragma once
#include <WinTypes.h>

#include <map>

class CWispTimerList;

// The timers of one graphics object, driven by the library's one tick:
// every tick adds 10 units to the object's counter, and a timer bit fires
// when its interval divides the counter. Bits share the counter, so setting
// any timer restarts the phase of all of them. Derived objects override
// OnTimer. One thread.
class CWispTimerSet
{
public:
    explicit CWispTimerSet(CWispTimerList& list) : m_list(list) {}
    virtual ~CWispTimerSet();
    CWispTimerSet(const CWispTimerSet&) = delete;
    CWispTimerSet& operator=(const CWispTimerSet&) = delete;

    // Called with the bits whose interval came round.
    virtual void OnTimer(UINT mask) { (void)mask; }

    // Starts mask's bits at interval units (below 1: ignored); with once,
    // they stop after firing once.
    void SetTimer(UINT mask, int interval, BOOL once);
    void KillTimer(UINT mask);
    UINT IsTimerSet(UINT mask) const;
    void KillAllTimers();
    // One library tick.
    void Tick();

    int GetCounter() const { return m_nCounter; }

private:
    static const int COUNTER_LIMIT = 9999999;
    static const int UNITS_PER_TICK = 10;

    int m_nCounter = 0;
    UINT m_nOnceMask = 0;
    UINT m_nActiveMask = 0;
    std::map<int, UINT> m_intervals;    // interval to the bits that run at it
    CWispTimerList& m_list;
};
