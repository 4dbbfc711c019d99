#pragma once
// Layout helpers that frames, control bars and splitters share, with MFC's names.
#include <afxwin.h>

// Sent by RepositionBars to each child: the control bar takes its room from
// the rectangle of the AFX_SIZEPARENTPARAMS in lParam.
const UINT WM_SIZEPARENT = 0x0361;

// One layout pass: hDWP collects the moves (null: only measure), rect is the
// room still free, sizeTotal what the bars took.
struct AFX_SIZEPARENTPARAMS
{
    HDWP hDWP;
    RECT rect;
    SIZE sizeTotal;
    BOOL bStretch;
};

// Adds the move of hWnd to lpRect (in its parent's client coordinates) to the
// layout's deferred positioning, unless the window is there already.
void AfxRepositionWindow(AFX_SIZEPARENTPARAMS* lpLayout, HWND hWnd, LPCRECT lpRect);
