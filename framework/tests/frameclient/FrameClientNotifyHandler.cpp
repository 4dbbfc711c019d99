/*
 * Journals the code and length before the framework acts on the notification.
 */
#include "FrameClientNotifyHandler.h"

#include "ClientJournal.h"

void CFrameClientNotifyHandler::Dispatch(int code, const void* data, int length)
{
    ClientJournal("dispatch code=%d length=%d", code, length);
    CGameNotifyHandler::Dispatch(code, data, length);
}
