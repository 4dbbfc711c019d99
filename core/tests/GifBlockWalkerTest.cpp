/*
 * Builds small GIF files byte by byte, runs CGifBlockWalker over them, and compares the screen
 * data, frame records and per-frame streams it reports with values worked out by hand. Builder
 * functions each return a byte vector, Join strings them together, and ParseExact passes the
 * result to the walker from a heap block that is gone by the time the results are read. Expected
 * frame streams are joined from the same pieces as the input, so a byte too many or too few shows
 * up as a mismatch. The parameterized tests at the end repeat the checks on giflib's sample files,
 * with expectations read from text dumps. Many tests parse repeatedly with one walker, so they
 * also depend on Parse dropping the earlier result.
 */
#include "GifBlockWalker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
typedef std::vector<BYTE> Bytes;

// Both the screen's and the image's packed byte use the top bit to announce a colour table and the
// low three bits for its size: field f means 2 << f entries of three bytes.
const BYTE TABLE_FLAG = 0x80;

// Hand-made GIF pieces. The image data is not valid LZW: the walker does not
// look inside it.

void AppendWord(Bytes& bytes, int value)
{
    // GIF words are little-endian: the casts keep eight bits each, so 0x1234 is stored as 0x34,
    // 0x12.
    bytes.push_back(static_cast<BYTE>(value));
    bytes.push_back(static_cast<BYTE>(value >> 8));
}

// Signature and logical screen descriptor.
Bytes Screen(const char* signature, int width, int height, BYTE packed, BYTE background)
{
    // The signature needs at least six characters, because exactly six are copied whatever the
    // string holds. With the seven descriptor bytes that follow, the result is 13 bytes, a length
    // the cut tests and the stream tests count on.
    Bytes bytes(signature, signature + 6);
    AppendWord(bytes, width);
    AppendWord(bytes, height);
    bytes.push_back(packed);
    bytes.push_back(background);
    bytes.push_back(0);
    return bytes;
}

// Entry i is red 0x10 + i, green 0x40 + i, blue 0x80 + i.
Bytes ColorTable(int entries)
{
    Bytes bytes;
    for (int i = 0; i < entries; ++i)
    {
        // The casts matter for large tables: from entry 240 on, red passes 0xFF and wraps to 0x00,
        // which is harmless because the tests look up only low entries.
        bytes.push_back(static_cast<BYTE>(0x10 + i));
        bytes.push_back(static_cast<BYTE>(0x40 + i));
        bytes.push_back(static_cast<BYTE>(0x80 + i));
    }
    return bytes;
}

// A sub-block chain carrying text, in sub-blocks of at most 255 bytes.
Bytes Chain(const std::string& text)
{
    Bytes bytes;
    // 600 characters become sub-blocks of 255, 255 and 90 bytes. An empty text skips the loop and
    // leaves just the zero terminator, which is a valid empty chain.
    for (size_t at = 0; at < text.size(); at += 255)
    {
        std::string part = text.substr(at, 255);
        bytes.push_back(static_cast<BYTE>(part.size()));
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    bytes.push_back(0);
    return bytes;
}

// Brace lists such as {0x21, 0xFE} turn into Bytes by themselves, so raw bytes and built pieces
// can be mixed in one call.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes bytes;
    for (const Bytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

Bytes GraphicControl(int delay, BYTE packed)
{
    // Extension introducer, label and a block size of 4; the four bytes are the packed flags, the
    // delay word and the transparent index, and a zero terminator follows. That makes 8 bytes in
    // all.
    Bytes bytes = {0x21, 0xF9, 0x04, packed};
    AppendWord(bytes, delay);
    bytes.push_back(0x00);
    bytes.push_back(0x00);
    return bytes;
}

// The caller has to keep packed and localTable in step, since nothing here derives one from the
// other: a table of 8 entries needs TABLE_FLAG | 2. The layout is a 10-byte descriptor, the table,
// one code size byte and an 8-byte chain.
Bytes Image(int left, int top, int width, int height, BYTE packed = 0, const Bytes& localTable = Bytes())
{
    Bytes bytes = {0x2C};
    AppendWord(bytes, left);
    AppendWord(bytes, top);
    AppendWord(bytes, width);
    AppendWord(bytes, height);
    bytes.push_back(packed);
    bytes.insert(bytes.end(), localTable.begin(), localTable.end());
    bytes.push_back(0x02);
    return Join({bytes, Chain("pixels")});
}

Bytes Comment(const std::string& text)
{
    return Join({{0x21, 0xFE}, Chain(text)});
}

// The looping block that animations start with.
Bytes Application()
{
    // 0x0B is the length of the 11-character identifier. The array below also holds a terminating
    // null, so the copy stops at 11 instead of using the array's size.
    Bytes bytes = {0x21, 0xFF, 0x0B};
    const char name[] = "NETSCAPE2.0";
    bytes.insert(bytes.end(), name, name + 11);
    return Join({bytes, {0x03, 0x01, 0x00, 0x00, 0x00}});
}

Bytes PlainText(const std::string& text)
{
    // 0x0C announces the 12 fixed bytes ahead of the text chain. They are filled with 0x01, as no
    // test checks their meaning.
    Bytes bytes = {0x21, 0x01, 0x0C};
    bytes.insert(bytes.end(), 12, 0x01);
    return Join({bytes, Chain(text)});
}

const Bytes TRAILER = {0x3B};

// A 40 x 30 screen with a global table of 4 entries.
Bytes SmallScreen()
{
    // Size field 1 gives 2 << 1 = 4 entries, so this head is 13 + 12 = 25 bytes long. Background
    // index 2 lies inside the table.
    return Join({Screen("GIF89a", 40, 30, TABLE_FLAG | 1, 2), ColorTable(4)});
}

// Parses the first size bytes from a block of exactly that size, so that the
// sanitizers catch any read past the data.
BOOL ParseExact(CGifBlockWalker& walker, const Bytes& bytes, size_t size)
{
    // size must not exceed bytes.size(). Zero is allowed: the array is then empty and the copy is
    // skipped, as data() of an empty vector may be null. The block is freed on return, so a walker
    // that kept pointers into its input would be caught when the test later reads a frame.
    std::unique_ptr<BYTE[]> exact(new BYTE[size]);
    if (size)
        std::memcpy(exact.get(), bytes.data(), size);
    return walker.Parse(exact.get(), static_cast<int>(size));
}

BOOL ParseExact(CGifBlockWalker& walker, const Bytes& bytes)
{
    return ParseExact(walker, bytes, bytes.size());
}

GifFrameInfo Info(int left, int top, int width, int height, int delay, int disposal)
{
    GifFrameInfo info;
    info.left = left;
    info.top = top;
    info.width = width;
    info.height = height;
    info.delay = delay;
    info.disposal = disposal;
    return info;
}

std::string Describe(const GifFrameInfo& info)
{
    // Frames are compared as text, so a failed check prints the fields by name.
    std::ostringstream text;
    text << "left " << info.left << " top " << info.top << " width " << info.width << " height " << info.height
         << " delay " << info.delay << " disposal " << info.disposal;
    return text.str();
}

void ExpectFrame(const CGifBlockWalker& walker, int n, const GifFrameInfo& expected)
{
    // A failed ASSERT leaves only this helper, not the calling test, which is why tests assert the
    // frame count themselves before they rely on it. ASSERT macros also require the function to
    // return void.
    const GifFrameInfo* info = walker.FrameInfo(n);
    ASSERT_NE(info, nullptr) << "frame " << n;
    EXPECT_EQ(Describe(*info), Describe(expected)) << "frame " << n;
}

void ExpectSameFrames(const CGifBlockWalker& part, const CGifBlockWalker& whole, int count)
{
    // whole must have at least count frames, since its results are dereferenced unchecked. Callers
    // settle that beforehand.
    for (int n = 0; n < count; ++n)
    {
        ASSERT_NE(part.FrameInfo(n), nullptr);
        EXPECT_EQ(Describe(*part.FrameInfo(n)), Describe(*whole.FrameInfo(n))) << "frame " << n;
        EXPECT_EQ(*part.FrameStream(n), *whole.FrameStream(n)) << "frame " << n;
    }
}

TEST(GifBlockWalker, BothVersionsAreGifs)
{
    CGifBlockWalker walker;
    EXPECT_TRUE(ParseExact(walker, Join({Screen("GIF89a", 1, 1, 0, 0), Image(0, 0, 1, 1), TRAILER})));
    EXPECT_EQ(walker.FrameCount(), 1);
    EXPECT_TRUE(ParseExact(walker, Join({Screen("GIF87a", 1, 1, 0, 0), Image(0, 0, 1, 1), TRAILER})));
    EXPECT_EQ(walker.FrameCount(), 1);
}

TEST(GifBlockWalker, OtherSignaturesAreNotGifs)
{
    CGifBlockWalker walker;
    // Each string is six bytes long, as Screen requires. The last is the start of a PNG file: the
    // hex escape ends before the P, which is no hex digit.
    for (const char* signature : {"GIF88a", "GIF89b", "gif89a", "PNG89a", "\x89PNG\r\n"})
    {
        EXPECT_FALSE(ParseExact(walker, Join({Screen(signature, 1, 1, 0, 0), Image(0, 0, 1, 1), TRAILER})))
            << signature;
        EXPECT_EQ(walker.FrameCount(), 0);
    }
    EXPECT_FALSE(ParseExact(walker, Bytes{'G', 'I', 'F', '8', '9'}));
    EXPECT_FALSE(ParseExact(walker, Bytes()));
    // Goes to Parse directly, because ParseExact cannot produce a null pointer with a non-zero
    // length.
    EXPECT_FALSE(walker.Parse(nullptr, 20));
}

TEST(GifBlockWalker, ReadsTheLogicalScreen)
{
    CGifBlockWalker walker;
    ASSERT_TRUE(ParseExact(walker, Join({Screen("GIF89a", 0x1234, 0x0201, TABLE_FLAG | 1, 2), ColorTable(4),
                                         Image(0, 0, 1, 1), TRAILER})));
    // The two bytes of each size differ, so swapped bytes or width and height exchanged would fail
    // here.
    EXPECT_EQ(walker.ScreenWidth(), 0x1234);
    EXPECT_EQ(walker.ScreenHeight(), 0x0201);
    // The size is in bytes, not entries: 4 entries of 3 bytes.
    EXPECT_EQ(walker.GlobalColorTableSize(), 12);
    // Entry 2: red 0x12, green 0x42, blue 0x82.
    EXPECT_EQ(walker.BackgroundColor(), 0x824212u);
}

TEST(GifBlockWalker, GlobalTableSizeIsThreeTimesTwoToTheFieldPlusOne)
{
    CGifBlockWalker walker;
    for (int field = 0; field < 8; ++field)
    {
        // Runs from 2 entries for field 0 to 256 for field 7. Background index 1 exists even in
        // the smallest table, so the expected colour 0x814111 (blue 0x81, green 0x41, red 0x11)
        // holds for all eight.
        int entries = 2 << field;
        Bytes gif = Join({Screen("GIF89a", 8, 8, static_cast<BYTE>(TABLE_FLAG | field), 1), ColorTable(entries),
                          Image(1, 2, 3, 4), TRAILER});
        ASSERT_TRUE(ParseExact(walker, gif));
        EXPECT_EQ(walker.GlobalColorTableSize(), 3 * entries) << field;
        EXPECT_EQ(walker.BackgroundColor(), 0x814111u) << field;
        ASSERT_EQ(walker.FrameCount(), 1) << field;
        // The image comes right after the table, so its placement is read correctly only if the
        // walker skipped exactly 3 * entries bytes. A delay of -1 marks a frame without a graphic
        // control extension.
        ExpectFrame(walker, 0, Info(1, 2, 3, 4, -1, 0));
    }
}

TEST(GifBlockWalker, WithoutGlobalTableTheBackgroundIsZero)
{
    CGifBlockWalker walker;
    // The size field is ignored without the flag.
    ASSERT_TRUE(ParseExact(walker, Join({Screen("GIF89a", 5, 6, 0x07, 3), Image(0, 0, 5, 6), TRAILER})));
    EXPECT_EQ(walker.GlobalColorTableSize(), 0);
    EXPECT_EQ(walker.BackgroundColor(), 0u);
    EXPECT_EQ(walker.FrameCount(), 1);
}

TEST(GifBlockWalker, BackgroundIndexBeyondTheTableGivesZero)
{
    CGifBlockWalker walker;
    // Two entries; index 2 would be the first bytes of the image.
    ASSERT_TRUE(ParseExact(walker, Join({Screen("GIF89a", 5, 6, TABLE_FLAG, 2), ColorTable(2), Image(0, 0, 5, 6),
                                         Image(1, 1, 2, 2), TRAILER})));
    EXPECT_EQ(walker.BackgroundColor(), 0u);
    EXPECT_EQ(walker.GlobalColorTableSize(), 6);
    EXPECT_EQ(walker.FrameCount(), 2);
    // The last entry is still reachable.
    ASSERT_TRUE(ParseExact(walker, Join({Screen("GIF89a", 5, 6, TABLE_FLAG, 1), ColorTable(2), TRAILER})));
    EXPECT_EQ(walker.BackgroundColor(), 0x814111u);
}

TEST(GifBlockWalker, OneImageWithoutGraphicControl)
{
    CGifBlockWalker walker;
    Bytes image = Image(3, 4, 20, 10);
    ASSERT_TRUE(ParseExact(walker, Join({SmallScreen(), image, TRAILER})));
    ASSERT_EQ(walker.FrameCount(), 1);
    ExpectFrame(walker, 0, Info(3, 4, 20, 10, -1, 0));
    // With one frame and nothing else in the file, the frame stream is the whole input again.
    EXPECT_EQ(*walker.FrameStream(0), Join({SmallScreen(), image, TRAILER}));
}

TEST(GifBlockWalker, ShortDelaysAreRaisedToTen)
{
    CGifBlockWalker walker;
    ASSERT_TRUE(ParseExact(walker, Join({SmallScreen(), GraphicControl(5, 0), Image(0, 0, 40, 30),
                                         GraphicControl(20, 0), Image(0, 0, 40, 30), Image(0, 0, 40, 30),
                                         GraphicControl(0, 0), Image(0, 0, 40, 30), GraphicControl(10, 0),
                                         Image(0, 0, 40, 30), GraphicControl(0xFFFF, 0), Image(0, 0, 40, 30),
                                         TRAILER})));
    ASSERT_EQ(walker.FrameCount(), 6);
    // 5 and 0 are raised to 10, while 10 and 20 stay. The third image has no graphic control and
    // gets -1 rather than the 20 before it. 0xFFFF has to come back as 65535, so the word must be
    // read as unsigned and not confused with -1.
    const int delays[] = {10, 20, -1, 10, 10, 0xFFFF};
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(walker.FrameInfo(n)->delay, delays[n]) << n;
}

TEST(GifBlockWalker, DisposalIsBitsTwoToFourOfThePackedByte)
{
    CGifBlockWalker walker;
    // 0xE3 is 1110 0011 in binary and leaves just bits 2 to 4 free. Disposal 5 gives 0xE3 | 0x14 =
    // 0xF7, from which the walker must return 5.
    for (int disposal = 0; disposal < 8; ++disposal)
    {
        // Transparency and user input flags and the reserved bits set around it.
        BYTE packed = static_cast<BYTE>(0xE3 | disposal << 2);
        ASSERT_TRUE(ParseExact(walker, Join({SmallScreen(), GraphicControl(30, packed), Image(1, 2, 3, 4), TRAILER})));
        ASSERT_EQ(walker.FrameCount(), 1);
        ExpectFrame(walker, 0, Info(1, 2, 3, 4, 30, disposal));
    }
}

TEST(GifBlockWalker, FrameStreamHoldsTheGraphicControlThroughTheImage)
{
    CGifBlockWalker walker;
    // The comment stands after the graphic control, when the frame has already begun, so it
    // belongs to the frame's bytes. Comments ahead of a frame are dropped, as the next test
    // checks.
    Bytes frame = Join({GraphicControl(50, 2 << 2), Comment("between"), Image(5, 6, 7, 8)});
    ASSERT_TRUE(ParseExact(walker, Join({SmallScreen(), frame, TRAILER})));
    ASSERT_EQ(walker.FrameCount(), 1);
    ExpectFrame(walker, 0, Info(5, 6, 7, 8, 50, 2));
    EXPECT_EQ(*walker.FrameStream(0), Join({SmallScreen(), frame, TRAILER}));
}

TEST(GifBlockWalker, ApplicationAndCommentsBetweenFramesAreLeftOut)
{
    CGifBlockWalker walker;
    // A frame starts at its graphic control or, like second, at the image itself when it has none.
    // Blocks before that point go into neither neighbour's stream. second must also report -1 and
    // 0 instead of taking over the timing and disposal of first.
    Bytes first = Join({GraphicControl(10, 1 << 2), Image(0, 0, 40, 30)});
    Bytes second = Image(10, 10, 5, 5);
    Bytes third = Join({GraphicControl(40, 3 << 2), Image(1, 1, 4, 4)});
    ASSERT_TRUE(ParseExact(walker, Join({SmallScreen(), Application(), Comment("made by hand"), first,
                                         Comment(std::string(600, 'x')), second, Application(), third,
                                         Comment("end"), TRAILER})));
    ASSERT_EQ(walker.FrameCount(), 3);
    EXPECT_EQ(*walker.FrameStream(0), Join({SmallScreen(), first, TRAILER}));
    EXPECT_EQ(*walker.FrameStream(1), Join({SmallScreen(), second, TRAILER}));
    EXPECT_EQ(*walker.FrameStream(2), Join({SmallScreen(), third, TRAILER}));
    ExpectFrame(walker, 0, Info(0, 0, 40, 30, 10, 1));
    ExpectFrame(walker, 1, Info(10, 10, 5, 5, -1, 0));
    ExpectFrame(walker, 2, Info(1, 1, 4, 4, 40, 3));
}

TEST(GifBlockWalker, LocalColorTablesStayWithTheirImage)
{
    CGifBlockWalker walker;
    // 0x40 is the interlace flag, set to show that it does not disturb the table size. Field 2
    // gives 8 entries here and field 7 gives 256 in the next image. A wrong table length would
    // shift the walk and spoil the second frame too.
    Bytes first = Image(0, 0, 8, 8, TABLE_FLAG | 0x40 | 2, ColorTable(8));
    Bytes second = Join({GraphicControl(15, 0), Image(2, 2, 4, 4, TABLE_FLAG | 7, ColorTable(256))});
    ASSERT_TRUE(ParseExact(walker, Join({SmallScreen(), first, second, TRAILER})));
    ASSERT_EQ(walker.FrameCount(), 2);
    EXPECT_EQ(*walker.FrameStream(0), Join({SmallScreen(), first, TRAILER}));
    EXPECT_EQ(*walker.FrameStream(1), Join({SmallScreen(), second, TRAILER}));
    ExpectFrame(walker, 1, Info(2, 2, 4, 4, 15, 0));
}

TEST(GifBlockWalker, PlainTextFramesKeepThePreviousPlacement)
{
    CGifBlockWalker walker;
    // A plain text block counts as a frame but carries no image placement. The first text has no
    // image before it and reports zeros; this one repeats 4, 5, 6, 7 from the image, while delay
    // 25 and disposal 1 come from its own graphic control.
    Bytes text = Join({GraphicControl(25, 1 << 2), PlainText("hello")});
    ASSERT_TRUE(ParseExact(walker, Join({SmallScreen(), PlainText("first"), Image(4, 5, 6, 7), text, TRAILER})));
    ASSERT_EQ(walker.FrameCount(), 3);
    ExpectFrame(walker, 0, Info(0, 0, 0, 0, -1, 0));
    ExpectFrame(walker, 1, Info(4, 5, 6, 7, -1, 0));
    ExpectFrame(walker, 2, Info(4, 5, 6, 7, 25, 1));
    EXPECT_EQ(*walker.FrameStream(2), Join({SmallScreen(), text, TRAILER}));
}

TEST(GifBlockWalker, FirstGraphicControlOfAFrameCounts)
{
    CGifBlockWalker walker;
    // Only the values of the later control, 70 and 3, are ignored. Its bytes, and those of the
    // application block, stay in the frame stream because they lie between the frame's start and
    // its end.
    Bytes frame = Join({GraphicControl(30, 2 << 2), Application(), GraphicControl(70, 3 << 2), Image(0, 0, 2, 2)});
    ASSERT_TRUE(ParseExact(walker, Join({SmallScreen(), frame, TRAILER})));
    ASSERT_EQ(walker.FrameCount(), 1);
    ExpectFrame(walker, 0, Info(0, 0, 2, 2, 30, 2));
    EXPECT_EQ(*walker.FrameStream(0), Join({SmallScreen(), frame, TRAILER}));
}

TEST(GifBlockWalker, TheTrailerEndsTheWalk)
{
    CGifBlockWalker walker;
    ASSERT_TRUE(ParseExact(walker, Join({SmallScreen(), Image(0, 0, 1, 1), TRAILER, Image(0, 0, 2, 2), TRAILER})));
    EXPECT_EQ(walker.FrameCount(), 1);
}

TEST(GifBlockWalker, AnUnknownBlockEndsTheWalk)
{
    CGifBlockWalker walker;
    // The extension is well formed and could be skipped by its chain, yet the walk has to stop at
    // the unknown label. The image after it would raise the count to 2 if the walker went on.
    Bytes unknownExtension = Join({{0x21, 0x02}, Chain("what")});
    ASSERT_TRUE(ParseExact(walker, Join({SmallScreen(), Image(0, 0, 1, 1), unknownExtension, Image(0, 0, 2, 2),
                                         TRAILER})));
    EXPECT_EQ(walker.FrameCount(), 1);
    ASSERT_TRUE(ParseExact(walker, Join({SmallScreen(), Image(0, 0, 1, 1), {0x00}, Image(0, 0, 2, 2), TRAILER})));
    EXPECT_EQ(walker.FrameCount(), 1);
    // Between a graphic control extension and its image.
    ASSERT_TRUE(ParseExact(walker, Join({SmallScreen(), Image(0, 0, 1, 1), GraphicControl(20, 0), unknownExtension,
                                         Image(0, 0, 2, 2), TRAILER})));
    EXPECT_EQ(walker.FrameCount(), 1);
}

TEST(GifBlockWalker, GraphicControlWithoutAnImageIsNoFrame)
{
    CGifBlockWalker walker;
    // The pending graphic control is dropped both when the trailer follows it and, below, when the
    // data simply runs out.
    ASSERT_TRUE(ParseExact(walker, Join({SmallScreen(), Image(0, 0, 1, 1), GraphicControl(20, 0), TRAILER})));
    EXPECT_EQ(walker.FrameCount(), 1);
    ASSERT_TRUE(ParseExact(walker, Join({SmallScreen(), GraphicControl(20, 0), Comment("no image")})));
    EXPECT_EQ(walker.FrameCount(), 0);
}

TEST(GifBlockWalker, MissingTrailerKeepsEveryCompleteFrame)
{
    CGifBlockWalker walker;
    ASSERT_TRUE(ParseExact(walker, Join({SmallScreen(), Image(0, 0, 1, 1), GraphicControl(20, 0), Image(0, 0, 2, 2)})));
    ASSERT_EQ(walker.FrameCount(), 2);
    // The input ended without this byte, so the walker supplies the trailer of a frame stream
    // itself.
    EXPECT_EQ(walker.FrameStream(1)->back(), 0x3B);
}

TEST(GifBlockWalker, ShortLogicalScreenHoldsNothing)
{
    Bytes gif = Join({SmallScreen(), Image(0, 0, 1, 1), TRAILER});
    // Six bytes are enough for the signature, so Parse returns TRUE, but the header is complete
    // only at 13. In between, a partly present width must not be reported either: at size 8 both
    // of its bytes are there and it still reads 0.
    for (size_t size = 6; size < 13; ++size)
    {
        CGifBlockWalker walker;
        ASSERT_TRUE(ParseExact(walker, gif, size)) << size;
        EXPECT_EQ(walker.FrameCount(), 0) << size;
        EXPECT_EQ(walker.ScreenWidth(), 0) << size;
        EXPECT_EQ(walker.ScreenHeight(), 0) << size;
        EXPECT_EQ(walker.GlobalColorTableSize(), 0) << size;
    }
}

TEST(GifBlockWalker, GlobalTableThatDoesNotFitHoldsNothing)
{
    CGifBlockWalker walker;
    // 256 entries announced, 2 given, then an image.
    Bytes gif = Join({Screen("GIF89a", 9, 9, TABLE_FLAG | 7, 1), ColorTable(2), Image(0, 0, 1, 1), TRAILER});
    // Parse still succeeds on the signature alone. The announced 768 bytes exceed what is left,
    // and then the screen size is withheld as well, not just the table.
    ASSERT_TRUE(ParseExact(walker, gif));
    EXPECT_EQ(walker.FrameCount(), 0);
    EXPECT_EQ(walker.ScreenWidth(), 0);
    EXPECT_EQ(walker.GlobalColorTableSize(), 0);
    EXPECT_EQ(walker.BackgroundColor(), 0u);
    // Exactly fitting, with nothing after it.
    ASSERT_TRUE(ParseExact(walker, Join({Screen("GIF89a", 9, 9, TABLE_FLAG | 7, 1), ColorTable(256)})));
    EXPECT_EQ(walker.GlobalColorTableSize(), 768);
    EXPECT_EQ(walker.ScreenWidth(), 9);
    EXPECT_EQ(walker.FrameCount(), 0);
}

TEST(GifBlockWalker, ImageDescriptorCutShort)
{
    CGifBlockWalker walker;
    Bytes first = Image(0, 0, 1, 1);
    Bytes head = Join({SmallScreen(), first});
    // Field 3 gives 16 entries, 48 bytes. The descriptor fills offsets 0 to 9, the table 10 to 57,
    // the code size byte is at 58 and the chain starts at 59. Keeping 10 + 47 bytes therefore
    // loses the last table byte, and 10 + 49 leaves no chain at all.
    Bytes descriptor = Image(1, 2, 3, 4, TABLE_FLAG | 3, ColorTable(16));
    // Cut inside the descriptor, its local table, before the code size byte, and
    // before the chain.
    for (size_t keep : {1u, 9u, 10u, 10u + 47u, 10u + 48u, 10u + 49u})
    {
        Bytes cut(descriptor.begin(), descriptor.begin() + static_cast<std::ptrdiff_t>(keep));
        ASSERT_TRUE(ParseExact(walker, Join({head, cut}))) << keep;
        EXPECT_EQ(walker.FrameCount(), 1) << keep;
        EXPECT_EQ(*walker.FrameStream(0), Join({SmallScreen(), first, TRAILER})) << keep;
    }
}

TEST(GifBlockWalker, SubBlockChainWithoutTerminatorEndsTheWalk)
{
    CGifBlockWalker walker;
    Bytes head = Join({SmallScreen(), Image(0, 0, 1, 1)});
    // A comment whose last sub-block announces more bytes than there are.
    ASSERT_TRUE(ParseExact(walker, Join({head, {0x21, 0xFE, 0x05, 'a', 'b', 'c', 'd', 'e', 0x09, 'x'}})));
    EXPECT_EQ(walker.FrameCount(), 1);
    // An image whose chain stops after a complete sub-block.
    Bytes image = Image(0, 0, 2, 2);
    // Removes the chain's zero terminator. The pixel bytes are complete, but without it the image
    // does not count.
    image.pop_back();
    ASSERT_TRUE(ParseExact(walker, Join({head, image})));
    EXPECT_EQ(walker.FrameCount(), 1);
    // An application extension cut inside its fixed part.
    Bytes application = Application();
    // Leaves the three leading bytes and 6 of the 11 identifier bytes.
    application.resize(9);
    ASSERT_TRUE(ParseExact(walker, Join({head, application})));
    EXPECT_EQ(walker.FrameCount(), 1);
}

// Cut at every length, a file gives the frames that end within the cut, the
// same as in the whole file.
TEST(GifBlockWalker, EveryCutKeepsTheCompleteFrames)
{
    Bytes screen = SmallScreen();
    const Bytes blocks[] = {Application(),
                            Comment("hand"),
                            Join({GraphicControl(10, 1 << 2), Image(0, 0, 40, 30)}),
                            Join({GraphicControl(20, 2 << 2), Comment("x"), Image(1, 2, 3, 4, TABLE_FLAG, ColorTable(2))}),
                            PlainText("text"),
                            Join({GraphicControl(30, 0), Application(), Image(5, 5, 5, 5)}),
                            TRAILER};
    // Runs parallel to blocks, one flag per entry, so a new block needs a flag at the same
    // position. The plain text block counts as a frame.
    const bool isFrame[] = {false, false, true, true, true, true, false};
    Bytes gif = screen;
    // Holds the offset just past each frame, taken after its bytes were appended.
    std::vector<size_t> frameEnds;
    for (size_t i = 0; i < std::size(blocks); ++i)
    {
        gif.insert(gif.end(), blocks[i].begin(), blocks[i].end());
        if (isFrame[i])
            frameEnds.push_back(gif.size());
    }
    CGifBlockWalker whole;
    ASSERT_TRUE(ParseExact(whole, gif));
    ASSERT_EQ(whole.FrameCount(), 4);
    // Starts at 6 because a shorter cut has no full signature and Parse would return FALSE.
    for (size_t size = 6; size <= gif.size(); ++size)
    {
        CGifBlockWalker part;
        ASSERT_TRUE(ParseExact(part, gif, size));
        // Counts the frames whose last byte is inside the cut. The first frame ends at 25 + 19 + 8
        // + 27 = 79, so a cut of 78 bytes expects none and one of 79 expects one, with no trailer
        // needed.
        int expected = 0;
        for (size_t end : frameEnds)
            expected += end <= size ? 1 : 0;
        ASSERT_EQ(part.FrameCount(), expected) << size;
        ExpectSameFrames(part, whole, expected);
    }
}

TEST(GifBlockWalker, ParsingAgainStartsAfresh)
{
    // One walker goes through a full parse, a parse of a file with no table or frames, and a
    // failed parse. After each, nothing of the previous file may remain; the failed one has to
    // clear the width of 3 as well.
    CGifBlockWalker walker;
    ASSERT_TRUE(ParseExact(walker, Join({SmallScreen(), Image(0, 0, 1, 1), Image(0, 0, 1, 1), TRAILER})));
    ASSERT_EQ(walker.FrameCount(), 2);
    ASSERT_TRUE(ParseExact(walker, Join({Screen("GIF87a", 3, 3, 0, 0), TRAILER})));
    EXPECT_EQ(walker.FrameCount(), 0);
    EXPECT_EQ(walker.ScreenWidth(), 3);
    EXPECT_EQ(walker.GlobalColorTableSize(), 0);
    EXPECT_EQ(walker.BackgroundColor(), 0u);
    ASSERT_FALSE(ParseExact(walker, Bytes(20, 'x')));
    EXPECT_EQ(walker.ScreenWidth(), 0);
}

TEST(GifBlockWalker, NoFrameOutsideTheCount)
{
    CGifBlockWalker walker;
    ASSERT_TRUE(ParseExact(walker, Join({SmallScreen(), Image(0, 0, 1, 1), TRAILER})));
    // Indexes below zero and equal to the count both give null, so callers can test the pointer
    // instead of the range.
    EXPECT_EQ(walker.FrameInfo(-1), nullptr);
    EXPECT_EQ(walker.FrameInfo(1), nullptr);
    EXPECT_EQ(walker.FrameStream(1), nullptr);
    EXPECT_NE(walker.FrameStream(0), nullptr);
}

// giflib's sample files, checked against the dumps that giflib's own tools
// made of them: giftext (tests/NAME.dmp) for the screen, the graphic control
// extensions and the image descriptors, gifclrmp (tests/NAME.map) for the
// global colour table.

struct Expectation
{
    int screenWidth = 0;
    int screenHeight = 0;
    // An entry number, not a colour. The test looks it up in globalTable to get the colour the
    // walker should report.
    int backgroundIndex = 0;
    std::vector<GifFrameInfo> frames;
    std::vector<COLORREF> globalTable;
};

Bytes ReadFile(const std::string& path)
{
    // Binary mode keeps line-end translation from changing the data. A file that cannot be opened
    // gives an empty vector, which the first sample test turns into a readable failure.
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string GiflibPath(const std::string& relative)
{
    return std::string(GIFLIB_DIR) + "/" + relative;
}

// giftext's lines: a graphic control block applies to the next image.
void ReadTextDump(const std::string& path, Expectation& expected)
{
    std::ifstream file(path);
    std::string line;
    // Collects control values until an image line uses them. Its default values must match what
    // the walker reports for a frame without a graphic control. The delay is raised to at least 10
    // below, because the dump holds the raw value from the file while the walker reports the
    // raised one.
    GifFrameInfo pending;
    while (std::getline(file, line))
    {
        const char* text = line.c_str();
        int a = 0, b = 0, c = 0, d = 0;
        // Searched for anywhere in the line, since the sscanf patterns match from its start only.
        // The text is 13 characters long, hence the offset used to reach the number.
        const char* background = std::strstr(text, "BackGround = ");
        // sscanf returns how many numbers it converted, so a line counts only if all of them are
        // present. The leading space in the pattern accepts any indentation, tabs included.
        if (std::sscanf(text, " Screen Size - Width = %d, Height = %d", &a, &b) == 2)
        {
            expected.screenWidth = a;
            expected.screenHeight = b;
        }
        else if (background)
            expected.backgroundIndex = std::atoi(background + 13);
        else if (std::sscanf(text, " Disposal Mode: %d", &a) == 1)
            pending.disposal = a;
        else if (std::sscanf(text, " DelayTime: %d", &a) == 1)
            pending.delay = a < 10 ? 10 : a;
        else if (std::sscanf(text, " Image Size - Left = %d, Top = %d, Width = %d, Height = %d", &a, &b, &c, &d) == 4)
        {
            expected.frames.push_back(Info(a, b, c, d, pending.delay, pending.disposal));
            // Without this reset, an image that has no control of its own would inherit the
            // previous image's delay and disposal.
            pending = GifFrameInfo();
        }
    }
}

// gifclrmp's lines: index, red, green, blue.
void ReadColorDump(const std::string& path, Expectation& expected)
{
    std::ifstream file(path);
    // index is read only to step over it; entries are taken in file order. The loop ends at the
    // end of the file or at the first text that is not a number, and a missing file leaves the
    // table empty.
    int index = 0, red = 0, green = 0, blue = 0;
    while (file >> index >> red >> green >> blue)
        expected.globalTable.push_back(static_cast<COLORREF>(red | green << 8 | blue << 16));
}

// The parameter is a file name without folder or extension, from which the tests build the paths
// of the picture and its two dumps.
class GiflibSample : public testing::TestWithParam<const char*>
{
};

TEST_P(GiflibSample, MatchesGiflibsDumps)
{
    std::string name = GetParam();
    Bytes gif = ReadFile(GiflibPath("pic/" + name + ".gif"));
    ASSERT_FALSE(gif.empty()) << "missing " << GiflibPath("pic/" + name + ".gif") << ": run scripts/setup.sh";
    Expectation expected;
    ReadTextDump(GiflibPath("tests/" + name + ".dmp"), expected);
    ReadColorDump(GiflibPath("tests/" + name + ".map"), expected);
    // A missing or unreadable dump gives empty lists, so these two checks stop the test before it
    // compares against nothing.
    ASSERT_FALSE(expected.frames.empty());
    ASSERT_FALSE(expected.globalTable.empty());

    CGifBlockWalker walker;
    ASSERT_TRUE(ParseExact(walker, gif));
    EXPECT_EQ(walker.ScreenWidth(), expected.screenWidth);
    EXPECT_EQ(walker.ScreenHeight(), expected.screenHeight);
    EXPECT_EQ(walker.GlobalColorTableSize(), 3 * static_cast<int>(expected.globalTable.size()));
    // at() throws on an index outside the table, so a bad dump fails the test instead of reading
    // stray memory.
    EXPECT_EQ(walker.BackgroundColor(), expected.globalTable.at(static_cast<size_t>(expected.backgroundIndex)));
    // The dump reader makes frames from image lines only, while the walker also counts plain text
    // blocks. A sample that contains plain text would therefore not match here.
    ASSERT_EQ(walker.FrameCount(), static_cast<int>(expected.frames.size()));
    for (int n = 0; n < walker.FrameCount(); ++n)
        ExpectFrame(walker, n, expected.frames[static_cast<size_t>(n)]);
}

// Each frame stream is a GIF of its own: the file's screen and global table,
// one frame with the same placement and timing, the trailer.
TEST_P(GiflibSample, FrameStreamsAreOneFrameGifs)
{
    Bytes gif = ReadFile(GiflibPath(std::string("pic/") + GetParam() + ".gif"));
    CGifBlockWalker walker;
    ASSERT_TRUE(ParseExact(walker, gif));
    ASSERT_GT(walker.FrameCount(), 0);
    // The part each stream must share with the file: the 13 bytes of signature and screen
    // descriptor plus the global table.
    size_t head = 13 + static_cast<size_t>(walker.GlobalColorTableSize());
    for (int n = 0; n < walker.FrameCount(); ++n)
    {
        const Bytes& stream = *walker.FrameStream(n);
        // Checked before the comparison below, which reads head bytes of stream without knowing
        // its length. It also demands at least one byte between the head and the trailer.
        ASSERT_GT(stream.size(), head + 1);
        EXPECT_TRUE(std::equal(gif.begin(), gif.begin() + static_cast<std::ptrdiff_t>(head), stream.begin())) << n;
        EXPECT_EQ(stream.back(), 0x3B) << n;
        CGifBlockWalker single;
        ASSERT_TRUE(ParseExact(single, stream));
        ASSERT_EQ(single.FrameCount(), 1) << n;
        EXPECT_EQ(Describe(*single.FrameInfo(0)), Describe(*walker.FrameInfo(n))) << n;
        // Walking a frame stream again must give the same stream, so nothing is added or lost on a
        // second pass.
        EXPECT_EQ(*single.FrameStream(0), stream) << n;
    }
}

// Cut short anywhere, a real file gives a leading run of its frames.
TEST_P(GiflibSample, CutsKeepLeadingFrames)
{
    Bytes gif = ReadFile(GiflibPath(std::string("pic/") + GetParam() + ".gif"));
    CGifBlockWalker whole;
    ASSERT_TRUE(ParseExact(whole, gif));
    // Each cut is parsed from scratch and all its frames are compared, so trying every length of a
    // large file would be slow. Files up to 2048 bytes are cut at every length, larger ones at
    // every 97th.
    size_t step = gif.size() <= 2048 ? 1 : 97;
    int previous = 0;
    for (size_t size = 6; size < gif.size(); size += step)
    {
        CGifBlockWalker part;
        ASSERT_TRUE(ParseExact(part, gif, size));
        // This check has to come before ExpectSameFrames, which reads that many frames from whole
        // without testing for null. The next one ensures that more data never yields fewer frames.
        ASSERT_LE(part.FrameCount(), whole.FrameCount()) << size;
        ASSERT_GE(part.FrameCount(), previous) << size;
        ExpectSameFrames(part, whole, part.FrameCount());
        previous = part.FrameCount();
    }
}

// A new sample needs its picture, both dumps and a global colour table, as the tests above assert
// a non-empty one.
INSTANTIATE_TEST_SUITE_P(Giflib, GiflibSample,
                         testing::Values("fire", "gifgrid", "porsche", "solid2", "treescap", "treescap-interlaced",
                                         "welcome2", "x-trans"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             // Test names may hold only letters, digits and underscores, so
                             // treescap-interlaced becomes treescap_interlaced. Names must stay
                             // distinct after the replacement.
                             for (char& ch : name)
                                 ch = ch == '-' ? '_' : ch;
                             return name;
                         });
}
