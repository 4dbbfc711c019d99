/*
 * Acts on the server's table notifications, which enter through Dispatch and are passed on by
 * code. A handler that needs the data has it decoded into a local copy and gives up if the reader
 * refuses it; only then does it touch the application's user records, the frame's views, the
 * connection or the lobby window. The application's records are the shared state: they are changed
 * before a view redraws from them. The frame, its views and the application may each be absent, so
 * they are tested before use.
 */
#include "GameNotifyHandler.h"

#include <afxwin.h>

#include "FrameworkMessages.h"
#include "GameApp.h"
#include "GameChatView.h"
#include "GameFrameWnd.h"
#include "GamePlayerView.h"
#include "GameTableView.h"
#include "TableData.h"
#include "TableNotices.h"
#include "TextHelpers.h"

namespace
{
const UINT CALLED_SOUND = 29012;
const char OUT_OF_SILVER_TEXT[] = "%s的银子不够了，这一桌游戏结束。";
const char OK_CAPTION[] = "确定";
const char CANCEL_CAPTION[] = "取消";
const int OUT_OF_SILVER_SECONDS = 5;
const int OUT_OF_SILVER_STYLE = 0;

// The application's record of a user, to be changed: seated records first,
// then the spectators', as every lookup searches.
UserRecord* FindRecordToChange(CGameApp& app, int32_t userId)
{
    for (int i = 0; i < TABLE_MAX_SEATED; ++i)
    {
        // Returns the application's own record and no copy. Free records carry user id 0, so a
        // search for 0 would return a free one; callers must rule it out first.
        if (app.GetSeatedRecord(i)->userId == userId)
            return app.GetSeatedRecord(i);
    }
    for (int i = 0; i < TABLE_MAX_SPECTATORS; ++i)
    {
        if (app.GetSpectatorRecord(i)->userId == userId)
            return app.GetSpectatorRecord(i);
    }
    return nullptr;
}
}

CGameNotifyHandler::~CGameNotifyHandler() = default;

CGameFrameWnd* CGameNotifyHandler::GetMainFrame()
{
    return GetGameFrame();
}

void CGameNotifyHandler::Dispatch(int code, const void* data, int length)
{
    // A null pointer with length 0 passes, since a notification such as a player's leaving needs
    // no data. The handlers check the length they need themselves.
    if (length < 0 || (length > 0 && !data))
        return;
    switch (code)
    {
    case GM_CALL_USER:
        OnUserCalled(data, length);
        break;
    case GM_CHAT:
        OnChatMessage(data, length);
        break;
    case GM_PLAYER_LEFT:
        OnPlayerLeft(data, length);
        break;
    case GM_SPECTATOR_LEFT:
        OnSpectatorLeft(data, length);
        break;
    case GM_LOBBY_RELAY:
        OnLobbyRelay(data, length);
        break;
    case GM_PLAYER_SCORES:
        OnPlayerScores(data, length);
        break;
    case GM_OUT_OF_SILVER:
        OnOutOfSilver(data, length);
        break;
    default:
        break;
    }
}

// Stores the new figures in the application's records, then lets the player view redraw.
// UpdateScores takes only the user ids from the notice and reads the figures from the records, so
// the order must stay.
void CGameNotifyHandler::OnPlayerScores(const void* data, int length)
{
    CGameApp* app = GetGameApp();
    if (!app)
        return;
    int count = ScoreEntryCount(data, length);
    for (int i = 0; i < count; ++i)
    {
        PlayerScoreEntry entry;
        // User id 0 marks a free record, never a player to update.
        if (!ReadScoreEntry(data, length, i, entry) || entry.userId == 0)
            continue;
        UserRecord* record = FindRecordToChange(*app, entry.userId);
        // A user without a record at this table is skipped, and the remaining entries are still
        // applied.
        if (!record)
            continue;
        record->score = entry.score;
        record->silver = entry.silver;
        record->recordValue = entry.recordValue;
        CopyTextCut(record->levelText, entry.levelText, sizeof(record->levelText));
    }
    CGameFrameWnd* frame = GetMainFrame();
    if (CGamePlayerView* players = frame ? frame->GetPlayerView() : nullptr)
        players->UpdateScores(data, length);
}

void CGameNotifyHandler::OnPlayerLeft(const void*, int)
{
    CGameApp* app = GetGameApp();
    CGameFrameWnd* frame = GetMainFrame();
    // Frame and application are tested separately, so the connection is closed even when there is
    // no main frame to stop.
    if (frame)
    {
        frame->SetTableActive(FALSE);
        if (CGameTableView* table = frame->GetTableView())
            table->OnGameStop();
    }
    if (app)
    {
        app->ShowStatusText(nullptr, FALSE);
        app->CloseConnection();
    }
}

void CGameNotifyHandler::OnChatMessage(const void* data, int length)
{
    ChatRequest notice;
    if (!ReadChatNotice(data, length, notice))
        return;
    CGameFrameWnd* frame = GetMainFrame();
    // The chat view is handed the address of a local copy, which is gone when this handler
    // returns.
    if (CGameChatView* chat = frame ? frame->GetChatView() : nullptr)
        chat->ShowUserSays(&notice, sizeof(notice));
}

void CGameNotifyHandler::OnUserCalled(const void* data, int length)
{
    CallUserRequest notice;
    if (!ReadCallNotice(data, length, notice))
        return;
    CGameFrameWnd* frame = GetMainFrame();
    if (CGameChatView* chat = frame ? frame->GetChatView() : nullptr)
        chat->ShowCall(&notice, sizeof(notice));
    CGameApp* app = GetGameApp();
    // Every call is written to the chat, but the sound is played only to the user who was called.
    // The test for 0 keeps an empty callee from matching an own id that is still 0.
    if (app && notice.calleeId != 0 && notice.calleeId == app->GetUserId())
        app->PlayAlertSound(CALLED_SOUND, TRUE);
}

void CGameNotifyHandler::OnLobbyRelay(const void* data, int length)
{
    int32_t word = 0;
    CGameApp* app = GetGameApp();
    if (!ReadNoticeWord(data, length, word) || !app)
        return;
    HWND lobby = app->GetLobbyWindow();
    // The stored handle may outlive the lobby's window, so it is tested before it is used.
    if (!lobby || !::IsWindow(lobby))
        return;
    // The message is posted, so this thread does not wait for the lobby, and the word travels by
    // value, so no memory has to outlive the handler. Without a main window the lobby gets a null
    // handle.
    CWnd* main = AfxGetMainWnd();
    ::PostMessageA(lobby, WM_LOBBY_RELAY, reinterpret_cast<WPARAM>(main ? main->m_hWnd : nullptr),
                   static_cast<LPARAM>(word));
}

void CGameNotifyHandler::OnSpectatorLeft(const void* data, int length)
{
    int32_t userId = 0;
    CGameApp* app = GetGameApp();
    // Id 0 is refused because it marks free records and names no user.
    if (!ReadNoticeWord(data, length, userId) || userId == 0 || !app)
        return;
    const UserRecord* found = app->FindUser(userId);
    if (!found)
        return;
    // The player list frees the record; the chat line is written first.
    UserRecord record = *found;
    CGameFrameWnd* frame = GetMainFrame();
    if (!frame)
        return;
    if (CGameChatView* chat = frame->GetChatView())
        chat->ShowSpectatorLeft(record);
    // Takes away the row and also clears the user's spectator record in the application.
    if (CGamePlayerView* players = frame->GetPlayerView())
        players->RemovePlayer(record);
}

void CGameNotifyHandler::OnOutOfSilver(const void* data, int length)
{
    int32_t userId = 0;
    CGameApp* app = GetGameApp();
    // The dialog's own message loop may bring the notice again: the table
    // ends once.
    if (m_bOutOfSilverShown || !ReadNoticeWord(data, length, userId) || !app)
        return;
    // Set before the dialog opens, because its message loop can call this handler again, and not
    // cleared afterwards: this handler object shows the dialog once.
    m_bOutOfSilverShown = TRUE;
    // Without a user id the name stays empty and the text starts right after it.
    CString name = userId ? app->GetUserName(userId) : CString();
    CString text;
    text.Format(OUT_OF_SILVER_TEXT, static_cast<LPCSTR>(name));
    // A local copy, as the dialog call takes the seconds by address and the constant cannot be
    // handed over that way.
    int seconds = OUT_OF_SILVER_SECONDS;
    app->ShowMessageDlg(text, OK_CAPTION, CANCEL_CAPTION, &seconds, OUT_OF_SILVER_STYLE);
    // Runs after the dialog whatever its answer was. The close is posted, so this handler has
    // returned before the window begins to close.
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_CLOSE);
}
