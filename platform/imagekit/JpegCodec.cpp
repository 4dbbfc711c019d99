/*
 * Converts between JPEG data in memory and the picture's bottom-up BGR rows through libjpeg. The
 * public functions own the libjpeg objects and destroy them on success and failure alike, while
 * the scanline functions do the work that may be cut short. A fatal libjpeg error jumps back to
 * the setjmp in the scanline function, which then returns false.
 */
#include "JpegCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace
{

struct ErrorManager
{
    // Must stay the first member: JumpOnError casts libjpeg's pointer to it back to the whole
    // structure.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void JumpOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings arrive here too, so damaged data that libjpeg can patch over still decodes
// successfully.
void IgnoreMessage(j_common_ptr, int) {}

void InstallErrorManager(jpeg_common_struct& info, ErrorManager& errors)
{
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpOnError;
    errors.base.emit_message = IgnoreMessage;
}

// Adobe writes CMYK inverted, which is what almost every CMYK JPEG holds.
void CmykToBgr(const BYTE* cmyk, DWORD width, BYTE* bgr)
{
    for (DWORD x = 0; x < width; ++x)
    {
        // The samples are inverted, so 255 means no ink and multiplying by K darkens. With C and K
        // both 128, red becomes 128 * 128 / 255 = 64.
        unsigned k = cmyk[x * 4 + 3];
        bgr[x * 3 + 0] = static_cast<BYTE>(cmyk[x * 4 + 2] * k / 255);
        bgr[x * 3 + 1] = static_cast<BYTE>(cmyk[x * 4 + 1] * k / 255);
        bgr[x * 3 + 2] = static_cast<BYTE>(cmyk[x * 4 + 0] * k / 255);
    }
}

// Has to run after the header is read, which sets the defaults, and before the output size is
// computed. libjpeg does not turn CMYK into RGB, so those files come out as CMYK and CmykToBgr
// finishes the job.
void ChooseOutput(jpeg_decompress_struct& info)
{
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    info.dct_method = JDCT_ISLOW;
}

// Everything that a longjmp may skip lives outside this function's frame.
struct DecodeState
{
    std::vector<BYTE> row;
};

bool ReadScanlines(jpeg_decompress_struct& info, ErrorManager& errors, DecodeState& state, ImagePixels& out)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_read_header(&info, TRUE);
    ChooseOutput(info);
    jpeg_calc_output_dimensions(&info);
    if (!out.Allocate(info.output_width, info.output_height, false))
        return false;
    jpeg_start_decompress(&info);
    bool cmyk = info.out_color_space == JCS_CMYK;
    state.row.resize(static_cast<size_t>(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height)
    {
        // JPEG rows run from the top: with height 10, scanline 0 goes to row 9. This must be
        // worked out before the read, which advances output_scanline.
        BYTE* dst = out.Row(out.height - 1 - info.output_scanline);
        JSAMPROW target = cmyk ? state.row.data() : dst;
        jpeg_read_scanlines(&info, &target, 1);
        if (cmyk)
            CmykToBgr(state.row.data(), out.width, dst);
    }
    jpeg_finish_decompress(&info);
    return true;
}

bool WriteScanlines(jpeg_compress_struct& info, ErrorManager& errors, const ImagePixels& image, int quality)
{
    if (setjmp(errors.jump))
        return false;
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    // The defaults depend on in_color_space, so that is set earlier. Quality and DCT method
    // follow, because this call would reset them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        // The cast only satisfies libjpeg's signature; the row is read, not changed. Alpha is not
        // written.
        JSAMPROW row = const_cast<BYTE*>(image.Row(image.height - 1 - info.next_scanline));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

bool IsJpeg(const BYTE* data, size_t size)
{
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool DecodeJpeg(const BYTE* data, size_t size, ImagePixels& out)
{
    if (!IsJpeg(data, size))
        return false;
    jpeg_decompress_struct info;
    ErrorManager errors;
    InstallErrorManager(*reinterpret_cast<jpeg_common_struct*>(&info), errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    DecodeState state;
    bool ok = ReadScanlines(info, errors, state, out);
    jpeg_destroy_decompress(&info);
    if (!ok)
        out.Clear();
    return ok;
}

bool EncodeJpeg(const ImagePixels& image, int quality, std::vector<BYTE>& out)
{
    jpeg_compress_struct info;
    ErrorManager errors;
    InstallErrorManager(*reinterpret_cast<jpeg_common_struct*>(&info), errors);
    jpeg_create_compress(&info);
    // A null buffer makes jpeg_mem_dest allocate its own with malloc, hence the std::free below.
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &buffer, &length);
    bool ok = WriteScanlines(info, errors, image, quality);
    jpeg_destroy_compress(&info);
    if (ok)
        out.assign(buffer, buffer + length);
    std::free(buffer);
    return ok;
}
