// The pixels every codec of the image kit reads into and writes from.
#pragma once

#include <WinTypes.h>

#include <cstddef>
#include <vector>

// Larger pictures are refused before anything is allocated for them.
constexpr DWORD kMaxImageSide = 16384;

struct ImagePixels
{
    DWORD width = 0;
    DWORD height = 0;
    std::vector<BYTE> bits;  // 24-bit BGR rows, bottom row first, padded to 4 bytes
    std::vector<BYTE> alpha; // width bytes a row, bottom row first; empty without alpha

    static bool SizeIsSane(long long width, long long height)
    {
        return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide;
    }
    static DWORD StrideOf(DWORD width) { return (width * 3 + 3) & ~3u; }
    DWORD Stride() const { return StrideOf(width); }

    bool Allocate(long long w, long long h, bool withAlpha)
    {
        if (!SizeIsSane(w, h))
            return false;
        width = static_cast<DWORD>(w);
        height = static_cast<DWORD>(h);
        bits.assign(static_cast<size_t>(Stride()) * height, 0);
        alpha.assign(withAlpha ? static_cast<size_t>(width) * height : 0, 255);
        return true;
    }
    void Clear()
    {
        width = height = 0;
        bits.clear();
        alpha.clear();
    }

    BYTE* Row(DWORD row) { return &bits[static_cast<size_t>(Stride()) * row]; }
    const BYTE* Row(DWORD row) const { return &bits[static_cast<size_t>(Stride()) * row]; }
    BYTE* AlphaRow(DWORD row) { return &alpha[static_cast<size_t>(width) * row]; }
    const BYTE* AlphaRow(DWORD row) const { return &alpha[static_cast<size_t>(width) * row]; }
    bool HasAlpha() const { return !alpha.empty(); }
};

inline WORD ReadLe16(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}
inline DWORD ReadLe32(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}
inline void AppendLe16(std::vector<BYTE>& out, DWORD v)
{
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
}
inline void AppendLe32(std::vector<BYTE>& out, DWORD v)
{
    AppendLe16(out, v & 0xFFFF);
    AppendLe16(out, v >> 16);
}
