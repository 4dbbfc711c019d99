#pragma once
// WispUI: the graphics library's public interfaces. Objects are handed out
// and released by the library's factory; a program never deletes one.
#include <WinTypes.h>

namespace wisp_ui
{
// Type words of the objects; a released object has type 0.
enum WispObjectType
{
    OBJTYPE_IMAGE = 5208,
    OBJTYPE_WNDEFFECT = 5209,
    OBJTYPE_STRING = 5210,
    OBJTYPE_TEXTSCROLLBAR = 5211,
    OBJTYPE_PAINT = 5212,
    OBJTYPE_ANIMATION = 5213,
};

// Events that objects raise to their delegates.
enum WispEvent
{
    EVENT_CLICK = 1,
    EVENT_RCLICK = 2,
    EVENT_DBLCLICK = 3,
    EVENT_RDBLCLICK = 4,
    EVENT_WHEEL = 5,
    EVENT_MOUSEENTER = 6,
    EVENT_MOUSEMOVE = 7,
    EVENT_MOUSELEAVE = 8,
    EVENT_GIFLOOP = 9,
    EVENT_SPARKLEEND = 10,
    EVENT_FADEEND = 11,
    EVENT_MOVEEND = 12,
    EVENT_ZOOMEND = 13,
    EVENT_NUMBEREND = 14,
    EVENT_PAINT = 15,
    EVENT_FRAMESEND = 16,
};

class IWispBase;

// Delegates are member functions of any class of the program, called with
// the object that raised the event and the parameter given at registration.
class IWispDelegateTarget
{
};
typedef int (IWispDelegateTarget::*WispDelegateFn)(IWispBase* sender, int parameter);

// What every object of the library is.
class IWispBase
{
public:
    virtual ~IWispBase() = default;
    // The object's id: its IWispBase pointer as a number.
    virtual int GetId() = 0;
    virtual int IsCreated() = 0;
    // Frees the object's resources; the object itself stays.
    virtual void Destroy() = 0;
    virtual int GetType() = 0;
    // (event, parameter, IWispDelegateTarget* target, WispDelegateFn function):
    // register with WispSetDelegate below, which passes the two types exactly.
    virtual void SetDelegate(int event, int parameter, ...) = 0;
    // The window the object is drawn in, or 0.
    virtual HWND GetHwnd() = 0;

protected:
    int m_nType = 0;
};

// Objects that the paint hook draws (animations, tickers). The value is a
// draw gate: the object draws only while it is not 0.
class IWispBaseCtrl
{
public:
    virtual ~IWispBaseCtrl() = default;
    virtual int Draw(HDC dc) = 0;
    virtual const void* GetRect() = 0;
    virtual void SetValue(int value) = 0;
    virtual int GetValue() = 0;

protected:
    int m_nValue = 0;
};

// Registers target's member function as object's delegate for event.
template <class TARGET>
void WispSetDelegate(IWispBase* object, int event, int parameter, TARGET* target,
                     int (TARGET::*function)(IWispBase*, int))
{
    if (object)
        object->SetDelegate(event, parameter, reinterpret_cast<IWispDelegateTarget*>(target),
                            reinterpret_cast<WispDelegateFn>(function));
}
}
