/*
 * Gives tests a bitmap that GDI draws into through Dc() and that they read and write directly
 * through m_pixels. Set, Fill and At take or return a COLORREF, while the pixel methods use the
 * stored DWORD with its top byte. Callers keep coordinates within the constructor's width and
 * height.
 */
#pragma once
#include <WinTypes.h>

// A 32-bit top-down DIB section selected into a memory DC, its pixels readable.
class CPixelCanvas
{
public:
    CPixelCanvas(int width, int height) : m_width(width), m_height(height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        // A negative height puts row 0 at the top. Rows of 32-bit pixels need no padding, so y *
        // m_width + x finds a pixel.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_pixels), nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
    }
    ~CPixelCanvas()
    {
        Deselect();
        DeleteObject(m_bitmap);
    }
    CPixelCanvas(const CPixelCanvas&) = delete;
    CPixelCanvas& operator=(const CPixelCanvas&) = delete;

    bool IsReady() const { return m_dc && m_bitmap && m_pixels; }
    HDC Dc() const { return m_dc; }
    // Frees the bitmap of the canvas's DC, so that another DC can draw it.
    HBITMAP Deselect()
    {
        if (m_dc)
        {
            // The DC's first bitmap goes back in because a bitmap can be selected into only one DC
            // at a time. The canvas still owns the returned bitmap, and its pixels stay readable.
            SelectObject(m_dc, m_old);
            DeleteDC(m_dc);
            m_dc = nullptr;
        }
        return m_bitmap;
    }

    void Fill(COLORREF colour)
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                Set(x, y, colour);
    }
    void Set(int x, int y, COLORREF colour)
    {
        // GDI may hold drawing calls back in a batch; flushing makes them land before this write,
        // not over it.
        GdiFlush();
        // RGB(0x12, 0x34, 0x56) is 0x563412 as a COLORREF and is stored as 0x00123456, with alpha
        // 0.
        m_pixels[y * m_width + x] = GetRValue(colour) << 16 | GetGValue(colour) << 8 | GetBValue(colour);
    }
    COLORREF At(int x, int y) const
    {
        DWORD pixel = PixelAt(x, y);
        return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }
    // Whole pixels, 0xAARRGGBB, alpha included.
    void FillPixels(DWORD pixel)
    {
        GdiFlush();
        for (int i = 0; i < m_width * m_height; ++i)
            m_pixels[i] = pixel;
    }
    void SetPixel(int x, int y, DWORD pixel)
    {
        GdiFlush();
        m_pixels[y * m_width + x] = pixel;
    }
    DWORD PixelAt(int x, int y) const
    {
        GdiFlush();
        return m_pixels[y * m_width + x];
    }
    // Pixels of area whose colour (0xRRGGBB, alpha aside) is rgb.
    int CountColour(const RECT& area, DWORD rgb) const
    {
        // The right and bottom edges are exclusive. The top byte of rgb has to be 0, or no pixel
        // can match.
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                n += (PixelAt(x, y) & 0xFFFFFF) == rgb;
        return n;
    }
    // Pixels of area that are not exactly pixel.
    int CountOther(const RECT& area, DWORD pixel) const
    {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                n += PixelAt(x, y) != pixel;
        return n;
    }

private:
    int m_width;
    int m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    DWORD* m_pixels = nullptr;
};
