/*
 * Builds the game's requests and passes them to the framework's connection. Each Send method takes
 * the player's place from LocalHeader, turns it into a payload and gives that to SendGameRequest.
 * That method is the one gate for a missing application object, a spectator or an empty payload,
 * while checks on the running round come before the payload is built.
 */
#include "TileGameConnection.h"

#include "GameApp.h"
#include "GameState.h"

CTileGameConnection::CTileGameConnection() : CGameConnection(nullptr, 0, 0, 0)
{
}

CTileGameConnection::~CTileGameConnection() = default;

RequestHeader CTileGameConnection::LocalHeader() const
{
    // Without an application object the header stays zero, but then SendGameRequest refuses the
    // payload too.
    RequestHeader header = {0, 0, 0, 0};
    if (CGameApp* app = GetGameApp())
    {
        header.userId = app->GetUserId();
        header.roomId = app->GetRoomId();
        header.table = app->GetTable();
        header.seat = app->GetSeat();
    }
    return header;
}

BOOL CTileGameConnection::SendGameRequest(int code, std::vector<BYTE>& payload)
{
    CGameApp* app = GetGameApp();
    if (!app || app->IsSpectator() || payload.empty())
        return FALSE;
    CString error;
    int length = static_cast<int>(payload.size());
    int result = 0;
    void* reply = nullptr;
    BOOL sent = SendRequest(error, code, &length, payload.data(), &result, &reply, FALSE);
    // A reply buffer handed back belongs to this method. Deleting null does nothing, so no test is
    // needed.
    delete[] static_cast<BYTE*>(reply);
    return sent;
}

BOOL CTileGameConnection::SendGameReady()
{
    std::vector<BYTE> payload = BuildReadyRequest(LocalHeader());
    return SendGameRequest(GM_READY, payload);
}

BOOL CTileGameConnection::SendPlayerOut()
{
    if (GAME_STATE != GAME_STATE_PLAYING)
        return FALSE;
    std::vector<BYTE> payload = BuildHeaderRequest(LocalHeader());
    return SendGameRequest(GM_PLAYER_OUT, payload);
}

BOOL CTileGameConnection::SendKeepAlive()
{
    std::vector<BYTE> payload = BuildHeaderRequest(LocalHeader());
    return SendGameRequest(GM_KEEPALIVE, payload);
}

BOOL CTileGameConnection::SendBoardUpdate(const CArray<BoardChange, const BoardChange&>& changes, int progress,
                                          int offset)
{
    // An empty change list is refused here, so GetData() below points at one element or more.
    if (GAME_STATE != GAME_STATE_PLAYING || changes.GetSize() < 1)
        return FALSE;
    std::vector<BYTE> payload = BuildBoardUpdate(LocalHeader(), changes.GetData(), changes.GetSize(), progress, offset);
    return SendGameRequest(GM_BOARD_UPDATE, payload);
}

void CTileGameConnection::StoreTableData(const void* data, int length)
{
    if (length > 0)
        CGameConnection::StoreTableData(data, length);
}
