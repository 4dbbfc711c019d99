#pragma once
#include "NepCipherCodec.h"
#include "NepCompressCodec.h"

class CNepByteBuffer;

// Applies the two message layers to a buffer in place: encoding compresses
// and then enciphers, decoding deciphers and then inflates. Built on the
// stack for one message from the connection's key and flags; the key is the
// caller's and must outlive the transform.
class CNepTransform
{
public:
    CNepTransform(const BYTE* key, int keyBits, DWORD cipherFlags, DWORD compressFlags);
    virtual ~CNepTransform() = default;

    // direction NEP_XF_ENCODE or NEP_XF_DECODE (nothing else); after a
    // failure the buffer's content is unspecified.
    virtual BOOL Apply(CNepByteBuffer& buffer, DWORD direction);
    virtual int Set(const BYTE* key, int keyBits, DWORD cipherFlags, DWORD compressFlags);
    virtual BOOL ApplyCompression(CNepByteBuffer& buffer, DWORD direction);
    virtual BOOL ApplyCipher(CNepByteBuffer& buffer, DWORD direction);
    // The layers of Apply over a whole file: reads sourcePath, applies them
    // in direction NEP_XF_ENCODE or NEP_XF_DECODE and writes the result to
    // destinationPath (which may be the source itself). The result is written
    // beside the destination first and then takes its place, so a failure
    // (FALSE) never leaves a partial file. Files above MAX_FILE_BYTES fail.
    virtual BOOL TransformFile(LPCSTR sourcePath, LPCSTR destinationPath, DWORD direction);

    static const int MAX_FILE_BYTES = 256 * 1024 * 1024;

private:
    static void PrependLayer(CNepByteBuffer& buffer, int32_t flags);
    static void ReplaceWithLayer(CNepByteBuffer& buffer, int32_t flags, int32_t inputLength, const BYTE* body,
                                 int bodyLength);
    // Takes a received layer's header and body length from the front: FALSE
    // when they are not all there or an applied layer's body length does not
    // match the bytes that follow. Flags 0: the rest is the layer's input.
    static BOOL OpenReceivedLayer(CNepByteBuffer& buffer, NepLayerHeader& header);
    BOOL DecodeCipher(CNepByteBuffer& buffer, const NepLayerHeader& header);
    BOOL DecodeCompression(CNepByteBuffer& buffer, const NepLayerHeader& header);

    const BYTE* m_pKey;
    int m_nKeyBits;
    DWORD m_dwCipherFlags;
    DWORD m_dwCompressFlags;
    CNepCompressCodec m_compressCodec;
    CNepCipherCodec m_cipherCodec;
};
