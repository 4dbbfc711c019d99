// CFlatButton: its icons, bitmaps and cursor.
#include "FlatButton.h"

#include <cstring>
#include <vector>

namespace
{
const COLORREF BLACK = RGB(0, 0, 0);
const COLORREF WHITE = RGB(255, 255, 255);

// The type finds the module that holds the resource, imageType tells LoadImage what to make of it.
// Zero sizes without a default-size flag give the natural size, and without the shared flag the
// caller owns the handle and has to destroy it.
HANDLE LoadResourceImage(UINT id, LPCSTR type, UINT imageType)
{
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEA(id), type);
    return ::LoadImageA(module, MAKEINTRESOURCEA(id), imageType, 0, 0, 0);
}

// A non-black pixel (0xAARRGGBB) becomes the grey of its luminance; alpha stays.
DWORD GreyPixel(DWORD pixel)
{
    if ((pixel & 0xFFFFFF) == 0)
        return pixel;
    DWORD red = (pixel >> 16) & 0xFF;
    DWORD green = (pixel >> 8) & 0xFF;
    DWORD blue = pixel & 0xFF;
    // The weights add up to 1000, so the result never exceeds 255 and fits each channel. Pure red,
    // 0xFFFF0000, gives 299 * 255 / 1000 = 76 and becomes 0xFF4C4C4C.
    DWORD grey = (299 * red + 587 * green + 114 * blue) / 1000;
    return (pixel & 0xFF000000) | grey << 16 | grey << 8 | grey;
}

BITMAPINFO TopDown32(int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height means top row first. ReadPixels and MakeBitmap share this layout, and
    // 32-bit rows need no padding, so the pixels can be copied as one block.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// The bitmap's pixels as 0xAARRGGBB, top row first; empty when they cannot be read.
std::vector<DWORD> ReadPixels(HBITMAP bitmap, int width, int height)
{
    std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
    BITMAPINFO info = TopDown32(width, height);
    HDC screen = ::GetDC(nullptr);
    int rows = ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    // A partial read counts as a failure; callers test for the empty vector.
    if (rows != height)
        pixels.clear();
    return pixels;
}

HBITMAP MakeBitmap(const std::vector<DWORD>& pixels, int width, int height)
{
    BITMAPINFO info = TopDown32(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The section's memory holds width * height pixels, so the vector must have exactly that many,
    // as one from ReadPixels for the same size does.
    if (bitmap)
        std::memcpy(bits, pixels.data(), pixels.size() * sizeof(DWORD));
    return bitmap;
}
}

void CFlatButton::ReleaseImages()
{
    // Empties both kinds of slot, which is why icons and bitmaps are never set together. The
    // cleared handles also tell DrawItem that there is no image, and a second call finds nothing
    // to destroy.
    for (IconSlot& slot : m_icons)
    {
        if (slot.icon)
            ::DestroyIcon(slot.icon);
        slot = IconSlot();
    }
    for (BitmapSlot& slot : m_bitmaps)
    {
        slot.image.DeleteObject();
        slot.mask.DeleteObject();
        slot.width = slot.height = 0;
    }
}

BOOL CFlatButton::ReadIconSize(HICON icon, IconSlot& slot)
{
    ICONINFO info = {};
    if (!icon || !::GetIconInfo(icon, &info))
        return FALSE;
    // GetIconInfo hands out new copies of the icon's bitmaps, which would leak on every call if
    // they were not deleted here.
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    slot.icon = icon;
    // The hot spot of an icon is its centre, so doubling it gives the size: 16 becomes 32.
    slot.width = info.xHotspot * 2;
    slot.height = info.yHotspot * 2;
    return TRUE;
}

HICON CFlatButton::MakeGreyIcon(HICON icon)
{
    ICONINFO info = {};
    if (!::GetIconInfo(icon, &info))
        return nullptr;
    // These objects own the two bitmaps from GetIconInfo, so every return below frees them.
    CBitmap colour, mask;
    colour.Attach(info.hbmColor);
    mask.Attach(info.hbmMask);
    if (!colour.m_hObject)
        return ::CopyIcon(icon);        // a black and white icon has no colours to grey
    BITMAP size = {};
    if (!colour.GetBitmap(&size) || size.bmWidth <= 0 || size.bmHeight <= 0)
        return nullptr;
    std::vector<DWORD> pixels = ReadPixels(colour, size.bmWidth, size.bmHeight);
    if (pixels.empty())
        return nullptr;
    for (DWORD& pixel : pixels)
        pixel = GreyPixel(pixel);
    CBitmap grey;
    if (!grey.Attach(MakeBitmap(pixels, size.bmWidth, size.bmHeight)))
        return nullptr;
    // The original mask is used unchanged, so the grey icon keeps its outline. CreateIconIndirect
    // copies both bitmaps, and the local ones may go afterwards; the new icon belongs to the
    // caller.
    ICONINFO greyInfo = {TRUE, 0, 0, mask, grey};
    return ::CreateIconIndirect(&greyInfo);
}

DWORD CFlatButton::SetButtonIcon(UINT iconId, UINT awayIconId)
{
    HICON icon = static_cast<HICON>(LoadResourceImage(iconId, RT_GROUP_ICON, IMAGE_ICON));
    HICON away = nullptr;
    if (awayIconId)
    {
        away = static_cast<HICON>(LoadResourceImage(awayIconId, RT_GROUP_ICON, IMAGE_ICON));
        if (!away)
        {
            // The first icon has not been handed to the other overload yet, so it has to be
            // destroyed here. The previous images go as well, as after any other refusal.
            if (icon)
                ::DestroyIcon(icon);
            ReleaseImages();
            return RESULT_BAD_ICON;
        }
    }
    // A first icon that failed to load is passed on as null; the other overload refuses it and
    // destroys the second.
    return SetButtonIcon(icon, away);
}

DWORD CFlatButton::SetButtonIcon(HICON icon, HICON awayIcon)
{
    // The old images go before the new ones are checked: a refusal leaves the button without an
    // image, and an icon it already holds must not be passed in again.
    ReleaseImages();
    // GREY_ICON is only a marker, so it is replaced by null before anything could read or destroy
    // it as an icon.
    BOOL greyCopy = awayIcon == GREY_ICON;
    if (greyCopy)
        awayIcon = nullptr;
    if (!ReadIconSize(icon, m_icons[0]))
    {
        // Given to the button, the second icon is the button's to destroy.
        if (awayIcon)
            ::DestroyIcon(awayIcon);
        ReleaseImages();
        return RESULT_BAD_ICON;
    }
    if (greyCopy)
        awayIcon = MakeGreyIcon(icon);
    // Testing greyCopy too makes a failed grey copy, which is null, a refusal instead of silently
    // leaving out the second icon.
    if ((greyCopy || awayIcon) && !ReadIconSize(awayIcon, m_icons[1]))
    {
        ReleaseImages();
        return RESULT_BAD_ICON;
    }
    RepaintIf(TRUE);
    return RESULT_OK;
}

// The slot takes the bitmap (also when it cannot be read), blackens its
// transparent pixels and makes the mask, white where transparent, that
// draws it over any background.
BOOL CFlatButton::ReadBitmap(HBITMAP bitmap, COLORREF transparent, BitmapSlot& slot)
{
    if (!bitmap)
        return FALSE;
    // Attached before any check, so that ReleaseImages in the caller deletes the bitmap whichever
    // step below fails.
    slot.image.Attach(bitmap);
    BITMAP size = {};
    if (!::GetObjectA(bitmap, sizeof(size), &size) || size.bmWidth <= 0 || size.bmHeight <= 0)
        return FALSE;
    if (!slot.mask.CreateBitmap(size.bmWidth, size.bmHeight, 1, 1, nullptr))
        return FALSE;
    CDC imageDc, maskDc;
    if (!imageDc.CreateCompatibleDC(nullptr) || !maskDc.CreateCompatibleDC(nullptr))
        return FALSE;
    CBitmap* oldImage = imageDc.SelectObject(&slot.image);
    CBitmap* oldMask = maskDc.SelectObject(&slot.mask);
    if (!oldImage || !oldMask)
        return FALSE;

    // Colour to monochrome: the background colour turns white.
    imageDc.SetBkColor(transparent);
    maskDc.BitBlt(0, 0, size.bmWidth, size.bmHeight, &imageDc, 0, 0, SRCCOPY);
    // Monochrome to colour: white becomes the background colour (black here), black the text colour.
    imageDc.SetBkColor(BLACK);
    imageDc.SetTextColor(WHITE);
    // ANDing with black clears the transparent pixels, ANDing with white keeps the others.
    // PaintBitmap depends on this, because it merges the image in with OR.
    imageDc.BitBlt(0, 0, size.bmWidth, size.bmHeight, &maskDc, 0, 0, SRCAND);

    // Both bitmaps leave their contexts here, as a bitmap can be selected into only one at a time
    // and PaintBitmap will select them again.
    imageDc.SelectObject(oldImage);
    maskDc.SelectObject(oldMask);
    slot.width = static_cast<DWORD>(size.bmWidth);
    slot.height = static_cast<DWORD>(size.bmHeight);
    return TRUE;
}

DWORD CFlatButton::SetBitmaps(UINT bitmapId, COLORREF transparent, UINT awayBitmapId, COLORREF awayTransparent)
{
    HBITMAP bitmap = static_cast<HBITMAP>(LoadResourceImage(bitmapId, RT_BITMAP, IMAGE_BITMAP));
    HBITMAP away = nullptr;
    if (awayBitmapId)
    {
        away = static_cast<HBITMAP>(LoadResourceImage(awayBitmapId, RT_BITMAP, IMAGE_BITMAP));
        if (!away)
        {
            // Nothing owns the first bitmap until the other overload attaches it, so it is deleted
            // here.
            if (bitmap)
                ::DeleteObject(bitmap);
            ReleaseImages();
            return RESULT_BAD_BITMAP;
        }
    }
    return SetBitmaps(bitmap, transparent, away, awayTransparent);
}

DWORD CFlatButton::SetBitmaps(HBITMAP bitmap, COLORREF transparent, HBITMAP awayBitmap, COLORREF awayTransparent)
{
    ReleaseImages();
    // Both go to their slots first, so that a refusal releases both.
    BOOL read = ReadBitmap(bitmap, transparent, m_bitmaps[0]);
    BOOL awayRead = !awayBitmap || ReadBitmap(awayBitmap, awayTransparent, m_bitmaps[1]);
    if (!read || !awayRead)
    {
        ReleaseImages();
        return RESULT_BAD_BITMAP;
    }
    RepaintIf(TRUE);
    return RESULT_OK;
}

void CFlatButton::ReleaseCursor()
{
    if (m_cursor)
        ::DestroyCursor(m_cursor);
    m_cursor = nullptr;
}

DWORD CFlatButton::SetBtnCursor(UINT cursorId)
{
    // The new cursor is loaded before the old one is released, so an unreadable id keeps the
    // present cursor, unlike the images, which are lost on a refusal. An id of 0 passes with null
    // and only releases.
    HCURSOR cursor = nullptr;
    if (cursorId)
    {
        cursor = static_cast<HCURSOR>(LoadResourceImage(cursorId, RT_GROUP_CURSOR, IMAGE_CURSOR));
        if (!cursor)
            return RESULT_BAD_ICON;
    }
    ReleaseCursor();
    m_cursor = cursor;
    return RESULT_OK;
}
