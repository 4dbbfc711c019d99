// Images from inside the library: the copy that colour-keyed draws blend.
#include "WispFactory.h"
#include "WispImage.h"

#include <PixelCanvas.h>
#include <gtest/gtest.h>

namespace
{
class WispImageInnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, GetWispUI());
        m_pImage = static_cast<CWispImage*>(CWispUI::Instance().CreateImage());
        ASSERT_EQ(1, m_pImage->Create(3, 1, 0, 0));
        m_pImage->SetPixel(0, 0, 0xFF0000);
        m_pImage->SetPixel(1, 0, 0x00FF00);
        m_pImage->SetPixel(2, 0, 0xFF0000);
        m_params.flags = wisp_ui::DRAW_COLORKEY;
        m_params.colorKey = RGB(255, 0, 0);
    }
    void TearDown() override { CWispUI::Instance().ReleaseAll(); }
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
    for (int draw = 0; draw < 3; ++draw)
    {
        Draw();
        EXPECT_EQ(copy, m_pImage->GetFreshKeyedCopy()) << "draw " << draw;
        EXPECT_EQ(0xFF00FF00u, m_canvas.PixelAt(1, 0));
    }

    m_pImage->SetPixel(0, 0, 0x0000FF);
    EXPECT_EQ(nullptr, m_pImage->GetFreshKeyedCopy()) << "the picture changed";
    Draw();
    EXPECT_EQ(copy, m_pImage->GetFreshKeyedCopy()) << "the same copy, made afresh";
    EXPECT_EQ(0xFF0000FFu, m_canvas.PixelAt(0, 0));

    m_params.colorKey = RGB(0, 255, 0);
    Draw();
    EXPECT_EQ(0xFF0000FFu, m_canvas.PixelAt(1, 0)) << "another key";
    EXPECT_EQ(0xFFFF0000u, m_canvas.PixelAt(2, 0));

    // Pixels handed out may change at any time: every draw copies them.
    m_pImage->GetBits()[2] = 0xFF00FF00;
    Draw();
    EXPECT_EQ(nullptr, m_pImage->GetFreshKeyedCopy());
    EXPECT_EQ(0xFF0000FFu, m_canvas.PixelAt(2, 0)) << "the changed pixel is the key now";

    ASSERT_EQ(1, m_pImage->Create(2, 2, 0xFF00FF00, 0));
    EXPECT_EQ(nullptr, m_pImage->GetFreshKeyedCopy()) << "a new picture";
}
}
