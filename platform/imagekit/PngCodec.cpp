#include "PngCodec.h"

#include <png.h>

#include <cstring>

namespace
{

struct MemoryReader
{
    const BYTE* data;
    size_t size;
    size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->pos)
        png_error(png, "read past the end of the data");
    std::memcpy(out, reader->data + reader->pos, length);
    reader->pos += length;
}

void WriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::vector<BYTE>*>(png_get_io_ptr(png))
        ->insert(static_cast<std::vector<BYTE>*>(png_get_io_ptr(png))->end(), data, data + length);
}

void FlushNothing(png_structp) {}

// Errors end the work through longjmp without a word on stderr; warnings
// change nothing.
void JumpOnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Asks libpng for 8-bit BGR or BGRA whatever is stored.
void RequestBgr8(png_structp png, png_infop info)
{
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

void StoreRows(const std::vector<png_bytep>& rows, int channels, ImagePixels& out)
{
    for (DWORD y = 0; y < out.height; ++y)
    {
        const png_bytep src = rows[out.height - 1 - y];
        BYTE* dst = out.Row(y);
        for (DWORD x = 0; x < out.width; ++x)
        {
            std::memcpy(dst + x * 3, src + x * channels, 3);
            if (channels == 4)
                out.AlphaRow(y)[x] = src[x * 4 + 3];
        }
    }
}

// Everything that a longjmp may skip lives outside this function's frame.
struct DecodeState
{
    std::vector<BYTE> buffer;
    std::vector<png_bytep> rows;
};

bool ReadImage(png_structp png, png_infop info, DecodeState& state, ImagePixels& out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    RequestBgr8(png, info);
    int channels = png_get_channels(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    if ((channels != 3 && channels != 4) ||
        !out.Allocate(png_get_image_width(png, info), png_get_image_height(png, info), channels == 4) ||
        rowBytes < static_cast<size_t>(out.width) * channels)
    {
        return false;
    }
    state.buffer.resize(rowBytes * out.height);
    state.rows.resize(out.height);
    for (DWORD y = 0; y < out.height; ++y)
        state.rows[y] = &state.buffer[y * rowBytes];
    png_read_image(png, state.rows.data());
    png_read_end(png, nullptr);
    StoreRows(state.rows, channels, out);
    return true;
}

bool WriteImage(png_structp png, png_infop info, const ImagePixels& image, std::vector<png_const_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, image.width, image.height, 8, image.HasAlpha() ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    for (png_const_bytep row : rows)
        png_write_row(png, row);
    png_write_end(png, nullptr);
    return true;
}

// Top row first, as PNG stores them; with alpha each pixel is BGRA.
std::vector<BYTE> TopDownRows(const ImagePixels& image, size_t& rowBytes)
{
    int channels = image.HasAlpha() ? 4 : 3;
    rowBytes = static_cast<size_t>(image.width) * channels;
    std::vector<BYTE> rows(rowBytes * image.height);
    for (DWORD y = 0; y < image.height; ++y)
    {
        DWORD source = image.height - 1 - y;
        BYTE* dst = &rows[y * rowBytes];
        for (DWORD x = 0; x < image.width; ++x)
        {
            std::memcpy(dst + x * channels, image.Row(source) + x * 3, 3);
            if (channels == 4)
                dst[x * 4 + 3] = image.AlphaRow(source)[x];
        }
    }
    return rows;
}

} // namespace

bool IsPng(const BYTE* data, size_t size)
{
    return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

bool DecodePng(const BYTE* data, size_t size, ImagePixels& out)
{
    if (!IsPng(data, size))
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{data, size, 0};
    DecodeState state;
    bool ok = false;
    if (info != nullptr)
    {
        png_set_read_fn(png, &reader, ReadFromMemory);
        png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
        ok = ReadImage(png, info, state, out);
    }
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    if (!ok)
        out.Clear();
    return ok;
}

bool EncodePng(const ImagePixels& image, std::vector<BYTE>& out)
{
    size_t rowBytes = 0;
    std::vector<BYTE> pixels = TopDownRows(image, rowBytes);
    std::vector<png_const_bytep> rows(image.height);
    for (DWORD y = 0; y < image.height; ++y)
        rows[y] = &pixels[y * rowBytes];
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    out.clear();
    bool ok = false;
    if (info != nullptr)
    {
        png_set_write_fn(png, &out, WriteToVector, FlushNothing);
        ok = WriteImage(png, info, image, rows);
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return ok;
}
