// A digit strip, with the graphics library linked in, so that the objects it
// makes can be counted.
#include "DigitStrip.h"

#include "WispFactory.h"

#include <gtest/gtest.h>

namespace
{
// Gives each test a host window that is never shown and one 60 x 20 animation. The factory is a
// shared singleton, so the tests compare object counts with one taken earlier instead of expecting
// absolute numbers.
class DigitStripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, GetWispUI());
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "DigitStripTestHost";
        // The result is not checked: when a second test runs in the same process the class is
        // already registered, and CreateWindowExA works with the existing one.
        RegisterClassA(&windowClass);
        m_hHost = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(nullptr, m_hHost);
        m_pAnimation = m_factory.CreateAnimation();
        ASSERT_EQ(1, m_pAnimation->Create(m_hHost, 0, 0, 60, 20));
    }
    void TearDown() override
    {
        // The library's objects go first, while the window the animation was created on still
        // exists.
        m_factory.ReleaseAll();
        DestroyWindow(m_hHost);
    }

    CWispUI& m_factory = CWispUI::Instance();
    HWND m_hHost = nullptr;
    wisp_ui::IWispAnimation* m_pAnimation = nullptr;
};

TEST_F(DigitStripTest, WithoutItsImageAStripMakesNoObjects)
{
    DigitStrip strip;
    strip.Take(nullptr, 10);
    // Counted after the strip is set up, so a difference can only come from ShowNumber or
    // AddFrame.
    const size_t before = m_factory.GetObjectCount();
    EXPECT_EQ(3, strip.ShowNumber(m_pAnimation, 123, 0));
    EXPECT_EQ(0, m_pAnimation->GetChildCount());
    strip.AddFrame(m_pAnimation, 4, 0);
    EXPECT_EQ(before, m_factory.GetObjectCount()) << "no string is left behind";
}

// A string and the frame paint that places it.
TEST_F(DigitStripTest, WithItsImageEachDigitIsOneString)
{
    wisp_ui::IWispImage* image = m_factory.CreateImage();
    ASSERT_EQ(1, image->Create(100, 20, 0xFF808080, 0));
    DigitStrip strip;
    strip.Take(image, 10);
    const size_t before = m_factory.GetObjectCount();
    EXPECT_EQ(3, strip.ShowNumber(m_pAnimation, 123, 0));
    EXPECT_EQ(3, m_pAnimation->GetChildCount());
    // Three digits cost two objects each, six in all; showing 45 afterwards leaves four, which is
    // only possible if the first six were released.
    EXPECT_EQ(before + 3 * 2, m_factory.GetObjectCount());
    EXPECT_EQ(2, strip.ShowNumber(m_pAnimation, 45, 0));
    EXPECT_EQ(before + 2 * 2, m_factory.GetObjectCount()) << "the old digits are released";
}
}
