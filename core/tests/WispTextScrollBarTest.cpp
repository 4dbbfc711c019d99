// The ticker, driven by the library's tick, in a program that links the
// library (so its paints reach the paint hook).
#include "WispTextScrollBar.h"

#include "WispFactory.h"

#include <PixelCanvas.h>
#include <gtest/gtest.h>

namespace
{
using wisp_ui::IWispBase;
using wisp_ui::IWispImage;
using wisp_ui::IWispPaint;

// Paints the way an ordinary window does, through BeginPaint and EndPaint, because that is the
// route on which the ticker gets drawn. Only the paint rectangle is filled with black, so a test
// that reads pixels has to invalidate the window first.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(window, &paint);
    return 0;
}

class WispTickerTest : public ::testing::Test
{
protected:
    // Runs before every test. From the second test on the class name is already registered, so
    // RegisterClassA fails; its result is not checked because the existing class serves as well.
    void SetUp() override
    {
        ASSERT_NE(nullptr, GetWispUI());
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = HostProc;
        windowClass.lpszClassName = "WispTickerTestHost";
        RegisterClassA(&windowClass);
        m_hHost = CreateWindowExA(0, "WispTickerTestHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                  nullptr, nullptr, nullptr);
        m_pTicker = static_cast<CWispTextScrollBar*>(m_factory.CreateTextScrollBar());
    }
    // The factory lets go of its objects while the host window still exists, and only then is the
    // window destroyed.
    void TearDown() override
    {
        m_factory.ReleaseAll();
        DestroyWindow(m_hHost);
    }
    IWispImage* Item(int width, int height, DWORD colour = 0xFFFF0000)
    {
        IWispImage* image = m_factory.CreateImage();
        image->Create(width, height, colour, 0);
        return image;
    }
    // Sends the tick message straight to the factory's hidden window. SendMessageA returns after
    // the message is handled, so each tick is complete before the next and no test waits for real
    // time.
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            SendMessageA(m_factory.GetHiddenWindow(), WM_TIMER, TIMER_ID_TICK, 0);
    }
    // One step every 30 units: three ticks.
    void Steps(int count) { Ticks(3 * count); }
    int Offset() const { return m_pTicker->GetItemOffset().x; }

    CWispUI& m_factory = CWispUI::Instance();
    HWND m_hHost = nullptr;
    CWispTextScrollBar* m_pTicker = nullptr;
};

// The refusals come first and must leave the ticker uncreated and empty: a step interval of 0, a
// box 0 wide, an image without pixels, a paint not created, and Run without items. The box is 100
// wide, so an item starts at 100 + 1 = 101. With an interval of 25 two ticks (20 units) move
// nothing and the third (30 units) gives 100.
TEST_F(WispTickerTest, CreateRoundsTheIntervalsAndRefusesEmptyBoxesAndItems)
{
    EXPECT_EQ(0, m_pTicker->Create(m_hHost, 0, 0, 100, 20, 0, 0, 0)) << "a step interval below 1";
    EXPECT_EQ(0, m_pTicker->Create(m_hHost, 0, 0, 0, 20, 0, 25, 0));
    EXPECT_EQ(0, m_pTicker->IsCreated());
    ASSERT_EQ(1, m_pTicker->Create(m_hHost, 10, 5, 100, 20, 0, 25, 0));
    EXPECT_EQ(wisp_ui::OBJTYPE_TEXTSCROLLBAR, m_pTicker->GetType());
    EXPECT_EQ(0, m_pTicker->AddItem(m_factory.CreateImage())) << "an image without pixels";
    EXPECT_EQ(0, m_pTicker->AddItem(m_factory.CreatePaint())) << "a paint not created";
    EXPECT_EQ(0, m_pTicker->Run(1)) << "nothing to run";
    ASSERT_EQ(1, m_pTicker->AddItem(Item(10, 8)));
    ASSERT_EQ(1, m_pTicker->Run(1));
    EXPECT_EQ(101, Offset()) << "just outside the box";
    EXPECT_EQ((20 - 8) / 2, m_pTicker->GetItemOffset().y);
    Ticks(2);
    EXPECT_EQ(101, Offset()) << "25 units are 30: three ticks a pixel";
    Ticks(1);
    EXPECT_EQ(100, Offset());
}

// Each item needs 112 steps from 101 down to -11, where its 10 pixels are past the left edge.
// After 111 steps item 0 stands at -10, and one more brings in item 1 at 101. Another 2 * 112
// steps take items 1 and 2 through, and the index wraps to 0.
TEST_F(WispTickerTest, ItemsScrollOneAfterAnotherAndTheFirstComesBack)
{
    ASSERT_EQ(1, m_pTicker->Create(m_hHost, 0, 0, 100, 20, 0, 30, 0));
    for (int i = 0; i < 3; ++i)
        m_pTicker->AddItem(Item(10, 10));
    m_pTicker->Run(1);
    // From 101 to -11 the item has left the box: 112 steps.
    Steps(111);
    EXPECT_EQ(0, m_pTicker->GetCurrentIndex());
    EXPECT_EQ(-10, Offset());
    Steps(1);
    EXPECT_EQ(1, m_pTicker->GetCurrentIndex());
    EXPECT_EQ(101, Offset());
    Steps(2 * 112);
    EXPECT_EQ(0, m_pTicker->GetCurrentIndex());
}

// The middle of the box for a 10 pixel item is (100 - 10) / 2 = 45, reached from 101 after 56
// steps. The pause is 40 units, longer than one step of 30, so the next step still finds the item
// at 45.
TEST_F(WispTickerTest, WithAPauseEachItemStopsOnceInTheMiddle)
{
    ASSERT_EQ(1, m_pTicker->Create(m_hHost, 0, 0, 100, 20, 0, 30, 40));
    m_pTicker->AddItem(Item(10, 10));
    m_pTicker->Run(1);
    Steps(101 - 45);
    EXPECT_EQ(45, Offset()) << "centred";
    Steps(1);
    EXPECT_EQ(45, Offset()) << "pausing";
    Ticks(3);
    EXPECT_LT(Offset(), 45) << "40 units later it goes on";
    // The exact offset after the pause is read rather than assumed. From there the item needs that
    // many steps plus 11 to reach -11, which puts it back at 101; a second pause on the way would
    // leave it short.
    const int resumed = Offset();
    Steps(resumed + 11);
    EXPECT_EQ(101, Offset()) << "it left the box and came in again, never pausing on the way out";
}

// With one item and this flag the ticker goes straight to 45, and its timer bit 1 is not set, so
// the 20 steps that follow have nothing to move.
TEST_F(WispTickerTest, ASingleStillItemStandsInTheMiddle)
{
    ASSERT_EQ(1, m_pTicker->Create(m_hHost, 0, 0, 100, 20, 0, 30, 0));
    m_pTicker->AddItem(Item(10, 10));
    m_pTicker->AddFlags(wisp_ui::TICKER_SINGLE_STILL);
    m_pTicker->Run(1);
    EXPECT_EQ(45, Offset());
    Steps(20);
    EXPECT_EQ(45, Offset());
    EXPECT_EQ(0u, m_pTicker->IsTimerSet(1));
}

// Vertical movement mirrors the horizontal case: the start is the box height plus 1, so 21, and
// one step gives 20. Across the movement the item is centred at (100 - 10) / 2 = 45, unless the
// left-align flag puts it at 0.
TEST_F(WispTickerTest, UpwardTickersStartBelowTheBoxAndMayKeepLeft)
{
    ASSERT_EQ(1, m_pTicker->Create(m_hHost, 0, 0, 100, 20, 1, 30, 0));
    m_pTicker->AddItem(Item(10, 6));
    m_pTicker->Run(1);
    EXPECT_EQ(21, m_pTicker->GetItemOffset().y);
    EXPECT_EQ(45, m_pTicker->GetItemOffset().x);
    Steps(1);
    EXPECT_EQ(20, m_pTicker->GetItemOffset().y);

    CWispTextScrollBar* left = static_cast<CWispTextScrollBar*>(m_factory.CreateTextScrollBar());
    left->Create(m_hHost, 0, 40, 100, 20, 1, 30, 0);
    left->AddItem(Item(10, 6));
    left->AddFlags(wisp_ui::TICKER_LEFT_ALIGN | wisp_ui::TICKER_START_PAUSED);
    left->Run(1);
    EXPECT_EQ(0, left->GetItemOffset().x);
    EXPECT_EQ((20 - 6) / 2, left->GetItemOffset().y) << "starts in the middle";
}

// Five steps from 101 give 96. Run(0) keeps that offset and Run(1) continues from it, but removing
// the current item starts the next one afresh at 101, under index 0 because the list has closed
// up. An index past the end is refused with 0.
TEST_F(WispTickerTest, RemovingTheCurrentItemBringsInTheNextAndRunZeroFreezes)
{
    ASSERT_EQ(1, m_pTicker->Create(m_hHost, 0, 0, 100, 20, 0, 30, 0));
    IWispImage* first = Item(10, 10);
    m_pTicker->AddItem(first);
    m_pTicker->AddItem(Item(20, 10));
    m_pTicker->Run(1);
    Steps(5);
    EXPECT_EQ(96, Offset());
    m_pTicker->Run(0);
    Steps(5);
    EXPECT_EQ(96, Offset()) << "frozen";
    m_pTicker->Run(1);
    Steps(1);
    EXPECT_EQ(95, Offset()) << "goes on from where it stood";

    EXPECT_EQ(1, m_pTicker->RemoveItem(0, 1));
    EXPECT_EQ(0, m_factory.IsValidObject(first)) << "released with release 1";
    EXPECT_EQ(1, m_pTicker->GetItemCount());
    EXPECT_EQ(0, m_pTicker->GetCurrentIndex());
    EXPECT_EQ(101, Offset());
    EXPECT_EQ(0, m_pTicker->RemoveItem(3, 0));
}

TEST_F(WispTickerTest, TheCurrentItemIsDrawnAtItsPlaceInTheBoxOverEveryPaint)
{
    ASSERT_EQ(1, m_pTicker->Create(m_hHost, 20, 10, 100, 20, 0, 30, 0));
    m_pTicker->AddItem(Item(10, 10, 0xFF00FF00));
    m_pTicker->AddFlags(wisp_ui::TICKER_START_PAUSED);
    m_pTicker->Run(1);
    ASSERT_EQ(45, Offset());
    CPixelCanvas target(200, 100);
    target.FillPixels(0);
    // HostProc fills just the invalid area, so the whole window is made invalid before the paint
    // is sent with the canvas DC in wParam.
    InvalidateRect(m_hHost, nullptr, FALSE);
    SendMessageA(m_hHost, WM_PAINT, reinterpret_cast<WPARAM>(target.Dc()), 0);
    // Box at (20, 10); the item at (45, 5) inside it.
    EXPECT_EQ(RGB(0, 255, 0), target.At(20 + 45, 10 + 5));
    // The item covers x 65 to 74 and y 15 to 24 on the canvas. The probes take its first and last
    // pixel, then the neighbours at x 64 and 75, so an error of one pixel in either direction
    // shows.
    EXPECT_EQ(RGB(0, 255, 0), target.At(20 + 54, 10 + 14));
    EXPECT_EQ(RGB(0, 0, 0), target.At(20 + 44, 10 + 5));
    EXPECT_EQ(RGB(0, 0, 0), target.At(20 + 55, 10 + 5));
    EXPECT_EQ(1, m_pTicker->GetValue()) << "the draw gate opens again after the paint";
}

// A text item comes into the box a pixel a step, painted at every step; in
// the middle all of its text shows, as much as the same text drawn alone.
TEST_F(WispTickerTest, ATextItemShowsWholeOnceItHasComeIn)
{
    const char* markup = "/c=ff00/WWWWWW";
    wisp_ui::IWispString* reference = m_factory.CreateString();
    ASSERT_EQ(1, reference->SetText("%s", markup));
    CPixelCanvas alone(200, 100);
    alone.FillPixels(0);
    reference->Draw(alone.Dc(), 0, 0, m_hHost, nullptr);
    const int shown = alone.CountColour(RECT{0, 0, 200, 100}, 0x00FF00);
    // Guards the comparisons below: if the reference text drew nothing, a ticker that drew nothing
    // would match it.
    ASSERT_GT(shown, 20);

    ASSERT_EQ(1, m_pTicker->Create(m_hHost, 20, 10, 100, 20, 0, 30, 0));
    wisp_ui::IWispString* text = m_factory.CreateString();
    ASSERT_EQ(1, text->SetText("%s", markup));
    ASSERT_EQ(1, m_pTicker->AddItem(text));
    ASSERT_EQ(1, m_pTicker->Run(1));
    const int middle = (100 - text->GetWidth()) / 2;
    CPixelCanvas target(200, 100);
    // The offset falls by one pixel a step, so the loop ends exactly at the middle. On the way in
    // the text may be cut by the box edge, hence at most the reference count, and the whole canvas
    // must hold no more green than the box does.
    while (Offset() > middle)
    {
        Steps(1);
        target.FillPixels(0);
        SendMessageA(m_hHost, WM_PAINT, reinterpret_cast<WPARAM>(target.Dc()), 0);
        const int inBox = target.CountColour(RECT{20, 10, 120, 30}, 0x00FF00);
        EXPECT_LE(inBox, shown) << "offset " << Offset();
        EXPECT_EQ(inBox, target.CountColour(RECT{0, 0, 200, 100}, 0x00FF00)) << "nothing outside the box";
    }
    EXPECT_EQ(shown, target.CountColour(RECT{20, 10, 120, 30}, 0x00FF00));
}

TEST_F(WispTickerTest, ReleaseTakesTheItemsAndThePaints)
{
    ASSERT_EQ(1, m_pTicker->Create(m_hHost, 0, 0, 100, 20, 0, 30, 0));
    IWispImage* item = Item(10, 10);
    m_pTicker->AddItem(item);
    // Counted when the ticker, its paint, the wrapper and the item all exist, so the drop of 4
    // shows that releasing the ticker takes the other three along.
    const size_t before = m_factory.GetObjectCount();
    m_factory.ReleaseObject(m_pTicker);
    EXPECT_EQ(0, m_factory.IsValidObject(item));
    EXPECT_EQ(before - 4, m_factory.GetObjectCount()) << "ticker, its paint, the wrapper and the item";
}
}
