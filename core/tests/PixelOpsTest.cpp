/*
 * Runs operations on buffers of 32-bit pixels and compares the resulting bytes, once over the
 * plain path and once over the SSE2 path where the two may differ. Tables of known inputs and
 * results pin the arithmetic, and seeded random buffers then hold the paths against each other or
 * against a formula worked out in the test. SetPixelPathForTest holds state that outlives a test,
 * so tests that force a path end by setting it to -1, which leaves the choice to the library.
 * Buffers are compared as hex text, so a failure shows the bytes themselves. The later tests call
 * single-pixel, row and resize functions directly, with no path forced.
 */
#include "PixelOps.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <climits>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

// Buffers are exactly as long as the byte counts say, so that the native
// build's AddressSanitizer reports any access past them.
namespace
{
typedef std::vector<BYTE> Bytes;
typedef std::vector<DWORD> Pixels;

const int kPlain = 0;
const int kSse2 = 1;

// The head is taken by value, so the caller's vector stays as it was and the copy is what grows
// and comes back.
Bytes Join(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The pixels go in as they lie in memory, low byte first on x86: 0x11223344 becomes 44 33 22 11.
// The tail is added as raw bytes, which allows lengths that are no multiple of 4: four pixels and
// {0, 0} make 18 bytes.
Bytes ToBytes(const Pixels& pixels, const Bytes& tail = Bytes())
{
    Bytes bytes(pixels.size() * 4);
    // data() of an empty vector may be null, and memcpy must not be given a null pointer even for
    // 0 bytes.
    if (!pixels.empty())
        std::memcpy(bytes.data(), pixels.data(), bytes.size());
    return Join(bytes, tail);
}

Pixels Repeat(DWORD pixel, size_t count)
{
    return Pixels(count, pixel);
}

std::string Hex(const Bytes& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        // The space goes in before bytes 4, 8 and so on, so each group is one pixel and the text
        // neither starts nor ends with a space.
        if (i > 0 && i % 4 == 0)
            text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// The caller must leave 4 bytes from the offset on. Copying with memcpy reads them without
// treating a byte address as a DWORD pointer.
DWORD PixelAt(const Bytes& bytes, size_t offset)
{
    DWORD pixel;
    std::memcpy(&pixel, bytes.data() + offset, 4);
    return pixel;
}

// Random pixels, with the colour key and alpha 0 coming up often.
Bytes RandomBytes(std::mt19937& random, size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = BYTE(random());
    // Only whole pixels are touched; up to 3 bytes at the end stay purely random.
    for (size_t i = 0; i + 4 <= size; i += 4)
    {
        // The bytes FF 00 FF are the low three of the colour key, set in about a quarter of the
        // pixels. The fourth byte stays random, so keyed pixels appear with many different alphas.
        if (random() % 4 == 0)
            bytes[i] = 0xFF, bytes[i + 1] = 0, bytes[i + 2] = 0xFF;
        // A second, separate draw, so about one pixel in 16 is the key with alpha 0. Random bytes
        // alone would give alpha 0 only once in 256 pixels.
        if (random() % 4 == 0)
            bytes[i + 3] = 0;
    }
    return bytes;
}

// How the SSE2 path of an operation relates to its plain path.
enum Sse2Kind
{
    kSameBytes,     // blocks of 16 bytes, then the plain path on the rest
    kOwnFormula,    // as kSameBytes, but the blocks compute differently
    kPlainOnly,     // the plain path on every processor
};

// Magenta; its top byte must not count.
const DWORD kKey = 0x7FFF00FF;

// Every buffer operation, with fixed values for its other arguments. The
// source is for CopyPixels; it is as long as the buffer.
struct BufferOp
{
    const char* name;
    void (*run)(BYTE* pixels, int bytes, const BYTE* source);
    Sse2Kind sse2;
};

// The operations take their arguments in different orders; the lambdas bring them to the one
// signature of run. None of them captures anything, which is what lets them convert to a plain
// function pointer.
const BufferOp kBufferOps[] = {
    {"FillPixels", [](BYTE* p, int n, const BYTE*) { FillPixels(p, 0x11223344, n); }, kSameBytes},
    {"CopyPixels", [](BYTE* p, int n, const BYTE* s) { CopyPixels(p, s, n); }, kSameBytes},
    {"GrayPixels", [](BYTE* p, int n, const BYTE*) { GrayPixels(p, n); }, kOwnFormula},
    {"InvertAlphaMask", [](BYTE* p, int n, const BYTE*) { InvertAlphaMask(p, n); }, kSameBytes},
    {"ClearColorKey", [](BYTE* p, int n, const BYTE*) { ClearColorKey(p, n, kKey); }, kSameBytes},
    {"OrPixels", [](BYTE* p, int n, const BYTE*) { OrPixels(0x0F0000F0, p, n); }, kSameBytes},
    {"AndPixels", [](BYTE* p, int n, const BYTE*) { AndPixels(0xF0F0F00F, p, n); }, kSameBytes},
    {"XorPixels", [](BYTE* p, int n, const BYTE*) { XorPixels(0x5A5AA5A5, p, n); }, kSameBytes},
    {"AdjustHsl", [](BYTE* p, int n, const BYTE*) { AdjustHsl(p, n, 200, 300, 100); }, kPlainOnly},
};

// Names are compared as strings, since == on two const char pointers would compare addresses. An
// unknown name throws, so a misspelt row fails its test instead of running some other operation.
const BufferOp& Op(const char* name)
{
    for (const BufferOp& op : kBufferOps)
    {
        if (std::string(op.name) == name)
            return op;
    }
    throw std::invalid_argument(name);
}

// The buffer is a copy, so the caller can still compare with its input. It is returned whole,
// including the bytes before the offset, so a write in front of the start shows up too. The byte
// count is passed on unchecked, as some tests want it negative. The path stays set afterwards;
// resetting it is up to the caller.
Bytes RunOp(const BufferOp& op, int path, Bytes buffer, const Bytes& source, int bytes, size_t offset = 0)
{
    SetPixelPathForTest(path);
    op.run(buffer.data() + offset, bytes, source.data() + offset);
    return buffer;
}

// The SSE2 block scheme told through the plain path: the whole 16-byte
// blocks, then the rest at the same offset.
Bytes BlockScheme(const BufferOp& op, Bytes buffer, const Bytes& source, int bytes, size_t offset)
{
    SetPixelPathForTest(kPlain);
    // For 18 bytes this is 16. The second run then gets 2 bytes, which the plain path leaves
    // alone, so 16 bytes change and 2 do not. The plain path given all 18 at once would change
    // nothing, which is why the two paths need separate expectations.
    const int whole = bytes - bytes % 16;
    op.run(buffer.data() + offset, whole, source.data() + offset);
    op.run(buffer.data() + offset + whole, bytes - whole, source.data() + offset + whole);
    return buffer;
}

// The multiplication puts the grey into the three low bytes, 0x53 giving 0x535353, and the alpha
// is kept. The grey must not exceed 255, or it would carry into the next channel.
DWORD WithGrey(DWORD pixel, DWORD grey)
{
    return (pixel & 0xFF000000) | grey * 0x010101;
}

// The parameter is the path, kPlain or kSse2, so each TEST_P of this class runs once for each.
class PixelPathTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so SSE2 instructions are never
        // forced on a processor without them.
        if (GetParam() == kSse2 && !IsSse2Supported())
            GTEST_SKIP() << "no SSE2 on this processor";
        SetPixelPathForTest(GetParam());
    }

    // Without this, the forced path would carry over into tests that expect the library to choose.
    void TearDown() override { SetPixelPathForTest(-1); }

    // The expectation of this test's path.
    const Bytes& Expected(const Bytes& plain, const Bytes& sse2) const
    {
        return GetParam() == kSse2 && !sse2.empty() ? sse2 : plain;
    }
};

struct KnownBytes
{
    const char* name;
    const char* op;
    Bytes input;
    int bytes;
    Bytes plain;
    Bytes sse2;     // empty: as plain
    Bytes source;   // CopyPixels only
};

// In the rows of 18 and 34 bytes the paths part: the plain path refuses a count that is no
// multiple of 4 and leaves zeros, while SSE2 still does the whole blocks, 4 or 8 pixels, and
// leaves the last two bytes.
TEST_P(PixelPathTest, KnownBytes)
{
    const DWORD fill = 0x11223344;
    const Bytes copied = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    const Bytes copied18(copied.begin(), copied.begin() + 18);
    const Bytes copiedBlock(copied.begin(), copied.begin() + 16);
    // White shows the two grey formulas: 765 / 3 is 255, but 765 * 85 >> 8 is 254, or 0xFE. The
    // fifth pixel of a 20-byte buffer lies past the block and so comes out as 0xFF on either path.
    // In the alpha rows, alpha 0 becomes 0xFF with the colour kept, and any other alpha, even 1,
    // clears the whole pixel.
    const KnownBytes rows[] = {
        {"fill 20 bytes", "FillPixels", Bytes(20), 20, ToBytes(Repeat(fill, 5)), {}, {}},
        {"fill 18 bytes", "FillPixels", Bytes(18), 18, Bytes(18), ToBytes(Repeat(fill, 4), {0, 0}), {}},
        {"fill 36 bytes", "FillPixels", Bytes(36), 36, ToBytes(Repeat(fill, 9)), {}, {}},
        {"fill 34 bytes", "FillPixels", Bytes(34), 34, Bytes(34), ToBytes(Repeat(fill, 8), {0, 0}), {}},
        {"copy 20 bytes", "CopyPixels", Bytes(20), 20, copied, {}, copied},
        {"copy 18 bytes", "CopyPixels", Bytes(18), 18, Bytes(18), Join(copiedBlock, {0, 0}),
            copied18},
        {"grey of white", "GrayPixels", ToBytes(Repeat(0xFFFFFFFF, 4)), 16, ToBytes(Repeat(0xFFFFFFFF, 4)),
            ToBytes(Repeat(0xFFFEFEFE, 4)), {}},
        {"grey of a tail pixel is plain", "GrayPixels", ToBytes(Repeat(0xFFFFFFFF, 5)), 20,
            ToBytes(Repeat(0xFFFFFFFF, 5)), ToBytes({0xFFFEFEFE, 0xFFFEFEFE, 0xFFFEFEFE, 0xFFFEFEFE, 0xFFFFFFFF}),
            {}},
        {"grey of colours", "GrayPixels", ToBytes({0x80643264, 0x00646464, 0x12000000, 0xFF010203}), 16,
            ToBytes({0x80535353, 0x00646464, 0x12000000, 0xFF020202}),
            ToBytes({0x80535353, 0x00636363, 0x12000000, 0xFF010101}), {}},
        {"invert alpha", "InvertAlphaMask",
            ToBytes({0x00123456, 0x01FFFFFF, 0xFF000000, 0x00000000, 0x00ABCDEF, 0x01000000}), 24,
            ToBytes({0xFF123456, 0, 0, 0xFF000000, 0xFFABCDEF, 0}), {}, {}},
        {"colour key", "ClearColorKey",
            ToBytes({0x80FF00FF, 0x00FF00FF, 0xFFFF00FE, 0xFFFF00FF, 0x12345678}), 20,
            ToBytes({0, 0, 0xFFFF00FE, 0, 0x12345678}), {}, {}},
        {"or", "OrPixels", ToBytes({0x00000000, 0xF0F0F00F, 0x12345678, 0xFFFFFFFF, 0x80000000}), 20,
            ToBytes({0x0F0000F0, 0xFFF0F0FF, 0x1F3456F8, 0xFFFFFFFF, 0x8F0000F0}), {}, {}},
        {"and", "AndPixels", ToBytes({0xFFFFFFFF, 0x12345678, 0x00000000, 0x0F0F0FF0, 0xFF00FF00}), 20,
            ToBytes({0xF0F0F00F, 0x10305008, 0x00000000, 0x00000000, 0xF000F000}), {}, {}},
        {"xor", "XorPixels", ToBytes({0x00000000, 0xFFFFFFFF, 0x5A5AA5A5, 0x12345678, 0x00000001}), 20,
            ToBytes({0x5A5AA5A5, 0xA5A55A5A, 0x00000000, 0x486EF3DD, 0x5A5AA5A4}), {}, {}},
    };
    for (const KnownBytes& row : rows)
    {
        // Rows without a source get zeros of the input's length, so that RunOp has a buffer to
        // point into; their operations ignore it.
        const Bytes source = row.source.empty() ? Bytes(row.input.size()) : row.source;
        const Bytes actual = RunOp(Op(row.op), GetParam(), row.input, source, row.bytes);
        EXPECT_EQ(Hex(Expected(row.plain, row.sse2)), Hex(actual)) << row.name;
    }
}

TEST_P(PixelPathTest, CountsThatDoNothing)
{
    std::mt19937 random(7);
    for (const BufferOp& op : kBufferOps)
    {
        // Nothing may be written for a count of 0 or below. INT_MIN is the extreme case, as its
        // negation does not fit in an int.
        for (int bytes : {0, -1, -4, -16, INT_MIN})
        {
            const Bytes input = RandomBytes(random, 16);
            const Bytes actual = RunOp(op, GetParam(), input, Bytes(16), bytes);
            EXPECT_EQ(Hex(input), Hex(actual)) << op.name << ", " << bytes << " bytes";
        }
        // Not a multiple of 4 and short of a block: nothing on either path.
        for (int bytes : {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15})
        {
            // The buffer is only as long as the count, so rounding the count up to a pixel or a
            // block would run past its end.
            const Bytes input = RandomBytes(random, size_t(bytes));
            const Bytes actual = RunOp(op, GetParam(), input, Bytes(input.size()), bytes);
            EXPECT_EQ(Hex(input), Hex(actual)) << op.name << ", " << bytes << " bytes";
        }
        // A null buffer must be refused even with a positive count; the check is that the call
        // returns. Both calls run on the path that the last RunOp set.
        op.run(nullptr, 0, nullptr);
        op.run(nullptr, 16, nullptr);
    }
}

TEST(PixelPaths, Sse2MatchesPlainBlockByBlock)
{
    if (!IsSse2Supported())
        GTEST_SKIP() << "no SSE2 on this processor";
    std::mt19937 random(2024);
    for (const BufferOp& op : kBufferOps)
    {
        // The blocks of this kind give other values than the plain path, so BlockScheme cannot
        // predict them; GreyFormulaOfEachPath covers it.
        if (op.sse2 == kOwnFormula)
            continue;
        // Up to 72 bytes there are 0 to 4 whole blocks, and every remainder from 0 to 15 comes up
        // after 0, 1, 2 and 3 of them.
        for (int bytes = 0; bytes <= 72; ++bytes)
        {
            // Starting 3 bytes into the vector gives an address aligned neither to 4 nor to 16,
            // where SSE2 loads and stores that demand alignment would fault.
            for (size_t offset : {0, 3})
            {
                const Bytes input = RandomBytes(random, offset + bytes);
                const Bytes source = RandomBytes(random, input.size());
                const Bytes plain = RunOp(op, kPlain, input, source, bytes, offset);
                const Bytes sse2 = RunOp(op, kSse2, input, source, bytes, offset);
                const std::string where = std::string(op.name) + ", " + std::to_string(bytes) + " bytes at "
                    + std::to_string(offset);
                if (bytes % 4 != 0)
                {
                    EXPECT_EQ(Hex(input), Hex(plain)) << where;
                }
                // A plain-only operation must refuse 18 bytes entirely, whereas BlockScheme would
                // expect its first 16 to change.
                const Bytes expected = op.sse2 == kPlainOnly ? plain : BlockScheme(op, input, source, bytes, offset);
                EXPECT_EQ(Hex(expected), Hex(sse2)) << where;
            }
        }
    }
    SetPixelPathForTest(-1);
}

TEST(PixelPaths, GreyFormulaOfEachPath)
{
    std::mt19937 random(5);
    for (int bytes = 0; bytes <= 72; ++bytes)
    {
        const Bytes input = RandomBytes(random, size_t(bytes));
        for (int path : {kPlain, kSse2})
        {
            if (path == kSse2 && !IsSse2Supported())
                continue;
            Bytes expected = input;
            const int whole = path == kSse2 ? bytes - bytes % 16 : 0;
            // The loop covers the whole blocks and goes on into the rest only if that is made of
            // whole pixels. With SSE2, 24 bytes are 4 block pixels and 2 plain ones, while 22
            // bytes stop after the block. On the plain path whole is 0, so 22 bytes change
            // nothing.
            for (int at = 0; at < bytes && (at < whole || (bytes - whole) % 4 == 0); at += 4)
            {
                const DWORD pixel = PixelAt(input, size_t(at));
                const DWORD sum = (pixel & 0xFF) + ((pixel >> 8) & 0xFF) + ((pixel >> 16) & 0xFF);
                // 85 / 256 is slightly less than a third, so the block formula can come out one
                // lower: a sum of 300 gives 99 instead of 100.
                const DWORD grey = WithGrey(pixel, at < whole ? sum * 85 >> 8 : sum / 3);
                std::memcpy(expected.data() + at, &grey, 4);
            }
            const Bytes actual = RunOp(Op("GrayPixels"), path, input, input, bytes);
            EXPECT_EQ(Hex(expected), Hex(actual)) << "path " << path << ", " << bytes << " bytes";
        }
    }
    SetPixelPathForTest(-1);
}

// The scales are in 256ths: 128 halves, 256 keeps and 512 doubles. A negative hue or scale leaves
// that part of the pixel as it is.
struct HslAdjustment
{
    const char* name;
    int hue;
    int saturationScale;
    int lightnessScale;
    Pixels input;
    Pixels expected;
};

TEST_P(PixelPathTest, AdjustHsl)
{
    // The hue rows wrap at 361, not 360: 481 gives 120 and 361 gives 0. Going to HSL and back is
    // not exact, so even the row that keeps everything turns 0x123456 into 0x133455. The top byte
    // comes through unchanged.
    const HslAdjustment rows[] = {
        {"saturation 0 greys to the lightness", -1, 0, -1, {0x80FF0000, 0x40102030, 0xC0808080},
            {0x807F7F7F, 0x40202020, 0xC0808080}},
        {"hue 0 sets every hue to 0", 0, 256, 256, {0xFF0000FF, 0xFF00FF00}, {0xFF0101FD, 0xFF0101FD}},
        {"hue 120", 120, 256, 256, {0xFF0000FF}, {0xFF01FD01}},
        {"hue 481 is 120", 481, 256, 256, {0xFF0000FF}, {0xFF01FD01}},
        {"hue 361 is 0", 361, -1, -1, {0xFF00FF00}, {0xFF0101FD}},
        {"saturation halved", -1, 128, -1, {0xFF0000FF}, {0xFF4040BE}},
        {"saturation doubled up to 255", -1, 512, -1, {0xC0123456}, {0xC0013467}},
        {"lightness halved", -1, -1, 128, {0xFF404040}, {0xFF202020}},
        {"lightness capped at 255", -1, -1, 1024, {0xFF404040}, {0xFFFFFFFF}},
        {"negatives keep hue, saturation and lightness", -5, -1, -1, {0xC0123456}, {0xC0133455}},
    };
    for (const HslAdjustment& row : rows)
    {
        Bytes buffer = ToBytes(row.input);
        AdjustHsl(buffer.data(), int(buffer.size()), row.hue, row.saturationScale, row.lightnessScale);
        EXPECT_EQ(Hex(ToBytes(row.expected)), Hex(buffer)) << row.name;
    }
}

// The names end up in the test names, so a failure says which path it was on.
INSTANTIATE_TEST_SUITE_P(Paths, PixelPathTest, ::testing::Values(kPlain, kSse2),
    [](const ::testing::TestParamInfo<int>& info) { return info.param == kSse2 ? "Sse2" : "Plain"; });

struct PixelMapping
{
    const char* name;
    DWORD input;
    DWORD expected;
};

void ExpectMappings(DWORD (*map)(DWORD), const std::vector<PixelMapping>& rows)
{
    for (const PixelMapping& row : rows)
        EXPECT_EQ(row.expected, map(row.input)) << row.name << std::hex << ": of " << row.input;
}

TEST(PixelOps, RgbToHsl)
{
    // The result holds the hue from bit 16 up, the saturation in byte 1 and the lightness in byte
    // 0. For 0x00400080 the hue is 60 * (0 - 64) / 128 = -30, which wraps to 330 or 0x14A, and the
    // lightness is (128 + 0) / 2 = 0x40.
    ExpectMappings(RgbToHsl, {
        {"byte 0 full (round trip below)", 0x000000FF, 0x0000FF7F},
        {"black", 0x00000000, 0x00000000},
        {"white", 0x00FFFFFF, 0x000000FF},
        {"byte 1 full: hue 120", 0x0000FF00, 0x0078FF7F},
        {"byte 2 full: hue 240", 0x00FF0000, 0x00F0FF7F},
        {"negative hue wraps", 0x00400080, 0x014AFF40},
        {"lightness above 128", 0x00FFFF80, 0x00B4FCBF},
        {"lightness 0 has no saturation", 0x00010000, 0x00F00000},
        {"top byte ignored", 0xAB123456, 0x001EA734},
    });
}

TEST(PixelOps, HslToRgb)
{
    // The hue may need more than 8 bits: 0x01F4 is 500 and acts as 140. With saturation 0 the hue
    // has no effect, and the lightness goes into all three channels.
    ExpectMappings(HslToRgb, {
        {"round trip of byte 0 full", 0x0000FF7F, 0x000101FD},
        {"white", 0x000000FF, 0x00FFFFFF},
        {"wrapped hue", 0x014AFF40, 0x0040017F},
        {"channels capped at 255", 0x00B4FFE6, 0x00FFFFCC},
        {"hue above 360", 0x01F4FF7F, 0x0055FD01},
        {"no saturation", 0x016800C8, 0x00C8C8C8},
    });
}

TEST(PixelOps, PremultiplyPixel)
{
    // The rows fit channel * alpha / 256, truncated: 255 * 128 / 256 gives 0x7F. Alpha 255 has to
    // leave the pixel alone, as that formula would turn 0x12 into 0x11.
    ExpectMappings(PremultiplyPixel, {
        {"alpha 128", 0x80FF8040, 0x807F4020},
        {"alpha 0", 0x00FFFFFF, 0x00000000},
        {"alpha 255", 0xFF123456, 0xFF123456},
        {"alpha 254", 0xFEFFFFFF, 0xFEFDFDFD},
        {"alpha 1", 0x01FFFFFF, 0x01000000},
    });
}

// Source-over with per-pixel alpha, as AlphaBlend does it: src + dst x (255 - a) / 255, rounded.
DWORD BlendOver(DWORD source, DWORD destination)
{
    const DWORD alpha = source >> 24;
    DWORD result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const DWORD s = (source >> shift) & 0xFF;
        const DWORD d = (destination >> shift) & 0xFF;
        // The 127 rounds the division by 255 to the nearest value. The cap has to come before the
        // shift: colour 255 with alpha 0 over 255 adds up to 510, which would spill into the next
        // channel.
        result |= std::min<DWORD>(255, s + (d * (255 - alpha) + 127) / 255) << shift;
    }
    return result;
}

TEST(PixelOps, ABlendNeutralBackdropBlendsBackIntoWhatItWas)
{
    struct Case
    {
        const char* name;
        DWORD pixel;
        DWORD neutral;
    } cases[] = {
        {"colour without alpha, as GDI draws it", 0x001E28A0, 0xFF1E28A0},
        {"black without alpha", 0x00000000, 0x00000000},
        {"opaque", 0xFF102030, 0xFF102030},
        {"partly transparent", 0x80402010, 0x00000000},
        {"almost transparent", 0x01010101, 0x00000000},
    };
    // A neutral pixel is either opaque with the same colour, which replaces the backdrop by
    // itself, or 0, which adds nothing. Only a colour with alpha 0 gains the opaque alpha; partly
    // transparent pixels become 0.
    for (const Case& c : cases)
    {
        DWORD pixel = c.pixel;
        MakeBlendNeutral(&pixel, 4);
        EXPECT_EQ(c.neutral, pixel) << c.name;
        // Put back over the pixel it was copied from, its colour comes out as it was.
        EXPECT_EQ(c.pixel & 0xFFFFFF, BlendOver(pixel, c.pixel) & 0xFFFFFF) << c.name;
    }
    Pixels pixels = {0x00102030, 0x00102030, 0x80102030};
    // 10 bytes hold two whole pixels, yet none may change, as the count as a whole is refused.
    MakeBlendNeutral(pixels.data(), 10);
    EXPECT_EQ((Pixels{0x00102030, 0x00102030, 0x80102030}), pixels) << "not a multiple of 4";
    MakeBlendNeutral(pixels.data(), 8);
    EXPECT_EQ((Pixels{0xFF102030, 0xFF102030, 0x80102030}), pixels) << "two pixels";
    MakeBlendNeutral(nullptr, 8);
}

TEST(PixelOps, KeyOutToAlphaClearsTheKeyAndMakesTheRestOpaque)
{
    Pixels pixels = {0x00FF00FF, 0x80FF00FF, 0x00FF00FE, 0x12345678, 0xFF00FF00};
    KeyOutToAlpha(pixels.data(), 20, 0x00FF00FF);
    // Keyed pixels become 0 whatever their alpha was; the others keep their colour and get alpha
    // 0xFF, so 0x12345678 becomes 0xFF345678.
    EXPECT_EQ((Pixels{0, 0, 0xFFFF00FE, 0xFF345678, 0xFF00FF00}), pixels);
    Pixels tail = {0x00FF00FF, 0x00FF00FF};
    KeyOutToAlpha(tail.data(), 6, 0xFFFF00FF);
    EXPECT_EQ((Pixels{0x00FF00FF, 0x00FF00FF}), tail) << "not a multiple of 4";
    KeyOutToAlpha(tail.data(), 8, 0xFFFF00FF);
    EXPECT_EQ((Pixels{0, 0}), tail) << "the key's own alpha byte does not count";
}

struct GridCase
{
    const char* name;
    void (*op)(DWORD*, int, int);
    int width;
    int height;
    Pixels input;
    Pixels expected;
};

TEST(PixelOps, MirrorAndFlipRows)
{
    // Rows lie one after another without padding, and the sizes are in pixels. With an odd width
    // or height the middle column or row stays put, and a size of 0 or below leaves the pixels as
    // they were.
    const GridCase rows[] = {
        {"mirror 3 x 2", MirrorRows, 3, 2, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        {"mirror 4 x 1", MirrorRows, 4, 1, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {"mirror 1 x 3", MirrorRows, 1, 3, {1, 2, 3}, {1, 2, 3}},
        {"mirror width 0", MirrorRows, 0, 2, {1, 2}, {1, 2}},
        {"mirror negative height", MirrorRows, 2, -1, {1, 2}, {1, 2}},
        {"flip 2 x 3: middle row stays", FlipRows, 2, 3, {1, 2, 3, 4, 5, 6}, {5, 6, 3, 4, 1, 2}},
        {"flip 2 x 2", FlipRows, 2, 2, {1, 2, 3, 4}, {3, 4, 1, 2}},
        {"flip 3 x 1", FlipRows, 3, 1, {1, 2, 3}, {1, 2, 3}},
        {"flip height 0", FlipRows, 2, 0, {1, 2}, {1, 2}},
        {"flip negative width", FlipRows, -1, 2, {1, 2}, {1, 2}},
    };
    for (const GridCase& row : rows)
    {
        Pixels pixels = row.input;
        row.op(pixels.data(), row.width, row.height);
        EXPECT_EQ(row.expected, pixels) << row.name;
    }
    MirrorRows(nullptr, 2, 2);
    FlipRows(nullptr, 2, 2);
}

struct ResizeCase
{
    const char* name;
    int sourceWidth;
    int sourceHeight;
    Pixels source;
    int width;
    int height;
    Pixels expected;
};

TEST(PixelOps, ResizeNearest)
{
    // The expected columns are x * source width / width, truncated: from 3 to 2 columns, x = 1
    // takes 3 / 2 = 1, so columns 0 and 1 are kept and the last is dropped. Rows work the same
    // way.
    const ResizeCase rows[] = {
        {"4 x 1 to 2 x 1 takes columns 0 and 2", 4, 1, {10, 11, 12, 13}, 2, 1, {10, 12}},
        {"2 x 2 to 4 x 4", 2, 2, {1, 2, 3, 4}, 4, 4, {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}},
        {"3 x 3 to 2 x 2", 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 2, 2, {1, 2, 4, 5}},
        {"3 x 1 to 1 x 1", 3, 1, {7, 8, 9}, 1, 1, {7}},
        {"1 x 1 to 3 x 2", 1, 1, {5}, 3, 2, {5, 5, 5, 5, 5, 5}},
        {"destination width 0", 1, 1, {5}, 0, 1, {}},
        {"negative source height", 1, -1, {5}, 1, 1, {0}},
    };
    for (const ResizeCase& row : rows)
    {
        // The destination starts as zeros, so the expected {0} for a negative source height means
        // that nothing was written.
        Pixels destination(row.expected.size());
        ResizeNearest(row.source.data(), row.sourceWidth, row.sourceHeight, destination.data(), row.width,
            row.height);
        EXPECT_EQ(row.expected, destination) << row.name;
    }
}

TEST(PixelPaths, ProbeAnswersTheSameEveryTime)
{
    // Every processor these builds run on is x86 with SSE2.
    EXPECT_TRUE(IsSse2Supported());
    EXPECT_EQ(IsSse2Supported(), IsSse2Supported());
}

TEST(PixelPaths, AutomaticPathFollowsTheProbe)
{
    SetPixelPathForTest(-1);
    // Four white pixels fill exactly one block, and white is where the two grey formulas differ,
    // so the result tells which path was taken.
    Bytes white = ToBytes(Repeat(0xFFFFFFFF, 4));
    GrayPixels(white.data(), int(white.size()));
    EXPECT_EQ(Hex(ToBytes(Repeat(IsSse2Supported() ? 0xFFFEFEFE : 0xFFFFFFFF, 4))), Hex(white));
}
}
