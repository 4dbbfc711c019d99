// The lobby's messages to the frame: its WM_COPYDATA payloads, enciphered
// under the lobby key, and what each type does.
#include "GameFrameWnd.h"

#include "FrameworkMessages.h"
#include "GameApp.h"
#include "GameChatView.h"
#include "GameConnection.h"
#include "GamePlayerView.h"
#include "GameTableView.h"
#include "NepLog.h"
#include "TableData.h"

#include <climits>
#include <cstring>

namespace
{
// Headroom taken off INT_MAX when a payload's size is checked, so that a length of up to one block
// more still fits in an int.
const int CIPHER_BLOCK = 16;
// Byte position of the notice period within the table entry data. It is read only after
// SetTableEntryData has accepted that data.
const int NOTICE_PERIOD_OFFSET = 280;
const int ENTRY_FAILED_PAUSE_MS = 2000;
const int QUIT_NOTICE_SECONDS = 3;
const char PLAYER_QUIT_TEXT[] = "%s已经退出,游戏结束。";
// The same 3 seconds as QUIT_NOTICE_SECONDS, in milliseconds: the status text and the quit timer
// start together in OnPlayerQuit, so change both or neither.
const UINT QUIT_DELAY_MS = 3000;

// Gives 0 to 15, or -1 for a character that is no hex digit; ReadLobbyKey relies on the negative
// value to reject the key.
int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// [KEYS] Lobby of the game's settings, 32 hex digits.
bool ReadLobbyKey(const CGameApp& app, BYTE key[LOBBY_KEY_BYTES])
{
    // Much larger than the 32 digits expected, so an overlong setting shows up as overlong instead
    // of being cut to a length that would pass.
    char text[MAX_PATH] = "";
    ::GetPrivateProfileStringA("KEYS", "Lobby", "", text, sizeof(text), app.GetGameIniPath());
    bool ok = std::strlen(text) == 2 * LOBBY_KEY_BYTES;
    for (int i = 0; ok && i < LOBBY_KEY_BYTES; ++i)
    {
        int high = HexDigit(text[2 * i]);
        int low = HexDigit(text[2 * i + 1]);
        ok = high >= 0 && low >= 0;
        // Two digits make one byte, the high one first: "3F" gives 3 * 16 + 15 = 63. A bad pair
        // stores 0 and ends the loop.
        key[i] = static_cast<BYTE>(ok ? high * 16 + low : 0);
    }
    ::SecureZeroMemory(text, sizeof(text));
    // A key that fails halfway leaves no partial bytes with the caller.
    if (!ok)
        ::SecureZeroMemory(key, LOBBY_KEY_BYTES);
    return ok;
}

}

LRESULT CGameFrameWnd::OnCopyDataMessage(WPARAM wParam, LPARAM lParam)
{
    // The lobby waits in SendMessage until this returns: the payload is
    // deciphered into a buffer of the frame's own and its work is posted.
    const COPYDATASTRUCT* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    CGameApp* app = GetGameApp();
    if (!copy || !app)
        return 0;
    // A negative size means a type with no work here; it is dropped without a log line, before the
    // sender is looked at.
    int smallest = SmallestLobbyPayload(copy->dwData);
    if (smallest < 0)
        return 0;
    HWND sender = reinterpret_cast<HWND>(wParam);
    // The null test comes first because the lobby window may be unset too, and two null handles
    // would compare equal.
    if (!sender || sender != app->GetLobbyWindow())
    {
        NepLog("a lobby message of type %lu from another window was dropped", static_cast<unsigned long>(copy->dwData));
        return 0;
    }
    // The unsigned size is held below INT_MAX before it is cast, so the cast cannot turn negative
    // and slip past the comparison with the smallest size.
    if (copy->cbData > static_cast<DWORD>(INT_MAX - CIPHER_BLOCK) || static_cast<int>(copy->cbData) < smallest ||
        !copy->lpData)
    {
        NepLog("a lobby message of type %lu with %lu bytes was dropped", static_cast<unsigned long>(copy->dwData),
               static_cast<unsigned long>(copy->cbData));
        return 0;
    }
    BYTE key[LOBBY_KEY_BYTES];
    // The key is read anew for each message and lives only in this function's buffer, which is
    // wiped before the result of the deciphering is looked at.
    if (!ReadLobbyKey(*app, key))
    {
        NepLog("the lobby key ([KEYS] Lobby of the game's settings, 32 hex digits) is missing or malformed");
        return 0;
    }
    LobbyPayload payload{copy->dwData, std::vector<BYTE>(), static_cast<int>(copy->cbData)};
    bool deciphered = DecipherLobbyPayload(key, static_cast<const BYTE*>(copy->lpData), payload.length, payload.data);
    ::SecureZeroMemory(key, sizeof(key));
    if (!deciphered)
        return 0;
    // Queued before the message is posted, so that OnLobbyPayload finds it. One message belongs to
    // one payload; when posting fails, the entry just added is taken off the back again to keep
    // the two in step.
    m_lobbyPayloads.push_back(std::move(payload));
    if (!PostMessage(WM_FRAME_LOBBY_PAYLOAD))
        m_lobbyPayloads.pop_back();
    // The lobby gets 0 on every path, so it cannot tell a dropped message from an accepted one.
    return 0;
}

LRESULT CGameFrameWnd::OnLobbyPayload(WPARAM, LPARAM)
{
    if (m_lobbyPayloads.empty())
        return 0;
    // Taken off the queue before it is handled: if the handling runs a message loop, a nested call
    // finds the next payload at the front and not this one again.
    LobbyPayload payload = std::move(m_lobbyPayloads.front());
    m_lobbyPayloads.pop_front();
    // The payload is wiped right after this call, so a handler must copy what it wants to keep.
    HandleLobbyPayload(payload);
    ::SecureZeroMemory(payload.data.data(), payload.data.size());
    return 0;
}

// Only the table entry is given its length. The other types are read as fixed records, which is
// why OnCopyDataMessage compares the size with the type's minimum before queueing.
void CGameFrameWnd::HandleLobbyPayload(const LobbyPayload& payload)
{
    const BYTE* data = payload.data.data();
    switch (payload.type)
    {
    case COPYDATA_ENTER_TABLE:
        EnterTable(data, payload.length);
        break;
    case COPYDATA_SPECTATOR_JOINED:
        AddSpectator(data);
        break;
    case COPYDATA_PLAYER_QUIT:
    {
        HandlePlayerQuit(ReadPlayerQuitNotice(data));
        break;
    }
    case COPYDATA_SHOW_USER:
        ShowUser(data);
        break;
    default:
        break;
    }
}

void CGameFrameWnd::EnterTable(const BYTE* data, int length)
{
    CGameApp* app = GetGameApp();
    CString error;
    if (app->SetTableEntryData(data, length))
    {
        int32_t period = 0;
        // Copied byte by byte instead of through a cast pointer, as a byte buffer promises neither
        // the type nor the alignment of an int32_t.
        std::memcpy(&period, data + NOTICE_PERIOD_OFFSET, sizeof(period));
        StartNoticeTimer(period);
        CGameConnection* connection = app->GetConnection();
        if (connection && connection->EnterTable(error))
        {
            RefreshViews();
            return;
        }
    }
    // Reached when the entry data is refused, when there is no connection and when the connection
    // cannot enter. The pause keeps the status text up for 2 seconds before the frame closes.
    app->ShowStatusText(error, TRUE);
    PauseAfterFailedEntry(ENTRY_FAILED_PAUSE_MS);
    CloseForSession();
}

void CGameFrameWnd::StartNoticeTimer(int periodSeconds)
{
    // The old timer goes first, so a new period of 0 or less leaves no notice timer running at
    // all.
    if (m_nNoticeTimer)
    {
        KillTimer(m_nNoticeTimer);
        m_nNoticeTimer = 0;
    }
    // A period of 0 or less would fetch at the timer's fastest rate.
    if (periodSeconds <= 0)
        return;
    // Widened before multiplying: 3,000,000 seconds are 3,000,000,000 ms, more than an int holds.
    // The cap below then brings that to USER_TIMER_MAXIMUM.
    long long milliseconds = static_cast<long long>(periodSeconds) * 1000;
    if (milliseconds > USER_TIMER_MAXIMUM)
        milliseconds = USER_TIMER_MAXIMUM;
    m_nNoticePeriodMs = static_cast<UINT>(milliseconds);
    m_nNoticeTimer = SetTimer(FRAME_TIMER_NOTICE, m_nNoticePeriodMs, nullptr);
}

void CGameFrameWnd::AddSpectator(const BYTE* data)
{
    CGameApp* app = GetGameApp();
    UserRecord record = ReadLobbyUserRecord(data);
    // User id 0 marks a free record; storing one would leave the slot looking free.
    if (record.userId == 0)
        return;
    for (int i = 0; i < TABLE_MAX_SPECTATORS; ++i)
    {
        UserRecord* slot = app->GetSpectatorRecord(i);
        // The first free slot takes the record, and the views are told only after it is stored.
        // With all slots taken, nothing is stored or shown.
        if (!slot || slot->userId != 0)
            continue;
        *slot = record;
        if (CGamePlayerView* players = GetPlayerView())
            players->AddPlayer(record);
        if (CGameChatView* chat = GetChatView())
            chat->ShowSpectatorJoined(record);
        return;
    }
}

void CGameFrameWnd::HandlePlayerQuit(const PlayerQuitNotice& notice)
{
    CGameApp* app = GetGameApp();
    HWND lobby = app->GetLobbyWindow();
    // The notice must name this table and this lobby. It carries the window handle as 32 bits, so
    // the frame's handle is cut to the same width before comparing; Windows handles have no more
    // significant bits than that.
    if (!m_bTableActive || notice.table != app->GetTable() ||
        notice.lobbyWindow != static_cast<int32_t>(reinterpret_cast<INT_PTR>(lobby)))
        return;
    CGameConnection* connection = app->GetConnection();
    // A spectator holds no seat to give up, so only a player's connection reports the leaving.
    if (!app->IsSpectator() && connection)
        connection->LeaveTable(notice.userId, notice.seat);
    if (CGameTableView* table = GetTableView())
        table->OnGameStop();
    OnPlayerQuit(&notice);
}

void CGameFrameWnd::OnPlayerQuit(const PlayerQuitNotice* notice)
{
    CGameApp* app = GetGameApp();
    if (!app || !notice)
        return;
    CString text;
    text.Format(PLAYER_QUIT_TEXT, static_cast<LPCSTR>(app->GetSeatDisplayName(notice->seat)));
    app->ShowStatusTextFor(text, QUIT_NOTICE_SECONDS);
    // A second notice restarts the full 3000 ms instead of letting the earlier timer run out under
    // the new text.
    if (m_nQuitTimer)
        KillTimer(m_nQuitTimer);
    m_nQuitTimer = SetTimer(FRAME_TIMER_QUIT, QUIT_DELAY_MS, nullptr);
}

void CGameFrameWnd::ShowUser(const BYTE* data)
{
    UserRecord record = ReadLobbyUserRecord(data);
    // Sent and not posted: the record lives on this function's stack, so the receiver must be done
    // with it when the call returns.
    SendMessage(WM_SHOW_USER_INFO, reinterpret_cast<WPARAM>(&record), 0);
}
