/*
 * Wraps a buffer in a compression layer and then a cipher layer, or takes them off in the opposite
 * order. Each layer puts a 20-byte front before its body: flags, input length, two reserved words
 * and body length. Flags of 0 mark a layer that was not applied, so both fronts are present in
 * either case. When decoding, the flags come from the received fronts, while the key comes from
 * this object. TransformFile runs the same path over a file held whole in memory.
 */
#include "NepTransform.h"

#include "NepByteBuffer.h"
#include "NepFrame.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace
{
const int LAYER_FRONT = sizeof(NepLayerHeader) + 4;
const size_t FILE_CHUNK = 64 * 1024;

bool ReadWholeFile(LPCSTR path, CNepByteBuffer& buffer)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    std::unique_ptr<char[]> chunk(new char[FILE_CHUNK]);
    bool ok = true;
    buffer.Clear();
    for (;;)
    {
        size_t got = std::fread(chunk.get(), 1, FILE_CHUNK, file);
        // Tested before appending, so the buffer stays within the limit. A file of exactly 256 MB
        // passes: after 4096 full chunks, the next read gives 0 bytes with 0 left.
        if (got > static_cast<size_t>(CNepTransform::MAX_FILE_BYTES - buffer.Size()))
        {
            ok = false;
            break;
        }
        buffer.Append(chunk.get(), static_cast<int>(got));
        // A short read means either the end of the file or an error, and ferror tells them apart.
        if (got < FILE_CHUNK)
        {
            ok = !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    return ok;
}

bool WriteWholeFile(LPCSTR path, const CNepByteBuffer& buffer)
{
    std::string part = std::string(path) + ".part";
    FILE* file = std::fopen(part.c_str(), "wb");
    if (!file)
        return false;
    size_t size = static_cast<size_t>(buffer.Size());
    // An empty buffer is not asked for its first byte; the empty file counts as written.
    bool ok = size == 0 || std::fwrite(buffer.At(0), 1, size, file) == size;
    // The file is closed even after a failed write, and a failed close counts as failure because
    // buffered bytes may be written only then.
    ok = std::fclose(file) == 0 && ok;
    if (ok)
    {
        // rename does not replace an existing file on every system.
        std::remove(path);
        ok = std::rename(part.c_str(), path) == 0;
    }
    if (!ok)
        std::remove(part.c_str());
    return ok;
}
}

CNepTransform::CNepTransform(const BYTE* key, int keyBits, DWORD cipherFlags, DWORD compressFlags)
    : m_pKey(key), m_nKeyBits(keyBits), m_dwCipherFlags(cipherFlags), m_dwCompressFlags(compressFlags)
{
}

int CNepTransform::Set(const BYTE* key, int keyBits, DWORD cipherFlags, DWORD compressFlags)
{
    m_pKey = key;
    m_nKeyBits = keyBits;
    m_dwCipherFlags = cipherFlags;
    m_dwCompressFlags = compressFlags;
    return 1;
}

BOOL CNepTransform::Apply(CNepByteBuffer& buffer, DWORD direction)
{
    // The cipher covers the compression front as well. With both flags 0, a 10-byte message grows
    // to 30 bytes and then to 50.
    if (direction == NEP_XF_ENCODE)
        return ApplyCompression(buffer, direction) && ApplyCipher(buffer, direction);
    if (direction == NEP_XF_DECODE)
        return ApplyCipher(buffer, direction) && ApplyCompression(buffer, direction);
    // Other values are refused here because the layer methods test only the encode bit and would
    // treat anything without it as decoding.
    return FALSE;
}

BOOL CNepTransform::TransformFile(LPCSTR sourcePath, LPCSTR destinationPath, DWORD direction)
{
    if (!sourcePath || !destinationPath || (direction != NEP_XF_ENCODE && direction != NEP_XF_DECODE))
        return FALSE;
    try
    {
        CNepByteBuffer buffer;
        // Each step runs only if the one before succeeded, so the destination is not touched until
        // the transformed bytes are ready. The source is closed by then, which lets both paths
        // name the same file.
        return ReadWholeFile(sourcePath, buffer) && Apply(buffer, direction) && WriteWholeFile(destinationPath, buffer);
    }
    catch (const std::bad_alloc&)
    {
        return FALSE;
    }
}

// Input and body length are equal, as the bytes are carried unchanged: 10 bytes become 30, with 10
// in both fields.
void CNepTransform::PrependLayer(CNepByteBuffer& buffer, int32_t flags)
{
    BYTE front[LAYER_FRONT] = {};
    int32_t size = buffer.Size();
    NepWriteInt32(front, flags);
    NepWriteInt32(front + 4, size);
    NepWriteInt32(front + 16, size);
    buffer.Prepend(front, LAYER_FRONT);
}

// The body must not point into the buffer, which is cleared before the body is appended.
void CNepTransform::ReplaceWithLayer(CNepByteBuffer& buffer, int32_t flags, int32_t inputLength, const BYTE* body,
                                     int bodyLength)
{
    BYTE front[LAYER_FRONT] = {};
    NepWriteInt32(front, flags);
    NepWriteInt32(front + 4, inputLength);
    NepWriteInt32(front + 16, bodyLength);
    buffer.Clear();
    buffer.Reserve(LAYER_FRONT + bodyLength);
    buffer.Append(front, LAYER_FRONT);
    buffer.Append(body, bodyLength);
}

BOOL CNepTransform::OpenReceivedLayer(CNepByteBuffer& buffer, NepLayerHeader& header)
{
    if (buffer.Size() < LAYER_FRONT)
        return FALSE;
    const BYTE* front = buffer.At(0);
    header.flags = NepReadInt32(front);
    header.inputLength = NepReadInt32(front + 4);
    header.reserved1 = NepReadInt32(front + 8);
    header.reserved2 = NepReadInt32(front + 12);
    // Read before the front is dropped, because the pointer refers to the buffer's own bytes.
    int32_t bodyLength = NepReadInt32(front + 16);
    buffer.DropFront(LAYER_FRONT);
    // A layer that was not applied carries its input as it was, whatever its
    // body length says.
    return header.flags == 0 || bodyLength == buffer.Size();
}

BOOL CNepTransform::ApplyCompression(CNepByteBuffer& buffer, DWORD direction)
{
    if (direction & NEP_XF_ENCODE)
    {
        int32_t size = buffer.Size();
        BYTE* deflated = nullptr;
        int deflatedLength = 0;
        // Failing to compress is not an error: the bytes go out unchanged under flags 0, and the
        // receiver skips inflating them.
        if (m_dwCompressFlags == 0 ||
            !m_compressCodec.Process(buffer.At(0), size, deflated, deflatedLength, m_dwCompressFlags | NEP_XF_ENCODE))
        {
            PrependLayer(buffer, 0);
            return TRUE;
        }
        // The codec hands over an array that must be released here, after its bytes have been
        // copied.
        std::unique_ptr<BYTE[]> owner(deflated);
        // The flags travel in the front, so the receiver inflates with the sender's settings and
        // not its own.
        ReplaceWithLayer(buffer, static_cast<int32_t>(m_dwCompressFlags), size, deflated, deflatedLength);
        return TRUE;
    }
    NepLayerHeader header;
    if (!OpenReceivedLayer(buffer, header))
        return FALSE;
    return header.flags == 0 || DecodeCompression(buffer, header);
}

BOOL CNepTransform::DecodeCompression(CNepByteBuffer& buffer, const NepLayerHeader& header)
{
    BYTE* inflated = nullptr;
    int inflatedLength = 0;
    // The received flags are combined with the decode bit to choose the codec's settings;
    // m_dwCompressFlags plays no part in decoding.
    DWORD flags = static_cast<DWORD>(header.flags) | NEP_XF_DECODE;
    if (!m_compressCodec.Process(buffer.At(0), buffer.Size(), inflated, inflatedLength, flags))
        return FALSE;
    std::unique_ptr<BYTE[]> owner(inflated);
    buffer.Clear();
    buffer.Reserve(inflatedLength);
    buffer.Append(inflated, inflatedLength);
    return TRUE;
}

BOOL CNepTransform::ApplyCipher(CNepByteBuffer& buffer, DWORD direction)
{
    if (direction & NEP_XF_ENCODE)
    {
        // Without cipher flags the layer is only marked as not applied. Unlike compression, a
        // cipher that is asked for and fails makes the encoding fail, so the message is not passed
        // on unenciphered.
        if (m_dwCipherFlags == 0)
        {
            PrependLayer(buffer, 0);
            return TRUE;
        }
        int32_t size = buffer.Size();
        DWORD flags = m_dwCipherFlags | NEP_XF_ENCODE;
        int outputLength = 0;
        // The codec is called twice: with no output it reports the length needed, then it fills an
        // array of that size. The buffer must not change between the calls.
        if (!m_cipherCodec.Process(m_pKey, m_nKeyBits, buffer.At(0), size, nullptr, outputLength, flags))
            return FALSE;
        std::unique_ptr<BYTE[]> output(new BYTE[static_cast<size_t>(outputLength)]);
        if (!m_cipherCodec.Process(m_pKey, m_nKeyBits, buffer.At(0), size, output.get(), outputLength, flags))
            return FALSE;
        // The input length is recorded because the enciphered body can be longer than what went
        // in; DecodeCipher needs it to find the end.
        ReplaceWithLayer(buffer, static_cast<int32_t>(m_dwCipherFlags), size, output.get(), outputLength);
        return TRUE;
    }
    NepLayerHeader header;
    if (!OpenReceivedLayer(buffer, header))
        return FALSE;
    return header.flags == 0 || DecodeCipher(buffer, header);
}

BOOL CNepTransform::DecodeCipher(CNepByteBuffer& buffer, const NepLayerHeader& header)
{
    // The input length comes from the received front, so it is checked before use: it may be
    // neither negative nor longer than the enciphered body.
    if (header.inputLength < 0 || header.inputLength > buffer.Size())
        return FALSE;
    DWORD flags = static_cast<DWORD>(header.flags) | NEP_XF_DECODE;
    int outputLength = 0;
    if (!m_cipherCodec.Process(m_pKey, m_nKeyBits, buffer.At(0), buffer.Size(), nullptr, outputLength, flags) ||
        outputLength <= 0)
        return FALSE;
    // The size follows from received data, so a failed allocation is turned into FALSE instead of
    // an exception.
    std::unique_ptr<BYTE[]> output(new (std::nothrow) BYTE[static_cast<size_t>(outputLength)]);
    if (!output ||
        !m_cipherCodec.Process(m_pKey, m_nKeyBits, buffer.At(0), buffer.Size(), output.get(), outputLength, flags))
        return FALSE;
    buffer.Clear();
    // Only the recorded input length is kept. If 10 bytes had been enciphered into a body of 16,
    // the first 10 deciphered bytes return to the buffer and the filling is left out.
    buffer.Append(output.get(), header.inputLength);
    return TRUE;
}
