/*
 * Builds a fresh key schedule for each accepted call, then passes the whole buffer to CNepAes; if
 * both direction flags are set, encoding wins.
 */
#include "NepCipherCodec.h"

#include "NepAes.h"

BOOL CNepCipherCodec::Process(const BYTE* key, int keyBits, const BYTE* input, int length, BYTE* output,
                              int& outputLength, DWORD flags) const
{
    if (!(flags & NEP_XF_AES))
        return FALSE;
    CNepAes aes;
    if (!aes.SetKey(key, keyBits))
        return FALSE;
    if (flags & NEP_XF_ENCODE)
        return aes.EncryptBuffer(input, length, output, outputLength);
    if (flags & NEP_XF_DECODE)
        return aes.DecryptBuffer(input, length, output, outputLength);
    return FALSE;
}
