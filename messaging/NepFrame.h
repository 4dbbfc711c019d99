#pragma once
#include "NepWire.h"

class CNepByteBuffer;
class CNepCrc32;

// TRUE for a frame length field the receiver accepts: a bare header unit
// (24) or a data frame (57 to 4056).
BOOL NepIsValidFrameLength(int32_t length);

// Appends one frame to out: L = 56 + n, the header, n and the piece bytes;
// with protect, the CRC-32 of the whole frame in the header. FALSE (nothing
// appended) when n is not 1 to 4000.
BOOL NepBuildFrame(CNepByteBuffer& out, const NepFrameHeader& header, const BYTE* piece, int n, BOOL protect,
                   const CNepCrc32& crc);

// Checks one received frame of frameSize bytes (its length field and the L
// bytes after it, all received): the length is valid, equals frameSize - 4,
// and a flagged CRC matches (computed with both CRC fields cleared, which
// leaves them cleared in the buffer). Reads nothing past frameSize.
BOOL NepCheckFrame(BYTE* frame, int frameSize, const CNepCrc32& crc);

// Reads a little-endian int32 at bytes.
int32_t NepReadInt32(const BYTE* bytes);
void NepWriteInt32(BYTE* bytes, int32_t value);
