// Joined pieces through the two layers in the receiving direction
// (decipher, then inflate), and the plain message read from what comes out.
#include "NepByteBuffer.h"
#include "NepMessage.h"
#include "NepTransform.h"

#include <cstddef>
#include <cstdint>

namespace
{
const BYTE KEY[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1024 * 1024)
        return 0;
    CNepByteBuffer buffer;
    buffer.Append(data, static_cast<int>(size));
    CNepTransform transform(KEY, 128, NEP_XF_AES, NEP_XF_ZLIB);
    if (!transform.Apply(buffer, NEP_XF_DECODE))
        return 0;
    NepMessage message = {};
    if (NepReadPlainMessage(buffer, message))
        NepFreeMessageData(&message);
    return 0;
}
