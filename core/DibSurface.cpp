/*
 * Keeps a 32-bit DIB section selected into a memory DC, so GDI calls and direct pixel access work
 * on the same memory. Create builds the DC, the section and the selection in that order, and Free
 * takes them apart again; Resize swaps only the section. Code here that touches the pixels
 * directly calls GdiFlush first.
 */
#include "DibSurface.h"

#include "PixelOps.h"

#include <climits>
#include <new>

namespace
{
// Byte counts are ints throughout the pixel operations.
bool FitsInBytes(int width, int height)
{
    // Dividing keeps the test itself from overflowing, and the height check before it rules out a
    // division by zero. For 20000 x 20000, INT_MAX / 4 / 20000 is 26843, so the width fits; for
    // 30000 x 30000 the limit is 17895 and the size is refused.
    return width > 0 && height > 0 && width <= INT_MAX / 4 / height;
}

BITMAPINFO Describe(int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;   // positive: bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// The system hands out section memory zeroed, so a new DIB is blank.
HBITMAP CreateSection(HDC dc, const BITMAPINFO& info, DWORD** pixels)
{
    void* bits = NULL;
    const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    *pixels = bitmap ? static_cast<DWORD*>(bits) : NULL;
    return bitmap;
}
}

CDibSurface::CDibSurface()
    : m_dc(NULL), m_bitmap(NULL), m_oldBitmap(NULL), m_info(), m_pixels(NULL), m_backup(NULL)
{
}

CDibSurface::~CDibSurface()
{
    Free();
}

BOOL CDibSurface::Create(HDC referenceDc, int width, int height)
{
    if (m_dc || !FitsInBytes(width, height))
        return FALSE;
    m_dc = CreateCompatibleDC(referenceDc);
    m_info = Describe(width, height);
    if (m_dc)
        m_bitmap = CreateSection(referenceDc, m_info, &m_pixels);
    if (m_bitmap)
        m_oldBitmap = static_cast<HBITMAP>(SelectObject(m_dc, m_bitmap));
    // m_oldBitmap is still NULL if the DC, the section or the selection failed, so this one test
    // covers all three. Free copes with whatever part was made.
    if (!m_oldBitmap)
    {
        Free();
        return FALSE;
    }
    return TRUE;
}

void CDibSurface::Free()
{
    DropBackup();
    // The DIB must leave the DC before DeleteObject, because GDI does not delete a bitmap that is
    // still selected.
    if (m_oldBitmap)
        SelectObject(m_dc, m_oldBitmap);
    if (m_bitmap)
        DeleteObject(m_bitmap);
    if (m_dc)
        DeleteDC(m_dc);
    m_dc = NULL;
    m_bitmap = NULL;
    m_oldBitmap = NULL;
    m_pixels = NULL;
    m_info = BITMAPINFO();
}

BOOL CDibSurface::Resize(int width, int height, HBITMAP* oldBitmap)
{
    if (!m_dc || !FitsInBytes(width, height))
        return FALSE;
    const BITMAPINFO info = Describe(width, height);
    DWORD* pixels = NULL;
    // The new DIB is made before any member changes, so a failure here leaves the old surface and
    // its backup intact.
    const HBITMAP bitmap = CreateSection(m_dc, info, &pixels);
    if (!bitmap)
        return FALSE;
    // This also deselects the old DIB, which can then be deleted or handed over. m_oldBitmap stays
    // the DC's original bitmap.
    SelectObject(m_dc, bitmap);
    if (oldBitmap)
        *oldBitmap = m_bitmap;
    else
        DeleteObject(m_bitmap);
    m_bitmap = bitmap;
    m_pixels = pixels;
    m_info = info;
    // SaveBackup reuses an existing buffer without checking its size, so one made for the old
    // dimensions must not survive.
    DropBackup();
    return TRUE;
}

void CDibSurface::Fill(DWORD value)
{
    // GDI may batch drawing calls; flushing finishes them before the bits are written directly.
    GdiFlush();
    FillPixels(m_pixels, value, GetByteSize());
}

BOOL CDibSurface::SaveBackup()
{
    if (!m_dc)
        return FALSE;
    if (!m_backup)
        m_backup = new (std::nothrow) BYTE[GetByteSize()];
    if (!m_backup)
        return FALSE;
    GdiFlush();
    CopyPixels(m_backup, m_pixels, GetByteSize());
    return TRUE;
}

BOOL CDibSurface::RestoreBackup()
{
    if (!HasBackup())
        return FALSE;
    GdiFlush();
    CopyPixels(m_pixels, m_backup, GetByteSize());
    return TRUE;
}

BOOL CDibSurface::FreeBackup()
{
    if (!HasBackup())
        return FALSE;
    DropBackup();
    return TRUE;
}

BOOL CDibSurface::HasBackup() const
{
    return m_dc && m_backup;
}

BOOL CDibSurface::IsCreated() const
{
    return m_dc != NULL;
}

int CDibSurface::GetWidth() const
{
    return m_dc ? m_info.bmiHeader.biWidth : 0;
}

int CDibSurface::GetHeight() const
{
    return m_dc ? m_info.bmiHeader.biHeight : 0;
}

int CDibSurface::GetByteSize() const
{
    // Rows of 32-bit pixels need no padding: 100 x 50 gives 20000 bytes. The product fits an int
    // because Create and Resize both check FitsInBytes.
    return m_pixels ? m_info.bmiHeader.biWidth * m_info.bmiHeader.biHeight * 4 : 0;
}

HDC CDibSurface::GetMemoryDC() const
{
    return m_dc;
}

DWORD* CDibSurface::GetPixels() const
{
    return m_pixels;
}

HBITMAP CDibSurface::GetBitmap() const
{
    return m_bitmap;
}

const BITMAPINFO& CDibSurface::GetBitmapInfo() const
{
    return m_info;
}

void CDibSurface::DropBackup()
{
    delete[] m_backup;
    m_backup = NULL;
}
