/*
 * Checks the image object through the public factory: loading, drawing, rotating, changing pixels,
 * copying and saving. The fixture creates and releases the images, a test runs an operation on a
 * picture with known pixels, and HasPixels compares the image's buffer with values from another
 * decoder or from a formula. Image buffers hold the bottom row first, while Picture and CCanvas
 * hold the top row first, so expectations often turn rows over with height - 1 - y. Pixels are
 * 0xAARRGGBB, but the colour key of a draw is a COLORREF with red in the low byte.
 */
#include <WispUI.h>

#include <wincodec.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using wisp_ui::ImageDrawParams;
using wisp_ui::IWispImage;
using wisp_ui::IWispUI;

namespace
{
typedef std::vector<BYTE> Bytes;
typedef std::vector<DWORD> Pixels;

// The three folders are macros that the build defines; the source names no path of its own.
const std::string kPngSuite = PNGSUITE_DIR;
const std::string kJpegImages = JPEG_TESTIMAGES_DIR;
const std::string kGiflib = GIFLIB_DIR;

const DWORD kBackground = 0xFF0000FF;   // opaque blue

// ---- Files ------------------------------------------------------------------

Bytes ReadBytes(const std::string& path)
{
    // Binary mode keeps Windows from changing line ends inside picture data. A file that cannot be
    // opened gives an empty result, so callers check the size.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Asks for attributes without opening the file; a folder of that name counts as existing too.
BOOL FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Test cases run side by side: every one gets names of its own.
std::string UniqueName(const std::string& suffix)
{
    // The names come from the running test, so this works only inside one. Parameterised tests
    // have slashes in their names, which would turn into folders, hence the replacement. Example:
    // wisp_image_WispImageTest_SaveOfAnUnknownTypeFails.picture.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("wisp_image_") + info->test_suite_name() + "_" + info->name() + suffix;
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

std::string TempFolder()
{
    // The path from GetTempPath ends with a backslash, so callers append a name to it directly.
    char folder[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, folder);
    return folder;
}

std::string TempPath(const std::string& suffix)
{
    return TempFolder() + UniqueName(suffix);
}

std::string PngSuitePath(const char* name)
{
    return kPngSuite + "/" + name;
}

// ---- Reference decoders -------------------------------------------------------

// Straight BGRA pixels, top row first.
struct Picture
{
    // A width of 0 is how both decoders report failure, since they set the size only when the
    // pixels are there or sure to follow.
    int width = 0;
    int height = 0;
    Pixels pixels;

    DWORD At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Takes the pointer by reference to clear it, and accepts null, so DecodeWithWic can release
// everything no matter how far it came.
template <class T>
void ReleaseCom(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// Windows' own imaging codecs read the file.
Picture DecodeWithWic(const std::string& path)
{
    Picture picture;
    IWICImagingFactory* factory = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICBitmapSource* converted = nullptr;
    // Widens byte by byte, which is right for ASCII paths only.
    const std::wstring widePath(path.begin(), path.end());
    UINT width = 0;
    UINT height = 0;
    // The chain stops at the first call that fails, and the pointers it has not reached stay null.
    // COM has to be initialised on this thread, which the fixture's SetUp does.
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<void**>(&factory)))
        && SUCCEEDED(factory->CreateDecoderFromFilename(widePath.c_str(), nullptr, GENERIC_READ,
                                                        WICDecodeMetadataCacheOnDemand, &decoder))
        && SUCCEEDED(decoder->GetFrame(0, &frame))
        && SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame, &converted))
        && SUCCEEDED(converted->GetSize(&width, &height)))
    {
        // At 32 bits a row needs no padding, so the stride is width * 4 and the rows follow each
        // other without gaps.
        Pixels pixels(size_t(width) * height);
        if (SUCCEEDED(converted->CopyPixels(nullptr, width * 4, UINT(pixels.size() * 4),
                                            reinterpret_cast<BYTE*>(pixels.data()))))
        {
            picture.width = int(width);
            picture.height = int(height);
            picture.pixels.swap(pixels);
        }
    }
    // Released in the reverse order of creation, on success and failure alike.
    ReleaseCom(converted);
    ReleaseCom(frame);
    ReleaseCom(decoder);
    ReleaseCom(factory);
    return picture;
}

// A binary PPM as djpeg writes it: P6, width, height, 255, then RGB.
Picture ReadPpm(const std::string& path)
{
    const Bytes bytes = ReadBytes(path);
    size_t at = 0;
    // Skips white space, then takes bytes up to the next white space. At the end of the data it
    // returns an empty string, which the checks below turn into a failure.
    auto next = [&]() {
        while (at < bytes.size() && isspace(bytes[at]))
            ++at;
        std::string token;
        while (at < bytes.size() && !isspace(bytes[at]))
            token += char(bytes[at++]);
        return token;
    };
    Picture picture;
    if (next() != "P6")
        return picture;
    const int width = std::atoi(next().c_str());
    const int height = std::atoi(next().c_str());
    // Drops the maximum value. After it comes exactly one white-space byte, stepped over by hand:
    // skipping white space here would also swallow a first pixel byte such as 0x20 or 0x0A.
    next();
    ++at;
    if (width <= 0 || height <= 0 || bytes.size() - at < size_t(width) * height * 3)
        return picture;
    picture.width = width;
    picture.height = height;
    // PPM bytes come as red, green, blue and have no alpha, so every pixel is made opaque.
    for (size_t i = 0; i < size_t(width) * height; ++i, at += 3)
        picture.pixels.push_back(0xFF000000 | DWORD(bytes[at]) << 16 | DWORD(bytes[at + 1]) << 8 | bytes[at + 2]);
    return picture;
}

// Colour channels times alpha / 256; alpha 0 gives 0 and alpha 255 keeps the pixel.
DWORD Premultiplied(DWORD pixel)
{
    const DWORD alpha = pixel >> 24;
    // Alpha 255 needs its own case: 255 * 255 >> 8 is 254, which would darken opaque pixels. In
    // between, 0x80FF4020 becomes 0x807F2010, as 255 * 128 >> 8 is 127.
    if (alpha == 0 || alpha == 255)
        return alpha ? pixel : 0;
    DWORD result = pixel & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8)
        result |= ((pixel >> shift & 0xFF) * alpha >> 8) << shift;
    return result;
}

// The first value of the first quantisation table: the luminance DC step.
int FirstQuantisationStep(const Bytes& jpeg)
{
    // Starts behind the two bytes of the start marker and looks for FF DB. Two length bytes and
    // one byte for precision and table number follow it, so the first value is at i + 5. Without a
    // table the answer is -1, which matches no expected step.
    for (size_t i = 2; i + 5 < jpeg.size(); ++i)
    {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDB)
            return jpeg[i + 5];
    }
    return -1;
}

int Channel(DWORD pixel, int shift)
{
    return int(pixel >> shift & 0xFF);
}

// Every byte of a and b within tolerance.
bool Near(DWORD a, DWORD b, int tolerance)
{
    // Alpha is compared like the colours, and a difference equal to the tolerance still passes.
    for (int shift = 0; shift < 32; shift += 8)
    {
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance)
            return false;
    }
    return true;
}

// ---- A drawing target ---------------------------------------------------------

// A top-down DIB section in its own DC, as a window's back buffer would be.
class CCanvas
{
public:
    CCanvas(int width, int height, WORD bitsPerPixel = 32) : m_width(width)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        // The negative height asks for a top-down bitmap, so row y starts at y * width in memory,
        // with no turning over.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = bitsPerPixel;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The DC's first bitmap is kept because the destructor has to put it back: a bitmap cannot
        // be deleted while it is selected into a DC.
        m_old = SelectObject(m_dc, m_bitmap);
        m_pixels = static_cast<DWORD*>(bits);
        m_count = size_t(width) * size_t(height);
        // Fill, Set and At treat the pixels as DWORDs and are for 32-bit canvases. A 24-bit one of
        // 5 x 4 has rows of 16 bytes, 64 in total, while 20 DWORDs would write 80.
        if (bitsPerPixel == 32)
            Fill(kBackground);
    }
    // The order matters: first the old bitmap goes back, then the canvas's own is freed, then the
    // DC.
    ~CCanvas()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    // A copy would free the same bitmap and DC a second time.
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;

    HDC Dc() const { return m_dc; }
    void Fill(DWORD value) { std::fill(m_pixels, m_pixels + m_count, value); }
    void Set(int x, int y, DWORD value) { m_pixels[size_t(y) * m_width + x] = value; }
    DWORD At(int x, int y) const
    {
        // GDI may hold drawing calls back in a batch; flushing finishes them before the memory is
        // read directly.
        GdiFlush();
        return m_pixels[size_t(y) * m_width + x];
    }

private:
    int m_width;
    size_t m_count = 0;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
    // Memory of m_bitmap, not an allocation of its own: it goes when the bitmap is deleted.
    DWORD* m_pixels;
};

// ---- The fixture --------------------------------------------------------------

// Opaque, and distinct for every pixel of a picture up to 256 x 256.
DWORD Pattern(int x, int row)
{
    // The column goes into red and the memory row, counted from the bottom, into green, so a wrong
    // pixel tells where it came from: Pattern(3, 2) is 0xFF03025A. Beyond 255 a coordinate would
    // spill into the next channel.
    return 0xFF00005A | DWORD(x) << 16 | DWORD(row) << 8;
}

// Owns the images that a test asks for, and offers the means to fill, read and compare them.
class WispImageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The reference decoder creates COM objects on this thread, so COM is started before the
        // test body runs.
        CoInitialize(nullptr);
        m_ui = GetWispUI();
        ASSERT_NE(nullptr, m_ui);
        m_image = NewImage();
        ASSERT_NE(nullptr, m_image);
    }

    void TearDown() override
    {
        // The images are released while COM is still running; CoUninitialize comes last to balance
        // SetUp.
        for (IWispImage* image : m_images)
            m_ui->ReleaseObject(image);
        CoUninitialize();
    }

    // Images made here are released in TearDown. A null from the factory is passed on and not
    // listed.
    IWispImage* NewImage()
    {
        IWispImage* image = m_ui->CreateImage();
        if (image)
            m_images.push_back(image);
        return image;
    }

    // For a test that needs a dead image. Taking it off the list first keeps TearDown from
    // releasing it again.
    void Release(IWispImage* image)
    {
        m_images.erase(std::remove(m_images.begin(), m_images.end(), image), m_images.end());
        m_ui->ReleaseObject(image);
    }

    IWispImage* Patterned(int width, int height)
    {
        IWispImage* image = NewImage();
        // The check is an EXPECT because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(1, image->Create(width, height, 0, 0));
        for (int row = 0; row < height; ++row)
        {
            for (int x = 0; x < width; ++x)
                image->SetPixel(x, row, Pattern(x, row));
        }
        return image;
    }

    // Returns a copy, so the result can serve as a before picture while the image changes. An
    // image without pixels gives an empty vector.
    static Pixels PixelsOf(IWispImage* image)
    {
        const DWORD* bits = image->GetBits();
        return bits ? Pixels(bits, bits + size_t(image->GetWidth()) * size_t(image->GetHeight())) : Pixels();
    }

    // expected holds memory rows, bottom row first.
    static testing::AssertionResult HasPixels(IWispImage* image, const Pixels& expected, int tolerance = 0)
    {
        const Pixels actual = PixelsOf(image);
        // Comparing the counts first also catches an empty image and keeps the loop within both
        // vectors.
        if (actual.size() != expected.size())
            return testing::AssertionFailure() << actual.size() << " pixels, expected " << expected.size();
        for (size_t i = 0; i < actual.size(); ++i)
        {
            if (!Near(actual[i], expected[i], tolerance))
                return testing::AssertionFailure() << "pixel " << i % image->GetWidth() << ", row "
                                                   << i / image->GetWidth() << ": " << std::hex << actual[i]
                                                   << ", expected " << expected[i];
        }
        return testing::AssertionSuccess();
    }

    // A picture's top-down rows in memory order.
    static Pixels BottomUp(const Picture& picture, DWORD (*convert)(DWORD))
    {
        // Starts at the last row, since image memory begins with the bottom one. The function
        // passed in turns straight pixels into what the image should store.
        Pixels rows;
        for (int y = picture.height - 1; y >= 0; --y)
        {
            for (int x = 0; x < picture.width; ++x)
                rows.push_back(convert(picture.At(x, y)));
        }
        return rows;
    }

    IWispUI* m_ui = nullptr;
    IWispImage* m_image = nullptr;
    std::vector<IWispImage*> m_images;
};

// Passed to BottomUp for pictures without transparency, whose pixels are stored as the reference
// has them.
DWORD Unchanged(DWORD pixel)
{
    return pixel;
}

// ---- Loading -------------------------------------------------------------------

class WispImageAlphaPngTest : public WispImageTest, public testing::WithParamInterface<const char*>
{
};

TEST_P(WispImageAlphaPngTest, LoadsPremultipliedWhatWindowsDecodes)
{
    // Windows' codec gives straight alpha, while the image stores premultiplied pixels, so the
    // reference goes through Premultiplied. The comparison is exact, so the library's rounding has
    // to be the same >> 8.
    const Picture reference = DecodeWithWic(PngSuitePath(GetParam()));
    ASSERT_GT(reference.width, 0) << "Windows' codecs could not read the file";
    ASSERT_EQ(1, m_image->LoadFile(PngSuitePath(GetParam()).c_str()));
    EXPECT_EQ(1, m_image->IsCreated());
    ASSERT_EQ(reference.width, m_image->GetWidth());
    ASSERT_EQ(reference.height, m_image->GetHeight());
    EXPECT_EQ(1, m_image->IsPremultiplied());
    EXPECT_EQ(0, m_image->GetFrameCount());
    EXPECT_TRUE(HasPixels(m_image, BottomUp(reference, Premultiplied)));
}

// RGBA, grey with alpha, and transparency through tRNS (RGB and palette).
INSTANTIATE_TEST_SUITE_P(PngSuite, WispImageAlphaPngTest,
                         testing::Values("basn6a08.png", "basn4a08.png", "ftbrn2c08.png", "ftbbn3p08.png"));

TEST_F(WispImageTest, JpegLoadsOpaqueWhatDjpegDecodes)
{
    // The reference is a PPM decoded beforehand. With tolerance 0 both decodes must agree in every
    // bit, so a decoder with a different inverse transform or colour conversion would fail here.
    const Picture reference = ReadPpm(JPEG_REFERENCE);
    ASSERT_GT(reference.width, 0);
    ASSERT_EQ(1, m_image->LoadFile((kJpegImages + "/testorig.jpg").c_str()));
    ASSERT_EQ(reference.width, m_image->GetWidth());
    ASSERT_EQ(reference.height, m_image->GetHeight());
    EXPECT_EQ(0, m_image->IsPremultiplied());
    EXPECT_TRUE(HasPixels(m_image, BottomUp(reference, Unchanged)));
}

TEST_F(WispImageTest, GifTakesItsScreenAndFrames)
{
    // giftext (tests/welcome2.dmp): a 290 x 48 screen, six frames of 100 each.
    ASSERT_EQ(1, m_image->LoadFile((kGiflib + "/pic/welcome2.gif").c_str()));
    EXPECT_EQ(290, m_image->GetWidth());
    EXPECT_EQ(48, m_image->GetHeight());
    EXPECT_EQ(6, m_image->GetFrameCount());
    EXPECT_EQ(0, m_image->IsPremultiplied());
    EXPECT_EQ(0, m_image->GetCurrentFrame());
    EXPECT_EQ(100, m_image->GetFrameDelay(0));
    EXPECT_EQ(100, m_image->GetFrameDelay(-1));
    // Looks for one pixel that is not black, ignoring alpha: a weak check, but enough to tell a
    // rendered frame from a blank buffer.
    const Pixels firstFrame = PixelsOf(m_image);
    EXPECT_TRUE(std::any_of(firstFrame.begin(), firstFrame.end(), [](DWORD p) { return (p & 0xFFFFFF) != 0; }))
        << "the first frame was not rendered";

    // Setting a delay returns the new value and changes that frame alone, as frame 1 shows.
    EXPECT_EQ(7, m_image->SetFrameDelay(2, 7));
    EXPECT_EQ(7, m_image->GetFrameDelay(2));
    EXPECT_EQ(100, m_image->GetFrameDelay(1));

    EXPECT_EQ(1, m_image->SetFrame(3));
    EXPECT_EQ(3, m_image->GetCurrentFrame());
    // For SetFrame, 0 does not select the first frame: it steps on from the current one, here from
    // 3 to 4.
    EXPECT_EQ(1, m_image->SetFrame(0));
    EXPECT_EQ(4, m_image->GetCurrentFrame());
    EXPECT_EQ(290, m_image->GetWidth());

    m_image->Destroy();
    EXPECT_EQ(0, m_image->GetFrameCount());
    // Destroy drops the frames together with the picture, so there is nothing left to select.
    EXPECT_EQ(0, m_image->SetFrame(1));
}

struct BadFileCase
{
    const char* name;
    // FALSE leaves the file missing; content is not used then.
    BOOL write;
    Bytes content;
};

TEST_F(WispImageTest, WhatIsNotAPictureFailsAndLeavesTheImageEmpty)
{
    // The cut file is made from a good one: 100 bytes hold the signature and the 33 bytes up to
    // the end of the header chunk, but not the whole file. The GIF case is a 4 x 4 screen with no
    // frame after it.
    const Bytes png = ReadBytes(PngSuitePath("basn6a08.png"));
    ASSERT_GT(png.size(), 100u);
    const BadFileCase cases[] = {
        {"missing", FALSE, {}},
        {"empty", TRUE, {}},
        {"text", TRUE, {'h', 'e', 'l', 'l', 'o', '\r', '\n'}},
        {"cut png", TRUE, Bytes(png.begin(), png.begin() + 100)},
        {"gif header only", TRUE, {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0, 0, 0}},
    };
    for (const BadFileCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath(std::string("_") + c.name);
        // Removes what a broken-off earlier run may have left, which matters for the missing case.
        DeleteFileA(path.c_str());
        if (c.write)
            WriteBytes(path, c.content);
        // Each case starts from a loaded picture, so a failed load has to clear the old one and
        // not just leave an empty image empty.
        ASSERT_EQ(1, m_image->LoadFile(PngSuitePath("basn6a08.png").c_str()));
        EXPECT_EQ(0, m_image->LoadFile(path.c_str()));
        EXPECT_EQ(0, m_image->IsCreated());
        EXPECT_EQ(0, m_image->GetWidth());
        EXPECT_EQ(0, m_image->GetHeight());
        EXPECT_EQ(0, m_image->IsPremultiplied());
        EXPECT_EQ(nullptr, m_image->GetBits());
        DeleteFileA(path.c_str());
    }
}

TEST_F(WispImageTest, LoadResourceReadsWhatTheFileHolds)
{
    IWispImage* file = NewImage();
    ASSERT_EQ(1, file->LoadFile(PngSuitePath("basn6a08.png").c_str()));
    const HMODULE module = GetModuleHandleA(nullptr);

    // A null type name stands for the type IMAGE, as the refusal further down shows; 102 is stored
    // under PICTURE and is found only when that type is given.
    ASSERT_EQ(1, m_image->LoadResource(101, module, nullptr));
    EXPECT_EQ(1, m_image->IsPremultiplied());
    EXPECT_TRUE(HasPixels(m_image, PixelsOf(file)));

    ASSERT_EQ(1, m_image->LoadResource(102, module, "PICTURE"));
    EXPECT_TRUE(HasPixels(m_image, PixelsOf(file)));

    EXPECT_EQ(0, m_image->LoadResource(102, module, nullptr)) << "102 is no IMAGE resource";
    // A resource that is not found empties the image, just like a file that fails to load.
    EXPECT_EQ(0, m_image->IsCreated());
    EXPECT_EQ(0, m_image->LoadResource(103, module, nullptr));
}

// ---- Drawing -------------------------------------------------------------------

struct DrawRectCase
{
    const char* name;
    DWORD flags;
    float scaleX;
    float scaleY;
    // The values of flags that are not set are filled in as well, with 9 or the clip, so a case
    // fails if GetDrawRect uses a value without its flag.
    RECT clip;
    int width;
    int height;
    RECT destination;
    RECT source;
};

TEST_F(WispImageTest, GetDrawRectPlacesClipsAndScales)
{
    ASSERT_EQ(1, m_image->Create(10, 6, 0, 0));
    // The clip is 5 x 3, so at 3,4 it ends at 8,7, and doubled at 13,10. Scaling 10 x 6 by 1.5 and
    // 0.55 gives 15 and 3.3, cut to 3. A factor of -0.25 gives -2.5, cut to -2, so the right edge
    // is 1; rounding down would make it 0.
    const RECT clip = {2, 1, 7, 4};
    const DrawRectCase cases[] = {
        {"no flags", 0, 9, 9, clip, 9, 9, {3, 4, 13, 10}, {0, 0, 10, 6}},
        {"clip", wisp_ui::DRAW_CLIP, 9, 9, clip, 9, 9, {3, 4, 8, 7}, clip},
        {"scale truncates", wisp_ui::DRAW_SCALE, 1.5f, 0.55f, clip, 9, 9, {3, 4, 18, 7}, {0, 0, 10, 6}},
        {"negative scale truncates toward zero", wisp_ui::DRAW_SCALE, -0.25f, 0.5f, clip, 9, 9, {3, 4, 1, 7},
         {0, 0, 10, 6}},
        {"clip then scale", wisp_ui::DRAW_CLIP | wisp_ui::DRAW_SCALE, 2, 2, clip, 9, 9, {3, 4, 13, 10}, clip},
        {"size", wisp_ui::DRAW_SIZE, 9, 9, clip, 4, 5, {3, 4, 7, 9}, {0, 0, 10, 6}},
        {"size wins over scale", wisp_ui::DRAW_SIZE | wisp_ui::DRAW_SCALE, 3, 3, clip, 4, 5, {3, 4, 7, 9},
         {0, 0, 10, 6}},
        {"alpha and colour key leave it alone", wisp_ui::DRAW_ALPHA | wisp_ui::DRAW_COLORKEY, 9, 9, clip, 9, 9,
         {3, 4, 13, 10}, {0, 0, 10, 6}},
    };
    for (const DrawRectCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImageDrawParams params = {};
        params.flags = c.flags;
        params.scaleX = c.scaleX;
        params.scaleY = c.scaleY;
        params.clip = c.clip;
        params.width = c.width;
        params.height = c.height;
        RECT destination = {};
        RECT source = {};
        // The destination pointer is also the return value, so the call can be used inside another
        // one.
        EXPECT_EQ(&destination, m_image->GetDrawRect(&destination, 3, 4, &params, &source));
        EXPECT_TRUE(EqualRect(&c.destination, &destination))
            << destination.left << "," << destination.top << "," << destination.right << "," << destination.bottom;
        EXPECT_TRUE(EqualRect(&c.source, &source))
            << source.left << "," << source.top << "," << source.right << "," << source.bottom;
    }

    RECT destination = {};
    const RECT whole = {3, 4, 13, 10};
    // Without parameters the whole picture is placed unscaled, and the source rectangle may be
    // left out.
    EXPECT_EQ(&destination, m_image->GetDrawRect(&destination, 3, 4, nullptr, nullptr));
    EXPECT_TRUE(EqualRect(&whole, &destination));
    EXPECT_EQ(nullptr, m_image->GetDrawRect(nullptr, 3, 4, nullptr, &destination));
    EXPECT_TRUE(EqualRect(&whole, &destination)) << "nothing is written without a destination";
}

TEST_F(WispImageTest, DrawWithSizeAndScaleStretchesToTheSize)
{
    // Top-down: A B over C D.
    const DWORD a = 0xFF112233, b = 0xFF445566, c = 0xFF778899, d = 0xFFAABBCC;
    ASSERT_EQ(1, m_image->Create(2, 2, 0, 0));
    // Row 1 is the top one in image coordinates, so a and b are the upper pair on the canvas.
    m_image->SetPixel(0, 1, a);
    m_image->SetPixel(1, 1, b);
    m_image->SetPixel(0, 0, c);
    m_image->SetPixel(1, 0, d);
    CCanvas canvas(8, 8);
    ImageDrawParams params = {};
    // Both flags are set with results that differ: scaling would give 6 x 6, the size gives 4 x 4.
    // The size has to win, so each source pixel covers 2 x 2.
    params.flags = wisp_ui::DRAW_SCALE | wisp_ui::DRAW_SIZE;
    params.scaleX = 3;
    params.scaleY = 3;
    params.width = 4;
    params.height = 4;
    EXPECT_EQ(1, m_image->Draw(canvas.Dc(), 1, 2, &params));
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            DWORD expected = kBackground;
            if (x >= 1 && x < 5 && y >= 2 && y < 6)
                expected = y < 4 ? (x < 3 ? a : b) : (x < 3 ? c : d);
            EXPECT_EQ(expected & 0xFFFFFF, canvas.At(x, y) & 0xFFFFFF) << x << "," << y;
        }
    }
}

TEST_F(WispImageTest, DrawRawAndClippedDrawCopyThePixels)
{
    IWispImage* image = Patterned(4, 3);
    CCanvas raw(6, 5);
    EXPECT_EQ(1, image->DrawRaw(raw.Dc(), 1, 1));
    CCanvas clipped(6, 5);
    ImageDrawParams params = {};
    params.flags = wisp_ui::DRAW_CLIP;
    // The clip is counted from the top, unlike SetPixel's rows: columns 1 and 2 of the two upper
    // rows.
    SetRect(&params.clip, 1, 0, 3, 2);
    EXPECT_EQ(1, image->Draw(clipped.Dc(), 0, 0, &params));
    for (int y = 0; y < 5; ++y)
    {
        for (int x = 0; x < 6; ++x)
        {
            const BOOL inRaw = x >= 1 && x < 5 && y >= 1 && y < 4;
            // Canvas row y is row y - 1 from the picture's top, which in a picture of 3 rows is
            // memory row 2 - (y - 1) = 3 - y. DrawRaw is compared with its alpha, the clipped draw
            // by colour alone.
            EXPECT_EQ(inRaw ? Pattern(x - 1, 3 - y) : kBackground, raw.At(x, y)) << x << "," << y;
            const BOOL inClip = x < 2 && y < 2;
            EXPECT_EQ(inClip ? Pattern(x + 1, 2 - y) & 0xFFFFFF : kBackground & 0xFFFFFF,
                      clipped.At(x, y) & 0xFFFFFF)
                << x << "," << y;
        }
    }
}

struct BlendCase
{
    const char* name;
    DWORD value;
    int premultiply;
    DWORD flags;
    BYTE alpha;
    DWORD expected;
};

TEST_F(WispImageTest, AlphaDrawBlendsOverTheBackground)
{
    // Over opaque blue: result = source + background x (255 - source alpha) / 255.
    const BlendCase cases[] = {
        {"half-transparent red, premultiplied", 0x80FF0000, 1, 0, 0, 0xFF7F007F},
        {"opaque green at constant alpha 128", 0xFF00FF00, 0, wisp_ui::DRAW_ALPHA, 128, 0xFF00807F},
        {"premultiplied at constant alpha 0", 0xFFFF0000, 1, wisp_ui::DRAW_ALPHA, 0, kBackground},
    };
    for (const BlendCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(1, m_image->Create(2, 2, c.value, c.premultiply));
        CCanvas canvas(4, 4);
        ImageDrawParams params = {};
        params.flags = c.flags;
        params.alpha = c.alpha;
        EXPECT_EQ(1, m_image->Draw(canvas.Dc(), 1, 1, &params));
        // A tolerance of 1 allows for blends that round differently; the last byte is left out.
        EXPECT_TRUE(Near(c.expected & 0xFFFFFF, canvas.At(1, 1) & 0xFFFFFF, 1))
            << std::hex << canvas.At(1, 1) << ", expected " << c.expected;
        EXPECT_TRUE(Near(c.expected & 0xFFFFFF, canvas.At(2, 2) & 0xFFFFFF, 1));
        // The picture covers 1,1 to 2,2 of the canvas, so these two corners show that nothing is
        // drawn outside it.
        EXPECT_EQ(kBackground, canvas.At(0, 0));
        EXPECT_EQ(kBackground, canvas.At(3, 3));
    }
}

TEST_F(WispImageTest, ColourKeyDrawLeavesTheKeyOut)
{
    ASSERT_EQ(1, m_image->Create(3, 1, 0, 0));
    m_image->SetPixel(0, 0, 0xFF0000);
    m_image->SetPixel(1, 0, 0x00FF00);
    m_image->SetPixel(2, 0, 0xFF0000);
    ASSERT_EQ(0xFFFF0000u, m_image->GetPixel(0, 0)) << "an opaque picture: the key is a colour, not a pixel";
    CCanvas canvas(3, 1);
    ImageDrawParams params = {};
    params.flags = wisp_ui::DRAW_COLORKEY;
    // The pixels were set as 0xRRGGBB but the key is a COLORREF: RGB(255, 0, 0) is 0x0000FF and
    // stands for the same red.
    params.colorKey = RGB(255, 0, 0);
    // Whole pixels: what is drawn is opaque, what is left out keeps its alpha too.
    for (int draw = 0; draw < 2; ++draw)
    {
        SCOPED_TRACE(draw == 0 ? "first draw" : "drawn again");
        EXPECT_EQ(1, m_image->Draw(canvas.Dc(), 0, 0, &params));
        EXPECT_EQ(kBackground, canvas.At(0, 0));
        EXPECT_EQ(0xFF00FF00u, canvas.At(1, 0));
        EXPECT_EQ(kBackground, canvas.At(2, 0));
        // Clears the first draw's result, so the second one has to draw the green pixel itself. It
        // also leaves the canvas blue for the last part of the test.
        canvas.Fill(kBackground);
    }

    // Scaled, over a background without alpha (a window's pixels as GDI gives them).
    CCanvas wide(6, 1);
    wide.Fill(0x000000FF);
    params.flags |= wisp_ui::DRAW_SIZE;
    params.width = 6;
    params.height = 1;
    EXPECT_EQ(1, m_image->Draw(wide.Dc(), 0, 0, &params));
    // Each source pixel covers two columns. Where the key is left out the background keeps its
    // alpha of 0, while the drawn green comes with alpha 255.
    const DWORD expected[6] = {0x000000FF, 0x000000FF, 0xFF00FF00, 0xFF00FF00, 0x000000FF, 0x000000FF};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(expected[x], wide.At(x, 0)) << "x " << x;

    // A picture changed between draws is drawn as it is now.
    m_image->SetPixel(0, 0, 0xFFFF00);
    params.flags = wisp_ui::DRAW_COLORKEY;
    EXPECT_EQ(1, m_image->Draw(canvas.Dc(), 0, 0, &params));
    // Pixel 0 is yellow now and no longer equals the key, so it must appear; a stale copy from the
    // earlier draws would leave it out.
    EXPECT_EQ(0xFFFFFF00u, canvas.At(0, 0));
    EXPECT_EQ(kBackground, canvas.At(2, 0));
}

// ---- Rotation ------------------------------------------------------------------

TEST_F(WispImageTest, RotateByNinetyTurnsFortyByTwentyIntoTwentyByForty)
{
    IWispImage* image = Patterned(40, 20);
    ASSERT_EQ(1, image->Rotate(90, nullptr));
    ASSERT_EQ(20, image->GetWidth());
    ASSERT_EQ(40, image->GetHeight());
    // Rotating gives a premultiplied picture even from an opaque one, because a turned picture can
    // have pixels without a source.
    EXPECT_EQ(1, image->IsPremultiplied());
    // A quarter turn clockwise on screen: old memory column x, row r lands at
    // memory column r, row 39 - x. Every new pixel has a source.
    Pixels expected;
    // Solves the mapping for the new pixel: new column x, row r comes from old column 39 - r, row
    // x. So the old pixel 0,0 ends up at column 0, row 39.
    for (int row = 0; row < 40; ++row)
    {
        for (int x = 0; x < 20; ++x)
            expected.push_back(Pattern(39 - row, x));
    }
    EXPECT_TRUE(HasPixels(image, expected));
}

TEST_F(WispImageTest, RotateByNothingShiftsOneColumnRight)
{
    // A turn by 0 still goes through the rotation and moves the picture by a column: column 0 has
    // no source and becomes transparent, and the old column 39 falls off.
    IWispImage* image = Patterned(40, 20);
    ASSERT_EQ(1, image->Rotate(0, nullptr));
    ASSERT_EQ(40, image->GetWidth());
    ASSERT_EQ(20, image->GetHeight());
    Pixels expected;
    for (int row = 0; row < 20; ++row)
    {
        for (int x = 0; x < 40; ++x)
            expected.push_back(x == 0 ? 0 : Pattern(x - 1, row));
    }
    EXPECT_TRUE(HasPixels(image, expected));
}

TEST_F(WispImageTest, RotateByMinusNinetyTurnsTheOtherWay)
{
    IWispImage* clockwise = Patterned(40, 20);
    IWispImage* anticlockwise = Patterned(40, 20);
    ASSERT_EQ(1, clockwise->Rotate(90, nullptr));
    ASSERT_EQ(1, anticlockwise->Rotate(-90, nullptr));
    ASSERT_EQ(20, anticlockwise->GetWidth());
    ASSERT_EQ(40, anticlockwise->GetHeight());
    // Guards the comparison below: if the angle's sign were ignored, both pictures would be equal.
    EXPECT_NE(PixelsOf(clockwise), PixelsOf(anticlockwise));
    // Opposite quarter turns differ by a half turn.
    Pixels halfTurn;
    // A half turn of the 20 x 40 result reads column 19 - x and row 39 - row. The old top-left
    // pixel, Pattern(0, 19), arrives at 0,0.
    for (int row = 0; row < 40; ++row)
    {
        for (int x = 0; x < 20; ++x)
            halfTurn.push_back(clockwise->GetPixel(19 - x, 39 - row));
    }
    EXPECT_TRUE(HasPixels(anticlockwise, halfTurn));
    EXPECT_EQ(Pattern(0, 19), anticlockwise->GetPixel(0, 0));
}

struct CarryCase
{
    int degrees;
    POINT expected;
};

TEST_F(WispImageTest, RotateCarriesThePointWithThePicture)
{
    const POINT start = {5, 7};
    // From 5,7 a turn by 90 gives 7, 39 - 5 = 34; by 180 it gives 39 - 5, 19 - 7; by 270 it gives
    // 19 - 7, 5. A turn by 0 has the one-column shift. Angles outside 0 to 359 behave like their
    // remainder: 450 and -270 act as 90.
    const CarryCase cases[] = {
        {0, {6, 7}},   {90, {7, 34}},  {180, {34, 12}}, {270, {12, 5}},
        {-90, {12, 5}}, {450, {7, 34}}, {-270, {7, 34}}, {-180, {34, 12}},
    };
    for (const CarryCase& c : cases)
    {
        SCOPED_TRACE(c.degrees);
        // A new picture for each angle, since Rotate replaces the pixels and swaps the sides.
        IWispImage* image = Patterned(40, 20);
        POINT point = start;
        ASSERT_EQ(1, image->Rotate(c.degrees, &point));
        EXPECT_EQ(c.expected.x, point.x);
        EXPECT_EQ(c.expected.y, point.y);
        // Ties the carried point to the pixels: the colour found there must be the one that was at
        // the start.
        EXPECT_EQ(Pattern(start.x, start.y), image->GetPixel(point.x, point.y));
    }
}

// ---- Pixels ----------------------------------------------------------------------

TEST_F(WispImageTest, PixelAccessStaysInsideThePicture)
{
    IWispImage* image = Patterned(4, 3);
    const Pixels before = PixelsOf(image);
    // One step beyond each side, then extreme values whose row times width would overflow, so
    // coordinates have to be checked before an index is computed.
    const POINT outside[] = {{-1, 0}, {4, 0}, {0, -1}, {0, 3}, {-5, 1}, {1, INT_MAX}, {INT_MIN, 0}};
    for (const POINT& at : outside)
    {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
        EXPECT_EQ(0u, image->GetPixel(at.x, at.y));
        EXPECT_EQ(0, image->SetPixel(at.x, at.y, 0x12345678));
    }
    EXPECT_TRUE(HasPixels(image, before));

    // The last pixel inside the picture is still writable. The given alpha 0x12 is replaced by
    // 0xFF, because an opaque picture takes the colour only.
    EXPECT_EQ(1, image->SetPixel(3, 2, 0x12345678));
    EXPECT_EQ(0xFF345678u, image->GetPixel(3, 2)) << "an opaque picture stays opaque";
    // GetBits uses the same row order as GetPixel: column 3 of row 2 is element 11.
    EXPECT_EQ(image->GetBits()[2 * 4 + 3], image->GetPixel(3, 2));

    ASSERT_EQ(1, m_image->Create(2, 2, 0, 1));
    EXPECT_EQ(1, m_image->SetPixel(1, 0, 0x80FF4020));
    EXPECT_EQ(0x807F2010u, m_image->GetPixel(1, 0)) << "a premultiplied picture premultiplies";

    m_image->Destroy();
    EXPECT_EQ(0u, m_image->GetPixel(0, 0));
    // Without a picture no coordinate is inside, not even 0,0.
    EXPECT_EQ(0, m_image->SetPixel(0, 0, 1));
}

TEST_F(WispImageTest, CreateFillsAndPremultipliesTheValue)
{
    ASSERT_EQ(1, m_image->Create(3, 2, 0x80FF8040, 1));
    EXPECT_EQ(1, m_image->IsPremultiplied());
    // At alpha 128 the channels 255, 128 and 64 become 127, 64 and 32.
    EXPECT_TRUE(HasPixels(m_image, Pixels(6, 0x807F4020)));

    IWispImage* plain = NewImage();
    ASSERT_EQ(1, plain->Create(3, 2, 0x80FF8040, 0));
    EXPECT_EQ(0, plain->IsPremultiplied());
    // Unlike SetPixel, Create stores the value as it is in a picture that is not premultiplied,
    // alpha 0x80 included.
    EXPECT_TRUE(HasPixels(plain, Pixels(6, 0x80FF8040)));
    // Create on an image that has a picture replaces it, here with a smaller one.
    ASSERT_EQ(1, plain->Create(2, 2, 0, 0));
    EXPECT_TRUE(HasPixels(plain, Pixels(4, 0)));

    EXPECT_EQ(0, plain->Create(0, 2, 0, 0));
    EXPECT_EQ(0, plain->Create(2, -1, 0, 0));
}

TEST_F(WispImageTest, SetAlphaClearsTheKeyColourOnce)
{
    // The key is a pixel value, 0xRRGGBB, not a COLORREF.
    ASSERT_EQ(1, m_image->Create(3, 1, 0, 0));
    m_image->SetPixel(0, 0, 0xFF0000);
    m_image->SetPixel(1, 0, 0x00FF00);
    m_image->SetPixel(2, 0, 0xFF0000);
    IWispImage* other = NewImage();
    // A second picture is needed because SetAlpha works once: it sets the premultiplied flag and
    // refuses afterwards, leaving the pixels as they are.
    ASSERT_EQ(1, other->CopyFrom(m_image));

    EXPECT_EQ(1, m_image->SetAlpha(0x00FF0000));
    EXPECT_EQ(1, m_image->IsPremultiplied());
    EXPECT_TRUE(HasPixels(m_image, {0, 0xFF00FF00, 0}));
    EXPECT_EQ(0, m_image->SetAlpha(0x0000FF00)) << "already premultiplied";
    EXPECT_TRUE(HasPixels(m_image, {0, 0xFF00FF00, 0}));

    // RGB(255, 0, 0) is 0x0000FF, which as a pixel value is blue. No pixel matches, so the picture
    // stays as it was, yet the call succeeds.
    EXPECT_EQ(1, other->SetAlpha(RGB(255, 0, 0)));
    EXPECT_TRUE(HasPixels(other, {0xFFFF0000, 0xFF00FF00, 0xFFFF0000}));
}

struct WholeOperationCase
{
    const char* name;
    std::function<int(IWispImage*)> run;
    std::function<DWORD(int x, int row)> expected;
    // TRUE where the pointer from GetBits must stay valid across the operation; FALSE leaves it
    // unchecked.
    BOOL keepsBuffer;
};

TEST_F(WispImageTest, WholePictureOperations)
{
    // The expected functions name the source pixel for a 3 x 2 picture: mirroring reads column 2 -
    // x, flipping reads row 1 - row. Fill stores its value with the alpha as given, and a size of
    // 0 for Tile keeps the present one.
    const WholeOperationCase cases[] = {
        {"MirrorH", [](IWispImage* image) { return image->MirrorH(); },
         [](int x, int row) { return Pattern(2 - x, row); }, TRUE},
        {"FlipV", [](IWispImage* image) { return image->FlipV(); },
         [](int x, int row) { return Pattern(x, 1 - row); }, TRUE},
        {"ClearAlpha", [](IWispImage* image) { return image->ClearAlpha(); },
         [](int x, int row) { return Pattern(x, row) & 0xFFFFFF; }, TRUE},
        {"Fill", [](IWispImage* image) { return image->Fill(0x11223344); },
         [](int, int) { return DWORD(0x11223344); }, TRUE},
        {"Resize to the same size", [](IWispImage* image) { return image->Resize(3, 2); },
         [](int x, int row) { return Pattern(x, row); }, TRUE},
        {"Tile to the same size", [](IWispImage* image) { return image->Tile(0, 0); },
         [](int x, int row) { return Pattern(x, row); }, FALSE},
    };
    for (const WholeOperationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        IWispImage* image = Patterned(3, 2);
        // Taken before the operation, to be compared with the pointer afterwards.
        const DWORD* bits = image->GetBits();
        EXPECT_EQ(1, c.run(image));
        ASSERT_EQ(3, image->GetWidth());
        ASSERT_EQ(2, image->GetHeight());
        Pixels expected;
        for (int row = 0; row < 2; ++row)
        {
            for (int x = 0; x < 3; ++x)
                expected.push_back(c.expected(x, row));
        }
        EXPECT_TRUE(HasPixels(image, expected));
        if (c.keepsBuffer)
        {
            EXPECT_EQ(bits, image->GetBits());
        }
    }
}

struct GreyCase
{
    const char* name;
    std::function<int(IWispImage*)> run;
    int toAverage;   // largest distance from the channels' average; -1: not checked
};

TEST_F(WispImageTest, GrayscaleAndDesaturationKeepAlphaAndMakeGrey)
{
    // The two pixel paths of Grayscale divide by 3 and by 256 / 85.
    const GreyCase cases[] = {
        {"Grayscale", [](IWispImage* image) { return image->Grayscale(); }, 1},
        {"AdjustHSL to saturation 0", [](IWispImage* image) { return image->AdjustHSL(-1, 0, -1); }, -1},
    };
    for (const GreyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        IWispImage* image = Patterned(3, 2);
        ASSERT_EQ(1, c.run(image));
        for (int row = 0; row < 2; ++row)
        {
            for (int x = 0; x < 3; ++x)
            {
                const DWORD pixel = image->GetPixel(x, row);
                const DWORD original = Pattern(x, row);
                EXPECT_EQ(original >> 24, pixel >> 24);
                EXPECT_EQ(Channel(pixel, 0), Channel(pixel, 8));
                EXPECT_EQ(Channel(pixel, 0), Channel(pixel, 16));
                // The average is checked for Grayscale alone. Pattern(2, 1) has the channels 2, 1
                // and 90, so its grey must be 31, give or take 1 for the two ways of dividing.
                if (c.toAverage >= 0)
                {
                    EXPECT_NEAR((Channel(original, 0) + Channel(original, 8) + Channel(original, 16)) / 3,
                                Channel(pixel, 0), c.toAverage);
                }
            }
        }
    }
}

TEST_F(WispImageTest, ResizeDoublesWithNearestPixelsAndKeepsTheFlag)
{
    // The picture is premultiplied to see that the flag survives. The pattern's alpha of 255 keeps
    // its colours from changing on the way in.
    ASSERT_EQ(1, m_image->Create(3, 2, 0, 1));
    for (int row = 0; row < 2; ++row)
    {
        for (int x = 0; x < 3; ++x)
            m_image->SetPixel(x, row, Pattern(x, row));
    }
    ASSERT_EQ(1, m_image->Resize(6, 4));
    ASSERT_EQ(6, m_image->GetWidth());
    ASSERT_EQ(4, m_image->GetHeight());
    EXPECT_EQ(1, m_image->IsPremultiplied());
    Pixels expected;
    for (int row = 0; row < 4; ++row)
    {
        // Doubling in both directions shows each source pixel four times, so x / 2 and row / 2
        // name the source without any mixing of neighbours.
        for (int x = 0; x < 6; ++x)
            expected.push_back(Pattern(x / 2, row / 2));
    }
    EXPECT_TRUE(HasPixels(m_image, expected));
    // A side of 0 is refused, whereas Tile takes it as the present size.
    EXPECT_EQ(0, m_image->Resize(0, 4));
}

TEST_F(WispImageTest, TileRepeatsFromTheTopLeftCorner)
{
    IWispImage* image = Patterned(2, 2);
    ASSERT_EQ(1, image->Tile(5, 3));
    ASSERT_EQ(5, image->GetWidth());
    ASSERT_EQ(3, image->GetHeight());
    // Top-down row y shows the tile's top-down row y % 2; memory rows run the other way.
    Pixels expected;
    for (int row = 0; row < 3; ++row)
    {
        // Row 0 is the bottom of 3 rows, so y is 2 and it shows the tile's upper row, which is
        // memory row 1. Tiling from the bottom would begin with the lower row instead.
        const int y = 2 - row;
        for (int x = 0; x < 5; ++x)
            expected.push_back(Pattern(x % 2, 1 - y % 2));
    }
    EXPECT_TRUE(HasPixels(image, expected));

    // A width of 0 keeps the 5 columns while the height changes.
    ASSERT_EQ(1, image->Tile(0, 4));
    EXPECT_EQ(5, image->GetWidth());
    EXPECT_EQ(4, image->GetHeight());
}

struct BlurCase
{
    int mode;
    DWORD centre;
};

TEST_F(WispImageTest, BlurAveragesTheInnerPixels)
{
    // Blue: centre 100, sides 10 20 30 40, corners 1 2 3 4. Green: centre 200,
    // sides 50, corners 25. Red: 255 everywhere. Alpha 0x40.
    const BYTE blue[9] = {1, 10, 2, 20, 100, 30, 3, 40, 4};
    const BYTE green[9] = {25, 50, 25, 50, 200, 50, 25, 50, 25};
    Pixels start;
    for (int i = 0; i < 9; ++i)
        start.push_back(0x40FF0000 | DWORD(green[i]) << 8 | blue[i]);
    // For mode 0, blue is 400 + 200 + 10 = 610, shifted to 38 or 0x26, and green 1300 shifts to 81
    // or 0x51. For mode 1, 210 / 9 is 23 or 0x17 and 500 / 9 is 55 or 0x37. Other modes leave the
    // centre black. Alpha becomes 0xFF in each case.
    const BlurCase cases[] = {
        {0, 0xFFFF5126},   // (4c + 2 sides + corners) >> 4: blue 610 >> 4, green 1300 >> 4
        {1, 0xFFFF3717},   // sum / 9: blue 210 / 9, green 500 / 9
        {2, 0xFF000000},
        {7, 0xFF000000},
    };
    for (const BlurCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(1, m_image->Create(3, 3, 0, 0));
        // Written through GetBits because SetPixel would turn the alpha of 0x40 into 0xFF in this
        // opaque picture.
        std::copy(start.begin(), start.end(), m_image->GetBits());
        EXPECT_EQ(1, m_image->Blur(c.mode));
        Pixels expected = start;
        // Element 4 is the one pixel with neighbours on all sides; the border keeps its values,
        // alpha included.
        expected[4] = c.centre;
        EXPECT_TRUE(HasPixels(m_image, expected));

        IWispImage* small = Patterned(2, 2);
        const Pixels before = PixelsOf(small);
        EXPECT_EQ(1, small->Blur(c.mode));
        EXPECT_TRUE(HasPixels(small, before)) << "a 2 x 2 picture has no inner pixel";
    }
}

TEST_F(WispImageTest, CreateRegionCoversEveryPixelButTheKey)
{
    const DWORD key = 0x00000000;
    // The pixel a tells whether the whole value is compared: its colour equals the key's but its
    // alpha does not, so it has to be in the region.
    const DWORD k = key, o = 0xFF102030, a = 0x01000000;   // a: the key's colour, another alpha
    // Memory rows, bottom first; a run reaching the last column includes it.
    const Pixels start = {
        k, a, o, k,
        o, o, o, o,
        k, k, k, o,
    };
    ASSERT_EQ(1, m_image->Create(4, 3, 0, 1));
    std::copy(start.begin(), start.end(), m_image->GetBits());
    const HRGN region = m_image->CreateRegion(key);
    ASSERT_NE(nullptr, region);
    for (int row = 0; row < 3; ++row)
    {
        // The region's y is the memory row, counted from the bottom; it is not turned over for the
        // screen.
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(start[size_t(row) * 4 + x] != key, PtInRegion(region, x, row) != FALSE) << x << "," << row;
    }
    RECT box = {};
    EXPECT_EQ(COMPLEXREGION, GetRgnBox(region, &box));
    const RECT whole = {0, 0, 4, 3};
    EXPECT_TRUE(EqualRect(&whole, &box));
    // The first call, without a buffer, returns the size needed; the second one fills it.
    std::vector<BYTE> data(GetRegionData(region, 0, nullptr));
    ASSERT_GT(data.size(), sizeof(RGNDATAHEADER));
    ASSERT_NE(0u, GetRegionData(region, DWORD(data.size()), reinterpret_cast<RGNDATA*>(data.data())));
    // One rectangle for each row: columns 1 to 2, 0 to 3, and 3 alone. Neighbouring pixels in a
    // row are joined into a run.
    EXPECT_EQ(3u, reinterpret_cast<RGNDATA*>(data.data())->rdh.nCount);
    // The caller owns the region and has to delete it.
    DeleteObject(region);

    // No pixel has this value, so nothing is left out and the region is one plain rectangle.
    const HRGN none = m_image->CreateRegion(0xFF102030 + 1);
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(SIMPLEREGION, GetRgnBox(none, &box)) << "nothing equals that key";
    DeleteObject(none);

    m_image->Destroy();
    EXPECT_EQ(nullptr, m_image->CreateRegion(key));
}

// ---- Copies ------------------------------------------------------------------------

TEST_F(WispImageTest, CopyFromDcTakesTheAreaOfAThirtyTwoBitBitmap)
{
    CCanvas canvas(5, 4);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 5; ++x)
            canvas.Set(x, y, 0x40000033 | DWORD(x) << 16 | DWORD(y) << 8);
    }
    // With 1 the copy gets alpha 0xFF and the premultiplied flag; with 0 the bitmap's alpha of
    // 0x40 is kept and the flag stays off.
    for (int opaque : {0, 1})
    {
        SCOPED_TRACE(opaque);
        ASSERT_EQ(1, m_image->CopyFromDC(canvas.Dc(), 1, 1, 3, 2, opaque));
        ASSERT_EQ(3, m_image->GetWidth());
        ASSERT_EQ(2, m_image->GetHeight());
        EXPECT_EQ(opaque, m_image->IsPremultiplied());
        Pixels expected;
        for (int row = 0; row < 2; ++row)
        {
            // The area covers canvas rows 1 and 2. Memory begins with the lower one, hence 2 -
            // row.
            for (int x = 0; x < 3; ++x)
                expected.push_back(canvas.At(1 + x, 2 - row) | (opaque ? 0xFF000000 : 0));
        }
        EXPECT_TRUE(HasPixels(m_image, expected));
    }

    CCanvas deep(5, 4, 24);
    // A bitmap that is not 32 bits deep is refused, and the picture from the loop above is gone
    // afterwards.
    EXPECT_EQ(0, m_image->CopyFromDC(deep.Dc(), 0, 0, 2, 2, 0));
    EXPECT_EQ(0, m_image->IsCreated());
    EXPECT_EQ(0, m_image->CopyFromDC(canvas.Dc(), 0, 0, 0, 2, 0));
}

TEST_F(WispImageTest, CopyFromTakesAValidPictureAndItsFlag)
{
    ASSERT_EQ(1, m_image->Create(3, 2, 0x80FF8040, 1));
    m_image->SetPixel(2, 1, 0xFF123456);
    // The target starts with a larger picture and no flag, so size, flag and pixels all have to be
    // replaced.
    IWispImage* copy = Patterned(5, 5);
    ASSERT_EQ(1, copy->CopyFrom(m_image));
    EXPECT_EQ(3, copy->GetWidth());
    EXPECT_EQ(2, copy->GetHeight());
    EXPECT_EQ(1, copy->IsPremultiplied());
    EXPECT_EQ(0, copy->GetFrameCount());
    EXPECT_TRUE(HasPixels(copy, PixelsOf(m_image)));
    // Overwrites the source; a copy that shared its buffer would change along with it.
    m_image->Fill(0);
    EXPECT_EQ(0xFF123456u, copy->GetPixel(2, 1)) << "the copy has pixels of its own";

    IWispImage* opaque = Patterned(2, 2);
    ASSERT_EQ(1, copy->CopyFrom(opaque));
    EXPECT_EQ(0, copy->IsPremultiplied());

    // Copying an image onto itself must keep the picture, so the old pixels may not be thrown away
    // before the source is read.
    EXPECT_EQ(1, copy->CopyFrom(copy));
    EXPECT_TRUE(HasPixels(copy, PixelsOf(opaque)));
}

TEST_F(WispImageTest, CopyFromRefusesWhatIsNoLivePicture)
{
    IWispImage* target = Patterned(2, 2);
    const Pixels before = PixelsOf(target);
    // Readable memory that is no image, so it has to be recognised as a stranger without trusting
    // its contents.
    int notAnObject[16] = {};
    IWispImage* released = Patterned(2, 2);
    Release(released);
    // The addresses are handed over but not used by the test itself. All three are turned down
    // before the target changes.
    IWispImage* const invalid[] = {nullptr, reinterpret_cast<IWispImage*>(notAnObject), released};
    for (IWispImage* source : invalid)
    {
        EXPECT_EQ(0, target->CopyFrom(source));
        EXPECT_TRUE(HasPixels(target, before));
    }
    // An empty image is a valid object, unlike the three above: the copy fails too, but the target
    // has lost its picture by then.
    EXPECT_EQ(0, target->CopyFrom(m_image)) << "an empty picture";
    EXPECT_EQ(0, target->IsCreated());
}

// ---- Empty pictures -----------------------------------------------------------------

struct EmptyCase
{
    const char* name;
    std::function<int(IWispImage*)> run;
};

TEST_F(WispImageTest, AnEmptyPictureRefusesEveryOperation)
{
    CCanvas canvas(4, 4);
    const std::string path = TempPath(".bmp");
    // The lambdas for Draw, DrawRaw and Save capture the canvas and the path by reference, so both
    // are declared before the table and are looked at after the loop.
    const EmptyCase cases[] = {
        {"Fill", [](IWispImage* i) { return i->Fill(1); }},
        {"ClearAlpha", [](IWispImage* i) { return i->ClearAlpha(); }},
        {"Grayscale", [](IWispImage* i) { return i->Grayscale(); }},
        {"AdjustHSL", [](IWispImage* i) { return i->AdjustHSL(1, 1, 1); }},
        {"MirrorH", [](IWispImage* i) { return i->MirrorH(); }},
        {"FlipV", [](IWispImage* i) { return i->FlipV(); }},
        {"Blur", [](IWispImage* i) { return i->Blur(0); }},
        {"Rotate", [](IWispImage* i) { return i->Rotate(90, nullptr); }},
        {"Resize", [](IWispImage* i) { return i->Resize(2, 2); }},
        {"Tile", [](IWispImage* i) { return i->Tile(2, 2); }},
        {"SetAlpha", [](IWispImage* i) { return i->SetAlpha(0); }},
        {"SetFrame", [](IWispImage* i) { return i->SetFrame(1); }},
        {"Draw", [&](IWispImage* i) { return i->Draw(canvas.Dc(), 0, 0, nullptr); }},
        {"DrawRaw", [&](IWispImage* i) { return i->DrawRaw(canvas.Dc(), 0, 0); }},
        {"Save", [&](IWispImage* i) { return i->Save(path.c_str(), wisp_ui::SAVE_BMP, 0); }},
    };
    IWispImage* image = Patterned(2, 2);
    // The image had a picture before, so what is checked is what Destroy leaves behind and not
    // just a new object.
    image->Destroy();
    EXPECT_EQ(0, image->IsCreated());
    EXPECT_EQ(0, image->GetWidth());
    EXPECT_EQ(0, image->GetHeight());
    EXPECT_EQ(nullptr, image->GetBits());
    EXPECT_EQ(nullptr, image->GetDC());
    EXPECT_EQ(wisp_ui::OBJTYPE_IMAGE, image->GetType());
    EXPECT_EQ(nullptr, image->GetHwnd());
    EXPECT_EQ(int(reinterpret_cast<INT_PTR>(static_cast<wisp_ui::IWispBase*>(image))), image->GetId());
    for (const EmptyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(0, c.run(image));
        // Checked after each operation, since one that fails must not bring a picture into being
        // either.
        EXPECT_EQ(0, image->IsCreated());
    }
    // Saving nothing must not leave an empty file.
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(kBackground, canvas.At(0, 0));
}

// ---- Saving -------------------------------------------------------------------------

struct JpegQualityCase
{
    int quality;
    int firstStep;   // libjpeg's luminance table scaled to the quality
};

TEST_F(WispImageTest, SaveJpegWritesThatQualityAndNoAlpha)
{
    // The first value of libjpeg's luminance table is 16 at quality 50. Quality 75 halves it to 8,
    // and 90 takes a fifth, which rounds to 3. Quality 0 gives the same step as 75, so it acts as
    // the default.
    const JpegQualityCase cases[] = {{0, 8}, {75, 8}, {90, 3}, {50, 16}};
    ASSERT_EQ(1, m_image->Create(16, 16, 0x80FF8040, 1));
    for (const JpegQualityCase& c : cases)
    {
        SCOPED_TRACE(c.quality);
        const std::string path = TempPath("_" + std::to_string(c.quality) + ".jpg");
        ASSERT_EQ(1, m_image->Save(path.c_str(), wisp_ui::SAVE_JPEG, c.quality));
        const Bytes jpeg = ReadBytes(path);
        ASSERT_GT(jpeg.size(), 4u);
        EXPECT_EQ(0xFF, jpeg[0]);
        EXPECT_EQ(0xD8, jpeg[1]);
        EXPECT_EQ(c.firstStep, FirstQuantisationStep(jpeg));

        IWispImage* back = NewImage();
        ASSERT_EQ(1, back->LoadFile(path.c_str()));
        EXPECT_EQ(16, back->GetWidth());
        EXPECT_EQ(0, back->IsPremultiplied());
        const Pixels pixels = PixelsOf(back);
        // The saved picture was half transparent; read back, each pixel must be opaque, as JPEG
        // has no alpha.
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](DWORD p) { return p >> 24 == 0xFF; }));
        DeleteFileA(path.c_str());
    }
}

TEST_F(WispImageTest, SavePngKeepsStraightAlphaAndLoadsBackPremultiplied)
{
    // Covers alpha 0, alpha 1, the middle and 254, where dividing by alpha loses most or rounds in
    // its own way, and one opaque pixel that has to survive unchanged.
    const DWORD straight[] = {0x00FFFFFF, 0x01FF8040, 0x40FF8040, 0x80FFFFFF, 0x80102030,
                              0xC0FF0000, 0xFE00FF7F, 0xFF123456, 0x40000000};
    ASSERT_EQ(1, m_image->Create(3, 3, 0, 1));
    for (int i = 0; i < 9; ++i)
        m_image->SetPixel(i % 3, i / 3, straight[i]);
    // What the image holds now is premultiplied and partly rounded away, so the file is compared
    // with these values and not with the straight ones.
    const Pixels saved = PixelsOf(m_image);
    const std::string path = TempPath(".png");
    ASSERT_EQ(1, m_image->Save(path.c_str(), wisp_ui::SAVE_PNG, 0));

    const Picture file = DecodeWithWic(path);
    ASSERT_EQ(3, file.width);
    ASSERT_EQ(3, file.height);
    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        // The index runs over memory rows from the bottom, while the decoded file begins at the
        // top, hence 2 - i / 3.
        const DWORD stored = file.At(i % 3, 2 - i / 3);
        const DWORD alpha = saved[size_t(i)] >> 24;
        EXPECT_EQ(alpha, stored >> 24);
        // Straight colour times alpha / 255 is the premultiplied colour again.
        for (int shift = 0; shift < 24 && alpha; shift += 8)
            EXPECT_NEAR(Channel(saved[size_t(i)], shift), (Channel(stored, shift) * int(alpha) + 127) / 255, 1);
    }
    // Entry 7 is column 1 of memory row 2, the top row of the file.
    EXPECT_EQ(straight[7], file.At(1, 0)) << "an opaque pixel is stored as it is";

    IWispImage* back = NewImage();
    ASSERT_EQ(1, back->LoadFile(path.c_str()));
    EXPECT_EQ(1, back->IsPremultiplied());
    // Saving divides by alpha and loading multiplies with >> 8 again, so rounding adds up over the
    // way there and back; 2 is the allowance.
    EXPECT_TRUE(HasPixels(back, saved, 2));
    DeleteFileA(path.c_str());
}

// The parameter is the save type; the same round trip runs for each of the types listed below.
class WispImageSaveTypeTest : public WispImageTest, public testing::WithParamInterface<int>
{
};

TEST_P(WispImageSaveTypeTest, OpaquePictureComesBackAsItWas)
{
    IWispImage* image = Patterned(16, 16);
    // The ending names no format, so Save has to go by its type argument and LoadFile by the
    // file's contents.
    const std::string path = TempPath(".picture");
    ASSERT_EQ(1, image->Save(path.c_str(), GetParam(), 0));
    ASSERT_EQ(1, m_image->LoadFile(path.c_str()));
    // The exact comparison is possible because these types store the pixels without loss; JPEG is
    // tested on its own.
    EXPECT_TRUE(HasPixels(m_image, PixelsOf(image)));
    DeleteFileA(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Types, WispImageSaveTypeTest,
                         testing::Values(int(wisp_ui::SAVE_BMP), int(wisp_ui::SAVE_PNG), int(wisp_ui::SAVE_TGA),
                                         int(wisp_ui::SAVE_ICO)));

TEST_F(WispImageTest, SaveOfAnUnknownTypeFails)
{
    IWispImage* image = Patterned(4, 4);
    const std::string path = TempPath(".picture");
    for (int type : {5, -1, 100})
    {
        EXPECT_EQ(0, image->Save(path.c_str(), type, 0)) << type;
        // An unknown type must be turned down before a file is created.
        EXPECT_FALSE(FileExists(path));
    }
}

struct FolderCase
{
    const char* name;
    char separator;
    // A relative path is resolved against the current folder, which the test moves to the
    // temporary one.
    BOOL relative;
};

// Removes the file and every folder from the file's up to base.
void RemoveUpTo(const std::string& path, const std::string& base)
{
    // Works from the inside out, since RemoveDirectory takes empty folders only: for
    // base\a\b\picture.bmp it tries base\a\b, then base\a, then base. It stops when the next
    // separator lies before the end of base, so folders above it are left alone.
    DeleteFileA(path.c_str());
    std::string folder = path;
    for (;;)
    {
        const size_t end = folder.find_last_of("\\/");
        if (end == std::string::npos || end < base.size())
            break;
        folder.resize(end);
        RemoveDirectoryA(folder.c_str());
    }
}

TEST_F(WispImageTest, SaveMakesTheMissingFolders)
{
    IWispImage* image = Patterned(4, 4);
    const FolderCase cases[] = {
        {"backslashes", '\\', FALSE},
        {"slashes", '/', FALSE},
        {"relative", '/', TRUE},
    };
    char oldFolder[MAX_PATH] = "";
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end.
    GetCurrentDirectoryA(MAX_PATH, oldFolder);
    ASSERT_TRUE(SetCurrentDirectoryA(TempFolder().c_str()));
    for (const FolderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string base = (c.relative ? std::string() : TempFolder()) + UniqueName(std::string("_") + c.name);
        const std::string path = base + c.separator + "a" + c.separator + "b" + c.separator + "picture.bmp";
        // Folders left by an earlier run would hide a Save that does not create them.
        RemoveUpTo(path, base);
        EXPECT_EQ(1, image->Save(path.c_str(), wisp_ui::SAVE_BMP, 0));
        EXPECT_TRUE(FileExists(path));
        // Loading the file back shows that a whole picture was written and not just a file
        // created.
        EXPECT_EQ(1, m_image->LoadFile(path.c_str()));
        EXPECT_EQ(4, m_image->GetWidth());
        RemoveUpTo(path, base);
        RemoveDirectoryA(base.c_str());
    }
    SetCurrentDirectoryA(oldFolder);
}
}
