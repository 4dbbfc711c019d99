/*
 * Checks CDibSurface, a 32-bit DIB selected into a memory DC, from creation through fill, backup
 * and resize to release. The DibSurfaceTest fixture gives its tests a fresh surface of 4 by 3
 * pixels; the plain DibSurface tests make their own where they need an empty one, another size or
 * control over its lifetime. Pixels are compared through GetPixels in memory order, while GDI
 * calls tell whether handles are still alive and what the DC has selected.
 */
#include "DibSurface.h"

#include <gtest/gtest.h>

namespace
{
// Unequal sides, so that a swap of width and height would fail a test.
const int kWidth = 4;
const int kHeight = 3;

// Every pixel of the surface equals value.
::testing::AssertionResult AllPixelsAre(const CDibSurface& surface, DWORD value)
{
    // Rows of 32-bit pixels need no padding, so the surface is one run of width * height values.
    const int count = surface.GetWidth() * surface.GetHeight();
    for (int i = 0; i < count; ++i)
    {
        if (surface.GetPixels()[i] != value)
            return ::testing::AssertionFailure() << "pixel " << i << " is " << std::hex << surface.GetPixels()[i];
    }
    return ::testing::AssertionSuccess();
}

bool IsGdiObject(HGDIOBJ object)
{
    // GetObjectType gives 0 for a handle that is no longer valid; this is how the tests see that a
    // DC or bitmap was deleted.
    return GetObjectType(object) != 0;
}

class DibSurfaceTest : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running, so the tests need not check the
    // creation again.
    void SetUp() override { ASSERT_TRUE(m_surface.Create(NULL, kWidth, kHeight)); }

    CDibSurface m_surface;
};

TEST_F(DibSurfaceTest, CreateDescribesABottomUpDib)
{
    EXPECT_TRUE(m_surface.IsCreated());
    EXPECT_EQ(kWidth, m_surface.GetWidth());
    EXPECT_EQ(kHeight, m_surface.GetHeight());
    EXPECT_EQ(kWidth * kHeight * 4, m_surface.GetByteSize());
    EXPECT_NE(nullptr, m_surface.GetPixels());
    EXPECT_FALSE(m_surface.HasBackup());
    EXPECT_EQ(m_surface.GetBitmap(), GetCurrentObject(m_surface.GetMemoryDC(), OBJ_BITMAP));

    const BITMAPINFOHEADER& header = m_surface.GetBitmapInfo().bmiHeader;
    EXPECT_EQ(40u, header.biSize);
    EXPECT_EQ(kWidth, header.biWidth);
    // The positive height is what makes the DIB bottom-up; a negative one would put the top row
    // first in memory.
    EXPECT_EQ(kHeight, header.biHeight);
    EXPECT_EQ(1, header.biPlanes);
    EXPECT_EQ(32, header.biBitCount);
    EXPECT_EQ(DWORD(BI_RGB), header.biCompression);
    EXPECT_EQ(0u, header.biSizeImage);
    EXPECT_EQ(0, header.biXPelsPerMeter);
    EXPECT_EQ(0, header.biYPelsPerMeter);
    EXPECT_EQ(0u, header.biClrUsed);
    EXPECT_EQ(0u, header.biClrImportant);
}

TEST_F(DibSurfaceTest, DrawingOnTheDcLandsInTheBottomUpPixels)
{
    ASSERT_TRUE(SetPixelV(m_surface.GetMemoryDC(), 0, 0, RGB(0xFF, 0x80, 0x01)));
    // GDI may batch drawing calls; without the flush the memory read below could still hold the
    // old pixel.
    GdiFlush();
    // The top row of the picture is the last row in memory; bytes blue, green, red.
    EXPECT_EQ(0x00FF8001u, m_surface.GetPixels()[(kHeight - 1) * kWidth] & 0xFFFFFF);
    // Index 0 is the left end of the picture's bottom row and must stay blank; the pixel drawn
    // above is at (3 - 1) * 4 = 8.
    EXPECT_EQ(0u, m_surface.GetPixels()[0]);
}

TEST_F(DibSurfaceTest, CreateTwiceKeepsTheFirstSurface)
{
    const HDC dc = m_surface.GetMemoryDC();
    DWORD* const pixels = m_surface.GetPixels();
    // The refused call must neither replace the DC and the pixels nor take over the new size.
    EXPECT_FALSE(m_surface.Create(NULL, 8, 8));
    EXPECT_EQ(dc, m_surface.GetMemoryDC());
    EXPECT_EQ(pixels, m_surface.GetPixels());
    EXPECT_EQ(kWidth, m_surface.GetWidth());
    EXPECT_EQ(kHeight, m_surface.GetHeight());
}

TEST(DibSurface, CreateWithAReferenceDc)
{
    const HDC reference = CreateCompatibleDC(NULL);
    ASSERT_NE(HDC(NULL), reference);
    {
        CDibSurface surface;
        EXPECT_TRUE(surface.Create(reference, 2, 2));
        EXPECT_EQ(16, surface.GetByteSize());
    }
    DeleteDC(reference);
}

TEST(DibSurface, SizesThatCannotBeMadeLeaveNothing)
{
    // The last is under 2^31 bytes but more than a 32-bit process can map.
    const int sizes[][2] = {{0, 1}, {1, 0}, {-1, 1}, {1, -1}, {0x8000, 0x8000}, {23000, 23000}};
    // 0x8000 * 0x8000 * 4 is 2^32, which wraps to 0 in 32-bit arithmetic; 23000 * 23000 * 4 is
    // 2116000000, just under 2^31.
    for (const auto& size : sizes)
    {
        CDibSurface surface;
        EXPECT_FALSE(surface.Create(NULL, size[0], size[1])) << size[0] << " x " << size[1];
        EXPECT_FALSE(surface.IsCreated());
        EXPECT_EQ(HDC(NULL), surface.GetMemoryDC());
        EXPECT_EQ(nullptr, surface.GetPixels());
        EXPECT_EQ(0, surface.GetWidth());
        EXPECT_EQ(0, surface.GetByteSize());
        EXPECT_EQ(0u, surface.GetBitmapInfo().bmiHeader.biSize);
    }
}

TEST_F(DibSurfaceTest, FreeDeletesEverything)
{
    // The handles are kept aside because the getters give NULL once the surface is freed.
    const HDC dc = m_surface.GetMemoryDC();
    const HBITMAP bitmap = m_surface.GetBitmap();
    ASSERT_TRUE(m_surface.SaveBackup());
    m_surface.Free();
    // The DIB can only be deleted once the old bitmap is back in the DC.
    EXPECT_FALSE(IsGdiObject(bitmap));
    EXPECT_FALSE(IsGdiObject(dc));
    EXPECT_FALSE(m_surface.IsCreated());
    EXPECT_FALSE(m_surface.HasBackup());
    EXPECT_EQ(nullptr, m_surface.GetPixels());
    EXPECT_EQ(HBITMAP(NULL), m_surface.GetBitmap());
    EXPECT_EQ(0, m_surface.GetWidth());
    EXPECT_EQ(0, m_surface.GetHeight());
    EXPECT_EQ(0, m_surface.GetByteSize());
    EXPECT_EQ(0u, m_surface.GetBitmapInfo().bmiHeader.biSize);
    // Freeing an empty surface changes nothing, and the same object can be used again afterwards.
    m_surface.Free();
    EXPECT_TRUE(m_surface.Create(NULL, 1, 1)) << "created again after a free";
}

TEST(DibSurface, DestructorFrees)
{
    // Declared outside the block so that the handle's value outlives the surface.
    HDC dc;
    {
        CDibSurface surface;
        ASSERT_TRUE(surface.Create(NULL, 1, 1));
        dc = surface.GetMemoryDC();
    }
    EXPECT_FALSE(IsGdiObject(dc));
}

TEST_F(DibSurfaceTest, Fill)
{
    m_surface.Fill(0x80112233);
    EXPECT_TRUE(AllPixelsAre(m_surface, 0x80112233));
}

TEST_F(DibSurfaceTest, BackupRoundTrip)
{
    EXPECT_FALSE(m_surface.RestoreBackup()) << "nothing saved yet";
    EXPECT_FALSE(m_surface.FreeBackup()) << "nothing saved yet";
    m_surface.Fill(0xFF0000FF);
    ASSERT_TRUE(m_surface.SaveBackup());
    EXPECT_TRUE(m_surface.HasBackup());
    m_surface.Fill(0x12345678);
    EXPECT_TRUE(m_surface.RestoreBackup());
    EXPECT_TRUE(AllPixelsAre(m_surface, 0xFF0000FF));

    // The second save must replace the first one's contents; a stale backup would bring back
    // 0xFF0000FF.
    m_surface.Fill(0x00ABCDEF);
    ASSERT_TRUE(m_surface.SaveBackup()) << "saving again reuses the buffer";
    m_surface.Fill(0);
    EXPECT_TRUE(m_surface.RestoreBackup());
    EXPECT_TRUE(AllPixelsAre(m_surface, 0x00ABCDEF));

    // A backup can be freed once, and nothing can be restored after that.
    EXPECT_TRUE(m_surface.FreeBackup());
    EXPECT_FALSE(m_surface.HasBackup());
    EXPECT_FALSE(m_surface.RestoreBackup());
    EXPECT_FALSE(m_surface.FreeBackup());
}

TEST(DibSurface, NoSurfaceNoBackup)
{
    CDibSurface surface;
    EXPECT_FALSE(surface.SaveBackup());
    EXPECT_FALSE(surface.HasBackup());
    EXPECT_FALSE(surface.RestoreBackup());
    EXPECT_FALSE(surface.FreeBackup());
    // There is no result to check: the call just has to return without writing to pixels that do
    // not exist.
    surface.Fill(1);
}

TEST_F(DibSurfaceTest, ResizeGivesBlankPixelsAndDropsTheBackup)
{
    const HDC dc = m_surface.GetMemoryDC();
    const HBITMAP before = m_surface.GetBitmap();
    // With every bit set, any old pixel carried over into the new DIB would show in the check for
    // 0.
    m_surface.Fill(0xFFFFFFFF);
    ASSERT_TRUE(m_surface.SaveBackup());

    ASSERT_TRUE(m_surface.Resize(6, 5));
    EXPECT_FALSE(m_surface.HasBackup());
    EXPECT_EQ(dc, m_surface.GetMemoryDC());
    EXPECT_EQ(6, m_surface.GetWidth());
    EXPECT_EQ(5, m_surface.GetHeight());
    EXPECT_EQ(6 * 5 * 4, m_surface.GetByteSize());
    EXPECT_EQ(m_surface.GetBitmap(), GetCurrentObject(dc, OBJ_BITMAP));
    EXPECT_FALSE(IsGdiObject(before)) << "the old DIB is deleted when nobody takes it";
    EXPECT_TRUE(AllPixelsAre(m_surface, 0));
}

TEST_F(DibSurfaceTest, ResizeHandsTheOldBitmapOver)
{
    const HBITMAP before = m_surface.GetBitmap();
    m_surface.Fill(0x01020304);
    // With the third argument the old bitmap passes to the caller, pixels included, and the caller
    // must delete it.
    HBITMAP handed = NULL;
    ASSERT_TRUE(m_surface.Resize(2, 2, &handed));
    EXPECT_EQ(before, handed);
    BITMAP description = {};
    ASSERT_EQ(int(sizeof(description)), GetObject(handed, sizeof(description), &description));
    EXPECT_EQ(kWidth, description.bmWidth);
    EXPECT_EQ(0x01020304u, static_cast<const DWORD*>(description.bmBits)[0]);
    EXPECT_TRUE(DeleteObject(handed)) << "no longer selected anywhere";
    EXPECT_TRUE(AllPixelsAre(m_surface, 0));
}

TEST_F(DibSurfaceTest, ResizeThatCannotBeMadeKeepsTheSurface)
{
    // The same handle afterwards shows that the old bitmap is not given up before a new one has
    // been made.
    const HBITMAP before = m_surface.GetBitmap();
    EXPECT_FALSE(m_surface.Resize(0, 5));
    EXPECT_FALSE(m_surface.Resize(0x8000, 0x8000));
    EXPECT_EQ(before, m_surface.GetBitmap());
    EXPECT_EQ(kWidth, m_surface.GetWidth());
    EXPECT_EQ(kHeight, m_surface.GetHeight());
}

TEST(DibSurface, ResizeNeedsASurface)
{
    CDibSurface surface;
    // Resize does not stand in for Create, even with a size that could be made.
    EXPECT_FALSE(surface.Resize(2, 2));
    EXPECT_FALSE(surface.IsCreated());
}
}
