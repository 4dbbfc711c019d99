// A GIF file cut into its frames' streams, and each frame stream walked
// again (as the frame player's picture loader gets them).
#include "GifBlockWalker.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1024 * 1024)
        return 0;
    CGifBlockWalker walker;
    if (!walker.Parse(data, static_cast<int>(size)))
        return 0;
    for (int n = 0; n < walker.FrameCount(); ++n)
    {
        const GifFrameInfo* info = walker.FrameInfo(n);
        const std::vector<BYTE>* stream = walker.FrameStream(n);
        if (!info || !stream)
            std::abort();
        // A frame's own stream is a GIF of that one frame.
        CGifBlockWalker frame;
        if (!frame.Parse(stream->data(), static_cast<int>(stream->size())) || frame.FrameCount() != 1)
            std::abort();
    }
    walker.FrameInfo(walker.FrameCount());
    walker.FrameStream(-1);
    return 0;
}
