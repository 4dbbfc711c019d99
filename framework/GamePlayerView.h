#pragma once
#include "GameFormView.h"

#include "ColumnListCtrl.h"
#include "IconMenu.h"
#include "TableData.h"

// CGamePlayerView: the list of the people at the table, the seated players
// in seat order, then the spectators, with name, nickname, level, score,
// silver and, for a spectator, the player watched. A click puts a name into
// the chat input, a double click asks the lobby to show the user, the
// context menu shows the user's figures and calls a player. Rows are found
// by their user id (the row's item data), never by their position. The
// game's player list supplies the form template.
class CGamePlayerView : public CGameFormView
{
    DECLARE_DYNAMIC(CGamePlayerView)

public:
    static constexpr int LIST_ID = 1;
    static constexpr int ROOM_FLAG_SILVER_FIRST_BIT = 2;
    static constexpr int SCORE_ENTRY_SIZE = 52;
    static constexpr int SCORE_ENTRY_USER_OFFSET = 16;
    static constexpr int CALL_RECORD_SIZE = 40;

    // A spectator who joined (one already listed is not listed again).
    virtual void AddPlayer(const UserRecord& record);
    // A spectator who left: the row goes and the spectator's record is freed.
    virtual void RemovePlayer(const UserRecord& record);
    // data: a round's end (GameEndData) of length bytes.
    virtual void ApplyGameResult(const void* data, int length);
    virtual void InsertPlayerRow(const UserRecord& record);
    // data: a score notification of length bytes.
    virtual void UpdateScores(const void* data, int length);
    virtual void SetupColumns();
    virtual void SendNameToChat(int row);
    virtual void ShowUserInLobby(int row);
    // Called just before the context menu is shown.
    virtual void OnContextMenuBuilt(CIconMenu* menu, int row);
    virtual BOOL ShowSilverFirst();

    void OnInitialUpdate() override;

    // The cell of row under the column of that caption ("" when none).
    CString GetCell(int row, LPCSTR caption) const;
    BOOL SetCell(int row, LPCSTR caption, LPCSTR text);
    CColumnListCtrl& GetList() { return m_list; }
    CFont& GetBoldFont() { return m_fontBold; }
    int GetSelectedRow() const { return m_nSelectedRow; }
    int GetMenuUser() const { return m_nMenuUser; }
    COLORREF GetFriendColor() const { return m_clrFriend; }
    COLORREF GetKnownColor() const { return m_clrKnown; }
    COLORREF GetUnwelcomeColor() const { return m_clrUnwelcome; }
    void SetColorMarking(BOOL marking) { m_bColorMarking = marking; }

    static const char COLUMNS[];
    static const char COLUMNS_SILVER_FIRST[];

protected:
    explicit CGamePlayerView(UINT nIDTemplate);

    BOOL CreateList();
    void CreateFonts();
    void ReadColors();
    // Shows the context menu for the selected row at point (screen).
    void ShowPlayerMenu(CPoint point);
    // The row of the user the menu was opened for, or -1 when that user left.
    int MenuUserRow() const;
    void SendToChatInput(LPCSTR text);
    void AskLobbyToShow(int userId);
    // The image of a row's user: a seat's portrait for a seated player, the
    // spectator's own portrait (the application loads it on first use) for a
    // spectator.
    int PortraitIndex(const UserRecord& record);
    void FillScoreCells(int row, const UserRecord& record);

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    LRESULT OnGameRefresh(WPARAM wParam, LPARAM lParam);
    void OnListClick(NMHDR* pNMHDR, LRESULT* pResult);
    void OnListDoubleClick(NMHDR* pNMHDR, LRESULT* pResult);
    void OnListCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    void OnNameToChat();
    void OnShowUserDetails();
    void OnCallPlayer();
    DECLARE_MESSAGE_MAP()

    CFont m_fontNormal;
    CFont m_fontBold;
    COLORREF m_clrFriend = 0x808040;
    COLORREF m_clrKnown = 0xA3835C;
    COLORREF m_clrUnwelcome = 0x303030;
    BOOL m_bColorMarking = FALSE;
    int m_nSelectedRow = -1;
    int m_nMenuUser = 0;
    CIconMenu m_menu;
    CColumnListCtrl m_list;
};
