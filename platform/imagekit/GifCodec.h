// The first frame of a GIF through OLE's picture loader.
#pragma once

#include <cstddef>

#include "ImagePixels.h"

bool IsGif(const BYTE* data, size_t size);
bool DecodeGif(const BYTE* data, size_t size, ImagePixels& out);
