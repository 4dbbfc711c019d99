// Truevision TGA files: true-colour, grey and colour-mapped, plain or run-length coded.
#pragma once

#include <cstddef>
#include <vector>

#include "ImagePixels.h"

bool DecodeTga(const BYTE* data, size_t size, ImagePixels& out);
// Uncompressed 24-bit, or 32-bit when the image has an alpha plane.
void EncodeTga(const ImagePixels& image, std::vector<BYTE>& out);
