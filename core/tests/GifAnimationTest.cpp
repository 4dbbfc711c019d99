/*
 * Loads GIF data into CGifAnimation, renders it onto a CDibSurface and compares the pixels with a
 * screen worked out separately. Most input is described as TestImage and TestGif values and turned
 * into bytes by EncodeGif; the rest are giflib's sample pictures with their reference dumps. The
 * bytes reach Load in a GlobalBlock, and Render draws into the surface's DC over a known pattern;
 * ReadSurface then turns the DIB into a top-down Screen for ExpectSameScreen. Load has to come
 * before CreateSurface, which takes its size from the animation, and frames are rendered in order
 * from 0 because they build on what the surface already shows. A last, separate test covers
 * TransparentMaskBlt.
 */
#include "GifAnimation.h"

#include "DibSurface.h"

#include <PixelCanvas.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
typedef std::vector<BYTE> Bytes;
// Colours as a 32-bit DIB holds them, alpha left out: 0xRRGGBB.
typedef std::vector<DWORD> Screen;

// Red is in the high byte here, the reverse of a COLORREF, so these values cannot be handed to GDI
// as they are.
const DWORD RED = 0xFF0000;
const DWORD GREEN = 0x00FF00;
const DWORD BLUE = 0x0000FF;
const DWORD WHITE = 0xFFFFFF;
const DWORD OLIVE = 0x808000;
const DWORD TEAL = 0x008080;
const DWORD PURPLE = 0x800080;
const DWORD GREY = 0x404040;

// ---- A small GIF encoder ----------------------------------------------------

struct TestImage
{
    // Position and size on the GIF's screen, in pixels. The encoder stores each as 16 bits, and
    // Paint does not clip, so the image has to lie within the screen.
    int left;
    int top;
    int width;
    int height;
    std::vector<int> pixels;  // colour indices, top row first
    bool control;             // with a graphic control extension
    // In hundredths of a second. This field and the next two reach the file only when control is
    // set.
    int delay;
    int disposal;
    int transparent;          // -1: none
};

struct TestGif
{
    // The first 6 characters are copied into the file, so it must have at least that many.
    const char* signature;
    int width;
    int height;
    // 0xRRGGBB entries; the encoder fills the table up with black to a power of two.
    std::vector<DWORD> palette;
    // An index into palette, not a colour.
    int background;
    std::vector<TestImage> images;
};

// One colour index all over and no graphic control extension; WithControl adds that.
TestImage Solid(int left, int top, int width, int height, int index)
{
    return {left, top, width, height, std::vector<int>(static_cast<size_t>(width * height), index), false, 0, 0, -1};
}

// Indices 0, 1, 2, ... over the rows, modulo `colours`.
TestImage Counting(int left, int top, int width, int height, int colours, int offset = 0)
{
    // Counting(2, 1, 4, 3, 7, 3) gives the rows 3 4 5 6, 0 1 2 3 and 4 5 6 0: neighbours differ,
    // so a shifted or flipped row shows.
    TestImage image = Solid(left, top, width, height, 0);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = (static_cast<int>(i) + offset) % colours;
    return image;
}

// Works on a copy, so the image passed in keeps its own settings.
TestImage WithControl(TestImage image, int delay, int disposal, int transparent = -1)
{
    image.control = true;
    image.delay = delay;
    image.disposal = disposal;
    image.transparent = transparent;
    return image;
}

// GIF stores 16-bit numbers low byte first: 300 becomes 0x2C 0x01.
void AppendWord(Bytes& bytes, int value)
{
    bytes.push_back(static_cast<BYTE>(value));
    bytes.push_back(static_cast<BYTE>(value >> 8));
}

// The smallest number of bits, at least 1, whose power of two holds that many entries: 8 entries
// give 3, and so do 5.
int TableBits(size_t entries)
{
    int bits = 1;
    while ((size_t(1) << bits) < entries)
        ++bits;
    return bits;
}

// Packs codes of a given bit width into bytes, lowest bits first, as GIF's LZW data needs.
class CodeWriter
{
public:
    void Put(int code, int width)
    {
        // The new code goes above the bits still waiting: after Put(8, 4), Put(1, 4) makes 0x18,
        // which is then a full byte.
        m_pending |= static_cast<unsigned>(code) << m_count;
        for (m_count += width; m_count >= 8; m_count -= 8)
        {
            m_bytes.push_back(static_cast<BYTE>(m_pending));
            m_pending >>= 8;
        }
    }
    Bytes Finish()
    {
        // The last byte is filled up with zero bits. The pending bits are not cleared, so this is
        // to be called once, after the last code.
        if (m_count > 0)
            m_bytes.push_back(static_cast<BYTE>(m_pending));
        return m_bytes;
    }

private:
    Bytes m_bytes;
    unsigned m_pending = 0;
    // How many low bits of m_pending are waiting; below 8 between calls.
    int m_count = 0;
};

// Only literal codes, with a clear code before the decoder's table could
// reach the next code width (even a decoder that widens one code early).
Bytes EncodeLzw(const std::vector<int>& pixels, int minimumCodeSize)
{
    // With a minimum code size of 3, codes 0 to 7 are literals, 8 is clear, 9 is the end and codes
    // are 4 bits wide. Five literals follow each clear. The first adds no table entry, the others
    // fill 10 to 13, so the decoder stays short of entry 15 or 16, where codes would grow to 5
    // bits.
    const int clear = 1 << minimumCodeSize;
    const int width = minimumCodeSize + 1;
    const int literalsPerClear = clear - 3 > 0 ? clear - 3 : 1;
    CodeWriter writer;
    int sinceClear = 0;
    writer.Put(clear, width);
    for (int pixel : pixels)
    {
        if (sinceClear == literalsPerClear)
        {
            writer.Put(clear, width);
            sinceClear = 0;
        }
        writer.Put(pixel, width);
        ++sinceClear;
    }
    // The code after clear marks the end of the image's data.
    writer.Put(clear + 1, width);
    Bytes codes = writer.Finish();

    // The image data starts with the minimum code size, outside the length-prefixed blocks.
    Bytes chain(1, static_cast<BYTE>(minimumCodeSize));
    for (size_t at = 0; at < codes.size(); at += 255)
    {
        // A block's length is a single byte, so 600 bytes of codes are split into 255, 255 and 90.
        size_t length = std::min<size_t>(255, codes.size() - at);
        chain.push_back(static_cast<BYTE>(length));
        chain.insert(chain.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
                     codes.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    // A block of length 0 ends the chain; without it a decoder would take the next structure for
    // more data.
    chain.push_back(0);
    return chain;
}

void AppendImage(Bytes& gif, const TestImage& image, int minimumCodeSize)
{
    if (image.control)
    {
        // Disposal sits in bits 2 to 4 and bit 0 says that a transparent index follows: disposal 3
        // with transparency gives 13.
        const int packed = image.disposal << 2 | (image.transparent >= 0 ? 1 : 0);
        // Extension introducer, graphic control label and the length of the 4 bytes that follow.
        // With the closing 0 the whole extension takes 8 bytes, a number the damaged-file test
        // counts on.
        gif.insert(gif.end(), {0x21, 0xF9, 0x04, static_cast<BYTE>(packed)});
        AppendWord(gif, image.delay);
        gif.push_back(static_cast<BYTE>(image.transparent >= 0 ? image.transparent : 0));
        gif.push_back(0);
    }
    // From this separator to the flags byte the descriptor is 10 bytes long.
    gif.push_back(0x2C);
    AppendWord(gif, image.left);
    AppendWord(gif, image.top);
    AppendWord(gif, image.width);
    AppendWord(gif, image.height);
    // No flags: the image is not interlaced and uses the global palette.
    gif.push_back(0);
    Bytes data = EncodeLzw(image.pixels, minimumCodeSize);
    gif.insert(gif.end(), data.begin(), data.end());
}

// Writes the 13-byte header and screen description, the global palette, the images and the
// trailer. Tests that patch or splice the bytes rely on this layout: with 8 colours the first
// image starts at 13 + 3 * 8 = 37.
Bytes EncodeGif(const TestGif& test)
{
    const int bits = TableBits(test.palette.size());
    Bytes gif(test.signature, test.signature + 6);
    AppendWord(gif, test.width);
    AppendWord(gif, test.height);
    // The high bit announces a global palette and the low three bits hold its size in bits less
    // one: 8 colours give 0x82.
    gif.push_back(static_cast<BYTE>(0x80 | (bits - 1)));
    gif.push_back(static_cast<BYTE>(test.background));
    gif.push_back(0);
    for (int i = 0; i < 1 << bits; ++i)
    {
        // The flags byte can only announce powers of two, so missing entries have to be written as
        // well.
        DWORD colour = static_cast<size_t>(i) < test.palette.size() ? test.palette[static_cast<size_t>(i)] : 0;
        gif.insert(gif.end(), {static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour)});
    }
    for (const TestImage& image : test.images)
        AppendImage(gif, image, bits < 2 ? 2 : bits);
    // The trailer byte that ends the file.
    gif.push_back(0x3B);
    return gif;
}

// The palette of all encoded test files. Paint looks colours up here too, so an index means the
// same in the file and in the expected screen.
const std::vector<DWORD> PALETTE = {RED, GREEN, BLUE, WHITE, OLIVE, TEAL, PURPLE, GREY};

TestGif ScreenOf(int width, int height, std::vector<TestImage> images, int background = 7)
{
    return {"GIF89a", width, height, PALETTE, background, images};
}

// ---- The expected screen, painted the plain way ----------------------------

// A pattern no frame paints, so that untouched pixels show.
DWORD PatternAt(int x, int y)
{
    // Unlike its neighbours for every pixel up to 256 columns: (2, 1) gives 0x102030 + 0x102 =
    // 0x102132.
    return 0x102030 + static_cast<DWORD>(y * 256 + x);
}

Screen PatternScreen(int width, int height)
{
    Screen screen(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            screen[static_cast<size_t>(y * width + x)] = PatternAt(x, y);
    return screen;
}

// Draws the image's visible pixels and nothing else. Delay and disposal are ignored, so a test for
// disposal has to prepare the screen itself.
void Paint(Screen& screen, int screenWidth, const TestImage& image)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            int index = image.pixels[static_cast<size_t>(y * image.width + x)];
            // An image without transparency has -1 here, which no index equals, so all its pixels
            // are painted.
            if (index != image.transparent)
                screen[static_cast<size_t>((image.top + y) * screenWidth + image.left + x)] =
                    PALETTE[static_cast<size_t>(index)];
        }
}

// ---- Files, blocks and surfaces ----------------------------------------------

std::string GiflibPath(const std::string& relative)
{
    // GIFLIB_DIR is a macro holding the path of the giflib sources.
    return std::string(GIFLIB_DIR) + "/" + relative;
}

// A file that cannot be opened gives no bytes and no error; the callers notice through an empty
// result or a failing Load.
Bytes ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// gif2rgb's output: RGB bytes, top row first.
Screen ReadRgbFile(const std::string& path)
{
    Bytes rgb = ReadFile(path);
    Screen screen;
    // Three bytes make one pixel; an incomplete group at the end is dropped.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        screen.push_back(static_cast<DWORD>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]));
    return screen;
}

// giftext's delays, one per image, raised to 10 as the player does; -1
// for an image without a graphic control block.
std::vector<int> ReadDumpDelays(const std::string& path)
{
    std::ifstream file(path);
    std::vector<int> delays;
    std::string line;
    // Holds the delay read from a control block until the image it belongs to turns up.
    int pending = -1;
    while (std::getline(file, line))
    {
        int delay = 0;
        // The leading blank in the format skips any indentation. A delay of 5 is kept as 10, one
        // of 20 as it is.
        if (std::sscanf(line.c_str(), " DelayTime: %d", &delay) == 1)
            pending = delay < 10 ? 10 : delay;
        else if (line.find("Image Size - Left") != std::string::npos)
        {
            delays.push_back(pending);
            // Reset, so that a later image without a control block does not inherit this delay.
            pending = -1;
        }
    }
    return delays;
}

// A movable global block holding a copy of the bytes (at least one byte, so
// that even an empty file has a block to look at afterwards).
class GlobalBlock
{
public:
    explicit GlobalBlock(const Bytes& bytes) : m_bytes(bytes)
    {
        m_handle = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
        // The handle of a movable block is not an address; the memory can be reached only while it
        // is locked.
        void* data = GlobalLock(m_handle);
        // An empty vector may have a null data pointer, which memcpy must not be given.
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
        GlobalUnlock(m_handle);
    }
    // The test keeps ownership of the block, so Load and Free of the animation must not release
    // it.
    ~GlobalBlock() { GlobalFree(m_handle); }
    // A copy would free the same handle a second time.
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;

    HGLOBAL Handle() const { return m_handle; }
    // The number of bytes in the file, so 0 for an empty one although its block has a byte.
    int Size() const { return static_cast<int>(m_bytes.size()); }

    // Still allocated, still holding the bytes.
    bool IsIntact() const
    {
        // GlobalSize gives 0 for an invalid handle and may report more than was asked for, hence
        // no test for equality.
        if (GlobalSize(m_handle) < m_bytes.size())
            return false;
        const void* data = GlobalLock(m_handle);
        bool same = data && std::memcmp(data, m_bytes.data(), m_bytes.size()) == 0;
        if (data)
            GlobalUnlock(m_handle);
        return same;
    }

private:
    Bytes m_bytes;
    HGLOBAL m_handle;
};

std::string Describe(DWORD colour)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%06lX", static_cast<unsigned long>(colour));
    return text;
}

void ExpectSameScreen(const Screen& actual, const Screen& expected, int width)
{
    // Guards the indexing below. It leaves this function only; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    size_t differences = 0;
    size_t first = 0;
    // Runs from the end to the start, so first ends up as the lowest differing index, the one
    // nearest the top left.
    for (size_t i = actual.size(); i-- > 0;)
        if (actual[i] != expected[i])
        {
            ++differences;
            first = i;
        }
    // The index is turned back into a position: 19 at width 8 is x 3, y 2. The message is put
    // together only on failure, so two empty screens never reach expected[first].
    EXPECT_EQ(differences, 0u) << "first at x " << first % static_cast<size_t>(width) << " y "
                               << first / static_cast<size_t>(width) << ": expected "
                               << Describe(expected[first]) << ", got " << Describe(actual[first]);
}

// One animation, one surface and the blocks loaded so far; a new set for each test.
class GifAnimationTest : public testing::Test
{
protected:
    int Load(const Bytes& bytes)
    {
        // Earlier blocks stay allocated when another file is loaded; they are freed when the test
        // ends.
        m_blocks.emplace_back(new GlobalBlock(bytes));
        return m_animation.Load(m_blocks.back()->Handle(), m_blocks.back()->Size());
    }

    int Load(const TestGif& gif) { return Load(EncodeGif(gif)); }

    // A surface of the screen's size showing PatternScreen.
    void CreateSurface()
    {
        // Needs a loaded animation for the size and a surface not yet created: Create refuses a
        // second call, so a test that loops has to free the surface first.
        ASSERT_TRUE(m_surface.Create(NULL, m_animation.GetScreenWidth(), m_animation.GetScreenHeight()));
        WriteSurface(PatternScreen(m_surface.GetWidth(), m_surface.GetHeight()));
    }

    void WriteSurface(const Screen& screen)
    {
        // Drawing that GDI still holds back could otherwise land on top of the pixels written
        // here.
        GdiFlush();
        const int width = m_surface.GetWidth();
        const int height = m_surface.GetHeight();
        // The DIB is bottom-up: at height 6, screen row 0 goes to DIB row 5.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                m_surface.GetPixels()[(height - 1 - y) * width + x] = screen[static_cast<size_t>(y * width + x)];
    }

    // Top row first, whatever the DIB's alpha says.
    Screen ReadSurface() const
    {
        // Lets pending drawing reach the memory before it is read.
        GdiFlush();
        const int width = m_surface.GetWidth();
        const int height = m_surface.GetHeight();
        Screen screen(static_cast<size_t>(width * height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                screen[static_cast<size_t>(y * width + x)] =
                    m_surface.GetPixels()[(height - 1 - y) * width + x] & 0xFFFFFF;
        return screen;
    }

    void RenderFrame(int n)
    {
        // SelectFrame(0) means the next frame, so frame 0 cannot be selected by number; it has to
        // be current already, as it is after Load.
        if (n > 0)
            m_animation.SelectFrame(n);
        ASSERT_EQ(m_animation.GetCurrentFrame(), n);
        m_animation.Render(m_surface.GetMemoryDC());
    }

    // Declared first and so destroyed last: the blocks outlive the animation that was loaded from
    // them.
    std::vector<std::unique_ptr<GlobalBlock>> m_blocks;
    CGifAnimation m_animation;
    CDibSurface m_surface;
};

// ---- Load ------------------------------------------------------------------

struct LoadCase
{
    const char* name;
    Bytes bytes;
    // What Load returns: 1 with frames, 0 for data that is not a GIF, -1 for a GIF without a
    // usable picture.
    int answer;
    int frames;
};

TEST_F(GifAnimationTest, LoadAnswersAndLeavesTheBlockAlone)
{
    TestGif gif87 = ScreenOf(4, 4, {Solid(0, 0, 4, 4, 1)});
    gif87.signature = "GIF87a";
    TestGif gif88 = gif87;
    gif88.signature = "GIF88a";
    // A 4 by 4 screen without a palette, followed at once by the trailer: recognised as a GIF, yet
    // with nothing to show.
    const Bytes emptyScreen = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0, 0, 0, 0x3B};
    const LoadCase cases[] = {
        {"GIF89a, one image", EncodeGif(ScreenOf(4, 4, {Solid(0, 0, 4, 4, 1)})), 1, 1},
        {"GIF89a, two images", EncodeGif(ScreenOf(4, 4, {Solid(0, 0, 4, 4, 1), Solid(1, 1, 2, 2, 2)})), 1, 2},
        {"GIF87a", EncodeGif(gif87), 1, 1},
        {"GIF88a", EncodeGif(gif88), 0, 0},
        {"GIF alone", Bytes{'G', 'I', 'F'}, 0, 0},
        {"PNG header", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0, 0, 0}, 0, 0},
        {"empty", Bytes(), 0, 0},
        {"screen and trailer only", emptyScreen, -1, 0},
    };
    for (const LoadCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Block and animation are new for each case, so no case depends on the one before.
        GlobalBlock block(test.bytes);
        CGifAnimation animation;
        EXPECT_EQ(animation.Load(block.Handle(), block.Size()), test.answer);
        EXPECT_EQ(animation.GetFrameCount(), test.frames);
        // Checked after Load and again after Free, since either could have released or changed the
        // caller's block.
        EXPECT_TRUE(block.IsIntact());
        animation.Free();
        EXPECT_TRUE(block.IsIntact());
    }
}

TEST_F(GifAnimationTest, NotAGifKeepsNothing)
{
    // A good file first, so that the zeros below show that a failed Load also drops what was
    // there.
    ASSERT_EQ(Load(ScreenOf(6, 5, {Solid(0, 0, 6, 5, 1), Solid(0, 0, 6, 5, 2)})), 1);
    EXPECT_EQ(Load(Bytes(40, 'x')), 0);
    EXPECT_EQ(m_animation.GetFrameCount(), 0);
    EXPECT_EQ(m_animation.GetScreenWidth(), 0);
    EXPECT_EQ(m_animation.GetScreenHeight(), 0);
}

TEST_F(GifAnimationTest, LoadingAgainStartsFromEmpty)
{
    ASSERT_EQ(Load(ScreenOf(6, 5, {Solid(0, 0, 6, 5, 1), Solid(0, 0, 6, 5, 2), Solid(0, 0, 6, 5, 3)})), 1);
    // Frame 2 would be out of range in the one-frame file loaded next if the selection were kept.
    m_animation.SelectFrame(2);
    ASSERT_EQ(Load(ScreenOf(3, 2, {WithControl(Solid(0, 0, 3, 2, 1), 40, 0)})), 1);
    EXPECT_EQ(m_animation.GetFrameCount(), 1);
    EXPECT_EQ(m_animation.GetCurrentFrame(), 0);
    EXPECT_EQ(m_animation.GetScreenWidth(), 3);
    EXPECT_EQ(m_animation.GetScreenHeight(), 2);
}

TEST_F(GifAnimationTest, PicturesTheLoaderRefusesGiveMinusOne)
{
    // An LZW code size of 15 is beyond any decoder.
    Bytes gif = EncodeGif(ScreenOf(4, 4, {Solid(0, 0, 4, 4, 1)}));
    // 13 bytes of header, 24 of palette and the 10-byte descriptor put the code size at offset 47;
    // Solid writes no control extension in between.
    const size_t codeSizeAt = 13 + 3 * 8 + 10;
    gif[codeSizeAt] = 15;
    // The signature is fine, so the answer is -1 and not 0.
    EXPECT_EQ(Load(gif), -1);
    EXPECT_EQ(m_animation.GetFrameCount(), 0);
    EXPECT_EQ(m_animation.GetScreenWidth(), 0);
}

TEST_F(GifAnimationTest, FramesTheLoaderRefusesAreLeftOut)
{
    // A plain text frame between two images: the loader draws no text.
    Bytes gif = EncodeGif(ScreenOf(6, 4, {WithControl(Solid(0, 0, 6, 4, 1), 30, 0)}));
    // Takes the trailer off, so that more blocks can follow.
    gif.pop_back();
    // A plain text extension: introducer and label, 12 bytes of layout, the 2-byte block "hi" and
    // the closing 0.
    const Bytes plainText = {0x21, 0x01, 0x0C, 0, 0, 0, 0, 6, 0, 4, 0, 6, 4, 1, 0, 2, 'h', 'i', 0};
    gif.insert(gif.end(), plainText.begin(), plainText.end());
    Bytes last = EncodeGif(ScreenOf(6, 4, {WithControl(Solid(1, 1, 2, 2, 2), 50, 0)}));
    // Leaves out the second file's header and palette, 37 bytes, and keeps its control extension,
    // image and trailer.
    gif.insert(gif.end(), last.begin() + 13 + 3 * 8, last.end());
    ASSERT_EQ(Load(gif), 1);
    ASSERT_EQ(m_animation.GetFrameCount(), 2);
    // The two delays tell which frames were kept: those before and after the text.
    EXPECT_EQ(m_animation.GetFrameDelay(0), 30);
    EXPECT_EQ(m_animation.GetFrameDelay(1), 50);
}

// Cut inside its third frame, a file keeps the two frames before.
TEST_F(GifAnimationTest, DamagedFileKeepsTheCompleteFrames)
{
    const TestImage first = WithControl(Counting(0, 0, 8, 6, 7), 20, 1);
    const TestImage second = WithControl(Counting(2, 1, 4, 3, 7, 3), 30, 1);
    const TestImage third = WithControl(Solid(0, 0, 8, 6, 3), 40, 1);
    // Encoded only for its length. Less the trailer it is the offset of the third frame; 8 bytes
    // of control, 10 of descriptor and 4 of image data further on, the file is cut.
    Bytes twoFrames = EncodeGif(ScreenOf(8, 6, {first, second}));
    Bytes gif = EncodeGif(ScreenOf(8, 6, {first, second, third, Solid(0, 0, 8, 6, 4)}));
    // Past the third frame's descriptor, inside its data.
    gif.resize(twoFrames.size() - 1 + 8 + 10 + 4);

    // The damage does not make the load fail as long as whole frames come before it.
    ASSERT_EQ(Load(gif), 1);
    ASSERT_EQ(m_animation.GetFrameCount(), 2);
    EXPECT_EQ(m_animation.GetFrameDelay(0), 20);
    EXPECT_EQ(m_animation.GetFrameDelay(1), 30);
    CreateSurface();
    RenderFrame(0);
    RenderFrame(1);
    Screen expected = PatternScreen(8, 6);
    Paint(expected, 8, first);
    Paint(expected, 8, second);
    ExpectSameScreen(ReadSurface(), expected, 8);
}

// ---- Pixels against giflib's references --------------------------------------

class GiflibStill : public GifAnimationTest, public testing::WithParamInterface<const char*>
{
};

// Each name stands for a one-image file in pic and the raw RGB picture of it in tests.
TEST_P(GiflibStill, MatchesGif2rgb)
{
    const std::string name = GetParam();
    Bytes gif = ReadFile(GiflibPath("pic/" + name + ".gif"));
    // A missing file reads as empty; this stops the test with a hint instead of a puzzling result
    // from Load.
    ASSERT_FALSE(gif.empty()) << "missing " << GiflibPath("pic/" + name + ".gif") << ": run scripts/setup.sh";
    ASSERT_EQ(Load(gif), 1);
    ASSERT_EQ(m_animation.GetFrameCount(), 1);
    EXPECT_EQ(m_animation.GetFrameDelay(0), 0);
    CreateSurface();
    m_animation.Render(m_surface.GetMemoryDC());
    ExpectSameScreen(ReadSurface(), ReadRgbFile(GiflibPath("tests/" + name + ".rgb")), m_surface.GetWidth());
}

INSTANTIATE_TEST_SUITE_P(GifAnimation, GiflibStill,
                         testing::Values("porsche", "solid2", "treescap", "treescap-interlaced", "gifgrid"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // treescap-interlaced becomes treescap_interlaced.
                             std::string name = info.param;
                             for (char& ch : name)
                                 ch = ch == '-' ? '_' : ch;
                             return name;
                         });

TEST_F(GifAnimationTest, FireDrawnFrameByFrameMatchesGif2rgb)
{
    ASSERT_EQ(Load(ReadFile(GiflibPath("pic/fire.gif"))), 1);
    ASSERT_EQ(m_animation.GetFrameCount(), 33);
    CreateSurface();
    // All frames go onto one surface in order; only the screen after the last one is compared.
    for (int n = 0; n < m_animation.GetFrameCount(); ++n)
        RenderFrame(n);
    ExpectSameScreen(ReadSurface(), ReadRgbFile(GiflibPath("tests/fire.rgb")), m_surface.GetWidth());
}

TEST_F(GifAnimationTest, FrameCountsAndDelaysMatchGiftext)
{
    for (const char* name : {"fire", "welcome2"})
    {
        SCOPED_TRACE(name);
        const std::vector<int> delays = ReadDumpDelays(GiflibPath(std::string("tests/") + name + ".dmp"));
        // A missing dump reads as no delays at all. More than one image is needed too, because a
        // single image reports a delay of 0 whatever its file says.
        ASSERT_GT(delays.size(), 1u);
        ASSERT_EQ(Load(ReadFile(GiflibPath(std::string("pic/") + name + ".gif"))), 1);
        ASSERT_EQ(m_animation.GetFrameCount(), static_cast<int>(delays.size()));
        for (int n = 0; n < m_animation.GetFrameCount(); ++n)
            EXPECT_EQ(m_animation.GetFrameDelay(n), delays[static_cast<size_t>(n)]) << "frame " << n;
    }
}

// ---- Placement, transparency and disposal -------------------------------------

struct PlacementCase
{
    const char* name;
    int left;
    int top;
    int width;
    int height;
};

TEST_F(GifAnimationTest, FrameLandsAtItsOffsetInItsOwnSize)
{
    // The far corner case ends exactly at the edge: 5 + 3 = 8 and 4 + 2 = 6.
    const PlacementCase cases[] = {
        {"at the corner", 0, 0, 3, 2},
        {"inside", 2, 1, 3, 2},
        {"against the far corner", 5, 4, 3, 2},
        {"one column", 4, 0, 1, 6},
        {"whole screen", 0, 0, 8, 6},
    };
    for (const PlacementCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // The base has index 5 and the frame uses 0 to 4, so every frame pixel stands out from the
        // base.
        const TestImage base = Solid(0, 0, 8, 6, 5);
        const TestImage frame = Counting(test.left, test.top, test.width, test.height, 5);
        ASSERT_EQ(Load(ScreenOf(8, 6, {base, frame})), 1);
        // The surface of the previous case must go first, or Create would refuse.
        m_surface.Free();
        CreateSurface();
        RenderFrame(0);
        RenderFrame(1);
        Screen expected = PatternScreen(8, 6);
        Paint(expected, 8, base);
        Paint(expected, 8, frame);
        ExpectSameScreen(ReadSurface(), expected, 8);
    }
}

TEST_F(GifAnimationTest, TransparentPixelsLeaveWhatWasThere)
{
    const TestImage base = Counting(0, 0, 8, 6, 8);
    // Index 2 is transparent: a third of the frame shows the base.
    const TestImage frame = WithControl(Counting(1, 1, 6, 4, 3, 1), 10, 1, 2);
    // The fifth pixel of the frame's first row has index 2 and lands at (5, 1); there the base's
    // index 5, TEAL, has to remain.
    ASSERT_EQ(Load(ScreenOf(8, 6, {base, frame})), 1);
    CreateSurface();
    RenderFrame(0);
    RenderFrame(1);
    Screen expected = PatternScreen(8, 6);
    Paint(expected, 8, base);
    Paint(expected, 8, frame);
    ExpectSameScreen(ReadSurface(), expected, 8);
}

TEST_F(GifAnimationTest, TransparentFirstFrameShowsTheSurface)
{
    // Index 0 falls on columns 0 and 4 of every row, where the pattern must still be seen.
    const TestImage first = WithControl(Counting(0, 0, 8, 6, 4), 10, 1, 0);
    // The tiny second image makes this a file of several frames; a single image is a case of its
    // own.
    ASSERT_EQ(Load(ScreenOf(8, 6, {first, Solid(0, 0, 1, 1, 1)})), 1);
    CreateSurface();
    RenderFrame(0);
    Screen expected = PatternScreen(8, 6);
    Paint(expected, 8, first);
    ExpectSameScreen(ReadSurface(), expected, 8);
}

// Disposal 2 fills the whole screen with the background colour before its
// frame is drawn.
TEST_F(GifAnimationTest, DisposalTwoClearsToTheBackgroundFirst)
{
    // The base uses indices 0 to 5 only, so a pixel of colour 6 can come only from the clearing.
    const int background = 6;
    const TestImage base = Counting(0, 0, 8, 6, 6);
    const TestImage cleared = WithControl(Counting(3, 2, 2, 3, 3), 10, 2, 1);
    ASSERT_EQ(Load(ScreenOf(8, 6, {base, cleared}, background)), 1);
    CreateSurface();
    RenderFrame(0);
    RenderFrame(1);
    // 8 * 6 pixels of background: the base is gone even outside the cleared frame, and that
    // frame's transparent pixels show the background too.
    Screen expected(48, PALETTE[background]);
    Paint(expected, 8, cleared);
    ExpectSameScreen(ReadSurface(), expected, 8);
}

// Disposal 3 puts back what its frame was drawn over before the next frame.
TEST_F(GifAnimationTest, DisposalThreeRestoresTheCanvasForTheNextFrame)
{
    const TestImage base = Counting(0, 0, 8, 6, 8);
    // Overlaps neither of the two later frames completely, so leftovers of it would be seen.
    const TestImage temporary = WithControl(Solid(1, 1, 4, 4, 3), 10, 3);
    const TestImage next = WithControl(Solid(5, 0, 3, 2, 4), 10, 1);
    const TestImage after = WithControl(Solid(0, 4, 2, 2, 5), 10, 0);
    ASSERT_EQ(Load(ScreenOf(8, 6, {base, temporary, next, after})), 1);
    CreateSurface();
    Screen expected = PatternScreen(8, 6);
    Paint(expected, 8, base);
    RenderFrame(0);
    RenderFrame(1);
    // A copy, so that expected goes on without the temporary frame.
    Screen withTemporary = expected;
    Paint(withTemporary, 8, temporary);
    ExpectSameScreen(ReadSurface(), withTemporary, 8);

    // Rendering this frame first undoes frame 1 and then draws on the restored canvas.
    RenderFrame(2);
    Paint(expected, 8, next);
    ExpectSameScreen(ReadSurface(), expected, 8);
    // The canvas was put back once only.
    RenderFrame(3);
    // The frames at (5, 0) and (0, 4) do not overlap, so if the canvas were put back again here,
    // the earlier one would be missing.
    Paint(expected, 8, after);
    ExpectSameScreen(ReadSurface(), expected, 8);
}

TEST_F(GifAnimationTest, SingleImageFillsTheScreenWithNoDelay)
{
    // The control extension asks for a delay of 50, but a single image has nothing to wait for and
    // reports 0.
    const TestImage only = WithControl(Counting(0, 0, 7, 5, 8), 50, 2);
    ASSERT_EQ(Load(ScreenOf(7, 5, {only})), 1);
    ASSERT_EQ(m_animation.GetFrameCount(), 1);
    EXPECT_EQ(m_animation.GetFrameDelay(0), 0);
    EXPECT_EQ(m_animation.GetFrameDelay(-1), 0);
    CreateSurface();
    m_animation.Render(m_surface.GetMemoryDC());
    Screen expected = PatternScreen(7, 5);
    Paint(expected, 7, only);
    ExpectSameScreen(ReadSurface(), expected, 7);
}

TEST_F(GifAnimationTest, RenderWithoutFramesDrawsNothing)
{
    ASSERT_EQ(Load(ScreenOf(4, 3, {Solid(0, 0, 4, 3, 1), Solid(0, 0, 4, 3, 2)})), 1);
    CreateSurface();
    // Only after CreateSurface, which needs the screen size that Free resets to 0.
    m_animation.Free();
    m_animation.Render(m_surface.GetMemoryDC());
    ExpectSameScreen(ReadSurface(), PatternScreen(4, 3), 4);
    EXPECT_EQ(m_animation.GetFrameCount(), 0);
    EXPECT_EQ(m_animation.GetCurrentFrame(), 0);
    EXPECT_EQ(m_animation.GetScreenWidth(), 0);
    EXPECT_EQ(m_animation.GetScreenHeight(), 0);
}

// ---- Frame selection and delays ----------------------------------------------

TEST_F(GifAnimationTest, DelaysComeFromTheGraphicControl)
{
    ASSERT_EQ(Load(ScreenOf(4, 4, {WithControl(Solid(0, 0, 4, 4, 1), 5, 0), WithControl(Solid(0, 0, 4, 4, 2), 20, 0),
                                   Solid(0, 0, 4, 4, 3)})),
              1);
    ASSERT_EQ(m_animation.GetFrameCount(), 3);
    // 5 is raised to the minimum of 10, 20 stays, and the image without a control extension gives
    // -1.
    const int delays[] = {10, 20, -1};
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(m_animation.GetFrameDelay(n), delays[n]) << "frame " << n;
}

TEST_F(GifAnimationTest, SelectFrameWrapsAndZeroMeansNext)
{
    // Without frames the selection stays at 0 instead of wrapping by a count of 0.
    m_animation.SelectFrame(2);
    EXPECT_EQ(m_animation.GetCurrentFrame(), 0) << "no frames";
    std::vector<TestImage> images;
    for (int n = 0; n < 4; ++n)
        images.push_back(Solid(0, 0, 4, 4, n));
    ASSERT_EQ(Load(ScreenOf(4, 4, images)), 1);
    ASSERT_EQ(m_animation.GetFrameCount(), 4);
    struct
    {
        int select;
        int current;
    } const steps[] = {{3, 3}, {0, 0}, {6, 2}, {-4, 3}, {-1, 0}, {4, 0}, {1, 1}, {0, 2}};
    // The steps build on each other. From 3, 0 goes on to 0; 6 is 6 % 4 = 2; the negative values
    // move on by one like 0 does, from 2 to 3 and from 3 to 0; 4 is 4 % 4 = 0 and does not mean
    // next.
    for (const auto& step : steps)
    {
        m_animation.SelectFrame(step.select);
        EXPECT_EQ(m_animation.GetCurrentFrame(), step.current) << "SelectFrame(" << step.select << ")";
    }
}

TEST_F(GifAnimationTest, FrameDelaysByIndexOrCurrent)
{
    // With no frames there is no current one either, so -1 finds nothing.
    EXPECT_EQ(m_animation.GetFrameDelay(-1), 0);
    EXPECT_EQ(m_animation.GetFrameDelay(0), 0);
    EXPECT_EQ(m_animation.SetFrameDelay(-1, 5), 0);
    EXPECT_EQ(m_animation.SetFrameDelay(0, 5), 0);

    ASSERT_EQ(Load(ScreenOf(4, 4, {WithControl(Solid(0, 0, 4, 4, 1), 30, 0), WithControl(Solid(0, 0, 4, 4, 2), 20, 0),
                                   Solid(0, 0, 4, 4, 3)})),
              1);
    m_animation.SelectFrame(1);
    // As an index, -1 stands for the current frame, here 1.
    EXPECT_EQ(m_animation.GetFrameDelay(-1), 20);
    // As an answer, -1 means a frame without a control extension, while 0 below means that there
    // is no such frame.
    EXPECT_EQ(m_animation.GetFrameDelay(2), -1);
    EXPECT_EQ(m_animation.GetFrameDelay(3), 0);
    EXPECT_EQ(m_animation.SetFrameDelay(3, 7), 0);
    // Set through the current frame and read back by its number, to show that both reach the same
    // entry.
    EXPECT_EQ(m_animation.SetFrameDelay(-1, 77), 1);
    EXPECT_EQ(m_animation.GetFrameDelay(1), 77);
    EXPECT_EQ(m_animation.SetFrameDelay(0, 33), 1);
    EXPECT_EQ(m_animation.GetFrameDelay(0), 33);
    // Setting the other delays must not touch this one.
    EXPECT_EQ(m_animation.GetFrameDelay(2), -1);
}
}

// ---- The transparency-mask blit ----------------------------------------------

namespace
{
TEST(TransparentMaskBlt, LeavesTheTransparentColourOutAndCopiesTheRest)
{
    const COLORREF key = RGB(255, 0, 255);
    CPixelCanvas source(4, 2);
    // The key stands among ordinary colours, with white and black in the second row. The last
    // colour here is replaced further down by one that almost matches the key.
    const COLORREF row0[4] = {RGB(200, 10, 10), key, RGB(10, 10, 200), RGB(1, 2, 3)};
    const COLORREF row1[4] = {key, RGB(255, 255, 255), key, RGB(0, 0, 0)};
    for (int x = 0; x < 4; ++x)
    {
        source.Set(x, 0, row0[x]);
        source.Set(x, 1, row1[x]);
    }
    // Colours one below the key in a channel are not the key.
    source.Set(3, 0, RGB(254, 0, 255));

    struct Case
    {
        const char* name;
        // x and y are in the target, sourceX and sourceY in the source; the size holds for both,
        // as nothing is scaled.
        int x, y, width, height, sourceX, sourceY;
    } cases[] = {
        {"the whole source at the corner", 0, 0, 4, 2, 0, 0},
        {"a part of it, placed inside", 2, 1, 3, 1, 1, 0},
    };
    // Does not occur in the source, so a pixel left alone cannot be mistaken for a copied one.
    const COLORREF background = RGB(0, 128, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Larger than the source, so drawing outside the given rectangle would show.
        CPixelCanvas target(6, 3);
        target.Fill(background);
        ASSERT_TRUE(TransparentMaskBlt(target.Dc(), c.x, c.y, c.width, c.height, source.Dc(), c.sourceX, c.sourceY,
                                       key));
        for (int y = 0; y < 3; ++y)
        {
            for (int x = 0; x < 6; ++x)
            {
                COLORREF expected = background;
                // Maps a target pixel back to the source: in the second case (3, 1) comes from (2,
                // 0), the blue pixel, and (2, 1) from (1, 0), which is the key and leaves the
                // background.
                const int sx = x - c.x + c.sourceX;
                const int sy = y - c.y + c.sourceY;
                // The bounds are tested before At is called, because outside the rectangle sx and
                // sy can lie beyond the source.
                if (x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height && source.At(sx, sy) != key)
                    expected = source.At(sx, sy);
                EXPECT_EQ(expected, target.At(x, y)) << "at " << x << "," << y;
            }
        }
    }
    CPixelCanvas target(2, 2);
    // A width of 0 is reported as failure, not as a copy of nothing that succeeded.
    EXPECT_FALSE(TransparentMaskBlt(target.Dc(), 0, 0, 0, 2, source.Dc(), 0, 0, key)) << "nothing to copy";
}
}
