// A received byte stream through the receive path's own steps, as the socket
// thread takes it: frames off the front (a length that cannot be a frame
// ends the stream), each frame checked, message pieces reassembled in order
// and every whole message decoded through the layers.
#include "NepByteBuffer.h"
#include "NepCrc32.h"
#include "NepFrame.h"
#include "NepLayerFlags.h"
#include "NepMessage.h"
#include "NepReassembly.h"

#include <cstddef>
#include <cstdint>

namespace
{
const BYTE KEY[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

void DecodeWholeMessage(const CNepByteBuffer& message)
{
    NepMessageInfo* info = nullptr;
    NepMessage* decoded = nullptr;
    if (!NepDecodeMessage(message.At(0), message.Size(), info, decoded, KEY, 128, NEP_XF_AES, 0))
        return;
    NepFreeMessageData(decoded);
    delete decoded;
    delete info;
}

void TakeFrame(BYTE* frame, int32_t length, CNepByteBuffer& message, int32_t& currentId, int32_t& lastPiece)
{
    CNepCrc32 crc;
    if (!NepIsWellFormedFrame(frame, length, crc) || length == NEP_SHORT_FRAME_LENGTH)
        return;
    NepFrameHeader header = NepReadFrameHeader(frame);
    if (!NepIsPieceHeader(header) || header.type != NEP_FRAME_MESSAGE)
        return;
    NepMessageInfo info = {0, header.messageId, header.replyExpected, 1, 0, 0};
    if (NepAddMessagePiece(message, currentId, lastPiece, header, frame, info) == NEP_PIECE_COMPLETED)
    {
        DecodeWholeMessage(message);
        NepResetAssembly(message, currentId, lastPiece);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1024 * 1024)
        return 0;
    CNepByteBuffer received;
    received.Append(data, static_cast<int>(size));
    CNepByteBuffer message;
    int32_t currentId = 0, lastPiece = 0;
    while (received.Size() >= 4)
    {
        int32_t length = NepReadInt32(received.At(0));
        if (!NepIsValidFrameLength(length) || received.Size() < length + 4)
            break;
        TakeFrame(received.At(0), length, message, currentId, lastPiece);
        received.DropFront(length + 4);
    }
    return 0;
}
