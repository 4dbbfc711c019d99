// The kit's own PNG rows against libpng: whatever path takes a file, it
// decodes to libpng's pixels, or fails where libpng fails. libpng alone
// (path 0) is the reference every time.
#include <WinTypes.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "PngCodec.h"

namespace
{

using Bytes = std::vector<BYTE>;

const std::string kPngContrib = LIBPNG_CONTRIB_DIR;
// Values for SetPngDecodePathForTest, which forces a decoder; -1 gives the choice back to the
// codec.
const int kLibpngOnly = 0;
const int kOwnRowsPlain = 1;
const int kOwnRowsSse2 = 2;

// A missing file reads as empty, without an error.
Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives names without their folder, and an empty list when nothing matches.
std::vector<std::string> FilesIn(const std::string& dir, const char* pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((dir + "/" + pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        names.push_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

// The result of one decode, kept as plain data so that two paths can be compared field by field
// after the switch has been reset.
struct Decoded
{
    bool ok;
    DWORD width, height;
    Bytes bits, alpha;
};

// The path is a setting that outlasts the call, so it is put back to -1 straight after decoding.
// Otherwise the next decode would run on the forced path.
Decoded DecodeWith(int path, const Bytes& png)
{
    SetPngDecodePathForTest(path);
    ImagePixels out;
    bool ok = DecodePng(png.data(), png.size(), out);
    SetPngDecodePathForTest(-1);
    return Decoded{ok, out.width, out.height, out.bits, out.alpha};
}

// The first differing byte of two planes, or -1.
long FirstDifference(const Bytes& a, const Bytes& b)
{
    // Planes of different length report offset 0, which looks the same as a difference in the very
    // first byte.
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return long(i);
    return -1;
}

// Decodes the file three times: once with libpng for the expected result, then on both of the
// kit's paths. Size and planes are compared even when all refuse the file, so a failed decode must
// leave the same output on each path. The ASSERT leaves this function only; the calling test goes
// on.
void ExpectSameAsLibpng(const Bytes& png, const std::string& what)
{
    const Decoded expected = DecodeWith(kLibpngOnly, png);
    for (int path : {kOwnRowsPlain, kOwnRowsSse2})
    {
        SCOPED_TRACE(what + (path == kOwnRowsPlain ? ", plain rows" : ", SSE2 rows"));
        const Decoded actual = DecodeWith(path, png);
        ASSERT_EQ(expected.ok, actual.ok) << "libpng " << (expected.ok ? "decodes" : "refuses") << " it";
        EXPECT_EQ(expected.width, actual.width);
        EXPECT_EQ(expected.height, actual.height);
        EXPECT_EQ(-1, FirstDifference(expected.bits, actual.bits)) << "colour bytes differ from this offset";
        EXPECT_EQ(-1, FirstDifference(expected.alpha, actual.alpha)) << "alpha bytes differ from this offset";
    }
}

// --- PNG files made here -------------------------------------------------

void Append(Bytes& to, const Bytes& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

void AppendBe32(Bytes& to, DWORD value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        to.push_back(BYTE(value >> shift));
}

// Builds length, type, data and CRC. The length counts the data alone, while the CRC covers type
// and data and so starts at byte 4. A chunk without data takes 12 bytes, which is what tests cut
// off to remove IEND.
Bytes Chunk(const char* type, const Bytes& data)
{
    Bytes chunk;
    AppendBe32(chunk, DWORD(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    Append(chunk, data);
    AppendBe32(chunk, DWORD(crc32(0, chunk.data() + 4, uInt(data.size() + 4))));
    return chunk;
}

// Signature and IHDR, 8 + 25 = 33 bytes, for 8-bit samples without interlacing. Four channels
// become colour type 6, anything else type 2.
Bytes Header(DWORD width, DWORD height, int channels)
{
    Bytes fields;
    AppendBe32(fields, width);
    AppendBe32(fields, height);
    fields.push_back(8);
    fields.push_back(channels == 4 ? 6 : 2);
    fields.push_back(0);
    fields.push_back(0);
    fields.push_back(0);
    Bytes start = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Append(start, Chunk("IHDR", fields));
    return start;
}

Bytes Deflate(const Bytes& raw)
{
    // compressBound gives the worst case, and compress2 then sets size to the length really used.
    // The buffer must be cut to it, or stray bytes would follow the stream.
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), uLong(raw.size()), 6);
    out.resize(size);
    return out;
}

// The zlib stream in data chunks of at most pieceBytes each.
Bytes DataChunks(const Bytes& stream, size_t pieceBytes)
{
    Bytes chunks;
    // The last piece may be shorter: 20000 bytes at 8192 give 8192, 8192 and 3616. pieceBytes must
    // not be 0, or the loop would not advance.
    for (size_t at = 0; at < stream.size(); at += pieceBytes)
    {
        Bytes piece(stream.begin() + long(at), stream.begin() + long(std::min(stream.size(), at + pieceBytes)));
        Append(chunks, Chunk("IDAT", piece));
    }
    return chunks;
}

// Rows of random bytes, each behind a random filter type: every filter over
// every kind of neighbour.
Bytes RandomRows(std::mt19937& random, DWORD width, DWORD height, int channels)
{
    Bytes raw;
    for (DWORD y = 0; y < height; ++y)
    {
        // PNG has filter types 0 to 4. A row thus takes 1 + width * channels bytes, a length the
        // irregular cases use to find or remove rows.
        raw.push_back(BYTE(random() % 5));
        for (DWORD i = 0; i < width * DWORD(channels); ++i)
            raw.push_back(BYTE(random()));
    }
    return raw;
}

// Keeps the rows uncompressed so that a case can change them and build a new file with correct
// CRCs and check value.
struct Picture
{
    DWORD width;
    DWORD height;
    int channels;
    Bytes raw;      // the filtered rows, each behind its filter type

    Bytes Png(size_t pieceBytes = 8192) const
    {
        Bytes png = Header(width, height, channels);
        Append(png, DataChunks(Deflate(raw), pieceBytes));
        Append(png, Chunk("IEND", {}));
        return png;
    }
};

class PngDirectTest : public testing::Test
{
  protected:
    // Restores the normal choice of path even if a test ends before DecodeWith has done so.
    void TearDown() override { SetPngDecodePathForTest(-1); }
};

// Searches all the bytes, not just the chunk types, so text inside a chunk's data counts too.
bool Contains(const Bytes& bytes, const char* text)
{
    return std::search(bytes.begin(), bytes.end(), text, text + std::strlen(text)) != bytes.end();
}

// A sound 8-bit colour file without interlacing, transparency or palette:
// the kind the kit's own rows take.
bool IsPlainColourFile(const std::string& name, const Bytes& png)
{
    // The size check comes before the offsets are read: 33 bytes are the signature and a complete
    // IHDR. Depth stands at 24, colour type at 25 and interlacing at 28.
    return name[0] != 'x' && png.size() > 33 && png[24] == 8 && (png[25] == 2 || png[25] == 6) && png[28] == 0 &&
           !Contains(png, "tRNS") && !Contains(png, "PLTE");
}

TEST_F(PngDirectTest, SuiteFilesDecodeAsLibpngDecodesThem)
{
    // The counter runs on from test to test, so only the difference from this starting value has a
    // meaning.
    const long before = PngDirectDecodesForTest();
    int files = 0, plain = 0;
    for (const char* folder : {"pngsuite", "pngsuite/interlaced", "testpngs"})
    {
        const std::string dir = kPngContrib + "/" + folder;
        for (const std::string& name : FilesIn(dir, "*.png"))
        {
            const Bytes png = ReadAll(dir + "/" + name);
            ExpectSameAsLibpng(png, std::string(folder) + "/" + name);
            ++files;
            plain += IsPlainColourFile(name, png) ? 1 : 0;
        }
    }
    // These floors make sure that the folders were found and that enough files qualify for the
    // kit's own rows.
    EXPECT_GT(files, 150);
    EXPECT_GE(plain, 10);
    // Each plain file is decoded once on either of the kit's paths. The libpng decode must not
    // count, nor may a file that was handed back to libpng.
    EXPECT_EQ(2 * plain, PngDirectDecodesForTest() - before) << "both paths took every plain colour file";
}

TEST_F(PngDirectTest, RandomlyFilteredRowsDecodeAsLibpngDecodesThem)
{
    // The seed is fixed, so a failing width can be reproduced with the same rows.
    std::mt19937 random(20250119);
    // The widths lie on and beside powers of two, so rows end at different places in a 16-byte
    // SSE2 register: 5 pixels of 3 bytes are 15 bytes, 4 pixels of 4 bytes are exactly 16.
    const DWORD widths[] = {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 33, 64, 65, 300};
    for (int channels : {3, 4})
    {
        for (DWORD width : widths)
        {
            // Nine rows give the filters several rows above to refer to. At 300 pixels of 4 bytes
            // the data exceeds 8192 bytes, so it also spans more than one IDAT chunk.
            const Picture picture{width, 9, channels, RandomRows(random, width, 9, channels)};
            const long before = PngDirectDecodesForTest();
            ExpectSameAsLibpng(picture.Png(), std::to_string(width) + " pixels of " + std::to_string(channels) +
                                                  " bytes");
            // Equal pixels alone would not show which decoder ran; the counter proves that neither
            // path fell back to libpng.
            EXPECT_EQ(2, PngDirectDecodesForTest() - before) << "both paths took the kit's own rows";
        }
    }
}

// A file that departs from the usual in one respect, made afresh from a sound picture for each
// channel count.
struct Irregularity
{
    const char* name;
    bool staysDirect;     // still the plain course of a file: the kit's own rows take it
    std::function<Bytes(const Picture&)> make;
};

// The extra chunk goes between IHDR and the first IDAT, where PNG expects colour and transparency
// chunks.
Bytes WithChunkBeforeData(const Picture& picture, const Bytes& chunk)
{
    Bytes png = Header(picture.width, picture.height, picture.channels);
    Append(png, chunk);
    Append(png, DataChunks(Deflate(picture.raw), 8192));
    Append(png, Chunk("IEND", {}));
    return png;
}

// Takes the stream as it is, so a damaged one still lies in chunks with correct lengths and CRCs.
Bytes WithStream(const Picture& picture, const Bytes& stream)
{
    Bytes png = Header(picture.width, picture.height, picture.channels);
    Append(png, DataChunks(stream, 8192));
    Append(png, Chunk("IEND", {}));
    return png;
}

// The names with odd letters fail in different ways: in gA[A the third character is no letter, in
// zzzz it is lower case, which sets the reserved bit. Both start in lower case and so are not
// critical.
const Irregularity kIrregularities[] = {
    {"nothing out of the ordinary", true, [](const Picture& p) { return p.Png(); }},
    {"data in one-byte chunks", true, [](const Picture& p) { return p.Png(1); }},
    {"harmless chunks before and after the data", true,
     [](const Picture& p) {
         Bytes png = WithChunkBeforeData(p, Chunk("gAMA", {0, 0, 0xB1, 0x8F}));
         // The 12 bytes of IEND come off so that more chunks can follow the data, and IEND is then
         // put back.
         png.resize(png.size() - 12);
         Append(png, Chunk("tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'}));
         Append(png, Chunk("IEND", {}));
         return png;
     }},
    {"an empty data chunk after the stream", true,
     [](const Picture& p) {
         Bytes png = p.Png();
         png.resize(png.size() - 12);
         Append(png, Chunk("IDAT", {}));
         Append(png, Chunk("IEND", {}));
         return png;
     }},
    {"a filter type PNG does not have", false,
     [](const Picture& p) {
         Picture bad = p;
         // The filter byte of the fourth row. With 23 pixels of 3 bytes a row takes 70 bytes, so
         // this is offset 210. Three good rows come first, and the fault appears only once
         // decoding is under way.
         bad.raw[(1 + p.width * p.channels) * 3] = 5;
         return bad.Png();
     }},
    {"transparency chunk", false,
     [](const Picture& p) { return WithChunkBeforeData(p, Chunk("tRNS", {0, 1, 0, 2, 0, 3})); }},
    {"suggested palette", false,
     [](const Picture& p) { return WithChunkBeforeData(p, Chunk("PLTE", {1, 2, 3, 4, 5, 6})); }},
    {"unknown critical chunk", false,
     [](const Picture& p) { return WithChunkBeforeData(p, Chunk("ZZZZ", {1})); }},
    {"second header", false,
     [](const Picture& p) {
         // The first 8 bytes are the signature; only the IHDR chunk behind it is repeated.
         Bytes header = Header(p.width, p.height, p.channels);
         return WithChunkBeforeData(p, Bytes(header.begin() + 8, header.end()));
     }},
    {"a chunk type that is not four letters", false,
     [](const Picture& p) { return WithChunkBeforeData(p, Chunk("gA[A", {0, 0, 0xB1, 0x8F})); }},
    {"a chunk type with its reserved bit set", false,
     [](const Picture& p) { return WithChunkBeforeData(p, Chunk("zzzz", {1})); }},
    {"harmless chunk with a wrong CRC", false,
     [](const Picture& p) {
         Bytes chunk = Chunk("tEXt", {'a', 0, 'b'});
         chunk.back() ^= 1;
         return WithChunkBeforeData(p, chunk);
     }},
    {"a chunk between data chunks", false,
     [](const Picture& p) {
         const Bytes stream = Deflate(p.raw);
         const size_t half = stream.size() / 2;
         Bytes png = Header(p.width, p.height, p.channels);
         // Both halves are proper IDAT chunks and the stream is whole, but PNG wants data chunks
         // to follow one another directly.
         Append(png, Chunk("IDAT", Bytes(stream.begin(), stream.begin() + long(half))));
         Append(png, Chunk("tEXt", {'a', 0, 'b'}));
         Append(png, Chunk("IDAT", Bytes(stream.begin() + long(half), stream.end())));
         Append(png, Chunk("IEND", {}));
         return png;
     }},
    {"bytes after the stream's end", false,
     [](const Picture& p) {
         Bytes stream = Deflate(p.raw);
         Append(stream, {1, 2, 3});
         return WithStream(p, stream);
     }},
    {"a row too few", false,
     [](const Picture& p) {
         // Takes one whole row off the end, 70 or 93 bytes at this width. The stream itself stays
         // valid and only its length disagrees with the header.
         return WithStream(p, Deflate(Bytes(p.raw.begin(), p.raw.end() - long(1 + p.width * p.channels))));
     }},
    {"a row too many", false,
     [](const Picture& p) {
         Bytes raw = p.raw;
         raw.insert(raw.end(), p.raw.begin(), p.raw.begin() + long(1 + p.width * p.channels));
         return WithStream(p, Deflate(raw));
     }},
    {"wrong check value of the stream", false,
     [](const Picture& p) {
         Bytes stream = Deflate(p.raw);
         // The last byte belongs to the Adler-32 value that closes a zlib stream, so all rows
         // unpack before the mismatch shows.
         stream.back() ^= 0x40;
         return WithStream(p, stream);
     }},
    {"a cut stream", false,
     [](const Picture& p) {
         Bytes stream = Deflate(p.raw);
         // The cut is made before the chunks are built, so their CRCs are right and only the
         // decompressor can notice it.
         stream.resize(stream.size() / 2);
         return WithStream(p, stream);
     }},
    {"no end chunk", false,
     [](const Picture& p) {
         Bytes png = p.Png();
         png.resize(png.size() - 12);
         return png;
     }},
    {"an end chunk with data", false,
     [](const Picture& p) {
         Bytes png = p.Png();
         png.resize(png.size() - 12);
         Append(png, Chunk("IEND", {0}));
         return png;
     }},
};

TEST_F(PngDirectTest, IrregularFilesAreLibpngsToJudge)
{
    std::mt19937 random(7);
    for (int channels : {3, 4})
    {
        const Picture picture{23, 6, channels, RandomRows(random, 23, 6, channels)};
        for (const Irregularity& irregularity : kIrregularities)
        {
            const std::string what = std::string(irregularity.name) + ", " + std::to_string(channels) + " channels";
            const long before = PngDirectDecodesForTest();
            // The outcome must equal libpng's in either case, whether it decodes the file or
            // refuses it. The counter then tells who did the work: 2 when both of the kit's paths
            // kept the file, 0 when both left it to libpng.
            ExpectSameAsLibpng(irregularity.make(picture), what);
            if (irregularity.staysDirect)
                EXPECT_EQ(2, PngDirectDecodesForTest() - before) << what << ": both paths took the kit's own rows";
            else
                EXPECT_EQ(0, PngDirectDecodesForTest() - before) << what << ": libpng took it";
        }
    }
}

} // namespace
