#pragma once
#include "WispTimerSet.h"

#include <WispUI.h>

#include <cstdarg>
#include <map>

// The implemented base of the library's objects (all but images): timers,
// delegates and the host window. Events go out through the library's event
// poster (its hidden window), which fires them later, or at once when sent.
class IWispBaseData : public CWispTimerSet
{
public:
    IWispBaseData();
    ~IWispBaseData() override = default;

    // Posts (sync 0) or sends the event to the library's event window.
    virtual LRESULT Notify(int event, int sync);
    // Calls the event's delegate: its result, or 0 without one.
    virtual int FireEvent(int event);
    // No timers, no delegates, no host window.
    virtual void Reset();
    virtual void ClearDelegates();

    // A registration from IWispBase::SetDelegate's variable arguments.
    void SetDelegateFromArgs(int event, int parameter, va_list args);
    void SetDelegateEntry(int event, int parameter, wisp_ui::IWispDelegateTarget* target,
                          wisp_ui::WispDelegateFn function);
    BOOL HasDelegate(int event) const { return m_delegates.count(event) != 0; }

    HWND GetHostWindow() const { return m_hHost; }
    void SetHostWindow(HWND host) { m_hHost = host; }

private:
    struct DelegateEntry
    {
        wisp_ui::IWispDelegateTarget* target;
        wisp_ui::WispDelegateFn function;
        int parameter;
    };

    std::map<int, DelegateEntry> m_delegates;
    HWND m_hHost = nullptr;
};

// The library's one timer list, which its tick walks.
CWispTimerList& WispTimerList();

// Where Notify sends events: the library's hidden window installs the real
// poster; without one an event is dropped (result 0).
typedef LRESULT (*WispEventPoster)(wisp_ui::IWispBase* object, int event, int sync);
void SetWispEventPoster(WispEventPoster poster);
