/*
 * Holds one picture as bottom-up BGR rows with an optional alpha plane, and moves it between that
 * form and encoded image bytes, GDI bitmaps and device contexts. Every way of filling it calls
 * Destroy first, so the earlier picture is gone even when the new one fails to arrive. Decoding
 * picks a codec by format number and records that number only after success. Encoding builds the
 * bytes in memory, and Save writes them to disk as a last step. Running out of memory while
 * decoding, creating or encoding becomes a false result.
 */
#include "CxImage.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "BmpCodec.h"
#include "GifCodec.h"
#include "IcoCodec.h"
#include "JpegCodec.h"
#include "PngCodec.h"
#include "TgaCodec.h"

namespace
{

// The icon test checks a few small numbers rather than a signature, so it runs after the formats
// that have one. Unrecognised data comes back as TGA, which leaves DecodeTga to accept or refuse
// it.
DWORD DetectFormat(const BYTE* data, size_t size)
{
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return CXIMAGE_FORMAT_BMP;
    if (IsJpeg(data, size))
        return CXIMAGE_FORMAT_JPG;
    if (IsPng(data, size))
        return CXIMAGE_FORMAT_PNG;
    if (IsGif(data, size))
        return CXIMAGE_FORMAT_GIF;
    if (IsIco(data, size))
        return CXIMAGE_FORMAT_ICO;
    // TGA has no signature: it is what is left.
    return CXIMAGE_FORMAT_TGA;
}

// The positive height tells GDI that the first row in memory is the bottom one. GDI also expects
// each row padded to a multiple of four bytes: a width of 3 takes 12 bytes, not 9. Pixels passed
// with this header must have that layout.
BITMAPINFO Bgr24Format(DWORD width, DWORD height)
{
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = static_cast<LONG>(width);
    format.bmiHeader.biHeight = static_cast<LONG>(height);
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 24;
    format.bmiHeader.biCompression = BI_RGB;
    return format;
}

bool WriteWholeFile(const char* path, const std::vector<BYTE>& bytes)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != bytes.size())
    {
        // The handle was opened without sharing, so it has to be closed before the file can be
        // deleted. No partial file stays behind, but neither does an older file at this path,
        // because CREATE_ALWAYS had already emptied it.
        DeleteFileA(path);
        return false;
    }
    return true;
}

} // namespace

bool CxImage::Decode(const BYTE* buffer, DWORD size, DWORD type)
{
    // This releases the pixels, so buffer must not point into this same image.
    Destroy();
    if (buffer == nullptr || size == 0)
        return false;
    if (type == CXIMAGE_FORMAT_UNKNOWN)
        type = DetectFormat(buffer, size);
    bool ok = false;
    try
    {
        ok = DecodeAs(buffer, size, type);
    }
    catch (const std::bad_alloc&)
    {
        ok = false;
    }
    if (!ok)
    {
        // A codec can fail after it has stored some rows; none of them may remain visible.
        Destroy();
        return false;
    }
    m_nType = type;
    return true;
}

bool CxImage::DecodeAs(const BYTE* buffer, DWORD size, DWORD type)
{
    switch (type)
    {
    case CXIMAGE_FORMAT_BMP:
        return DecodeBmp(buffer, size, m_pixels);
    case CXIMAGE_FORMAT_JPG:
        return DecodeJpeg(buffer, size, m_pixels);
    case CXIMAGE_FORMAT_PNG:
        return DecodePng(buffer, size, m_pixels);
    case CXIMAGE_FORMAT_GIF:
        return DecodeGif(buffer, size, m_pixels);
    case CXIMAGE_FORMAT_ICO:
        return DecodeIco(buffer, size, m_pixels);
    case CXIMAGE_FORMAT_TGA:
        return DecodeTga(buffer, size, m_pixels);
    default:
        return false;
    }
}

bool CxImage::Create(DWORD width, DWORD height)
{
    Destroy();
    try
    {
        return m_pixels.Allocate(width, height, false);
    }
    catch (const std::bad_alloc&)
    {
        Destroy();
        return false;
    }
}

void CxImage::Destroy()
{
    m_pixels.Clear();
    // Clearing a vector keeps its capacity, so shrink_to_fit asks for the memory itself to be
    // given back.
    m_pixels.bits.shrink_to_fit();
    m_pixels.alpha.shrink_to_fit();
    m_nType = CXIMAGE_FORMAT_UNKNOWN;
}

BYTE* CxImage::GetBits(DWORD row)
{
    return row < m_pixels.height ? m_pixels.Row(row) : nullptr;
}

// Gives null when there is no alpha plane or the position lies outside the picture. As with
// GetBits, y counts from the bottom row.
BYTE* CxImage::AlphaGetPointer(long x, long y)
{
    if (!AlphaIsValid() || x < 0 || y < 0 || static_cast<DWORD>(x) >= m_pixels.width ||
        static_cast<DWORD>(y) >= m_pixels.height)
    {
        return nullptr;
    }
    return m_pixels.AlphaRow(y) + x;
}

bool CxImage::AlphaCreate()
{
    if (!IsValid())
        return false;
    // An existing plane keeps its levels; a new one starts fully opaque. It has one byte per pixel
    // and no row padding, unlike the colour rows.
    if (!AlphaIsValid())
        m_pixels.alpha.assign(static_cast<size_t>(m_pixels.width) * m_pixels.height, 255);
    return true;
}

void CxImage::AlphaSet(long x, long y, BYTE level)
{
    // Without a prior AlphaCreate, or outside the picture, the call changes nothing.
    if (BYTE* p = AlphaGetPointer(x, y))
        *p = level;
}

BYTE CxImage::AlphaGet(long x, long y) const
{
    BYTE* p = const_cast<CxImage*>(this)->AlphaGetPointer(x, y);
    // A missing plane reads as opaque, the same level that AlphaCreate would fill in.
    return p != nullptr ? *p : 255;
}

bool CxImage::Draw(HDC dc, long x, long y) const
{
    if (!IsValid() || dc == nullptr)
        return false;
    BITMAPINFO format = Bgr24Format(m_pixels.width, m_pixels.height);
    // The alpha plane plays no part here: every pixel overwrites the target. The result is the
    // number of scan lines set, so zero means failure.
    return SetDIBitsToDevice(dc, x, y, m_pixels.width, m_pixels.height, 0, 0, 0, m_pixels.height, m_pixels.bits.data(),
                             &format, DIB_RGB_COLORS) != 0;
}

bool CxImage::CreateFromHBITMAP(HBITMAP bitmap)
{
    Destroy();
    if (bitmap == nullptr)
        return false;
    DIBSECTION section;
    std::memset(&section, 0, sizeof(section));
    // GetObject fills a whole DIBSECTION for a DIB section, but only the leading BITMAP for a
    // device bitmap. The returned size therefore tells the two apart, and dsBm is usable in both
    // cases.
    int got = GetObject(bitmap, sizeof(section), &section);
    bool ok = false;
    try
    {
        // Only 24-bit and 32-bit sections can be copied straight from memory. Sections of other
        // depths go to TakeDeviceBitmap, where GDI converts the colours.
        if (got == sizeof(DIBSECTION) && section.dsBm.bmBits != nullptr &&
            (section.dsBm.bmBitsPixel == 24 || section.dsBm.bmBitsPixel == 32))
        {
            ok = TakeDibSection(section);
        }
        else if (got >= static_cast<int>(sizeof(BITMAP)))
        {
            ok = TakeDeviceBitmap(bitmap, section.dsBm);
        }
    }
    catch (const std::bad_alloc&)
    {
        ok = false;
    }
    if (!ok)
        Destroy();
    return ok;
}

// The colour bytes of the section; a 32-bit section's fourth byte is left for
// the caller to put into an alpha plane if it wants one.
bool CxImage::TakeDibSection(const DIBSECTION& section)
{
    bool topDown = section.dsBmih.biHeight < 0;
    if (!m_pixels.Allocate(section.dsBm.bmWidth, section.dsBm.bmHeight, false))
        return false;
    const BYTE* base = static_cast<const BYTE*>(section.dsBm.bmBits);
    int pixelBytes = section.dsBm.bmBitsPixel / 8;
    for (DWORD row = 0; row < m_pixels.height; ++row)
    {
        // Row 0 of the picture is the bottom one. In a top-down section of height 4 it is stored
        // as row 3; in a bottom-up section the numbers agree.
        DWORD stored = topDown ? m_pixels.height - 1 - row : row;
        // The step between stored rows is bmWidthBytes, which includes padding, not the width
        // times the pixel size.
        const BYTE* src = base + static_cast<size_t>(stored) * section.dsBm.bmWidthBytes;
        BYTE* dst = m_pixels.Row(row);
        for (DWORD x = 0; x < m_pixels.width; ++x)
            std::memcpy(dst + x * 3, src + x * pixelBytes, 3);
    }
    m_nType = CXIMAGE_FORMAT_BMP;
    return true;
}

bool CxImage::TakeDeviceBitmap(HBITMAP bitmap, const BITMAP& info)
{
    if (!m_pixels.Allocate(info.bmWidth, info.bmHeight, false))
        return false;
    BITMAPINFO format = Bgr24Format(m_pixels.width, m_pixels.height);
    HDC screen = GetDC(nullptr);
    // GDI converts the bitmap's own depth to 24-bit BGR and writes the rows bottom-up. The bitmap
    // must not be selected into a device context during this call.
    int rows = GetDIBits(screen, bitmap, 0, m_pixels.height, m_pixels.bits.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    m_nType = CXIMAGE_FORMAT_BMP;
    // Fewer rows than asked for count as failure, and CreateFromHBITMAP then discards the pixels
    // and the type set above.
    return rows == static_cast<int>(m_pixels.height);
}

bool CxImage::Encode(std::vector<BYTE>& out, DWORD type) const
{
    out.clear();
    if (!IsValid())
        return false;
    try
    {
        switch (type)
        {
        case CXIMAGE_FORMAT_BMP:
            EncodeBmp(m_pixels, out);
            return true;
        case CXIMAGE_FORMAT_JPG:
            return EncodeJpeg(m_pixels, m_nJpegQuality, out);
        case CXIMAGE_FORMAT_PNG:
            return EncodePng(m_pixels, out);
        case CXIMAGE_FORMAT_TGA:
            EncodeTga(m_pixels, out);
            return true;
        case CXIMAGE_FORMAT_ICO:
            EncodeIco(m_pixels, out);
            return true;
        // GIF can be decoded but has no encoder, so it ends here along with unknown types.
        default:
            return false;
        }
    }
    catch (const std::bad_alloc&)
    {
        out.clear();
        return false;
    }
}

bool CxImage::Save(const char* path, DWORD type) const
{
    std::vector<BYTE> bytes;
    // The file is opened only once encoding has succeeded, so an unsupported type or a failed
    // encoder leaves an existing file untouched.
    return path != nullptr && Encode(bytes, type) && WriteWholeFile(path, bytes);
}
