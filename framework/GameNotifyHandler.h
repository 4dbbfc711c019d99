#pragma once
#include <afx.h>

class CGameFrameWnd;

// CGameNotifyHandler: turns the server's table notifications into actions of
// the framework (scores, a player or spectator leaving, chat lines, calls,
// notices for the lobby, the end of a table out of silver). The frame hands
// it every server message but the transport's own events; the game derives
// its handler and routes its own codes first. Every handler checks the
// length it reads: the data belongs to the message and is freed after
// Dispatch returns. UI thread only.
class CGameNotifyHandler
{
public:
    CGameNotifyHandler() = default;
    CGameNotifyHandler(const CGameNotifyHandler&) = delete;
    CGameNotifyHandler& operator=(const CGameNotifyHandler&) = delete;
    virtual ~CGameNotifyHandler();

    // Routes a notification of length bytes by its code; unknown codes are
    // ignored.
    virtual void Dispatch(int code, const void* data, int length);
    virtual void OnPlayerScores(const void* data, int length);
    virtual void OnPlayerLeft(const void* data, int length);
    virtual void OnChatMessage(const void* data, int length);
    virtual void OnUserCalled(const void* data, int length);
    virtual void OnLobbyRelay(const void* data, int length);
    virtual void OnSpectatorLeft(const void* data, int length);
    // Shows who ran out of silver for 5 s, then closes the main window; a
    // second notice while that dialog is up is ignored.
    virtual void OnOutOfSilver(const void* data, int length);

protected:
    // The main frame (the UI thread's main window) as the framework's, or null.
    virtual CGameFrameWnd* GetMainFrame();

private:
    BOOL m_bOutOfSilverShown = FALSE;
};
