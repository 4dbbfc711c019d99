/*
 * Checks the line, transparent copy and tiling helpers by drawing on small canvases and comparing
 * pixels with colours worked out separately in the test. The source patterns build the coordinates
 * into the colour, so a copy shifted by one pixel is noticed. Most tests compare the whole canvas,
 * which also catches drawing outside the wanted area. Each canvas is checked with IsReady before
 * anything is drawn on it.
 */
#include "DrawHelpers.h"

#include <PixelAssertions.h>

#include <afxwin.h>

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>

namespace
{
const COLORREF WHITE = RGB(255, 255, 255);
const COLORREF RED = RGB(255, 0, 0);
const COLORREF KEY = RGB(255, 0, 255);


// The drawn range is inclusive and runs from left to right, whichever way the line itself goes.
struct LineCase
{
    const char* name;
    int x1;
    int x2;
    int firstDrawn;
    int lastDrawn;
};

TEST(DrawHelpers, HorizontalLineIncludesItsStartAndExcludesItsEnd)
{
    // Going from 7 to 2 colours the pixels 3 to 7: the start at 7 is drawn and the end at 2 is
    // not, so swapping the ends moves the line by one pixel.
    const LineCase cases[] = {
        {"left to right", 2, 7, 2, 6},
        {"right to left", 7, 2, 3, 7},
        {"one pixel", 4, 5, 4, 4},
    };
    for (const LineCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        CPixelCanvas canvas(10, 5);
        ASSERT_TRUE(canvas.IsReady());
        canvas.Fill(WHITE);
        DrawHLine(canvas.Dc(), RED, test.x1, test.x2, 3);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 10; ++x)
            {
                bool drawn = y == 3 && x >= test.firstDrawn && x <= test.lastDrawn;
                EXPECT_TRUE(PixelIs(canvas, x, y, drawn ? RED : WHITE));
            }
    }
}

// The same handle before and after means that DrawHLine selected the caller's pen again.
TEST(DrawHelpers, HorizontalLinePutsThePenBack)
{
    CPixelCanvas canvas(4, 4);
    ASSERT_TRUE(canvas.IsReady());
    HGDIOBJ before = GetCurrentObject(canvas.Dc(), OBJ_PEN);
    DrawHLine(canvas.Dc(), RED, 0, 3, 1);
    EXPECT_EQ(before, GetCurrentObject(canvas.Dc(), OBJ_PEN));
}

COLORREF DestinationColour(int x, int y)
{
    return RGB(10 + x, 20 + y, 30);
}

// Every third source pixel has the key colour.
COLORREF SourceColour(int x, int y)
{
    // (1, 2) adds up to 3 and is a key pixel; (1, 1) gives RGB(101, 151, 200).
    return (x + y) % 3 == 0 ? KEY : RGB(100 + x, 150 + y, 200);
}

TEST(DrawHelpers, TransparentBitmapKeepsTheDestinationUnderKeyPixels)
{
    const int SIZE = 12;
    CPixelCanvas dest(SIZE, SIZE);
    CPixelCanvas source(SIZE, SIZE);
    ASSERT_TRUE(dest.IsReady() && source.IsReady());
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x)
        {
            dest.Set(x, y, DestinationColour(x, y));
            source.Set(x, y, SourceColour(x, y));
        }
    // GDI uses the text and background colours when it converts between monochrome and colour
    // bitmaps. Starting with red ones shows that the result doesn't depend on what the caller had
    // set.
    SetBkColor(dest.Dc(), RED);
    SetTextColor(dest.Dc(), RED);

    // Offsets and sizes all differ between x and y, so that mixed-up arguments change the picture.
    const int X = 3, Y = 2, WIDTH = 6, HEIGHT = 5, SX = 1, SY = 4;
    DrawTransparentBitmap(dest.Dc(), X, Y, WIDTH, HEIGHT, source.Dc(), SX, SY, KEY);

    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x)
        {
            bool inside = x >= X && x < X + WIDTH && y >= Y && y < Y + HEIGHT;
            // Canvas (3, 2) takes source (1, 4), which is RGB(101, 154, 200); canvas (4, 2) falls
            // on source (2, 4), a key pixel, and keeps its colour. Pixels outside count as key
            // pixels, since they must stay too.
            COLORREF sourcePixel = inside ? SourceColour(x - X + SX, y - Y + SY) : KEY;
            COLORREF expected = sourcePixel == KEY ? DestinationColour(x, y) : sourcePixel;
            EXPECT_TRUE(PixelIs(dest, x, y, expected));
        }
    // The call leaves white and black behind, not the red set above.
    EXPECT_EQ(WHITE, GetBkColor(dest.Dc()));
    EXPECT_EQ(RGB(0, 0, 0), GetTextColor(dest.Dc()));
}

COLORREF TileColour(int x, int y)
{
    return RGB(40 * x + 10, 60 * y + 20, 90);
}

void PaintTile(CPixelCanvas& tile)
{
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            tile.Set(x, y, TileColour(x, y));
}

// The % operator keeps the sign of the value: -4 % 3 is -1, which the addition turns into 2. The
// divisor must be positive.
int FloorMod(int value, int divisor)
{
    return ((value % divisor) + divisor) % divisor;
}

struct TileCase
{
    const char* name;
    RECT rect;  // in logical coordinates
    POINT origin;  // where logical (0, 0) is on the canvas
};

// Tiles a 3 x 2 bitmap of distinct colours into the case's rect on a 16 x 12
// canvas: every pixel takes the bitmap pixel at its logical position modulo
// the bitmap's size.
void ExpectTiledFromTheOrigin(const TileCase& test)
{
    CPixelCanvas tile(3, 2);
    ASSERT_TRUE(tile.IsReady());
    PaintTile(tile);
    // GDI allows a bitmap in only one device context at a time, so it is taken out of the tile's
    // own before TileBitmap gets it.
    HBITMAP bitmap = tile.Deselect();

    CPixelCanvas canvas(16, 12);
    ASSERT_TRUE(canvas.IsReady());
    canvas.Fill(WHITE);
    SetViewportOrgEx(canvas.Dc(), test.origin.x, test.origin.y, nullptr);
    TileBitmap(canvas.Dc(), &test.rect, bitmap, RED);

    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // With the origin at (10, 7), canvas (6, 4) is logical (-4, -3) and takes the tile
            // pixel (2, 1).
            int logicalX = x - test.origin.x;
            int logicalY = y - test.origin.y;
            bool inside = logicalX >= test.rect.left && logicalX < test.rect.right && logicalY >= test.rect.top &&
                          logicalY < test.rect.bottom;
            COLORREF expected = inside ? TileColour(FloorMod(logicalX, 3), FloorMod(logicalY, 2)) : WHITE;
            EXPECT_TRUE(PixelIs(canvas, x, y, expected));
        }
}

TEST(DrawHelpers, TilesAreAnchoredAtTheOrigin)
{
    const TileCase cases[] = {
        {"inside the canvas", {4, 3, 14, 10}, {0, 0}},
        {"narrower than one tile", {4, 3, 5, 4}, {0, 0}},
        {"starting on a tile edge", {3, 2, 11, 9}, {0, 0}},
        {"reaching past the canvas", {5, 1, 40, 30}, {0, 0}},
        {"negative corner", {-4, -3, 5, 4}, {10, 7}},
        {"negative rect", {-7, -5, -1, -1}, {10, 7}},
    };
    for (const TileCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        ExpectTiledFromTheOrigin(test);
    }
}

// The expected pixel is written out by hand, without FloorMod: 4 modulo 3 and 3 modulo 2 are both
// 1. Tiling that began at the rect's corner would put TileColour(0, 0) there.
TEST(DrawHelpers, TileCornerTakesTheBitmapPixelUnderIt)
{
    CPixelCanvas tile(3, 2);
    ASSERT_TRUE(tile.IsReady());
    PaintTile(tile);
    HBITMAP bitmap = tile.Deselect();
    CPixelCanvas canvas(8, 8);
    ASSERT_TRUE(canvas.IsReady());
    const RECT rect = {4, 3, 8, 8};
    TileBitmap(canvas.Dc(), &rect, bitmap, RED);
    EXPECT_TRUE(PixelIs(canvas, 4, 3, TileColour(1, 1)));
}

TEST(DrawHelpers, TileWithoutBitmapFillsWithTheColour)
{
    CPixelCanvas canvas(8, 8);
    ASSERT_TRUE(canvas.IsReady());
    canvas.Fill(WHITE);
    const RECT rect = {2, 1, 6, 5};
    TileBitmap(canvas.Dc(), &rect, nullptr, RED);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            bool inside = x >= 2 && x < 6 && y >= 1 && y < 5;
            EXPECT_TRUE(PixelIs(canvas, x, y, inside ? RED : WHITE));
        }
}

TEST(DrawHelpers, TileThroughACdcDrawsOnItsDcAndANullOneDrawsNothing)
{
    CPixelCanvas canvas(4, 4);
    ASSERT_TRUE(canvas.IsReady());
    canvas.Fill(WHITE);
    const RECT rect = {1, 1, 3, 3};
    // The cast picks the CDC overload, as a bare nullptr would fit a plain HDC as well.
    TileBitmap(static_cast<CDC*>(nullptr), &rect, nullptr, RED);
    EXPECT_TRUE(PixelIs(canvas, 1, 1, WHITE));
    CDC dc;
    dc.Attach(canvas.Dc());
    TileBitmap(&dc, &rect, nullptr, RED);
    // Needed before dc goes out of scope, because the CDC destructor deletes a device context
    // still attached to it, and this one belongs to the canvas.
    dc.Detach();
    EXPECT_TRUE(PixelIs(canvas, 1, 1, RED));
    EXPECT_TRUE(PixelIs(canvas, 3, 3, WHITE));
}
}
