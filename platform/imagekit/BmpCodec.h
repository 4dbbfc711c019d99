// BMP files and the device-independent bitmaps inside them and inside icons.
#pragma once

#include <cstddef>
#include <vector>

#include "ImagePixels.h"

bool DecodeBmp(const BYTE* data, size_t size, ImagePixels& out);
void EncodeBmp(const ImagePixels& image, std::vector<BYTE>& out);

// A DIB of an icon: the height counts the colour rows and the AND mask rows,
// and the mask, when the colours have no alpha, gives the transparent pixels.
bool DecodeIconDib(const BYTE* dib, size_t size, ImagePixels& out);
void AppendIconDib(const ImagePixels& image, std::vector<BYTE>& out);
