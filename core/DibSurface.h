#pragma once
#include <WinTypes.h>

// An off-screen 32-bit surface: a bottom-up DIB section selected into its own
// memory DC, with an optional backup copy of its pixels. The pixels exist
// exactly when the memory DC does; a backup only while the surface exists.
class CDibSurface
{
public:
    CDibSurface();
    ~CDibSurface();
    CDibSurface(const CDibSurface&) = delete;
    CDibSurface& operator=(const CDibSurface&) = delete;

    // The memory DC is made compatible with referenceDc (NULL: the screen).
    // FALSE when the surface already exists or a part cannot be made; then
    // nothing is left allocated.
    BOOL Create(HDC referenceDc, int width, int height);
    void Free();
    // A new blank DIB of the new size in the same memory DC. The DIB selected
    // until now goes to *oldBitmap (the caller's to delete) when given, else
    // it is deleted. A backup is dropped; pixels are not carried over.
    BOOL Resize(int width, int height, HBITMAP* oldBitmap = NULL);
    void Fill(DWORD value);

    // The backup buffer is sized once, on the first save after creation or a resize.
    BOOL SaveBackup();
    BOOL RestoreBackup();
    BOOL FreeBackup();
    BOOL HasBackup() const;

    BOOL IsCreated() const;
    int GetWidth() const;
    int GetHeight() const;
    int GetByteSize() const;
    HDC GetMemoryDC() const;
    DWORD* GetPixels() const;
    HBITMAP GetBitmap() const;
    const BITMAPINFO& GetBitmapInfo() const;

private:
    void DropBackup();

    HDC m_dc;
    HBITMAP m_bitmap;
    HBITMAP m_oldBitmap;    // selected in m_dc before the DIB, put back on Free
    BITMAPINFO m_info;
    DWORD* m_pixels;        // the DIB section's bits
    BYTE* m_backup;         // NULL or GetByteSize() bytes
};
