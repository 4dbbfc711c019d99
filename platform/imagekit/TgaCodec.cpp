/*
 * Reads TGA files into bottom-first BGR rows with an optional alpha plane, and writes such pixels
 * back uncompressed. Decoding parses the fixed header, rejects unsupported ones, then has the
 * reader step one position through ID field, colour map and pixels. Every stored pixel is first
 * widened to four BGRA bytes in file order, and only the last step deals with row and column
 * direction. The header check must come first, since the unpacking code relies on the depths and
 * map it has admitted.
 */
#include "TgaCodec.h"

#include <cstring>

namespace
{

constexpr size_t kHeaderSize = 18;

enum TgaType : BYTE
{
    kColourMapped = 1,
    kTrueColour = 2,
    kGrey = 3,
    // A flag combined with the three base types: type 10 is 8 | 2, run-length coded true colour.
    kRle = 8
};

struct TgaHeader
{
    BYTE idLength = 0;
    BYTE mapType = 0;
    BYTE type = 0;
    WORD mapFirst = 0;
    WORD mapLength = 0;
    BYTE mapEntryBits = 0;
    WORD width = 0;
    WORD height = 0;
    BYTE depth = 0;
    BYTE descriptor = 0;

    BYTE BaseType() const { return type & ~kRle; }
    bool Compressed() const { return (type & kRle) != 0; }
    bool TopDown() const { return (descriptor & 0x20) != 0; }
    bool RightToLeft() const { return (descriptor & 0x10) != 0; }
    // Rounds up to whole bytes, so a 15-bit pixel occupies (15 + 7) / 8 = 2.
    size_t PixelBytes() const { return (depth + 7) / 8; }
    size_t MapEntryBytes() const { return (mapEntryBits + 7) / 8; }
};

// Needs at least 18 readable bytes at p. Bytes 8 to 11 are not read.
TgaHeader ReadHeader(const BYTE* p)
{
    TgaHeader h;
    h.idLength = p[0];
    h.mapType = p[1];
    h.type = p[2];
    h.mapFirst = ReadLe16(p + 3);
    h.mapLength = ReadLe16(p + 5);
    h.mapEntryBits = p[7];
    h.width = ReadLe16(p + 12);
    h.height = ReadLe16(p + 14);
    h.depth = p[16];
    h.descriptor = p[17];
    return h;
}

bool EntryBitsAreKnown(BYTE bits)
{
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

bool HeaderIsSane(const TgaHeader& h)
{
    // Base type 0 is tested separately because type 8, the flag alone, passes the mask.
    if (h.mapType > 1 || (h.type & ~(kRle | 3)) != 0 || h.BaseType() == 0)
        return false;
    if (!ImagePixels::SizeIsSane(h.width, h.height))
        return false;
    // Applies to true-colour and grey files too, because a map they carry is still unpacked on the
    // way to the pixels.
    if (h.mapType == 1 && !EntryBitsAreKnown(h.mapEntryBits))
        return false;
    switch (h.BaseType())
    {
    case kColourMapped:
        return h.mapType == 1 && h.depth == 8 && h.mapLength > 0;
    case kTrueColour:
        return EntryBitsAreKnown(h.depth);
    case kGrey:
        return h.depth == 8;
    default:
        return false;
    }
}

// One stored colour (15, 16, 24 or 32 bits) as blue, green, red, alpha.
void UnpackColour(const BYTE* p, BYTE bits, BYTE* bgra)
{
    if (bits == 15 || bits == 16)
    {
        // Five bits scale to the full byte range: 31 gives 255, 16 gives 131. The top bit is
        // ignored, so 16-bit colours come out opaque.
        WORD v = ReadLe16(p);
        bgra[0] = static_cast<BYTE>((v & 0x1F) * 255 / 31);
        bgra[1] = static_cast<BYTE>(((v >> 5) & 0x1F) * 255 / 31);
        bgra[2] = static_cast<BYTE>(((v >> 10) & 0x1F) * 255 / 31);
        bgra[3] = 255;
    }
    else
    {
        std::memcpy(bgra, p, 3);
        bgra[3] = bits == 32 ? p[3] : 255;
    }
}

class TgaReader
{
  public:
    TgaReader(const BYTE* data, size_t size, const TgaHeader& h) : m_pData(data), m_nSize(size), m_header(h) {}

    bool Read(ImagePixels& out)
    {
        m_nPos = kHeaderSize + m_header.idLength;
        // The map has to be read first, as that moves m_nPos to the first pixel.
        if (!ReadColourMap() || !DataCanHold(static_cast<size_t>(m_header.width) * m_header.height))
            return false;
        std::vector<BYTE> bgra(static_cast<size_t>(m_header.width) * m_header.height * 4);
        if (!(m_header.Compressed() ? ReadRle(bgra) : ReadPlain(bgra)))
            return false;
        return Store(bgra, out);
    }

  private:
    // Refuses headers whose pixels cannot be in the rest of the file, before
    // anything is allocated for them; a run packet holds at most 128 pixels.
    bool DataCanHold(size_t count) const
    {
        size_t left = m_nSize - m_nPos;
        return m_header.Compressed() ? count / 128 <= left : count * m_header.PixelBytes() <= left;
    }

    bool ReadColourMap()
    {
        if (m_header.mapType == 0)
            return true;
        size_t bytes = static_cast<size_t>(m_header.mapLength) * m_header.MapEntryBytes();
        // The position is compared before subtracting, because an unsigned difference would wrap
        // if the ID length pointed past the end.
        if (m_nPos > m_nSize || bytes > m_nSize - m_nPos)
            return false;
        m_map.resize(static_cast<size_t>(m_header.mapLength) * 4);
        for (size_t i = 0; i < m_header.mapLength; ++i)
            UnpackColour(m_pData + m_nPos + i * m_header.MapEntryBytes(), m_header.mapEntryBits, &m_map[i * 4]);
        m_nPos += bytes;
        return true;
    }

    void Unpack(const BYTE* p, BYTE* bgra) const
    {
        if (m_header.BaseType() == kTrueColour)
        {
            UnpackColour(p, m_header.depth, bgra);
        }
        else if (m_header.BaseType() == kGrey)
        {
            bgra[0] = bgra[1] = bgra[2] = p[0];
            bgra[3] = 255;
        }
        else
        {
            // Map entry 0 stands for pixel value mapFirst. With mapFirst 16 and mapLength 4, value
            // 18 takes entry 2, while 15 and 20 fall outside and become opaque black.
            size_t index = p[0] >= m_header.mapFirst ? p[0] - m_header.mapFirst : m_header.mapLength;
            static const BYTE kBlack[4] = {0, 0, 0, 255};
            std::memcpy(bgra, index < m_header.mapLength ? &m_map[index * 4] : kBlack, 4);
        }
    }

    bool ReadPlain(std::vector<BYTE>& bgra)
    {
        size_t count = bgra.size() / 4;
        if (m_nPos > m_nSize || count * m_header.PixelBytes() > m_nSize - m_nPos)
            return false;
        for (size_t i = 0; i < count; ++i)
            Unpack(m_pData + m_nPos + i * m_header.PixelBytes(), &bgra[i * 4]);
        return true;
    }

    bool ReadRle(std::vector<BYTE>& bgra)
    {
        size_t count = bgra.size() / 4;
        size_t done = 0;
        size_t pixelBytes = m_header.PixelBytes();
        while (done < count)
        {
            if (m_nPos >= m_nSize)
                return false;
            BYTE packet = m_pData[m_nPos++];
            // The low seven bits hold the run length less one: 0x83 repeats one stored pixel 4
            // times, 0x02 is followed by 3 separate pixels.
            size_t run = (packet & 0x7F) + 1u;
            bool repeat = (packet & 0x80) != 0;
            size_t stored = repeat ? pixelBytes : run * pixelBytes;
            if (stored > m_nSize - m_nPos)
                return false;
            // A run may cross row ends, and one reaching beyond the last pixel is cut short there.
            for (size_t i = 0; i < run && done < count; ++i, ++done)
            {
                Unpack(m_pData + m_nPos + (repeat ? 0 : i * pixelBytes), &bgra[done * 4]);
            }
            m_nPos += stored;
        }
        return true;
    }

    bool Store(const std::vector<BYTE>& bgra, ImagePixels& out) const
    {
        // Alpha is kept only where the stored colours have 32 bits; the descriptor's alpha bit
        // count is not consulted.
        bool withAlpha = m_header.depth == 32 || (m_header.BaseType() == kColourMapped && m_header.mapEntryBits == 32);
        if (!out.Allocate(m_header.width, m_header.height, withAlpha))
            return false;
        for (DWORD row = 0; row < out.height; ++row)
        {
            // Output row 0 is the bottom one, so a top-down file of height 10 supplies its stored
            // row 9 for it.
            DWORD stored = m_header.TopDown() ? out.height - 1 - row : row;
            for (DWORD x = 0; x < out.width; ++x)
            {
                DWORD storedX = m_header.RightToLeft() ? out.width - 1 - x : x;
                const BYTE* p = &bgra[(static_cast<size_t>(stored) * out.width + storedX) * 4];
                std::memcpy(out.Row(row) + x * 3, p, 3);
                if (withAlpha)
                    out.AlphaRow(row)[x] = p[3];
            }
        }
        return true;
    }

    const BYTE* m_pData;
    size_t m_nSize;
    // A reference, so the header must outlive the reader.
    const TgaHeader& m_header;
    size_t m_nPos = 0;
    // Four BGRA bytes per entry whatever the stored entry size; empty when the file has no map.
    std::vector<BYTE> m_map;
};

} // namespace

// Returns false for a refused file, with out left untouched, since it is first written after all
// pixels have been unpacked.
bool DecodeTga(const BYTE* data, size_t size, ImagePixels& out)
{
    if (size < kHeaderSize)
        return false;
    TgaHeader h = ReadHeader(data);
    return HeaderIsSane(h) && TgaReader(data, size, h).Read(out);
}

void EncodeTga(const ImagePixels& image, std::vector<BYTE>& out)
{
    bool withAlpha = image.HasAlpha();
    out.assign(kHeaderSize, 0);
    out[2] = kTrueColour;
    // Low byte first: a width of 300 is stored as 44, 1. Sides up to kMaxImageSide fit the 16
    // bits.
    out[12] = static_cast<BYTE>(image.width), out[13] = static_cast<BYTE>(image.width >> 8);
    out[14] = static_cast<BYTE>(image.height), out[15] = static_cast<BYTE>(image.height >> 8);
    out[16] = withAlpha ? 32 : 24;
    out[17] = withAlpha ? 8 : 0; // alpha bits; bottom row first
    for (DWORD row = 0; row < image.height; ++row)
    {
        for (DWORD x = 0; x < image.width; ++x)
        {
            // Rows are already in the bottom-first order the header declares, so they go out as
            // they are, but pixel by pixel, which drops the padding at each row's end.
            const BYTE* p = image.Row(row) + x * 3;
            out.insert(out.end(), p, p + 3);
            if (withAlpha)
                out.push_back(image.AlphaRow(row)[x]);
        }
    }
}
