// Digit displays and number images: which frames of the strip they show, and where.
#include "DigitDisplay.h"
#include "NumberImage.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using wisp_ui::IWispAnimation;
using wisp_ui::IWispString;

class NumberDisplaysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_factory = GetWispUI();
        ASSERT_NE(nullptr, m_factory);
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "NumberDisplaysTestHost";
        // From the second test on the class is already registered and this call fails; the result
        // is not checked, because the window below can be made from the existing class.
        RegisterClassA(&windowClass);
        m_hHost = CreateWindowExA(0, "NumberDisplaysTestHost", "", WS_POPUP, 0, 0, 800, 700, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(nullptr, m_hHost);
    }
    void TearDown() override
    {
        // The library's objects are released while the window they were created for still exists.
        m_factory->ReleaseAll();
        DestroyWindow(m_hHost);
    }
    wisp_ui::IWispImage* Strip(int width, int height)
    {
        wisp_ui::IWispImage* strip = m_factory->CreateImage();
        strip->Create(width, height, 0xFF808080, 0);
        return strip;
    }
    static const RECT& Placed(IWispAnimation* animation) { return *animation->GetRect(); }
    // The mark-up of child i, and its x.
    static std::string ChildText(IWispAnimation* animation, int i)
    {
        IWispString* text = reinterpret_cast<IWispString*>(static_cast<INT_PTR>(animation->GetChildEntry(i).item));
        return text ? text->GetText() : "";
    }
    std::string Frame(wisp_ui::IWispImage* strip, int left, int right, int bottom)
    {
        // The clip reads left|0|right|bottom. With frames 20 wide, digit d lies from 20d to 20d +
        // 20, so a 7 is 140|0|160|30.
        return "/p=" + std::to_string(strip->GetId()) + ",pClip=" + std::to_string(left) + "|0|" +
               std::to_string(right) + "|" + std::to_string(bottom) + "/";
    }

    wisp_ui::IWispUI* m_factory = nullptr;
    HWND m_hHost = nullptr;
};

TEST_F(NumberDisplaysTest, ADigitDisplayStaysCentredAsItsLengthChanges)
{
    wisp_ui::IWispImage* strip = Strip(200, 30);
    CDigitDisplay display;
    display.Create(m_hHost, strip, 3);
    IWispAnimation* animation = display.GetAnimation();
    ASSERT_NE(nullptr, animation);
    EXPECT_EQ(60, Placed(animation).right - Placed(animation).left) << "three places of 20";
    // The position is the centre of the display. One digit gives left 740 - 20 / 2 = 730 and top
    // 657 - 30 / 2 = 642; two digits give left 740 - 40 / 2 = 720 and the same top.
    display.SetPosition(740, 657);
    display.SetValue(7);
    EXPECT_EQ(730, Placed(animation).left);
    EXPECT_EQ(642, Placed(animation).top);
    ASSERT_EQ(1, animation->GetChildCount());
    EXPECT_EQ(Frame(strip, 140, 160, 30), ChildText(animation, 0));
    display.SetValue(12);
    EXPECT_EQ(720, Placed(animation).left);
    EXPECT_EQ(642, Placed(animation).top);
    ASSERT_EQ(2, animation->GetChildCount());
    EXPECT_EQ(Frame(strip, 20, 40, 30), ChildText(animation, 0));
    EXPECT_EQ(Frame(strip, 40, 60, 30), ChildText(animation, 1));
    EXPECT_EQ(20, animation->GetChildEntry(1).x);
}

TEST_F(NumberDisplaysTest, SettingAValueAgainReplacesTheDigitsAndZeroIsOneDigit)
{
    wisp_ui::IWispImage* strip = Strip(200, 30);
    CDigitDisplay display;
    display.Create(m_hHost, strip, 3);
    // Zero is the edge case of splitting a number into digits: a loop that stops once the value
    // reaches 0 would draw nothing.
    display.SetValue(0);
    ASSERT_EQ(1, display.GetAnimation()->GetChildCount());
    EXPECT_EQ(Frame(strip, 0, 20, 30), ChildText(display.GetAnimation(), 0));
    display.SetValue(0);
    EXPECT_EQ(1, display.GetAnimation()->GetChildCount()) << "one set of digit strings, not two";
}

TEST_F(NumberDisplaysTest, ANumberImageWithASignPutsTheSignFrameFirst)
{
    wisp_ui::IWispImage* strip = Strip(220, 16);
    CNumberImage number;
    // With 1 as the last argument the 220-wide strip counts as eleven frames of 20: the ten
    // digits, then the sign at 200 to 220.
    number.Create(m_hHost, strip, 1);
    ASSERT_NE(nullptr, number.m_pAnimation);
    EXPECT_EQ(100, Placed(number.m_pAnimation).right - Placed(number.m_pAnimation).left) << "five places of 20";
    number.SetValue(35);
    EXPECT_EQ(35, number.m_nValue);
    IWispAnimation* animation = number.m_pAnimation;
    // Child order and screen order differ: the digits are children 0 and 1, the sign is child 2
    // but stands at x = 0. The checks therefore look at both index and x.
    ASSERT_EQ(3, animation->GetChildCount());
    EXPECT_EQ(Frame(strip, 60, 80, 16), ChildText(animation, 0));
    EXPECT_EQ(20, animation->GetChildEntry(0).x) << "3 at w";
    EXPECT_EQ(Frame(strip, 100, 120, 16), ChildText(animation, 1));
    EXPECT_EQ(40, animation->GetChildEntry(1).x) << "5 at 2w";
    EXPECT_EQ(Frame(strip, 200, 220, 16), ChildText(animation, 2));
    EXPECT_EQ(0, animation->GetChildEntry(2).x) << "the sign at 0";

    // MoveTo takes the top left corner, unlike SetPosition of the digit display, which takes the
    // centre.
    number.MoveTo(300, 200, 0);
    EXPECT_EQ(300, Placed(animation).left);
    EXPECT_EQ(200, Placed(animation).top);
}

TEST_F(NumberDisplaysTest, WithoutASignTheDigitsStartAtTheLeftAndAMinusHasNoFrame)
{
    wisp_ui::IWispImage* strip = Strip(200, 16);
    CNumberImage number;
    number.Create(m_hHost, strip, 0);
    number.SetValue(-4);
    IWispAnimation* animation = number.m_pAnimation;
    ASSERT_EQ(1, animation->GetChildCount()) << "no string for the minus sign";
    EXPECT_EQ(Frame(strip, 80, 100, 16), ChildText(animation, 0));
    // The minus still uses up the first place, so the 4 lands at x = 20 although nothing is drawn
    // at 0.
    EXPECT_EQ(20, animation->GetChildEntry(0).x);
}
}
