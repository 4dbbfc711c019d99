// The native reference of the image benchmark: Debian's libpng decoding a
// PNG on this machine, outside Wine, whenever the benchmark asks. It listens
// on a loopback port that it prints, takes one client, reads the PNG (its
// size as a 32-bit little-endian count, then the bytes) and then, for each
// 32-bit count n that follows, decodes the PNG n times and answers with the
// median seconds of one decode as a little-endian double (negative when the
// PNG does not decode). A count of 0 or the end of the stream ends it.
//
// Built and started by scripts/bench.sh: g++ -O2 PngReference.cpp -lpng
#include <png.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
const uint32_t MAX_PNG_BYTES = 64u << 20;
const uint32_t MAX_DECODES = 1000;

struct MemoryReader
{
    const unsigned char* data;
    size_t size;
    size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    MemoryReader* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->pos)
        png_error(png, "read past the end of the data");
    std::memcpy(out, reader->data + reader->pos, length);
    reader->pos += length;
}

void QuietWarning(png_structp, png_const_charp) {}

void JumpOnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

struct DecodeState
{
    std::vector<unsigned char> pixels;
    std::vector<png_bytep> rows;
};

bool ReadImage(png_structp png, png_infop info, DecodeState& state)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    state.pixels.resize(rowBytes * height);
    state.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        state.rows[y] = &state.pixels[y * rowBytes];
    png_read_image(png, state.rows.data());
    png_read_end(png, nullptr);
    return true;
}

// One whole decode, as a program that loads a picture does it: 8-bit RGB or
// RGBA rows in one block.
bool Decode(const std::vector<unsigned char>& file)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, QuietWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    MemoryReader reader = {file.data(), file.size(), 0};
    DecodeState state;
    bool ok = false;
    if (info)
    {
        png_set_read_fn(png, &reader, ReadFromMemory);
        ok = ReadImage(png, info, state);
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return ok;
}

double MedianSecondsPerDecode(const std::vector<unsigned char>& file, uint32_t decodes)
{
    typedef std::chrono::steady_clock Clock;
    std::vector<double> seconds;
    for (uint32_t i = 0; i < decodes; ++i)
    {
        Clock::time_point start = Clock::now();
        if (!Decode(file))
            return -1;
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
    return seconds[seconds.size() / 2];
}

bool ReadExactly(int socket, void* bytes, size_t length)
{
    unsigned char* at = static_cast<unsigned char*>(bytes);
    while (length > 0)
    {
        ssize_t got = recv(socket, at, length, 0);
        if (got <= 0)
            return false;
        at += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

bool ReadCount(int socket, uint32_t& count)
{
    unsigned char bytes[4];
    if (!ReadExactly(socket, bytes, 4))
        return false;
    count = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

bool WriteDouble(int socket, double value)
{
    // Both ends are x86: the double's bytes are already little-endian.
    unsigned char bytes[sizeof(value)];
    std::memcpy(bytes, &value, sizeof(value));
    return send(socket, bytes, sizeof(bytes), 0) == static_cast<ssize_t>(sizeof(bytes));
}

void Serve(int client)
{
    uint32_t size = 0;
    if (!ReadCount(client, size) || size == 0 || size > MAX_PNG_BYTES)
        return;
    std::vector<unsigned char> file(size);
    if (!ReadExactly(client, file.data(), size))
        return;
    uint32_t decodes = 0;
    while (ReadCount(client, decodes) && decodes > 0 && decodes <= MAX_DECODES)
        if (!WriteDouble(client, MedianSecondsPerDecode(file, decodes)))
            return;
}
}

int main()
{
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        std::perror("png_reference: listen");
        return 1;
    }
    std::printf("%d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    int client = accept(listener, nullptr, nullptr);
    close(listener);
    if (client < 0)
        return 1;
    Serve(client);
    close(client);
    return 0;
}
