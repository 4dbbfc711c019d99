// The library's replacements of this program's BeginPaint, EndPaint,
// GetClientRect and GetWindowRect (the program is the library's host).
#include "WispPaintHooks.h"
#include "WispTestObjects.h"

#include <PixelCanvas.h>
#include <gtest/gtest.h>

namespace
{
using wisp_ui::IWispBase;
using wisp_ui::OBJTYPE_ANIMATION;
using wisp_ui::OBJTYPE_STRING;
using wisp_ui::OBJTYPE_TEXTSCROLLBAR;
using wisp_ui::OBJTYPE_WNDEFFECT;

// Unlike the pure blue and green of the animations, so one pixel tells whether the window or an
// animation painted it.
const COLORREF BACKGROUND = RGB(200, 0, 0);

// What PaintingWindowProc saw during its latest paint. Each paint overwrites the fields, and
// paints alone adds up. endResult starts at -1, which is neither TRUE nor FALSE, so a paint that
// never ended cannot pass for one that did.
struct PaintLog
{
    HDC beginDc = nullptr;
    BOOL endResult = -1;
    RECT paintRectDuring = {};
    RECT paintStructRect = {};
    int paints = 0;
};
PaintLog g_log;

// The window paints like the game's windows: BeginPaint, its background, EndPaint.
LRESULT CALLBACK PaintingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    g_log.beginDc = dc;
    // Has to be read between BeginPaint and EndPaint; after the paint the same call gives the
    // client rectangle.
    g_log.paintRectDuring = CWispPaintHooks::GetCurrentPaintRect();
    g_log.paintStructRect = paint.rcPaint;
    HBRUSH brush = CreateSolidBrush(BACKGROUND);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    g_log.endResult = EndPaint(window, &paint);
    ++g_log.paints;
    return 0;
}

// A call of the program's own, made afresh each time (the compiler may keep
// an import's address loaded within one function).
__attribute__((noinline)) RECT ProgramsWindowRect(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

__attribute__((noinline)) RECT ProgramsClientRect(HWND window)
{
    RECT rect = {};
    GetClientRect(window, &rect);
    return rect;
}

// A 32-bit memory surface that a WM_PAINT can carry.
struct MemorySurface : CPixelCanvas
{
    // The base class is built first, so Dc() can be called here. dc is just a copy of the handle
    // and is good for as long as the canvas lives.
    MemorySurface(int width, int height) : CPixelCanvas(width, height), dc(Dc()) {}
    HDC dc;
};

class WispPaintHooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, GetWispUI());
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = PaintingWindowProc;
        windowClass.lpszClassName = "WispPaintHooksTest";
        RegisterClassA(&windowClass);
        m_hWnd = NewWindow(80, 300);
        // The window is created visible and may have painted already, so the log is cleared last
        // and paints counts the test's own paints.
        g_log = PaintLog();
    }
    void TearDown() override
    {
        CWispUI::Instance().ReleaseAll();
        DestroyWindow(m_hWnd);
    }
    static HWND NewWindow(int width, int height)
    {
        // WS_POPUP without a frame: the client area is the window's size.
        return CreateWindowExA(0, "WispPaintHooksTest", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                               nullptr, nullptr, nullptr);
    }
    // Makes a control that fills its rectangle with one colour and attaches it to the window.
    // Tests don't release it themselves; TearDown's ReleaseAll does.
    CTestControl* NewAnimation(HWND window, RECT rect, COLORREF color, int type = OBJTYPE_ANIMATION)
    {
        CTestControl* control = NewTestObject<CTestControl>(type, rect, color);
        control->AttachTo(window);
        return control;
    }
    // Sends WM_PAINT with a DC in wParam, which the library takes as the target of that paint. It
    // needs no update region, unlike a paint the system starts.
    void PaintWithDc(HWND window, HDC dc) { SendMessageA(window, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0); }
    HostWindowRecord* Record(HWND window) { return CWispUI::Instance().HostWindows().Find(window); }

    HWND m_hWnd = nullptr;
};

// Covers both cases without composing: a window with no object, and one that has just a string.
// RDW_UPDATENOW makes the paint happen before RedrawWindow returns, so the log can be read
// straight away.
TEST_F(WispPaintHooksTest, APaintWithNothingToComposeEndsAsTheSystemEndsIt)
{
    RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(1, g_log.paints);
    EXPECT_NE(nullptr, g_log.beginDc);
    EXPECT_EQ(TRUE, g_log.endResult);
    RECT whole = {0, 0, 80, 300};
    EXPECT_TRUE(EqualRect(&whole, &g_log.paintRectDuring)) << "the update rectangle";
    RECT client = CWispPaintHooks::GetCurrentPaintRect();
    EXPECT_TRUE(EqualRect(&whole, &client)) << "after a paint: the client rectangle";

    CTestObject* string = NewTestObject<CTestObject>(OBJTYPE_STRING);
    string->AttachTo(m_hWnd);
    RECT part = {5, 6, 20, 30};
    RedrawWindow(m_hWnd, &part, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(TRUE, g_log.endResult);
    EXPECT_TRUE(EqualRect(&part, &g_log.paintRectDuring));
    EXPECT_FALSE(Record(m_hWnd)->composition.IsCreated()) << "strings are not composed";
}

TEST_F(WispPaintHooksTest, TheSurfaceCoversTheAnimationsWithinTheClientArea)
{
    CTestControl* wide = NewAnimation(m_hWnd, {0, 0, 100, 40}, RGB(0, 0, 255));
    CTestControl* tall = NewAnimation(m_hWnd, {0, 0, 60, 80}, RGB(0, 255, 0));
    RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(TRUE, g_log.endResult);
    const CDibSurface& surface = Record(m_hWnd)->composition;
    ASSERT_TRUE(surface.IsCreated());
    // The two areas together span 100 by 80. The client area is 80 by 300, so the width is cut to
    // 80 and the height stays 80.
    EXPECT_EQ(80, surface.GetWidth());
    EXPECT_EQ(80, surface.GetHeight());
    EXPECT_EQ(1, wide->m_nDraws);
    EXPECT_EQ(1, tall->m_nDraws);
    EXPECT_EQ(1, wide->GetValue()) << "the draw gate opens again after each draw";

    RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(surface.GetMemoryDC(), Record(m_hWnd)->composition.GetMemoryDC()) << "kept between paints";
    EXPECT_EQ(1, tall->m_nValueAtDraw);
}

TEST_F(WispPaintHooksTest, AWindowPaintedIntoAGivenDcComposesThereWithoutTheSystemsPaint)
{
    HWND window = NewWindow(200, 100);
    CTestControl* effectOrder = nullptr;
    (void)effectOrder;
    CTestObject* effect = NewTestObject<CTestObject>(OBJTYPE_WNDEFFECT);
    effect->AttachTo(window);
    NewAnimation(window, {120, 10, 150, 30}, RGB(0, 0, 255));
    NewAnimation(window, {10, 50, 40, 90}, RGB(0, 255, 0), OBJTYPE_TEXTSCROLLBAR);
    ValidateRect(window, nullptr);
    // Leaves the whole window waiting for a paint. The system's BeginPaint would clear that, so an
    // update rectangle still there at the end shows that it was not called.
    InvalidateRect(window, nullptr, FALSE);

    MemorySurface target(200, 100);
    PaintWithDc(window, target.dc);
    EXPECT_EQ(target.dc, g_log.beginDc) << "BeginPaint hands out the given DC";
    RECT whole = {0, 0, 200, 100};
    EXPECT_TRUE(EqualRect(&whole, &g_log.paintStructRect));
    EXPECT_EQ(1, g_log.endResult);
    // (130, 20) lies within the first animation and (20, 60) within the second. (100, 40) is
    // outside both but inside the rectangle (10, 10, 150, 90) that spans them, so it shows that
    // composing keeps the window's own pixels there. (5, 5) lies outside even that.
    EXPECT_EQ(RGB(0, 0, 255), target.At(130, 20)) << "an animation far from the corner lands at its place";
    EXPECT_EQ(RGB(0, 255, 0), target.At(20, 60));
    EXPECT_EQ(BACKGROUND, target.At(100, 40)) << "between them: what the window painted";
    EXPECT_EQ(BACKGROUND, target.At(5, 5));
    EXPECT_EQ(1, effect->m_nDecorations);
    RECT update = {};
    EXPECT_TRUE(GetUpdateRect(window, &update, FALSE)) << "the system's paint never ran";

    // With no DC given this is an ordinary paint: BeginPaint hands out another DC, and the update
    // region is cleared this time.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_NE(target.dc, g_log.beginDc) << "the given DC served one paint";
    EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
    DestroyWindow(window);
}

TEST_F(WispPaintHooksTest, AGivenDcBelongsToItsWindowOnly)
{
    HWND other = NewWindow(50, 50);
    CTestObject* string = NewTestObject<CTestObject>(OBJTYPE_STRING);
    string->AttachTo(m_hWnd);
    CTestObject* otherString = NewTestObject<CTestObject>(OBJTYPE_STRING);
    otherString->AttachTo(other);
    MemorySurface target(80, 300);
    // A WM_PAINT that the window answers without painting leaves its DC pending.
    string->m_nPassOn = 0;
    // The string swallows this message, so the window's procedure never calls BeginPaint and
    // paints stays 0. The DC given with it is still waiting for m_hWnd when the other window
    // paints next.
    PaintWithDc(m_hWnd, target.dc);
    EXPECT_EQ(0, g_log.paints);
    RedrawWindow(other, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_NE(target.dc, g_log.beginDc);
    EXPECT_EQ(TRUE, g_log.endResult);
    DestroyWindow(other);
}

// Once the effect reports a per-pixel surface, the program's calls get the effect's rectangle in
// place of the window's. RealGetWindowRect still gives the window's own, and a window without an
// effect is answered as usual.
TEST_F(WispPaintHooksTest, AWindowShownPerPixelReportsTheEffectsRectangle)
{
    CTestObject* effect = NewTestObject<CTestObject>(OBJTYPE_WNDEFFECT);
    effect->AttachTo(m_hWnd);
    RECT real = {0, 0, 80, 300};
    RECT reported = ProgramsWindowRect(m_hWnd);
    EXPECT_TRUE(EqualRect(&real, &reported)) << "no per-pixel surface yet";

    effect->m_bLayered = TRUE;
    SetRect(&effect->m_layeredRect, 100, 200, 420, 440);
    reported = ProgramsWindowRect(m_hWnd);
    EXPECT_TRUE(EqualRect(&effect->m_layeredRect, &reported));
    // The client rectangle has the effect's size but starts at 0, 0: 420 - 100 = 320 wide and 440
    // - 200 = 240 high.
    RECT client = {0, 0, 320, 240};
    reported = ProgramsClientRect(m_hWnd);
    EXPECT_TRUE(EqualRect(&client, &reported));
    RECT own = {};
    CWispPaintHooks::RealGetWindowRect(m_hWnd, &own);
    EXPECT_TRUE(EqualRect(&real, &own)) << "the library itself sees the real one";

    HWND plain = NewWindow(30, 20);
    reported = ProgramsClientRect(plain);
    RECT plainClient = {0, 0, 30, 20};
    EXPECT_TRUE(EqualRect(&plainClient, &reported));
    DestroyWindow(plain);
}
}
