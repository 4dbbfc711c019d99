// Mark-up strings through the DLL: sizes against the fonts' own measures,
// what lands on a target, images at their place, the error text.
#include <PixelCanvas.h>
#include <WispUI.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using wisp_ui::IWispImage;
using wisp_ui::IWispString;

// Background that Target fills itself with. A pixel that differs from it counts as drawn, so text
// or images in white would go unnoticed by these tests.
const DWORD kWhite = 0xFFFFFFFF;

// The BeginPaint and EndPaint pair validates the window; without it the update region would stay
// dirty and WM_PAINT would keep coming. Nothing is painted here, and other messages get their
// default handling.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    return 0;
}

// The cell of text in a font made like the library's: 宋体 of that height.
SIZE TextCell(const std::string& text, int height = 12, int bold = 0)
{
    // A negative height asks GDI for the character height, not the cell height. The measured cy
    // can therefore be more than 12, which is why expectations are built from cy and not from the
    // number passed in.
    HFONT font = CreateFontA(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0,
                             DRAFT_QUALITY, 0, "宋体");
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {0, 0};
    // The length is in bytes, so a Chinese character counts as two. The size starts at zero and
    // stays so if the measuring fails.
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // The font has to leave the DC before it is deleted, since GDI does not delete an object that
    // is still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    return size;
}

// A white canvas to draw on. It keeps its own width and height so that ChangedOutside can span the
// whole surface.
struct Target : CPixelCanvas
{
    Target(int width, int height) : CPixelCanvas(width, height), width(width), height(height)
    {
        FillPixels(kWhite);
    }
    // The colour is given as 0xRRGGBB, the reverse of the COLORREF order in mark-up: text drawn
    // with c=ff is counted here as 0xFF0000.
    int CountInside(const RECT& area, DWORD rgb) const { return CountColour(area, rgb); }
    // Changed pixels outside area.
    int ChangedOutside(const RECT& area) const
    {
        const RECT whole = {0, 0, width, height};
        // With 120 changed pixels in all and 100 of them in area, 20 are outside. An empty area
        // subtracts nothing, so the whole canvas is checked.
        return CountOther(whole, kWhite) - CountOther(area, kWhite);
    }
    int width;
    int height;
};

// Gives each test the factory, a visible host window and one string without text. Tests may create
// further strings and images without releasing them, because TearDown releases all the factory's
// objects.
class WispStringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_factory = GetWispUI();
        ASSERT_NE(nullptr, m_factory);
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = HostProc;
        windowClass.lpszClassName = "WispStringTestHost";
        // The result is not checked: the class stays registered for the process, so a later test's
        // call fails and the existing class is used. The window creation below is the real check.
        RegisterClassA(&windowClass);
        // A popup without a border has a client area as large as the window, so it is exactly 300
        // wide. The test that draws at x = 290 depends on this.
        m_hHost = CreateWindowExA(0, "WispStringTestHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_hHost);
        m_string = m_factory->CreateString();
        ASSERT_NE(nullptr, m_string);
    }
    void TearDown() override
    {
        // Objects go first, while the window that drawn strings are attached to still exists.
        m_factory->ReleaseAll();
        DestroyWindow(m_hHost);
    }
    // The image stays owned by the factory. The value is ARGB and fills every pixel, so 0xFF00FF00
    // is opaque green and is counted as 0x00FF00.
    IWispImage* Image(int width, int height, DWORD value)
    {
        IWispImage* image = m_factory->CreateImage();
        image->Create(width, height, value, 0);
        return image;
    }

    wisp_ui::IWispUI* m_factory = nullptr;
    HWND m_hHost = nullptr;
    IWispString* m_string = nullptr;
};

TEST_F(WispStringTest, IsAStringObjectThatIsCreatedBySetText)
{
    EXPECT_EQ(wisp_ui::OBJTYPE_STRING, m_string->GetType());
    EXPECT_EQ(0, m_string->IsCreated());
    EXPECT_EQ(nullptr, m_string->GetRect());
    Target target(10, 10);
    EXPECT_EQ(0, m_string->Draw(target.Dc(), 0, 0, m_hHost, nullptr)) << "not created";
    EXPECT_EQ(0, m_string->SetText("%s", "")) << "an empty text creates nothing";
    EXPECT_EQ(0, m_string->IsCreated());

    // The printf-style formatting comes before the mark-up is read: %x turns 0xFF into ff, which
    // then serves as the colour. GetText gives back the formatted text with its mark-up still in
    // it.
    EXPECT_EQ(1, m_string->SetText("/c=%x/%s %d", 0xFF, "score", 7));
    EXPECT_EQ(1, m_string->IsCreated());
    EXPECT_STREQ("/c=ff/score 7", m_string->GetText());
    ASSERT_NE(nullptr, m_string->GetRect());
    EXPECT_EQ(nullptr, m_string->GetHwnd()) << "attached at the first Draw";
    EXPECT_EQ(1, m_string->IsVisible());
}

TEST_F(WispStringTest, FormattedTextIsCutTo1023Bytes)
{
    // Single-byte letters keep the expected length exact, as the cut cannot fall inside a two-byte
    // character.
    const std::string longText(1500, 'a');
    m_string->SetText("%s", longText.c_str());
    EXPECT_EQ(1023u, std::string(m_string->GetText()).size());
}

struct SizeCase
{
    const char* name;
    const char* markup;
    int width;      // expected, from the measures below
    int height;
};

TEST_F(WispStringTest, SizesFollowTheFontsCellsPlusTwoPixelsPerLine)
{
    const SIZE ab = TextCell("ab");
    const SIZE wide = TextCell("abcdef");
    const SIZE big = TextCell("x", 20, 1);
    const SIZE blank = TextCell(" ");
    // Width is that of the widest line, and line space counts only between lines. With cells 12
    // high, the second case gives 12 + 2 + 3 + 12 + 2 = 31. An empty line is as high as one
    // holding a blank, and font_height has no effect unless the font key is there too.
    const SizeCase cases[] = {
        {"one line", "ab", ab.cx, ab.cy + 2},
        {"two lines with line space", "/line_space=3/ab\nabcdef", wide.cx, ab.cy + 2 + 3 + wide.cy + 2},
        {"empty middle line", "ab\n\nab", ab.cx, 2 * (ab.cy + 2) + blank.cy + 2},
        {"own font", "/font,font_height=20,font_bold=1/x", big.cx, big.cy + 2},
        {"font keys without font", "/font_height=20/ab", ab.cx, ab.cy + 2},
        {"single line drops the rest", "/single_line=1/ab\nabcdef\nab", ab.cx, ab.cy + 2},
    };
    for (const SizeCase& each : cases)
    {
        ASSERT_EQ(1, m_string->SetText("%s", each.markup)) << each.name;
        EXPECT_EQ(each.width, m_string->GetWidth()) << each.name;
        EXPECT_EQ(each.height, m_string->GetHeight()) << each.name;
    }
}

TEST_F(WispStringTest, WrappingStacksLinesNoWiderThanTheLineWidth)
{
    // One repeated letter without blanks makes the breaks fall between characters, so the lines
    // can be worked out from a single cell width.
    const std::string text(40, 'm');
    const SIZE cell = TextCell("m");
    ASSERT_EQ(1, m_string->SetText("/line_width=100,br_offset=10/%s", text.c_str()));
    // The first line starts at 0, the continuation lines at br_offset.
    int left = 40;
    int lines = 0;
    int right = 0;
    // With a cell 6 wide, the first line takes 100 / 6 = 16 letters and ends at 96; later lines
    // take 90 / 6 = 15 and end at 10 + 90 = 100. The 40 letters go 16, 15, 9, so there are 3 lines
    // and the width is 100, offset included.
    for (int x = 0; left > 0; x = 10, ++lines)
    {
        const int taken = std::min(left, static_cast<int>((100 - x) / cell.cx));
        right = std::max(right, x + taken * static_cast<int>(cell.cx));
        left -= taken;
    }
    EXPECT_EQ(lines * (cell.cy + 2), m_string->GetHeight());
    EXPECT_EQ(right, m_string->GetWidth());
    EXPECT_LE(m_string->GetWidth(), 100);

    // The failure also drops the text set successfully above: the string is no longer created,
    // unlike after bad mark-up, where a message takes its place.
    EXPECT_EQ(0, m_string->SetText("/line_width=3/%s", text.c_str())) << "not one character fits";
    EXPECT_EQ(0, m_string->IsCreated());
}

TEST_F(WispStringTest, TextLandsInItsColourInsideTheStringOnly)
{
    ASSERT_EQ(1, m_string->SetText("/c=ff/WWWW"));
    Target target(120, 60);
    ASSERT_EQ(1, m_string->Draw(target.Dc(), 20, 10, m_hHost, nullptr));
    EXPECT_EQ(m_hHost, m_string->GetHwnd());
    // A copy, because the string's own rectangle moves with each Draw.
    const RECT placed = *m_string->GetRect();
    EXPECT_EQ(20, placed.left);
    EXPECT_EQ(10, placed.top);
    EXPECT_EQ(20 + m_string->GetWidth(), placed.right);
    EXPECT_GT(target.CountInside(placed, 0xFF0000), 10) << "COLORREF 0xFF is red";
    EXPECT_EQ(0, target.ChangedOutside(placed));

    // Drawn again elsewhere, over the same background.
    Target again(120, 60);
    m_string->Draw(again.Dc(), 50, 30, m_hHost, nullptr);
    EXPECT_EQ(50, m_string->GetRect()->left);
    EXPECT_GT(again.CountInside(*m_string->GetRect(), 0xFF0000), 10);
}

// The host's client area is 300 wide: drawn first at x = 290, the string is
// mostly outside it; drawn inside later, all of its text shows.
TEST_F(WispStringTest, AStringFirstDrawnPartlyOutsideShowsAllOfItsTextLater)
{
    // Drawn wholly inside the client area from the start, this string gives the exact number of
    // red pixels that the other one must reach later.
    IWispString* reference = m_factory->CreateString();
    ASSERT_EQ(1, reference->SetText("/c=ff/WWWWWWWW"));
    Target fresh(400, 40);
    reference->Draw(fresh.Dc(), 10, 10, m_hHost, nullptr);
    const int shown = fresh.CountInside(*reference->GetRect(), 0xFF0000);
    // Guards the comparison at the end, which would also hold if neither string drew anything.
    ASSERT_GT(shown, 20);

    ASSERT_EQ(1, m_string->SetText("/c=ff/WWWWWWWW"));
    Target first(400, 40);
    m_string->Draw(first.Dc(), 290, 10, m_hHost, nullptr);
    // The target is 400 wide, so it is the host's client area that limits the drawing: only
    // columns 290 to 299 may change.
    EXPECT_EQ(0, first.ChangedOutside(RECT{290, 10, 300, 40})) << "only the part inside the client area";
    Target later(400, 40);
    m_string->Draw(later.Dc(), 10, 10, m_hHost, nullptr);
    EXPECT_EQ(shown, later.CountInside(*m_string->GetRect(), 0xFF0000));
    EXPECT_EQ(0, later.ChangedOutside(*m_string->GetRect()));
}

// Characters of a text in mark-up, whole characters of the system code page.
std::vector<std::string> CharactersOf(const std::string& text)
{
    std::vector<std::string> characters;
    for (size_t at = 0; at < text.size();)
    {
        // In code page 936 a lead byte starts a two-byte character, so "W中" splits into one byte
        // and then two. The text's bytes must be in that code page.
        const size_t length = IsDBCSLeadByteEx(936, static_cast<BYTE>(text[at])) ? 2 : 1;
        characters.push_back(text.substr(at, length));
        at += length;
    }
    return characters;
}

// A text is drawn as wide as it was measured: in a bitmap face the system's
// own drawing may run wider than its measure, which cut the last character
// off. Whatever the face and size, the last character shows whole in its
// place at the end of the string.
TEST_F(WispStringTest, EveryFaceDrawsTheTextAsWideAsItIsMeasured)
{
    const char* const faces[] = {"", ",font_face='WenQuanYi Zen Hei'", ",font_face='WenQuanYi Zen Hei Sharp'"};
    const char* const texts[] = {"开始游戏 Start", "Score: 分数100", "来中一-", "W中", "第1局"};
    for (const char* face : faces)
    {
        for (int height : {12, 13, 14, 15, 16, 18, 20})
        {
            for (int bold : {0, 1})
            {
                // Colour 0 is black, which is what the counts below look for. The empty face
                // leaves font_face out of the mark-up.
                const std::string style =
                    "/c=0,font,font_height=" + std::to_string(height) + ",font_bold=" + std::to_string(bold) + face + "/";
                for (const char* text : texts)
                {
                    SCOPED_TRACE(style + text);
                    ASSERT_EQ(1, m_string->SetText("%s%s", style.c_str(), text));
                    Target whole(400, 40);
                    m_string->Draw(whole.Dc(), 0, 0, m_hHost, nullptr);
                    const int width = m_string->GetWidth();
                    EXPECT_EQ(0, whole.ChangedOutside(RECT{0, 0, width, 40}));

                    // The last character is drawn alone in the same style, to learn its width and
                    // how many black pixels it has when whole.
                    IWispString* last = m_factory->CreateString();
                    ASSERT_EQ(1, last->SetText("%s%s", style.c_str(), CharactersOf(text).back().c_str()));
                    Target alone(60, 40);
                    last->Draw(alone.Dc(), 0, 0, m_hHost, nullptr);
                    const int lastWidth = last->GetWidth();
                    // Keeps the left edge of the area below from going negative.
                    ASSERT_LE(lastWidth, width);
                    // With a width of 80 and a last character 12 wide, columns 68 to 79 are held
                    // against columns 0 to 11 of the lone one. More pixels are allowed, since the
                    // character before may reach into these columns; fewer mean that part was cut
                    // off.
                    EXPECT_GE(whole.CountInside(RECT{width - lastWidth, 0, width, 40}, 0),
                              alone.CountInside(RECT{0, 0, lastWidth, 40}, 0))
                        << "the last character in the string's last " << lastWidth << " columns";
                    // Released on each pass, or the 210 combinations would pile up until TearDown.
                    m_factory->ReleaseObject(last);
                }
            }
        }
    }
}

TEST_F(WispStringTest, AHiddenStringDrawsNothing)
{
    m_string->SetText("/c=ff/WWWW");
    // SetVisible returns 1 only when the state changes, so the same call repeated below gives 0.
    EXPECT_EQ(1, m_string->SetVisible(0, 0));
    EXPECT_EQ(0, m_string->IsVisible());
    EXPECT_EQ(0, m_string->SetVisible(0, 0)) << "no change";
    Target target(120, 60);
    m_string->Draw(target.Dc(), 0, 0, m_hHost, nullptr);
    EXPECT_EQ(0, target.ChangedOutside(RECT{}));
}

TEST_F(WispStringTest, ImagesAreDrawnAtTheirSegmentUnderTheText)
{
    IWispImage* green = Image(10, 8, 0xFF00FF00);
    const SIZE ab = TextCell("ab");
    ASSERT_EQ(1, m_string->SetText("/p=%d/ab", green->GetId()));
    EXPECT_EQ(10 + ab.cx, m_string->GetWidth());
    // A line is as high as its tallest segment plus two pixels: with text 12 high and the image 8
    // high, 14.
    EXPECT_EQ(std::max(8L, ab.cy) + 2, m_string->GetHeight());
    Target target(80, 40);
    m_string->Draw(target.Dc(), 5, 5, m_hHost, nullptr);
    // All 80 image pixels stay visible because the text starts after the image, at x = 15.
    EXPECT_EQ(10 * 8, target.CountInside(RECT{5, 5, 15, 13}, 0x00FF00));
    EXPECT_EQ(10 * 8, target.CountInside(RECT{0, 0, 80, 40}, 0x00FF00)) << "green only there";
}

TEST_F(WispStringTest, AStripOfThreeLooksShowsItsFirstThird)
{
    // Thirds red, green, blue.
    IWispImage* strip = Image(30, 6, 0xFFFF0000);
    // The image starts all red; this recolours columns 10 to 19 green and 20 to 29 blue.
    for (int row = 0; row < 6; ++row)
        for (int x = 10; x < 30; ++x)
            strip->SetPixel(x, row, x < 20 ? 0xFF00FF00 : 0xFF0000FF);
    const int id = strip->GetId();
    // Naming the same image for all three keys makes it a strip, and the string is 30 / 3 = 10
    // wide. The 60 red pixels checked below are the first third's 10 by 6.
    ASSERT_EQ(1, m_string->SetText("/p=%d,ph=%d,pc=%d/", id, id, id));
    EXPECT_EQ(10, m_string->GetWidth());
    Target target(40, 20);
    m_string->Draw(target.Dc(), 0, 0, m_hHost, nullptr);
    EXPECT_EQ(60, target.CountInside(RECT{0, 0, 10, 6}, 0xFF0000));
    EXPECT_EQ(0, target.ChangedOutside(RECT{0, 0, 10, 6}));

    ASSERT_EQ(1, m_string->SetText("/p=%d/", id));
    EXPECT_EQ(30, m_string->GetWidth()) << "p alone is the whole image";
}

TEST_F(WispStringTest, BadMarkupShowsItsErrorMessage)
{
    const SIZE syntax = TextCell("错误的字符串语法");
    // Keys are case-sensitive: C is not c. SetText returns 0 although there is something to draw,
    // so its result alone does not tell whether the string is created.
    EXPECT_EQ(0, m_string->SetText("/C=ff/x"));
    EXPECT_EQ(1, m_string->IsCreated()) << "the message is shown";
    EXPECT_EQ(syntax.cx, m_string->GetWidth());
    EXPECT_EQ(syntax.cy + 2, m_string->GetHeight());
    Target target(200, 30);
    m_string->Draw(target.Dc(), 0, 0, m_hHost, nullptr);
    EXPECT_GT(target.CountInside(*m_string->GetRect(), 0), 10) << "black text";

    const SIZE badObject = TextCell("无效的组件对象Id");
    // The address of a local variable serves as an id that belongs to no object of the factory.
    int onTheStack = 0;
    EXPECT_EQ(0, m_string->SetText("/p=%d/", static_cast<int>(reinterpret_cast<INT_PTR>(&onTheStack))));
    EXPECT_EQ(badObject.cx, m_string->GetWidth());
}

TEST_F(WispStringTest, ReleasingAnAttachedStringFreesItAndItsWindowGoesOn)
{
    m_string->SetText("ab");
    Target target(40, 20);
    // Drawing attaches the string to the host, so the release below has to cope with a string that
    // is in use by a window.
    m_string->Draw(target.Dc(), 0, 0, m_hHost, nullptr);
    EXPECT_EQ(1, m_factory->ReleaseObject(m_string));
    EXPECT_EQ(0, m_factory->IsValidObject(m_string));
    // The window must still handle messages once the string is gone. The default handling of a
    // mouse move returns 0.
    EXPECT_EQ(0, SendMessageA(m_hHost, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1)));
    // RDW_UPDATENOW has WM_PAINT handled before the call returns, so a failure in painting would
    // show up inside this test.
    EXPECT_TRUE(RedrawWindow(m_hHost, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
}
}
