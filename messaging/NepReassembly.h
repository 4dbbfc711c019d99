#pragma once
#include "NepWire.h"

class CNepByteBuffer;
class CNepCrc32;

// The socket thread's reassembly of messages from their frames, without the
// socket: what a connection does with the bytes once they are read.

// A reassembled message or reply larger than this is dropped as an error.
const int NEP_MAX_REASSEMBLY = 8 * 1024 * 1024 + 64 * 1024;

// The header words of a whole frame (its length field first).
NepFrameHeader NepReadFrameHeader(const BYTE* frame);
// The piece length n that follows the header.
int32_t NepReadPieceLength(const BYTE* frame);

// The receiver's check of one frame of length field L, all of it received:
// NepCheckFrame, and a data frame's piece ends within the frame.
BOOL NepIsWellFormedFrame(BYTE* frame, int32_t length, const CNepCrc32& crc);
// TRUE for a header that can carry a piece: a message or reply frame with a
// message id and a piece index from 1.
BOOL NepIsPieceHeader(const NepFrameHeader& header);

// Adds a frame's piece to a reassembly buffer; the first piece starts the
// buffer afresh with info in front.
void NepAppendPiece(CNepByteBuffer& buffer, const NepFrameHeader& header, const BYTE* frame,
                    const NepMessageInfo& info);

// What became of a message frame's piece.
enum NepPieceOutcome
{
    NEP_PIECE_SKIPPED,      // not the first piece of a message: nothing is assembled
    NEP_PIECE_DROPPED,      // out of order: the partial message is dropped
    NEP_PIECE_ADDED,
    NEP_PIECE_COMPLETED,    // the last piece: message holds the whole message
    NEP_PIECE_OVERSIZE,     // past NEP_MAX_REASSEMBLY: the partial message is dropped
};

// One message frame (NepIsPieceHeader) into the message being reassembled:
// currentMessageId is 0 while none is, lastPiece the index of the piece added
// last. After NEP_PIECE_COMPLETED the caller takes the message and resets
// all three (NepResetAssembly).
NepPieceOutcome NepAddMessagePiece(CNepByteBuffer& message, int32_t& currentMessageId, int32_t& lastPiece,
                                   const NepFrameHeader& header, const BYTE* frame, const NepMessageInfo& info);
void NepResetAssembly(CNepByteBuffer& message, int32_t& currentMessageId, int32_t& lastPiece);

// Turns a reassembly buffer (a NepMessageInfo, then the piece stream) into two
// new heap records; FALSE, with nothing made, when it does not decode.
BOOL NepDecodeMessage(const BYTE* bytes, int size, NepMessageInfo*& info, NepMessage*& message, const BYTE* key,
                      int keyBits, DWORD cipherFlags, DWORD compressFlags);
