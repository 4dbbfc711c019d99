#pragma once
#include "GameConnection.h"

// The framework's own connection, with one test seam: once aged, the UI
// thread is told an id newer than the one the socket thread stamps on what
// it receives, as after a reconnection, so that every server message that
// arrives is one of an older connection.
class CFrameClientConnection : public CGameConnection
{
public:
    CFrameClientConnection();

    LONG GetConnId() const override;
    BOOL LeaveTable(int userId, int seat) override;
    void SetAged(BOOL aged) { m_bAged = aged; }

private:
    DWORD m_nUiThread;
    volatile BOOL m_bAged = FALSE;
};
