// Bandwidth of the whole-surface pixel operations beside memcpy on the same
// 1024 x 1024 surface, each timed in rounds that alternate with memcpy's.
#include "PixelOps.h"

#include <BenchTiming.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
const int PIXELS = 1024 * 1024;
const int BYTES = PIXELS * 4;
const double TARGET = 0.5;
}

int main()
{
    std::vector<DWORD> source(PIXELS, 0x80FF00FF), target(PIXELS);
    auto reference = [&] { std::memcpy(target.data(), source.data(), BYTES); };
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
        // The ratio of speeds is the inverse of the ratio of times.
        BenchComparison comparison = CompareInRounds(reference, operation.run);
        double share = 1 / comparison.ratio;
        std::printf("%-18s %8.0f MB/s   memcpy %8.0f MB/s   ratio %.2f of memcpy (target >= %.1f) %s%s\n",
                    operation.name, BYTES / comparison.subjectSeconds / 1e6,
                    BYTES / comparison.referenceSeconds / 1e6, share, TARGET, BenchVerdict(share, TARGET, true),
                    IsSse2Supported() ? "" : "  [plain path]");
    }
    return 0;
}
