#pragma once
#include "GameTableView.h"
#include "TileAppEngineHost.h"
#include "TileGameEngine.h"

// CTableView: the game pane. It owns the board engine, whose board window it
// creates and keeps centred, paints the table's background double-buffered
// (the skin library takes the buffer as the pane's background), sends the
// keep-alive every 10 seconds and keeps a spectator's clicks from the pane.
class CTableView : public CGameTableView
{
    DECLARE_DYNCREATE(CTableView)

public:
    static constexpr COLORREF DEFAULT_TABLE_COLOR = RGB(168, 178, 180);

    CTableView();
    ~CTableView() override;

    // No accelerators, no dialog keys: the board gets every key and click.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;
    void OnGameStop() override;
    void DrawBackground(CDC* pDC, const RECT* rect) override;
    // The skin's table colour and cloth; called at creation and after a skin switch.
    void ApplySkin();

    CTileGameEngine& GetEngine() { return m_engine; }
    HCURSOR GetPaneCursor() const { return m_hPaneCursor; }
    // How often the paint buffer was made anew (it is kept while the size stays).
    int GetBufferCreations() const { return m_nBufferCreations; }

protected:
    LRESULT OnGameRefresh(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR nIDEvent);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void PrepareBuffer(CDC* pDC, int width, int height);

    CTileAppEngineHost m_host;
    CTileGameEngine m_engine;
    HCURSOR m_hPaneCursor = nullptr;
    // Asked of the skin library and kept; the library owns them.
    HBITMAP m_hPlayerBackground = nullptr;
    HBITMAP m_hCornerLeftTop = nullptr;
    HBITMAP m_hCornerLeftBottom = nullptr;
    HBITMAP m_hSeatPanels[3] = {};
    int m_nBufferWidth = 0;
    int m_nBufferHeight = 0;
    int m_nBufferCreations = 0;
};
