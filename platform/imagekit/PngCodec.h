// PNG files through libpng: every colour type and depth, interlaced or not.
#pragma once

#include <cstddef>
#include <vector>

#include "ImagePixels.h"

bool IsPng(const BYTE* data, size_t size);
// Well-formed 8-bit RGB and RGBA files without interlacing are inflated and
// unfiltered by the kit itself (the same pixels, faster); every other file,
// and any such file with anything out of the ordinary, goes through libpng.
bool DecodePng(const BYTE* data, size_t size, ImagePixels& out);
// 8-bit RGB, or RGBA when the image has an alpha plane.
bool EncodePng(const ImagePixels& image, std::vector<BYTE>& out);

// Test seams: which path decodes (-1 as chosen, 0 libpng only, 1 the kit's
// own rows on the plain path where they apply, 2 the same with SSE2 where the
// processor has it), and how many files the kit's own rows decoded.
void SetPngDecodePathForTest(int path);
long PngDirectDecodesForTest();
