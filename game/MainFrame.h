#pragma once
#include "GameFrameWnd.h"
#include "MainDialogBar.h"
#include "SkinSplitterWnd.h"
#include "TableData.h"

class CAdvertView;
class CChatView;
class COperateView;
class CPlayerView;
class CSettingsDlg;
class CTableView;
class CUserInfoDlg;

// CMainFrame: the game's main window. Below its top bar two static
// splitters hold the game pane (left) and, in a column on the right, the
// operate strip, the advert pane, the player list and the chat. It serves
// the strip's commands (rules page, settings, quit), forwards the refresh to
// every pane and shows the user-information popup. UI thread only.
class CMainFrame : public CGameFrameWnd
{
    DECLARE_DYNCREATE(CMainFrame)

public:
    static constexpr int OPERATE_PANE_HEIGHT = 65;
    static constexpr int POPUP_GAP = 5;
    static constexpr UINT BAR_STYLE = CBRS_TOP | CBRS_BORDER_BOTTOM | CBRS_FLYBY | CBRS_TOOLTIPS;

    CMainFrame();
    ~CMainFrame() override;

    CWnd* GetDialogBar() override;
    CGameTableView* GetTableView() override;
    CGameChatView* GetChatView() override;
    CGamePlayerView* GetPlayerView() override;
    void ApplySkin() override;

    // The service's rules page of the game in the browser.
    void ShowRulesPage();
    // The settings box; OK keeps and writes the settings and repaints the table.
    void ShowSettings();
    // The popup with that user's details, left of the player list; the
    // caller's record is not changed.
    void ShowUserInfo(const UserRecord* record);

    CTableView* GetGameTable() const { return m_pTable; }
    CAdvertView* GetAdvert() const { return m_pAdvert; }
    CPlayerView* GetPlayers() const { return m_pPlayers; }
    CChatView* GetGameChat() const { return m_pChat; }
    COperateView* GetOperate() const { return m_pOperate; }
    CUserInfoDlg* GetUserInfoDlg() const { return m_pUserInfo; }
    CSkinSplitterWnd& GetOuterSplitter() { return m_wndOuterSplitter; }
    CSkinSplitterWnd& GetInnerSplitter() { return m_wndInnerSplitter; }
    CMainDialogBar& GetMainDialogBar() { return m_wndDialogBar; }

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    // Test seams: the class of the chat pane, and the settings box's modal run.
    virtual CRuntimeClass* GetChatViewClass();
    virtual INT_PTR RunSettingsDialog(CSettingsDlg& dialog);

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnRules();
    void OnSettings();
    void OnSpare();
    void OnQuit();
    LRESULT OnGameRefresh(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowUserInfo(WPARAM wParam, LPARAM lParam);
    LRESULT OnSysCommandMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateRightColumn(CCreateContext* pContext);

    CTableView* m_pTable = nullptr;
    CAdvertView* m_pAdvert = nullptr;
    CPlayerView* m_pPlayers = nullptr;
    CChatView* m_pChat = nullptr;
    CUserInfoDlg* m_pUserInfo = nullptr;
    COperateView* m_pOperate = nullptr;
    CMainDialogBar m_wndDialogBar;
    CSkinSplitterWnd m_wndOuterSplitter;
    CSkinSplitterWnd m_wndInnerSplitter;
};
