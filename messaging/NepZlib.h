#pragma once
#include <SequentialStream.h>

// The compression layer's zlib streams. Deflate output is sync-flushed and
// never finished (no final block, no trailer), which peers rely on.
BOOL NepDeflateStream(ISequentialStream* source, ISequentialStream* sink);
// Inflates until the input ends or the stream is finished, keeping all output;
// FALSE on corrupt data or when the sink refuses more bytes.
BOOL NepInflateStream(ISequentialStream* source, ISequentialStream* sink);

// Inflated output is capped, so that a small hostile body cannot exhaust a
// 32-bit process.
const int NEP_MAX_INFLATED = 8 * 1024 * 1024;

// Over memory: TRUE with a new block (new BYTE[]) of output bytes, FALSE when
// there is no output or the stream fails.
BOOL NepDeflateBuffer(const BYTE* input, int length, BYTE*& output, int& outputLength);
BOOL NepInflateBuffer(const BYTE* input, int length, BYTE*& output, int& outputLength);
