// The main frame's two splitters with the bar bitmaps of the skins the build
// installs, read through the skin library as the frame reads them.
#include "SkinSplitterWnd.h"

#include "ControlsTestSupport.h"

#include <PixelAssertions.h>
#include <Sheen.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// The skin name is one folder level under skins. Every forward slash is turned round, including
// those in the build's folder macro, so the library gets a path with one kind of separator.
std::string SkinIni(const char* skin)
{
    std::string path = std::string(RUVO_PROGRAM_FOLDER) + "skins/" + skin + "/skin.ini";
    for (char& ch : path)
    {
        if (ch == '/')
            ch = '\\';
    }
    return path;
}

// A bitmap's own pixels, for comparing with what the window shows.
class CBitmapPixels
{
public:
    // Selects the bitmap into a memory DC of its own. GDI lets a bitmap be selected into one DC at
    // a time, so it must not be selected elsewhere while this object lives. The bitmap stays the
    // caller's. If it is null or can't be queried, both sizes stay 0, which the tests check before
    // using them as divisors.
    explicit CBitmapPixels(HBITMAP bitmap) : m_hDC(::CreateCompatibleDC(nullptr))
    {
        BITMAP info = {};
        if (bitmap && ::GetObjectA(bitmap, sizeof(info), &info))
        {
            m_width = info.bmWidth;
            m_height = info.bmHeight;
        }
        // The DC's former bitmap is kept so that the destructor can put it back before deleting
        // the DC, which releases the caller's bitmap.
        m_hOld = ::SelectObject(m_hDC, bitmap);
    }
    ~CBitmapPixels()
    {
        ::SelectObject(m_hDC, m_hOld);
        ::DeleteDC(m_hDC);
    }
    // A copy would hold the same DC and delete it a second time.
    CBitmapPixels(const CBitmapPixels&) = delete;
    CBitmapPixels& operator=(const CBitmapPixels&) = delete;
    // Coordinates count from the bitmap's top left corner. Outside the bitmap GetPixel returns
    // CLR_INVALID, so callers wrap or limit them first.
    COLORREF At(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    int m_width = 0;
    int m_height = 0;

private:
    HDC m_hDC;
    HGDIOBJ m_hOld;
};

// The parameter is the name of a skin folder. Each test gets that skin loaded, both splitters laid
// out in a 640 by 480 parent, and the three bar bitmaps fetched from the skin.
class SkinnedSplittersTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // Comes first because the bitmaps below are looked up by name in the loaded skin.
        ASSERT_EQ(1, SheenLoadSkin(SkinIni(GetParam()).c_str(), 1)) << SkinIni(GetParam());
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "main frame", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                      nullptr));
        // The frame's layout: the table pane left, four rows in the right column.
        ASSERT_TRUE(m_outer.CreateStatic(&m_parent, 1, 2));
        ASSERT_TRUE(m_outer.CreateView(0, 0, RUNTIME_CLASS(CWnd), CSize(402, 0), nullptr));
        // The inner splitter takes the child id of row 0, column 1, so the outer one lays it out
        // as that pane. That is why no view is created for that cell.
        ASSERT_TRUE(m_inner.CreateStatic(&m_outer, 4, 1, WS_CHILD | WS_VISIBLE, m_outer.IdFromRowCol(0, 1)));
        // The last row's 0 is no real height: the last pane takes what the rows above leave.
        const int heights[] = {65, 100, 85, 0};
        for (int row = 0; row < 4; ++row)
            ASSERT_TRUE(m_inner.CreateView(row, 0, RUNTIME_CLASS(CWnd), CSize(0, heights[row]), nullptr));
        m_outer.MoveWindow(0, 0, 640, 480);
        m_outer.RecalcLayout();

        m_vertical = skinppGetBitmapRes("SplitterVerBK");
        m_header = skinppGetBitmapRes("SplitterVerBKHeader");
        m_horizontal = skinppGetBitmapRes("SplitterHorBK");
        ASSERT_NE(nullptr, m_vertical);
        ASSERT_NE(nullptr, m_header);
        ASSERT_NE(nullptr, m_horizontal);
        m_outer.SetBarStyle(3);
        m_outer.SetBarBitmaps(m_vertical, m_horizontal);
        m_outer.SetHeaderBitmap(m_header);
        m_inner.SetBarStyle(2);
        m_inner.SetBarBitmaps(m_vertical, m_horizontal);
    }
    // Runs even when SetUp stopped at a failed ASSERT. The windows go first, as they were given
    // bitmaps that came from the skin; destroying the parent also destroys both splitters.
    void TearDown() override
    {
        m_parent.DestroyWindow();
        SheenRemoveSkin();
    }

    CWnd m_parent;
    CSkinSplitterWnd m_outer;
    CSkinSplitterWnd m_inner;
    HBITMAP m_vertical = nullptr;
    HBITMAP m_header = nullptr;
    HBITMAP m_horizontal = nullptr;
};
}

TEST_P(SkinnedSplittersTest, TheOuterBarShowsTheHeaderThenTheTiledBar)
{
    CPixelCanvas canvas(640, 480);
    CaptureClient(m_outer.m_hWnd, canvas, 640, 480);
    CBitmapPixels tile(m_vertical);
    CBitmapPixels header(m_header);
    ASSERT_GT(tile.m_width, 0);
    const int barLeft = 1 + 402;       // border, column 0
    const int barTop = 1;
    // 478 is the window height of 480 less a border pixel at top and bottom. A taller header is
    // cut there, and the tile loop below then has no rows to check.
    const int headerRows = header.m_height < 478 ? header.m_height : 478;
    // The inner splitter, grown by a pixel over the border it shares, covers the bar's last column.
    for (int x = barLeft; x < barLeft + 4; ++x)
    {
        for (int y = barTop; y < barTop + headerRows; y += 3)
            ASSERT_TRUE(PixelIs(canvas, x, y, header.At(x - barLeft, y - barTop))) << GetParam();
        // The header is read relative to the bar's corner, but the tile is anchored at the
        // window's origin. With a tile 8 pixels wide, column 403 would show tile column 403 % 8 =
        // 3, not column 0.
        for (int y = barTop + headerRows; y < 479; y += 5)
            ASSERT_TRUE(PixelIs(canvas, x, y, tile.At(x % tile.m_width, y % tile.m_height))) << GetParam();
    }
}

TEST_P(SkinnedSplittersTest, TheInnerBarsAreTiledWithTheHorizontalBitmap)
{
    CRect inner = ChildRect(m_inner.m_hWnd);
    CPixelCanvas canvas(inner.Width(), inner.Height());
    CaptureClient(m_inner.m_hWnd, canvas, inner.Width(), inner.Height());
    CBitmapPixels tile(m_horizontal);
    ASSERT_GT(tile.m_width, 0);
    // Below the operate pane (row 0, 65 high), the advert pane (100) and the player pane (85).
    const int barTops[] = {1 + 65, 1 + 65 + 5 + 100, 1 + 65 + 5 + 100 + 5 + 85};
    for (int top : barTops)
        for (int y = top; y < top + 5; ++y)
            for (int x = 1; x < inner.Width() - 1; x += 7)
                ASSERT_TRUE(PixelIs(canvas, x, y, tile.At(x % tile.m_width, y % tile.m_height)))
                    << GetParam() << ", bar at " << top;
}

// The whole suite runs once per name, and SkinIni turns each name into a path.
INSTANTIATE_TEST_SUITE_P(InstalledSkins, SkinnedSplittersTest, ::testing::Values("skin1", "skin2"));
