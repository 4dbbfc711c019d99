// A TGA file through the image kit's own decoder.
#include "TgaCodec.h"
#include "ImageChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImagePixels image;
    CheckDecodedPixels(DecodeTga(data, size, image), image);
    return 0;
}
