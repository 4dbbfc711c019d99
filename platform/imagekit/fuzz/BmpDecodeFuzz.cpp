// A BMP file through the image kit's own decoder.
#include "BmpCodec.h"
#include "ImageChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImagePixels image;
    CheckDecodedPixels(DecodeBmp(data, size, image), image);
    return 0;
}
