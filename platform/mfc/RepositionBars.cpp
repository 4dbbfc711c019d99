/*
 * Lays out the bars along a frame's edges and gives one remaining child what is left.
 * RepositionBars passes a single layout record from child to child by WM_SIZEPARENT, and the moves
 * gather in its hDWP so that they happen together at the end. In a query hDWP stays null, which
 * makes AfxRepositionWindow do nothing.
 */
#include "Wnd.h"

#include "afxpriv.h"

void AfxRepositionWindow(AFX_SIZEPARENTPARAMS* lpLayout, HWND hWnd, LPCRECT lpRect)
{
    if (!lpLayout || !hWnd || !lpLayout->hDWP)
        return;
    HWND parent = ::GetParent(hWnd);
    RECT current;
    ::GetWindowRect(hWnd, &current);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&current), 2);
    // A window already in place is left out of the batch, which spares it a needless move.
    if (::EqualRect(&current, lpRect))
        return;
    // DeferWindowPos may return another handle, or null on failure, so the result must replace the
    // old one; after a null, later calls return early.
    lpLayout->hDWP = ::DeferWindowPos(lpLayout->hDWP, hWnd, nullptr, lpRect->left, lpRect->top,
                                      lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
                                      SWP_NOACTIVATE | SWP_NOZORDER);
}

void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag, LPRECT lpRectParam,
                          LPCRECT lpRectClient, BOOL bStretch)
{
    AFX_SIZEPARENTPARAMS layout = {};
    layout.bStretch = bStretch;
    if (lpRectClient)
        layout.rect = *lpRectClient;
    else
        ::GetClientRect(m_hWnd, &layout.rect);
    bool query = (nFlag & ~reposNoPosLeftOver) == reposQuery;
    layout.hDWP = query ? nullptr : ::BeginDeferWindowPos(8);

    // Each bar takes its room from what the bars before it left.
    HWND leftOver = nullptr;
    for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetNextWindow(child, GW_HWNDNEXT))
    {
        UINT id = static_cast<UINT>(::GetDlgCtrlID(child));
        if (id == nIDLeftOver)
            leftOver = child;
        else if (id >= nIDFirst && id <= nIDLast && CWnd::FromHandlePermanent(child))
            ::SendMessageA(child, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    }

    if (query)
    {
        if (lpRectParam)
        {
            if (bStretch)
                ::CopyRect(lpRectParam, &layout.rect);
            else
                ::SetRect(lpRectParam, 0, 0, layout.sizeTotal.cx, layout.sizeTotal.cy);
        }
        return;
    }
    if ((nFlag & ~reposNoPosLeftOver) == reposExtra && lpRectParam)
    {
        // Here lpRectParam holds four border widths, not a rectangle: widths of 2 turn 0,0,100,80
        // into 2,2,98,78.
        layout.rect.left += lpRectParam->left;
        layout.rect.top += lpRectParam->top;
        layout.rect.right -= lpRectParam->right;
        layout.rect.bottom -= lpRectParam->bottom;
    }
    if (leftOver && !(nFlag & reposNoPosLeftOver))
        AfxRepositionWindow(&layout, leftOver, &layout.rect);
    if (layout.hDWP)
        ::EndDeferWindowPos(layout.hDWP);
}
