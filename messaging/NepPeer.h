#pragma once
#include "NepByteBuffer.h"
#include "NepWire.h"

#include <windows.h>

// The remote end of a connection: its counters, the stored reply, the receive
// buffer and the reassembly state of messages and replies. The reply lock
// guards the stored reply; the expectation lock the reply buffer and the
// expected reply; no code holds both.
struct NepPeer
{
    NepPeer();
    ~NepPeer();
    NepPeer(const NepPeer&) = delete;
    NepPeer& operator=(const NepPeer&) = delete;

    volatile LONG closing = 0;          // above 0: nothing more is sent to the peer
    HANDLE replyEvent = nullptr;        // auto reset: a reply has been stored
    NepMessage storedReply;
    int32_t storedReplyId = 0;          // message id of the stored reply's request
    CRITICAL_SECTION replyLock;

    CNepByteBuffer receiveBuffer;
    CNepByteBuffer messageBuffer;
    int32_t currentMessageId = 0;       // 0 while no message is being reassembled
    int32_t lastPiece = 0;
    bool broken = false;                // the byte stream lost its framing: read no more

    CRITICAL_SECTION expectationLock;
    CNepByteBuffer replyBuffer;
    int32_t expectedReplyId = 0;        // 0: no reply awaited
    int32_t lastReplyPiece = 0;

    volatile LONG messageCounter = 0;
    volatile LONG frameCounter = 0;
};
