// Bandwidth of the whole-surface pixel operations beside memcpy, on a
// 1024 x 1024 surface.
#include "PixelOps.h"

#include <BenchTiming.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
const int PIXELS = 1024 * 1024;
const int BYTES = PIXELS * 4;

// Megabytes per second of body.
double Bandwidth(const std::function<void()>& body)
{
    return BYTES / SecondsPerCall(body) / 1e6;
}
}

int main()
{
    std::vector<DWORD> source(PIXELS, 0x80FF00FF), target(PIXELS);
    double reference = Bandwidth([&] { std::memcpy(target.data(), source.data(), BYTES); });
    std::printf("%-18s %8.0f MB/s\n", "memcpy", reference);
    struct Operation { const char* name; std::function<void()> run; };
    const Operation operations[] = {
        {"FillPixels", [&] { FillPixels(target.data(), 0x11223344, BYTES); }},
        {"CopyPixels", [&] { CopyPixels(target.data(), source.data(), BYTES); }},
        {"OrPixels", [&] { OrPixels(0xFF000000, target.data(), BYTES); }},
        {"AndPixels", [&] { AndPixels(0x00FFFFFF, target.data(), BYTES); }},
        {"InvertAlphaMask", [&] { InvertAlphaMask(target.data(), BYTES); }},
        {"ClearColorKey", [&] { ClearColorKey(target.data(), BYTES, 0xFF00FF); }},
    };
    for (const Operation& operation : operations)
    {
        double speed = Bandwidth(operation.run);
        std::printf("%-18s %8.0f MB/s   ratio %.2f of memcpy (target >= 0.5)%s\n", operation.name, speed,
                    speed / reference, IsSse2Supported() ? "" : "  [plain path]");
    }
    return 0;
}
