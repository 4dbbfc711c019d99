#include "NepCrc32.h"

#include <cstdint>

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#define NEP_CRC_FOLDING 1
#include <emmintrin.h>
#include <wmmintrin.h>
// The 32-bit build targets processors without SSE2 or PCLMULQDQ: only these
// functions use them, and only once the processor has said it has them.
#define FOLDING_CODE __attribute__((target("pclmul,sse2")))
#endif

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

#ifdef NEP_CRC_FOLDING
BOOL CpuFoldsCarryless()
{
    // The explicit init covers an object that is built before the runtime
    // has probed the processor.
    static const bool folds = (__builtin_cpu_init(),
                               __builtin_cpu_supports("pclmul") != 0 && __builtin_cpu_supports("sse2") != 0);
    return folds ? TRUE : FALSE;
}

// In the reflected order the register's bit 31 is x^0 and bit 0 is x^31, so
// a step by x is a shift right that feeds the polynomial back in.
DWORD ReflectedPowerOfX(int power)
{
    DWORD value = 0x80000000;
    for (int i = 0; i < power; ++i)
        value = (value >> 1) ^ ((value & 1) ? kPolynomial : 0);
    return value;
}

// The multipliers that fold a block forward by so many bits. The carry-less
// product of two reflected values comes out one bit short, hence the shift.
uint64_t FoldMultiplier(int bits)
{
    return uint64_t(ReflectedPowerOfX(bits)) << 1;
}

// floor(x^64 / P) in the reflected order, 33 bits: Barrett's estimate of the
// quotient that the last 64 bits leave.
uint64_t BarrettQuotient()
{
    const uint64_t normal = 0x104C11DB7ull;     // P with its x^32 term
    uint64_t remainder = (normal & 0xFFFFFFFFull) << 32;   // x^64 - x^32 P
    uint64_t quotient = 1ull << 32;
    for (int bit = 31; bit >= 0; --bit)
    {
        if (remainder & (1ull << (32 + bit)))
        {
            quotient |= 1ull << bit;
            remainder ^= normal << bit;
        }
    }
    uint64_t reflected = 0;
    for (int bit = 0; bit < 33; ++bit)
        if (quotient & (1ull << bit))
            reflected |= 1ull << (32 - bit);
    return reflected;
}

struct FoldingConstants
{
    uint64_t by4[2];        // fold 64 bytes ahead: low half, high half
    uint64_t by1[2];        // fold 16 bytes ahead
    uint64_t to64;          // fold the last 96 bits into 64
    uint64_t barrett[2];    // the polynomial (33 bits) and the quotient

    FoldingConstants()
        : by4{FoldMultiplier(4 * 128 + 32), FoldMultiplier(4 * 128 - 32)},
          by1{FoldMultiplier(128 + 32), FoldMultiplier(128 - 32)},
          to64(FoldMultiplier(64)),
          barrett{(uint64_t(kPolynomial) << 1) | 1, BarrettQuotient()}
    {
    }
};

const FoldingConstants& SharedFoldingConstants()
{
    static const FoldingConstants constants;
    return constants;
}

FOLDING_CODE __m128i Pair(const uint64_t (&values)[2])
{
    return _mm_set_epi64x(static_cast<long long>(values[1]), static_cast<long long>(values[0]));
}

// One 128-bit block carried forward by the multipliers' distance, added to
// the block that stands there.
FOLDING_CODE __m128i FoldInto(__m128i block, __m128i multipliers, __m128i there)
{
    const __m128i low = _mm_clmulepi64_si128(block, multipliers, 0x00);
    const __m128i high = _mm_clmulepi64_si128(block, multipliers, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), there);
}

FOLDING_CODE __m128i Load(const BYTE* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The register after length bytes (at least 64, a multiple of 16), from the
// running register crc. Four blocks travel side by side 64 bytes a step, are
// folded into one, which takes in the remaining blocks; the 128 bits left are
// reduced to 64 and then, by Barrett, to the 32-bit remainder.
FOLDING_CODE DWORD FoldBlocks(const BYTE* p, DWORD length, DWORD crc)
{
    const FoldingConstants& k = SharedFoldingConstants();
    __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = Load(p + 16);
    __m128i x2 = Load(p + 32);
    __m128i x3 = Load(p + 48);
    p += 64;
    length -= 64;

    const __m128i by4 = Pair(k.by4);
    for (; length >= 64; length -= 64, p += 64)
    {
        x0 = FoldInto(x0, by4, Load(p));
        x1 = FoldInto(x1, by4, Load(p + 16));
        x2 = FoldInto(x2, by4, Load(p + 32));
        x3 = FoldInto(x3, by4, Load(p + 48));
    }

    const __m128i by1 = Pair(k.by1);
    __m128i x = FoldInto(x0, by1, x1);
    x = FoldInto(x, by1, x2);
    x = FoldInto(x, by1, x3);
    for (; length >= 16; length -= 16, p += 16)
        x = FoldInto(x, by1, Load(p));

    const __m128i low32 = _mm_set_epi32(0, -1, 0, -1);
    // 128 -> 96: the low half goes 64 bits on and meets the high half.
    x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(x, by1, 0x10));
    // 96 -> 64: the low 32 bits go 32 bits on.
    const __m128i to64 = _mm_set_epi64x(0, static_cast<long long>(k.to64));
    x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(_mm_and_si128(x, low32), to64, 0x00));
    // 64 -> 32: subtract the estimated quotient times the polynomial.
    const __m128i barrett = Pair(k.barrett);
    __m128i estimate = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
    estimate = _mm_clmulepi64_si128(_mm_and_si128(estimate, low32), barrett, 0x00);
    x = _mm_xor_si128(x, estimate);
    return static_cast<DWORD>(_mm_cvtsi128_si32(_mm_srli_si128(x, 4)));
}
#else
BOOL CpuFoldsCarryless()
{
    return FALSE;
}
#endif

const DWORD FOLDING_MIN_LENGTH = 64;
}

CNepCrc32::CNepCrc32()
    : m_table(SharedTables()), m_bFolding(CpuFoldsCarryless())
{
}

void CNepCrc32::UseCarrylessMultiply(BOOL use)
{
    m_bFolding = use && CpuFoldsCarryless() ? TRUE : FALSE;
}

DWORD CNepCrc32::Compute(const void* data, DWORD length) const
{
    if (!data || length == 0)
        return 0;

    const BYTE* p = static_cast<const BYTE*>(data);
    DWORD crc = 0xFFFFFFFF;
#ifdef NEP_CRC_FOLDING
    if (m_bFolding && length >= FOLDING_MIN_LENGTH)
    {
        const DWORD folded = length & ~DWORD(15);
        crc = FoldBlocks(p, folded, crc);
        p += folded;
        length -= folded;
    }
#endif
    return ~ComputeWithTables(p, length, crc);
}

// The register after the bytes, from the running register crc.
DWORD CNepCrc32::ComputeWithTables(const BYTE* p, DWORD length, DWORD crc) const
{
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
    return crc;
}

void CNepCrc32::Update(const void* data, DWORD length, DWORD& crc) const
{
    const BYTE* p = static_cast<const BYTE*>(data);
    for (DWORD i = 0; i < length; ++i)
        crc = (crc >> 8) ^ m_table[(crc ^ p[i]) & 0xFF];
}
