/*
 * Converts Windows bitmap data, from BMP files or from icons, to and from ImagePixels, which keeps
 * bottom-up rows of blue, green and red bytes and an optional separate alpha plane. Decoding first
 * fills a DibHeader and checks it against the buffer; the row and palette code then relies on
 * those checks. Pixels take either the plain path or the run-length path, which goes through an
 * array of palette indices. Encoding is always uncompressed, 32-bit with alpha and 24-bit without.
 * Icon data has no file header, states twice the height and carries a transparency mask after the
 * colours. A failed decode may already have changed the output image.
 */
#include "BmpCodec.h"

#include <cstdint>
#include <cstring>

namespace
{

constexpr DWORD kFileHeaderSize = 14;
constexpr DWORD kInfoHeaderSize = 40;
constexpr DWORD kCompressionRgb = 0;
constexpr DWORD kCompressionRle8 = 1;
constexpr DWORD kCompressionRle4 = 2;
constexpr DWORD kCompressionBitfields = 3;

// The header variants brought to one form. Offsets count from the start of the DIB, not of the
// file. After ReadDibHeader the height is that of the visible image, without sign and without an
// icon's mask rows.
struct DibHeader
{
    DWORD headerSize = 0;
    // Wider than the 32-bit fields, so that even the lowest possible height can be negated.
    long long width = 0;
    long long height = 0;
    bool topDown = false;
    WORD bitCount = 0;
    DWORD compression = kCompressionRgb;
    DWORD colorsUsed = 0;
    DWORD masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    size_t paletteOffset = 0;
    size_t paletteEntrySize = 4;
    size_t paletteCount = 0;
};

// 12 is the old core header, 40 the plain info header, 52 and 56 add colour masks, 108 and 124 are
// versions 4 and 5.
bool HeaderSizeIsKnown(DWORD size)
{
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// The 12-byte header has unsigned 16-bit sizes, so its rows are always bottom-up. It has no
// compression or colour count, for which the defaults of DibHeader stand, and its palette entries
// have 3 bytes.
bool ReadCoreHeader(const BYTE* dib, DibHeader& h)
{
    h.width = ReadLe16(dib + 4);
    h.height = ReadLe16(dib + 6);
    if (ReadLe16(dib + 8) != 1)
        return false;
    h.bitCount = ReadLe16(dib + 10);
    h.paletteEntrySize = 3;
    return true;
}

bool ReadInfoHeader(const BYTE* dib, size_t size, DibHeader& h)
{
    // The casts keep the sign, which matters for the height: a negative one means that the top row
    // is stored first.
    h.width = static_cast<int32_t>(ReadLe32(dib + 4));
    h.height = static_cast<int32_t>(ReadLe32(dib + 8));
    if (ReadLe16(dib + 12) != 1)
        return false;
    h.bitCount = ReadLe16(dib + 14);
    h.compression = ReadLe32(dib + 16);
    h.colorsUsed = ReadLe32(dib + 32);
    if (h.height < 0)
    {
        h.topDown = true;
        h.height = -h.height;
    }
    // Headers of 52 bytes or more contain the masks at offset 40. The same offset serves a 40-byte
    // header, but there the masks lie outside it and push the palette back by 12 bytes.
    size_t maskAt = h.headerSize >= 52 ? 40 : 0;
    if (h.compression == kCompressionBitfields && h.headerSize == kInfoHeaderSize)
    {
        // The three masks follow a plain info header, before the palette.
        if (size < kInfoHeaderSize + 12)
            return false;
        maskAt = kInfoHeaderSize;
        h.paletteOffset += 12;
    }
    if (maskAt != 0)
    {
        for (int i = 0; i < 3; ++i)
            h.masks[i] = ReadLe32(dib + maskAt + 4 * i);
    }
    // The alpha mask exists only in headers of 56 bytes or more; otherwise it stays 0, meaning no
    // alpha.
    if (h.headerSize >= 56)
        h.masks[3] = ReadLe32(dib + 52);
    return true;
}

// Run-length data is tied to one bit depth each and to bottom-up rows, so a top-down header with
// it is refused.
bool FormatIsSupported(const DibHeader& h)
{
    switch (h.compression)
    {
    case kCompressionRgb:
        return h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8 || h.bitCount == 16 || h.bitCount == 24 ||
               h.bitCount == 32;
    case kCompressionRle8:
        return h.bitCount == 8 && !h.topDown;
    case kCompressionRle4:
        return h.bitCount == 4 && !h.topDown;
    case kCompressionBitfields:
        return h.bitCount == 16 || h.bitCount == 32;
    default:
        return false;
    }
}

// Checks go from small to large: 12 bytes before the size field is read, the full header before
// its other fields, then format, image size and palette. The field readers depend on this order.
bool ReadDibHeader(const BYTE* dib, size_t size, bool icon, DibHeader& h)
{
    if (size < 12)
        return false;
    h.headerSize = ReadLe32(dib);
    if (!HeaderSizeIsKnown(h.headerSize) || h.headerSize > size)
        return false;
    h.paletteOffset = h.headerSize;
    bool ok = h.headerSize == 12 ? ReadCoreHeader(dib, h) : ReadInfoHeader(dib, size, h);
    if (!ok || !FormatIsSupported(h))
        return false;
    if (icon)
    {
        if (h.topDown)
            return false;
        // An icon's height counts colour rows and mask rows together: 64 for an image 32 pixels
        // high.
        h.height /= 2;
    }
    if (!ImagePixels::SizeIsSane(h.width, h.height))
        return false;
    if (h.bitCount <= 8)
    {
        size_t most = size_t{1} << h.bitCount;
        // A count of 0 stands for the full palette, such as 16 entries at 4 bits. A larger count
        // than the bit depth can address is refused.
        h.paletteCount = h.colorsUsed != 0 ? h.colorsUsed : most;
        if (h.paletteCount > most)
            return false;
    }
    if (h.compression == kCompressionRgb && h.bitCount == 16)
    {
        // Uncompressed 16-bit pixels have fixed masks of 5 bits for each colour, with the top bit
        // unused. Setting them lets such pixels share the bitfield code.
        h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
    }
    // The whole palette must lie within the buffer, so PutPaletteColour only has to compare the
    // index with the count.
    return h.paletteOffset + h.paletteCount * h.paletteEntrySize <= size;
}

// One colour channel out of a bitfield pixel, scaled to 8 bits.
BYTE MaskedChannel(DWORD pixel, DWORD mask)
{
    // Without this test the search for the lowest set bit would never end.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    DWORD top = mask >> shift;
    int bits = 0;
    // The limit stops the shift at 32 for a mask with all bits set. Only the unbroken run of ones
    // from the lowest bit is counted.
    while (bits < 32 && ((top >> bits) & 1) != 0)
        ++bits;
    DWORD value = (pixel & mask) >> shift;
    // Wide channels keep their top 8 bits. Narrow ones are stretched so that their maximum becomes
    // 255: with 5 bits, 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
    if (bits >= 8)
        return static_cast<BYTE>(value >> (bits - 8));
    return static_cast<BYTE>(value * 255 / ((1u << bits) - 1));
}

void PutPaletteColour(const BYTE* dib, const DibHeader& h, size_t index, BYTE* pixel)
{
    // Pixel data can name an entry beyond a shortened palette; such pixels become black.
    if (index >= h.paletteCount)
    {
        pixel[0] = pixel[1] = pixel[2] = 0;
        return;
    }
    // Entries begin with blue, green and red, the order of the output, so a fourth byte is simply
    // left out.
    std::memcpy(pixel, dib + h.paletteOffset + index * h.paletteEntrySize, 3);
}

// The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12, which is byte 1
// with shift 0, the low half. At 8 bits the shift is 0 and the whole byte is the index.
size_t PaletteIndex(const BYTE* row, long long x, WORD bitCount)
{
    size_t bitPos = static_cast<size_t>(x) * bitCount;
    BYTE byte = row[bitPos / 8];
    int shift = 8 - bitCount - static_cast<int>(bitPos % 8);
    return (byte >> shift) & ((1u << bitCount) - 1);
}

// Copies one stored row into an output row; the alpha row gets the fourth
// channel of 32-bit pixels.
void ConvertRow(const BYTE* dib, const DibHeader& h, const BYTE* src, BYTE* dst, BYTE* alpha)
{
    for (long long x = 0; x < h.width; ++x)
    {
        BYTE* pixel = dst + x * 3;
        if (h.bitCount <= 8)
        {
            PutPaletteColour(dib, h, PaletteIndex(src, x, h.bitCount), pixel);
        }
        else if (h.bitCount == 24)
        {
            std::memcpy(pixel, src + x * 3, 3);
        }
        else if (h.bitCount == 32 && h.compression == kCompressionRgb)
        {
            std::memcpy(pixel, src + x * 4, 3);
            // Written without a null test, because DecodeUncompressed allocates an alpha plane for
            // all 32-bit images.
            alpha[x] = src[x * 4 + 3];
        }
        else
        {
            DWORD value = h.bitCount == 16 ? ReadLe16(src + x * 2) : ReadLe32(src + x * 4);
            // Masks are kept red first and output pixels blue first, hence the reversed indices.
            pixel[0] = MaskedChannel(value, h.masks[2]);
            pixel[1] = MaskedChannel(value, h.masks[1]);
            pixel[2] = MaskedChannel(value, h.masks[0]);
            if (alpha != nullptr)
                alpha[x] = MaskedChannel(value, h.masks[3]);
        }
    }
}

// Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits and take 16 bytes.
unsigned long long StoredStride(const DibHeader& h)
{
    return (static_cast<unsigned long long>(h.width) * h.bitCount + 31) / 32 * 4;
}

bool HasAlphaChannel(const DibHeader& h)
{
    return h.bitCount == 32 && (h.compression == kCompressionRgb || h.masks[3] != 0);
}

bool AnyNonZero(const std::vector<BYTE>& bytes)
{
    for (BYTE b : bytes)
    {
        if (b != 0)
            return true;
    }
    return false;
}

bool DecodeUncompressed(const BYTE* dib, size_t size, size_t offset, const DibHeader& h, ImagePixels& out)
{
    unsigned long long stride = StoredStride(h);
    // The offset is compared first so that the subtraction cannot wrap around. After this check
    // all stored rows lie within the buffer.
    if (offset > size || stride * static_cast<unsigned long long>(h.height) > size - offset)
        return false;
    // Alpha is collected always and kept only when some pixel is not 0: plain
    // 32-bit bitmaps leave the fourth byte 0.
    if (!out.Allocate(h.width, h.height, h.bitCount == 32))
        return false;
    for (DWORD row = 0; row < out.height; ++row)
    {
        // Output row 0 is the bottom one. A top-down bitmap stores it last, so with 10 rows it is
        // read from stored row 9.
        DWORD stored = h.topDown ? out.height - 1 - row : row;
        BYTE* alpha = out.HasAlpha() ? out.AlphaRow(row) : nullptr;
        ConvertRow(dib, h, dib + offset + stored * stride, out.Row(row), alpha);
    }
    // An alpha plane of zeros only would make the image wholly invisible, so it is dropped and the
    // image counts as opaque.
    if (out.HasAlpha() && !(HasAlphaChannel(h) && AnyNonZero(out.alpha)))
        out.alpha.clear();
    return true;
}

// Run-length coded 4- and 8-bit rows into one palette index a pixel.
class RleReader
{
  public:
    // Keeps references to the header and the indices, so both must outlive the reader, and indices
    // must already hold width times height entries.
    RleReader(const BYTE* data, size_t size, const DibHeader& h, std::vector<BYTE>& indices)
        : m_pData(data), m_nSize(size), m_header(h), m_indices(indices)
    {
    }

    bool Run()
    {
        // Data comes in pairs of bytes. A first byte other than 0 is a run length; after a 0 the
        // second byte means end of row, end of bitmap, a jump, or, from 3 up, a count of literal
        // pixels.
        while (m_nPos + 2 <= m_nSize)
        {
            BYTE count = m_pData[m_nPos++];
            BYTE value = m_pData[m_nPos++];
            if (count != 0)
            {
                PutRun(count, value);
            }
            else if (value == 0)
            {
                m_nX = 0, ++m_nY;
            }
            else if (value == 1)
            {
                return true;
            }
            else if (value == 2)
            {
                // A jump takes two more bytes, right and up. The pixels it passes over keep index
                // 0.
                if (m_nPos + 2 > m_nSize)
                    return false;
                m_nX += m_pData[m_nPos++];
                m_nY += m_pData[m_nPos++];
            }
            else if (!PutAbsolute(value))
            {
                return false;
            }
        }
        return true; // a missing end marker leaves the rest at index 0
    }

  private:
    // Pixels outside the image are dropped, yet the position still moves on, so an overlong row
    // does not spill into the next. Positions only grow, so no lower limit is tested.
    void Put(size_t index)
    {
        if (m_nX < m_header.width && m_nY < m_header.height)
            m_indices[static_cast<size_t>(m_nY * m_header.width + m_nX)] = static_cast<BYTE>(index);
        ++m_nX;
    }
    void PutRun(BYTE count, BYTE value)
    {
        // At 4 bits the two halves of the value alternate, high half first: count 5 with 0x12
        // gives 1, 2, 1, 2, 1.
        for (int i = 0; i < count; ++i)
            Put(m_header.bitCount == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F));
    }
    bool PutAbsolute(BYTE count)
    {
        // Two 4-bit pixels share a byte and literal data is padded to an even length: 5 pixels
        // take 3 bytes, padded to 4.
        size_t bytes = m_header.bitCount == 8 ? count : (count + 1u) / 2;
        size_t padded = (bytes + 1) & ~size_t{1};
        if (m_nPos + bytes > m_nSize)
            return false;
        for (int i = 0; i < count; ++i)
        {
            BYTE b = m_pData[m_nPos + (m_header.bitCount == 8 ? i : i / 2)];
            Put(m_header.bitCount == 8 ? b : (i % 2 == 0 ? b >> 4 : b & 0x0F));
        }
        // The padding byte may be absent at the very end of the data, so the position stops at the
        // end instead of passing it.
        m_nPos += padded <= m_nSize - m_nPos ? padded : m_nSize - m_nPos;
        return true;
    }

    const BYTE* m_pData;
    size_t m_nSize;
    const DibHeader& m_header;
    std::vector<BYTE>& m_indices;
    size_t m_nPos = 0;
    long long m_nX = 0;
    long long m_nY = 0;
};

bool DecodeRle(const BYTE* dib, size_t size, size_t offset, const DibHeader& h, ImagePixels& out)
{
    if (offset > size || !out.Allocate(h.width, h.height, false))
        return false;
    // Filled with 0 so that pixels the data never reaches have a defined index.
    std::vector<BYTE> indices(static_cast<size_t>(h.width * h.height), 0);
    if (!RleReader(dib + offset, size - offset, h, indices).Run())
        return false;
    for (DWORD row = 0; row < out.height; ++row)
    {
        for (DWORD x = 0; x < out.width; ++x)
        {
            // Index rows and output rows both begin at the bottom, so no flip is needed. Colours
            // come last because the runs carry palette indices only.
            PutPaletteColour(dib, h, indices[static_cast<size_t>(row) * out.width + x], out.Row(row) + x * 3);
        }
    }
    return true;
}

bool DecodeDibAt(const BYTE* dib, size_t size, size_t offset, const DibHeader& h, ImagePixels& out)
{
    if (h.compression == kCompressionRle8 || h.compression == kCompressionRle4)
        return DecodeRle(dib, size, offset, h, out);
    return DecodeUncompressed(dib, size, offset, h, out);
}

// The AND mask of an icon: a set bit is a transparent pixel. A mask without
// one gives no alpha plane.
void ApplyIconMask(const BYTE* mask, ImagePixels& image)
{
    // One bit for each pixel, padded to 4 bytes: 33 pixels take 8 bytes.
    size_t stride = (image.width + 31) / 32 * 4;
    // All pixels start opaque and only set mask bits change that.
    image.alpha.assign(static_cast<size_t>(image.width) * image.height, 255);
    bool anyTransparent = false;
    for (DWORD row = 0; row < image.height; ++row)
    {
        for (DWORD x = 0; x < image.width; ++x)
        {
            // A mask row is laid out like a 1-bit image row, so the palette index is the mask bit.
            if (PaletteIndex(mask + row * stride, x, 1) == 0)
                continue;
            image.AlphaRow(row)[x] = 0;
            anyTransparent = true;
        }
    }
    if (!anyTransparent)
        image.alpha.clear();
}

// Takes the stored height apart from the image because an icon must state double the rows. A
// positive height marks the rows as bottom-up.
void AppendInfoHeader(const ImagePixels& image, DWORD storedHeight, WORD bitCount, DWORD imageSize,
                      std::vector<BYTE>& out)
{
    AppendLe32(out, kInfoHeaderSize);
    AppendLe32(out, image.width);
    AppendLe32(out, storedHeight);
    AppendLe16(out, 1);
    AppendLe16(out, bitCount);
    AppendLe32(out, kCompressionRgb);
    AppendLe32(out, imageSize);
    // Given in pixels per metre: 72 / 0.0254 is about 2835.
    AppendLe32(out, 2835); // 72 dots per inch
    AppendLe32(out, 2835);
    AppendLe32(out, 0);
    AppendLe32(out, 0);
}

// Rows of 4-byte pixels need no padding, while 24-bit rows use the image's padded stride. The
// result must match what AppendRows writes, since the headers state it.
DWORD PixelBytes(const ImagePixels& image, bool withAlpha)
{
    return withAlpha ? image.width * 4 * image.height : image.Stride() * image.height;
}

void AppendRows(const ImagePixels& image, bool withAlpha, std::vector<BYTE>& out)
{
    if (!withAlpha)
    {
        // The plane already has the row order and padding of the file, so it goes out in one
        // piece.
        out.insert(out.end(), image.bits.begin(), image.bits.end());
        return;
    }
    for (DWORD row = 0; row < image.height; ++row)
    {
        for (DWORD x = 0; x < image.width; ++x)
        {
            const BYTE* p = image.Row(row) + x * 3;
            out.insert(out.end(), {p[0], p[1], p[2], image.AlphaRow(row)[x]});
        }
    }
}

// Writes a mask for opaque images too, with all bits 0, because the doubled height in the header
// promises those rows.
void AppendIconMask(const ImagePixels& image, std::vector<BYTE>& out)
{
    size_t stride = (image.width + 31) / 32 * 4;
    for (DWORD row = 0; row < image.height; ++row)
    {
        std::vector<BYTE> bits(stride, 0);
        for (DWORD x = 0; image.HasAlpha() && x < image.width; ++x)
        {
            // Alpha is reduced to one bit: 127 becomes transparent, 128 stays opaque. Pixel 10
            // sets bit 0x20 of byte 1.
            if (image.AlphaRow(row)[x] < 128)
                bits[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
        out.insert(out.end(), bits.begin(), bits.end());
    }
}

} // namespace

bool DecodeBmp(const BYTE* data, size_t size, ImagePixels& out)
{
    if (size < kFileHeaderSize || data[0] != 'B' || data[1] != 'M')
        return false;
    DWORD pixelOffset = ReadLe32(data + 10);
    const BYTE* dib = data + kFileHeaderSize;
    size_t dibSize = size - kFileHeaderSize;
    DibHeader h;
    // The stored pixel offset counts from the start of the file, so the 14 header bytes are taken
    // off below; a smaller offset would wrap around.
    if (!ReadDibHeader(dib, dibSize, false, h) || pixelOffset < kFileHeaderSize)
        return false;
    return DecodeDibAt(dib, dibSize, pixelOffset - kFileHeaderSize, h, out);
}

// Replaces the content of out. Without a palette or masks the pixels always begin at byte 54.
void EncodeBmp(const ImagePixels& image, std::vector<BYTE>& out)
{
    bool withAlpha = image.HasAlpha();
    DWORD pixelBytes = PixelBytes(image, withAlpha);
    out.clear();
    out.push_back('B');
    out.push_back('M');
    AppendLe32(out, kFileHeaderSize + kInfoHeaderSize + pixelBytes);
    // Two reserved 16-bit fields, written as one zero.
    AppendLe32(out, 0);
    AppendLe32(out, kFileHeaderSize + kInfoHeaderSize);
    AppendInfoHeader(image, image.height, withAlpha ? 32 : 24, pixelBytes, out);
    AppendRows(image, withAlpha, out);
}

bool DecodeIconDib(const BYTE* dib, size_t size, ImagePixels& out)
{
    DibHeader h;
    if (!ReadDibHeader(dib, size, true, h) || h.compression != kCompressionRgb)
        return false;
    // There is no file header to state where the pixels are; they follow the palette directly.
    size_t offset = h.paletteOffset + h.paletteCount * h.paletteEntrySize;
    if (!DecodeUncompressed(dib, size, offset, h, out))
        return false;
    // Alpha left after decoding has at least one value that is not 0, and it takes precedence over
    // the mask.
    if (out.HasAlpha())
        return true;
    unsigned long long maskAt = offset + StoredStride(h) * h.height;
    unsigned long long maskBytes = (out.width + 31) / 32 * 4ull * out.height;
    // An icon whose mask is cut short still decodes, as a fully opaque image.
    if (maskAt + maskBytes <= size)
        ApplyIconMask(dib + maskAt, out);
    return true;
}

// Adds to out without clearing it, so what the caller has already written there stays. Header,
// colour rows and mask must follow in this order, since DecodeIconDib finds the mask by counting
// past the colour rows.
void AppendIconDib(const ImagePixels& image, std::vector<BYTE>& out)
{
    bool withAlpha = image.HasAlpha();
    DWORD maskBytes = (image.width + 31) / 32 * 4 * image.height;
    AppendInfoHeader(image, image.height * 2, withAlpha ? 32 : 24, PixelBytes(image, withAlpha) + maskBytes, out);
    AppendRows(image, withAlpha, out);
    AppendIconMask(image, out);
}
