#include "NepAes.h"

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#define NEP_AES_HARDWARE 1
#include <wmmintrin.h>
#endif

// The state and the round keys are held as one word per column with row 0 in
// the low byte, i.e. the column's four bytes loaded little-endian.
namespace
{
struct AesTables
{
    BYTE sbox[256];
    BYTE invSbox[256];
    DWORD encrypt[4][256];   // SubBytes and MixColumns of a byte in row 0..3
    DWORD decrypt[4][256];   // InvSubBytes and InvMixColumns of a byte in row 0..3

    AesTables();
};

BYTE Xtime(BYTE a)
{
    return BYTE((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
}

BYTE Multiply(BYTE a, BYTE b)
{
    BYTE product = 0;
    for (; b; b >>= 1, a = Xtime(a))
    {
        if (b & 1)
            product ^= a;
    }
    return product;
}

BYTE RotateByte(BYTE b, int bits)
{
    return BYTE((b << bits) | (b >> (8 - bits)));
}

DWORD RotateLeft(DWORD w, int bits)
{
    return bits ? (w << bits) | (w >> (32 - bits)) : w;
}

DWORD PackColumn(BYTE row0, BYTE row1, BYTE row2, BYTE row3)
{
    return DWORD(row0) | (DWORD(row1) << 8) | (DWORD(row2) << 16) | (DWORD(row3) << 24);
}

BYTE Row(DWORD column, int row)
{
    return BYTE(column >> (8 * row));
}

DWORD LoadColumn(const BYTE* p)
{
    return PackColumn(p[0], p[1], p[2], p[3]);
}

void StoreColumn(DWORD column, BYTE* p)
{
    for (int row = 0; row < 4; ++row)
        p[row] = Row(column, row);
}

AesTables::AesTables()
{
    // Every non-zero element is a power of the generator 3, which gives the
    // multiplicative inverses the S-box is built on.
    BYTE power[255];
    BYTE logarithm[256] = {};
    BYTE x = 1;
    for (int i = 0; i < 255; ++i)
    {
        power[i] = x;
        logarithm[x] = BYTE(i);
        x ^= Xtime(x);   // times 3
    }
    for (int n = 0; n < 256; ++n)
    {
        const BYTE inverse = n ? power[(255 - logarithm[n]) % 255] : 0;
        const BYTE s = inverse ^ RotateByte(inverse, 1) ^ RotateByte(inverse, 2)
            ^ RotateByte(inverse, 3) ^ RotateByte(inverse, 4) ^ 0x63;
        sbox[n] = s;
        invSbox[s] = BYTE(n);
    }
    for (int n = 0; n < 256; ++n)
    {
        const BYTE s = sbox[n];
        const BYTE v = invSbox[n];
        const DWORD mixed = PackColumn(Multiply(s, 2), s, s, Multiply(s, 3));
        const DWORD unmixed = PackColumn(Multiply(v, 14), Multiply(v, 9), Multiply(v, 13), Multiply(v, 11));
        for (int row = 0; row < 4; ++row)
        {
            encrypt[row][n] = RotateLeft(mixed, 8 * row);
            decrypt[row][n] = RotateLeft(unmixed, 8 * row);
        }
    }
}

const AesTables& Tables()
{
    static const AesTables tables;
    return tables;
}

DWORD SubWord(DWORD w)
{
    const BYTE* sbox = Tables().sbox;
    return PackColumn(sbox[Row(w, 0)], sbox[Row(w, 1)], sbox[Row(w, 2)], sbox[Row(w, 3)]);
}

// A decryption table holds InvMixColumns of the inverse S-box of its index, so
// looking it up at S-box values leaves InvMixColumns alone.
DWORD InvMixColumn(DWORD w)
{
    const AesTables& t = Tables();
    return t.decrypt[0][t.sbox[Row(w, 0)]] ^ t.decrypt[1][t.sbox[Row(w, 1)]]
        ^ t.decrypt[2][t.sbox[Row(w, 2)]] ^ t.decrypt[3][t.sbox[Row(w, 3)]];
}

int RoundsForKeyBits(int bits)
{
    if (bits < 97 || bits > 256)
        return 0;
    switch ((bits + 31) / 32)
    {
    case 4: return 10;
    case 6: return 12;
    case 8: return 14;
    default: return 0;
    }
}

void ExpandKey(const BYTE* key, int nk, int rounds, DWORD* w)
{
    for (int i = 0; i < nk; ++i)
        w[i] = LoadColumn(key + 4 * i);
    BYTE rcon = 1;
    for (int i = nk; i < 4 * (rounds + 1); ++i)
    {
        DWORD temp = w[i - 1];
        if (i % nk == 0)
        {
            temp = SubWord(RotateLeft(temp, 24)) ^ rcon;   // RotWord moves row 1 to row 0
            rcon = Xtime(rcon);
        }
        else if (nk > 6 && i % nk == 4)
        {
            temp = SubWord(temp);
        }
        w[i] = w[i - nk] ^ temp;
    }
}

// Round keys of the equivalent inverse cipher: reversed, and InvMixColumns
// applied to all but the first and last, as both decryption paths need them.
void InvertKey(const DWORD* encryptKey, int rounds, DWORD* decryptKey)
{
    for (int round = 0; round <= rounds; ++round)
    {
        for (int c = 0; c < 4; ++c)
        {
            const DWORD w = encryptKey[4 * (rounds - round) + c];
            decryptKey[4 * round + c] = (round == 0 || round == rounds) ? w : InvMixColumn(w);
        }
    }
}

// Row r of output column c comes from column c + r * kRowStep: step 1 is
// ShiftRows, step 3 InvShiftRows.
template <int kRowStep>
DWORD ShiftedColumn(const DWORD (&table)[4][256], const DWORD state[4], int c)
{
    return table[0][Row(state[c], 0)] ^ table[1][Row(state[(c + kRowStep) & 3], 1)]
        ^ table[2][Row(state[(c + 2 * kRowStep) & 3], 2)] ^ table[3][Row(state[(c + 3 * kRowStep) & 3], 3)];
}

template <int kRowStep>
DWORD ShiftedFinalColumn(const BYTE (&box)[256], const DWORD state[4], int c)
{
    return PackColumn(box[Row(state[c], 0)], box[Row(state[(c + kRowStep) & 3], 1)],
        box[Row(state[(c + 2 * kRowStep) & 3], 2)], box[Row(state[(c + 3 * kRowStep) & 3], 3)]);
}

template <int kRowStep>
void CipherPortable(const DWORD (&table)[4][256], const BYTE (&finalBox)[256], const DWORD* roundKey,
    int rounds, const BYTE* in, BYTE* out)
{
    DWORD state[4];
    for (int c = 0; c < 4; ++c)
        state[c] = LoadColumn(in + 4 * c) ^ roundKey[c];
    for (int round = 1; round < rounds; ++round)
    {
        roundKey += 4;
        // Spelled out per column so that the state stays in registers.
        const DWORD next[4] = {
            ShiftedColumn<kRowStep>(table, state, 0) ^ roundKey[0],
            ShiftedColumn<kRowStep>(table, state, 1) ^ roundKey[1],
            ShiftedColumn<kRowStep>(table, state, 2) ^ roundKey[2],
            ShiftedColumn<kRowStep>(table, state, 3) ^ roundKey[3],
        };
        std::memcpy(state, next, sizeof(state));
    }
    roundKey += 4;
    for (int c = 0; c < 4; ++c)
        StoreColumn(ShiftedFinalColumn<kRowStep>(finalBox, state, c) ^ roundKey[c], out + 4 * c);
}

void EncryptPortable(const DWORD* roundKey, int rounds, const BYTE* in, BYTE* out)
{
    const AesTables& t = Tables();
    CipherPortable<1>(t.encrypt, t.sbox, roundKey, rounds, in, out);
}

void DecryptPortable(const DWORD* roundKey, int rounds, const BYTE* in, BYTE* out)
{
    const AesTables& t = Tables();
    CipherPortable<3>(t.decrypt, t.invSbox, roundKey, rounds, in, out);
}

#ifdef NEP_AES_HARDWARE
BOOL CpuHasAes()
{
    // The explicit init covers a CNepAes that is a static object, built
    // before the runtime has probed the processor.
    static const bool hasAes = (__builtin_cpu_init(), __builtin_cpu_supports("aes") != 0);
    return hasAes ? TRUE : FALSE;
}

// On x86 the column words lie in memory in the byte order the instructions use.
__attribute__((target("aes,sse2"))) __m128i LoadRoundKey(const DWORD* roundKey, int round)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(roundKey + 4 * round));
}

__attribute__((target("aes,sse2"))) void EncryptHardware(const DWORD* roundKey, int rounds, const BYTE* in, BYTE* out)
{
    __m128i state = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), LoadRoundKey(roundKey, 0));
    for (int round = 1; round < rounds; ++round)
        state = _mm_aesenc_si128(state, LoadRoundKey(roundKey, round));
    state = _mm_aesenclast_si128(state, LoadRoundKey(roundKey, rounds));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), state);
}

__attribute__((target("aes,sse2"))) void DecryptHardware(const DWORD* roundKey, int rounds, const BYTE* in, BYTE* out)
{
    __m128i state = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), LoadRoundKey(roundKey, 0));
    for (int round = 1; round < rounds; ++round)
        state = _mm_aesdec_si128(state, LoadRoundKey(roundKey, round));
    state = _mm_aesdeclast_si128(state, LoadRoundKey(roundKey, rounds));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), state);
}
#else
BOOL CpuHasAes()
{
    return FALSE;
}
#endif
}

void NepAesBuildTables()
{
    Tables();
}

CNepAes::CNepAes()
{
    NepAesBuildTables();
    m_bHardware = CpuHasAes();
}

BOOL CNepAes::SetKey(const BYTE* key, int bits)
{
    m_rounds = 0;
    const int rounds = RoundsForKeyBits(bits);
    if (!key || rounds == 0)
        return FALSE;
    ExpandKey(key, rounds - 6, rounds, m_encryptKey);
    InvertKey(m_encryptKey, rounds, m_decryptKey);
    m_rounds = rounds;
    return TRUE;
}

void CNepAes::EncryptBlock(const BYTE in[16], BYTE out[16]) const
{
    if (!HasKey())
        std::memset(out, 0, 16);
#ifdef NEP_AES_HARDWARE
    else if (m_bHardware)
        EncryptHardware(m_encryptKey, m_rounds, in, out);
#endif
    else
        EncryptPortable(m_encryptKey, m_rounds, in, out);
}

void CNepAes::DecryptBlock(const BYTE in[16], BYTE out[16]) const
{
    if (!HasKey())
        std::memset(out, 0, 16);
#ifdef NEP_AES_HARDWARE
    else if (m_bHardware)
        DecryptHardware(m_decryptKey, m_rounds, in, out);
#endif
    else
        DecryptPortable(m_decryptKey, m_rounds, in, out);
}

// The input and output of the buffer functions must not overlap.
BOOL CNepAes::EncryptBuffer(const BYTE* input, int length, BYTE* output, int& outputLength) const
{
    return CipherBuffer(&CNepAes::EncryptBlock, TRUE, input, length, output, outputLength);
}

BOOL CNepAes::DecryptBuffer(const BYTE* input, int length, BYTE* output, int& outputLength) const
{
    return CipherBuffer(&CNepAes::DecryptBlock, FALSE, input, length, output, outputLength);
}

BOOL CNepAes::CipherBuffer(BlockFunction cipher, BOOL padAlways, const BYTE* input, int length, BYTE* output,
    int& outputLength) const
{
    // Beyond this the padded length no longer fits an int.
    if (length < 0 || length > INT_MAX - 16 || !HasKey())
        return FALSE;
    const int rest = length % 16;
    const int whole = length - rest;
    outputLength = whole + 16;
    if (!output)
        return TRUE;

    for (int offset = 0; offset < whole; offset += 16)
        (this->*cipher)(input + offset, output + offset);
    if (rest != 0 || padAlways)
    {
        BYTE last[16] = {};
        std::copy_n(input + whole, rest, last);
        (this->*cipher)(last, output + whole);
    }
    return TRUE;
}

void CNepAes::UseAesInstructions(BOOL use)
{
    m_bHardware = (use && CpuHasAes()) ? TRUE : FALSE;
}
