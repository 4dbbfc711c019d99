/*
 * Draws lines, masked bitmaps and tiled backgrounds with plain GDI calls. Small guard classes own
 * pens, brushes, bitmaps and memory DCs and undo selections, so early returns clean up as well.
 * Their declaration order matters: locals are destroyed in reverse, so a guard declared after its
 * object deselects it before it is deleted. TileBitmap chooses between bitmap and plain colour,
 * TileFromOrigin works out where the pattern starts, and TileArea does the copying.
 */
#include "DrawHelpers.h"

#include <afxwin.h>

namespace
{
const COLORREF BLACK = RGB(0, 0, 0);
const COLORREF WHITE = RGB(255, 255, 255);

// Selects an object into a device context for the guard's scope.
class CSelectGuard
{
public:
    CSelectGuard(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(SelectObject(dc, object)) {}
    ~CSelectGuard()
    {
        if (m_old)
            SelectObject(m_dc, m_old);
    }
    CSelectGuard(const CSelectGuard&) = delete;
    CSelectGuard& operator=(const CSelectGuard&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_old;
};

// Owns a pen, brush or bitmap.
class CGdiHandle
{
public:
    explicit CGdiHandle(HGDIOBJ object) : m_object(object) {}
    ~CGdiHandle()
    {
        if (m_object)
            DeleteObject(m_object);
    }
    CGdiHandle(const CGdiHandle&) = delete;
    CGdiHandle& operator=(const CGdiHandle&) = delete;
    HGDIOBJ Get() const { return m_object; }

private:
    HGDIOBJ m_object;
};

// Owns a memory device context.
class CMemoryDc
{
public:
    explicit CMemoryDc(HDC compatible) : m_dc(CreateCompatibleDC(compatible)) {}
    ~CMemoryDc()
    {
        if (m_dc)
            DeleteDC(m_dc);
    }
    CMemoryDc(const CMemoryDc&) = delete;
    CMemoryDc& operator=(const CMemoryDc&) = delete;
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
};

int FloorMod(int value, int divisor)
{
    // A C++ remainder takes the sign of value: -5 % 16 is -5, which becomes 11 here. divisor must
    // be above 0.
    int remainder = value % divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}

int Smaller(int a, int b)
{
    return a < b ? a : b;
}

void FillColour(HDC dc, const RECT* rect, COLORREF colour)
{
    CGdiHandle brush(CreateSolidBrush(colour));
    if (brush.Get())
        FillRect(dc, rect, static_cast<HBRUSH>(brush.Get()));
}

// Covers the area from its top-left corner with tiles of tileWidth x tileHeight
// taken from (sourceX, sourceY) of tiles, the last ones cut to the area.
void TileArea(HDC dc, const RECT& area, HDC tiles, int sourceX, int sourceY, int tileWidth, int tileHeight)
{
    for (int y = area.top; y < area.bottom; y += tileHeight)
    {
        for (int x = area.left; x < area.right; x += tileWidth)
            BitBlt(dc, x, y, Smaller(tileWidth, area.right - x), Smaller(tileHeight, area.bottom - y), tiles,
                   sourceX, sourceY, SRCCOPY);
    }
}

void TileFromOrigin(HDC dc, const RECT& rect, HDC tiles, int width, int height)
{
    // The first column and row may start inside a tile. With rect.left 20 and width 16, offsetX is
    // 4, the first strip is 12 wide and whole tiles begin at innerLeft 32. A rect narrower than
    // that strip leaves firstRow and inner empty, and TileArea draws nothing for them.
    int offsetX = FloorMod(rect.left, width);
    int offsetY = FloorMod(rect.top, height);
    int innerLeft = rect.left + width - offsetX;
    int innerTop = rect.top + height - offsetY;
    int firstWidth = width - offsetX;
    int firstHeight = height - offsetY;
    const RECT corner = {rect.left, rect.top, Smaller(innerLeft, rect.right), Smaller(innerTop, rect.bottom)};
    const RECT firstColumn = {rect.left, innerTop, corner.right, rect.bottom};
    const RECT firstRow = {innerLeft, rect.top, rect.right, corner.bottom};
    const RECT inner = {innerLeft, innerTop, rect.right, rect.bottom};
    TileArea(dc, corner, tiles, offsetX, offsetY, firstWidth, firstHeight);
    TileArea(dc, firstColumn, tiles, offsetX, 0, firstWidth, height);
    TileArea(dc, firstRow, tiles, 0, offsetY, width, firstHeight);
    TileArea(dc, inner, tiles, 0, 0, width, height);
}
}

void DrawHLine(HDC dc, COLORREF colour, int x1, int x2, int y)
{
    CGdiHandle pen(CreatePen(PS_SOLID, 1, colour));
    if (!pen.Get())
        return;
    CSelectGuard select(dc, pen.Get());
    MoveToEx(dc, x1, y, nullptr);
    LineTo(dc, x2, y);
}

void DrawTransparentBitmap(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                           COLORREF key)
{
    if (width <= 0 || height <= 0)
        return;
    // Made compatible with dest rather than with colourDc, because a new memory DC holds a 1 x 1
    // monochrome bitmap and would yield a monochrome one.
    CGdiHandle colourBitmap(CreateCompatibleBitmap(dest, width, height));
    CGdiHandle maskBitmap(CreateBitmap(width, height, 1, 1, nullptr));
    CMemoryDc colourDc(dest);
    CMemoryDc maskDc(dest);
    if (!colourBitmap.Get() || !maskBitmap.Get() || !colourDc.Get() || !maskDc.Get())
        return;
    CSelectGuard selectColour(colourDc.Get(), colourBitmap.Get());
    CSelectGuard selectMask(maskDc.Get(), maskBitmap.Get());
    BitBlt(colourDc.Get(), 0, 0, width, height, source, sx, sy, SRCCOPY);

    // Colour to monochrome: pixels of the background colour turn white.
    SetBkColor(colourDc.Get(), key);
    BitBlt(maskDc.Get(), 0, 0, width, height, colourDc.Get(), 0, 0, SRCCOPY);

    // Monochrome to colour: white becomes the background, black the text colour.
    SetBkColor(colourDc.Get(), BLACK);
    SetTextColor(colourDc.Get(), WHITE);
    // Key pixels become black here and the others keep their colour.
    BitBlt(colourDc.Get(), 0, 0, width, height, maskDc.Get(), 0, 0, SRCAND);

    SetBkColor(dest, WHITE);
    SetTextColor(dest, BLACK);
    // The mask blackens dest where the picture goes, and the OR then adds the picture. A red
    // source pixel gives dest AND 0 = 0, then 0 OR red = red; a key pixel gives dest AND white =
    // dest, then dest OR black = dest.
    BitBlt(dest, x, y, width, height, maskDc.Get(), 0, 0, SRCAND);
    BitBlt(dest, x, y, width, height, colourDc.Get(), 0, 0, SRCPAINT);
}

void TileBitmap(HDC dc, const RECT* rect, HBITMAP bitmap, COLORREF colour)
{
    if (!rect)
        return;
    BITMAP info = {};
    // GetObject returns 0 for a handle that is no bitmap. The size test also keeps zero out of
    // FloorMod's division and TileArea's loop steps, which would otherwise never advance.
    if (!bitmap || !GetObject(bitmap, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight <= 0)
    {
        FillColour(dc, rect, colour);
        return;
    }
    CMemoryDc tiles(dc);
    if (!tiles.Get())
        return;
    // GDI lets a bitmap be selected into one DC at a time, so bitmap must not be selected
    // elsewhere during the call.
    CSelectGuard select(tiles.Get(), bitmap);
    TileFromOrigin(dc, *rect, tiles.Get(), info.bmWidth, info.bmHeight);
}

void TileBitmap(CDC* dc, const RECT* rect, HBITMAP bitmap, COLORREF colour)
{
    if (dc)
        TileBitmap(dc->GetSafeHdc(), rect, bitmap, colour);
}
