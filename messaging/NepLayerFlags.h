#pragma once
#include <WinTypes.h>

// Direction and algorithm flags of the message layers.
const DWORD NEP_XF_ENCODE = 0x1;    // compress, encipher
const DWORD NEP_XF_DECODE = 0x2;    // decipher, inflate
const DWORD NEP_XF_AES = 0x100;     // cipher layer: AES
const DWORD NEP_XF_ZLIB = 0x400;    // compression layer: zlib

// Each layer's output: flags, input length, two reserved words, then the body
// length and the body.
struct NepLayerHeader
{
    int32_t flags;          // the layer's flags when applied, 0 when not
    int32_t inputLength;    // bytes that went into the layer
    int32_t reserved1;
    int32_t reserved2;
};
static_assert(sizeof(NepLayerHeader) == 16, "layer header is four words");
