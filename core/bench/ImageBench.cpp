// Time to decode a 770 x 708 PNG with an alpha plane and premultiply it into
// 32-bit pixels, the work of loading one board-sized image: by the image kit
// and the pixel operations alone, and by the library's image from a file;
// each beside Debian's native libpng decoding the same bytes on this machine
// (core/bench/PngReference.cpp, which scripts/bench.sh builds and starts and
// whose port it passes as the one argument), in alternating rounds.
#include "CxImage.h"
#include "PixelOps.h"

#include <BenchTiming.h>
#include <WispUI.h>

#include <winsock2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
const DWORD WIDTH = 770;
const DWORD HEIGHT = 708;
const int ROUNDS = 9;
const int DECODES_A_ROUND = 5;
const double TARGET = 1.3;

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

// Decodes and premultiplies once, as the library's image does: true when the
// image came out whole.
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
            out[x] = static_cast<DWORD>(alpha[y * WIDTH + x]) << 24 | static_cast<DWORD>(row[3 * x + 2]) << 16 |
                     static_cast<DWORD>(row[3 * x + 1]) << 8 | row[3 * x];
    }
    PremultiplyPixels(pixels.data(), static_cast<int>(pixels.size() * 4));
    return true;
}

// Median milliseconds of one call of body over calls calls; whole stays
// true while every call did its work.
template <class BODY>
double MedianMilliseconds(BODY body, int calls, bool& whole)
{
    std::vector<double> times;
    for (int i = 0; i < calls; ++i)
    {
        auto start = std::chrono::steady_clock::now();
        whole = body() && whole;
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return MedianOf(times);
}

bool WriteBytes(const char* path, const std::vector<BYTE>& bytes)
{
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

bool SendAll(SOCKET socket, const void* bytes, int length)
{
    const char* at = static_cast<const char*>(bytes);
    while (length > 0)
    {
        int sent = send(socket, at, length, 0);
        if (sent <= 0)
            return false;
        at += sent;
        length -= sent;
    }
    return true;
}

bool SendCount(SOCKET socket, DWORD count)
{
    const BYTE bytes[4] = {BYTE(count), BYTE(count >> 8), BYTE(count >> 16), BYTE(count >> 24)};
    return SendAll(socket, bytes, 4);
}

// The native reference process, over its loopback port.
class CNativeReference
{
public:
    CNativeReference(int port, const std::vector<BYTE>& png)
    {
        m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<u_short>(port));
        m_bReady = m_socket != INVALID_SOCKET &&
                   connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                   SendCount(m_socket, DWORD(png.size())) && SendAll(m_socket, png.data(), int(png.size()));
    }
    ~CNativeReference()
    {
        if (m_socket != INVALID_SOCKET)
        {
            SendCount(m_socket, 0);
            closesocket(m_socket);
        }
    }
    bool IsReady() const { return m_bReady; }

    // Median milliseconds of one native decode over decodes; negative when
    // the reference failed.
    double MedianMilliseconds(int decodes)
    {
        double seconds = -1;
        int got = 0;
        char* at = reinterpret_cast<char*>(&seconds);
        if (!m_bReady || !SendCount(m_socket, DWORD(decodes)))
            return -1;
        while (got < int(sizeof(seconds)))
        {
            int n = recv(m_socket, at + got, int(sizeof(seconds)) - got, 0);
            if (n <= 0)
                return -1;
            got += n;
        }
        return seconds < 0 ? -1 : seconds * 1000;
    }

private:
    SOCKET m_socket = INVALID_SOCKET;
    bool m_bReady = false;
};

void PrintFigure(const char* what, const std::vector<double>& ours, const std::vector<double>& native,
                 const std::vector<double>& ratios, bool whole)
{
    std::printf("%s  median %.1f ms", what, MedianOf(ours));
    if (!ratios.empty())
    {
        double ratio = MedianOf(ratios);
        std::printf("   native libpng %.1f ms   ratio %.2f (target <= %.1f) %s", MedianOf(native), ratio, TARGET,
                    BenchVerdict(ratio, TARGET));
    }
    else
    {
        std::printf("   (no native reference: ratio not measured)");
    }
    std::printf("%s\n", whole ? "" : "   FAILED");
}
}

int main(int argc, char** argv)
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    std::vector<BYTE> png = MakePng();
    std::vector<DWORD> pixels(WIDTH * HEIGHT);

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

    int port = argc > 1 ? std::atoi(argv[1]) : 0;
    CNativeReference reference(port, png);
    if (port > 0 && !reference.IsReady())
        std::printf("the native reference on port %d did not answer\n", port);

    // A round: the native decodes, the kit's and the library's; the native
    // goes first in every other round.
    std::vector<double> native, kit, library, kitRatios, libraryRatios;
    bool kitWhole = true, libraryWhole = true;
    for (int round = 0; round < ROUNDS; ++round)
    {
        double nativeTime = round % 2 == 0 && reference.IsReady() ? reference.MedianMilliseconds(DECODES_A_ROUND) : -1;
        double kitTime = MedianMilliseconds([&] { return LoadOnce(png, pixels); }, DECODES_A_ROUND, kitWhole);
        double libraryTime = MedianMilliseconds(
            [&] { return image->LoadFile(path) && image->IsPremultiplied() && image->GetWidth() == int(WIDTH); },
            DECODES_A_ROUND, libraryWhole);
        if (round % 2 == 1 && reference.IsReady())
            nativeTime = reference.MedianMilliseconds(DECODES_A_ROUND);
        kit.push_back(kitTime);
        library.push_back(libraryTime);
        if (nativeTime > 0)
        {
            native.push_back(nativeTime);
            kitRatios.push_back(kitTime / nativeTime);
            libraryRatios.push_back(libraryTime / nativeTime);
        }
    }
    char what[160];
    std::snprintf(what, sizeof(what), "decode and premultiply a %lux%lu PNG (%zu bytes), image kit",
                  static_cast<unsigned long>(WIDTH), static_cast<unsigned long>(HEIGHT), png.size());
    PrintFigure(what, kit, native, kitRatios, kitWhole);
    PrintFigure("the same PNG loaded from a file by the library's image", library, native, libraryRatios,
                libraryWhole);
    factory->ReleaseObject(image);
    DeleteFileA(path);
    WSACleanup();
    return 0;
}
