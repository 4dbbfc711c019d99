// Time to decode a 770 x 708 PNG with an alpha plane and premultiply it into
// 32-bit pixels, the work of loading one board-sized image: by the image kit
// and the pixel operations alone, and by the library's image from a file.
#include "CxImage.h"
#include "PixelOps.h"

#include <WispUI.h>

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

template <class BODY>
double MedianMilliseconds(BODY body, bool& whole)
{
    const int ROUNDS = 20;
    std::vector<double> times;
    for (int i = 0; i < ROUNDS; ++i)
    {
        auto start = std::chrono::steady_clock::now();
        whole = body() && whole;
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[ROUNDS / 2];
}

bool WriteBytes(const char* path, const std::vector<BYTE>& bytes)
{
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
}

int main()
{
    std::vector<BYTE> png = MakePng();
    std::vector<DWORD> pixels(WIDTH * HEIGHT);
    bool whole = true;
    double kit = MedianMilliseconds([&] { return LoadOnce(png, pixels); }, whole);
    std::printf("decode and premultiply a %lux%lu PNG (%zu bytes)  median %.1f ms  (target < 15)%s\n",
                static_cast<unsigned long>(WIDTH), static_cast<unsigned long>(HEIGHT), png.size(), kit,
                whole ? "" : "   FAILED");

    char path[MAX_PATH];
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, "wib", 0, path);
    wisp_ui::IWispUI* factory = GetWispUI();
    if (!factory || !WriteBytes(path, png))
    {
        std::printf("the library's image: could not set up\n");
        return 1;
    }
    wisp_ui::IWispImage* image = factory->CreateImage();
    whole = true;
    double library = MedianMilliseconds(
        [&] { return image->LoadFile(path) && image->IsPremultiplied() && image->GetWidth() == int(WIDTH); }, whole);
    std::printf("the same PNG loaded from a file by the library's image  median %.1f ms  (target < 15)%s\n",
                library, whole ? "" : "   FAILED");
    factory->ReleaseObject(image);
    DeleteFileA(path);
    return 0;
}
