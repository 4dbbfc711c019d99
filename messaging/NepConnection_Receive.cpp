// The receive path of CNepConnection, on its socket thread: frames off the
// receive buffer, reassembly, reply matching and delivery.
#include "NepConnection.h"

#include "NepByteBuffer.h"
#include "NepCrc32.h"
#include "NepDeliveries.h"
#include "NepFrame.h"
#include "NepLockGuard.h"
#include "NepLog.h"
#include "NepMessage.h"
#include "NepPeer.h"
#include "NepReassembly.h"

#include <memory>

namespace
{
const int READ_CHUNK = 64 * 1024;
const int MAX_READ_PER_NOTIFICATION = 1024 * 1024;
}

BOOL CNepConnection::OnReadable()
{
    ++m_nReadNotifications;
    CMapStringToPtr peers;
    m_nBytesReceived += ReadAvailable(peers);
    BOOL ok = TRUE;
    for (POSITION position = peers.GetStartPosition(); position;)
    {
        CString key;
        void* value = nullptr;
        peers.GetNextAssoc(position, key, value);
        NepPeer* peer = static_cast<NepPeer*>(value);
        if (m_nReadNotifications == 1 && SignalPeer(peer))
        {
            peer->receiveBuffer.Clear();    // the peer's greeting, unread
            continue;
        }
        if (!TakeFrames(peer))
            ok = FALSE;
    }
    return ok;
}

// Processes every whole frame in the receive buffer. A bad frame is removed,
// reported in its place in the stream (so that the receiver sees events in
// the order of the bytes, however the reads cut them) and the rest processed;
// a length that cannot be a frame breaks the stream as soon as its four bytes
// are in, and the caller reports that.
BOOL CNepConnection::TakeFrames(NepPeer* peer)
{
    CNepByteBuffer& received = peer->receiveBuffer;
    while (!peer->broken && received.Size() >= 4)
    {
        int32_t length = NepReadInt32(received.At(0));
        if (!NepIsValidFrameLength(length))
        {
            peer->broken = true;
            received.Clear();
            CString why;
            why.Format("frame length %ld", static_cast<long>(length));
            BreakStreamQuietly(why);
            return FALSE;
        }
        if (received.Size() < length + 4)
            break;
        if (!ValidateFrame(received.At(0), length, peer) || !OnFrame(received.At(0), length, peer))
            NotifyError();
        received.DropFront(length + 4);
    }
    return TRUE;
}

int CNepConnection::ReadAvailable(CMapStringToPtr& peers)
{
    CString key;
    NepPeer* peer = FindPeer("", 0, key);
    if (!peer)
        peer = GetFirstPeer(key);
    std::unique_ptr<char[]> block(new char[READ_CHUNK]);
    int total = 0;
    // The socket is non-blocking under WSAAsyncSelect: a read takes what is
    // waiting, and one that leaves the chunk unfilled has taken it all (what
    // comes later brings its own notification). Asking for the count first
    // would cost a call to the system for each read.
    while (total < MAX_READ_PER_NOTIFICATION)
    {
        int got = Recv(m_socket, block.get(), READ_CHUNK, nullptr, 0);
        if (got <= 0)
            break;
        total += got;
        if (peer && !peer->broken)
        {
            peer->receiveBuffer.Append(block.get(), got);
            peers.SetAt(key, peer);
        }
        if (got < READ_CHUNK)
            break;
    }
    return total;
}

int CNepConnection::Recv(SOCKET socket, char* buffer, int length, LPCSTR, int)
{
    return recv(socket, buffer, length, 0);
}

BOOL CNepConnection::ValidateFrame(BYTE* frame, int32_t length, NepPeer*)
{
    CNepCrc32 crc;
    return NepIsWellFormedFrame(frame, length, crc);
}

BOOL CNepConnection::OnFrame(const BYTE* frame, int32_t length, NepPeer* peer)
{
    // A bare header unit names no message and carries no piece.
    if (length == NEP_SHORT_FRAME_LENGTH)
        return TRUE;
    NepFrameHeader header = NepReadFrameHeader(frame);
    if (!NepIsPieceHeader(header))
        return FALSE;
    if (header.type == NEP_FRAME_MESSAGE)
        return OnMessageFrame(header, frame, peer);
    return OnReplyFrame(header, frame, peer);
}

BOOL CNepConnection::OnMessageFrame(const NepFrameHeader& header, const BYTE* frame, NepPeer* peer)
{
    CNepByteBuffer& message = peer->messageBuffer;
    NepMessageInfo info = {m_socket, header.messageId, header.replyExpected, GetConnId(), 0, 0};
    switch (NepAddMessagePiece(message, peer->currentMessageId, peer->lastPiece, header, frame, info))
    {
    case NEP_PIECE_OVERSIZE:
        NepLog("message %ld exceeds %d bytes; dropped", static_cast<long>(header.messageId), NEP_MAX_REASSEMBLY);
        return FALSE;
    case NEP_PIECE_COMPLETED:
        OnMessageComplete(message.At(0), message.Size(), peer);
        NepResetAssembly(message, peer->currentMessageId, peer->lastPiece);
        return TRUE;
    default:
        return TRUE;
    }
}

BOOL CNepConnection::OnReplyFrame(const NepFrameHeader& header, const BYTE* frame, NepPeer* peer)
{
    int32_t expected = 0, lastPiece = 0;
    GetExpectedReply(expected, lastPiece, peer);
    if (expected == 0)
        return FALSE;
    if (header.messageId < expected)
        return TRUE;
    if (header.messageId > expected || header.pieceIndex > lastPiece + 1)
    {
        ExpectReply(0, peer);
        return FALSE;
    }
    if (header.pieceIndex <= lastPiece)
        return TRUE;

    // The whole reply leaves the lock with this thread, so that a new request
    // cannot clear the bytes while they are decoded.
    CNepByteBuffer complete;
    {
        CNepLockGuard guard(peer->expectationLock);
        if (peer->expectedReplyId != header.messageId)
            return TRUE;
        if (peer->replyBuffer.Size() + 4 + NepReadPieceLength(frame) > NEP_MAX_REASSEMBLY)
        {
            peer->expectedReplyId = 0;
            peer->lastReplyPiece = 0;
            peer->replyBuffer.Clear();
            return FALSE;
        }
        peer->lastReplyPiece = header.pieceIndex;
        AppendPiece(peer->replyBuffer, header, frame);
        if (header.lastPiece)
            complete.Append(peer->replyBuffer.At(0), peer->replyBuffer.Size());
    }
    if (header.lastPiece)
        OnReplyComplete(complete.At(0), complete.Size(), peer);
    return TRUE;
}

void CNepConnection::AppendPiece(CNepByteBuffer& buffer, const NepFrameHeader& header, const BYTE* frame)
{
    NepMessageInfo info = {m_socket, header.messageId, header.replyExpected, GetConnId(), 0, 0};
    NepAppendPiece(buffer, header, frame, info);
}

void CNepConnection::GetExpectedReply(int32_t& messageId, int32_t& lastPiece, NepPeer* peer)
{
    CNepLockGuard guard(peer->expectationLock);
    messageId = peer->expectedReplyId;
    lastPiece = peer->lastReplyPiece;
}

BOOL CNepConnection::OnMessageComplete(const BYTE* bytes, int size, NepPeer*)
{
    if (!m_hNotifyWnd && !m_dwNotifyThreadId)
        return FALSE;
    NepMessageInfo* info = nullptr;
    NepMessage* message = nullptr;
    if (!NepDecodeMessage(bytes, size, info, message, m_pKey, m_nKeyBits, m_dwCipherFlags, m_dwCompressFlags))
        return FALSE;
    Deliver(info, message);
    return TRUE;
}

BOOL CNepConnection::OnReplyComplete(const BYTE* bytes, int size, NepPeer* peer)
{
    NepMessageInfo* info = nullptr;
    NepMessage* message = nullptr;
    if (!NepDecodeMessage(bytes, size, info, message, m_pKey, m_nKeyBits, m_dwCipherFlags, m_dwCompressFlags))
        return FALSE;
    int32_t replyId = info->messageId;
    delete info;
    {
        CNepLockGuard guard(peer->replyLock);
        NepFreeMessageData(&peer->storedReply);
        NepCopyMessage(peer->storedReply, *message);
        peer->storedReplyId = replyId;
    }
    NepFreeMessageData(message);
    delete message;
    {
        // Only this reply's expectation ends here; a newer request keeps its own.
        CNepLockGuard guard(peer->expectationLock);
        if (peer->expectedReplyId == replyId)
        {
            peer->expectedReplyId = 0;
            peer->lastReplyPiece = 0;
            peer->replyBuffer.Clear();
        }
    }
    SetEvent(peer->replyEvent);
    return TRUE;
}

int CNepConnection::Deliver(NepMessageInfo* info, NepMessage* message)
{
    // The receiver takes the pair only from the record of what was posted.
    NepNoteDelivery(info, message);
    // With both receivers given, the window takes every delivery: one owner per pair.
    BOOL posted = m_hNotifyWnd ? PostMessageA(m_hNotifyWnd, WM_SERVER_MESSAGE, reinterpret_cast<WPARAM>(info),
                                              reinterpret_cast<LPARAM>(message))
                               : PostThreadMessageA(m_dwNotifyThreadId, WM_SERVER_MESSAGE,
                                                    reinterpret_cast<WPARAM>(info), reinterpret_cast<LPARAM>(message));
    if (posted)
        return 1;
    NepForgetDelivery(info, message);
    NepLog("delivery of code %ld failed: error %lu", static_cast<long>(message->header.code), GetLastError());
    NepFreeMessageData(message);
    delete message;
    delete info;
    return 0;
}

int CNepConnection::DeliverEvent(int32_t code)
{
    if (!m_hNotifyWnd && !m_dwNotifyThreadId)
        return 1;
    NepMessageInfo* info = new NepMessageInfo{m_socket, 0, 0, GetConnId(), 0, 0};
    NepMessage* message = new NepMessage{};
    message->header.code = code;
    InterlockedIncrement(&m_nDeliveredEvents);
    Deliver(info, message);
    return 1;
}

int CNepConnection::NotifyError()
{
    return DeliverEvent(NEP_MSG_ERROR);
}

int CNepConnection::NotifyClosed()
{
    return DeliverEvent(NEP_MSG_CLOSED);
}

BOOL CNepConnection::SignalPeer(NepPeer* peer)
{
    if (m_nMode == NEP_MODE_GREET)
        return FALSE;
    SetEvent(peer->replyEvent);
    return TRUE;
}
