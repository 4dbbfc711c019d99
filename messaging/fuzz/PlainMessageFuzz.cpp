// Plain messages read one after another off the front of a buffer, each
// copied as a delivery copies it.
#include "NepByteBuffer.h"
#include "NepMessage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1024 * 1024)
        return 0;
    CNepByteBuffer buffer;
    buffer.Append(data, static_cast<int>(size));
    NepMessage message = {};
    while (NepReadPlainMessage(buffer, message))
    {
        NepMessage copy = {};
        NepCopyMessage(copy, message);
        NepFreeMessageData(&copy);
        NepFreeMessageData(&message);
    }
    return 0;
}
