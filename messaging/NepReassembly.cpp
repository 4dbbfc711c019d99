/*
 * Checks received frames, gathers their pieces into one buffer and turns the finished buffer into
 * a message. A frame must pass NepIsWellFormedFrame before its piece length is relied on, and
 * NepIsPieceHeader before its piece is added. The buffer holds a NepMessageInfo followed by the
 * piece stream, which NepDecodeMessage joins, deciphers and inflates. The assembly state belongs
 * to the caller and is passed in by reference.
 */
#include "NepReassembly.h"

#include "NepByteBuffer.h"
#include "NepCrc32.h"
#include "NepFrame.h"
#include "NepMessage.h"
#include "NepPieces.h"
#include "NepTransform.h"

#include <cstring>

NepFrameHeader NepReadFrameHeader(const BYTE* frame)
{
    // The header is read word by word after the four-byte length field, so the frame must hold at
    // least 4 + 13 * 4 = 56 bytes.
    int32_t words[13];
    for (int i = 0; i < 13; ++i)
        words[i] = NepReadInt32(frame + 4 + 4 * i);
    NepFrameHeader header;
    std::memcpy(&header, words, sizeof(header));
    return header;
}

int32_t NepReadPieceLength(const BYTE* frame)
{
    return NepReadInt32(frame + 4 + sizeof(NepFrameHeader));
}

BOOL NepIsWellFormedFrame(BYTE* frame, int32_t length, const CNepCrc32& crc)
{
    // The length field does not count its own four bytes, hence length + 4 for the whole frame.
    if (!NepCheckFrame(frame, length + 4, crc))
        return FALSE;
    // A short frame carries no piece, so there is no piece length to check.
    if (length == NEP_SHORT_FRAME_LENGTH)
        return TRUE;
    int32_t n = NepReadPieceLength(frame);
    return n >= 0 && n <= length - NEP_FRAME_OVERHEAD;
}

BOOL NepIsPieceHeader(const NepFrameHeader& header)
{
    return (header.type == NEP_FRAME_MESSAGE || header.type == NEP_FRAME_REPLY) && header.messageId > 0 &&
           header.pieceIndex > 0;
}

void NepAppendPiece(CNepByteBuffer& buffer, const NepFrameHeader& header, const BYTE* frame,
                    const NepMessageInfo& info)
{
    if (header.pieceIndex == 1)
    {
        buffer.Clear();
        buffer.Append(&info, sizeof(info));
    }
    // The piece length is copied along with its bytes, which keeps the buffer in the form
    // NepJoinPieces reads.
    buffer.Append(frame + 4 + sizeof(NepFrameHeader), 4 + NepReadPieceLength(frame));
}

void NepResetAssembly(CNepByteBuffer& message, int32_t& currentMessageId, int32_t& lastPiece)
{
    currentMessageId = 0;
    lastPiece = 0;
    message.Clear();
}

NepPieceOutcome NepAddMessagePiece(CNepByteBuffer& message, int32_t& currentMessageId, int32_t& lastPiece,
                                   const NepFrameHeader& header, const BYTE* frame, const NepMessageInfo& info)
{
    if (currentMessageId == 0)
    {
        if (header.pieceIndex != 1)
            return NEP_PIECE_SKIPPED;
        currentMessageId = header.messageId;
    }
    else if (header.messageId != currentMessageId || header.pieceIndex != lastPiece + 1)
    {
        // The piece that breaks the order is not kept either: after pieces 1 and 2, a piece 4
        // empties the buffer, and later pieces are skipped until one with index 1 arrives.
        NepResetAssembly(message, currentMessageId, lastPiece);
        return NEP_PIECE_DROPPED;
    }
    lastPiece = header.pieceIndex;
    // Measured before appending, with the four length bytes included, so the buffer does not grow
    // past the limit first.
    if (message.Size() + 4 + NepReadPieceLength(frame) > NEP_MAX_REASSEMBLY)
    {
        NepResetAssembly(message, currentMessageId, lastPiece);
        return NEP_PIECE_OVERSIZE;
    }
    NepAppendPiece(message, header, frame, info);
    return header.lastPiece ? NEP_PIECE_COMPLETED : NEP_PIECE_ADDED;
}

BOOL NepDecodeMessage(const BYTE* bytes, int size, NepMessageInfo*& info, NepMessage*& message, const BYTE* key,
                      int keyBits, DWORD cipherFlags, DWORD compressFlags)
{
    info = nullptr;
    message = nullptr;
    if (!bytes || size < static_cast<int>(sizeof(NepMessageInfo)))
        return FALSE;
    CNepByteBuffer pieces, joined;
    pieces.Append(bytes + sizeof(NepMessageInfo), size - static_cast<int>(sizeof(NepMessageInfo)));
    if (NepJoinPieces(pieces, joined) == 0)
        return FALSE;
    CNepTransform transform(key, keyBits, cipherFlags, compressFlags);
    NepMessage plain = {};
    if (!transform.Apply(joined, NEP_XF_DECODE) || !NepReadPlainMessage(joined, plain))
        return FALSE;
    // The records are made only once decoding has succeeded; the caller then owns both.
    info = new NepMessageInfo;
    std::memcpy(info, bytes, sizeof(NepMessageInfo));
    message = new NepMessage(plain);
    return TRUE;
}
