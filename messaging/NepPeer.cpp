/*
 * Prepares a peer's two locks and empty stored reply; destruction takes neither lock, so other
 * threads must be finished with the peer.
 */
#include "NepPeer.h"

#include "NepMessage.h"

NepPeer::NepPeer()
{
    storedReply = NepMessage{};
    InitializeCriticalSection(&replyLock);
    InitializeCriticalSection(&expectationLock);
}

NepPeer::~NepPeer()
{
    if (replyEvent)
        CloseHandle(replyEvent);
    NepFreeMessageData(&storedReply);
    DeleteCriticalSection(&expectationLock);
    DeleteCriticalSection(&replyLock);
}
