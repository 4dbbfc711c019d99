/*
 * Copies and frees messages, and converts them to and from a plain byte form: six header words and
 * the data length, 28 bytes in little-endian order, then the data. NepLayOutPlainMessage writes
 * that form and NepReadPlainMessage takes it apart again. Data blocks allocated here come from new
 * BYTE[] and belong to the receiving record until NepFreeMessageData releases them.
 */
#include "NepMessage.h"

#include "NepByteBuffer.h"
#include "NepFrame.h"

#include <cstring>

int NepCopyMessage(NepMessage& destination, const NepMessage& source)
{
    destination.header = source.header;
    destination.length = source.length;
    if (source.length > 0 && source.data)
    {
        destination.data = new BYTE[static_cast<size_t>(source.length)];
        std::memcpy(destination.data, source.data, static_cast<size_t>(source.length));
    }
    else
    {
        destination.data = nullptr;
    }
    return destination.length;
}

void NepFreeMessageData(NepMessage* message)
{
    if (message && message->data)
    {
        delete[] message->data;
        message->data = nullptr;
    }
}

void NepLayOutPlainMessage(const NepMessageHeader& header, const BYTE* data, int length, CNepByteBuffer& out)
{
    // Null data or a negative length is laid out as an empty message of 28 bytes.
    if (length < 0 || !data)
        length = 0;
    const int32_t words[6] = {header.word0, header.code, header.word2, header.word3, header.word4, header.word5};
    BYTE front[28];
    for (int i = 0; i < 6; ++i)
        NepWriteInt32(front + 4 * i, words[i]);
    NepWriteInt32(front + 24, length);
    out.Clear();
    out.Reserve(28 + length);
    out.Append(front, sizeof(front));
    out.Append(data, length);
}

BOOL NepReadPlainMessage(CNepByteBuffer& buffer, NepMessage& message)
{
    if (buffer.Size() < 28)
        return FALSE;
    const BYTE* front = buffer.At(0);
    int32_t length = NepReadInt32(front + 24);
    // Subtracting 28 from the size avoids the overflow that adding it to a huge announced length
    // could cause. With 30 bytes buffered, a length of 2 passes and 3 fails.
    if (length < 0 || length > buffer.Size() - 28)
        return FALSE;
    int32_t* words[6] = {&message.header.word0, &message.header.code,  &message.header.word2,
                         &message.header.word3, &message.header.word4, &message.header.word5};
    for (int i = 0; i < 6; ++i)
        *words[i] = NepReadInt32(front + 4 * i);
    message.length = length;
    message.data = nullptr;
    if (length > 0)
    {
        message.data = new BYTE[static_cast<size_t>(length)];
        std::memcpy(message.data, front + 28, static_cast<size_t>(length));
    }
    // The drop comes last because front points into the buffer. Bytes after this message stay for
    // the next read.
    buffer.DropFront(28 + length);
    return TRUE;
}
