// Figures of the transport's hot paths, each beside its reference or target.
#include "NepAes.h"
#include "NepByteBuffer.h"
#include "NepCrc32.h"
#include "NepLayerFlags.h"
#include "NepPieces.h"
#include "NepTransform.h"

#include <BenchTiming.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace
{

// The fixed seed gives the same bytes in every run, so figures stay comparable. Bits 16 to 23 are
// taken because the low bits of such a generator repeat after short periods.
std::vector<BYTE> Bytes(size_t n)
{
    std::vector<BYTE> bytes(n);
    uint32_t state = 12345;
    for (BYTE& b : bytes)
    {
        state = state * 1103515245u + 12345u;
        b = static_cast<BYTE>(state >> 16);
    }
    return bytes;
}

// Storing each checksum in a volatile keeps the compiler from dropping the calculation as unused.
volatile DWORD g_sink;

void BenchCrc()
{
    std::vector<BYTE> frame = Bytes(4096);
    CNepCrc32 crc;
    auto zlibs = [&] { g_sink = static_cast<DWORD>(crc32(0, frame.data(), 4096)); };
    auto ours = [&] { g_sink = crc.Compute(frame.data(), 4096); };
    BenchComparison folding = CompareInRounds(zlibs, ours);
    std::printf("crc32, 4 KB frames      %8.0f MB/s   zlib %8.0f MB/s   ratio %.2f of zlib's time (target <= 1.0) %s%s\n",
                4096 / folding.subjectSeconds / 1e6, 4096 / folding.referenceSeconds / 1e6, folding.ratio,
                BenchVerdict(folding.ratio, 1.0), crc.UsesCarrylessMultiply() ? "  [carry-less multiply]" : "");
    if (crc.UsesCarrylessMultiply())
    {
        // The lambda holds crc by reference, so the same ours now measures the tables.
        crc.UseCarrylessMultiply(FALSE);
        BenchComparison tables = CompareInRounds(zlibs, ours);
        std::printf("crc32, tables           %8.0f MB/s   zlib %8.0f MB/s   ratio %.2f   (without carry-less multiply)\n",
                    4096 / tables.subjectSeconds / 1e6, 4096 / tables.referenceSeconds / 1e6, tables.ratio);
    }
}

void BenchAes()
{
    const BYTE key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::vector<BYTE> input = Bytes(64 * 1024);
    // One AES block more than the input, as room for padding.
    std::vector<BYTE> output(input.size() + 16);
    CNepAes aes;
    aes.SetKey(key, 128);
    int length = 0;
    double seconds = SecondsPerCall(
        [&] { aes.EncryptBuffer(input.data(), static_cast<int>(input.size()), output.data(), length); });
    std::printf("aes-128 ecb, encrypt    %8.0f MB/s   (target >= 150)%s\n", input.size() / seconds / 1e6,
                aes.UsesAesInstructions() ? "  [aes instructions]" : "");
    // The key set above stays in use; only the way the blocks are enciphered changes between the
    // two measurements.
    aes.UseAesInstructions(FALSE);
    seconds = SecondsPerCall(
        [&] { aes.EncryptBuffer(input.data(), static_cast<int>(input.size()), output.data(), length); });
    std::printf("aes-128 ecb, tables     %8.0f MB/s   (without aes instructions)\n", input.size() / seconds / 1e6);
}

void BenchLayers(DWORD compressFlags, const char* name)
{
    const BYTE key[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    std::vector<BYTE> message = Bytes(4000);
    CNepByteBuffer buffer;
    bool ok = true;
    // Apply changes the buffer in place, so each call refills it. Building the transform is timed
    // too. After one failure ok stays false and later calls skip both directions, so the figure
    // printed with FAILED means nothing.
    double seconds = SecondsPerCall([&] {
        buffer.Clear();
        buffer.Append(message.data(), 4000);
        CNepTransform transform(key, 128, NEP_XF_AES, compressFlags);
        ok = ok && transform.Apply(buffer, NEP_XF_ENCODE) && transform.Apply(buffer, NEP_XF_DECODE);
    });
    std::printf("4000-byte message, %-5s %6.1f us there and back%s%s\n", name, seconds * 1e6,
                compressFlags ? "" : "   (target < 50)", ok ? "" : "   FAILED");
}

// Compares the cost per megabyte at two sizes to show how it grows. If 1 MB took 2 ms and 4 MB 8
// ms, both come to 2 ms/MB and the ratio is 1; quadratic growth would take 32 ms, or 8 ms/MB, and
// give 4.
void BenchPieces()
{
    double perMegabyte[2];
    const int sizes[2] = {1 << 20, 4 << 20};
    for (int i = 0; i < 2; ++i)
    {
        std::vector<BYTE> message = Bytes(static_cast<size_t>(sizes[i]));
        CNepByteBuffer source, pieces, joined;
        double seconds = SecondsPerCall([&] {
            source.Clear();
            source.Append(message.data(), sizes[i]);
            NepSplitPieces(source, pieces);
            NepJoinPieces(pieces, joined);
        });
        // The shift turns the size into megabytes, 1 and 4.
        perMegabyte[i] = seconds / (sizes[i] >> 20);
    }
    std::printf("split and join, 1 MB    %8.2f ms   4 MB %.2f ms/MB   ratio %.2f (linear: about 1)\n",
                perMegabyte[0] * 1e3, perMegabyte[1] * 1e3, perMegabyte[1] / perMegabyte[0]);
}
}

int main()
{
    BenchCrc();
    BenchAes();
    BenchLayers(0, "aes");
    BenchLayers(NEP_XF_ZLIB, "zlib");
    BenchPieces();
    return 0;
}
