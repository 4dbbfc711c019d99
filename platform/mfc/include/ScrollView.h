#pragma once
#include "View.h"

// CScrollView: a view whose content has a size of its own; scroll bars show
// what part of it the window holds. Only MM_TEXT is kept: the program asks
// for no other mapping mode. A total size of zero (or one that fits the
// window) shows no scroll bars.
class CScrollView : public CView
{
    DECLARE_DYNAMIC(CScrollView)

public:
    static const SIZE sizeDefault;

    // A page or line of sizeDefault is a tenth (line: a hundredth) of the total.
    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                        const SIZE& sizeLine = sizeDefault);
    CSize GetTotalSize() const { return m_totalLog; }
    int GetMapMode() const { return m_nMapMode; }
    CPoint GetScrollPosition() const;
    void ScrollToPosition(POINT pt);

    // Moves the device origin by the scroll position.
    void OnPrepareDC(CDC* pDC, void* pInfo = nullptr) override;

protected:
    CScrollView() = default;

    // Shows, hides and sets the scroll bars for the window's current size.
    void UpdateBars();

    LRESULT OnSizeMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnHScrollMessage(WPARAM wParam, LPARAM) { return OnScrollMessage(SB_HORZ, wParam); }
    LRESULT OnVScrollMessage(WPARAM wParam, LPARAM) { return OnScrollMessage(SB_VERT, wParam); }
    DECLARE_MESSAGE_MAP()

private:
    LRESULT OnScrollMessage(int bar, WPARAM wParam);
    void ScrollBy(int bar, int position);

    int m_nMapMode = 0;         // 0 until SetScrollSizes
    CSize m_totalLog;
    CSize m_pageDev;
    CSize m_lineDev;
};
