#pragma once
#include "GameFormView.h"

// COperateView: the strip of buttons above the player list: the rules page,
// the settings and quit (a fourth, spare button stays hidden). The skin
// gives its background, its corner picture and the buttons' size.
class COperateView : public CGameFormView
{
    DECLARE_DYNCREATE(COperateView)

public:
    static constexpr COLORREF CORNER_KEY = RGB(255, 0, 255);
    static constexpr int CORNER_RIGHT_INSET = 5;

    COperateView();

    void OnInitialUpdate() override;
    // The skin's background and corner (the library owns both) and button size.
    void ApplySkin();
    // Places the three visible buttons in a pane of cx x cy.
    void LayoutButtons(int cx, int cy);

    int GetButtonWidth() const { return m_nButtonWidth; }
    int GetButtonHeight() const { return m_nButtonHeight; }
    HBITMAP GetBackgroundBitmap() const { return m_hBackground; }
    HBITMAP GetCornerBitmap() const { return m_hCorner; }
    CButton& GetButton(int index) { return m_buttons[index]; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    BOOL OnEraseBkgnd(CDC* pDC);
    void OnSize(UINT nType, int cx, int cy);
    LRESULT OnGameRefresh(WPARAM wParam, LPARAM lParam);
    void OnRules();
    void OnSettings();
    void OnSpare();
    void OnQuit();
    DECLARE_MESSAGE_MAP()

private:
    COLORREF TableColor() const;
    void DrawCorner(CDC* pDC, const CRect& client);

    HBITMAP m_hBackground = nullptr;
    HBITMAP m_hCorner = nullptr;
    int m_nButtonWidth = 0;
    int m_nButtonHeight = 0;
    CButton m_buttons[4];
};
