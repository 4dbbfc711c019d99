/*
 * Compresses and inflates bytes with zlib, either between two sequential streams or from one
 * memory block into a new one. The buffer functions go through RunOverMemory, which wraps the
 * input in a source stream, runs the matching stream function and copies what the sink collected.
 * Each call sets up and ends its own z_stream, so nothing carries over from one call to the next.
 */
#include "NepZlib.h"

#include "NepStreamSink.h"
#include "NepStreamSource.h"

#include <zlib.h>

#include <cstring>
#include <new>

namespace
{
const ULONG DEFLATE_INPUT_CHUNK = 32768;
const ULONG DEFLATE_OUTPUT_AREA = 4096;
const ULONG INFLATE_INPUT_CHUNK = 4096;
const ULONG INFLATE_OUTPUT_AREA = 32768;

bool WriteAll(ISequentialStream* sink, const BYTE* bytes, ULONG count)
{
    if (count == 0)
        return true;
    ULONG written = 0;
    return sink->Write(bytes, count, &written) == S_OK && written == count;
}

// Runs a stream function from memory into memory: its output as a new block.
BOOL RunOverMemory(BOOL (*run)(ISequentialStream*, ISequentialStream*), const BYTE* input, int length, ULONG limit,
                   BYTE*& output, int& outputLength)
{
    // Cleared first, so that a FALSE return leaves the caller with null and 0.
    output = nullptr;
    outputLength = 0;
    if (!input || length <= 0)
        return FALSE;
    CNepStreamSource source(input, static_cast<ULONG>(length));
    CNepStreamSink sink(limit);
    if (!run(&source, &sink))
        return FALSE;
    const std::vector<BYTE>& bytes = sink.Bytes();
    if (bytes.empty())
        return FALSE;
    output = new (std::nothrow) BYTE[bytes.size()];
    if (!output)
        return FALSE;
    std::memcpy(output, bytes.data(), bytes.size());
    outputLength = static_cast<int>(bytes.size());
    return TRUE;
}
}

BOOL NepDeflateStream(ISequentialStream* source, ISequentialStream* sink)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return FALSE;
    BYTE input[DEFLATE_INPUT_CHUNK];
    BYTE output[DEFLATE_OUTPUT_AREA];
    bool ok = true;
    ULONG read = 0;
    while (ok && source->Read(input, sizeof(input), &read) == S_OK && read > 0)
    {
        stream.next_in = input;
        stream.avail_in = read;
        int result;
        do
        {
            stream.next_out = output;
            stream.avail_out = sizeof(output);
            // The sync flush brings out what this chunk yields, so nothing is held back when the
            // source ends. A full output area means there may be more: 10000 bytes take rounds of
            // 4096, 4096 and 1808.
            result = deflate(&stream, Z_SYNC_FLUSH);
            ok = WriteAll(sink, output, sizeof(output) - stream.avail_out);
        } while (ok && result == Z_OK && stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return ok;
}

BOOL NepInflateStream(ISequentialStream* source, ISequentialStream* sink)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    if (inflateInit(&stream) != Z_OK)
        return FALSE;
    BYTE input[INFLATE_INPUT_CHUNK];
    BYTE* output = new (std::nothrow) BYTE[INFLATE_OUTPUT_AREA];
    // A failed allocation skips the loop but still reaches inflateEnd and delete[], which accepts
    // null.
    bool ok = output != nullptr;
    bool finished = false;
    ULONG read = 0;
    while (ok && !finished && source->Read(input, sizeof(input), &read) == S_OK && read > 0)
    {
        stream.next_in = input;
        stream.avail_in = read;
        do
        {
            stream.next_out = output;
            stream.avail_out = INFLATE_OUTPUT_AREA;
            int result = inflate(&stream, Z_SYNC_FLUSH);
            // Z_BUF_ERROR only says that this chunk allows no more progress.
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                ok = false;
            else
                ok = WriteAll(sink, output, INFLATE_OUTPUT_AREA - stream.avail_out);
            // The stream's end stops both loops, and input after it is ignored. Input that runs
            // out without such an end still counts as success, which the unfinished output of
            // NepDeflateStream needs.
            finished = result == Z_STREAM_END;
        } while (ok && !finished && stream.avail_out == 0);
    }
    inflateEnd(&stream);
    delete[] output;
    return ok;
}

BOOL NepDeflateBuffer(const BYTE* input, int length, BYTE*& output, int& outputLength)
{
    // The limit is the largest int, the type in which the length is returned.
    return RunOverMemory(NepDeflateStream, input, length, 0x7FFFFFFF, output, outputLength);
}

BOOL NepInflateBuffer(const BYTE* input, int length, BYTE*& output, int& outputLength)
{
    return RunOverMemory(NepInflateStream, input, length, NEP_MAX_INFLATED, output, outputLength);
}
