#pragma once
#include "NepLayerFlags.h"

// The compression layer's codec; keeps no state.
class CNepCompressCodec
{
public:
    virtual ~CNepCompressCodec() = default;

    // Deflates (NEP_XF_ENCODE) or inflates (NEP_XF_DECODE) when flags holds
    // NEP_XF_ZLIB; on success output is a new block (new BYTE[]) that the
    // caller frees.
    BOOL Process(const BYTE* input, int length, BYTE*& output, int& outputLength, DWORD flags) const;
};
