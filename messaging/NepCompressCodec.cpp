/*
 * Clears both outputs before testing the flags, so a refused call leaves null and 0; encoding wins
 * if both directions are set.
 */
#include "NepCompressCodec.h"

#include "NepZlib.h"

BOOL CNepCompressCodec::Process(const BYTE* input, int length, BYTE*& output, int& outputLength, DWORD flags) const
{
    output = nullptr;
    outputLength = 0;
    if (!(flags & NEP_XF_ZLIB))
        return FALSE;
    if (flags & NEP_XF_ENCODE)
        return NepDeflateBuffer(input, length, output, outputLength);
    if (flags & NEP_XF_DECODE)
        return NepInflateBuffer(input, length, output, outputLength);
    return FALSE;
}
