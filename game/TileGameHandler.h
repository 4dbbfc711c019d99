#pragma once
#include "GameNotifyHandler.h"

class ITileGameTargets;
class CTileGameTargets;

// CTileGameHandler: routes the game's own notifications (ready, round start
// and end, board updates, a player out, resync, a player who left) to the
// chat, the board engine and the panes, and every other code to the
// framework's dispatcher. Every payload is checked against its layout first;
// a notice that breaks it is dropped with a log line. UI thread only.
class CTileGameHandler : public CGameNotifyHandler
{
public:
    CTileGameHandler();
    ~CTileGameHandler() override;

    void Dispatch(int code, const void* data, int length) override;
    void OnPlayerScores(const void* data, int length) override;
    void OnPlayerLeft(const void* data, int length) override;

    // Test seam: what the notices act on (null: the program's own). The
    // handler does not own it.
    void SetTargets(ITileGameTargets* targets);
    ITileGameTargets& Targets();

protected:
    void OnReady(const void* data, int length);
    void OnGameStart(const void* data, int length);
    void OnGameEnd(const void* data, int length);
    void OnBoardUpdate(const void* data, int length);
    void OnPlayerOut(const void* data, int length);
    void OnResync();

private:
    CTileGameTargets* m_pOwnTargets;
    ITileGameTargets* m_pTargets;
};
