/*
 * Checks CxImage from the outside: files are read or built in memory, decoded, and compared with
 * an independent reference, or damaged and expected to be refused. References are PNG header
 * fields, stored djpeg output, the Windows bitmap loader, hand-written pixel bytes and a generated
 * pattern saved and read back. The tests rely on 24-bit rows in blue, green, red order, with row 0
 * at the bottom and each row padded to four bytes. Alpha is held apart, one byte a pixel without
 * padding. Small byte helpers patch headers so that one thing at a time is wrong.
 */
#include <WinTypes.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "CxImage.h"

namespace
{

using Bytes = std::vector<BYTE>;

// A file that can't be opened gives an empty vector, not an error. Callers use that to detect
// absent files, or check the size before they index into the bytes.
Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns bare names without the folder, so callers must join dir and name again. No match gives
// an empty list, which would let a loop over it pass without testing a thing; callers therefore
// check the count.
std::vector<std::string> FilesIn(const std::string& dir, const char* pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((dir + "/" + pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already filled in the first match, so its name is stored before the next
    // one is asked for.
    do
    {
        names.push_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

DWORD Be32(const BYTE* p)
{
    return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | p[3];
}

void PutBe32(BYTE* p, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = BYTE(v >> (24 - 8 * i));
}

// The bitwise CRC-32 that PNG uses, lowest bit first with the register inverted at start and end.
// It is worked out here without a table, which is fast enough for the 17 bytes of a header.
DWORD Crc32(const BYTE* p, size_t n)
{
    DWORD crc = 0xFFFFFFFF;
    for (size_t i = 0; i < n; ++i)
    {
        crc ^= p[i];
        // 0 - (crc & 1) is all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

bool Decode(CxImage& image, const Bytes& bytes, DWORD type = CXIMAGE_FORMAT_UNKNOWN)
{
    return image.Decode(bytes.data(), DWORD(bytes.size()), type);
}

bool SamePixels(CxImage& a, CxImage& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    // Rows are compared one by one over width * 3 bytes, which leaves out the padding. At width 37
    // that is 111 bytes of a 112-byte row.
    for (DWORD row = 0; row < a.GetHeight(); ++row)
    {
        if (std::memcmp(a.GetBits(row), b.GetBits(row), a.GetWidth() * 3) != 0)
            return false;
    }
    return true;
}

// Two images without alpha count as equal. The plane size is taken from a alone, so both images
// must have the same dimensions.
bool SameAlpha(CxImage& a, CxImage& b)
{
    if (a.AlphaIsValid() != b.AlphaIsValid())
        return false;
    return !a.AlphaIsValid() ||
           std::memcmp(a.AlphaGetPointer(), b.AlphaGetPointer(), size_t(a.GetWidth()) * a.GetHeight()) == 0;
}

// Gives the largest gap in any single colour byte, for formats that lose precision. It reads b by
// the dimensions of a, so the caller must have found the sizes equal first.
int LargestColourDifference(CxImage& a, CxImage& b)
{
    int largest = 0;
    for (DWORD row = 0; row < a.GetHeight(); ++row)
    {
        // The bytes are promoted to int before the subtraction, so a negative difference survives
        // until abs.
        for (DWORD i = 0; i < a.GetWidth() * 3; ++i)
            largest = std::max(largest, std::abs(a.GetBits(row)[i] - b.GetBits(row)[i]));
    }
    return largest;
}

const std::string kPngContrib = LIBPNG_CONTRIB_DIR;
const std::string kJpegImages = JPEG_TESTIMAGES_DIR;

// --- PNG ---------------------------------------------------------------

bool PngHasAlpha(const Bytes& png)
{
    // Transparency counts as alpha too: either bit 4 of the colour type at offset 25 is set, or
    // the file has a tRNS chunk. The array ends in a zero byte, so the search stops at kTrns + 4.
    static const char kTrns[] = "tRNS";
    bool transparent = std::search(png.begin(), png.end(), kTrns, kTrns + 4) != png.end();
    return (png[25] & 4) != 0 || transparent;
}

class PngFolderTest : public testing::TestWithParam<const char*>
{
};

TEST_P(PngFolderTest, EveryFileDecodesToItsHeaderSizeAndCorruptOnesFail)
{
    std::string dir = kPngContrib + "/" + GetParam();
    std::vector<std::string> names = FilesIn(dir, "*.png");
    // An empty folder or a wrong path would otherwise pass with nothing decoded.
    ASSERT_FALSE(names.empty()) << dir;
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        Bytes png = ReadAll(dir + "/" + name);
        CxImage image;
        // The suite marks its deliberately broken files with a leading x. These must fail and also
        // leave the image without pixels.
        if (name[0] == 'x')
        {
            EXPECT_FALSE(Decode(image, png));
            EXPECT_FALSE(image.IsValid());
            continue;
        }
        ASSERT_TRUE(Decode(image, png));
        EXPECT_EQ(image.GetType(), DWORD(CXIMAGE_FORMAT_PNG));
        // Width and height stand big-endian at offsets 16 and 20: 8 bytes of signature, 4 of chunk
        // length, 4 of chunk type, then the header fields.
        EXPECT_EQ(image.GetWidth(), Be32(&png[16]));
        EXPECT_EQ(image.GetHeight(), Be32(&png[20]));
        EXPECT_EQ(image.GetBpp(), 24);
        // Rows are rounded up to a multiple of four bytes. A width of 5 gives 15 bytes, and (15 +
        // 3) & ~3 is 16.
        EXPECT_EQ(image.GetEffWidth(), (image.GetWidth() * 3 + 3) & ~3u);
        EXPECT_EQ(image.AlphaIsValid(), PngHasAlpha(png));
    }
}

INSTANTIATE_TEST_SUITE_P(Suites, PngFolderTest, testing::Values("pngsuite", "pngsuite/interlaced", "testpngs"));

TEST(PngTest, InterlacedFilesDecodeLikeTheirPlainTwins)
{
    std::string dir = kPngContrib + "/pngsuite";
    int pairs = 0;
    for (const std::string& name : FilesIn(dir, "i*.png"))
    {
        // Dropping the leading i gives the name of the non-interlaced twin, as ibasn6a16.png
        // becomes basn6a16.png. If there is no such file the read comes back empty and the name is
        // skipped.
        Bytes plain = ReadAll(dir + "/" + name.substr(1));
        if (plain.empty())
            continue;
        SCOPED_TRACE(name);
        CxImage interlaced, flat;
        ASSERT_TRUE(Decode(interlaced, ReadAll(dir + "/" + name)));
        ASSERT_TRUE(Decode(flat, plain));
        EXPECT_TRUE(SamePixels(interlaced, flat));
        EXPECT_TRUE(SameAlpha(interlaced, flat));
        ++pairs;
    }
    // Unpaired names are skipped silently, so this floor keeps the test from passing on too few
    // comparisons.
    EXPECT_GE(pairs, 20);
}

TEST(PngTest, GreyStaysGrey)
{
    CxImage image;
    ASSERT_TRUE(Decode(image, ReadAll(kPngContrib + "/pngsuite/basn0g16.png")));
    // Pixel 7 of row 5, at three bytes a pixel. Equal bytes show that 16-bit grey was spread
    // evenly over the three colours.
    const BYTE* p = image.GetBits(5) + 7 * 3;
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
}

// Rewrites the IHDR field at offset with a valid CRC, so that libpng's
// checks of the values themselves are what refuse it.
Bytes WithHeaderField(Bytes png, size_t offset, std::vector<BYTE> value)
{
    // The CRC at offset 29 covers the chunk type and the 13 header bytes, 17 in all from offset
    // 12. It has to be computed after the new value is in place.
    std::copy(value.begin(), value.end(), png.begin() + offset);
    PutBe32(&png[29], Crc32(&png[12], 17));
    return png;
}

// One way to damage a sound file. apply takes its bytes by value, so the same source can serve
// every entry in a table.
struct Corruption
{
    const char* name;
    std::function<Bytes(Bytes)> apply;
};

// The truncations rely on a source well over 20 bytes long, which the test checks first. The
// header entries go through WithHeaderField, whose offsets are 16 for width, 20 for height, 24 for
// bit depth, 25 for colour type and 28 for interlacing.
const Corruption kPngCorruptions[] = {
    {"signature only",
     [](Bytes b) {
         b.resize(8);
         return b;
     }},
    {"cut in the header",
     [](Bytes b) {
         b.resize(20);
         return b;
     }},
    {"cut in the data",
     [](Bytes b) {
         b.resize(b.size() / 2);
         return b;
     }},
    {"no end chunk",
     [](Bytes b) {
         // An empty IEND chunk takes 12 bytes: length, type and CRC of four bytes each.
         b.resize(b.size() - 12);
         return b;
     }},
    {"flipped data byte",
     [](Bytes b) {
         // IEND takes the last 12 bytes and the CRC of the chunk before it another 4, so size - 20
         // falls in the last four data bytes of that chunk. The CRC no longer fits the data.
         b[b.size() - 20] ^= 0x55;
         return b;
     }},
    {"header CRC wrong",
     [](Bytes b) {
         // Here the header fields stay right and only the first byte of their stored CRC changes.
         b[29] ^= 1;
         return b;
     }},
    {"zero width",
     [](Bytes b) {
         return WithHeaderField(b, 16, {0, 0, 0, 0});
     }},
    {"huge width",
     [](Bytes b) {
         // 0x7FFFFFFF is still a legal width in PNG, and so is the height of 65536 in the next
         // entry. The refusal has to come from a size limit or from the missing rows, not from the
         // range of the field.
         return WithHeaderField(b, 16, {0x7F, 0xFF, 0xFF, 0xFF});
     }},
    {"huge height",
     [](Bytes b) {
         return WithHeaderField(b, 20, {0, 1, 0, 0});
     }},
    {"bit depth 3", [](Bytes b) { return WithHeaderField(b, 24, {3}); }},
    {"colour type 5", [](Bytes b) { return WithHeaderField(b, 25, {5}); }},
    {"interlace method 2", [](Bytes b) { return WithHeaderField(b, 28, {2}); }},
};

TEST(PngTest, CorruptFilesFailCleanly)
{
    // The three sources are plain colour, palette and interlaced 16-bit with alpha, so each
    // corruption meets different decoding steps.
    for (const char* source : {"basn2c08.png", "basn3p04.png", "ibasn6a16.png"})
    {
        Bytes png = ReadAll(kPngContrib + "/pngsuite/" + source);
        // A missing file reads as empty, and size() - 12 in the corruptions would then wrap to a
        // huge length.
        ASSERT_GT(png.size(), 100u);
        for (const Corruption& corruption : kPngCorruptions)
        {
            SCOPED_TRACE(std::string(source) + ": " + corruption.name);
            CxImage image;
            EXPECT_FALSE(Decode(image, corruption.apply(png)));
            EXPECT_FALSE(image.IsValid());
            EXPECT_EQ(image.GetBits(0), nullptr);
        }
    }
}

// --- JPEG --------------------------------------------------------------

struct Ppm
{
    // Zero sizes and empty rgb stand for a file that could not be opened.
    DWORD width = 0, height = 0;
    Bytes rgb; // top row first
};

Ppm ReadPpm(const std::string& path)
{
    // Reads binary P6 files with 8-bit samples. A different maximum value leaves the size set but
    // rgb empty, so the caller has to compare the two.
    Ppm ppm;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return ppm;
    int maxValue = 0;
    if (std::fscanf(f, "P6 %lu %lu %d", &ppm.width, &ppm.height, &maxValue) == 3 && maxValue == 255)
    {
        // One whitespace byte separates the maximum value from the pixels. fgetc takes just that
        // one, because a first pixel byte may itself look like whitespace.
        std::fgetc(f);
        ppm.rgb.resize(size_t(ppm.width) * ppm.height * 3);
        // The second resize keeps only what was really read, so a short file shows up as a size
        // mismatch.
        ppm.rgb.resize(std::fread(ppm.rgb.data(), 1, ppm.rgb.size(), f));
    }
    std::fclose(f);
    return ppm;
}

class JpegReferenceTest : public testing::TestWithParam<const char*>
{
};

// Both sides use libjpeg-turbo 2.1.5's integer DCT, so the pixels match exactly.
TEST_P(JpegReferenceTest, MatchesDjpeg)
{
    Ppm reference = ReadPpm(std::string(JPEG_REFERENCE_DIR) + "/" + GetParam() + ".djpeg.ppm");
    ASSERT_EQ(reference.rgb.size(), size_t(reference.width) * reference.height * 3);
    // With a missing reference the check above compares 0 with 0 and passes; this one stops the
    // test.
    ASSERT_GT(reference.width, 0u);
    CxImage image;
    ASSERT_TRUE(Decode(image, ReadAll(kJpegImages + "/" + GetParam() + ".jpg")));
    EXPECT_EQ(image.GetType(), DWORD(CXIMAGE_FORMAT_JPG));
    ASSERT_EQ(image.GetWidth(), reference.width);
    ASSERT_EQ(image.GetHeight(), reference.height);
    EXPECT_FALSE(image.AlphaIsValid());
    // Differences are counted and reported once, not as one failure for each pixel.
    int differing = 0;
    for (DWORD y = 0; y < reference.height; ++y)
    {
        // The reference starts with the top row and the image with the bottom one, so y = 0 is
        // matched with row height - 1.
        const BYTE* row = image.GetBits(reference.height - 1 - y);
        for (DWORD x = 0; x < reference.width; ++x)
        {
            // The reference has no row padding. In a picture 227 wide, x = 2 of y = 1 starts at
            // (227 + 2) * 3 = 687. Its order is red, green, blue, so the comparison below crosses
            // the first and third bytes.
            const BYTE* rgb = &reference.rgb[(size_t(y) * reference.width + x) * 3];
            if (row[x * 3] != rgb[2] || row[x * 3 + 1] != rgb[1] || row[x * 3 + 2] != rgb[0])
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(TestImages, JpegReferenceTest, testing::Values("testorig", "testimgint", "testimgari"));

TEST(JpegTest, BrokenFilesFailOrDecodeWithoutCrashing)
{
    Bytes jpeg = ReadAll(kJpegImages + "/testorig.jpg");
    CxImage image;
    EXPECT_FALSE(Decode(image, ReadAll(kJpegImages + "/testorig12.jpg"))); // 12-bit samples
    // Three bytes hold no more than the start of the markers, and 200 are still too few to decode
    // from.
    EXPECT_FALSE(Decode(image, Bytes(jpeg.begin(), jpeg.begin() + 3)));
    EXPECT_FALSE(Decode(image, Bytes(jpeg.begin(), jpeg.begin() + 200)));
    // A file cut in its scan data is decoded as far as it goes, as libjpeg does.
    if (Decode(image, Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)))
    {
        EXPECT_EQ(image.GetWidth(), 227u);
    }
    Bytes garbled = jpeg;
    // Every 97th byte from 1000 on is changed and the first 1000 are kept. Either result is
    // accepted, but a decoded picture must still have its original height.
    for (size_t i = 1000; i < garbled.size(); i += 97)
        garbled[i] ^= 0xA5;
    if (Decode(image, garbled))
    {
        EXPECT_EQ(image.GetHeight(), 149u);
    }
}

// --- BMP ---------------------------------------------------------------

// Windows' own reader is the reference: LoadImage into a DIB section, then
// CreateFromHBITMAP.
TEST(BmpTest, MatchesWindowsLoadImage)
{
    std::vector<std::string> names = FilesIn(kJpegImages, "*.bmp");
    // Guards the comparison loop against a folder that yields few or no bitmaps.
    ASSERT_GE(names.size(), 3u);
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        std::string path = kJpegImages + "/" + name;
        CxImage ours, windows;
        ASSERT_TRUE(Decode(ours, ReadAll(path)));
        EXPECT_EQ(ours.GetType(), DWORD(CXIMAGE_FORMAT_BMP));
        auto bitmap =
            HBITMAP(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        ASSERT_NE(bitmap, nullptr);
        ASSERT_TRUE(windows.CreateFromHBITMAP(bitmap));
        // The bitmap goes before the comparison, so windows has to hold its own copy of the
        // pixels.
        DeleteObject(bitmap);
        EXPECT_TRUE(SamePixels(ours, windows));
        EXPECT_FALSE(ours.AlphaIsValid());
    }
}

// Writes v lowest byte first, as BMP, TGA and ICO store numbers: 0x00010000 becomes 0, 0, 1, 0. It
// works on a copy and returns it, so calls can be nested. An offset past the end throws from at()
// and does not write.
Bytes Poke32(Bytes b, size_t at, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = BYTE(v >> (8 * i));
    return b;
}

// The 16-bit counterpart of Poke32, with the same copying and range check.
Bytes Poke16(Bytes b, size_t at, WORD v)
{
    b.at(at) = BYTE(v), b.at(at + 1) = BYTE(v >> 8);
    return b;
}

// Offsets are those of a 14-byte file header and an info header behind it: 10 pixel offset, 14
// info header size, 18 width, 22 height, 26 planes, 28 bits a pixel, 30 compression, 46 palette
// count. Several values aim at arithmetic: 0xFFFFFF00 is -256 when signed, 0x80000000 has no
// positive counterpart in 32 bits, and 0x40000000 palette entries of four bytes wrap to 0.
const Corruption kBmpCorruptions[] = {
    {"file header only",
     [](Bytes b) {
         b.resize(14);
         return b;
     }},
    {"cut in the info header",
     [](Bytes b) {
         b.resize(30);
         return b;
     }},
    {"cut in the pixels",
     [](Bytes b) {
         // One byte short is enough: the last row is then incomplete.
         b.resize(b.size() - 1);
         return b;
     }},
    {"pixels past the end", [](Bytes b) { return Poke32(b, 10, 0xFFFFFFF0); }},
    {"pixels inside the header", [](Bytes b) { return Poke32(b, 10, 4); }},
    {"unknown header size", [](Bytes b) { return Poke32(b, 14, 41); }},
    {"header larger than the file",
     [](Bytes b) {
         // The header claims to reach 14 + 124 = 138, while only 100 bytes are left.
         b.resize(100);
         return Poke32(b, 14, 124);
     }},
    {"zero width", [](Bytes b) { return Poke32(b, 18, 0); }},
    {"huge width", [](Bytes b) { return Poke32(b, 18, 100000); }},
    {"negative width", [](Bytes b) { return Poke32(b, 18, 0xFFFFFF00); }},
    {"most negative height", [](Bytes b) { return Poke32(b, 22, 0x80000000); }},
    {"height past the data", [](Bytes b) { return Poke32(b, 22, 16000); }},
    {"two planes", [](Bytes b) { return Poke16(b, 26, 2); }},
    {"7 bits a pixel", [](Bytes b) { return Poke16(b, 28, 7); }},
    {"JPEG inside", [](Bytes b) { return Poke32(b, 30, 4); }},
    {"RLE8 on 24 bits", [](Bytes b) { return Poke32(b, 30, 1); }},
    {"palette larger than 256", [](Bytes b) { return Poke32(Poke16(b, 28, 8), 46, 0x40000000); }},
};

TEST(BmpTest, MalformedFilesFailCleanly)
{
    Bytes bmp = ReadAll(kJpegImages + "/vgl_6434_0018a.bmp");
    // The corruptions cut the file and poke at fixed offsets up to 49, so a missing or tiny source
    // has to stop the test here.
    ASSERT_GT(bmp.size(), 1000u);
    for (const Corruption& corruption : kBmpCorruptions)
    {
        SCOPED_TRACE(corruption.name);
        CxImage image;
        EXPECT_FALSE(Decode(image, corruption.apply(bmp), CXIMAGE_FORMAT_BMP));
        EXPECT_FALSE(image.IsValid());
    }
}

// A 3 x 2 RLE8 bitmap with a four-colour palette: runs, an absolute run,
// end of line and end of bitmap.
TEST(BmpTest, DecodesRunLengthEightBit)
{
    // The 70 at offset 10 is where the pixels start: 14 bytes of file header, 40 of info header
    // and 16 of palette.
    Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 70, 0, 0, 0};
    Bytes info(40, 0);
    // Offsets now count from the info header, 14 less than in the corruption table: size 40, width
    // 3, height 2, then one plane, 8 bits, compression 1 (RLE8) and, at 32, four palette entries.
    info = Poke32(Poke32(Poke32(info, 0, 40), 4, 3), 8, 2);
    info = Poke16(Poke16(Poke32(info, 16, 1), 12, 1), 14, 8);
    info = Poke32(info, 32, 4);
    bmp.insert(bmp.end(), info.begin(), info.end());
    // Entries are blue, green, red and an unused byte, so indices 0 to 3 are black, blue, green
    // and red.
    const BYTE palette[16] = {0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};
    bmp.insert(bmp.end(), palette, palette + 16);
    // 3, 1 is a run of three pixels of index 1, and 0, 0 ends the line. 0, 3 announces three
    // literal indices 2, 3, 1, followed by a 0 that pads them to an even length. 0, 1 ends the
    // bitmap.
    const BYTE rle[] = {3, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 1};
    bmp.insert(bmp.end(), rle, rle + sizeof(rle));
    CxImage image;
    ASSERT_TRUE(Decode(image, bmp));
    ASSERT_EQ(image.GetWidth(), 3u);
    ASSERT_EQ(image.GetHeight(), 2u);
    // The first coded line is the bottom row: three blue pixels. The literal line above it comes
    // out green, red, blue.
    const BYTE bottom[9] = {255, 0, 0, 255, 0, 0, 255, 0, 0};
    const BYTE top[9] = {0, 255, 0, 0, 0, 255, 255, 0, 0};
    EXPECT_EQ(std::memcmp(image.GetBits(0), bottom, 9), 0);
    EXPECT_EQ(std::memcmp(image.GetBits(1), top, 9), 0);
}

// --- TGA ---------------------------------------------------------------

Bytes TgaHeader(BYTE type, WORD width, WORD height, BYTE depth, BYTE descriptor)
{
    // The colour map fields stay zero, which means no map; a case that needs one sets bytes 1 and
    // 5 to 7 itself.
    Bytes h(18, 0);
    h[2] = type;
    h = Poke16(Poke16(h, 12, width), 14, height);
    h[16] = depth;
    h[17] = descriptor;
    return h;
}

// 3 x 2, run-length coded, top row first, 32 bits with alpha.
TEST(TgaTest, DecodesRunLengthTopDown)
{
    // Type 10 is run-length coded true colour. The descriptor 0x28 joins 0x20 for top row first
    // with 8 alpha bits.
    Bytes tga = TgaHeader(10, 3, 2, 32, 0x28);
    // A packet holds its count less one in the low seven bits, and the high bit marks a run. 0x82
    // repeats the pixel 10, 20, 30, 40 three times; 0x02 is followed by three separate pixels.
    const BYTE packets[] = {0x82, 10, 20, 30, 40, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    tga.insert(tga.end(), packets, packets + sizeof(packets));
    CxImage image;
    ASSERT_TRUE(Decode(image, tga));
    EXPECT_EQ(image.GetType(), DWORD(CXIMAGE_FORMAT_TGA));
    ASSERT_EQ(image.GetWidth(), 3u);
    ASSERT_TRUE(image.AlphaIsValid());
    const BYTE top[9] = {10, 20, 30, 10, 20, 30, 10, 20, 30};
    const BYTE bottom[9] = {1, 2, 3, 5, 6, 7, 9, 10, 11};
    EXPECT_EQ(std::memcmp(image.GetBits(1), top, 9), 0);
    EXPECT_EQ(std::memcmp(image.GetBits(0), bottom, 9), 0);
    // Row 1 is the top one, filled by the run with alpha 40. The last literal pixel lands at x = 2
    // of row 0 with alpha 12.
    EXPECT_EQ(image.AlphaGet(0, 1), 40);
    EXPECT_EQ(image.AlphaGet(2, 0), 12);
}

TEST(TgaTest, MalformedFilesFailCleanly)
{
    // The first case is one byte short of the 18-byte header. The others have a full header but a
    // wrong field, or promise data that doesn't follow.
    const Bytes cases[] = {
        Bytes(17, 0),
        TgaHeader(2, 0, 5, 24, 0),
        TgaHeader(2, 20000, 5, 24, 0),
        TgaHeader(4, 2, 2, 24, 0),
        TgaHeader(2, 2, 2, 13, 0),
        TgaHeader(1, 2, 2, 8, 0),           // colour-mapped without a map
        TgaHeader(2, 2, 2, 24, 0),          // no pixels at all
        TgaHeader(10, 16384, 16384, 24, 0), // a few packets for a huge picture
        [] {
            Bytes b = TgaHeader(10, 4, 4, 24, 0);
            // 0x8F is a run of 16, just enough for 4 x 4 pixels, but its pixel has two of the
            // three bytes it needs.
            b.insert(b.end(), {0x8F, 1, 2});
            return b;
        }(),
        [] {
            Bytes b = TgaHeader(1, 2, 2, 8, 0);
            // A map is announced with 65535 entries of 24 bits, 196605 bytes, and none of them are
            // there.
            b[1] = 1;
            b[5] = 0xFF, b[6] = 0xFF, b[7] = 24;
            return b;
        }(),
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        CxImage image;
        EXPECT_FALSE(Decode(image, cases[i], CXIMAGE_FORMAT_TGA));
        // TGA has no signature at its start, so the same bytes must also be refused when no type
        // is given.
        EXPECT_FALSE(Decode(image, cases[i]));
    }
}

// --- ICO ---------------------------------------------------------------

Bytes IconAround(const Bytes& payload, DWORD declaredLength, DWORD offset)
{
    // Builds an icon with one 32 x 32 entry. The directory takes 6 + 16 = 22 bytes and the payload
    // follows at once, so 22 is the true offset. Length and offset are passed separately from the
    // payload to let a test state wrong ones.
    Bytes ico = {0, 0, 1, 0, 1, 0, 32, 32, 0, 0, 1, 0, 32, 0};
    ico = Poke32(Poke32(Bytes(ico.begin(), ico.end()), 0, 0x00010000), 4, 0x20200001);
    ico.resize(22);
    ico = Poke32(Poke32(ico, 14, declaredLength), 18, offset);
    ico.insert(ico.end(), payload.begin(), payload.end());
    return ico;
}

TEST(IcoTest, DecodesPngInside)
{
    Bytes png = ReadAll(kPngContrib + "/pngsuite/basn6a08.png");
    CxImage fromIcon, fromPng;
    ASSERT_TRUE(Decode(fromIcon, IconAround(png, DWORD(png.size()), 22)));
    ASSERT_TRUE(Decode(fromPng, png));
    EXPECT_EQ(fromIcon.GetType(), DWORD(CXIMAGE_FORMAT_ICO));
    EXPECT_TRUE(SamePixels(fromIcon, fromPng));
    EXPECT_TRUE(fromIcon.AlphaIsValid());
    EXPECT_TRUE(SameAlpha(fromIcon, fromPng));
}

TEST(IcoTest, MalformedFilesFailCleanly)
{
    Bytes png = ReadAll(kPngContrib + "/pngsuite/basn6a08.png");
    // In order: a length one byte too long, an offset near the top of 32 bits, a length that added
    // to 22 wraps to 21, a PNG cut at 60 bytes, a payload of zeros, and a directory of nine
    // entries in a file of nine bytes.
    const Bytes cases[] = {
        IconAround(png, DWORD(png.size()) + 1, 22),
        IconAround(png, DWORD(png.size()), 0xFFFFFFF0),
        IconAround(png, 0xFFFFFFFF, 22),
        IconAround(Bytes(png.begin(), png.begin() + 60), 60, 22),
        IconAround(Bytes(40, 0), 40, 22),
        Bytes{0, 0, 1, 0, 9, 0, 1, 2, 3},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        CxImage image;
        EXPECT_FALSE(Decode(image, cases[i], CXIMAGE_FORMAT_ICO));
        EXPECT_FALSE(image.IsValid());
    }
}

// --- GIF ---------------------------------------------------------------

TEST(GifTest, FirstFrameInTheLogicalScreenSize)
{
    std::string dir = GIF_PICS_DIR;
    std::vector<std::string> names = FilesIn(dir, "*.gif");
    ASSERT_GE(names.size(), 5u);
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        Bytes gif = ReadAll(dir + "/" + name);
        CxImage image;
        ASSERT_TRUE(Decode(image, gif));
        EXPECT_EQ(image.GetType(), DWORD(CXIMAGE_FORMAT_GIF));
        // The logical screen size is little-endian at offsets 6 and 8. Bytes 0x2C and 1 give 44 +
        // 256 = 300.
        EXPECT_EQ(image.GetWidth(), DWORD(gif[6] | (gif[7] << 8)));
        EXPECT_EQ(image.GetHeight(), DWORD(gif[8] | (gif[9] << 8)));
    }
    CxImage image;
    Bytes cut = ReadAll(dir + "/" + names[0]);
    // Ten bytes hold the signature and the screen size and nothing more, so knowing the dimensions
    // must not be enough to succeed.
    cut.resize(10);
    EXPECT_FALSE(Decode(image, cut));
}

// --- Building, drawing, saving -----------------------------------------

constexpr int kWidth = 37, kHeight = 23; // odd, so rows are padded

// A 32-bit bottom-up DIB section holding a smooth pattern and its alpha bytes.
HBITMAP MakeSection()
{
    BITMAPINFO format = {};
    // A positive height makes the section bottom-up, so y = 0 of the pattern is row 0 of an image
    // made from it. The caller owns the returned bitmap and must delete it.
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    // One pointer can walk the whole section because 32-bit rows have no padding: 37 * 4 is 148,
    // already a multiple of four.
    auto* p = static_cast<BYTE*>(bits);
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x, p += 4)
        {
            // The colours stay below 256, with 90 + 72 + 44 = 206 the largest. Alpha wraps in the
            // far corner: 36 * 7 + 22 = 274 is stored as 18.
            p[0] = BYTE(40 + x * 4), p[1] = BYTE(60 + y * 5), p[2] = BYTE(90 + x * 2 + y * 2), p[3] = BYTE(x * 7 + y);
        }
    }
    return section;
}

TEST(BuildTest, CreateFromHBITMAPKeepsColoursAndLeavesAlphaToTheCaller)
{
    HBITMAP section = MakeSection();
    CxImage image;
    ASSERT_TRUE(image.CreateFromHBITMAP(section));
    DeleteObject(section);
    EXPECT_EQ(image.GetWidth(), DWORD(kWidth));
    EXPECT_EQ(image.GetHeight(), DWORD(kHeight));
    EXPECT_EQ(image.GetBpp(), 24);
    // The section did carry a fourth byte for each pixel; it must not turn into alpha by itself.
    EXPECT_FALSE(image.AlphaIsValid());
    // Pixel 5 of row 3, so the expected values follow from the pattern with x = 5 and y = 3: 60,
    // 75 and 106.
    const BYTE* p = image.GetBits(3) + 5 * 3;
    EXPECT_EQ(p[0], 40 + 20);
    EXPECT_EQ(p[1], 60 + 15);
    EXPECT_EQ(p[2], 90 + 10 + 6);
    ASSERT_TRUE(image.AlphaCreate());
    // A new alpha plane starts out fully opaque.
    EXPECT_EQ(image.AlphaGet(4, 4), 255);
    image.AlphaSet(4, 4, 9);
    image.AlphaSet(kWidth, 0, 1); // outside: ignored
    EXPECT_EQ(image.AlphaGet(4, 4), 9);
    image.Destroy();
    EXPECT_FALSE(image.IsValid());
    EXPECT_FALSE(image.AlphaIsValid());
}

TEST(BuildTest, DrawCopiesTheRowsOntoADeviceContext)
{
    CxImage image;
    ASSERT_TRUE(Decode(image, ReadAll(kJpegImages + "/vgl_6434_0018a.bmp")));
    // The target has the same size, depth and bottom-up order as the image, so the two can be
    // compared as single blocks, padding included.
    BITMAPINFO format = {};
    format.bmiHeader = {
        sizeof(BITMAPINFOHEADER), LONG(image.GetWidth()), LONG(image.GetHeight()), 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    EXPECT_TRUE(image.Draw(dc, 0, 0));
    // GDI may batch its drawing; the flush makes it finish before the section's memory is read
    // directly.
    GdiFlush();
    EXPECT_EQ(std::memcmp(bits, image.GetBits(0), size_t(image.GetEffWidth()) * image.GetHeight()), 0);
    // The old bitmap goes back first, because a bitmap can't be deleted while it is selected into
    // a device context.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
}

// One round trip. alphaSurvives is separate from withAlpha because JPEG drops alpha, and
// colourTolerance is the largest difference allowed in a single colour byte.
struct SaveCase
{
    DWORD type;
    bool withAlpha;
    bool alphaSurvives;
    int colourTolerance;
};

// Lets the test framework print a case readably when it fails.
std::ostream& operator<<(std::ostream& out, const SaveCase& c)
{
    return out << c.type << (c.withAlpha ? "+alpha" : "");
}

class SaveTest : public testing::TestWithParam<SaveCase>
{
};

// The process id keeps test runs that go on at the same time from sharing a file. The folder from
// GetTempPathA already ends in a backslash.
std::string TempPath(const char* stem)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + stem + std::to_string(GetCurrentProcessId());
}

TEST_P(SaveTest, DecodesBackToTheSamePixels)
{
    const SaveCase& c = GetParam();
    HBITMAP section = MakeSection();
    CxImage source;
    ASSERT_TRUE(source.CreateFromHBITMAP(section));
    DeleteObject(section);
    if (c.withAlpha)
    {
        ASSERT_TRUE(source.AlphaCreate());
        // A pattern that differs from the section's own fourth byte, so alpha carried over from
        // there would not match. The values wrap at 256: 36 * 7 + 22 * 3 = 318 is stored as 62.
        for (int y = 0; y < kHeight; ++y)
        {
            for (int x = 0; x < kWidth; ++x)
                source.AlphaSet(x, y, BYTE(x * 7 + y * 3));
        }
    }
    source.SetJpegQuality(100);
    std::string path = TempPath("imagekit") + "_" + std::to_string(c.type);
    ASSERT_TRUE(source.Save(path.c_str(), c.type));
    CxImage back;
    ASSERT_TRUE(Decode(back, ReadAll(path)));
    DeleteFileA(path.c_str());
    EXPECT_EQ(back.GetType(), c.type);
    // The sizes have to match before the colours are compared, because LargestColourDifference
    // reads both images by the size of the first.
    ASSERT_EQ(back.GetWidth(), DWORD(kWidth));
    ASSERT_EQ(back.GetHeight(), DWORD(kHeight));
    EXPECT_LE(LargestColourDifference(source, back), c.colourTolerance);
    EXPECT_EQ(back.AlphaIsValid(), c.alphaSurvives);
    if (c.alphaSurvives)
    {
        EXPECT_TRUE(SameAlpha(source, back));
    }
}

// JPEG at quality 100 still subsamples the chroma of the smooth pattern.
INSTANTIATE_TEST_SUITE_P(
    Types, SaveTest,
    testing::Values(SaveCase{CXIMAGE_FORMAT_BMP, false, false, 0}, SaveCase{CXIMAGE_FORMAT_BMP, true, true, 0},
                    SaveCase{CXIMAGE_FORMAT_PNG, false, false, 0}, SaveCase{CXIMAGE_FORMAT_PNG, true, true, 0},
                    SaveCase{CXIMAGE_FORMAT_TGA, false, false, 0}, SaveCase{CXIMAGE_FORMAT_TGA, true, true, 0},
                    SaveCase{CXIMAGE_FORMAT_ICO, false, false, 0}, SaveCase{CXIMAGE_FORMAT_ICO, true, true, 0},
                    SaveCase{CXIMAGE_FORMAT_JPG, false, false, 6}, SaveCase{CXIMAGE_FORMAT_JPG, true, false, 6}));

TEST(SaveTest, JpegQualityChangesTheSize)
{
    CxImage image;
    ASSERT_TRUE(Decode(image, ReadAll(kJpegImages + "/nightshot_iso_100.bmp")));
    Bytes low, high;
    image.SetJpegQuality(10);
    ASSERT_TRUE(image.Encode(low, CXIMAGE_FORMAT_JPG));
    image.SetJpegQuality(95);
    ASSERT_TRUE(image.Encode(high, CXIMAGE_FORMAT_JPG));
    // A factor of three, not just any difference, shows that the setting really reaches the
    // encoder.
    EXPECT_LT(low.size() * 3, high.size());
}

TEST(SaveTest, RefusesUnknownTypesEmptyImagesAndBadPaths)
{
    CxImage empty;
    std::string path = TempPath("imagekit_refused");
    EXPECT_FALSE(empty.Save(path.c_str(), CXIMAGE_FORMAT_PNG));
    CxImage image;
    ASSERT_TRUE(image.Create(4, 4));
    EXPECT_FALSE(image.Save(path.c_str(), CXIMAGE_FORMAT_UNKNOWN));
    // GIF can be decoded but is not offered for saving, so it is refused like an unknown type.
    EXPECT_FALSE(image.Save(path.c_str(), CXIMAGE_FORMAT_GIF));
    EXPECT_FALSE(image.Save(path.c_str(), 99));
    // A refused save must not leave even an empty file behind.
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(image.Save("Z:/nonexistent-folder-of-imagekit/x.png", CXIMAGE_FORMAT_PNG));
}

// Every file of each format, cut at every length and with bytes changed at
// random (a fixed seed): the decoders may fail, but only cleanly.
TEST(RobustnessTest, CutAndMutatedFilesNeverCrash)
{
    HBITMAP section = MakeSection();
    CxImage source;
    ASSERT_TRUE(source.CreateFromHBITMAP(section));
    DeleteObject(section);
    ASSERT_TRUE(source.AlphaCreate());
    // The first three inputs come from the image's own encoder and carry alpha; the other formats
    // are taken from sample files.
    std::vector<Bytes> files(3);
    ASSERT_TRUE(source.Encode(files[0], CXIMAGE_FORMAT_BMP));
    ASSERT_TRUE(source.Encode(files[1], CXIMAGE_FORMAT_TGA));
    ASSERT_TRUE(source.Encode(files[2], CXIMAGE_FORMAT_ICO));
    files.push_back(ReadAll(kPngContrib + "/pngsuite/ibasn3p08.png"));
    files.push_back(ReadAll(kPngContrib + "/pngsuite/basn6a08.png"));
    files.push_back(ReadAll(kJpegImages + "/testimgint.jpg"));
    files.push_back(ReadAll(std::string(GIF_PICS_DIR) + "/gifgrid.gif"));
    DWORD seed = 12345;
    // A linear congruential generator that wraps at 32 bits. Its lowest bits repeat after short
    // periods, so they are shifted away before use.
    auto next = [&seed] { return seed = seed * 1103515245 + 12345, seed >> 8; };
    for (const Bytes& file : files)
    {
        ASSERT_FALSE(file.empty());
        // The step grows with the file to hold the number of cuts to 300 at most: a file of 3000
        // bytes is cut at every 11th length, one below 300 bytes at every length.
        for (size_t length = 0; length < file.size(); length += 1 + file.size() / 300)
        {
            CxImage image;
            // The result is ignored on purpose; a cut file may decode in part or fail.
            Decode(image, Bytes(file.begin(), file.begin() + length));
        }
        for (int round = 0; round < 300; ++round)
        {
            Bytes mutated = file;
            // Four bytes change in each round, within a window that grows from the first 200 bytes
            // to the first 6180 or the whole file. Early rounds thus strike the headers, later
            // ones the data as well.
            for (int i = 0; i < 4; ++i)
                mutated[next() % std::min<size_t>(mutated.size(), 200 + round * 20)] = BYTE(next());
            CxImage image;
            if (Decode(image, mutated))
            {
                // However the header was changed, a picture that is accepted has to stay within
                // this width.
                EXPECT_LE(image.GetWidth(), 16384u);
            }
        }
    }
}

} // namespace
