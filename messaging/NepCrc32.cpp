#include "NepCrc32.h"

namespace
{
const DWORD kPolynomial = 0xEDB88320;   // reflected 0x04C11DB7

// Slice k maps a byte to the register it leaves after k more zero bytes; slice
// 0 is the usual byte table. Kept are slices 0..3, which take in one word, and
// 12..15, which take in a word and skip the 12 bytes after it.
struct Crc32Tables
{
    DWORD entries[8 * 256];

    Crc32Tables()
    {
        DWORD slice[256];
        for (DWORD n = 0; n < 256; ++n)
        {
            DWORD crc = n;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? (crc >> 1) ^ kPolynomial : crc >> 1;
            slice[n] = crc;
            entries[n] = crc;
        }
        for (int k = 1; k < 16; ++k)
        {
            for (int n = 0; n < 256; ++n)
                slice[n] = (slice[n] >> 8) ^ entries[slice[n] & 0xFF];
            if (k < 4 || k >= 12)
            {
                DWORD* kept = entries + (k < 4 ? k : k - 8) * 256;
                for (int n = 0; n < 256; ++n)
                    kept[n] = slice[n];
            }
        }
    }
};

const DWORD* SharedTables()
{
    static const Crc32Tables tables;
    return tables.entries;
}

DWORD LoadLittleEndian(const BYTE* p)
{
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}

// The register after a word that already has the register folded in, through
// four consecutive slices (the first byte meets the last slice).
DWORD SliceWord(const DWORD* slices, DWORD word)
{
    return slices[3 * 256 + (word & 0xFF)] ^ slices[2 * 256 + ((word >> 8) & 0xFF)]
        ^ slices[256 + ((word >> 16) & 0xFF)] ^ slices[word >> 24];
}
}

CNepCrc32::CNepCrc32()
    : m_table(SharedTables())
{
}

DWORD CNepCrc32::Compute(const void* data, DWORD length) const
{
    if (!data || length == 0)
        return 0;

    const BYTE* p = static_cast<const BYTE*>(data);
    DWORD crc = 0xFFFFFFFF;
    if (length >= 32)
    {
        // Lane k takes words k, k + 4, k + 8, ... and sees the other lanes'
        // words as zeros. The register is linear, so the lanes add up to the
        // CRC, and their four chains of lookups run side by side.
        const DWORD* skip = m_table + 4 * 256;
        DWORD lane1 = 0;
        DWORD lane2 = 0;
        DWORD lane3 = 0;
        for (; length >= 32; length -= 16, p += 16)
        {
            crc = SliceWord(skip, crc ^ LoadLittleEndian(p));
            lane1 = SliceWord(skip, lane1 ^ LoadLittleEndian(p + 4));
            lane2 = SliceWord(skip, lane2 ^ LoadLittleEndian(p + 8));
            lane3 = SliceWord(skip, lane3 ^ LoadLittleEndian(p + 12));
        }
        // Lane k now stands just before word k of the next 16 bytes.
        crc = SliceWord(m_table, crc ^ LoadLittleEndian(p));
        crc = SliceWord(m_table, crc ^ lane1 ^ LoadLittleEndian(p + 4));
        crc = SliceWord(m_table, crc ^ lane2 ^ LoadLittleEndian(p + 8));
        crc = SliceWord(m_table, crc ^ lane3 ^ LoadLittleEndian(p + 12));
        length -= 16;
        p += 16;
    }
    for (; length >= 4; length -= 4, p += 4)
        crc = SliceWord(m_table, crc ^ LoadLittleEndian(p));
    Update(p, length, crc);
    return ~crc;
}

void CNepCrc32::Update(const void* data, DWORD length, DWORD& crc) const
{
    const BYTE* p = static_cast<const BYTE*>(data);
    for (DWORD i = 0; i < length; ++i)
        crc = (crc >> 8) ^ m_table[(crc ^ p[i]) & 0xFF];
}
