// What every decoder's result must hold, which the kit's users index by.
#pragma once

#include "ImagePixels.h"

#include <cstdlib>

inline void CheckDecodedPixels(bool decoded, const ImagePixels& image)
{
    if (!decoded)
        return;
    bool sane = ImagePixels::SizeIsSane(image.width, image.height) &&
                image.bits.size() == static_cast<size_t>(image.Stride()) * image.height &&
                (image.alpha.empty() || image.alpha.size() == static_cast<size_t>(image.width) * image.height);
    if (!sane)
        std::abort();
}
