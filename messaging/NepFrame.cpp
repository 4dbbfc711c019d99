/*
 * Builds and checks frames made of a length word, 13 header words, a piece size and the piece,
 * with words in little-endian order. NepBuildFrame computes the CRC while its flag and value are
 * still zero and then fills both in. NepCheckFrame puts those zeros back before computing its own,
 * so both ends run the CRC over the same bytes.
 */
#include "NepFrame.h"

#include "NepByteBuffer.h"
#include "NepCrc32.h"

#include <cstddef>
#include <cstring>

namespace
{
// Offsets within the frame, which starts with the length field.
const int CRC_FLAG_OFFSET = 4 + offsetof(NepFrameHeader, crcFlag);
const int CRC_OFFSET = 4 + offsetof(NepFrameHeader, crc);

void WriteHeader(BYTE* out, const NepFrameHeader& header)
{
    const int32_t words[13] = {header.type,      header.sequence,   0, 0, 0, 0, header.messageId,
                               header.pieceIndex, header.lastPiece, 0, header.replyExpected, 0, 0};
    for (int i = 0; i < 13; ++i)
        NepWriteInt32(out + 4 * i, words[i]);
}
}

int32_t NepReadInt32(const BYTE* bytes)
{
    // Each byte is made unsigned before the shift, so a top byte of 0x80 or more does not overflow
    // a signed int. Bytes 78 56 34 12 give 0x12345678.
    uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                     static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return static_cast<int32_t>(value);
}

void NepWriteInt32(BYTE* bytes, int32_t value)
{
    uint32_t bits = static_cast<uint32_t>(value);
    bytes[0] = static_cast<BYTE>(bits);
    bytes[1] = static_cast<BYTE>(bits >> 8);
    bytes[2] = static_cast<BYTE>(bits >> 16);
    bytes[3] = static_cast<BYTE>(bits >> 24);
}

BOOL NepIsValidFrameLength(int32_t length)
{
    return length == NEP_SHORT_FRAME_LENGTH || (length >= NEP_MIN_FRAME_LENGTH && length <= NEP_MAX_FRAME_LENGTH);
}

BOOL NepBuildFrame(CNepByteBuffer& out, const NepFrameHeader& header, const BYTE* piece, int n, BOOL protect,
                   const CNepCrc32& crc)
{
    if (n < 1 || n > NEP_MAX_PIECE || !piece)
        return FALSE;
    BYTE frame[4 + NEP_MAX_FRAME_LENGTH];
    // The length does not count its own four bytes: n = 1 gives 57, and 61 bytes are appended.
    int length = NEP_FRAME_OVERHEAD + n;
    NepWriteInt32(frame, length);
    WriteHeader(frame + 4, header);
    NepWriteInt32(frame + 4 + sizeof(NepFrameHeader), n);
    std::memcpy(frame + 4 + NEP_FRAME_OVERHEAD, piece, static_cast<size_t>(n));
    if (protect)
    {
        NepWriteInt32(frame + CRC_OFFSET, static_cast<int32_t>(crc.Compute(frame, static_cast<DWORD>(length + 4))));
        NepWriteInt32(frame + CRC_FLAG_OFFSET, 1);
    }
    out.Append(frame, length + 4);
    return TRUE;
}

BOOL NepCheckFrame(BYTE* frame, int frameSize, const CNepCrc32& crc)
{
    if (!frame || frameSize < 4)
        return FALSE;
    int32_t length = NepReadInt32(frame);
    // This must pass before the flag is read, as it makes sure the buffer holds at least 28 bytes:
    // the length field and a 24-byte unit.
    if (!NepIsValidFrameLength(length) || length != frameSize - 4)
        return FALSE;
    if (NepReadInt32(frame + CRC_FLAG_OFFSET) == 0)
        return TRUE;
    // The received CRC is saved first because the next lines wipe it from the buffer.
    uint32_t expected = static_cast<uint32_t>(NepReadInt32(frame + CRC_OFFSET));
    NepWriteInt32(frame + CRC_FLAG_OFFSET, 0);
    NepWriteInt32(frame + CRC_OFFSET, 0);
    return crc.Compute(frame, static_cast<DWORD>(frameSize)) == expected;
}
