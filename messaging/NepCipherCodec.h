#pragma once
#include "NepLayerFlags.h"

// The cipher layer's codec (AES, ECB, zero-padded); keeps no state.
class CNepCipherCodec
{
public:
    virtual ~CNepCipherCodec() = default;

    // Enciphers (NEP_XF_ENCODE) or deciphers (NEP_XF_DECODE) with the key when
    // flags holds NEP_XF_AES. A null output only reports outputLength. FALSE
    // for an unsupported key length or a negative length.
    BOOL Process(const BYTE* key, int keyBits, const BYTE* input, int length, BYTE* output, int& outputLength,
                 DWORD flags) const;
};
