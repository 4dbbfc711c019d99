/*
 * Lists the users of a table and turns clicks and menu commands into chat text, lobby requests and
 * calls. The rows mirror the application's user records: WM_GAME_REFRESH rebuilds columns and rows
 * from them, and later changes touch single rows. Each row carries its user id as item data, which
 * ties it to a record whatever its position. Cells are found by column caption, because the column
 * order depends on a room flag. The menu stores the chosen user in m_nMenuUser, and its command
 * handlers look for that user's row again before they act.
 */
#include "GamePlayerView.h"

#include "FrameworkMessages.h"
#include "FrameworkResource.h"
#include "GameApp.h"
#include "GameChatView.h"
#include "GameConnection.h"
#include "GameFrameWnd.h"
#include "TextHelpers.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CGamePlayerView, CGameFormView)

BEGIN_MESSAGE_MAP(CGamePlayerView, CGameFormView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CONTEXTMENU()
    ON_MESSAGE(WM_GAME_REFRESH, OnGameRefresh)
    ON_NOTIFY(NM_CLICK, CGamePlayerView::LIST_ID, OnListClick)
    ON_NOTIFY(NM_DBLCLK, CGamePlayerView::LIST_ID, OnListDoubleClick)
    ON_NOTIFY(NM_CUSTOMDRAW, CGamePlayerView::LIST_ID, OnListCustomDraw)
    ON_COMMAND(ID_PLAYER_NAME_TO_CHAT, OnNameToChat)
    ON_COMMAND(ID_PLAYER_DETAILS, OnShowUserDetails)
    ON_COMMAND(ID_PLAYER_CALL, OnCallPlayer)
END_MESSAGE_MAP()

const char CGamePlayerView::COLUMNS[] = "用户名|100|0|昵称|50|0|级别|50|0|积分|80|0|银子|60|0|旁观对象|100|0|";
// The same captions as COLUMNS, with silver moved ahead of the level and the figures 80 and 60 of
// silver and score exchanged.
const char CGamePlayerView::COLUMNS_SILVER_FIRST[] =
    "用户名|100|0|昵称|50|0|银子|80|0|级别|50|0|积分|60|0|旁观对象|100|0|";

namespace
{
// These captions are search keys for FindColumn and must match the column specifications exactly;
// otherwise SetCell finds no column and the cell stays empty.
const char CAPTION_NAME[] = "用户名";
const char CAPTION_NICKNAME[] = "昵称";
const char CAPTION_LEVEL[] = "级别";
const char CAPTION_SCORE[] = "积分";
const char CAPTION_SILVER[] = "银子";
const char CAPTION_WATCHING[] = "旁观对象";

// The report list of a pane; the pane's image lists stay the application's
// (the list must not destroy them with itself).
const DWORD LIST_STYLE = WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS;

// Where a round's end keeps each player's figures.
const int RESULT_COUNT_OFFSET = 8;
// The figures lie in arrays of eight 4-byte values, one per player: scores fill 160 to 191 and
// silver starts at 192; the changes follow the same pattern from 288 and 320, and the record
// values run from 384 up to the levels at 416.
const int RESULT_SCORE_OFFSET = 160;
const int RESULT_SILVER_OFFSET = 192;
const int RESULT_SCORE_CHANGE_OFFSET = 288;
const int RESULT_SILVER_CHANGE_OFFSET = 320;
const int RESULT_RECORD_OFFSET = 384;
const int RESULT_LEVEL_OFFSET = 416;
const int RESULT_LEVEL_SIZE = 16;
// The width of the arrays above; a ninth index would read into the array that follows.
const int RESULT_MAX_PLAYERS = 8;

// Copies the bytes, so the offset needs no alignment. It checks no bounds: callers must have
// compared the length first.
int32_t ReadInt32(const void* data, int offset)
{
    int32_t value;
    std::memcpy(&value, static_cast<const BYTE*>(data) + offset, sizeof(value));
    return value;
}

void WriteInt32(BYTE* data, int offset, int32_t value)
{
    std::memcpy(data + offset, &value, sizeof(value));
}
}

CGamePlayerView::CGamePlayerView(UINT nIDTemplate) : CGameFormView(nIDTemplate) {}

int CGamePlayerView::OnCreate(LPCREATESTRUCT lpcs)
{
    // Returning -1 from here makes the creation of the window fail, so the view does not exist
    // without its list.
    if (CFormView::OnCreate(lpcs) == -1)
        return -1;
    if (!CreateList())
        return -1;
    CreateFonts();
    return 0;
}

BOOL CGamePlayerView::CreateList()
{
    // Created with an empty rectangle; OnSize stretches it over the whole pane.
    if (!m_list.Create(LIST_STYLE, CRect(0, 0, 0, 0), this, LIST_ID))
        return FALSE;
    m_list.AddExtendedStyle(LVS_EX_FULLROWSELECT);
    return TRUE;
}

void CGamePlayerView::CreateFonts()
{
    LOGFONTA font = {};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    // A font object can hold only one handle, so the old one is deleted first and this method can
    // run again.
    m_fontNormal.DeleteObject();
    m_fontNormal.CreateFontIndirect(&font);
    font.lfWeight = FW_BOLD;
    m_fontBold.DeleteObject();
    m_fontBold.CreateFontIndirect(&font);
}

void CGamePlayerView::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    // A scroll size of zero keeps the form from showing scroll bars of its own; the list does the
    // scrolling.
    SetScrollSizes(MM_TEXT, CSize(0, 0));
    ReadColors();
}

void CGamePlayerView::ReadColors()
{
    CGameApp* app = GetApp();
    if (!app)
        return;
    CString settings = app->GetUserSettingsPath();
    // A COLORREF holds blue, green and red from high to low, so the default 0x808040 is red 0x40,
    // green 0x80 and blue 0x80. A colour written into the settings must follow that order.
    m_clrFriend = static_cast<COLORREF>(::GetPrivateProfileIntA("PLAYER", "FriendColor", 0x808040, settings));
    m_clrKnown = static_cast<COLORREF>(::GetPrivateProfileIntA("PLAYER", "KnowColor", 0xA3835C, settings));
    m_clrUnwelcome = static_cast<COLORREF>(::GetPrivateProfileIntA("PLAYER", "UnwelcomeColor", 0x303030, settings));
}

void CGamePlayerView::OnSize(UINT, int cx, int cy)
{
    // WM_SIZE can arrive while the view is being created, before the list has a window.
    if (m_list.m_hWnd)
        m_list.MoveWindow(0, 0, cx, cy);
}

BOOL CGamePlayerView::ShowSilverFirst()
{
    CGameApp* app = GetApp();
    // Moves the room's flag bit down to bit 0 and masks the others away; without an application
    // the answer is FALSE.
    return app && ((app->GetRoomFlags() >> ROOM_FLAG_SILVER_FIRST_BIT) & 1);
}

void CGamePlayerView::SetupColumns()
{
    m_list.SetColumnSpec(ShowSilverFirst() ? COLUMNS_SILVER_FIRST : COLUMNS);
    m_list.BuildColumns();
    // Rebuilding the columns also switches colour marking off, so the list draws in its default
    // colours until marking is turned on again.
    m_bColorMarking = FALSE;
}

CString CGamePlayerView::GetCell(int row, LPCSTR caption) const
{
    int column = m_list.FindColumn(caption);
    // An absent row or column gives an empty string, which callers put into their texts like any
    // other value.
    if (row < 0 || column < 0)
        return CString();
    return m_list.GetItemText(row, column);
}

BOOL CGamePlayerView::SetCell(int row, LPCSTR caption, LPCSTR text)
{
    int column = m_list.FindColumn(caption);
    if (row < 0 || column < 0)
        return FALSE;
    return m_list.SetItemText(row, column, text);
}

LRESULT CGamePlayerView::OnGameRefresh(WPARAM, LPARAM)
{
    CGameApp* app = GetApp();
    // The columns come before the rows because InsertPlayerRow finds its cells by caption, and the
    // room flag that orders them may have changed since the last refresh.
    SetupColumns();
    m_list.DeleteAllItems();
    // Without an application the list is left empty, so no old rows stay on show.
    if (!app)
        return 0;
    m_list.SetImageList(app->IsSmallScreen() ? &app->GetSmallPortraits() : &app->GetPortraits(), LVSIL_SMALL);
    // Seated users are listed before spectators. Free records are passed along too, and
    // InsertPlayerRow skips them.
    for (int i = 0; i < TABLE_MAX_SEATED; ++i)
        InsertPlayerRow(*app->GetSeatedRecord(i));
    for (int i = 0; i < TABLE_MAX_SPECTATORS; ++i)
        InsertPlayerRow(*app->GetSpectatorRecord(i));
    return 0;
}

// A spectator's image is looked up by the portrait number of the record, while a seated user's
// image has the number of the seat: with 4 seats, seat 2 shows image 2 and seat 4 shows none.
// I_IMAGENONE leaves the row without an image.
int CGamePlayerView::PortraitIndex(const UserRecord& record)
{
    CGameApp* app = GetApp();
    if (record.spectator)
    {
        int image = app ? app->GetSpectatorPortrait(record.portrait) : -1;
        return image >= 0 ? image : I_IMAGENONE;
    }
    // Only the seats of the table data have an image of their own.
    if (!app || record.seat < 0 || record.seat >= app->GetSeatedCount())
        return I_IMAGENONE;
    return record.seat;
}

// The one place that writes the changing figures, shared by new rows, score notices and round
// results so that they all format them alike.
void CGamePlayerView::FillScoreCells(int row, const UserRecord& record)
{
    SetCell(row, CAPTION_LEVEL, record.levelText);
    SetCell(row, CAPTION_SCORE, IntToString(record.score));
    SetCell(row, CAPTION_SILVER, IntToString(record.silver));
}

void CGamePlayerView::InsertPlayerRow(const UserRecord& record)
{
    // Skips free records, and users whose name is empty.
    if (record.userId == 0 || record.userName[0] == '\0')
        return;
    int row = m_list.InsertItem(m_list.GetItemCount(), record.userName, PortraitIndex(record));
    // The later calls use the row that InsertItem returned, not the position asked for, because
    // the list decides where the item ends up.
    if (row < 0)
        return;
    SetCell(row, CAPTION_NICKNAME, record.nickname);
    FillScoreCells(row, record);
    // Widened through uint32_t so that a negative id is not sign-extended on 64-bit: -1 is stored
    // as 0xFFFFFFFF. Every FindItemByData call here widens the same way; a different cast would
    // miss the row.
    m_list.SetItemData(row, static_cast<DWORD_PTR>(static_cast<uint32_t>(record.userId)));
    CGameApp* app = GetApp();
    // A spectator's seat number is the seat being watched, so this column names the user who sits
    // there.
    if (record.spectator && app)
        SetCell(row, CAPTION_WATCHING, app->GetSeatUserName(record.seat));
}

void CGamePlayerView::AddPlayer(const UserRecord& record)
{
    // A user who is already listed keeps the present row, and its cells are not updated.
    if (m_list.FindItemByData(static_cast<uint32_t>(record.userId)) >= 0)
        return;
    InsertPlayerRow(record);
}

void CGamePlayerView::RemovePlayer(const UserRecord& record)
{
    // Copied first, because the caller may pass a reference to the very record that is cleared
    // below.
    int32_t userId = record.userId;
    int row = m_list.FindItemByData(static_cast<uint32_t>(userId));
    if (row >= 0)
        m_list.DeleteItem(row);
    CGameApp* app = GetApp();
    if (!app || userId == 0)
        return;
    // The spectator's own record is freed, wherever the caller found the user.
    for (int i = 0; i < TABLE_MAX_SPECTATORS; ++i)
    {
        UserRecord* spectator = app->GetSpectatorRecord(i);
        if (spectator->userId == userId)
        {
            // All zeros give user id 0, the mark of a free slot, which CGameFrameWnd::AddSpectator
            // looks for. A seated user's record is not touched.
            std::memset(spectator, 0, sizeof(*spectator));
            break;
        }
    }
}

// Redraws the score cells of the users named in a score notice. The figures come from the
// application's records, so the caller must have stored them there first, as
// CGameNotifyHandler::OnPlayerScores does.
void CGamePlayerView::UpdateScores(const void* data, int length)
{
    CGameApp* app = GetApp();
    if (!app || !data || length < 4)
        return;
    int count = ReadInt32(data, 0);
    // Counts the whole entries that fit behind the 4-byte count; room for two and a half entries
    // gives 2. A larger count in the data is cut to this, and a negative one makes the loop do
    // nothing.
    int fit = (length - 4) / SCORE_ENTRY_SIZE;
    if (count > fit)
        count = fit;
    for (int i = 0; i < count; ++i)
    {
        int32_t userId = ReadInt32(data, 4 + SCORE_ENTRY_SIZE * i + SCORE_ENTRY_USER_OFFSET);
        const UserRecord* record = userId ? app->FindUser(userId) : nullptr;
        if (!record)
            continue;
        // A user may have a record but no row; the record is then up to date and there is nothing
        // to draw.
        int row = m_list.FindItemByData(static_cast<uint32_t>(userId));
        if (row >= 0)
            FillScoreCells(row, *record);
    }
}

// Writes the figures of a finished round into the seated records and then into their rows. Entry i
// of the data belongs to seated record i, and entries for free seats are skipped.
void CGamePlayerView::ApplyGameResult(const void* data, int length)
{
    CGameApp* app = GetApp();
    if (!app || !data || length < RESULT_COUNT_OFFSET + 4)
        return;
    int count = ReadInt32(data, RESULT_COUNT_OFFSET);
    if (count > RESULT_MAX_PLAYERS)
        count = RESULT_MAX_PLAYERS;
    // The levels are the last array, so their end covers all the others: 4 players need 416 + 16 *
    // 4 = 480 bytes. Anything shorter is dropped whole, before a record is changed.
    if (count < 0 || length < RESULT_LEVEL_OFFSET + RESULT_LEVEL_SIZE * count)
        return;
    for (int i = 0; i < count; ++i)
    {
        UserRecord* record = app->GetSeatedRecord(i);
        if (record->userId == 0)
            continue;
        record->recordValue = ReadInt32(data, RESULT_RECORD_OFFSET + 4 * i);
        // One byte longer than the field and filled with zeros, so a level that uses all 16 bytes
        // is still terminated.
        char level[RESULT_LEVEL_SIZE + 1] = {};
        std::memcpy(level, static_cast<const BYTE*>(data) + RESULT_LEVEL_OFFSET + RESULT_LEVEL_SIZE * i,
                    RESULT_LEVEL_SIZE);
        CopyTextCut(record->levelText, level, sizeof(record->levelText));
        // The data carries a figure and its change apart, and the record gets their sum: 500 with
        // a change of -30 is stored as 470. Silver is handled likewise.
        record->score = ReadInt32(data, RESULT_SCORE_OFFSET + 4 * i) + ReadInt32(data, RESULT_SCORE_CHANGE_OFFSET + 4 * i);
        record->silver =
            ReadInt32(data, RESULT_SILVER_OFFSET + 4 * i) + ReadInt32(data, RESULT_SILVER_CHANGE_OFFSET + 4 * i);
        int row = m_list.FindItemByData(static_cast<uint32_t>(record->userId));
        if (row >= 0)
            FillScoreCells(row, *record);
    }
}

void CGamePlayerView::OnListClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    // A negative item means the click fell on an empty part of the list.
    if (reinterpret_cast<NMITEMACTIVATE*>(pNMHDR)->iItem < 0)
        return;
    // The row with the focus is taken, not the item named in the notification.
    int focused = m_list.GetNextItem(-1, LVNI_FOCUSED);
    if (focused >= 0)
        SendNameToChat(focused);
}

// The list reports the first click of a double click as NM_CLICK, so OnListClick has already put
// the name into the chat input when this runs.
void CGamePlayerView::OnListDoubleClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    if (reinterpret_cast<NMITEMACTIVATE*>(pNMHDR)->iItem < 0)
        return;
    int focused = m_list.GetNextItem(-1, LVNI_FOCUSED);
    if (focused < 0)
        return;
    m_nSelectedRow = focused;
    ShowUserInLobby(focused);
}

void CGamePlayerView::OnListCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMLVCUSTOMDRAW* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
    switch (draw->nmcd.dwDrawStage)
    {
    // The list asks in stages, and each answer requests the next: first each item, then each cell.
    // With the default answer at either stage, the code below would not be reached.
    case CDDS_PREPAINT: *pResult = CDRF_NOTIFYITEMDRAW; return;
    case CDDS_ITEMPREPAINT: *pResult = CDRF_NOTIFYSUBITEMDRAW; return;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: break;
    default: *pResult = CDRF_DODEFAULT; return;
    }
    CGameApp* app = GetApp();
    // The item data is the user id widened by InsertPlayerRow; cutting it back to int restores the
    // original value, negative ones included.
    int userId = static_cast<int>(draw->nmcd.lItemlParam);
    // The own row is told apart by bold type and is left out of the colour marking.
    if (app && userId == app->GetUserId() && userId != 0)
    {
        ::SelectObject(draw->nmcd.hdc, m_fontBold.m_hObject);
    }
    else if (app && m_bColorMarking)
    {
        // The order sets the precedence: a user who is both a friend and known gets the friend
        // colour.
        if (app->IsFriend(userId))
            draw->clrText = m_clrFriend;
        else if (app->IsKnownUser(userId))
            draw->clrText = m_clrKnown;
        else if (app->IsUnwelcomeUser(userId))
            draw->clrText = m_clrUnwelcome;
    }
    *pResult = CDRF_NEWFONT;
}

void CGamePlayerView::OnContextMenu(CWnd*, CPoint point)
{
    if (!m_list.m_hWnd)
        return;
    // Windows passes (-1, -1) when the menu is opened from the keyboard; it then belongs to the
    // selected row and opens at the middle of that row's icon.
    if (point.x == -1 && point.y == -1)
    {
        int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
        if (selected < 0)
            return;
        CRect icon;
        m_list.GetItemRect(selected, &icon, LVIR_ICON);
        point = CPoint((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2);
        m_list.ClientToScreen(reinterpret_cast<LPRECT>(&point));
        m_nSelectedRow = selected;
    }
    else
    {
        CRect listRect;
        m_list.GetWindowRect(&listRect);
        // The point is in screen coordinates, as is the rectangle. A click elsewhere in the pane
        // only clears the selection.
        if (!listRect.PtInRect(point))
        {
            m_list.ClearSelection();
            return;
        }
        CPoint local = point;
        ::ScreenToClient(m_list.m_hWnd, &local);
        CHeaderCtrl* header = m_list.GetHeaderCtrl();
        if ((m_list.GetStyle() & LVS_TYPEMASK) == LVS_REPORT && header && header->m_hWnd)
        {
            CRect headerRect;
            header->GetWindowRect(&headerRect);
            // The header covers the top of the list in report view, so a point within its height
            // is on no row.
            if (local.y < headerRect.Height())
                return;
        }
        UINT flags = 0;
        int hit = m_list.HitTest(local, &flags);
        if (hit < 0)
            return;
        // In report view any row that was hit will do; in the other views the item must already be
        // selected.
        if ((m_list.GetStyle() & LVS_TYPEMASK) != LVS_REPORT && !(m_list.GetItemState(hit, LVIS_SELECTED) & LVIS_SELECTED))
            return;
        m_nSelectedRow = hit;
    }
    ShowPlayerMenu(point);
}

// Finds the row by user id again, because rows may have moved or gone since the menu was opened.
// Returns -1 when no user is stored or the user is no longer listed.
int CGamePlayerView::MenuUserRow() const
{
    return m_nMenuUser ? m_list.FindItemByData(static_cast<uint32_t>(m_nMenuUser)) : -1;
}

void CGamePlayerView::ShowPlayerMenu(CPoint point)
{
    CGameApp* app = GetApp();
    if (!app || m_nSelectedRow < 0 || m_nSelectedRow >= m_list.GetItemCount())
        return;
    // Removes a menu left from an earlier call before a new one is loaded into the same object.
    m_menu.DestroyMenu();
    if (!m_menu.LoadMenu(IDR_PLAYER_MENU))
        return;
    CIconMenu* popup = m_menu.GetSubMenu(0);
    if (!popup)
    {
        m_menu.DestroyMenu();
        return;
    }
    // The user id is kept and not the row: messages are still handled while the menu is open, and
    // the list can change meanwhile.
    m_nMenuUser = static_cast<int>(m_list.GetItemData(m_nSelectedRow));

    // The user's own portrait: the image of the row, not of its position.
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = m_nSelectedRow;
    m_list.GetItem(&item);
    CImageList icon;
    icon.Create(16, 16, ILC_MASK, 1, 1);
    // A row without an image has a negative index and gets no icon. ExtractIcon hands over a new
    // icon, and the image list keeps its own copy, so the icon is destroyed once it is added.
    HICON portrait = item.iImage >= 0 ? app->GetPortraits().ExtractIcon(item.iImage) : nullptr;
    if (portrait)
    {
        icon.Add(portrait);
        ::DestroyIcon(portrait);
    }
    CString name = app->GetUserDisplayName(m_nMenuUser);
    popup->SetItemText(ID_PLAYER_NAME_TO_CHAT, name, MF_BYCOMMAND);
    if (icon.GetImageCount() > 0)
        popup->SetItemIcon(nullptr, ID_PLAYER_NAME_TO_CHAT, &icon, 0);

    if (ShowSilverFirst())
    {
        // Moves the silver item to the level item, matching the column order. It is put back with
        // an empty text because its text is set below in either case.
        popup->RemoveItem(ID_PLAYER_SILVER, MF_BYCOMMAND);
        popup->InsertIconItem(ID_PLAYER_LEVEL, MF_BYCOMMAND, ID_PLAYER_SILVER, "");
    }
    CString text;
    // The three texts are taken from the row's cells, so the menu shows the same figures as the
    // list.
    text.Format("级别：%s", static_cast<LPCSTR>(GetCell(m_nSelectedRow, CAPTION_LEVEL)));
    popup->SetItemText(ID_PLAYER_LEVEL, text, MF_BYCOMMAND);
    text.Format("积分：%s分", static_cast<LPCSTR>(GetCell(m_nSelectedRow, CAPTION_SCORE)));
    popup->SetItemText(ID_PLAYER_SCORE, text, MF_BYCOMMAND);
    text.Format("银子：%s两", static_cast<LPCSTR>(GetCell(m_nSelectedRow, CAPTION_SILVER)));
    popup->SetItemText(ID_PLAYER_SILVER, text, MF_BYCOMMAND);

    // A call goes from one player to another: it is greyed on the own row, when this user only
    // watches, and when the chosen user is a spectator.
    if (m_nMenuUser == app->GetUserId() || app->IsSpectator() || app->IsUserSpectating(m_nMenuUser))
        popup->EnableMenuItem(ID_PLAYER_CALL, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
    popup->SetBoldItem(ID_PLAYER_DETAILS);
    // Called when the standard items are finished and the menu is not yet on screen, so a derived
    // view can still add or change items.
    OnContextMenuBuilt(popup, m_nSelectedRow);
    // The chosen command reaches its handler as WM_COMMAND. The handlers depend on m_nMenuUser and
    // not on the menu, so the menu can be destroyed right after.
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, this);
    m_menu.DestroyMenu();
}

void CGamePlayerView::OnContextMenuBuilt(CIconMenu*, int)
{
}

void CGamePlayerView::SendToChatInput(LPCSTR text)
{
    CGameFrameWnd* frame = GetGameFrame();
    CGameChatView* chat = frame ? frame->GetChatView() : nullptr;
    // Sent and not posted, because the text belongs to the caller and may be freed as soon as this
    // returns.
    if (chat && chat->m_hWnd)
        chat->SendMessage(WM_CHAT_SET_INPUT, reinterpret_cast<WPARAM>(text), 0);
}

void CGamePlayerView::AskLobbyToShow(int userId)
{
    CGameApp* app = GetApp();
    if (!app)
        return;
    HWND lobby = app->GetLobbyWindow();
    CWnd* main = AfxGetMainWnd();
    // The handle may be stale, so it is tested first. The user id travels by value in a posted
    // message, and this thread does not wait for the lobby.
    if (lobby && ::IsWindow(lobby))
        ::PostMessageA(lobby, WM_LOBBY_SHOW_USER, reinterpret_cast<WPARAM>(main ? main->m_hWnd : nullptr),
                       static_cast<LPARAM>(userId));
}

void CGamePlayerView::SendNameToChat(int row)
{
    if (row < 0 || row >= m_list.GetItemCount())
        return;
    CString text;
    // The comma addresses the user in the chat line: "abc" becomes "abc,". This is the user name
    // from the list, while the menu's command inserts the display name.
    text.Format("%s,", static_cast<LPCSTR>(GetCell(row, CAPTION_NAME)));
    SendToChatInput(text);
}

void CGamePlayerView::ShowUserInLobby(int row)
{
    if (row < 0 || row >= m_list.GetItemCount())
        return;
    AskLobbyToShow(static_cast<int>(m_list.GetItemData(row)));
}

void CGamePlayerView::OnNameToChat()
{
    CGameApp* app = GetApp();
    // The menu's user may have left while the menu was open; nothing is written then.
    if (!app || MenuUserRow() < 0)
        return;
    CString text;
    text.Format("%s,", static_cast<LPCSTR>(app->GetUserDisplayName(m_nMenuUser)));
    SendToChatInput(text);
}

void CGamePlayerView::OnShowUserDetails()
{
    if (MenuUserRow() >= 0)
        AskLobbyToShow(m_nMenuUser);
}

// Calls the user the menu was opened for, while that user is still listed.
void CGamePlayerView::OnCallPlayer()
{
    CGameApp* app = GetApp();
    if (!app || MenuUserRow() < 0)
        return;
    int user = m_nMenuUser;
    // Only needed for the chat record below; the connection is given just the user.
    int seat = app->GetUserSeat(user);
    CGameConnection* connection = app->GetConnection();
    if (connection)
        connection->SendCall(user);
    // Six 4-byte values in 24 bytes: the caller's id, room, table and seat, then the called user's
    // id and seat.
    BYTE record[CALL_RECORD_SIZE] = {};
    WriteInt32(record, 0, app->GetUserId());
    WriteInt32(record, 4, app->GetRoomId());
    WriteInt32(record, 8, app->GetTable());
    WriteInt32(record, 12, app->GetSeat());
    WriteInt32(record, 16, user);
    WriteInt32(record, 20, seat);
    CGameFrameWnd* frame = GetGameFrame();
    CGameChatView* chat = frame ? frame->GetChatView() : nullptr;
    // The caller's own chat shows the call through the same ShowCall that
    // CGameNotifyHandler::OnUserCalled uses for calls from the server, so the record must keep the
    // layout expected there.
    if (chat)
        chat->ShowCall(record, sizeof(record));
}
