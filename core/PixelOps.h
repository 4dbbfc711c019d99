#pragma once
#include <WinTypes.h>

// Whole-buffer operations on 32-bit pixels: bytes in memory blue, green, red,
// alpha; rows bottom-up, each directly after the one before.
//
// Sizes called bytes are byte counts. A count of 0 or below does nothing. The
// plain path acts only on a count that is a multiple of 4; the SSE2 path takes
// the whole 16-byte blocks and hands the rest to the plain path, so an odd
// tail after the last block is left alone. Buffers need no alignment.

// Whether the processor runs SSE2 (probed once per process).
BOOL IsSse2Supported();
// Forces a path for tests: 0 plain, 1 SSE2, -1 back to the probe's choice.
void SetPixelPathForTest(int path);

void FillPixels(void* pixels, DWORD value, int bytes);
// The regions must not overlap.
void CopyPixels(void* destination, const void* source, int bytes);
// Blue, green and red become their grey, alpha is kept. The paths differ: the
// plain one divides the sum by 3, the SSE2 one takes sum x 85 >> 8 (white
// becomes 254 there).
void GrayPixels(void* pixels, int bytes);
// Alpha 0 becomes opaque with its colour kept; any other alpha becomes 0.
void InvertAlphaMask(void* pixels, int bytes);
// Pixels whose colour (low 24 bits) equals the key's become 0, whatever their alpha.
void ClearColorKey(void* pixels, int bytes, DWORD key);
void OrPixels(DWORD value, void* pixels, int bytes);
void AndPixels(DWORD value, void* pixels, int bytes);
void XorPixels(DWORD value, void* pixels, int bytes);

// Sets every hue to hue (above 0 taken modulo 361; below 0 keeps each pixel's)
// and scales saturation and lightness in 1/256 steps (below 0 keeps them).
// Alpha is kept. Plain path only; the count must be a positive multiple of 4.
void AdjustHsl(void* pixels, int bytes, int hue, int saturationScale, int lightnessScale);

// Reverse the pixels of every row / the order of the rows.
void MirrorRows(DWORD* pixels, int width, int height);
void FlipRows(DWORD* pixels, int width, int height);
// Colour channels times alpha / 256; alpha 0 gives 0, alpha 255 keeps the pixel.
DWORD PremultiplyPixel(DWORD pixel);

// A copy of what lies under a surface that is put back with per-pixel alpha
// must blend into exactly what it was: colour with alpha 0 (what GDI leaves)
// becomes opaque, a partly transparent pixel becomes 0 (the blend keeps the
// pixel under it, which is the same one), 0 and opaque pixels stay. Plain
// path only, with the counting rules above.
void MakeBlendNeutral(void* pixels, int bytes);
// For drawing with a colour key through a per-pixel blend: pixels of the
// key's colour (low 24 bits) become 0, all others opaque. Plain path only.
void KeyOutToAlpha(void* pixels, int bytes, DWORD key);
// Nearest neighbour in 1/1024 steps, rows in memory order.
void ResizeNearest(const DWORD* source, int sourceWidth, int sourceHeight,
    DWORD* destination, int destinationWidth, int destinationHeight);

// Byte 0 plays red and byte 2 blue (the reverse of a pixel), in both
// directions, so a round trip keeps a pixel's channels in place.
// Packed form: lightness in bits 0-7, saturation in bits 8-15, hue 0..360 in bits 16-31.
DWORD RgbToHsl(DWORD value);
// Colour bytes 0-2 from the packed form; byte 3 is 0.
DWORD HslToRgb(DWORD packed);
