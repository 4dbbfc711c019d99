#pragma once
#include "Wnd.h"

class CFrameWnd;

// Control bar styles, as MFC numbers them.
const DWORD CBRS_ALIGN_LEFT = 0x1000L;
const DWORD CBRS_ALIGN_TOP = 0x2000L;
const DWORD CBRS_ALIGN_RIGHT = 0x4000L;
const DWORD CBRS_ALIGN_BOTTOM = 0x8000L;
const DWORD CBRS_ALIGN_ANY = 0xF000L;
const DWORD CBRS_BORDER_LEFT = 0x0100L;
const DWORD CBRS_BORDER_TOP = 0x0200L;
const DWORD CBRS_BORDER_RIGHT = 0x0400L;
const DWORD CBRS_BORDER_BOTTOM = 0x0800L;
const DWORD CBRS_BORDER_ANY = 0x0F00L;
const DWORD CBRS_TOOLTIPS = 0x0010L;
const DWORD CBRS_FLYBY = 0x0020L;
const DWORD CBRS_NOALIGN = 0x00000000L;
const DWORD CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT;
const DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
const DWORD CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT;
const DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
const DWORD CBRS_ALL = 0x0040FFFFL;

// CControlBar: a child of a frame that docks along one side of its client
// area (CBRS_ALIGN_xxx) when the frame lays out its bars (RecalcLayout:
// RepositionBars), the frame's first pane taking what is left. A border
// style draws an etched line (shadow, then highlight) in the bar's
// non-client area on that side. Commands and notifications from the bar's
// controls that the bar does not handle go on to its frame.
class CControlBar : public CWnd
{
    DECLARE_DYNAMIC(CControlBar)

public:
    // The room the bar wants: with bStretch, the whole length of its side.
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle);
    BOOL IsVisible() const { return m_hWnd && (GetStyle() & WS_VISIBLE) != 0; }
    // The frame the bar docks in.
    CFrameWnd* GetDockingFrame() const;
    // The part of rect that lies inside the bar's borders.
    virtual void CalcInsideRect(CRect& rect, BOOL bHorz) const;

    BOOL m_bAutoDelete = FALSE;         // delete the object with its window
    void PostNcDestroy() override;

protected:
    CControlBar() = default;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    int OnCreate(LPCREATESTRUCT lpcs);
    LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcCalcSizeMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcPaintMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnSizeMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    DWORD m_dwStyle = 0;                // CBRS_xxx

private:
    void DrawBorders(HDC dc, const CRect& window) const;
};
