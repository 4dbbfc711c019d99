/*
 * Passes calls on to the framework's connection, but shifts the id seen by the constructing thread
 * once aged, and journals each table departure with its outcome.
 */
#include "FrameClientConnection.h"

#include "ClientJournal.h"

namespace
{
const LONG AGED_ID_STEP = 1000;
}

CFrameClientConnection::CFrameClientConnection()
    : CGameConnection(nullptr, 0, 0, 0), m_nUiThread(::GetCurrentThreadId())
{
}

LONG CFrameClientConnection::GetConnId() const
{
    LONG id = CGameConnection::GetConnId();
    // Other threads keep the real id: with id 5 the UI thread reads 1005 and the socket thread 5.
    if (m_bAged && ::GetCurrentThreadId() == m_nUiThread)
        return id + AGED_ID_STEP;
    return id;
}

BOOL CFrameClientConnection::LeaveTable(int userId, int seat)
{
    BOOL sent = CGameConnection::LeaveTable(userId, seat);
    ClientJournal("LeaveTable user=%d seat=%d sent=%d", userId, seat, sent);
    return sent;
}
