#include "PngCodec.h"

#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#define PNG_ROWS_SSE2 1
#include <emmintrin.h>
// The 32-bit build targets processors without SSE2: only these functions use
// it, and only once the processor has said it has it.
#define SSE2_CODE __attribute__((target("sse2")))
#endif

namespace
{

int g_decodePath = -1;
long g_directDecodes = 0;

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

// Asks libpng for 8-bit RGB or RGBA whatever is stored; the rows' red and
// blue change places as they are stored, which costs nothing there.
void RequestRgb8(png_structp png, png_infop info)
{
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// One decoded RGB or RGBA row into the picture's BGR row and alpha row.
void StoreRow(const png_byte* src, int channels, ImagePixels& out, DWORD y)
{
    BYTE* dst = out.Row(y);
    if (channels == 4)
    {
        BYTE* alpha = out.AlphaRow(y);
        for (DWORD x = 0; x < out.width; ++x, src += 4, dst += 3)
        {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            alpha[x] = src[3];
        }
        return;
    }
    for (DWORD x = 0; x < out.width; ++x, src += 3, dst += 3)
    {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
    }
}

// Everything that a longjmp may skip lives outside this function's frame.
struct DecodeState
{
    std::vector<BYTE> buffer;
    std::vector<png_bytep> rows;
};

// An interlaced picture needs all its rows at once; any other is taken row
// by row through one row's buffer, straight into the picture.
bool ReadImage(png_structp png, png_infop info, DecodeState& state, ImagePixels& out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    RequestRgb8(png, info);
    int channels = png_get_channels(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    if ((channels != 3 && channels != 4) ||
        !out.Allocate(png_get_image_width(png, info), png_get_image_height(png, info), channels == 4) ||
        rowBytes < static_cast<size_t>(out.width) * channels)
    {
        return false;
    }
    if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE)
    {
        state.buffer.resize(rowBytes);
        for (DWORD y = 0; y < out.height; ++y)
        {
            png_read_row(png, state.buffer.data(), nullptr);
            StoreRow(state.buffer.data(), channels, out, out.height - 1 - y);
        }
    }
    else
    {
        state.buffer.resize(rowBytes * out.height);
        state.rows.resize(out.height);
        for (DWORD y = 0; y < out.height; ++y)
            state.rows[y] = &state.buffer[y * rowBytes];
        png_read_image(png, state.rows.data());
        for (DWORD y = 0; y < out.height; ++y)
            StoreRow(state.rows[y], channels, out, out.height - 1 - y);
    }
    png_read_end(png, nullptr);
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

// --- The direct path ---------------------------------------------------
// An 8-bit RGB or RGBA file without interlacing needs none of libpng's
// transformations: its rows are inflated with zlib and unfiltered here, a
// pixel at a time in SSE2 registers where the processor has them (libpng
// spends most of its time on the Paeth filter, a byte at a time). Only a
// file that is plainly well-formed takes this path; at the first thing out
// of the ordinary (a CRC, a chunk libpng would act on or complain of, a zlib
// stream that is not exactly the rows) it is handed to libpng whole, so what
// libpng makes of it is the answer.

// The largest chunk that libpng reads without a word (its default limit).
const DWORD kPlainChunkMax = 8000000;
// Rows carry this many spare bytes, so that a 3-byte pixel can be read as 4.
const size_t kRowSlack = 16;

bool UseSse2Rows()
{
#ifdef PNG_ROWS_SSE2
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("sse2") != 0);
    return has && g_decodePath != 1;
#else
    return false;
#endif
}

DWORD Be32(const BYTE* p)
{
    return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | p[3];
}

// The PNG Paeth predictor: the one of left (a), above (b) and
// upper left (c) nearest to a + b - c, ties going to a, then b.
int Paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Undoes one row's filter in place; previous is the row above, unfiltered
// (zeros above the first row). False for a filter type PNG does not have.
bool UnfilterPlain(BYTE type, BYTE* row, const BYTE* previous, size_t bytes, size_t pixelBytes)
{
    switch (type)
    {
    case 0:
        return true;
    case 1:
        for (size_t i = pixelBytes; i < bytes; ++i)
            row[i] = BYTE(row[i] + row[i - pixelBytes]);
        return true;
    case 2:
        for (size_t i = 0; i < bytes; ++i)
            row[i] = BYTE(row[i] + previous[i]);
        return true;
    case 3:
        for (size_t i = 0; i < pixelBytes; ++i)
            row[i] = BYTE(row[i] + (previous[i] >> 1));
        for (size_t i = pixelBytes; i < bytes; ++i)
            row[i] = BYTE(row[i] + ((row[i - pixelBytes] + previous[i]) >> 1));
        return true;
    case 4:
        for (size_t i = 0; i < pixelBytes; ++i)
            row[i] = BYTE(row[i] + previous[i]);
        for (size_t i = pixelBytes; i < bytes; ++i)
            row[i] = BYTE(row[i] + Paeth(row[i - pixelBytes], previous[i], previous[i - pixelBytes]));
        return true;
    default:
        return false;
    }
}

#ifdef PNG_ROWS_SSE2
SSE2_CODE __m128i LoadPixel(const BYTE* p)
{
    int value;
    std::memcpy(&value, p, 4);
    return _mm_cvtsi32_si128(value);
}

// Only the pixel's own bytes are written: a 3-byte pixel's fourth lane is
// the next pixel's, not yet unfiltered.
template <size_t PIXEL_BYTES>
SSE2_CODE void StorePixel(BYTE* p, __m128i pixel)
{
    const int value = _mm_cvtsi128_si32(pixel);
    std::memcpy(p, &value, PIXEL_BYTES);
}

template <size_t PIXEL_BYTES>
SSE2_CODE void UnfilterSubSse2(BYTE* row, size_t bytes)
{
    __m128i left = _mm_setzero_si128();
    for (size_t i = 0; i < bytes; i += PIXEL_BYTES)
    {
        left = _mm_add_epi8(LoadPixel(row + i), left);
        StorePixel<PIXEL_BYTES>(row + i, left);
    }
}

SSE2_CODE void UnfilterUpSse2(BYTE* row, const BYTE* previous, size_t bytes)
{
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16)
    {
        __m128i* at = reinterpret_cast<__m128i*>(row + i);
        const __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + i));
        _mm_storeu_si128(at, _mm_add_epi8(_mm_loadu_si128(at), above));
    }
    for (; i < bytes; ++i)
        row[i] = BYTE(row[i] + previous[i]);
}

template <size_t PIXEL_BYTES>
SSE2_CODE void UnfilterAverageSse2(BYTE* row, const BYTE* previous, size_t bytes)
{
    // The rounded-up average less the lost low bit is the floor of (a + b) / 2.
    const __m128i one = _mm_set1_epi8(1);
    __m128i left = _mm_setzero_si128();
    for (size_t i = 0; i < bytes; i += PIXEL_BYTES)
    {
        const __m128i above = LoadPixel(previous + i);
        const __m128i average =
            _mm_sub_epi8(_mm_avg_epu8(left, above), _mm_and_si128(_mm_xor_si128(left, above), one));
        left = _mm_add_epi8(LoadPixel(row + i), average);
        StorePixel<PIXEL_BYTES>(row + i, left);
    }
}

SSE2_CODE __m128i Abs16(__m128i x)
{
    return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

// The predictor for one pixel's channels in 16-bit lanes, with the same ties
// as Paeth above.
SSE2_CODE __m128i PaethSse2(__m128i a, __m128i b, __m128i c)
{
    const __m128i bc = _mm_sub_epi16(b, c);
    const __m128i ac = _mm_sub_epi16(a, c);
    const __m128i pa = Abs16(bc);
    const __m128i pb = Abs16(ac);
    const __m128i pc = Abs16(_mm_add_epi16(bc, ac));
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i notB = _mm_cmpgt_epi16(pb, pc);
    const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(notB, b), _mm_and_si128(notB, c));
    return _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bOrC));
}

template <size_t PIXEL_BYTES>
SSE2_CODE void UnfilterPaethSse2(BYTE* row, const BYTE* previous, size_t bytes)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i left = zero;
    __m128i upperLeft = zero;
    for (size_t i = 0; i < bytes; i += PIXEL_BYTES)
    {
        const __m128i above = _mm_unpacklo_epi8(LoadPixel(previous + i), zero);
        const __m128i predicted = _mm_packus_epi16(PaethSse2(left, above, upperLeft), zero);
        const __m128i pixel = _mm_add_epi8(LoadPixel(row + i), predicted);
        StorePixel<PIXEL_BYTES>(row + i, pixel);
        left = _mm_unpacklo_epi8(pixel, zero);
        upperLeft = above;
    }
}

// Rows of whole 3- or 4-byte pixels, with kRowSlack bytes after each.
template <size_t PIXEL_BYTES>
SSE2_CODE bool UnfilterSse2(BYTE type, BYTE* row, const BYTE* previous, size_t bytes)
{
    switch (type)
    {
    case 0:
        return true;
    case 1:
        UnfilterSubSse2<PIXEL_BYTES>(row, bytes);
        return true;
    case 2:
        UnfilterUpSse2(row, previous, bytes);
        return true;
    case 3:
        UnfilterAverageSse2<PIXEL_BYTES>(row, previous, bytes);
        return true;
    case 4:
        UnfilterPaethSse2<PIXEL_BYTES>(row, previous, bytes);
        return true;
    default:
        return false;
    }
}
#endif

bool Unfilter(BYTE type, BYTE* row, const BYTE* previous, size_t bytes, size_t pixelBytes)
{
#ifdef PNG_ROWS_SSE2
    if (UseSse2Rows())
        return pixelBytes == 4 ? UnfilterSse2<4>(type, row, previous, bytes)
                               : UnfilterSse2<3>(type, row, previous, bytes);
#endif
    return UnfilterPlain(type, row, previous, bytes, pixelBytes);
}

// The rows as zlib hands them out: each filled in turn, then unfiltered
// against the one before and stored into the picture.
class CRowSink
{
  public:
    CRowSink(ImagePixels& out, int channels)
        : m_out(out), m_nChannels(size_t(channels)), m_nRowBytes(size_t(out.width) * size_t(channels)),
          m_rows(2 * (1 + m_nRowBytes + kRowSlack), 0)
    {
    }

    bool Done() const { return m_nDone == m_out.height; }
    BYTE* Space() { return Current() + m_nFilled; }
    size_t SpaceLeft() const { return 1 + m_nRowBytes - m_nFilled; }

    // Takes the bytes just written at Space(); false for a bad filter type.
    bool Filled(size_t bytes)
    {
        m_nFilled += bytes;
        if (m_nFilled < 1 + m_nRowBytes)
            return true;
        BYTE* row = Current();
        if (!Unfilter(row[0], row + 1, Previous() + 1, m_nRowBytes, m_nChannels))
            return false;
        StoreRow(row + 1, int(m_nChannels), m_out, m_out.height - 1 - m_nDone);
        ++m_nDone;
        m_nFilled = 0;
        m_bSecond = !m_bSecond;
        return true;
    }

  private:
    BYTE* Current() { return &m_rows[m_bSecond ? 1 + m_nRowBytes + kRowSlack : 0]; }
    const BYTE* Previous() const { return &m_rows[m_bSecond ? 0 : 1 + m_nRowBytes + kRowSlack]; }

    ImagePixels& m_out;
    size_t m_nChannels;
    size_t m_nRowBytes;
    std::vector<BYTE> m_rows;   // two rows, each its filter byte, the pixels and the slack
    bool m_bSecond = false;     // the current row is the second one
    size_t m_nFilled = 0;
    DWORD m_nDone = 0;
};

class CInflater
{
  public:
    CInflater() { m_bReady = inflateInit2(&m_stream, 0) == Z_OK; }
    ~CInflater()
    {
        if (m_bReady)
            inflateEnd(&m_stream);
    }
    CInflater(const CInflater&) = delete;
    CInflater& operator=(const CInflater&) = delete;

    bool IsReady() const { return m_bReady; }
    bool HasEnded() const { return m_bEnded; }

    // Inflates one chunk's bytes into the rows; false at anything that is not
    // the plain course of the stream: an error, more data than the rows, an
    // end before them, bytes after the end.
    bool Take(const BYTE* bytes, DWORD length, CRowSink& rows)
    {
        if (m_bEnded)
            return length == 0;
        m_stream.next_in = const_cast<BYTE*>(bytes);
        m_stream.avail_in = length;
        for (;;)
        {
            BYTE spare = 0;
            const bool done = rows.Done();
            m_stream.next_out = done ? &spare : rows.Space();
            m_stream.avail_out = done ? 1 : uInt(rows.SpaceLeft());
            const uInt offered = m_stream.avail_out;
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            const uInt written = offered - m_stream.avail_out;
            if (done && written > 0)
                return false;
            if (!done && !rows.Filled(written))
                return false;
            if (result == Z_STREAM_END)
            {
                m_bEnded = true;
                return rows.Done() && m_stream.avail_in == 0;
            }
            if (result == Z_BUF_ERROR && m_stream.avail_in == 0)
                return true;
            if (result != Z_OK)
                return false;
            if (m_stream.avail_in == 0 && m_stream.avail_out > 0)
                return true;
        }
    }

  private:
    z_stream m_stream = {};
    bool m_bReady = false;
    bool m_bEnded = false;
};

struct PlainHeader
{
    DWORD width;
    DWORD height;
    int channels;
};

// The chunk at pos, its CRC checked; false past the end or on a mismatch.
bool ReadChunk(const BYTE* data, size_t size, size_t pos, DWORD& length, const BYTE*& type)
{
    if (size - pos < 12)
        return false;
    length = Be32(data + pos);
    if (length > kPlainChunkMax || size - pos - 12 < length)
        return false;
    type = data + pos + 4;
    return DWORD(crc32(0, type, length + 4)) == Be32(type + 4 + length);
}

bool IsChunk(const BYTE* type, const char* name)
{
    return std::memcmp(type, name, 4) == 0;
}

// Four letters, the third upper case: anything else libpng refuses or may.
bool IsOrdinaryChunkType(const BYTE* type)
{
    for (int i = 0; i < 4; ++i)
    {
        const BYTE upper = BYTE(type[i] & ~0x20);
        if (upper < 'A' || upper > 'Z')
            return false;
    }
    return (type[2] & 0x20) == 0;
}

bool ReadPlainHeader(const BYTE* data, size_t size, PlainHeader& header)
{
    DWORD length = 0;
    const BYTE* type = nullptr;
    if (!ReadChunk(data, size, 8, length, type) || !IsChunk(type, "IHDR") || length != 13)
        return false;
    const BYTE* fields = type + 4;
    header.width = Be32(fields);
    header.height = Be32(fields + 4);
    const BYTE depth = fields[8], colour = fields[9];
    header.channels = colour == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
    return ImagePixels::SizeIsSane(header.width, header.height) && depth == 8 &&
           (colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_RGB_ALPHA) && fields[10] == 0 &&
           fields[11] == 0 && fields[12] == PNG_INTERLACE_NONE;
}

// True when the file was decoded here; false hands it to libpng, with out
// left as it may be.
bool DecodePlainPng(const BYTE* data, size_t size, ImagePixels& out)
{
    PlainHeader header;
    if (!ReadPlainHeader(data, size, header) || !out.Allocate(header.width, header.height, header.channels == 4))
        return false;
    CRowSink rows(out, header.channels);
    CInflater inflater;
    if (!inflater.IsReady())
        return false;
    bool seenData = false, dataDone = false;
    for (size_t pos = 8 + 25;;)
    {
        DWORD length = 0;
        const BYTE* type = nullptr;
        if (!ReadChunk(data, size, pos, length, type) || !IsOrdinaryChunkType(type))
            return false;
        pos += 12 + size_t(length);
        if (IsChunk(type, "IDAT"))
        {
            if (dataDone || !inflater.Take(type + 4, length, rows))
                return false;
            seenData = true;
            continue;
        }
        dataDone = seenData;
        if (IsChunk(type, "IEND"))
            return length == 0 && inflater.HasEnded() && rows.Done();
        // Critical chunks (PLTE, a second IHDR, unknown ones) and the one
        // ancillary chunk that changes the pixels are libpng's to judge.
        if ((type[0] & 0x20) == 0 || IsChunk(type, "tRNS"))
            return false;
    }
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
    if (g_decodePath != 0 && DecodePlainPng(data, size, out))
    {
        ++g_directDecodes;
        return true;
    }
    out.Clear();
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

void SetPngDecodePathForTest(int path)
{
    g_decodePath = path;
}

long PngDirectDecodesForTest()
{
    return g_directDecodes;
}
