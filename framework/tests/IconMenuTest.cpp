/*
 * Reads back pixels, item data and sizes to check a menu with owner-drawn popups and an off-screen
 * device context. The drawing tests hand a self-made DRAWITEMSTRUCT to the menu and compare canvas
 * pixels with system colours looked up at run time, so no menu has to open on screen. The loading
 * tests start from a menu resource and follow the item data of a menu position to its record, to
 * see that Win32 menu and records stay in step while items are inserted, changed and removed.
 * Expected widths and heights come from the machine's own menu font and metrics. Several tests end
 * by overwriting the item texts with markers, so text checks have to come before that step.
 */
#include "IconMenu.h"
#include "MemoryDC.h"

#include "IconMenuTestResource.h"

#include <PixelAssertions.h>

#include <afxwin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The picture size that the expected geometry is built on: text start, shortcut end, measured
// width and minimum height are derived from these two values.
const int W = 16;
const int H = 15;
// Canvases are filled with this before an item is drawn, so a pixel that still has it was not
// painted. It must differ from the colours that drawing can produce.
const COLORREF UNTOUCHED = RGB(1, 2, 3);
// The ground of the test pictures, turned into transparency when they join an image list. A square
// in this colour would vanish, so it must not be used as a picture colour.
const COLORREF MASK = RGB(0, 255, 255);
const COLORREF RED = RGB(255, 0, 0);
const COLORREF BLUE = RGB(0, 0, 255);
const COLORREF GREEN = RGB(0, 255, 0);

const UINT ID_PLAIN = 10;
const UINT ID_SHORTCUT = 11;
const UINT ID_PICTURE = 12;
const UINT ID_RADIO = 13;
// Must stay a command that neither the test resource nor a test's own menu contains, because the
// lookups with it are expected to fail.
const UINT ID_NOWHERE = 9999;
// Positions of the drawing fixture's items.
const int AT_PLAIN = 0;
const int AT_SHORTCUT = 1;
const int AT_PICTURE = 2;
const int AT_SEPARATOR = 3;
// Two tests loop from AT_PLAIN to AT_RADIO, so the positions must stay contiguous and follow the
// order in which the fixture appends its items.
const int AT_RADIO = 4;


// Each channel moved toward white by percent, truncated.
COLORREF Whiten(COLORREF colour, int percent)
{
    // The product is formed before the integer division, which drops the fraction: 48 at 70
    // percent is 48 + 207 * 70 / 100 = 48 + 144 = 192.
    auto channel = [percent](int c) { return c + (255 - c) * percent / 100; };
    return RGB(channel(GetRValue(colour)), channel(GetGValue(colour)), channel(GetBValue(colour)));
}

// Names the role a pixel plays instead of its value. The case tables can then be written down
// once, while ColourOf looks up the value under the system colours in force when the test runs.
enum Colour
{
    FACE,
    MENU,
    HIGHLIGHT,
    HIGHLIGHT_TEXT,
    SELECTION,
    CHECKED_FILL,
    LIGHT,
    SHADOW,
    HILITE,
    MENU_TEXT,
    GREY,
    NOT_DRAWN,
};

COLORREF ColourOf(Colour colour)
{
    switch (colour)
    {
    case FACE: return GetSysColor(COLOR_3DFACE);
    case MENU: return GetSysColor(COLOR_MENU);
    case HIGHLIGHT: return GetSysColor(COLOR_HIGHLIGHT);
    case HIGHLIGHT_TEXT: return GetSysColor(COLOR_HIGHLIGHTTEXT);
    // Both pale fills come from the highlight colour: 70 percent toward white for a selected item,
    // 85 percent and so paler for the box of a checked one.
    case SELECTION: return Whiten(GetSysColor(COLOR_HIGHLIGHT), 70);
    case CHECKED_FILL: return Whiten(GetSysColor(COLOR_HIGHLIGHT), 85);
    case LIGHT: return GetSysColor(COLOR_3DLIGHT);
    case SHADOW: return GetSysColor(COLOR_BTNSHADOW);
    case HILITE: return GetSysColor(COLOR_BTNHIGHLIGHT);
    case MENU_TEXT: return GetSysColor(COLOR_MENUTEXT);
    case GREY: return RGB(128, 128, 128);
    // Lets a table demand that a pixel was left alone, since Draw fills the canvas with this
    // colour first.
    case NOT_DRAWN: return UNTOUCHED;
    }
    // Reached only with a value outside the enumerators, as each of them has its own case.
    return UNTOUCHED;
}

// One pixel and the role it must show. The coordinates are those of the canvas, not relative to
// the item, so the item's first pixel is (4, 3).
struct Probe
{
    int x;
    int y;
    Colour colour;
};

// Reads the item data of a position as the record pointer stored there. The result is null when
// the query fails or the item carries no data. The record is not the caller's to delete, and the
// pointer must not be used after its item is removed.
IconMenuItem* RecordAt(HMENU menu, int position)
{
    MENUITEMINFOW info = {};
    // GetMenuItemInfoW checks this size and fails when it is not set, so it has to be filled in
    // before the call.
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info))
        return nullptr;
    return reinterpret_cast<IconMenuItem*>(info.dwItemData);
}

// Gives the type bits that Windows itself holds for the item, as opposed to the flags in its
// record; tests compare the two to see that both sides agree.
UINT TypeAt(HMENU menu, int position)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE;
    GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info);
    return info.fType;
}

// Returns at most 63 characters, the buffer's last place being the terminator. It serves the
// top-level items, which are plain strings; the text of an owner-drawn item is read from its
// record instead.
std::wstring StringAt(HMENU menu, int position)
{
    wchar_t text[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 64, MF_BYPOSITION);
    return text;
}

// The screen with the system menu font, measuring as the menu does.
class CMenuFontScreen
{
public:
    explicit CMenuFontScreen(bool bold = false)
    {
        // The structure size is passed twice, in cbSize and as an argument, and
        // SystemParametersInfoW needs it to fill in the metrics that contain the menu font.
        NONCLIENTMETRICSW metrics = {};
        metrics.cbSize = sizeof(metrics);
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        if (bold)
            metrics.lfMenuFont.lfWeight = FW_BOLD;
        m_font = CreateFontIndirectW(&metrics.lfMenuFont);
        m_dc = GetDC(nullptr);
        // The font that was selected before is kept, because the destructor has to put it back
        // before the menu font can be deleted.
        m_old = SelectObject(m_dc, m_font);
    }
    ~CMenuFontScreen()
    {
        // The order matters: a font must not be deleted while it is selected, and the screen DC
        // has to go back to the system with its own font in place.
        SelectObject(m_dc, m_old);
        ReleaseDC(nullptr, m_dc);
        DeleteObject(m_font);
    }
    // A copy would hold the same font and DC handles, and both destructors would then release
    // them.
    CMenuFontScreen(const CMenuFontScreen&) = delete;
    CMenuFontScreen& operator=(const CMenuFontScreen&) = delete;

    // Measures the string as one run without expanding tabs, so a text such as label, tab and
    // shortcut gets the width of its characters in a row. An empty string gives 0.
    int Width(const std::wstring& text) const
    {
        SIZE size = {};
        GetTextExtentPoint32W(m_dc, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }

private:
    HFONT m_font;
    HDC m_dc;
    HGDIOBJ m_old;
};

// The system menu height, but never less than the image height plus 4, which is 19. A system
// height of 18 gives 19, and one of 22 stays 22.
int ItemHeight()
{
    int height = GetSystemMetrics(SM_CYMENU);
    return height > H + 4 ? height : H + 4;
}

// Images of width x height: a square of each colour at (3, 4) to (8, 8) on a
// transparent ground.
void MakePictures(CImageList& list, int width, int height, std::initializer_list<COLORREF> colours)
{
    // An ASSERT macro returns from this function only, which is why it must be void; the calling
    // test goes on with whatever the list holds by then.
    ASSERT_TRUE(list.Create(width, height, ILC_COLOR24 | ILC_MASK, 1, 1));
    for (COLORREF colour : colours)
    {
        CPixelCanvas canvas(width, height);
        ASSERT_TRUE(canvas.IsReady());
        canvas.Fill(MASK);
        // Both ends are included, which makes 6 columns by 5 rows, or 30 pixels.
        // PicturesAndTheirBoxes counts exactly that many, and FindSquare relies on the offset (3,
        // 4).
        for (int y = 4; y <= 8; ++y)
            for (int x = 3; x <= 8; ++x)
                canvas.Set(x, y, colour);
        // The bitmap has to be out of its DC before the image list can read it, as a bitmap
        // selected into a DC is not available to ImageList_AddMasked.
        HBITMAP bitmap = canvas.Deselect();
        ASSERT_NE(-1, ImageList_AddMasked(list.m_hImageList, bitmap, MASK));
    }
}

// Where the square of a drawn picture starts, or (-1, -1) when there is none.
POINT FindSquare(const CPixelCanvas& canvas, int width, int height, COLORREF colour)
{
    // Scanning row by row makes the first hit the square's top-left pixel. Taking off the 3 and 4
    // it is inset by gives the origin of the whole picture: a hit at (9, 11) means a picture drawn
    // at (6, 7).
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (canvas.At(x, y) == colour)
                return POINT{x - 3, y - 4};
    return POINT{-1, -1};
}

// A CIconMenu whose two looks can be drawn whatever the system colours are.
class CTestIconMenu : public CIconMenu
{
public:
    using CIconMenu::DrawClassicItem;
    using CIconMenu::DrawFlatItem;
};

// Picks which drawing method of the menu a case calls directly, independent of the look that the
// current system colours would lead to.
enum Look
{
    CLASSIC,
    FLAT,
};

const char* LookName(Look look)
{
    return look == CLASSIC ? "classic" : "flat";
}

// The item rectangle of the drawings: dy = (24 - 19) / 2 = 2, so the small
// box is (5, 6, 23, 23), the large box (4, 5, 24, 24) and the text starts
// at x 29.
const RECT ITEM = {4, 3, 134, 27};
// The canvas is larger than the item on all four sides, so pixels such as (3, 3) and (134, 26) can
// show that nothing is painted past the item's edges.
const int CANVAS_WIDTH = 140;
const int CANVAS_HEIGHT = 30;
// 4 + 16 + 9 = 29, the first column in which label ink is expected.
const int TEXT_LEFT = ITEM.left + W + 9;

// Builds a popup with one item of each kind and paints single items of it onto a canvas. The
// structures that Windows would send are filled in by hand, so position, state and look can be
// combined freely.
class IconMenuDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The items must be appended in the order of the AT_ constants, which the tests use as
        // positions. The null text makes the fourth one a separator.
        ASSERT_TRUE(m_menu.CreatePopupMenu());
        ASSERT_TRUE(m_menu.AppendIconItemW(L"田中", 0, ID_PLAIN));
        ASSERT_TRUE(m_menu.AppendIconItemW(L"田中\tCtrl+X", 0, ID_SHORTCUT));
        ASSERT_TRUE(m_menu.AppendIconItemW(L"图", 0, ID_PICTURE));
        ASSERT_TRUE(m_menu.AppendIconItemW(nullptr, 0, 0));
        ASSERT_TRUE(m_menu.AppendIconItemW(L"单选", 0, ID_RADIO));
        MakePictures(m_pictures, W, H, {RED});
        ASSERT_TRUE(m_menu.SetItemIconW(nullptr, ID_PICTURE, &m_pictures, 0));
        // The bitmap's content is never set and does not matter. Having a bitmap of its own for
        // the checked state is what sets this item apart from the plain one, whose check mark is a
        // tick.
        ASSERT_TRUE(m_radioMark.CreateBitmap(8, 8, 1, 1, nullptr));
        // The fourth argument is the unchecked bitmap and the fifth the checked one. The menu
        // stores only the handle, so the bitmap is a member that lives as long as the fixture.
        ASSERT_TRUE(SetMenuItemBitmaps(m_menu.m_hMenu, ID_RADIO, MF_BYCOMMAND, nullptr, m_radioMark));
    }

    // Fills in what WM_DRAWITEM would deliver for a menu: hwndItem carries the menu handle and
    // itemData the record. A position without a record gets ID 0 and null item data. The rectangle
    // is ITEM whatever the position, so the expected coordinates hold for all items.
    DRAWITEMSTRUCT ItemToDraw(const CPixelCanvas& canvas, int position, UINT state)
    {
        const IconMenuItem* record = RecordAt(m_menu.m_hMenu, position);
        DRAWITEMSTRUCT item = {};
        item.CtlType = ODT_MENU;
        item.itemID = record ? static_cast<UINT>(record->m_nID) : 0;
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = state;
        item.hwndItem = reinterpret_cast<HWND>(m_menu.m_hMenu);
        item.hDC = canvas.Dc();
        item.rcItem = ITEM;
        item.itemData = reinterpret_cast<ULONG_PTR>(record);
        return item;
    }

    void Draw(CPixelCanvas& canvas, Look look, int position, UINT state)
    {
        // Each drawing starts from a fresh fill; otherwise pixels of an earlier drawing could pass
        // for this one's.
        canvas.Fill(UNTOUCHED);
        DRAWITEMSTRUCT item = ItemToDraw(canvas, position, state);
        if (look == CLASSIC)
            m_menu.DrawClassicItem(item);
        else
            m_menu.DrawFlatItem(item);
    }

    // Pixels of the text area that differ from the look's background.
    static std::vector<POINT> Ink(const CPixelCanvas& canvas, COLORREF background)
    {
        // Columns start at 4 + 16 + 5 = 25, just right of the picture area, so ticks, dots and
        // boxes are not taken for text. It only makes sense for unselected items, whose background
        // there is a single colour.
        std::vector<POINT> ink;
        for (int y = ITEM.top; y < ITEM.bottom; ++y)
            for (int x = ITEM.left + W + 5; x < ITEM.right; ++x)
                if (canvas.At(x, y) != background)
                    ink.push_back(POINT{x, y});
        return ink;
    }

    static int CountColour(const CPixelCanvas& canvas, COLORREF colour)
    {
        // Covers the whole canvas and not just the item, so paint that landed outside the item is
        // counted too.
        int count = 0;
        for (int y = 0; y < CANVAS_HEIGHT; ++y)
            for (int x = 0; x < CANVAS_WIDTH; ++x)
                count += canvas.At(x, y) == colour;
        return count;
    }

    CTestIconMenu m_menu;
    CImageList m_pictures;
    // The radio item refers to this bitmap by handle, so it must not be deleted while items are
    // still being drawn.
    CBitmap m_radioMark;
};

// Paints each item in five states twice, once through DrawItem, which picks the look itself, and
// once with the look forced, and wants identical canvases. Which look gets tested depends on the
// system colours of the machine.
TEST_F(IconMenuDraw, ChoosesTheFlatLookWhenTheFaceDiffersFromTheMenuColour)
{
    bool flat = GetSysColor(COLOR_3DFACE) != GetSysColor(COLOR_MENU);
    const UINT states[] = {0, ODS_SELECTED, ODS_CHECKED, ODS_GRAYED, ODS_GRAYED | ODS_SELECTED};
    for (int position = AT_PLAIN; position <= AT_RADIO; ++position)
        for (UINT state : states)
        {
            SCOPED_TRACE("position " + std::to_string(position) + ", state " + std::to_string(state));
            CPixelCanvas drawn(CANVAS_WIDTH, CANVAS_HEIGHT), expected(CANVAS_WIDTH, CANVAS_HEIGHT);
            ASSERT_TRUE(drawn.IsReady() && expected.IsReady());
            drawn.Fill(UNTOUCHED);
            DRAWITEMSTRUCT item = ItemToDraw(drawn, position, state);
            m_menu.DrawItem(&item);
            Draw(expected, flat ? FLAT : CLASSIC, position, state);
            RECT all = {0, 0, CANVAS_WIDTH, CANVAS_HEIGHT};
            // Differences are added up and checked once, so a wrong look gives one message per
            // case and not up to 140 * 30 = 4200.
            int differing = 0;
            for (int y = all.top; y < all.bottom; ++y)
                for (int x = all.left; x < all.right; ++x)
                    differing += drawn.At(x, y) != expected.At(x, y);
            EXPECT_EQ(0, differing) << "drawn in the " << LookName(flat ? FLAT : CLASSIC) << " look";
        }
}

// One way of drawing an item, with a handful of pixels that tell its areas apart.
struct BackgroundCase
{
    const char* name;
    Look look;
    int position;
    UINT state;
    std::vector<Probe> probes;
};

// Probes sit on the edges of areas, where an error of one pixel shows. Right and bottom of the
// item rectangle are exclusive, so (133, 26) is the last pixel inside and (134, 26) the first
// column outside.
TEST_F(IconMenuDraw, BackgroundsAndSeparators)
{
    // The separator line lies at the item's middle, (3 + 27) / 2 = 15, with its light line at 16.
    // In the classic look it runs from the left edge, in the flat look only from x 29, where text
    // would start. A checked and selected classic item is highlighted only from x 25, and its left
    // strip stays unpainted except for the box.
    const BackgroundCase cases[] = {
        {"classic", CLASSIC, AT_PLAIN, 0,
         {{4, 3, FACE}, {133, 26, FACE}, {26, 10, FACE}, {5, 6, FACE}, {10, 10, FACE}}},
        {"classic, selected", CLASSIC, AT_PLAIN, ODS_SELECTED,
         {{4, 3, HIGHLIGHT}, {26, 10, HIGHLIGHT}, {133, 26, HIGHLIGHT}, {5, 6, FACE}, {10, 10, HIGHLIGHT}}},
        {"classic, checked", CLASSIC, AT_PLAIN, ODS_CHECKED,
         {{4, 3, FACE}, {5, 7, SHADOW}, {6, 8, LIGHT}, {20, 21, HILITE}, {5, 6, FACE}}},
        {"classic, checked and selected", CLASSIC, AT_PLAIN, ODS_CHECKED | ODS_SELECTED,
         {{4, 3, NOT_DRAWN}, {24, 10, NOT_DRAWN}, {25, 10, HIGHLIGHT}, {6, 8, MENU}, {5, 7, SHADOW}, {5, 6, FACE}}},
        {"classic separator", CLASSIC, AT_SEPARATOR, 0,
         {{50, 14, FACE}, {50, 15, SHADOW}, {50, 16, HILITE}, {4, 15, SHADOW}, {133, 26, FACE}}},
        {"flat", FLAT, AT_PLAIN, 0,
         {{4, 3, FACE}, {24, 26, FACE}, {10, 10, FACE}, {25, 10, MENU}, {133, 26, MENU}, {26, 3, MENU}}},
        {"flat, selected", FLAT, AT_PLAIN, ODS_SELECTED,
         {{4, 3, HIGHLIGHT}, {133, 26, HIGHLIGHT}, {26, 10, SELECTION}, {10, 10, SELECTION}, {5, 6, FACE}}},
        {"flat, checked", FLAT, AT_PLAIN, ODS_CHECKED,
         {{6, 7, HIGHLIGHT}, {21, 22, HIGHLIGHT}, {7, 8, CHECKED_FILL}, {5, 7, FACE}, {4, 3, FACE}}},
        {"flat separator", FLAT, AT_SEPARATOR, 0,
         {{50, 14, MENU}, {10, 15, FACE}, {28, 15, MENU}, {29, 15, SHADOW}, {50, 16, HILITE}, {24, 26, FACE}}},
    };
    for (const BackgroundCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        CPixelCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
        ASSERT_TRUE(canvas.IsReady());
        Draw(canvas, test.look, test.position, test.state);
        for (const Probe& probe : test.probes)
            EXPECT_TRUE(PixelIs(canvas, probe.x, probe.y, ColourOf(probe.colour)));
        // These two pixels touch the item at its left and right edge, so an area painted one
        // column too wide changes one of them.
        EXPECT_TRUE(PixelIs(canvas, 3, 3, UNTOUCHED)) << "nothing outside the item";
        EXPECT_TRUE(PixelIs(canvas, 134, 26, UNTOUCHED)) << "nothing outside the item";
    }
}

// The position is the top-left corner of the mark itself, not of its box. The fill is the colour
// expected in the box around the mark.
struct CheckMarkCase
{
    const char* name;
    Look look;
    int position;
    UINT state;
    Colour boxFill;
    int x;
    int y;
    bool radio;
};

TEST_F(IconMenuDraw, TicksAndRadioDots)
{
    // Classic box (5, 7, 21, 22), tick at +4, dot at +5; flat box (6, 7, 22, 23), both at +5.
    const CheckMarkCase cases[] = {
        {"classic tick", CLASSIC, AT_PLAIN, ODS_CHECKED, LIGHT, 9, 11, false},
        {"classic tick, selected", CLASSIC, AT_PLAIN, ODS_CHECKED | ODS_SELECTED, MENU, 9, 11, false},
        {"flat tick", FLAT, AT_PLAIN, ODS_CHECKED, CHECKED_FILL, 11, 11, false},
        {"flat tick, selected", FLAT, AT_PLAIN, ODS_CHECKED | ODS_SELECTED, CHECKED_FILL, 11, 11, false},
        {"classic radio dot", CLASSIC, AT_RADIO, ODS_CHECKED, LIGHT, 10, 11, true},
        {"flat radio dot", FLAT, AT_RADIO, ODS_CHECKED, CHECKED_FILL, 11, 11, true},
    };
    // The row in which each of the tick's seven columns starts; every column is three pixels high.
    // Column 0 covers rows 2 to 4, column 2 is the lowest point with rows 4 to 6, and column 6
    // ends at the top with rows 0 to 2.
    const int TICK_TOPS[7] = {2, 3, 4, 3, 2, 1, 0};
    for (const CheckMarkCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        CPixelCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
        ASSERT_TRUE(canvas.IsReady());
        Draw(canvas, test.look, test.position, test.state);
        const COLORREF mark = ColourOf(MENU_TEXT), fill = ColourOf(test.boxFill);
        if (!test.radio)
        {
            // Running from -1 to 7 adds a margin of one pixel around the 7 x 7 tick, so a mark
            // that is shifted or too large is noticed as well.
            for (int i = -1; i <= 7; ++i)
                for (int j = -1; j <= 7; ++j)
                {
                    // The bounds of i are tested first because i takes the values -1 and 7, which
                    // must not index the array.
                    bool stroke = i >= 0 && i < 7 && j >= TICK_TOPS[i] && j < TICK_TOPS[i] + 3;
                    EXPECT_TRUE(PixelIs(canvas, test.x + i, test.y + j, stroke ? mark : fill));
                }
            continue;
        }
        for (int i = -1; i <= 7; ++i)
            for (int j = -1; j <= 7; ++j)
            {
                // The dot is a 6 x 6 disc. Its middle 2 x 2 pixels must have the mark's colour,
                // and its four corners and the margin must show the fill. The 28 pixels in between
                // are left unchecked, as they depend on how the round edge is drawn.
                bool inside = i >= 0 && i < 6 && j >= 0 && j < 6;
                bool centre = i >= 2 && i <= 3 && j >= 2 && j <= 3;
                bool corner = (i == 0 || i == 5) && (j == 0 || j == 5);
                if (centre || !inside || corner)
                {
                    EXPECT_TRUE(PixelIs(canvas, test.x + i, test.y + j, centre ? mark : fill));
                }
            }
    }
}

// One state of the picture item, with the origin at which the picture must appear and pixels of
// the box around it.
struct PictureCase
{
    const char* name;
    Look look;
    UINT state;
    int x;      // where the picture is drawn
    int y;
    std::vector<Probe> probes;
};

TEST_F(IconMenuDraw, PicturesAndTheirBoxes)
{
    // A selected classic picture gets a raised frame, light at the top left and dark at the bottom
    // right, and a checked one the same frame sunken, with the two colours swapped. The frame is
    // that of the large box, whose last pixel is (23, 23). The picture's origin is (6, 7) in the
    // classic look and (7, 7) in the flat one, whatever the state.
    const PictureCase cases[] = {
        {"classic", CLASSIC, 0, 6, 7, {{4, 5, FACE}, {5, 6, FACE}, {6, 7, FACE}, {26, 10, FACE}}},
        {"classic, selected", CLASSIC, ODS_SELECTED, 6, 7,
         {{4, 5, HILITE}, {23, 5, SHADOW}, {4, 23, SHADOW}, {6, 7, FACE}, {25, 10, HIGHLIGHT}, {24, 10, NOT_DRAWN}}},
        {"classic, selected and checked", CLASSIC, ODS_SELECTED | ODS_CHECKED, 6, 7,
         {{4, 5, SHADOW}, {23, 5, HILITE}, {4, 23, HILITE}, {6, 7, FACE}}},
        {"classic, checked", CLASSIC, ODS_CHECKED, 6, 7,
         {{4, 5, SHADOW}, {23, 23, HILITE}, {6, 7, LIGHT}, {5, 6, LIGHT}, {26, 10, FACE}}},
        {"flat", FLAT, 0, 7, 7, {{4, 5, FACE}, {6, 7, FACE}, {25, 10, MENU}}},
        {"flat, selected", FLAT, ODS_SELECTED, 7, 7, {{6, 7, SELECTION}, {4, 3, HIGHLIGHT}, {26, 10, SELECTION}}},
        {"flat, selected and checked", FLAT, ODS_SELECTED | ODS_CHECKED, 7, 7,
         {{4, 26, HIGHLIGHT}, {23, 15, HIGHLIGHT}, {6, 7, SELECTION}}},
        {"flat, checked", FLAT, ODS_CHECKED, 7, 7,
         {{5, 3, HIGHLIGHT}, {23, 25, HIGHLIGHT}, {6, 4, CHECKED_FILL}, {6, 7, CHECKED_FILL}, {4, 3, FACE}}},
    };
    for (const PictureCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        CPixelCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
        ASSERT_TRUE(canvas.IsReady());
        Draw(canvas, test.look, AT_PICTURE, test.state);
        POINT square = FindSquare(canvas, CANVAS_WIDTH, CANVAS_HEIGHT, RED);
        // The origin is worked out from the red square, so a picture that was not drawn shows up
        // here as (-1, -1).
        EXPECT_EQ(test.x, square.x);
        EXPECT_EQ(test.y, square.y);
        EXPECT_EQ(30, CountColour(canvas, RED)) << "the whole 6 x 5 square";
        for (const Probe& probe : test.probes)
            EXPECT_TRUE(PixelIs(canvas, probe.x, probe.y, ColourOf(probe.colour)));
        // Looks through the 21 columns left of the text area for the colour of ticks. The picture
        // itself is red and adds nothing to the count, so a check mark drawn along with it would
        // be found.
        int marks = 0;
        for (int y = ITEM.top; y < ITEM.bottom; ++y)
            for (int x = ITEM.left; x < ITEM.left + W + 5; ++x)
                marks += canvas.At(x, y) == ColourOf(MENU_TEXT);
        EXPECT_EQ(0, marks) << "no tick beside a picture";
    }
}

TEST_F(IconMenuDraw, DisabledPicturesAreEmbossed)
{
    struct Case
    {
        const char* name;
        Look look;
        UINT state;
        std::vector<Probe> probes;
    };
    // The square's shape in the shadow colour at (6, 7) + (3, 4), over its
    // highlight copy one pixel right and down, on a face-coloured box.
    const std::vector<Probe> embossed = {{9, 11, SHADOW}, {14, 15, SHADOW}, {15, 16, HILITE}, {15, 12, HILITE},
                                         {10, 16, HILITE}, {6, 7, FACE},   {8, 11, FACE},   {4, 5, FACE}};
    // The probes in each case cover only the background, where the looks part: under the mouse the
    // classic item is highlighted from x 25 and leaves its left strip unpainted, while the flat
    // item shows no highlight at all.
    const Case cases[] = {
        {"classic", CLASSIC, ODS_GRAYED, {{26, 10, FACE}}},
        {"classic, under the mouse", CLASSIC, ODS_GRAYED | ODS_SELECTED, {{25, 10, HIGHLIGHT}, {4, 3, NOT_DRAWN}}},
        {"flat", FLAT, ODS_GRAYED, {{26, 10, MENU}}},
        {"flat, under the mouse", FLAT, ODS_GRAYED | ODS_SELECTED, {{26, 10, MENU}, {4, 3, FACE}}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        CPixelCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
        ASSERT_TRUE(canvas.IsReady());
        Draw(canvas, test.look, AT_PICTURE, test.state);
        // A picture drawn in the normal way would leave 30 red pixels here.
        EXPECT_EQ(0, CountColour(canvas, RED)) << "the picture's own colours are not shown";
        for (const Probe& probe : embossed)
            EXPECT_TRUE(PixelIs(canvas, probe.x, probe.y, ColourOf(probe.colour)));
        for (const Probe& probe : test.probes)
            EXPECT_TRUE(PixelIs(canvas, probe.x, probe.y, ColourOf(probe.colour)));
    }
}

// Draws each item disabled and checked, with and without the selected state, and wants the same
// pixels both times. Including the checked state makes sure that the box beside the text does not
// react to the mouse either.
TEST_F(IconMenuDraw, FlatDisabledItemUnderTheMouseLooksUnselected)
{
    for (int position = AT_PLAIN; position <= AT_RADIO; ++position)
    {
        SCOPED_TRACE("position " + std::to_string(position));
        CPixelCanvas plain(CANVAS_WIDTH, CANVAS_HEIGHT), hovered(CANVAS_WIDTH, CANVAS_HEIGHT);
        ASSERT_TRUE(plain.IsReady() && hovered.IsReady());
        Draw(plain, FLAT, position, ODS_GRAYED | ODS_CHECKED);
        Draw(hovered, FLAT, position, ODS_GRAYED | ODS_CHECKED | ODS_SELECTED);
        int differing = 0;
        for (int y = 0; y < CANVAS_HEIGHT; ++y)
            for (int x = 0; x < CANVAS_WIDTH; ++x)
                differing += plain.At(x, y) != hovered.At(x, y);
        EXPECT_EQ(0, differing);
        EXPECT_TRUE(PixelIs(plain, 3, 3, UNTOUCHED)) << "the off-screen copy covers only the item";
    }
}

// Lists colours that must turn up in the text area and colours that must not, which tells the text
// colour without depending on the shape of the glyphs.
struct TextColourCase
{
    const char* name;
    Look look;
    UINT state;
    std::vector<Colour> present;
    std::vector<Colour> absent;
};

TEST_F(IconMenuDraw, TextColours)
{
    // Disabled classic text is grey with a light copy, hence two colours to find. Under the mouse
    // it is drawn in the face colour on the highlight, and no grey may remain.
    const TextColourCase cases[] = {
        {"classic", CLASSIC, 0, {MENU_TEXT}, {GREY}},
        {"classic, selected", CLASSIC, ODS_SELECTED, {HIGHLIGHT_TEXT}, {MENU_TEXT}},
        {"classic, disabled", CLASSIC, ODS_GRAYED, {GREY, HILITE}, {MENU_TEXT}},
        {"classic, disabled under the mouse", CLASSIC, ODS_GRAYED | ODS_SELECTED, {FACE}, {GREY, MENU_TEXT}},
        {"flat", FLAT, 0, {MENU_TEXT}, {GREY}},
        {"flat, selected", FLAT, ODS_SELECTED, {MENU_TEXT}, {GREY}},
        {"flat, disabled", FLAT, ODS_GRAYED, {GREY}, {MENU_TEXT}},
    };
    for (const TextColourCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        CPixelCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
        ASSERT_TRUE(canvas.IsReady());
        Draw(canvas, test.look, AT_PLAIN, test.state);
        // Counting starts at x 28, one column before the text and well right of the box, so a box
        // frame or tick in the same colour is not mistaken for text. For a colour that must be
        // present, one exact match is enough.
        auto count = [&canvas](Colour colour) {
            int n = 0;
            for (int y = ITEM.top; y < ITEM.bottom; ++y)
                for (int x = TEXT_LEFT - 1; x < ITEM.right; ++x)
                    n += canvas.At(x, y) == ColourOf(colour);
            return n;
        };
        for (Colour colour : test.present)
            EXPECT_LT(0, count(colour)) << "text in " << HexColour(ColourOf(colour));
        for (Colour colour : test.absent)
            EXPECT_EQ(0, count(colour)) << "no text in " << HexColour(ColourOf(colour));
    }
}

// Sorts each ink pixel by column into label, shortcut or stray. The shortcut has to end at 134 -
// 16 = 118, so ink in the last 16 columns counts as stray, as does ink in the gap between the two
// texts.
TEST_F(IconMenuDraw, ShortcutEndsAnImageWidthBeforeTheRightEdge)
{
    CMenuFontScreen screen;
    const int label = screen.Width(L"田中"), shortcut = screen.Width(L"Ctrl+X");
    const int shortcutEnd = ITEM.right - W;
    for (Look look : {CLASSIC, FLAT})
    {
        SCOPED_TRACE(LookName(look));
        for (int position : {AT_SHORTCUT, AT_PLAIN})
        {
            CPixelCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
            ASSERT_TRUE(canvas.IsReady());
            Draw(canvas, look, position, 0);
            // The two looks paint the text area in different colours, and with the wrong one every
            // background pixel would count as ink.
            std::vector<POINT> ink = Ink(canvas, ColourOf(look == CLASSIC ? FACE : MENU));
            ASSERT_FALSE(ink.empty());
            int labelInk = 0, shortcutInk = 0, stray = 0;
            for (const POINT& point : ink)
            {
                if (point.x >= TEXT_LEFT && point.x < TEXT_LEFT + label)
                    ++labelInk;
                else if (position == AT_SHORTCUT && point.x >= shortcutEnd - shortcut && point.x < shortcutEnd)
                    ++shortcutInk;
                else
                    ++stray;
            }
            EXPECT_LT(0, labelInk) << "the label on the left";
            EXPECT_EQ(position == AT_SHORTCUT, shortcutInk > 0) << "the shortcut right-aligned";
            EXPECT_EQ(0, stray) << "no ink elsewhere";
        }
    }
}

// Draws and measures the same item before and after it becomes the bold one. More ink shows that
// the text is drawn bold, while the equal width shows that measuring keeps to the normal font.
TEST_F(IconMenuDraw, BoldItemIsDrawnBoldAndMeasuredInTheNormalFont)
{
    MEASUREITEMSTRUCT normal = {ODT_MENU, 0, ID_PLAIN, 0, 0,
                                reinterpret_cast<ULONG_PTR>(RecordAt(m_menu.m_hMenu, AT_PLAIN))};
    m_menu.MeasureItem(&normal);
    CPixelCanvas before(CANVAS_WIDTH, CANVAS_HEIGHT), after(CANVAS_WIDTH, CANVAS_HEIGHT);
    ASSERT_TRUE(before.IsReady() && after.IsReady());
    Draw(before, FLAT, AT_PLAIN, 0);

    m_menu.SetBoldItem(ID_PLAIN);
    Draw(after, FLAT, AT_PLAIN, 0);
    MEASUREITEMSTRUCT bold = normal;
    m_menu.MeasureItem(&bold);

    EXPECT_GT(Ink(after, ColourOf(MENU)).size(), Ink(before, ColourOf(MENU)).size());
    EXPECT_EQ(normal.itemWidth, bold.itemWidth);
}

// Sends self-made measure requests and compares them with sizes worked out from the menu font: the
// width of the text plus two image widths and one pixel, or 33 in all.
TEST(IconMenu, MeasuresItemsAndSeparators)
{
    CIconMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    ASSERT_TRUE(menu.AppendIconItemW(nullptr, 0, 0));
    ASSERT_TRUE(menu.AppendIconItemW(L"田中\tCtrl+X", 0, ID_PLAIN));
    // An empty text is not the same as a null one: this item is measured like a normal one with no
    // text, while the null text above makes a separator.
    ASSERT_TRUE(menu.AppendIconItemW(L"", 0, ID_SHORTCUT));
    CMenuFontScreen screen;
    struct Case
    {
        const char* name;
        int position;
        UINT width;
        UINT height;
    };
    // A separator asks for no width and half the menu height, so a system height of 20 gives 10.
    // The tab counts in the label's width as it is part of the measured string.
    const Case cases[] = {
        {"separator", 0, 0, static_cast<UINT>(GetSystemMetrics(SM_CYMENU) / 2)},
        {"label and shortcut", 1, static_cast<UINT>(screen.Width(L"田中\tCtrl+X") + 2 * W + 1),
         static_cast<UINT>(ItemHeight())},
        {"no text", 2, 2 * W + 1, static_cast<UINT>(ItemHeight())},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        MEASUREITEMSTRUCT measure = {ODT_MENU, 0, 0, 0, 0,
                                     reinterpret_cast<ULONG_PTR>(RecordAt(menu.m_hMenu, test.position))};
        menu.MeasureItem(&measure);
        EXPECT_EQ(test.width, measure.itemWidth);
        EXPECT_EQ(test.height, measure.itemHeight);
    }
    EXPECT_LE(19, ItemHeight()) << "never below the image height and its border";
}

// Moves each channel toward white by the given share and drops the fraction: 150 at 0.7 is 150 +
// 73.5, which becomes 223. A share below 0 or above 1 must return the colour unchanged instead of
// being cut to the nearest limit.
TEST(IconMenu, BlendTowardWhite)
{
    struct Case
    {
        double factor;
        COLORREF expected;
    };
    const COLORREF colour = RGB(48, 150, 250);
    const Case cases[] = {
        {0.7, RGB(192, 223, 253)}, {0.85, RGB(223, 239, 254)}, {1.0, RGB(255, 255, 255)},
        {0.0, colour},             {-0.5, colour},             {1.5, colour},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.factor);
        // The colours are compared as text so that a failure prints them in readable form.
        EXPECT_EQ(HexColour(test.expected), HexColour(CIconMenu::BlendTowardWhite(colour, test.factor)));
    }
    // (255 - 245) * 0.7 is exactly 7, giving 252. As 0.7 has no exact binary form, the product
    // could come out slightly below 7 and be cut to 6, which would give 251.
    EXPECT_EQ(HexColour(RGB(252, 252, 252)), HexColour(CIconMenu::BlendTowardWhite(RGB(245, 245, 245), 0.7)))
        << "a whole product is not truncated one below";
}

// The popups of the test resource:
// "玩家": 查看资料\tCtrl+I, separator, "更多" (甲, 乙乙乙\tF2), 加为好友 (grayed), "末" (丙)
// then the top-level item 帮助.
class IconMenuLoaded : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Popup 0 is the only one with items to test. The nested popup is at position 2 because
        // the separator takes position 1, so a change to the resource's order has to be followed
        // here.
        ASSERT_TRUE(m_menu.LoadMenu(IDR_ICON_MENU));
        m_pPopup = m_menu.GetSubMenu(0);
        ASSERT_NE(nullptr, m_pPopup);
        m_pNested = m_pPopup->GetSubMenu(2);
        ASSERT_NE(nullptr, m_pNested);
    }

    // Every position's item data is the record the menu keeps at that index.
    static void ExpectRecordsInPositionOrder(CIconMenu* menu)
    {
        // Writes a marker through the menu's own list, by index, and reads it back through the
        // item data that Windows holds for the position. If the two had slipped apart, the marker
        // would appear in another record. It then descends into the popups. All texts are
        // overwritten on the way, so it belongs at the end of a test.
        int count = GetMenuItemCount(menu->m_hMenu);
        for (int i = 0; i < count; ++i)
        {
            SCOPED_TRACE("position " + std::to_string(i));
            std::wstring marker = L"#" + std::to_wstring(i);
            ASSERT_TRUE(menu->SetItemTextW(static_cast<UINT>(i), marker.c_str(), MF_BYPOSITION));
            IconMenuItem* record = RecordAt(menu->m_hMenu, i);
            ASSERT_NE(nullptr, record);
            EXPECT_TRUE(marker == record->m_strText);
            if (CIconMenu* popup = menu->GetSubMenu(i))
                ExpectRecordsInPositionOrder(popup);
        }
        // The index equal to the count must be refused, which shows that no record was left over
        // after a removal.
        EXPECT_FALSE(menu->SetItemTextW(static_cast<UINT>(count), L"x", MF_BYPOSITION)) << "no record past the end";
    }

    CIconMenu m_menu;
    // Both popup pointers belong to m_menu, not to the fixture. They dangle once the menu is
    // destroyed, so tests fetch handles from them beforehand.
    CIconMenu* m_pPopup = nullptr;
    CIconMenu* m_pNested = nullptr;
};

// Walks the loaded menu position by position. The top level keeps plain string items, while the
// items of the popup must be owner-drawn, with matching flags in their records.
TEST_F(IconMenuLoaded, BuildsOwnerDrawnPopupsUnderStringItems)
{
    HMENU top = m_menu.m_hMenu;
    ASSERT_EQ(2, GetMenuItemCount(top));
    EXPECT_TRUE(StringAt(top, 0) == L"玩家");
    EXPECT_TRUE(StringAt(top, 1) == L"帮助");
    EXPECT_EQ(0u, TypeAt(top, 0) & MFT_OWNERDRAW);
    EXPECT_EQ(0u, TypeAt(top, 1) & MFT_OWNERDRAW);
    EXPECT_EQ(static_cast<UINT>(ID_ICON_HELP), GetMenuItemID(top, 1));
    EXPECT_EQ(GetSubMenu(top, 0), m_pPopup->m_hMenu);
    // A permanent map entry shows that the popup has a lasting object of its own, and not a
    // temporary one that MFC makes for a bare handle.
    EXPECT_EQ(m_pPopup, CMenu::FromHandlePermanent(GetSubMenu(top, 0))) << "the popup object is bound to its handle";

    // The item count doubles as a switch: -1 means that the record holds a command ID, any other
    // value that it holds the handle of a popup with that many items.
    struct Expected
    {
        const wchar_t* text;
        UINT id;
        UINT flags;
        int items;      // of its popup, -1: no popup
    };
    const Expected popup[] = {
        {L"查看资料", ID_ICON_VIEW, MF_OWNERDRAW, -1},
        {L"", 0, MF_SEPARATOR | MF_OWNERDRAW, -1},
        {L"更多", 0, MF_POPUP | MF_OWNERDRAW, 2},
        {L"加为好友", ID_ICON_FRIEND, MF_GRAYED | MF_OWNERDRAW, -1},
        {L"末", 0, MF_POPUP | MF_OWNERDRAW, 1},
    };
    HMENU handle = m_pPopup->m_hMenu;
    ASSERT_EQ(5, GetMenuItemCount(handle));
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE("position " + std::to_string(i));
        const IconMenuItem* record = RecordAt(handle, i);
        ASSERT_NE(nullptr, record);
        // Only the start of the text is compared, since loading may pad the label with spaces and
        // the shortcut follows after the tab.
        EXPECT_EQ(0u, record->m_strText.find(popup[i].text));
        EXPECT_EQ(popup[i].flags, record->m_nFlags);
        EXPECT_TRUE(TypeAt(handle, i) & MFT_OWNERDRAW);
        EXPECT_EQ(-1, record->m_nImageSource);
        HMENU sub = GetSubMenu(handle, i);
        if (popup[i].items < 0)
        {
            EXPECT_EQ(popup[i].id, record->m_nID);
            continue;
        }
        ASSERT_NE(nullptr, sub);
        // For an item that opens a popup the ID field carries the popup's menu handle, as it does
        // in the Win32 call that appends one.
        EXPECT_EQ(reinterpret_cast<UINT_PTR>(sub), record->m_nID);
        EXPECT_EQ(popup[i].items, GetMenuItemCount(sub));
        EXPECT_NE(nullptr, m_pPopup->GetSubMenu(i));
    }
    EXPECT_TRUE(GetMenuState(handle, ID_ICON_FRIEND, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(RecordAt(m_pNested->m_hMenu, 0)->m_strText == L"甲");
    EXPECT_TRUE(RecordAt(GetSubMenu(handle, 4), 0)->m_strText == L"丙");
}

// Shortcuts line up because labels that have one are padded with spaces. The expected width is
// that of the menu's widest label with one space after it, measured in the menu font.
TEST_F(IconMenuLoaded, AlignsShortcutsWithTheWidestLabel)
{
    CMenuFontScreen screen;
    struct Case
    {
        CIconMenu* menu;
        int position;
        const wchar_t* label;
        const wchar_t* shortcut;
        std::vector<const wchar_t*> labels;     // of the menu
    };
    const Case cases[] = {
        {m_pPopup, 0, L"查看资料", L"\tCtrl+I", {L"查看资料", L"", L"更多", L"加为好友", L"末"}},
        {m_pNested, 1, L"乙乙乙", L"\tF2", {L"甲", L"乙乙乙"}},
    };
    for (const Case& test : cases)
    {
        int widest = 0;
        for (const wchar_t* label : test.labels)
            widest = std::max(widest, screen.Width(std::wstring(label) + L" "));
        std::wstring text = RecordAt(test.menu->m_hMenu, test.position)->m_strText;
        SCOPED_TRACE(std::to_string(text.size()));
        size_t tab = text.find(L'\t');
        ASSERT_NE(std::wstring::npos, tab);
        EXPECT_TRUE(text.substr(tab) == test.shortcut);
        std::wstring padded = text.substr(0, tab), label = test.label;
        // At least one space is always needed, even for the widest label itself. This check also
        // keeps the substr calls below within the string.
        ASSERT_GT(padded.size(), label.size());
        EXPECT_TRUE(padded.substr(0, label.size()) == label);
        EXPECT_EQ(std::wstring::npos, padded.find_first_not_of(L' ', label.size())) << "padded with spaces";
        // The two checks together fix the number of spaces: with them the label reaches the common
        // width, and with one fewer it would fall short.
        EXPECT_GE(screen.Width(padded), widest);
        EXPECT_LT(screen.Width(padded.substr(0, padded.size() - 1)), widest) << "no more spaces than needed";
    }
    EXPECT_TRUE(RecordAt(m_pNested->m_hMenu, 0)->m_strText == L"甲") << "a label without shortcut stays";
}

TEST_F(IconMenuLoaded, DestroyMenuFreesThePopupsAndAllowsLoadingAgain)
{
    // The handles are copied first, because DestroyMenu deletes the popup objects and m_pPopup and
    // m_pNested can no longer be followed after it.
    HMENU top = m_menu.m_hMenu, popup = m_pPopup->m_hMenu, nested = m_pNested->m_hMenu;
    EXPECT_TRUE(m_menu.DestroyMenu());
    EXPECT_EQ(nullptr, m_menu.m_hMenu);
    for (HMENU handle : {top, popup, nested})
    {
        EXPECT_FALSE(IsMenu(handle));
        EXPECT_EQ(nullptr, CMenu::FromHandlePermanent(handle)) << "the popup objects are gone";
    }
    // With no menu left there is nothing to destroy, so a second call reports failure and does no
    // harm to the loading that follows.
    EXPECT_FALSE(m_menu.DestroyMenu());
    ASSERT_TRUE(m_menu.LoadMenu(IDR_ICON_MENU));
    // The popup is asked for anew, since the fixture's pointer still refers to the deleted one.
    EXPECT_EQ(5u, m_menu.GetSubMenu(0)->GetMenuItemCount());
}

// Covers loading by name, an ID without a resource, and a second load into an object that already
// holds a menu. A failed load must leave the object as it was, either empty or with its first
// menu.
TEST(IconMenu, LoadMenuByNameAndFailures)
{
    CIconMenu named;
    ASSERT_TRUE(named.LoadMenu("ICONMENU_NAMED"));
    ASSERT_NE(nullptr, named.GetSubMenu(0));
    EXPECT_TRUE(RecordAt(named.GetSubMenu(0)->m_hMenu, 0)->m_strText == L"丁");

    CIconMenu missing;
    EXPECT_FALSE(missing.LoadMenu(IDR_MISSING_MENU));
    EXPECT_EQ(nullptr, missing.m_hMenu);
    // 0x10000 + ID has the same low 16 bits as the ID itself, so this call fails for the missing
    // menu and the next one succeeds for the existing one.
    EXPECT_FALSE(missing.LoadMenu(0x10000 + IDR_MISSING_MENU)) << "only the low 16 bits name the resource";
    EXPECT_TRUE(missing.LoadMenu(0x10000 + IDR_ICON_MENU));

    HMENU held = named.m_hMenu;
    EXPECT_FALSE(named.LoadMenu(IDR_ICON_MENU)) << "an object holds one menu";
    EXPECT_EQ(held, named.m_hMenu);
    EXPECT_TRUE(IsMenu(held));
}

TEST(IconMenu, NarrowTextsAreInTheAnsiCodePage)
{
    // The byte strings below stand for the expected characters only under this code page, where
    // two bytes make one character. Elsewhere the test is skipped and not failed.
    if (GetACP() != 936)
        GTEST_SKIP() << "needs code page 936";
    CIconMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    ASSERT_TRUE(menu.AppendIconItem("\xB2\xE2\xCA\xD4", 0, ID_PLAIN));
    EXPECT_TRUE(RecordAt(menu.m_hMenu, 0)->m_strText == L"测试");
    ASSERT_TRUE(menu.SetItemText(ID_PLAIN, "\xD0\xC2", MF_BYCOMMAND));
    EXPECT_TRUE(RecordAt(menu.m_hMenu, 0)->m_strText == L"新");
}

TEST(IconMenu, AppendedItemsAndTheirFlags)
{
    struct Case
    {
        const char* name;
        const wchar_t* text;
        UINT flags;
        UINT_PTR id;
        UINT recordFlags;
        UINT type;
    };
    // The owner-draw flag is added to whatever is passed. A null text makes a separator, which
    // drops the grayed flag but keeps the by-position one.
    const Case cases[] = {
        {"plain", L"甲", 0, ID_PLAIN, MF_OWNERDRAW, MFT_OWNERDRAW},
        {"grayed", L"乙", MF_GRAYED, ID_SHORTCUT, MF_GRAYED | MF_OWNERDRAW, MFT_OWNERDRAW},
        {"separator", nullptr, MF_GRAYED, 0, MF_SEPARATOR | MF_OWNERDRAW, MFT_SEPARATOR | MFT_OWNERDRAW},
        {"separator keeping by position", nullptr, MF_BYPOSITION, 0, MF_BYPOSITION | MF_SEPARATOR | MF_OWNERDRAW,
         MFT_SEPARATOR | MFT_OWNERDRAW},
    };
    CIconMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    int position = 0;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(menu.AppendIconItemW(test.text, test.flags, test.id));
        const IconMenuItem* record = RecordAt(menu.m_hMenu, position);
        ASSERT_NE(nullptr, record);
        EXPECT_TRUE(record->m_strText == (test.text ? test.text : L""));
        EXPECT_EQ(test.id, record->m_nID);
        EXPECT_EQ(test.recordFlags, record->m_nFlags);
        // Other type bits that Windows may report are masked out, leaving the two that the table
        // states.
        EXPECT_EQ(test.type, TypeAt(menu.m_hMenu, position) & (MFT_SEPARATOR | MFT_OWNERDRAW));
        EXPECT_EQ(-1, record->m_nImageIndex);
        EXPECT_EQ(nullptr, record->m_pImageList);
        ++position;
    }
    EXPECT_TRUE(GetMenuState(menu.m_hMenu, ID_SHORTCUT, MF_BYCOMMAND) & MF_GRAYED);

    // Allocated with new because the menu takes the object over when its handle is appended; the
    // test must not delete it.
    CIconMenu* sub = new CIconMenu;
    ASSERT_TRUE(sub->CreatePopupMenu());
    // The handle is saved because sub is deleted together with the menu, and the last check needs
    // something to look up.
    HMENU subHandle = sub->m_hMenu;
    ASSERT_TRUE(menu.AppendIconItemW(L"子", MF_POPUP, reinterpret_cast<UINT_PTR>(subHandle)));
    EXPECT_EQ(sub, menu.GetSubMenu(position));
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(subHandle), RecordAt(menu.m_hMenu, position)->m_nID);
    menu.DestroyMenu();
    EXPECT_EQ(nullptr, CMenu::FromHandlePermanent(subHandle)) << "the appended popup is owned and deleted";
}

// Appends an item with a toolbar resource as its picture source and checks both the record and the
// pixels. An ID that the toolbar does not have still gets a picture, namely the first one.
TEST(IconMenu, PicturesFromAToolbarResource)
{
    struct Case
    {
        const char* name;
        UINT id;
        int imageIndex;
        COLORREF colour;
    };
    const Case cases[] = {
        {"first button", ID_TOOL_RED, 0, RED},
        {"after the separator", ID_TOOL_GREEN, 2, GREEN},
        {"not on the toolbar", ID_PLAIN, 0, RED},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        CTestIconMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        ASSERT_TRUE(menu.AppendIconItemW(L"工具", 0, test.id, IDR_ICON_TOOLBAR));
        const IconMenuItem* record = RecordAt(menu.m_hMenu, 0);
        // The source field tells three origins apart across these tests: the resource ID for a
        // toolbar, 0 for a list given by the caller, and -1 for no picture.
        EXPECT_EQ(IDR_ICON_TOOLBAR, record->m_nImageSource);
        EXPECT_EQ(test.imageIndex, record->m_nImageIndex);
        ASSERT_NE(nullptr, record->m_pImageList);
        EXPECT_EQ(3, record->m_pImageList->GetImageCount());

        CPixelCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
        ASSERT_TRUE(canvas.IsReady());
        canvas.Fill(UNTOUCHED);
        DRAWITEMSTRUCT item = {ODT_MENU, 0, test.id, ODA_DRAWENTIRE, 0, reinterpret_cast<HWND>(menu.m_hMenu),
                               canvas.Dc(), ITEM, reinterpret_cast<ULONG_PTR>(record)};
        menu.DrawFlatItem(item);
        POINT square = FindSquare(canvas, CANVAS_WIDTH, CANVAS_HEIGHT, test.colour);
        // The flat look puts pictures at (7, 7), so this holds only because the chosen image is
        // drawn from its own top-left corner.
        EXPECT_EQ(7, square.x);
        EXPECT_EQ(7, square.y);
        EXPECT_TRUE(PixelIs(canvas, 6, 7, ColourOf(FACE))) << "the grey of the button is transparent";
    }
    CIconMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // The ID names no toolbar picture. The item must still be appended, merely without an image.
    ASSERT_TRUE(menu.AppendIconItemW(L"无", 0, ID_PLAIN, IDR_MISSING_MENU));
    EXPECT_EQ(-1, RecordAt(menu.m_hMenu, 0)->m_nImageSource) << "no bitmap, no picture";
    EXPECT_EQ(-1, RecordAt(menu.m_hMenu, 0)->m_nImageIndex);
}

// Runs each insertion on a menu of its own and then checks the counts of all levels, so an item
// that landed in the wrong menu is noticed.
TEST_F(IconMenuLoaded, InsertsByPositionAndBeforeCommands)
{
    struct Case
    {
        const char* name;
        bool onTop;         // called on the top-level menu, else on popup 0
        UINT position;
        UINT flags;
        UINT_PTR id;
        BOOL result;
        bool inNested;      // where the item lands
        int at;
        UINT recordFlags;
    };
    // A position past the end, including -1, appends at index 5. A command is searched for down
    // through the popups, and the new item takes its place, pushing it back by one. The record
    // then has the by-position flag although the caller did not pass it.
    const Case cases[] = {
        {"at the front", false, 0, MF_BYPOSITION, 50, TRUE, false, 0, MF_BYPOSITION | MF_OWNERDRAW},
        {"at the end", false, static_cast<UINT>(-1), MF_BYPOSITION, 50, TRUE, false, 5, MF_BYPOSITION | MF_OWNERDRAW},
        {"past the end", false, 99, MF_BYPOSITION, 50, TRUE, false, 5, MF_BYPOSITION | MF_OWNERDRAW},
        {"a separator", false, 1, MF_BYPOSITION | MF_SEPARATOR, 0, TRUE, false, 1,
         MF_BYPOSITION | MF_SEPARATOR | MF_OWNERDRAW},
        {"before a command of a nested popup", true, ID_ICON_SECOND, MF_GRAYED, 50, TRUE, true, 1,
         MF_BYPOSITION | MF_GRAYED | MF_OWNERDRAW},
        {"before a command no menu holds", true, ID_NOWHERE, 0, 50, FALSE, false, -1, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        CIconMenu menu;
        ASSERT_TRUE(menu.LoadMenu(IDR_ICON_MENU));
        CIconMenu* popup = menu.GetSubMenu(0);
        CIconMenu* nested = popup->GetSubMenu(2);
        CIconMenu* target = test.onTop ? &menu : popup;
        EXPECT_EQ(test.result, target->InsertIconItemW(test.position, test.flags, test.id, L"新"));
        // The && binds tighter than the ?:, so the popup has 6 items only when the insertion
        // worked and did not go into the nested popup.
        EXPECT_EQ(test.result && !test.inNested ? 6 : 5, GetMenuItemCount(popup->m_hMenu));
        EXPECT_EQ(test.result && test.inNested ? 3 : 2, GetMenuItemCount(nested->m_hMenu));
        EXPECT_EQ(2, GetMenuItemCount(menu.m_hMenu));
        if (test.result)
        {
            const IconMenuItem* record = RecordAt((test.inNested ? nested : popup)->m_hMenu, test.at);
            ASSERT_NE(nullptr, record);
            EXPECT_EQ(test.id, record->m_nID);
            EXPECT_EQ(test.recordFlags, record->m_nFlags);
        }
        ExpectRecordsInPositionOrder(&menu);
    }
}

// The cases share one menu, as each successful one changes a different item. Text set this way is
// stored as given, without the padding that loading adds to labels.
TEST_F(IconMenuLoaded, SetItemTextByPositionAndByCommand)
{
    struct Case
    {
        const char* name;
        bool onTop;
        UINT item;
        UINT flags;
        BOOL result;
        bool inNested;
        int at;
    };
    const Case cases[] = {
        {"by position", false, 3, MF_BYPOSITION, TRUE, false, 3},
        {"by position at the count", false, 5, MF_BYPOSITION, FALSE, false, -1},
        {"by command in a nested popup", true, ID_ICON_SECOND, MF_BYCOMMAND, TRUE, true, 1},
        {"by a command no menu holds", true, ID_NOWHERE, MF_BYCOMMAND, FALSE, false, -1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        CIconMenu* target = test.onTop ? &m_menu : m_pPopup;
        EXPECT_EQ(test.result, target->SetItemTextW(test.item, L"改\tF9", test.flags));
        if (test.result)
        {
            EXPECT_TRUE(RecordAt((test.inNested ? m_pNested : m_pPopup)->m_hMenu, test.at)->m_strText == L"改\tF9");
        }
    }
    // Read after all cases have run, and compared only at its start because of the padding behind
    // the label.
    EXPECT_TRUE(RecordAt(m_pPopup->m_hMenu, 0)->m_strText.find(L"查看资料") == 0) << "others keep their text";
}

// Gives an item one picture out of a caller's list, then takes it away again. The same record
// pointer is used throughout, which relies on the item keeping its record when it changes.
TEST_F(IconMenuLoaded, SetItemIconCopiesOnePictureOrRemovesIt)
{
    CImageList source;
    // 20 x 18 differs from the usual picture size, so the size checks below show that it was taken
    // from the source list.
    MakePictures(source, 20, 18, {RED, BLUE});
    ASSERT_TRUE(m_menu.SetItemIconW(L"新名", ID_ICON_FIRST, &source, 1));
    IconMenuItem* record = RecordAt(m_pNested->m_hMenu, 0);
    ASSERT_NE(nullptr, record);
    EXPECT_TRUE(record->m_strText == L"新名");
    // The second source picture becomes index 0, because the item's own list holds just that one.
    EXPECT_EQ(0, record->m_nImageIndex);
    EXPECT_EQ(0, record->m_nImageSource);
    ASSERT_NE(nullptr, record->m_pImageList);
    EXPECT_NE(source.m_hImageList, record->m_pImageList->m_hImageList) << "a list of its own";
    EXPECT_EQ(1, record->m_pImageList->GetImageCount());
    int width = 0, height = 0;
    ImageList_GetIconSize(record->m_pImageList->m_hImageList, &width, &height);
    EXPECT_EQ(20, width);
    EXPECT_EQ(18, height);
    EXPECT_EQ(MF_OWNERDRAW, record->m_nFlags);
    EXPECT_TRUE(TypeAt(m_pNested->m_hMenu, 0) & MFT_OWNERDRAW);
    EXPECT_EQ(record, RecordAt(m_pNested->m_hMenu, 0)) << "the item keeps its record";

    CPixelCanvas canvas(20, 18);
    ASSERT_TRUE(canvas.IsReady());
    canvas.Fill(UNTOUCHED);
    // Drawn at the origin, the square starts at (3, 4). Blue shows that the second picture was
    // copied and not the first, and the untouched corner that its transparency came along.
    ImageList_Draw(record->m_pImageList->m_hImageList, 0, canvas.Dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_TRUE(PixelIs(canvas, 3, 4, BLUE)) << "the given image";
    EXPECT_TRUE(PixelIs(canvas, 0, 0, UNTOUCHED)) << "with its mask";

    // A null list takes the picture away, and the null text means that the text is left alone, so
    // each can be changed without the other.
    ASSERT_TRUE(m_menu.SetItemIconW(nullptr, ID_ICON_FIRST, nullptr, 0));
    EXPECT_TRUE(record->m_strText == L"新名") << "no text keeps the text";
    EXPECT_EQ(-1, record->m_nImageIndex);
    EXPECT_EQ(-1, record->m_nImageSource);
    EXPECT_EQ(nullptr, record->m_pImageList);

    EXPECT_FALSE(m_menu.SetItemIconW(L"x", ID_NOWHERE, &source, 0));
    ExpectRecordsInPositionOrder(&m_menu);
}

// Removes one item from a freshly loaded menu per case and then checks that the remaining records
// still match their positions. Removing an item in the middle would expose a list that had not
// closed the gap.
TEST_F(IconMenuLoaded, RemovesItemsWithTheirRecords)
{
    struct Case
    {
        const char* name;
        bool onTop;
        UINT item;
        UINT flags;
        BOOL result;
        int popupItems;
        int nestedItems;    // -1: the nested popup is gone
    };
    const Case cases[] = {
        {"a separator by position", false, 1, MF_BYPOSITION, TRUE, 4, 2},
        {"a plain item by position", false, 0, MF_BYPOSITION, TRUE, 4, 2},
        {"a popup by position", false, 2, MF_BYPOSITION, TRUE, 4, -1},
        {"by command in a nested popup", true, ID_ICON_SECOND, MF_BYCOMMAND, TRUE, 5, 1},
        {"by a command no popup holds", true, ID_NOWHERE, MF_BYCOMMAND, FALSE, 5, 2},
        {"by position past the end", false, 5, MF_BYPOSITION, FALSE, 5, 2},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        CIconMenu menu;
        ASSERT_TRUE(menu.LoadMenu(IDR_ICON_MENU));
        CIconMenu* popup = menu.GetSubMenu(0);
        // Kept as a bare handle, since the object for the nested popup is deleted when its item is
        // removed and only the handle can still be asked about.
        HMENU nested = GetSubMenu(popup->m_hMenu, 2);
        CIconMenu* target = test.onTop ? &menu : popup;
        EXPECT_EQ(test.result, target->RemoveItem(test.item, test.flags));
        EXPECT_EQ(test.popupItems, GetMenuItemCount(popup->m_hMenu));
        EXPECT_EQ(2, GetMenuItemCount(menu.m_hMenu));
        // The popup's item was removed, so its menu must be destroyed and its object gone. Asking
        // for a count makes sense only in the other cases.
        if (test.nestedItems < 0)
        {
            EXPECT_FALSE(IsMenu(nested));
            EXPECT_EQ(nullptr, CMenu::FromHandlePermanent(nested));
        }
        else
        {
            EXPECT_EQ(test.nestedItems, GetMenuItemCount(nested));
        }
        ExpectRecordsInPositionOrder(&menu);
    }
}

// An owner window of the layer: its default WM_MEASUREITEM and WM_DRAWITEM
// handling reach the CIconMenu bound to the menu.
TEST_F(IconMenuLoaded, OwnerWindowRoutesMeasuringAndDrawingToThePopup)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "icon menu owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr));
    // Once the menu is attached, the window's default handling has a menu in which to look for the
    // popup that a message concerns.
    ASSERT_TRUE(SetMenu(owner.m_hWnd, m_menu.m_hMenu));
    CMenuFontScreen screen;

    struct Case
    {
        const char* name;
        UINT itemID;
        const IconMenuItem* record;
    };
    // Windows identifies an item that opens a popup by the popup's handle in place of a command
    // ID, so the second case passes that handle cut to a UINT.
    const Case cases[] = {
        {"an item of a nested popup", ID_ICON_SECOND, RecordAt(m_pNested->m_hMenu, 1)},
        {"a popup item", static_cast<UINT>(reinterpret_cast<UINT_PTR>(m_pNested->m_hMenu)),
         RecordAt(m_pPopup->m_hMenu, 2)},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        MEASUREITEMSTRUCT measure = {ODT_MENU, 0, test.itemID, 0, 0, reinterpret_cast<ULONG_PTR>(test.record)};
        // TRUE means that the message was handled. A MEASUREITEMSTRUCT has no field for the menu,
        // unlike a DRAWITEMSTRUCT, whose hwndItem carries it.
        EXPECT_EQ(TRUE, owner.SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)));
        EXPECT_EQ(static_cast<UINT>(screen.Width(test.record->m_strText) + 2 * W + 1), measure.itemWidth);
        EXPECT_EQ(static_cast<UINT>(ItemHeight()), measure.itemHeight);
    }

    CPixelCanvas routed(CANVAS_WIDTH, CANVAS_HEIGHT), direct(CANVAS_WIDTH, CANVAS_HEIGHT);
    ASSERT_TRUE(routed.IsReady() && direct.IsReady());
    routed.Fill(UNTOUCHED);
    direct.Fill(UNTOUCHED);
    const IconMenuItem* record = RecordAt(m_pNested->m_hMenu, 0);
    DRAWITEMSTRUCT item = {ODT_MENU, 0, ID_ICON_FIRST, ODA_DRAWENTIRE, ODS_SELECTED,
                           reinterpret_cast<HWND>(m_pNested->m_hMenu), routed.Dc(), ITEM,
                           reinterpret_cast<ULONG_PTR>(record)};
    EXPECT_EQ(TRUE, owner.SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item)));
    // The same structure is used again with only the DC changed, so a difference between the
    // canvases can come only from the routing.
    item.hDC = direct.Dc();
    m_pNested->DrawItem(&item);
    int differing = 0, drawn = 0;
    for (int y = 0; y < CANVAS_HEIGHT; ++y)
        for (int x = 0; x < CANVAS_WIDTH; ++x)
        {
            differing += routed.At(x, y) != direct.At(x, y);
            drawn += routed.At(x, y) != UNTOUCHED;
        }
    EXPECT_EQ(0, differing);
    // Without this, two canvases on which nothing was drawn would count as equal.
    EXPECT_LT(0, drawn);

    SetMenu(owner.m_hWnd, nullptr);     // the window would destroy its menu
    owner.DestroyWindow();
}

// Drawing goes to memory in the target's own coordinates and reaches the target when the CMemoryDC
// is destroyed at the end of the inner block.
TEST(MemoryDC, DrawsOffScreenUntilItGoesAway)
{
    CPixelCanvas canvas(20, 20);
    ASSERT_TRUE(canvas.IsReady());
    canvas.Fill(RGB(255, 255, 255));
    CDC target;
    // The CDC only borrows the canvas's handle. Its destructor would delete a DC that is still
    // attached, so Detach has to come before the end of the test.
    target.Attach(canvas.Dc());
    // The area starts away from the origin, so a copy that ignored the offset would put its pixels
    // in the wrong place.
    const CRect area(5, 5, 15, 12);
    {
        CMemoryDC memory(&target, area);
        memory.FillSolidRect(area, RED);
        memory.FillSolidRect(CRect(7, 8, 9, 9), BLUE);
        EXPECT_TRUE(PixelIs(canvas, 5, 5, RGB(255, 255, 255))) << "nothing on the target yet";
    }
    struct Case
    {
        int x;
        int y;
        COLORREF expected;
    };
    // Right and bottom are exclusive: (14, 11) is the area's last pixel, while (15, 5) and (5, 12)
    // lie just outside and stay white. In the same way the blue patch covers only (7, 8) and (8,
    // 8).
    const Case cases[] = {{5, 5, RED},   {14, 11, RED},  {7, 8, BLUE},
                          {8, 8, BLUE},  {9, 8, RED},    {4, 5, RGB(255, 255, 255)},
                          {15, 5, RGB(255, 255, 255)},   {5, 12, RGB(255, 255, 255)}};
    for (const Case& test : cases)
        EXPECT_TRUE(PixelIs(canvas, test.x, test.y, test.expected));
    target.Detach();
}

// A target marked as printing gets no memory bitmap: the CMemoryDC takes over its handle, so
// drawing shows at once, while the object is still alive.
TEST(MemoryDC, PrintingTargetIsDrawnDirectly)
{
    CPixelCanvas canvas(10, 10);
    ASSERT_TRUE(canvas.IsReady());
    canvas.Fill(RGB(255, 255, 255));
    CDC printer;
    printer.Attach(canvas.Dc());
    printer.m_bPrinting = TRUE;
    {
        CMemoryDC memory(&printer, CRect(2, 2, 6, 6));
        EXPECT_EQ(canvas.Dc(), memory.m_hDC);
        EXPECT_TRUE(memory.IsPrinting());
        memory.FillSolidRect(CRect(2, 2, 4, 4), RED);
        EXPECT_TRUE(PixelIs(canvas, 2, 2, RED));
    }
    // The query returns 0 for a handle that is no longer a DC, so this and the drawing after it
    // show that the CMemoryDC did not delete the handle it had borrowed.
    EXPECT_NE(0, GetDeviceCaps(canvas.Dc(), BITSPIXEL)) << "the borrowed DC is left alone";
    printer.FillSolidRect(CRect(5, 5, 6, 6), BLUE);
    EXPECT_TRUE(PixelIs(canvas, 5, 5, BLUE));
    printer.Detach();
}
}
