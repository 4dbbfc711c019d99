#pragma once
#include "GameFormView.h"
#include "HtmlCtrl.h"

// CAdvertView: the pane that shows the service's advert page in the browser
// control, which takes the place of the form's static control. The frame
// hands it the page address with PostAdvertUrl on every WM_GAME_REFRESH.
class CAdvertView : public CGameFormView
{
    DECLARE_DYNCREATE(CAdvertView)

public:
    CAdvertView();

    // Posts WM_GAME_REFRESH with a new copy of url to the pane, which frees it
    // when it navigates; FALSE when it could not be posted.
    static BOOL PostAdvertUrl(HWND pane, LPCSTR url);
    // Copies posted and not yet taken, for tests.
    static int GetPendingUrlCount();

    void OnInitialUpdate() override;
    CHtmlCtrl& GetBrowser() { return m_wndBrowser; }

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    LRESULT OnGameRefresh(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CHtmlCtrl m_wndBrowser;
};
