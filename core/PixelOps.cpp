/*
 * Changes 32-bit pixels in place or copies them, with colour in the low three bytes and alpha in
 * the top one. The operations given to Run are small structs with a Pixel function for the plain
 * path and a Block overload for four pixels at once. Run sends the whole 16-byte blocks to SSE2
 * when UseSse2 allows it and the remainder to RunPlain, so a new operation needs both forms. HSL
 * changes, premultiplying, mirroring and resizing use plain code.
 */
#include "PixelOps.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#define PIXELS_HAVE_SSE2 1
#include <emmintrin.h>
// The 32-bit build targets processors without SSE2, so only these functions
// may use it, and only once the probe has said yes.
#define SSE2_CODE __attribute__((target("sse2")))
#else
#define PIXELS_HAVE_SSE2 0
#endif

namespace
{
// -1 follows the processor probe, 1 forces SSE2 without asking the probe, and other values force
// the plain path.
int g_forcedPath = -1;

int ProbeSse2()
{
#if PIXELS_HAVE_SSE2
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") ? 1 : 0;
#else
    return 0;
#endif
}

bool UseSse2()
{
    return g_forcedPath == -1 ? IsSse2Supported() != FALSE : g_forcedPath == 1;
}

// Byte-wise so that a buffer at any address is fine.
DWORD LoadPixel(const BYTE* at)
{
    DWORD pixel;
    std::memcpy(&pixel, at, sizeof(pixel));
    return pixel;
}

void StorePixel(BYTE* at, DWORD pixel)
{
    std::memcpy(at, &pixel, sizeof(pixel));
}

DWORD ColourSum(DWORD pixel)
{
    return (pixel & 0xFF) + ((pixel >> 8) & 0xFF) + ((pixel >> 16) & 0xFF);
}

// The operations of the plain path, one pixel at a time; their SSE2 blocks
// are the Block overloads below.
struct FillOp
{
    DWORD value;
    DWORD Pixel(DWORD) const { return value; }
};

struct GrayOp
{
    // The alpha bits are left out of the sum, and multiplying by 0x010101 puts the average in all
    // three channels: 30, 60 and 90 become 60 each.
    DWORD Pixel(DWORD pixel) const { return (pixel & 0xFF000000) | ColourSum(pixel) / 3 * 0x010101; }
};

struct InvertAlphaOp
{
    // The colour survives just where alpha was 0: 0x00123456 becomes 0xFF123456, and 0x80123456
    // becomes 0.
    DWORD Pixel(DWORD pixel) const { return (pixel >> 24) == 0 ? pixel | 0xFF000000 : 0; }
};

struct ColorKeyOp
{
    DWORD key;
    DWORD Pixel(DWORD pixel) const { return ((pixel ^ key) & 0xFFFFFF) == 0 ? 0 : pixel; }
};

struct OrOp
{
    DWORD value;
    DWORD Pixel(DWORD pixel) const { return pixel | value; }
};

struct AndOp
{
    DWORD value;
    DWORD Pixel(DWORD pixel) const { return pixel & value; }
};

struct XorOp
{
    DWORD value;
    DWORD Pixel(DWORD pixel) const { return pixel ^ value; }
};

// 256 is the neutral scale and a negative one leaves the channel alone. At 384 a channel of 200
// would be 300 and is capped at 255; the 64-bit product keeps large scales from overflowing.
int ScaleChannel(int channel, int scale)
{
    if (scale < 0)
        return channel;
    return int(std::min<int64_t>(int64_t(channel) * scale >> 8, 255));
}

struct HslOp
{
    int hue;
    int saturationScale;
    int lightnessScale;

    DWORD Pixel(DWORD pixel) const
    {
        const DWORD hsl = RgbToHsl(pixel);
        const DWORD h = hue >= 0 ? DWORD(hue) : hsl >> 16;
        const DWORD s = ScaleChannel((hsl >> 8) & 0xFF, saturationScale);
        const DWORD l = ScaleChannel(hsl & 0xFF, lightnessScale);
        return (pixel & 0xFF000000) | HslToRgb(h << 16 | s << 8 | l);
    }
};

template <class Op>
void RunPlain(BYTE* pixels, int bytes, const Op& op)
{
    // A length that is not a multiple of 4 changes nothing at all, rather than stopping at the
    // last whole pixel.
    if (bytes <= 0 || bytes % 4 != 0)
        return;
    for (int offset = 0; offset < bytes; offset += 4)
        StorePixel(pixels + offset, op.Pixel(LoadPixel(pixels + offset)));
}

#if PIXELS_HAVE_SSE2
SSE2_CODE __m128i Splat(DWORD value)
{
    return _mm_set1_epi32(int(value));
}

SSE2_CODE __m128i Block(const FillOp& op, __m128i)
{
    return Splat(op.value);
}

// Multiplying by 85 and shifting by 8 stands in for dividing by 3 and may land one lower: white
// sums to 765 and gives 254 here, 255 in GrayOp::Pixel.
SSE2_CODE __m128i Block(const GrayOp&, __m128i block)
{
    const __m128i low = Splat(0xFF);
    __m128i sum = _mm_add_epi32(_mm_and_si128(block, low), _mm_and_si128(_mm_srli_epi32(block, 8), low));
    sum = _mm_add_epi32(sum, _mm_and_si128(_mm_srli_epi32(block, 16), low));
    // The sum (at most 765) and sum x 85 both fit in the low 16 bits of a
    // lane, whose high half stays 0, so a 16-bit multiply is exact.
    const __m128i grey = _mm_srli_epi32(_mm_mullo_epi16(sum, Splat(85)), 8);
    const __m128i colour = _mm_or_si128(_mm_or_si128(grey, _mm_slli_epi32(grey, 8)), _mm_slli_epi32(grey, 16));
    return _mm_or_si128(_mm_and_si128(block, Splat(0xFF000000)), colour);
}

SSE2_CODE __m128i Block(const InvertAlphaOp&, __m128i block)
{
    const __m128i alpha = Splat(0xFF000000);
    const __m128i transparent = _mm_cmpeq_epi32(_mm_and_si128(block, alpha), _mm_setzero_si128());
    return _mm_and_si128(_mm_or_si128(block, alpha), transparent);
}

SSE2_CODE __m128i Block(const ColorKeyOp& op, __m128i block)
{
    const __m128i colour = Splat(0xFFFFFF);
    // The key's top byte is masked off as well; otherwise a key with alpha bits could not match
    // the masked pixels.
    const __m128i keyed = _mm_cmpeq_epi32(_mm_and_si128(block, colour), Splat(op.key & 0xFFFFFF));
    return _mm_andnot_si128(keyed, block);
}

SSE2_CODE __m128i Block(const OrOp& op, __m128i block)
{
    return _mm_or_si128(block, Splat(op.value));
}

SSE2_CODE __m128i Block(const AndOp& op, __m128i block)
{
    return _mm_and_si128(block, Splat(op.value));
}

SSE2_CODE __m128i Block(const XorOp& op, __m128i block)
{
    return _mm_xor_si128(block, Splat(op.value));
}

// Runs the whole 16-byte blocks; returns how many bytes they covered.
template <class Op>
SSE2_CODE int RunBlocks(BYTE* pixels, int bytes, const Op& op)
{
    const int whole = bytes - bytes % 16;
    for (int offset = 0; offset < whole; offset += 16)
    {
        __m128i* at = reinterpret_cast<__m128i*>(pixels + offset);
        _mm_storeu_si128(at, Block(op, _mm_loadu_si128(at)));
    }
    return whole;
}

SSE2_CODE int CopyBlocks(BYTE* destination, const BYTE* source, int bytes)
{
    const int whole = bytes - bytes % 16;
    for (int offset = 0; offset < whole; offset += 16)
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + offset));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + offset), block);
    }
    return whole;
}
#else
template <class Op>
int RunBlocks(BYTE*, int, const Op&)
{
    return 0;
}

int CopyBlocks(BYTE*, const BYTE*, int)
{
    return 0;
}
#endif

template <class Op>
void Run(void* buffer, int bytes, const Op& op)
{
    if (!buffer || bytes <= 0)
        return;
    BYTE* pixels = static_cast<BYTE*>(buffer);
    // With 24 bytes the blocks cover 16 and RunPlain the last 8. RunPlain applies its
    // multiple-of-4 rule to the remainder, not to the whole length.
    const int done = UseSse2() ? RunBlocks(pixels, bytes, op) : 0;
    RunPlain(pixels + done, bytes - done, op);
}

DWORD* RowAt(DWORD* pixels, int width, int row)
{
    // Widened before multiplying so that a large image does not overflow an int. A row equal to
    // the height gives the end pointer.
    return pixels + size_t(row) * size_t(width);
}

int Saturation(int maxChannel, int minChannel, int lightness)
{
    // Grey has no saturation, and for black the divisor below would be 0.
    if (lightness == 0 || maxChannel == minChannel)
        return 0;
    const int spread = (maxChannel - minChannel) * 256;
    const int saturation = lightness <= 128 ? spread / (maxChannel + minChannel)
                                            : spread / (512 - maxChannel - minChannel);
    // Full saturation comes to 256, as with channels 255 and 0, where 255 * 256 / 255 is 256; it
    // has to fit in a byte.
    return std::min(saturation, 255);
}

// Stays within 0..359: each sector adds at most 60 either way.
int Hue(int r, int g, int b, int maxChannel, int minChannel)
{
    if (maxChannel == minChannel)
        return 0;
    const int spread = maxChannel - minChannel;
    int hue;
    if (maxChannel == r)
        hue = 60 * (g - b) / spread;
    else if (maxChannel == g)
        hue = 60 * (b - r) / spread + 120;
    else
        hue = 60 * (r - g) / spread + 240;
    // A red with more blue than green comes out negative: 255, 0, 128 gives -30, hence 330.
    return hue < 0 ? hue + 360 : hue;
}

int HueChannel(int p, int q, int hue)
{
    // One turn is enough for the range -120 to 480 that HslToRgb passes for hues of 0 to 360.
    if (hue < 0)
        hue += 360;
    else if (hue > 360)
        hue -= 360;
    int channel;
    // Rises from p to q over the first 60 degrees, stays at q up to 180 and falls back to p by
    // 240.
    if (hue < 60)
        channel = p + (q - p) * 6 * hue / 360;
    else if (hue < 180)
        channel = q;
    else if (hue >= 240)
        channel = p;
    else
        channel = p + (q - p) * (240 - hue) * 6 / 360;
    // q can reach 256, for example with lightness 200 and saturation 255.
    return std::min(channel, 255);
}
}

BOOL IsSse2Supported()
{
    static const int supported = ProbeSse2();
    return supported == 1;
}

void SetPixelPathForTest(int path)
{
    g_forcedPath = path;
}

void FillPixels(void* pixels, DWORD value, int bytes)
{
    Run(pixels, bytes, FillOp{value});
}

void CopyPixels(void* destination, const void* source, int bytes)
{
    if (!destination || !source || bytes <= 0)
        return;
    BYTE* to = static_cast<BYTE*>(destination);
    const BYTE* from = static_cast<const BYTE*>(source);
    const int done = UseSse2() ? CopyBlocks(to, from, bytes) : 0;
    // A tail that is not a whole number of pixels is left uncopied, though blocks before it may
    // have been written. The two buffers must not overlap.
    if ((bytes - done) % 4 == 0)
        std::memcpy(to + done, from + done, size_t(bytes - done));
}

void GrayPixels(void* pixels, int bytes)
{
    Run(pixels, bytes, GrayOp{});
}

void InvertAlphaMask(void* pixels, int bytes)
{
    Run(pixels, bytes, InvertAlphaOp{});
}

void ClearColorKey(void* pixels, int bytes, DWORD key)
{
    Run(pixels, bytes, ColorKeyOp{key});
}

void OrPixels(DWORD value, void* pixels, int bytes)
{
    Run(pixels, bytes, OrOp{value});
}

void AndPixels(DWORD value, void* pixels, int bytes)
{
    Run(pixels, bytes, AndOp{value});
}

void XorPixels(DWORD value, void* pixels, int bytes)
{
    Run(pixels, bytes, XorOp{value});
}

void AdjustHsl(void* pixels, int bytes, int hue, int saturationScale, int lightnessScale)
{
    if (!pixels)
        return;
    // 361 wraps to 0 and 360 stays, so the result is 0 to 360; a negative hue passes through and
    // keeps each pixel's own.
    if (hue > 0)
        hue %= 361;
    RunPlain(static_cast<BYTE*>(pixels), bytes, HslOp{hue, saturationScale, lightnessScale});
}

void MirrorRows(DWORD* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    for (int row = 0; row < height; ++row)
        std::reverse(RowAt(pixels, width, row), RowAt(pixels, width, row + 1));
}

void FlipRows(DWORD* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    // Stops at half the height, as going on would swap the rows back. The middle row of an odd
    // height stays in place.
    for (int row = 0; row < height / 2; ++row)
        std::swap_ranges(RowAt(pixels, width, row), RowAt(pixels, width, row + 1),
            RowAt(pixels, width, height - 1 - row));
}

DWORD PremultiplyPixel(DWORD pixel)
{
    const DWORD alpha = pixel >> 24;
    if (alpha == 0)
        return 0;
    // Returned as it is because 255 * 255 >> 8 is 254, which would darken opaque pixels. At alpha
    // 128 a channel of 200 becomes 100.
    if (alpha == 255)
        return pixel;
    DWORD result = pixel & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8)
        result |= (((pixel >> shift) & 0xFF) * alpha >> 8) << shift;
    return result;
}

namespace
{
// The plain path's rule: a positive multiple of 4 bytes, else nothing.
int PlainPixelCount(const void* pixels, int bytes)
{
    return pixels && bytes > 0 && bytes % 4 == 0 ? bytes / 4 : 0;
}
}

void MakeBlendNeutral(void* pixels, int bytes)
{
    DWORD* at = static_cast<DWORD*>(pixels);
    const int count = PlainPixelCount(pixels, bytes);
    for (int i = 0; i < count; ++i)
    {
        const DWORD alpha = at[i] >> 24;
        // Afterwards alpha is 0 or 255: colour with alpha 0 becomes opaque, partly transparent
        // pixels become 0, and opaque or all-zero pixels stay.
        if (alpha == 0 && (at[i] & 0x00FFFFFF) != 0)
            at[i] |= 0xFF000000;
        else if (alpha != 0 && alpha != 255)
            at[i] = 0;
    }
}

void KeyOutToAlpha(void* pixels, int bytes, DWORD key)
{
    DWORD* at = static_cast<DWORD*>(pixels);
    const int count = PlainPixelCount(pixels, bytes);
    // Unlike ClearColorKey, this also makes the pixels that do not match opaque.
    for (int i = 0; i < count; ++i)
        at[i] = (at[i] & 0x00FFFFFF) == (key & 0x00FFFFFF) ? 0 : at[i] | 0xFF000000;
}

void ResizeNearest(const DWORD* source, int sourceWidth, int sourceHeight,
    DWORD* destination, int destinationWidth, int destinationHeight)
{
    if (!source || !destination || sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0
        || destinationHeight <= 0)
        return;
    // Below 1024 x the source size, so every index stays inside the source.
    const int64_t stepX = int64_t(sourceWidth) * 1024 / destinationWidth;
    const int64_t stepY = int64_t(sourceHeight) * 1024 / destinationHeight;
    for (int row = 0; row < destinationHeight; ++row)
    {
        // The steps are in 1/1024 of a source pixel: going from 2 columns to 4, stepX is 512 and
        // the columns read are 0, 0, 1, 1.
        const DWORD* sourceRow = source + size_t(stepY * row >> 10) * size_t(sourceWidth);
        for (int column = 0; column < destinationWidth; ++column)
            *destination++ = sourceRow[stepX * column >> 10];
    }
}

DWORD RgbToHsl(DWORD value)
{
    const int r = value & 0xFF;
    const int g = (value >> 8) & 0xFF;
    const int b = (value >> 16) & 0xFF;
    const int maxChannel = std::max({r, g, b});
    const int minChannel = std::min({r, g, b});
    const int lightness = (maxChannel + minChannel) >> 1;
    // Pure red, 0x0000FF, packs to hue 0, saturation 255 and lightness 127, which is 0x00FF7F.
    return DWORD(Hue(r, g, b, maxChannel, minChannel)) << 16
        | DWORD(Saturation(maxChannel, minChannel, lightness)) << 8 | DWORD(lightness);
}

DWORD HslToRgb(DWORD packed)
{
    const int hue = int(packed >> 16);
    const int saturation = (packed >> 8) & 0xFF;
    const int lightness = packed & 0xFF;
    if (saturation == 0)
        return DWORD(lightness) * 0x010101;
    const int q = lightness >= 128 ? lightness + saturation - (lightness * saturation >> 8)
                                   : lightness + (lightness * saturation >> 8);
    const int p = 2 * lightness - q;
    // The round trip is close but not exact: 0x00FF7F gives q = 253 and p = 1, so pure red returns
    // as 0x0101FD.
    return DWORD(HueChannel(p, q, hue + 120)) | DWORD(HueChannel(p, q, hue)) << 8
        | DWORD(HueChannel(p, q, hue - 120)) << 16;
}
