// Time to decode a 770 x 708 PNG with an alpha plane and premultiply it into
// 32-bit pixels, the work of loading one board-sized image.
#include "CxImage.h"
#include "PixelOps.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
const DWORD WIDTH = 770;
const DWORD HEIGHT = 708;

std::vector<BYTE> MakePng()
{
    CxImage image;
    image.Create(WIDTH, HEIGHT);
    image.AlphaCreate();
    for (DWORD y = 0; y < HEIGHT; ++y)
    {
        BYTE* row = image.GetBits(y);
        for (DWORD x = 0; x < WIDTH; ++x)
        {
            row[3 * x] = static_cast<BYTE>(x);
            row[3 * x + 1] = static_cast<BYTE>(y);
            row[3 * x + 2] = static_cast<BYTE>(x ^ y);
            image.AlphaSet(static_cast<long>(x), static_cast<long>(y), static_cast<BYTE>((x + y) & 0xFF));
        }
    }
    std::vector<BYTE> png;
    image.Encode(png, CXIMAGE_FORMAT_PNG);
    return png;
}

// Decodes and premultiplies once: true when the image came out whole.
bool LoadOnce(const std::vector<BYTE>& png, std::vector<DWORD>& pixels)
{
    CxImage image;
    if (!image.Decode(png.data(), static_cast<DWORD>(png.size())) || !image.AlphaIsValid())
        return false;
    const BYTE* alpha = image.AlphaGetPointer();
    for (DWORD y = 0; y < HEIGHT; ++y)
    {
        const BYTE* row = image.GetBits(y);
        DWORD* out = &pixels[y * WIDTH];
        for (DWORD x = 0; x < WIDTH; ++x)
        {
            DWORD pixel = static_cast<DWORD>(alpha[y * WIDTH + x]) << 24 | static_cast<DWORD>(row[3 * x + 2]) << 16 |
                          static_cast<DWORD>(row[3 * x + 1]) << 8 | row[3 * x];
            out[x] = PremultiplyPixel(pixel);
        }
    }
    return true;
}
}

int main()
{
    std::vector<BYTE> png = MakePng();
    std::vector<DWORD> pixels(WIDTH * HEIGHT);
    const int ROUNDS = 20;
    bool whole = true;
    std::vector<double> times;
    for (int i = 0; i < ROUNDS; ++i)
    {
        auto start = std::chrono::steady_clock::now();
        whole = LoadOnce(png, pixels) && whole;
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("decode and premultiply a %lux%lu PNG (%zu bytes)  median %.1f ms  (target < 15)%s\n",
                static_cast<unsigned long>(WIDTH), static_cast<unsigned long>(HEIGHT), png.size(),
                times[ROUNDS / 2], whole ? "" : "   FAILED");
    return 0;
}
