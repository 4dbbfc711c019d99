// JPEG files through libjpeg (the accurate integer DCT both ways).
#pragma once

#include <cstddef>
#include <vector>

#include "ImagePixels.h"

bool IsJpeg(const BYTE* data, size_t size);
bool DecodeJpeg(const BYTE* data, size_t size, ImagePixels& out);
bool EncodeJpeg(const ImagePixels& image, int quality, std::vector<BYTE>& out);
