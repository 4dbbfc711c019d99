/*
 * Decodes a GIF by letting OLE load it and draw it into a temporary 24-bit DIB section, whose
 * bytes are then copied into the picture. The data is first wrapped in a memory stream for the
 * loader, and the resulting picture object is released after rendering, whether that worked or
 * not.
 */
#include "GifCodec.h"

#include <ole2.h>
#include <olectl.h>

#include <cstring>

namespace
{

IStream* StreamOver(const BYTE* data, size_t size)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (memory == nullptr)
        return nullptr;
    void* target = GlobalLock(memory);
    std::memcpy(target, data, size);
    GlobalUnlock(memory);
    IStream* stream = nullptr;
    // TRUE hands the memory block to the stream, which frees it on its final Release. Only when no
    // stream was made is it still ours to free.
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream)))
    {
        GlobalFree(memory);
        return nullptr;
    }
    return stream;
}

IPicture* LoadPicture(const BYTE* data, size_t size)
{
    IStream* stream = StreamOver(data, size);
    if (stream == nullptr)
        return nullptr;
    IPicture* picture = nullptr;
    HRESULT hr =
        OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture, reinterpret_cast<void**>(&picture));
    stream->Release();
    return SUCCEEDED(hr) ? picture : nullptr;
}

// Takes the size in pixels from the bitmap itself, since the picture reports its own size in
// hundredths of a millimetre. The handle still belongs to the picture and must not be deleted.
bool PixelSize(IPicture* picture, LONG& width, LONG& height)
{
    SHORT kind = PICTYPE_NONE;
    OLE_HANDLE handle = 0;
    BITMAP info;
    if (FAILED(picture->get_Type(&kind)) || kind != PICTYPE_BITMAP || FAILED(picture->get_Handle(&handle)) ||
        GetObject(reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle)), sizeof(info), &info) == 0)
    {
        return false;
    }
    width = info.bmWidth;
    height = info.bmHeight;
    return true;
}

// The picture keeps its bitmap selected into a DC of its own, so it is
// rendered into a DIB section of ours rather than read back.
bool RenderPicture(IPicture* picture, ImagePixels& out)
{
    LONG width = 0, height = 0;
    OLE_XSIZE_HIMETRIC hmWidth = 0;
    OLE_YSIZE_HIMETRIC hmHeight = 0;
    if (!PixelSize(picture, width, height) || FAILED(picture->get_Width(&hmWidth)) ||
        FAILED(picture->get_Height(&hmHeight)) || !out.Allocate(width, height, false))
    {
        return false;
    }
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 24;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (target == nullptr)
        return false;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    // The source rectangle is in HIMETRIC units with its origin at the bottom, so it starts at
    // hmHeight and runs by -hmHeight to come out upright. At 96 dots per inch, 96 pixels are 2540
    // units.
    bool ok = SUCCEEDED(picture->Render(dc, 0, 0, width, height, 0, hmHeight, hmWidth, -hmHeight, nullptr));
    // GDI may batch drawing calls; flushing makes sure the pixels are in bits before they are
    // read.
    GdiFlush();
    if (ok)
        std::memcpy(out.bits.data(), bits, out.bits.size());
    // A bitmap cannot be deleted while selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
    return ok;
}

} // namespace

bool IsGif(const BYTE* data, size_t size)
{
    // The version characters after GIF8 are not compared, so both 87a and 89a pass.
    return size >= 6 && std::memcmp(data, "GIF8", 4) == 0;
}

bool DecodeGif(const BYTE* data, size_t size, ImagePixels& out)
{
    if (!IsGif(data, size))
        return false;
    IPicture* picture = LoadPicture(data, size);
    if (picture == nullptr)
        return false;
    bool ok = RenderPicture(picture, out);
    picture->Release();
    if (!ok)
        out.Clear();
    return ok;
}
