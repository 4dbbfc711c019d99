#pragma once
#include <afxtempl.h>

#include "GameConnection.h"
#include "GameMessages.h"

// CTileGameConnection: the framework's connection with the game's own
// requests: ready, out, keep-alive and board updates. None waits for its
// reply; a spectator sends none of them (0); out and board updates go only
// while a round runs. The result is whether the request went out. UI thread.
class CTileGameConnection : public CGameConnection
{
public:
    CTileGameConnection();
    ~CTileGameConnection() override;

    BOOL SendGameReady();
    BOOL SendPlayerOut();
    BOOL SendKeepAlive();
    // The engine's changes in their order, with its progress and board offset.
    BOOL SendBoardUpdate(const CArray<BoardChange, const BoardChange&>& changes, int progress, int offset);

    // An enter-table reply without data leaves the snapshot as it was.
    void StoreTableData(const void* data, int length) override;

private:
    RequestHeader LocalHeader() const;
    BOOL SendGameRequest(int code, std::vector<BYTE>& payload);
};
