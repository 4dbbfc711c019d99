#pragma once
#include <WinTypes.h>

class CDC;

// Drawing on a raw device context. Every object a helper selects is put back
// before it returns.

// A solid one-pixel line from (x1, y) up to, not including, (x2, y).
void DrawHLine(HDC dc, COLORREF colour, int x1, int x2, int y);

// Copies the width x height area at (sx, sy) of source to (x, y) of dest,
// except where the source has the key colour: dest keeps those pixels. Leaves
// dest with a white background and black text colour.
void DrawTransparentBitmap(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                           COLORREF key);

// Repeats bitmap over rect with the pattern anchored at the DC's origin
// (logical 0, 0), so that areas tiled separately join seamlessly; fills rect
// with colour when there is no bitmap or it has no width.
void TileBitmap(HDC dc, const RECT* rect, HBITMAP bitmap, COLORREF colour);
// The same on a CDC; a null dc draws nothing.
void TileBitmap(CDC* dc, const RECT* rect, HBITMAP bitmap, COLORREF colour);
