#pragma once
#include "GameFormView.h"

// CGameTableView: the base of the game pane, in which a game draws its
// table: a background (a colour, or a bitmap tiled over it), a choice of
// three cursors, a one-second game clock whose running timer tells the
// framework that a game is in progress, and a hook for the end of the stay
// at the table.
class CGameTableView : public CGameFormView
{
    DECLARE_DYNAMIC(CGameTableView)

public:
    enum CursorMode
    {
        CURSOR_ARROW = 0,
        CURSOR_HAND = 1,
        CURSOR_SIZEALL = 2,
    };
    static const UINT_PTR CLOCK_TIMER = 1000;

    // Starts the clock's timer anew (one runs at a time).
    virtual void StartClock();
    virtual void StopClock();
    // Called when the stay at the table ends; nothing here.
    virtual void OnGameStop();
    // Tiles the background bitmap over rect from its top-left corner, or
    // fills rect with the background colour when there is no bitmap.
    virtual void DrawBackground(CDC* pDC, const RECT* rect);

    // Non-zero while the game clock runs.
    UINT_PTR GetClockTimerId() const { return m_nClockTimer; }
    int GetCursorMode() const { return m_nCursorMode; }
    void SetCursorMode(int mode) { m_nCursorMode = mode; }
    COLORREF GetBackgroundColor() const { return m_clrBackground; }
    void SetBackgroundColor(COLORREF colour) { m_clrBackground = colour; }
    HBITMAP GetBackgroundBitmap() const { return m_hBackground; }
    // The pane owns bitmap from now on; a previous one is deleted.
    void SetBackgroundBitmap(HBITMAP bitmap);

    void OnInitialUpdate() override;

protected:
    explicit CGameTableView(UINT nIDTemplate);
    ~CGameTableView() override;

    // CGameFormView's size handler; a new size also invalidates the pane.
    int HandleSize(UINT nType, int cx, int cy);

    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    int m_nCursorMode = CURSOR_ARROW;
    COLORREF m_clrBackground = 0;
    HBITMAP m_hBackground = nullptr;
    HCURSOR m_hHandCursor;
    HCURSOR m_hArrowCursor;
    HCURSOR m_hSizeAllCursor;
    UINT_PTR m_nClockTimer = 0;
};
