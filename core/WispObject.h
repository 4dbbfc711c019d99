#pragma once
#include "WispBaseData.h"

#include <WispUI.h>

#include <cstdarg>

// What every object with timers, delegates and a host window answers alike:
// its id, its type word, its delegates (taken only while it is created) and
// its host window.
template <class INTERFACE>
class TWispObject : public INTERFACE, public IWispBaseData
{
public:
    explicit TWispObject(int type) { this->m_nType = type; }

    int GetId() override
    {
        return static_cast<int>(reinterpret_cast<INT_PTR>(static_cast<wisp_ui::IWispBase*>(this)));
    }
    int GetType() override { return this->m_nType; }
    void SetDelegate(int event, int parameter, ...) override
    {
        if (!this->IsCreated())
            return;
        va_list args;
        va_start(args, parameter);
        SetDelegateFromArgs(event, parameter, args);
        va_end(args);
    }
    HWND GetHwnd() override { return GetHostWindow(); }
};
