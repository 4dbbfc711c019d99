/*
 * Reads the first image of an icon or cursor directory, and writes a directory holding a single
 * icon. Reading checks the directory and the image's range before passing the bytes to the PNG or
 * DIB decoder.
 */
#include "IcoCodec.h"

#include "BmpCodec.h"
#include "PngCodec.h"

namespace
{

constexpr size_t kDirectorySize = 6;
constexpr size_t kEntrySize = 16;

} // namespace

bool IsIco(const BYTE* data, size_t size)
{
    if (size < kDirectorySize || ReadLe16(data) != 0)
        return false;
    WORD kind = ReadLe16(data + 2);
    // The count test also keeps out a plain uncompressed TGA, whose header starts 00 00 02 00 00
    // 00 and would otherwise look like a cursor.
    return (kind == 1 || kind == 2) && ReadLe16(data + 4) > 0;
}

bool DecodeIco(const BYTE* data, size_t size, ImagePixels& out)
{
    if (!IsIco(data, size))
        return false;
    WORD count = ReadLe16(data + 4);
    if (kDirectorySize + static_cast<size_t>(count) * kEntrySize > size)
        return false;
    const BYTE* entry = data + kDirectorySize;
    DWORD length = ReadLe32(entry + 8);
    DWORD offset = ReadLe32(entry + 12);
    // Subtracting after the offset check avoids a sum that could wrap. With size 1000 and offset
    // 900, a length of 101 is refused.
    if (offset > size || length > size - offset)
        return false;
    const BYTE* image = data + offset;
    return IsPng(image, length) ? DecodePng(image, length, out) : DecodeIconDib(image, length, out);
}

void EncodeIco(const ImagePixels& image, std::vector<BYTE>& out)
{
    // The DIB is built first because its length goes into the directory entry ahead of it.
    std::vector<BYTE> dib;
    AppendIconDib(image, dib);
    out.clear();
    AppendLe16(out, 0);
    AppendLe16(out, 1);
    AppendLe16(out, 1);
    // 0 stands for 256 and for anything larger, which only the DIB can give.
    out.push_back(image.width < 256 ? static_cast<BYTE>(image.width) : 0);
    out.push_back(image.height < 256 ? static_cast<BYTE>(image.height) : 0);
    out.push_back(0);
    out.push_back(0);
    AppendLe16(out, 1);
    AppendLe16(out, image.HasAlpha() ? 32 : 24);
    AppendLe32(out, static_cast<DWORD>(dib.size()));
    AppendLe32(out, static_cast<DWORD>(kDirectorySize + kEntrySize));
    out.insert(out.end(), dib.begin(), dib.end());
}
