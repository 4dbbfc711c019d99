// A reassembly buffer (message info, then the piece stream) into a message:
// the pieces joined, both layers reversed, the plain message read.
#include "NepLayerFlags.h"
#include "NepMessage.h"
#include "NepReassembly.h"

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
    NepMessageInfo* info = nullptr;
    NepMessage* message = nullptr;
    if (NepDecodeMessage(data, static_cast<int>(size), info, message, KEY, 128, NEP_XF_AES, 0))
    {
        NepFreeMessageData(message);
        delete message;
        delete info;
    }
    return 0;
}
