// Paints through the DLL: children, automatic size, visibility, the paint
// event, surfaces with their kept background, and the three ways of putting
// a surface onto the target.
#include <PixelCanvas.h>
#include <WispUI.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{
using wisp_ui::IWispBase;
using wisp_ui::IWispImage;
using wisp_ui::IWispPaint;

// HostProc runs this between BeginPaint and EndPaint, so a test can call Draw while the host is
// being painted. The lambdas put here capture locals of the test by reference, so it must be
// emptied before those locals are used for the last time.
std::function<void()> g_whilePainting;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    // BeginPaint validates the window's update region. Without it Windows would go on sending
    // WM_PAINT, and the hook would run again and again.
    BeginPaint(window, &paint);
    if (g_whilePainting)
        g_whilePainting();
    EndPaint(window, &paint);
    return 0;
}

// A 32-bit target filled with one pixel value.
struct Target : CPixelCanvas
{
    // The base is built before the member dc, so Dc() can already be asked here. The fill comes
    // last, once the canvas exists.
    Target(int width, int height, DWORD fill) : CPixelCanvas(width, height), dc(Dc()) { FillPixels(fill); }
    DWORD At(int x, int y) const { return PixelAt(x, y); }
    void Refill(DWORD fill) { FillPixels(fill); }
    HDC dc;
};

// Takes one byte out of a 0xAARRGGBB pixel: shift 16 gives red, 8 green, 0 blue. 0x0000FF00 with
// shift 8 gives 255. The result is an int so that differences between channels may be negative
// before std::abs.
int Channel(DWORD pixel, int shift)
{
    return static_cast<int>(pixel >> shift & 0xFF);
}

// Keeps what the last paint event saw. The start values (null and -1) differ from what the tests
// expect, so an event that never came can't pass for a correct one. The field paint must be set
// before the first Draw, because OnPaint goes through it.
struct CPaintListener
{
    int calls = 0;
    HDC dc = nullptr;
    int x = -1;
    int y = -1;
    IWispPaint* paint = nullptr;
    int OnPaint(IWispBase*, int)
    {
        ++calls;
        // The context is there only while the event runs, so its fields are copied instead of
        // keeping the pointer.
        wisp_ui::PaintContext* context = paint->GetPaintContext();
        if (context)
        {
            dc = context->dc;
            x = context->x;
            y = context->y;
        }
        return 1;
    }
};

// Gives each test the library's factory and a visible host window. Objects made through Image and
// Paint stay with the factory, and TearDown releases them together, so tests release one only when
// the release itself matters.
class WispPaintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_factory = GetWispUI();
        ASSERT_NE(nullptr, m_factory);
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = HostProc;
        windowClass.lpszClassName = "WispPaintTestHost";
        // From the second test on, the class name is already registered and this call fails. The
        // result is ignored because the earlier registration still serves.
        RegisterClassA(&windowClass);
        // A popup without a frame has a client area as large as the window, so 400 by 300 are
        // client pixels too. The test of the clipped first draw counts on the width of 400.
        m_hHost = CreateWindowExA(0, "WispPaintTestHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_hHost);
    }
    void TearDown() override
    {
        // The hook goes first, since its captured locals are gone by now and a late WM_PAINT would
        // still call it. The objects are released next, while the window they were drawn for still
        // exists.
        g_whilePainting = nullptr;
        m_factory->ReleaseAll();
        DestroyWindow(m_hHost);
    }
    IWispImage* Image(int width, int height, DWORD value, int premultiply = 0)
    {
        IWispImage* image = m_factory->CreateImage();
        image->Create(width, height, value, premultiply);
        return image;
    }
    // withSurface 1 gives the paint a DC and pixels of its own, while 0 makes it draw straight
    // onto the target. A width or height of 0 means that this side follows the children.
    IWispPaint* Paint(int withSurface, int width, int height)
    {
        IWispPaint* paint = m_factory->CreatePaint();
        paint->Create(withSurface, width, height, m_hHost);
        return paint;
    }
    static int Id(IWispBase* object) { return object->GetId(); }

    wisp_ui::IWispUI* m_factory = nullptr;
    HWND m_hHost = nullptr;
};

TEST_F(WispPaintTest, AnAutomaticPaintTakesTheSizeOfItsChildren)
{
    IWispPaint* paint = Paint(0, 0, 0);
    EXPECT_EQ(1, paint->IsCreated());
    EXPECT_EQ(wisp_ui::OBJTYPE_PAINT, paint->GetType());
    // The far edge of a child sets the size: 5 + 30 = 35 wide and 5 + 20 = 25 high.
    EXPECT_EQ(1, paint->AddChild(Id(Image(30, 20, 0xFF102030)), 5, 5));
    EXPECT_EQ(35, paint->GetWidth());
    EXPECT_EQ(25, paint->GetHeight());
    // The size covers both children: the width is the larger of 35 and 0 + 40, the height the
    // larger of 25 and 30 + 12.
    EXPECT_EQ(1, paint->AddChild(Id(Paint(0, 40, 12)), 0, 30));
    EXPECT_EQ(40, paint->GetWidth());
    EXPECT_EQ(42, paint->GetHeight());

    // A string child counts with its laid-out size, and the paint follows it
    // when the string's text changes and the child is set again.
    IWispPaint* texts = Paint(1, 0, 0);
    EXPECT_EQ(1, texts->AddChild(Id(Image(30, 20, 0xFF102030)), 5, 5));
    wisp_ui::IWispString* text = m_factory->CreateString();
    ASSERT_EQ(1, text->SetText("WWWWWWWW"));
    // The text has to be wider than the image's right edge at 35. Otherwise the image would decide
    // the width and the next checks would say nothing about the string.
    ASSERT_GT(text->GetWidth(), 35);
    EXPECT_EQ(1, texts->AddChild(Id(text), 0, 30));
    EXPECT_EQ(text->GetWidth(), texts->GetWidth());
    EXPECT_EQ(30 + text->GetHeight(), texts->GetHeight());
    EXPECT_EQ(texts->GetWidth() * texts->GetHeight() * 4, texts->GetByteSize()) << "the surface follows";
    ASSERT_EQ(1, text->SetText("W"));
    EXPECT_EQ(1, texts->SetChild(Id(text), 0, 30, 1, 0));
    EXPECT_EQ(35, texts->GetWidth()) << "the image is the wider child now";
    EXPECT_EQ(30 + text->GetHeight(), texts->GetHeight());

    IWispPaint* fixed = Paint(1, 50, 60);
    fixed->AddChild(Id(Image(300, 300, 0xFF000000)), 0, 0);
    EXPECT_EQ(50, fixed->GetWidth()) << "a given size stays";
    // A 0 makes just that side automatic again: the width goes to the child's 300 while the height
    // stays at the given 60.
    EXPECT_EQ(1, fixed->SetSize(0, 60));
    EXPECT_EQ(300, fixed->GetWidth());
    EXPECT_EQ(60, fixed->GetHeight());
}

TEST_F(WispPaintTest, OnlyLiveCreatedImagesStringsAndPaintsAreChildren)
{
    IWispPaint* paint = Paint(0, 10, 10);
    IWispImage* empty = m_factory->CreateImage();
    // Its address serves as an id that belongs to no object of the factory. AddChild must find
    // that out and answer 0 rather than treat the memory as an object.
    int onTheStack = 0;
    EXPECT_EQ(0, paint->AddChild(Id(empty), 0, 0)) << "an image without pixels";
    EXPECT_EQ(0, paint->AddChild(static_cast<int>(reinterpret_cast<INT_PTR>(&onTheStack)), 0, 0));
    EXPECT_EQ(0, paint->AddChild(Id(m_factory->CreatePaint()), 0, 0)) << "a paint not created";
    IWispImage* image = Image(2, 2, 1);
    EXPECT_EQ(1, paint->AddChild(Id(image), 0, 0));
    // Releasing an object does not reach into the paints that list it. The entry stays and is
    // still counted until RemoveChild, here by index 0, comes across it.
    m_factory->ReleaseObject(image);
    EXPECT_EQ(1, paint->GetChildCount()) << "kept until a walk meets it";
    EXPECT_EQ(1, paint->RemoveChild(0, 1, 0)) << "a dead entry is dropped";
    EXPECT_EQ(0, paint->GetChildCount());
    EXPECT_EQ(0, m_factory->CreatePaint()->AddChild(Id(Image(1, 1, 1)), 0, 0)) << "not created";
}

TEST_F(WispPaintTest, RemovingAnItemAddedTwiceTakesTheLaterEntry)
{
    IWispPaint* paint = Paint(0, 0, 0);
    IWispImage* image = Image(4, 4, 0xFF000000);
    IWispImage* other = Image(4, 4, 0xFF000000);
    // The x values 1, 2 and 3 mark the entries, so that the two entries of the same image can be
    // told apart afterwards.
    paint->AddChild(Id(image), 1, 0);
    paint->AddChild(Id(other), 2, 0);
    paint->AddChild(Id(image), 3, 0);
    EXPECT_EQ(1, paint->FindChild(Id(image), 0)->x) << "found from the front";
    // Removing by id searches from the back and takes x = 3, whereas FindChild searches from the
    // front. The entries 1 and 2 remain in their order, and index 2 is then past the end.
    EXPECT_EQ(1, paint->RemoveChild(Id(image), 0, 0));
    ASSERT_EQ(2, paint->GetChildCount());
    EXPECT_EQ(1, paint->FindChild(0, 1)->x);
    EXPECT_EQ(2, paint->FindChild(1, 1)->x);
    EXPECT_EQ(nullptr, paint->FindChild(2, 1));

    // The last argument 1 releases the object along with its entry; with 0, as above, the object
    // lives on.
    EXPECT_EQ(1, paint->RemoveChild(Id(other), 0, 1));
    EXPECT_EQ(0, m_factory->IsValidObject(other)) << "released with its entry";
    EXPECT_EQ(1, paint->SetChild(Id(image), 7, 8, 1, 0));
    EXPECT_EQ(7, paint->FindChild(0, 1)->x);
    // With a last argument of 1 the first one is an index. Only one entry is left, so index 5 is
    // refused.
    EXPECT_EQ(0, paint->SetChild(5, 0, 0, 1, 1));
}

TEST_F(WispPaintTest, VisibilityOfThePaintAndOfEachChild)
{
    IWispPaint* paint = Paint(0, 0, 0);
    paint->AddChild(Id(Image(2, 2, 0xFFFF0000)), 0, 0);
    paint->AddChild(Id(Image(2, 2, 0xFF00FF00)), 4, 0);
    EXPECT_EQ(1, paint->SetVisible(0, 0));
    EXPECT_EQ(0, paint->SetVisible(0, 0)) << "no change";
    EXPECT_EQ(1, paint->SetChildVisible(1, 0, 0, 1));
    EXPECT_EQ(1, paint->SetVisible(1, 0));
    // Showing the paint shows every child again.
    Target all(8, 2, 0);
    EXPECT_EQ(1, paint->Draw(all.dc, 0, 0, m_hHost, nullptr, -1));
    EXPECT_EQ(0xFFFF0000u, all.At(0, 0));
    EXPECT_EQ(0xFF00FF00u, all.At(4, 0));

    paint->SetVisible(0, 0);
    // The first argument is the new state and the third the child's index. Showing child 0 does
    // not bring back a paint that is itself hidden.
    paint->SetChildVisible(1, 0, 0, 1);
    Target none(8, 2, 0);
    EXPECT_EQ(0, paint->Draw(none.dc, 0, 0, m_hHost, nullptr, -1)) << "a hidden paint draws nothing";
    paint->SetVisible(1, 0);
    // This hides child 1 after the paint was shown, as showing the paint would have made the child
    // visible again. Pixel 4 therefore keeps the target's 0.
    paint->SetChildVisible(0, 0, 1, 1);
    Target first(8, 2, 0);
    paint->Draw(first.dc, 0, 0, m_hHost, nullptr, -1);
    EXPECT_EQ(0xFFFF0000u, first.At(0, 0));
    EXPECT_EQ(0u, first.At(4, 0)) << "child 1 hidden";
}

TEST_F(WispPaintTest, APaintOutsideTheRegionBeingPaintedDrawsNothingAndRaisesNoEvent)
{
    IWispPaint* paint = Paint(0, 20, 20);
    CPaintListener listener;
    listener.paint = paint;
    wisp_ui::WispSetDelegate(paint, wisp_ui::EVENT_PAINT, 0, &listener, &CPaintListener::OnPaint);
    Target target(16, 16, 0);
    // Neither 0 nor 1, so a hook that never ran fails the check instead of looking like a Draw
    // that drew nothing.
    int drawn = -1;
    g_whilePainting = [&] { drawn = paint->Draw(target.dc, 1000, 1000, m_hHost, nullptr, -1); };
    // RDW_UPDATENOW delivers WM_PAINT before RedrawWindow returns, so drawn is already set on the
    // next line.
    RedrawWindow(m_hHost, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(0, drawn) << "during a paint of the host, away from what it paints";
    EXPECT_EQ(0, listener.calls);
    g_whilePainting = nullptr;
    // Outside a paint of its window the paint's whole area counts.
    EXPECT_EQ(1, paint->Draw(target.dc, 1000, 1000, m_hHost, nullptr, -1));
    EXPECT_EQ(1, listener.calls);
    listener.calls = 0;
    EXPECT_EQ(1, paint->Draw(target.dc, 3, 4, m_hHost, nullptr, -1));
    EXPECT_EQ(1, listener.calls);
    EXPECT_EQ(target.dc, listener.dc) << "without a surface the event draws on the target";
    EXPECT_EQ(3, listener.x);
    EXPECT_EQ(4, listener.y);
    EXPECT_EQ(nullptr, paint->GetPaintContext()) << "only while the event runs";
    // The rectangle is the position of the last Draw plus the size of 20: 3 + 20 = 23 and 4 + 20 =
    // 24.
    RECT placed = {3, 4, 23, 24};
    EXPECT_TRUE(EqualRect(&placed, paint->GetRect()));
}

TEST_F(WispPaintTest, OnASurfaceTheEventDrawsOnTheSurfaceAtItsOrigin)
{
    IWispPaint* paint = Paint(1, 10, 10);
    CPaintListener listener;
    listener.paint = paint;
    wisp_ui::WispSetDelegate(paint, wisp_ui::EVENT_PAINT, 0, &listener, &CPaintListener::OnPaint);
    Target target(40, 40, 0xFF112233);
    // The paint goes to (20, 20), yet the listener gets the surface's own DC and (0, 0). A
    // listener that adds x and y to its positions therefore works with and without a surface.
    EXPECT_EQ(1, paint->Draw(target.dc, 20, 20, m_hHost, nullptr, -1));
    EXPECT_EQ(paint->GetDC(), listener.dc);
    EXPECT_EQ(0, listener.x);
    EXPECT_EQ(0, listener.y);
}

TEST_F(WispPaintTest, TheSurfaceStartsEveryDrawFromTheBackgroundOfTheFirst)
{
    IWispPaint* paint = Paint(1, 4, 1);
    // The child covers only pixel 0, so pixel 3 shows which background the surface started from.
    paint->AddChild(Id(Image(1, 1, 0xFF0000FF)), 0, 0);
    Target target(4, 1, 0xFF111111);
    paint->Draw(target.dc, 0, 0, m_hHost, nullptr, -1);
    EXPECT_EQ(1, paint->HasBackup());
    EXPECT_EQ(0xFF0000FFu, target.At(0, 0));
    EXPECT_EQ(0xFF111111u, target.At(3, 0));
    // The target changes behind the surface's back. The second Draw still starts from the kept
    // 0x111111 and copies it over the new colour, until FreeBackup makes the next Draw read the
    // target again.
    target.Refill(0xFF999999);
    paint->Draw(target.dc, 0, 0, m_hHost, nullptr, -1);
    EXPECT_EQ(0xFF111111u, target.At(3, 0)) << "the kept background";
    EXPECT_EQ(1, paint->FreeBackup());
    target.Refill(0xFF999999);
    paint->Draw(target.dc, 0, 0, m_hHost, nullptr, -1);
    EXPECT_EQ(0xFF999999u, target.At(3, 0)) << "taken afresh";
}

TEST_F(WispPaintTest, TheSurfaceGoesOnByCopyPerPixelAlphaOrConstantAlpha)
{
    // Over a green target without alpha, a half-transparent red child makes
    // the surface's pixel (128, 127, 0) with alpha 128.
    struct Case
    {
        int alpha;
        int red;
        int green;
    };
    const Case cases[] = {
        {-1, 128, 127},        // copied as it is
        {0x10080, 64, 191},    // constant 128 only: src / 2 + dst / 2
        {128, 64, 191},        // constant 128 times the pixel's own alpha, over the target as it was
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alpha);
        IWispPaint* paint = Paint(1, 1, 1);
        // Premultiplied, the red is 255 * 128 / 255 = 128, and the green below keeps 255 * 127 /
        // 255 = 127. At constant 128 the red halves to 64. The green comes to 64 + 127 = 191 in
        // the second case and to 255 * 191 / 255 = 191 in the third, where only the child covers
        // the target.
        paint->AddChild(Id(Image(1, 1, 0x80FF0000, 1)), 0, 0);
        Target target(1, 1, 0x0000FF00);
        EXPECT_EQ(1, paint->Draw(target.dc, 0, 0, m_hHost, nullptr, c.alpha));
        const DWORD pixel = target.At(0, 0);
        // A difference of 2 is allowed because each blending step rounds.
        EXPECT_LE(std::abs(c.red - Channel(pixel, 16)), 2) << std::hex << pixel;
        EXPECT_LE(std::abs(c.green - Channel(pixel, 8)), 2) << std::hex << pixel;
        // The next case needs a new paint, since this one would keep its background and child.
        m_factory->ReleaseObject(paint);
    }
}

// Blended per pixel, a surface puts back the background it copied: that
// background must come out as it was, only the children blend over it.
TEST_F(WispPaintTest, APerPixelBlendLeavesTheBackgroundAsItWasWhereNoChildCovers)
{
    // Two of these have alpha 0. Blended as premultiplied pixels, their colours would be added to
    // the same colours on the target: a green of 160 would become 255 instead of staying 160.
    const DWORD backgrounds[] = {0x001EA028, 0x001E3CDC, 0xFF1EA028};  // as GDI leaves them, and opaque
    for (DWORD background : backgrounds)
    {
        for (int alpha : {255, 128, 0})
        {
            SCOPED_TRACE(testing::Message() << std::hex << background << std::dec << " at alpha " << alpha);
            IWispPaint* paint = Paint(1, 4, 1);
            paint->AddChild(Id(Image(1, 1, 0xFFFF0000)), 0, 0);
            Target target(4, 1, background);
            EXPECT_EQ(1, paint->Draw(target.dc, 0, 0, m_hHost, nullptr, alpha));
            // Only the colours are compared, as the alpha byte may change. The child covers pixel
            // 0 alone.
            for (int x = 1; x < 4; ++x)
                EXPECT_EQ(background & 0xFFFFFF, target.At(x, 0) & 0xFFFFFF) << "x " << x;
            const DWORD red = target.At(0, 0);
            // The opaque red child blends by the constant alone. Over a red of 30 at alpha 128
            // this gives 128 + 30 * 127 / 255, about 142; at alpha 0 the 30 stays.
            EXPECT_LE(std::abs(255 * alpha / 255 + Channel(background, 16) * (255 - alpha) / 255 - Channel(red, 16)), 2)
                << std::hex << red;
            m_factory->ReleaseObject(paint);
        }
    }
}

// The host's client area is 400 wide: first drawn at x = 370, only the
// paint's first 30 columns are visible; afterwards all of it is.
TEST_F(WispPaintTest, ASurfaceKeepsThePaintsSizeAfterAClippedFirstDraw)
{
    IWispPaint* paint = Paint(1, 40, 10);
    paint->AddChild(Id(Image(30, 10, 0xFFFF0000)), 0, 0);
    paint->AddChild(Id(Image(10, 10, 0xFF00FF00)), 30, 0);
    // The target is wider than the client area, so a black pixel at 400 shows that the window's
    // edge did the clipping and not the end of the target.
    Target target(420, 10, 0xFF000000);
    EXPECT_EQ(1, paint->Draw(target.dc, 370, 0, m_hHost, nullptr, -1));
    EXPECT_EQ(0xFFFF0000u, target.At(370, 5));
    EXPECT_EQ(0xFFFF0000u, target.At(399, 5)) << "the visible part in its place";
    EXPECT_EQ(0xFF000000u, target.At(400, 5)) << "outside the client area";

    target.Refill(0xFF000000);
    // All 40 columns must appear now. A surface made only as large as the 30 columns visible at
    // first would lose the green child.
    EXPECT_EQ(1, paint->Draw(target.dc, 0, 0, m_hHost, nullptr, -1));
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(x < 30 ? 0xFFFF0000u : 0xFF00FF00u, target.At(x, 5)) << "x " << x;
    EXPECT_EQ(0xFF000000u, target.At(40, 5));

    // Clipped on its left: the part that shows is the paint's right end.
    target.Refill(0xFF000000);
    // x counts from the clip's left edge, which is column 0 of the target. At -20 the paint's
    // first 20 columns fall away: its columns 20 to 29 show red at 0 to 9, and 30 to 39 show green
    // at 10 to 19.
    const RECT clip = {100, 0, 200, 10};
    EXPECT_EQ(1, paint->Draw(target.dc, -20, 0, m_hHost, &clip, -1));
    EXPECT_EQ(0xFFFF0000u, target.At(0, 5)) << "the clip's left edge";
    EXPECT_EQ(0xFFFF0000u, target.At(9, 5));
    EXPECT_EQ(0xFF00FF00u, target.At(10, 5));
    EXPECT_EQ(0xFF00FF00u, target.At(19, 5));
    EXPECT_EQ(0xFF000000u, target.At(20, 5));
}

// A paint drawn inside itself would draw for ever.
TEST_F(WispPaintTest, APaintIsNeverItsOwnChildNorItsChildsChild)
{
    IWispPaint* outer = Paint(0, 0, 0);
    IWispPaint* middle = Paint(0, 0, 0);
    IWispPaint* inner = Paint(1, 5, 5);
    EXPECT_EQ(0, outer->AddChild(Id(outer), 0, 0)) << "itself";
    EXPECT_EQ(1, outer->AddChild(Id(middle), 0, 0));
    EXPECT_EQ(1, middle->AddChild(Id(inner), 1, 1));
    EXPECT_EQ(0, inner->AddChild(Id(outer), 0, 0)) << "a cycle through two paints";
    EXPECT_EQ(0, middle->AddChild(Id(outer), 0, 0)) << "a cycle through one";
    EXPECT_EQ(1, outer->AddChild(Id(inner), 2, 2)) << "a paint may be a child twice over";
    // The refused AddChild has left no entry behind.
    EXPECT_EQ(0, inner->GetChildCount());

    IWispPaint* copy = Paint(0, 0, 0);
    // The copy lists outer, so taking over its children would make outer its own child. CopyFrom
    // must refuse before it changes anything, which the unchanged count of 2 shows.
    copy->AddChild(Id(outer), 0, 0);
    EXPECT_EQ(0, outer->CopyFrom(copy)) << "the copy's children would hold the paint itself";
    EXPECT_EQ(2, outer->GetChildCount()) << "unchanged";

    Target target(20, 20, 0);
    EXPECT_EQ(1, outer->Draw(target.dc, 0, 0, m_hHost, nullptr, -1)) << "drawn, and done";
}

TEST_F(WispPaintTest, ImagesAreDrawnOnlyWhereTheWindowIsBeingPainted)
{
    IWispPaint* paint = Paint(0, 0, 0);
    paint->AddChild(Id(Image(40, 40, 0xFFFF0000)), 0, 0);
    Target target(40, 40, 0);
    int drawn = -1;
    g_whilePainting = [&] { drawn = paint->Draw(target.dc, 0, 0, m_hHost, nullptr, -1); };
    // A new window may still have all of its area waiting to be painted. Without this, the part
    // below would join that area and the whole image would be drawn.
    ValidateRect(m_hHost, nullptr);
    // Right and bottom are exclusive, so pixels 10 to 19 are painted while 9 and 20 keep the
    // target's 0.
    RECT part = {10, 10, 20, 20};
    RedrawWindow(m_hHost, &part, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(1, drawn);
    EXPECT_EQ(0xFFFF0000u, target.At(10, 10));
    EXPECT_EQ(0xFFFF0000u, target.At(19, 19));
    EXPECT_EQ(0u, target.At(9, 10));
    EXPECT_EQ(0u, target.At(20, 19));
}

TEST_F(WispPaintTest, DestroyReleasesTheChildrenAndCopyFromSharesThem)
{
    IWispPaint* paint = Paint(1, 0, 0);
    IWispImage* image = Image(6, 7, 0xFF000000);
    paint->AddChild(Id(image), 1, 1);
    IWispPaint* copy = m_factory->CreatePaint();
    EXPECT_EQ(1, copy->CopyFrom(paint));
    EXPECT_EQ(1, copy->GetChildCount());
    // The automatic size is worked out from the shared child: 1 + 6 = 7.
    EXPECT_EQ(7, copy->GetWidth());
    EXPECT_NE(nullptr, copy->GetBits()) << "a surface of its own";
    EXPECT_NE(paint->GetBits(), copy->GetBits());
    EXPECT_EQ(nullptr, copy->GetHwnd()) << "the host is not copied";

    // Both paints list the same image, but releasing one of them releases it all the same. The
    // copy is left with an entry for a dead object, which it can still remove by index.
    m_factory->ReleaseObject(paint);
    EXPECT_EQ(0, m_factory->IsValidObject(image)) << "released with its paint";
    EXPECT_EQ(1, copy->RemoveChild(0, 1, 0)) << "the shared child's entry is dead now";
}

TEST_F(WispPaintTest, SurfaceAccessAndItsAbsence)
{
    IWispPaint* bare = Paint(0, 5, 5);
    EXPECT_EQ(nullptr, bare->GetDC());
    EXPECT_EQ(nullptr, bare->GetBits());
    EXPECT_EQ(0, bare->Fill(1));
    EXPECT_EQ(1, bare->SetSize(8, 9)) << "only the rectangle changes";
    EXPECT_EQ(8, bare->GetWidth());

    IWispPaint* surfaced = Paint(1, 5, 5);
    EXPECT_EQ(100, surfaced->GetByteSize());
    EXPECT_EQ(1, surfaced->Fill(0x12345678));
    // Index 24 is the last of the 5 * 5 pixels, so the fill has reached the end of the surface.
    EXPECT_EQ(0x12345678u, surfaced->GetBits()[24]);
    EXPECT_NE(nullptr, surfaced->GetBitmap());
    EXPECT_EQ(1, surfaced->SetSize(3, 2));
    EXPECT_EQ(24, surfaced->GetByteSize());
    EXPECT_EQ(nullptr, m_factory->CreatePaint()->GetRect()) << "not created";
}
}
