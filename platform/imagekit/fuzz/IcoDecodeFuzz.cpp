// An icon or cursor file through the image kit's own decoder: its first image, a DIB with its mask or a PNG.
#include "IcoCodec.h"
#include "ImageChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImagePixels image;
    CheckDecodedPixels(DecodeIco(data, size, image), image);
    return 0;
}
