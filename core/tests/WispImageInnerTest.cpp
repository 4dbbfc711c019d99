// Images from inside the library: the copy that colour-keyed draws blend.
#include "WispFactory.h"
#include "WispImage.h"

#include <PixelCanvas.h>
#include <gtest/gtest.h>

namespace
{
// Holds an opaque 3 x 1 picture, red, green, red, whose colour key is red, and a canvas of the
// same size to draw it on.
class WispImageInnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The library is set up by this call before its inner factory is used directly; the cast
        // to CWispImage gives access to GetFreshKeyedCopy.
        ASSERT_NE(nullptr, GetWispUI());
        m_pImage = static_cast<CWispImage*>(CWispUI::Instance().CreateImage());
        ASSERT_EQ(1, m_pImage->Create(3, 1, 0, 0));
        m_pImage->SetPixel(0, 0, 0xFF0000);
        m_pImage->SetPixel(1, 0, 0x00FF00);
        m_pImage->SetPixel(2, 0, 0xFF0000);
        m_params.flags = wisp_ui::DRAW_COLORKEY;
        // The key is a COLORREF with red in the low byte, while SetPixel takes 0xRRGGBB: RGB(255,
        // 0, 0) is 0x0000FF and means the same red as the pixel 0xFF0000.
        m_params.colorKey = RGB(255, 0, 0);
    }
    void TearDown() override { CWispUI::Instance().ReleaseAll(); }
    // Fills the canvas with blue first, so a pixel that the key leaves out reads as blue and not
    // as a remnant of the draw before.
    void Draw()
    {
        m_canvas.FillPixels(0xFF0000FF);
        ASSERT_EQ(1, m_pImage->Draw(m_canvas.Dc(), 0, 0, &m_params));
    }

    CWispImage* m_pImage = nullptr;
    wisp_ui::ImageDrawParams m_params = {};
    CPixelCanvas m_canvas{3, 1};
};

TEST_F(WispImageInnerTest, AKeyedDrawKeepsItsCopyUntilThePictureOrTheKeyChanges)
{
    EXPECT_EQ(nullptr, m_pImage->GetFreshKeyedCopy()) << "made at the first keyed draw";
    Draw();
    const HDC copy = m_pImage->GetFreshKeyedCopy();
    ASSERT_NE(nullptr, copy);
    // The same DC handle after each draw shows that the copy is reused. The green pixel proves
    // that the draw still takes place.
    for (int draw = 0; draw < 3; ++draw)
    {
        Draw();
        EXPECT_EQ(copy, m_pImage->GetFreshKeyedCopy()) << "draw " << draw;
        EXPECT_EQ(0xFF00FF00u, m_canvas.PixelAt(1, 0));
    }

    m_pImage->SetPixel(0, 0, 0x0000FF);
    EXPECT_EQ(nullptr, m_pImage->GetFreshKeyedCopy()) << "the picture changed";
    Draw();
    // The handle is the same as before the change: the copy's contents are renewed, not its DC.
    EXPECT_EQ(copy, m_pImage->GetFreshKeyedCopy()) << "the same copy, made afresh";
    EXPECT_EQ(0xFF0000FFu, m_canvas.PixelAt(0, 0));

    // With green as the key the middle pixel is left out, and the red one at column 2 is drawn for
    // the first time.
    m_params.colorKey = RGB(0, 255, 0);
    Draw();
    EXPECT_EQ(0xFF0000FFu, m_canvas.PixelAt(1, 0)) << "another key";
    EXPECT_EQ(0xFFFF0000u, m_canvas.PixelAt(2, 0));

    // Pixels handed out may change at any time: every draw copies them.
    m_pImage->GetBits()[2] = 0xFF00FF00;
    // The library cannot see writes through the pointer from GetBits, so from here on no copy
    // counts as fresh. Pixel 2 has become green, the current key, and the blue canvas shows
    // through.
    Draw();
    EXPECT_EQ(nullptr, m_pImage->GetFreshKeyedCopy());
    EXPECT_EQ(0xFF0000FFu, m_canvas.PixelAt(2, 0)) << "the changed pixel is the key now";

    ASSERT_EQ(1, m_pImage->Create(2, 2, 0xFF00FF00, 0));
    EXPECT_EQ(nullptr, m_pImage->GetFreshKeyedCopy()) << "a new picture";
}
}

namespace
{
// Straight pixels (0xAARRGGBB) of the pictures below, by column and row from the top.
DWORD WithHoles(int x, int y)
{
    // Three kinds of hole: a box of 5 x 8 pixels inside the picture, the whole of column 15, and
    // the corner from 30,20 to the picture's end.
    const bool hole = (x >= 4 && x < 9 && y >= 3 && y < 11) || x == 15 || (y >= 20 && x >= 30);
    return hole ? 0 : 0xFF000000 | DWORD(x * 6) << 16 | DWORD(y * 7) << 8 | 0x40;
}

// A border of alpha 128 around an opaque middle: 2 columns at the left, 3 rows at the top, and in
// a 40 x 32 picture 3 columns at the right and 3 rows at the bottom.
DWORD SoftEdges(int x, int y)
{
    const bool edge = x < 2 || y < 3 || x >= 37 || y >= 29;
    return (edge ? 0x80000000 : 0xFF000000) | DWORD(x * 6) << 16 | DWORD(y * 7) << 8 | 0x90;
}

DWORD SoftEverywhere(int x, int y)
{
    return 0x64000000 | DWORD(x * 6) << 16 | DWORD(y * 7) << 8 | 0x20;
}

// Puts one half-transparent pixel on every fifth diagonal of the picture with holes, so that soft,
// opaque and empty pixels lie side by side in the same row.
DWORD Everything(int x, int y)
{
    return (x + y) % 5 == 0 ? SoftEdges(0, 0) : WithHoles(x, y);
}

// What the destination holds before a draw: every byte different.
DWORD Backdrop(int x, int y)
{
    // The factors keep each channel within its byte on the 48 x 38 canvas: at most 238, 185 and
    // 235. For example 2,3 gives 0x220F0A06. Alpha varies too, so a draw that loses the
    // destination's alpha is noticed.
    return DWORD(0x11 * (x % 15)) << 24 | DWORD(y * 5) << 16 | DWORD(x * 5) << 8 | DWORD((x * y) & 0xFF);
}
}

// However a premultiplied picture is put on the destination, the bytes are
// those of one blend of it whole (the system's AlphaBlend from a copy of its
// pixels), for pictures with holes, with soft edges, soft all over, clipped,
// and with a clip outside the picture (the blend fails: nothing changes).
TEST(WispImagePremultipliedDraw, GivesTheBytesOfOneBlend)
{
    ASSERT_NE(nullptr, GetWispUI());
    // The pixel functions above are written for this size: their borders, holes and channel
    // factors (39 * 6 = 234, 31 * 7 = 217) depend on it.
    const int W = 40;
    const int H = 32;
    struct Case
    {
        const char* name;
        DWORD (*pixel)(int x, int y);
        DWORD flags;
        RECT clip;
        BYTE alpha;
    };
    const Case cases[] = {
        {"holes", WithHoles, 0, {}, 0},
        {"soft edges", SoftEdges, 0, {}, 0},
        {"soft everywhere", SoftEverywhere, 0, {}, 0},
        {"holes and soft pixels", Everything, 0, {}, 0},
        {"holes, clipped", WithHoles, wisp_ui::DRAW_CLIP, {3, 2, 33, 25}, 0},
        {"soft edges, clipped", SoftEdges, wisp_ui::DRAW_CLIP, {1, 5, 39, 31}, 0},
        {"soft edges, constant alpha 255", SoftEdges, wisp_ui::DRAW_ALPHA, {}, 255},
        {"holes, constant alpha 128", WithHoles, wisp_ui::DRAW_ALPHA, {}, 128},
        {"clip outside the picture", WithHoles, wisp_ui::DRAW_CLIP, {10, 4, 45, 12}, 0},
    };
    for (const Case& c : cases)
    {
        CWispImage* image = static_cast<CWispImage*>(CWispUI::Instance().CreateImage());
        ASSERT_EQ(1, image->Create(W, H, 0, 1)) << c.name;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                image->SetPixel(x, H - 1 - y, c.pixel(x, y));
        CPixelCanvas source(W, H);
        // Reads the stored pixels back, already premultiplied by the library, so that both sides
        // blend the same values and differ only in how they blend. Rows are turned over because
        // the image counts them from the bottom.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                source.SetPixel(x, y, image->GetPixel(x, H - 1 - y));
        wisp_ui::ImageDrawParams params = {};
        params.flags = c.flags;
        params.clip = c.clip;
        params.alpha = c.alpha;
        const RECT from = (c.flags & wisp_ui::DRAW_CLIP) ? c.clip : RECT{0, 0, W, H};
        const int atX = 3;
        const int atY = 2;

        // The canvases are larger than the picture, which starts at 3,2, so a margin on all four
        // sides shows any pixel written outside its place.
        CPixelCanvas drawn(W + 8, H + 6);
        CPixelCanvas expected(W + 8, H + 6);
        for (CPixelCanvas* canvas : {&drawn, &expected})
            for (int y = 0; y < H + 6; ++y)
                for (int x = 0; x < W + 8; ++x)
                    canvas->SetPixel(x, y, Backdrop(x, y));
        // The first draw of a picture blends it whole, the later ones by parts.
        for (int draw = 0; draw < 3; ++draw)
        {
            // The canvases are not reset between draws, so each draw blends over the result of the
            // one before, on both sides alike. Draw answers 1 even in the case whose blend fails.
            ASSERT_EQ(1, image->Draw(drawn.Dc(), atX, atY, &params)) << c.name;
            const BLENDFUNCTION blend = {AC_SRC_OVER, 0, (c.flags & wisp_ui::DRAW_ALPHA) ? c.alpha : BYTE(255),
                                         AC_SRC_ALPHA};
            // For the clip that ends at column 45 of a 40-pixel picture this call fails and leaves
            // the canvas alone, which is the result expected of Draw as well.
            AlphaBlend(expected.Dc(), atX, atY, from.right - from.left, from.bottom - from.top, source.Dc(), from.left,
                       from.top, from.right - from.left, from.bottom - from.top, blend);
            // Counting the differences gives one message for a draw instead of one for each wrong
            // pixel.
            int wrong = 0;
            for (int y = 0; y < H + 6; ++y)
                for (int x = 0; x < W + 8; ++x)
                    wrong += drawn.PixelAt(x, y) != expected.PixelAt(x, y);
            EXPECT_EQ(0, wrong) << c.name << ", draw " << draw << ": pixels that differ from one blend";
        }
        CWispUI::Instance().ReleaseObject(image);
    }
}
