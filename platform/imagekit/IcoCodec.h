// Icon and cursor files: the first image of the directory, as a DIB or a PNG.
#pragma once

#include <cstddef>
#include <vector>

#include "ImagePixels.h"

bool IsIco(const BYTE* data, size_t size);
bool DecodeIco(const BYTE* data, size_t size, ImagePixels& out);
// One image: a 32-bit DIB with its mask when there is an alpha plane, else 24-bit.
void EncodeIco(const ImagePixels& image, std::vector<BYTE>& out);
