#pragma once
#include "NepWire.h"

class CNepByteBuffer;

// Copies header and length; a new data block (new BYTE[]) holds a copy of the
// data, or data is null for length 0. The destination's old block is not
// freed. Returns the length.
int NepCopyMessage(NepMessage& destination, const NepMessage& source);
// Frees the data block and sets data to null; the record stays.
void NepFreeMessageData(NepMessage* message);

// The plain message: the 24 header bytes, the data length and the data.
void NepLayOutPlainMessage(const NepMessageHeader& header, const BYTE* data, int length, CNepByteBuffer& out);
// Takes a plain message from the front of buffer into message (data a new
// block, null for length 0). FALSE, with message untouched, when the buffer
// is shorter than the header and length, the length is negative or more
// bytes are announced than are there.
BOOL NepReadPlainMessage(CNepByteBuffer& buffer, NepMessage& message);
