#pragma once
#include "WispUI.h"

namespace wisp_ui
{
enum TickerFlags
{
    TICKER_SINGLE_STILL = 1,    // a single item stands still in the middle
    TICKER_LEFT_ALIGN = 2,      // upward tickers keep their items at the left edge
    TICKER_START_PAUSED = 4,    // the first item starts in the middle, paused
};

// A box in a host window through which items (mark-up strings, paints or
// images) scroll one at a time, left or up, a pixel a step. The host
// window's paint draws it as a control, as it draws animations.
class IWispTextScrollBar : public IWispBase, public IWispBaseCtrl
{
public:
    // Intervals in the library's timer units, rounded up to multiples of 10.
    virtual int Create(HWND host, int x, int y, int width, int height, int vertical, int stepInterval,
                       int pauseInterval) = 0;
    virtual int AddItem(IWispBase* item) = 0;
    virtual int RemoveItem(int index, int release) = 0;
    virtual int Run(int on) = 0;
    virtual int Move(int x, int y, int width, int height) = 0;
    virtual int AddFlags(int flags) = 0;
    virtual int GetItemCount() = 0;
    virtual int SetVisible(int show, int redraw) = 0;
};
}
