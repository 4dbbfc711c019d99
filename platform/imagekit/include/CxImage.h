// CxImage: the image kit that WispUI decodes and encodes pictures with. Every
// picture is held as 24-bit rows, bottom row first, each row padded to a
// multiple of 4 bytes, with an optional 8-bit alpha plane in the same order.
#pragma once

#include <WinTypes.h>

#include <vector>

#include "ImagePixels.h"

enum
{
    CXIMAGE_FORMAT_UNKNOWN = 0,
    CXIMAGE_FORMAT_BMP = 1,
    CXIMAGE_FORMAT_GIF = 2,
    CXIMAGE_FORMAT_JPG = 3,
    CXIMAGE_FORMAT_PNG = 4,
    CXIMAGE_FORMAT_ICO = 5,
    CXIMAGE_FORMAT_TGA = 7,
};

class CxImage
{
  public:
    CxImage() = default;

    // Decodes a whole file held in memory; CXIMAGE_FORMAT_UNKNOWN detects the
    // format. On failure the image is left empty.
    bool Decode(const BYTE* buffer, DWORD size, DWORD type = CXIMAGE_FORMAT_UNKNOWN);
    bool CreateFromHBITMAP(HBITMAP bitmap);
    // An empty image of the given size, every pixel black.
    bool Create(DWORD width, DWORD height);
    void Destroy();

    bool IsValid() const { return m_pixels.width > 0 && m_pixels.height > 0; }
    DWORD GetWidth() const { return m_pixels.width; }
    DWORD GetHeight() const { return m_pixels.height; }
    WORD GetBpp() const { return IsValid() ? 24 : 0; }
    // Bytes per row, padding included.
    DWORD GetEffWidth() const { return m_pixels.Stride(); }
    // Row 0 is the bottom row of the picture; null outside the image.
    BYTE* GetBits(DWORD row = 0);
    DWORD GetType() const { return m_nType; }

    bool AlphaIsValid() const { return m_pixels.HasAlpha(); }
    // width x height bytes, bottom row first; null without a plane.
    BYTE* AlphaGetPointer(long x = 0, long y = 0);
    // A plane of 255 everywhere.
    bool AlphaCreate();
    void AlphaDelete() { m_pixels.alpha.clear(); }
    // y counts from the bottom row, like GetBits.
    void AlphaSet(long x, long y, BYTE level);
    BYTE AlphaGet(long x, long y) const;

    // Copies the colour rows at x, y in the image's own size; the alpha plane
    // is not applied.
    bool Draw(HDC dc, long x = 0, long y = 0) const;

    void SetJpegQuality(BYTE quality) { m_nJpegQuality = quality < 1 ? 1 : (quality > 100 ? 100 : quality); }
    BYTE GetJpegQuality() const { return m_nJpegQuality; }
    bool Encode(std::vector<BYTE>& out, DWORD type) const;
    bool Save(const char* path, DWORD type) const;

  private:
    bool DecodeAs(const BYTE* buffer, DWORD size, DWORD type);
    bool TakeDibSection(const DIBSECTION& section);
    bool TakeDeviceBitmap(HBITMAP bitmap, const BITMAP& info);

    ImagePixels m_pixels;
    DWORD m_nType = CXIMAGE_FORMAT_UNKNOWN;
    BYTE m_nJpegQuality = 90;
};
