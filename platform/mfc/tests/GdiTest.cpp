/*
 * Checks GDI wrappers by drawing into an 8 by 8 bitmap and reading its memory directly. The
 * fixture selects the bitmap into a memory DC and remembers the one it displaced, which has to go
 * back before the bitmap is deleted. Other tests look at the temporary wrapper objects that stand
 * for handles no C++ object owns.
 */
#include <afxwin.h>

#include <gtest/gtest.h>

namespace
{
// A 32-bit top-down DIB section in a memory DC, read back pixel by pixel.
class GdiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = 8;
        info.bmiHeader.biHeight = -8;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        // The pixel memory belongs to the bitmap, so m_pixels is valid only while m_bitmap holds
        // its handle.
        m_bitmap.Attach(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_pixels),
                                         nullptr, 0));
        ASSERT_TRUE(m_dc.CreateCompatibleDC(nullptr));
        m_pOldBitmap = m_dc.SelectObject(&m_bitmap);
    }
    void TearDown() override
    {
        // The old bitmap's wrapper may be a temporary object, so it is used before the temporary
        // map is emptied.
        m_dc.SelectObject(m_pOldBitmap);
        CGdiObject::DeleteTempMap();
    }
    // Rows of 32-bit pixels need no padding, so (2, 3) is element 3 * 8 + 2 = 26. The mask drops
    // the top byte, which holds no colour.
    DWORD Pixel(int x, int y) const { return m_pixels[y * 8 + x] & 0xFFFFFF; }

    CBitmap m_bitmap;
    CDC m_dc;
    CBitmap* m_pOldBitmap = nullptr;
    DWORD* m_pixels = nullptr;
};

TEST_F(GdiTest, SelectObjectGivesBackTheOldObject)
{
    ASSERT_NE(nullptr, m_pOldBitmap);
    EXPECT_NE(m_bitmap.m_hObject, m_pOldBitmap->m_hObject);
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* old = m_dc.SelectObject(&red);
    ASSERT_NE(nullptr, old);
    EXPECT_EQ(old, CGdiObject::FromHandle(old->m_hObject)) << "one temporary object per handle";
    // Selecting the old pen back returns the red one and also frees it from the DC, so its
    // destructor can delete it.
    EXPECT_EQ(static_cast<HGDIOBJ>(red), m_dc.SelectObject(old)->m_hObject);
}

TEST_F(GdiTest, FillsAndLinesReadBack)
{
    m_dc.FillSolidRect(0, 0, 8, 8, RGB(0, 0, 255));
    m_dc.FillSolidRect(CRect(2, 2, 4, 4), RGB(0, 255, 0));
    EXPECT_EQ(0x0000FFu, Pixel(0, 0)) << "blue, stored as BGR";
    EXPECT_EQ(0x00FF00u, Pixel(2, 2));
    EXPECT_EQ(0x00FF00u, Pixel(3, 3));
    EXPECT_EQ(0x0000FFu, Pixel(4, 4)) << "the rectangle's right and bottom are outside";

    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* old = m_dc.SelectObject(&red);
    m_dc.MoveTo(1, 6);
    m_dc.LineTo(5, 6);
    m_dc.SelectObject(old);
    EXPECT_EQ(0xFF0000u, Pixel(1, 6));
    EXPECT_EQ(0xFF0000u, Pixel(4, 6));
    EXPECT_EQ(0x0000FFu, Pixel(5, 6)) << "the end point is not drawn";
}

TEST_F(GdiTest, Draw3dRectAndWindowOrigin)
{
    const DWORD TOP_LEFT = 0xFF0000, BOTTOM_RIGHT = 0x0000FF, GROUND = 0x00FF00;
    m_dc.FillSolidRect(0, 0, 8, 8, RGB(0, 255, 0));
    // With the origin at (-1, -1), logical (0, 0) lands on device pixel (1, 1). The call returns
    // the previous origin.
    CPoint old = m_dc.SetWindowOrg(-1, -1);
    EXPECT_EQ(CPoint(0, 0), old);
    m_dc.Draw3dRect(CRect(0, 0, 5, 4), RGB(255, 0, 0), RGB(0, 0, 255));
    m_dc.SetWindowOrg(0, 0);
    // The rectangle lands at (1, 1) to (5, 4) on the bitmap.
    struct Case
    {
        int x;
        int y;
        DWORD expected;
    };
    // The right and bottom edges own the corners they share with the others: (5, 1) and (1, 4)
    // have the second colour, while (4, 1) and (1, 3) are the last pixels of the first.
    const Case cases[] = {
        {1, 1, TOP_LEFT},     {4, 1, TOP_LEFT},     {1, 3, TOP_LEFT},  {5, 1, BOTTOM_RIGHT},
        {5, 4, BOTTOM_RIGHT}, {1, 4, BOTTOM_RIGHT}, {2, 2, GROUND},    {0, 0, GROUND},
        {6, 1, GROUND},       {1, 5, GROUND},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.expected, Pixel(test.x, test.y)) << "(" << test.x << ", " << test.y << ")";
}

TEST_F(GdiTest, TemporaryDeviceContextsNeverDeleteTheirHandle)
{
    CDC* temporary = CDC::FromHandle(m_dc.m_hDC);
    EXPECT_EQ(temporary, CDC::FromHandle(m_dc.m_hDC));
    CGdiObject::DeleteTempMap();
    EXPECT_NE(0, GetDeviceCaps(m_dc.m_hDC, BITSPIXEL)) << "the DC still works";
}
}
