#pragma once
#include <PixelCanvas.h>

#include <afxwin.h>

#include <functional>

// What a window shows, read back from the window itself after it has painted.
inline void CaptureClient(HWND window, CPixelCanvas& canvas, int width, int height)
{
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HDC dc = ::GetDC(window);
    ::BitBlt(canvas.Dc(), 0, 0, width, height, dc, 0, 0, SRCCOPY);
    ::ReleaseDC(window, dc);
}

// A device-independent bitmap whose pixel (x, y) is colourAt(x, y).
inline HBITMAP MakePatternBitmap(int width, int height, const std::function<COLORREF(int, int)>& colourAt)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    DWORD* pixels = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels), nullptr, 0);
    if (!bitmap)
        return nullptr;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            COLORREF colour = colourAt(x, y);
            pixels[y * width + x] = GetRValue(colour) << 16 | GetGValue(colour) << 8 | GetBValue(colour);
        }
    return bitmap;
}

// Lets the thread's posted messages run, as the program's message loop would.
inline void PumpMessages()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

#include <gtest/gtest.h>

// EXPECT_TRUE(RectIs(expected, actual)) shows both rectangles when they differ.
inline ::testing::AssertionResult RectIs(const RECT& expected, const RECT& actual)
{
    if (::EqualRect(&expected, &actual))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.left << ", " << expected.top << ", "
                                         << expected.right << ", " << expected.bottom << "), actual (" << actual.left
                                         << ", " << actual.top << ", " << actual.right << ", " << actual.bottom << ")";
}

inline CRect ChildRect(HWND child)
{
    CRect rect;
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<LPPOINT>(&rect), 2);
    return rect;
}
