// PNG files through libpng: every colour type and depth, interlaced or not.
#pragma once

#include <cstddef>
#include <vector>

#include "ImagePixels.h"

bool IsPng(const BYTE* data, size_t size);
bool DecodePng(const BYTE* data, size_t size, ImagePixels& out);
// 8-bit RGB, or RGBA when the image has an alpha plane.
bool EncodePng(const ImagePixels& image, std::vector<BYTE>& out);
