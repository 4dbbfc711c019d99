/*
 * Holds one picture as 32-bit pixels in m_surface and loads, changes, draws and saves it. Files
 * and resources are brought into a memory block for LoadMemory, which tries the bytes as a GIF
 * first and then as the image kit's formats. m_bPremultiplied steers Draw: a marked picture is
 * blended by its own alpha, an unmarked one is copied, stretched or colour-keyed unless the caller
 * asks for alpha. Code that changes pixels takes them through Pixels(), which flushes GDI and
 * drops what was derived from the old ones. Memory rows run bottom-up, while drawing rectangles
 * count from the top.
 */
#include "WispImage.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "CxImage.h"
#include "PixelOps.h"
#include "WispFactory.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

using wisp_ui::ImageDrawParams;
using wisp_ui::IWispImage;

namespace
{
const DWORD OPAQUE_ALPHA = 0xFF000000;

// Missing params count as no flags. Code that finds a flag set may therefore use params without
// testing it for NULL.
DWORD DrawFlags(const ImageDrawParams* params)
{
    return params ? params->flags : 0;
}

int RectWidth(const RECT& rect)
{
    return rect.right - rect.left;
}

int RectHeight(const RECT& rect)
{
    return rect.bottom - rect.top;
}

// Copies unscaled and without blending. The height serves as the number of scan lines too, so the
// info must describe a bottom-up bitmap with a positive biHeight.
BOOL DrawBits(HDC dc, int x, int y, const BITMAPINFO& info, const void* bits)
{
    const int width = info.bmiHeader.biWidth;
    const int height = info.bmiHeader.biHeight;
    return SetDIBitsToDevice(dc, x, y, width, height, 0, 0, 0, height, bits, &info, DIB_RGB_COLORS) > 0;
}

// A moveable block has no fixed address: its bytes are reached through GlobalLock, and the handle
// goes to LoadMemory.
HGLOBAL AllocateBlock(DWORD size)
{
    return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
}

BOOL ReadIntoBlock(HANDLE file, HGLOBAL block, DWORD size)
{
    void* at = GlobalLock(block);
    if (!at)
        return FALSE;
    DWORD read = 0;
    // A short read counts as a failure, so a partly filled block is not decoded.
    const BOOL ok = ReadFile(file, at, size, &read, NULL) && read == size;
    GlobalUnlock(block);
    return ok;
}

// The kit's rows are 24-bit and padded; the alpha plane has the same row order.
void CopyWithAlpha(CxImage& picture, DWORD* pixels)
{
    const int width = int(picture.GetWidth());
    const int height = int(picture.GetHeight());
    const BYTE* alpha = picture.AlphaGetPointer();
    for (int row = 0; row < height; ++row)
    {
        // The source pointer is set anew for each row because of the padding: 5 pixels take 15
        // bytes and one byte of padding. The target has no gaps between rows, so its pointer just
        // runs on.
        const BYTE* colour = picture.GetBits(DWORD(row));
        // A pixel's three colour bytes are read as four, the fourth one the
        // next pixel's; the last pixel of a row, which may have none after
        // it, is read byte by byte.
        for (int x = 0; x < width - 1; ++x, colour += 3)
        {
            DWORD bgr;
            std::memcpy(&bgr, colour, sizeof(bgr));
            *pixels++ = DWORD(*alpha++) << 24 | (bgr & 0x00FFFFFF);
        }
        *pixels++ = DWORD(*alpha++) << 24 | DWORD(colour[2]) << 16 | DWORD(colour[1]) << 8 | colour[0];
    }
}

// Divides with rounding: channel 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128. A channel
// larger than its alpha would exceed 255 and is capped. Alpha must not be 0, which the caller
// checks.
BYTE Unpremultiply(DWORD channel, DWORD alpha)
{
    return BYTE(std::min<DWORD>(255, (channel * 255 + alpha / 2) / alpha));
}

// The formats keep straight alpha, so the colours are divided back out.
void AddStraightAlpha(CxImage& picture, const DWORD* pixels)
{
    // Without an alpha plane the picture keeps the colours it has, and Save goes on to write it
    // that way.
    if (!picture.AlphaCreate())
        return;
    const int width = int(picture.GetWidth());
    const int height = int(picture.GetHeight());
    BYTE* alpha = picture.AlphaGetPointer();
    for (int row = 0; row < height; ++row)
    {
        BYTE* colour = picture.GetBits(DWORD(row));
        for (int x = 0; x < width; ++x, colour += 3)
        {
            const DWORD pixel = *pixels++;
            // At level 0 the colour cannot be recovered, and dividing by it would fail, so such a
            // pixel is written as black.
            const DWORD level = pixel >> 24;
            *alpha++ = BYTE(level);
            for (int channel = 0; channel < 3; ++channel)
                colour[channel] = level ? Unpremultiply(pixel >> (8 * channel) & 0xFF, level) : 0;
        }
    }
}

DWORD KitFormat(int type)
{
    switch (type)
    {
    case wisp_ui::SAVE_BMP:
        return CXIMAGE_FORMAT_BMP;
    case wisp_ui::SAVE_JPEG:
        return CXIMAGE_FORMAT_JPG;
    case wisp_ui::SAVE_PNG:
        return CXIMAGE_FORMAT_PNG;
    case wisp_ui::SAVE_TGA:
        return CXIMAGE_FORMAT_TGA;
    case wisp_ui::SAVE_ICO:
        return CXIMAGE_FORMAT_ICO;
    default:
        return CXIMAGE_FORMAT_UNKNOWN;
    }
}

// SHCreateDirectoryExA refuses relative paths.
void CreateFolderOf(LPCSTR path)
{
    // Walked by characters: a double-byte character's second byte may be a backslash.
    LPCSTR separator = NULL;
    for (LPCSTR at = path; *at; at = CharNextA(at))
    {
        if (*at == '\\' || *at == '/')
            separator = at;
    }
    // With no separator the file goes to the current folder, and with one only at the start it
    // goes to the root; neither needs creating. For "shots\day\a.png" the folder is "shots\day".
    if (!separator || separator == path)
        return;
    const std::string folder(path, separator);
    if (PathFileExistsA(folder.c_str()))
        return;
    char full[MAX_PATH] = "";
    const DWORD length = GetFullPathNameA(folder.c_str(), MAX_PATH, full, NULL);
    // When the buffer is too small, GetFullPathNameA returns the size it needs, so a length of
    // MAX_PATH or more means that full holds no usable path.
    if (length == 0 || length >= MAX_PATH)
        return;
    SHCreateDirectoryExA(NULL, full, NULL);
}

// Integer division by 1024 the way the rotation needs it: rounding down.
int Shift10(int value)
{
    return value >> 10;
}

// Turns a point given relative to the centre. Sine and cosine are whole numbers scaled by 1024,
// which Shift10 takes out again.
int CornerX(double x, double y, int sine, int cosine)
{
    return Shift10(int(cosine * x + sine * y));
}

int CornerY(double x, double y, int sine, int cosine)
{
    return Shift10(int(-x * sine + cosine * y));
}

// The size of the box around the turned picture: each diagonal's extent is measured and the larger
// one taken. A 4 x 2 picture with sine 1024 and cosine 0 has corners at x -1 and 1 and at y -2 and
// 2, which gives 2 x 4. The halves are doubles so that odd sizes keep their half pixel.
SIZE RotatedSize(int width, int height, int sine, int cosine)
{
    const double halfWidth = width / 2.0;
    const double halfHeight = height / 2.0;
    SIZE size;
    size.cx = std::max(
        std::abs(CornerX(halfWidth, -halfHeight, sine, cosine) - CornerX(-halfWidth, halfHeight, sine, cosine)),
        std::abs(CornerX(-halfWidth, -halfHeight, sine, cosine) - CornerX(halfWidth, halfHeight, sine, cosine)));
    size.cy = std::max(
        std::abs(CornerY(halfWidth, -halfHeight, sine, cosine) - CornerY(-halfWidth, halfHeight, sine, cosine)),
        std::abs(CornerY(-halfWidth, -halfHeight, sine, cosine) - CornerY(halfWidth, halfHeight, sine, cosine)));
    return size;
}

// Reads all eight neighbours, so centre must not lie on the picture's border. Mode 0 weights the
// middle 4, the sides 2 and the corners 1, a sum of 16: a lone 160 among zeros becomes 640 >> 4 =
// 40. Mode 1 is the plain mean of nine and gives 17. Other modes give 0, hence black.
int BlurChannel(const DWORD* centre, int width, int shift, int mode)
{
    const auto at = [=](int rows, int columns) { return int(centre[rows * width + columns] >> shift & 0xFF); };
    const int middle = at(0, 0);
    const int sides = at(0, -1) + at(0, 1) + at(-1, 0) + at(1, 0);
    const int corners = at(-1, -1) + at(-1, 1) + at(1, -1) + at(1, 1);
    if (mode == 0)
        return (4 * middle + 2 * sides + corners) >> 4;
    if (mode == 1)
        return (middle + sides + corners) / 9;
    return 0;
}

DWORD BlurPixel(const DWORD* centre, int width, int mode)
{
    // Alpha is not blurred: the loop covers the three colour bytes, and the result is opaque
    // whatever the source's alpha was.
    DWORD pixel = OPAQUE_ALPHA;
    for (int shift = 0; shift < 24; shift += 8)
        pixel |= DWORD(BlurChannel(centre, width, shift, mode)) << shift;
    return pixel;
}

// Adds columns left up to but not including right, one row high. CombineRgn merges the run's area
// into region, so the run's own handle is deleted here.
BOOL AddRun(HRGN region, int left, int row, int right)
{
    const HRGN run = CreateRectRgn(left, row, right, row + 1);
    if (!run)
        return FALSE;
    CombineRgn(region, region, run, RGN_OR);
    DeleteObject(run);
    return TRUE;
}
}

CWispImage::CWispImage()
{
    m_nType = wisp_ui::OBJTYPE_IMAGE;
}

CWispImage::~CWispImage()
{
    Destroy();
}

int CWispImage::GetId()
{
    // The cast picks the address of the IWispBase part, so the id agrees with the base pointer
    // that callers hold, even if that part does not start the object.
    return int(reinterpret_cast<INT_PTR>(static_cast<wisp_ui::IWispBase*>(this)));
}

int CWispImage::IsCreated()
{
    return HasPixels() ? 1 : 0;
}

// Puts the image back to its empty state. The loaders call it first, so after a failed load the
// previous picture is gone. It also ends the handed-out state, because pointers and DCs given out
// earlier belonged to the surface freed here.
void CWispImage::Destroy()
{
    m_bPremultiplied = 0;
    m_gif.Free();
    m_nWidth = 0;
    m_nHeight = 0;
    m_surface.Free();
    m_keyed.Free();
    ForgetDerivedCopies();
    m_bPixelsHandedOut = FALSE;
}

int CWispImage::GetType()
{
    return m_nType;
}

void CWispImage::SetDelegate(int event, int parameter, ...)
{
    (void)event;
    (void)parameter;
}

HWND CWispImage::GetHwnd()
{
    return NULL;
}

int CWispImage::CopyFromDC(HDC dc, int x, int y, int width, int height, int opaque)
{
    Destroy();
    const HGDIOBJ bitmap = dc ? GetCurrentObject(dc, OBJ_BITMAP) : NULL;
    BITMAP info = {};
    // The source DC must have a 32-bit, single-plane bitmap selected; otherwise the image stays
    // empty.
    if (!bitmap || !GetObject(bitmap, sizeof(info), &info) || info.bmBitsPixel != 32 || info.bmPlanes != 1)
        return 0;
    if (!SetSize(width, height))
        return 0;
    BitBlt(m_surface.GetMemoryDC(), 0, 0, width, height, dc, x, y, SRCCOPY);
    if (opaque)
    {
        // At alpha 255 premultiplied and straight colours are the same, so the mark needs no
        // multiplication. Pixels() flushes GDI first, so the BitBlt has finished before the alpha
        // bytes are set.
        m_bPremultiplied = 1;
        OrPixels(OPAQUE_ALPHA, Pixels(), PixelBytes());
    }
    return 1;
}

int CWispImage::LoadResource(WORD id, HMODULE module, LPCSTR type)
{
    Destroy();
    const HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type ? type : "IMAGE");
    if (!found)
        return 0;
    const DWORD size = SizeofResource(module, found);
    // A resource handle is not a real global memory block and GlobalSize cannot measure it, so the
    // bytes are copied into one for LoadMemory. The "::" picks the system function over this
    // method of the same name.
    const HGLOBAL loaded = ::LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : NULL;
    return data ? LoadCopy(data, size) : 0;
}

int CWispImage::LoadFile(LPCSTR path)
{
    Destroy();
    if (!path)
        return 0;
    const HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD size = GetFileSize(file, NULL);
    // LoadMemory takes the size as an int, which sets the upper limit. An empty file is refused as
    // well.
    const BOOL sizeOk = size != INVALID_FILE_SIZE && size > 0 && size <= DWORD(INT_MAX);
    const HGLOBAL block = sizeOk ? AllocateBlock(size) : NULL;
    const BOOL read = block && ReadIntoBlock(file, block, size);
    CloseHandle(file);
    const int loaded = read ? LoadMemory(block, int(size)) : 0;
    // The block belongs to this method and is freed whether or not the load succeeded, so nothing
    // the image keeps may point into it. LoadCopy follows the same rule.
    if (block)
        GlobalFree(block);
    return loaded;
}

int CWispImage::LoadCopy(const void* data, DWORD size)
{
    if (size == 0 || size > DWORD(INT_MAX))
        return 0;
    const HGLOBAL block = AllocateBlock(size);
    void* at = block ? GlobalLock(block) : NULL;
    // Covers both failures, no block and a block that cannot be locked; in the second case the
    // block still has to be freed.
    if (!at)
    {
        if (block)
            GlobalFree(block);
        return 0;
    }
    std::memcpy(at, data, size);
    GlobalUnlock(block);
    const int loaded = LoadMemory(block, int(size));
    GlobalFree(block);
    return loaded;
}

int CWispImage::LoadMemory(HGLOBAL block, int size)
{
    if (!block || size <= 0)
        return 0;
    // A size larger than the block is cut to it: 5000 given for a block of 4096 bytes becomes
    // 4096. The smaller value counts because GlobalSize may also report more than was asked for.
    size = int(std::min<SIZE_T>(SIZE_T(size), GlobalSize(block)));
    // The GIF reader goes first because it keeps the frames for SetFrame. Data it does not accept
    // goes to the kit, which gives a still picture.
    if (m_gif.Load(block, size) == 1)
        return ShowGifFrame();
    const BYTE* data = static_cast<const BYTE*>(GlobalLock(block));
    if (!data)
        return 0;
    const int loaded = LoadDecoded(data, size);
    GlobalUnlock(block);
    return loaded;
}

int CWispImage::ShowGifFrame()
{
    if (!SetSize(m_gif.GetScreenWidth(), m_gif.GetScreenHeight()))
    {
        m_gif.Free();
        return 0;
    }
    // Render draws through the DC and so does not pass through Pixels(); derived copies must be
    // dropped by hand here, as in SetFrame.
    ForgetDerivedCopies();
    m_gif.Render(m_surface.GetMemoryDC());
    return 1;
}

int CWispImage::LoadDecoded(const BYTE* data, int size)
{
    CxImage picture;
    if (!picture.Decode(data, DWORD(size), CXIMAGE_FORMAT_UNKNOWN))
        return 0;
    // CopyWithAlpha reads three bytes per pixel, so a picture with alpha in another depth is
    // refused before the surface is made.
    if (picture.AlphaIsValid() && picture.GetBpp() != 24)
        return 0;
    if (!SetSize(int(picture.GetWidth()), int(picture.GetHeight())))
        return 0;
    if (picture.AlphaIsValid())
    {
        CopyWithAlpha(picture, Pixels());
        PremultiplyAll();
        m_bPremultiplied = 1;
        return 1;
    }
    // Without alpha the kit draws through GDI, which does not maintain the alpha byte, so it is
    // set to opaque afterwards. The picture stays unmarked and Draw can copy it.
    picture.Draw(m_surface.GetMemoryDC(), 0, 0);
    OrPixels(OPAQUE_ALPHA, Pixels(), PixelBytes());
    return 1;
}

// With convert 1 the colours are multiplied; any other value just marks pixels that are already
// multiplied. A marked picture is refused because a second pass would darken it: 200 at alpha 128
// becomes about 100, then about 50.
int CWispImage::MarkPremultiplied(int convert)
{
    if (m_bPremultiplied || !HasPixels())
        return 0;
    m_bPremultiplied = 1;
    if (convert == 1)
        PremultiplyAll();
    return 1;
}

void CWispImage::PremultiplyAll()
{
    PremultiplyPixels(Pixels(), PixelBytes());
}

int CWispImage::Create(int width, int height, DWORD value, int premultiply)
{
    if (!SetSize(width, height))
        return 0;
    if (premultiply)
    {
        // Converting the one value before the fill saves a pass over the pixels: 0x80FF0000 is
        // stored as 0x80800000.
        value = PremultiplyPixel(value);
        m_bPremultiplied = 1;
    }
    if (value)
        Fill(value);
    return 1;
}

// The value is stored as given. For a marked picture the caller must pass a premultiplied one.
int CWispImage::Fill(DWORD value)
{
    if (!HasPixels())
        return 0;
    FillPixels(Pixels(), value, PixelBytes());
    return 1;
}

int CWispImage::ClearAlpha()
{
    if (!HasPixels())
        return 0;
    AndPixels(0x00FFFFFF, Pixels(), PixelBytes());
    return 1;
}

int CWispImage::Draw(HDC dc, int x, int y, const ImageDrawParams* params)
{
    if (!HasPixels())
        return 0;
    RECT to;
    RECT from;
    GetDrawRect(&to, x, y, params, &from);
    const DWORD flags = DrawFlags(params);
    const HDC source = m_surface.GetMemoryDC();
    // The order of the branches is the order of precedence. A marked picture is blended even when
    // a colour key is given, and size and scale flags act in the first two branches through the
    // difference between to and from.
    if (m_bPremultiplied || (flags & wisp_ui::DRAW_ALPHA))
    {
        const BYTE alpha = BYTE((flags & wisp_ui::DRAW_ALPHA) ? params->alpha : 255);
        // Copying parts equals blending just at full alpha and at the original size; a scaled
        // blend could mix pixels across the borders of the parts.
        if (m_bPremultiplied && alpha == 255 && RectWidth(to) == RectWidth(from) &&
            RectHeight(to) == RectHeight(from) && DrawOpaqueParts(dc, to, from))
            return 1;
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
        AlphaBlend(dc, to.left, to.top, RectWidth(to), RectHeight(to), source, from.left, from.top, RectWidth(from),
                   RectHeight(from), blend);
    }
    else if (flags & wisp_ui::DRAW_COLORKEY)
    {
        DrawColorKeyed(dc, to, from, params->colorKey);
    }
    else if (flags & (wisp_ui::DRAW_SCALE | wisp_ui::DRAW_SIZE))
    {
        StretchBlt(dc, to.left, to.top, RectWidth(to), RectHeight(to), source, from.left, from.top, RectWidth(from),
                   RectHeight(from), SRCCOPY);
    }
    else
    {
        // Without size or scale flags both rectangles have the same size, so the source's serves
        // for both.
        BitBlt(dc, to.left, to.top, RectWidth(from), RectHeight(from), source, from.left, from.top, SRCCOPY);
    }
    return 1;
}

// Blending a pixel that is opaque, or clear 0, gives exactly the bytes that
// copying it gives, and blending a picture part by part gives the bytes of
// blending it whole. So a premultiplied picture is copied where it is opaque
// and blended only where it is neither: a background with holes for the
// boards becomes a few copied rectangles, a tile a copied core inside four
// blended edges, for a small part of the cost of blending every pixel.
// FALSE when the picture has no such parts (or its pixels were handed out
// and may change at any time): then it is blended whole.
BOOL CWispImage::DrawOpaqueParts(HDC dc, const RECT& to, const RECT& from)
{
    // A source outside the picture makes the blend fail as a whole.
    const RECT picture = {0, 0, m_nWidth, m_nHeight};
    RECT inside;
    // The intersection equals from just when from lies wholly inside the picture.
    if (m_bPixelsHandedOut || IsRectEmpty(&from) || !IntersectRect(&inside, &from, &picture) ||
        !EqualRect(&inside, &from))
        return FALSE;
    if (m_nAlphaShape == ALPHA_SHAPE_UNKNOWN)
    {
        // A picture that changes at every draw (a zoom's work image) is not
        // worth the look: only the second draw of the same pixels takes it.
        if (!m_bDrawnUnchanged)
        {
            m_bDrawnUnchanged = TRUE;
            return FALSE;
        }
        FindOpaqueParts();
    }
    if (m_nAlphaShape == ALPHA_SHAPE_MIXED)
        return FALSE;
    const HDC source = m_surface.GetMemoryDC();
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    for (const RECT& part : m_opaqueParts)
    {
        // Parts are in picture coordinates, so each is cut to the wanted source and shifted. With
        // from starting at x 10 and to at 100, a part starting at 30 lands at 100 + 30 - 10 = 120.
        // Clear pixels found by FindOpaqueBands are in neither list and leave the target as it is.
        RECT shown;
        if (IntersectRect(&shown, &part, &from))
            BitBlt(dc, to.left + shown.left - from.left, to.top + shown.top - from.top, RectWidth(shown),
                   RectHeight(shown), source, shown.left, shown.top, SRCCOPY);
    }
    for (const RECT& part : m_blendedParts)
    {
        RECT shown;
        if (IntersectRect(&shown, &part, &from))
            AlphaBlend(dc, to.left + shown.left - from.left, to.top + shown.top - from.top, RectWidth(shown),
                       RectHeight(shown), source, shown.left, shown.top, RectWidth(shown), RectHeight(shown), blend);
    }
    return TRUE;
}

void CWispImage::FindOpaqueParts() const
{
    m_opaqueParts.clear();
    m_blendedParts.clear();
    // Set before the search, so that a failed one is remembered and not repeated at each draw of
    // the same pixels.
    m_nAlphaShape = ALPHA_SHAPE_MIXED;
    if (!HasPixels())
        return;
    // Pixels() would drop the very result that is being built, so GDI is flushed here and the two
    // searches read the surface directly.
    GdiFlush();
    // The order matters: bands need no blending at all. When they fail they leave m_opaqueParts
    // empty, as FindOpaqueCore expects.
    if (FindOpaqueBands() || FindOpaqueCore())
        m_nAlphaShape = ALPHA_SHAPE_PARTS;
}

// Rows top-down; rows with the same opaque runs make one band of rectangles.
// FALSE when a pixel is neither opaque nor clear 0, or the rectangles are many.
BOOL CWispImage::FindOpaqueBands() const
{
    const size_t MAX_PARTS = 64;
    const DWORD* pixels = m_surface.GetPixels();
    std::vector<POINT> bandRuns;    // x = first column, y = column after the run
    std::vector<POINT> rowRuns;
    int bandTop = 0;
    // The extra round at y = m_nHeight has no runs and closes the last band. A picture 10 wide and
    // 8 high with a clear hole in columns 3 to 6 of rows 2 to 5 gives four rectangles: rows 0 to 1
    // whole, {0,3} and {7,10} for rows 2 to 5, and rows 6 to 7 whole. A wholly clear picture gives
    // none and still succeeds.
    for (int y = 0; y <= m_nHeight; ++y)
    {
        rowRuns.clear();
        if (y < m_nHeight)
        {
            // y counts from the top, but the top row is last in memory.
            const DWORD* row = pixels + size_t(m_nHeight - 1 - y) * size_t(m_nWidth);
            for (int x = 0; x < m_nWidth;)
            {
                if (row[x] == 0)
                {
                    ++x;
                    continue;
                }
                if ((row[x] & OPAQUE_ALPHA) != OPAQUE_ALPHA)
                {
                    m_opaqueParts.clear();
                    return FALSE;
                }
                const int start = x;
                while (x < m_nWidth && (row[x] & OPAQUE_ALPHA) == OPAQUE_ALPHA)
                    ++x;
                rowRuns.push_back(POINT{start, x});
            }
        }
        const bool sameBand = y < m_nHeight && rowRuns.size() == bandRuns.size() &&
                              std::equal(rowRuns.begin(), rowRuns.end(), bandRuns.begin(),
                                         [](const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; });
        if (sameBand)
            continue;
        for (const POINT& run : bandRuns)
            m_opaqueParts.push_back(RECT{run.x, bandTop, run.y, y});
        // Checked after each band, so a finely broken picture ends the walk early. Many small
        // copies would cost more than they save.
        if (m_opaqueParts.size() > MAX_PARTS)
        {
            m_opaqueParts.clear();
            return FALSE;
        }
        bandRuns.swap(rowRuns);
        bandTop = y;
    }
    return TRUE;
}

// The largest opaque rectangle (the classic histogram walk over the rows),
// copied, with the four edges around it blended. Worth it only when the
// rectangle is a good part of the picture.
BOOL CWispImage::FindOpaqueCore() const
{
    const int MIN_CORE_PIXELS = 256;
    const DWORD* pixels = m_surface.GetPixels();
    // The additional last entry stays 0. It is lower than or equal to every column, so at x =
    // m_nWidth it forces all open columns off the stack and their rectangles are measured.
    std::vector<int> heights(size_t(m_nWidth) + 1, 0);   // opaque pixels above and at the row, per column
    std::vector<int> starts;
    RECT core = {0, 0, 0, 0};
    long coreArea = 0;
    for (int y = 0; y < m_nHeight; ++y)
    {
        const DWORD* row = pixels + size_t(m_nHeight - 1 - y) * size_t(m_nWidth);
        for (int x = 0; x < m_nWidth; ++x)
            heights[size_t(x)] = (row[x] & OPAQUE_ALPHA) == OPAQUE_ALPHA ? heights[size_t(x)] + 1 : 0;
        starts.clear();
        for (int x = 0; x <= m_nWidth; ++x)
        {
            // The stack holds columns of rising height. A column that is not lower than the one at
            // x ends there, and its rectangle reaches left to just after the next lower column.
            // Heights 2, 3, 1 at x = 2: the 3 gives area 3, then the 2 spans columns 0 and 1 with
            // area 4, which wins and covers rows y - 1 and y.
            while (!starts.empty() && heights[size_t(starts.back())] >= heights[size_t(x)])
            {
                const int height = heights[size_t(starts.back())];
                starts.pop_back();
                const int left = starts.empty() ? 0 : starts.back() + 1;
                const long area = long(height) * long(x - left);
                if (area > coreArea)
                {
                    coreArea = area;
                    SetRect(&core, left, y + 1 - height, x, y + 1);
                }
            }
            starts.push_back(x);
        }
    }
    // The core must have at least 256 pixels and a quarter of the picture. In a 40 x 40 tile a 32
    // x 32 core passes with 1024 pixels; a 15 x 15 one has 225 and fails.
    if (coreArea < MIN_CORE_PIXELS || coreArea * 4 < long(m_nWidth) * long(m_nHeight))
        return FALSE;
    m_opaqueParts.push_back(core);
    // The top and bottom strips take the full width, the side strips just the rows between them.
    // They must not overlap, since a translucent pixel blended twice would come out too strong.
    const RECT edges[4] = {
        {0, 0, m_nWidth, core.top},
        {0, core.bottom, m_nWidth, m_nHeight},
        {0, core.top, core.left, core.bottom},
        {core.right, core.top, m_nWidth, core.bottom},
    };
    for (const RECT& edge : edges)
    {
        if (!IsRectEmpty(&edge))
            m_blendedParts.push_back(edge);
    }
    return TRUE;
}

// TransparentBlt leaves alpha 0 in what it draws (and, under Wine, also in
// what it leaves out), which a per-pixel window shows as holes. A copy with
// the key's pixels cleared and all others opaque, blended per pixel, draws
// the same picture and keeps every alpha right. The copy is kept until the
// picture or the key changes; a picture whose pixels or DC were handed out
// may change behind the image's back and is copied at every draw.
void CWispImage::DrawColorKeyed(HDC dc, const RECT& to, const RECT& from, COLORREF key)
{
    // SetSize and Rotate can change the picture's size without freeing the keyed copy, so a copy
    // of another size is replaced here.
    if (m_keyed.IsCreated() && (m_keyed.GetWidth() != m_nWidth || m_keyed.GetHeight() != m_nHeight))
        m_keyed.Free();
    if (!m_keyed.IsCreated())
    {
        if (!m_keyed.Create(m_surface.GetMemoryDC(), m_nWidth, m_nHeight))
            return;
        // A new surface does not hold the picture yet, so it must not pass for a fresh copy below.
        ForgetDerivedCopies();
    }
    if (!m_bKeyedFresh || m_bPixelsHandedOut || key != m_crKeyedKey)
    {
        // The surface is read directly, because Pixels() would mark the copy stale and force it to
        // be made at every draw.
        GdiFlush();
        CopyPixels(m_keyed.GetPixels(), m_surface.GetPixels(), PixelBytes());
        // A COLORREF has red in its lowest byte, a pixel has blue there: RGB(255, 0, 128) is
        // 0x008000FF and becomes 0x00FF0080.
        const DWORD keyPixel = DWORD(GetRValue(key)) << 16 | DWORD(GetGValue(key)) << 8 | GetBValue(key);
        KeyOutToAlpha(m_keyed.GetPixels(), m_keyed.GetByteSize(), keyPixel);
        m_crKeyedKey = key;
        m_bKeyedFresh = TRUE;
    }
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, to.left, to.top, RectWidth(to), RectHeight(to), m_keyed.GetMemoryDC(), from.left, from.top,
               RectWidth(from), RectHeight(from), blend);
}

// Works out where Draw would put the picture and which part it would show, without drawing. A clip
// replaces the whole picture as source; an explicit size wins over a scale, and scaled sizes are
// cut to whole pixels. A 50 x 20 clip at scale 1.5 gives a 75 x 30 destination, while source stays
// 50 x 20.
RECT* CWispImage::GetDrawRect(RECT* destination, int x, int y, const ImageDrawParams* params, RECT* source)
{
    if (!destination)
        return NULL;
    const DWORD flags = DrawFlags(params);
    RECT from = {0, 0, m_nWidth, m_nHeight};
    if (flags & wisp_ui::DRAW_CLIP)
        from = params->clip;
    int width = RectWidth(from);
    int height = RectHeight(from);
    if (flags & wisp_ui::DRAW_SIZE)
    {
        width = params->width;
        height = params->height;
    }
    else if (flags & wisp_ui::DRAW_SCALE)
    {
        width = int(width * params->scaleX);
        height = int(height * params->scaleY);
    }
    SetRect(destination, x, y, x + width, y + height);
    if (source)
        *source = from;
    return destination;
}

// Puts the stored pixels out without blending, keying or scaling, whatever m_bPremultiplied says.
int CWispImage::DrawRaw(HDC dc, int x, int y)
{
    if (!HasPixels())
        return 0;
    return DrawBits(dc, x, y, m_surface.GetBitmapInfo(), Pixels()) ? 1 : 0;
}

int CWispImage::GetFrameCount()
{
    return m_gif.GetFrameCount();
}

int CWispImage::SetFrame(int n)
{
    if (m_gif.GetFrameCount() == 0 || !HasPixels())
        return 0;
    m_gif.SelectFrame(n);
    ForgetDerivedCopies();
    m_gif.Render(m_surface.GetMemoryDC());
    return 1;
}

int CWispImage::GetCurrentFrame()
{
    return m_gif.GetCurrentFrame();
}

int CWispImage::GetFrameDelay(int n)
{
    return m_gif.GetFrameDelay(n);
}

int CWispImage::SetFrameDelay(int n, int value)
{
    m_gif.SetFrameDelay(n, value);
    return value;
}

int CWispImage::GetWidth()
{
    return m_nWidth;
}

int CWispImage::GetHeight()
{
    return m_nHeight;
}

int CWispImage::CopyFrom(IWispImage* source)
{
    // The type check is what permits the cast to CWispImage further down.
    if (!CWispUI::Instance().IsValidObject(source) || source->GetType() != wisp_ui::OBJTYPE_IMAGE)
        return 0;
    // Must come before Destroy, which would wipe the source when an image is copied onto itself.
    if (source == this)
        return 1;
    Destroy();
    if (!SetSize(source->GetWidth(), source->GetHeight()))
        return 0;
    // Read, not handed out: the source's keyed copy stays good.
    const CWispImage* from = static_cast<const CWispImage*>(source);
    const DWORD* bits = from->HasPixels() ? (GdiFlush(), from->m_surface.GetPixels()) : NULL;
    if (!bits)
    {
        Destroy();
        return 0;
    }
    // The flag travels with the pixels, since they are copied in whichever form the source keeps
    // them. Of an animated source just the frame shown now is copied; its GIF data stays behind.
    m_bPremultiplied = source->IsPremultiplied() ? 1 : 0;
    CopyPixels(Pixels(), bits, PixelBytes());
    return 1;
}

// The angle keeps its sign: -90 turns the other way from 90.
int CWispImage::Rotate(int degrees, POINT* point)
{
    if (!HasPixels())
        return 0;
    // Brings any angle into 0 to 359 for the table: -90 becomes 270 and 450 becomes 90.
    const int angle = (degrees % 360 + 360) % 360;
    const SinCosEntry& entry = CWispUI::Instance().GetSinCosTable()[angle];
    const int sine = entry.sine;
    const int cosine = entry.cosine;
    const int oldWidth = m_nWidth;
    const int oldHeight = m_nHeight;
    // An even size has no middle pixel. Depending on the quadrant the centre is taken from one
    // side or the other, so that the turned coordinates meet the old columns and rows.
    const int oddX = angle <= 180 ? 1 : 0;
    const int oddY = angle > 90 && angle <= 270 ? 1 : 0;
    const int centreX = (oldWidth - oddX) >> 1;
    const int centreY = (oldHeight - oddY) >> 1;

    const SIZE size = RotatedSize(oldWidth, oldHeight, sine, cosine);
    // The old pixels are copied out first, because resizing the surface replaces them.
    const std::vector<DWORD> old = CopyOfPixels();
    if (!m_surface.Resize(size.cx, size.cy))
        return 0;
    ForgetDerivedCopies();
    m_nWidth = size.cx;
    m_nHeight = size.cy;

    const int newCentreX = m_nWidth >> 1;
    const int newCentreY = m_nHeight >> 1;
    DWORD* pixels = m_surface.GetPixels();
    for (int row = 0; row < m_nHeight; ++row)
    {
        // Each new pixel looks up its old one, so no gaps arise. A 4 x 2 picture with sine 1024
        // and cosine 0 becomes 2 x 4 with centres (1,1) and (1,2): row 0, column 0 has v = 2 and u
        // = -1 and reads old column 3, row 0.
        const int v = newCentreY - row;
        for (int column = 0; column < m_nWidth; ++column)
        {
            const int u = column - newCentreX;
            const int sourceX = Shift10(u * cosine + v * sine) + centreX;
            const int sourceY = centreY - Shift10(-u * sine + v * cosine);
            const BOOL inside = sourceX >= 0 && sourceX < oldWidth && sourceY >= 0 && sourceY < oldHeight;
            *pixels++ = inside ? old[size_t(sourceY) * size_t(oldWidth) + size_t(sourceX)] : 0;
        }
    }
    // Comes after the new size is set, because CarryPoint adds the centre of the new picture.
    if (point)
        CarryPoint(*point, angle, centreX, centreY);
    // Pixels from outside the old picture are 0, and the mark makes Draw blend, so the corners
    // stay clear.
    m_bPremultiplied = 1;
    return 1;
}

// The inverse turn takes a point of the old picture into the new one.
void CWispImage::CarryPoint(POINT& point, int angle, int oldCentreX, int oldCentreY) const
{
    const SinCosEntry& entry = CWispUI::Instance().GetSinCosTable()[(360 - angle) % 360];
    const int u = point.x - oldCentreX;
    const int v = oldCentreY - point.y;
    point.x = Shift10(u * entry.cosine + v * entry.sine) + (m_nWidth >> 1);
    point.y = (m_nHeight >> 1) - Shift10(-u * entry.sine + v * entry.cosine);
}

int CWispImage::Grayscale()
{
    if (!HasPixels())
        return 0;
    GrayPixels(Pixels(), PixelBytes());
    return 1;
}

int CWispImage::Save(LPCSTR path, int type, int jpegQuality)
{
    if (!HasPixels() || !path)
        return 0;
    GdiFlush();
    CxImage picture;
    if (!picture.CreateFromHBITMAP(m_surface.GetBitmap()))
        return 0;
    const DWORD format = KitFormat(type);
    // Quality 0 stands for 75, and other values are held within 1 to 100. JPEG has no alpha, so
    // the colours go out as stored; the other formats get straight alpha when the picture is
    // marked.
    if (format == CXIMAGE_FORMAT_JPG)
        picture.SetJpegQuality(BYTE(std::max(1, std::min(100, jpegQuality ? jpegQuality : 75))));
    else if (m_bPremultiplied)
        AddStraightAlpha(picture, Pixels());
    CreateFolderOf(path);
    return picture.Save(path, format) ? 1 : 0;
}

// Rows are memory rows, as everywhere the pixels are addressed directly.
HRGN CWispImage::CreateRegion(DWORD key)
{
    if (!HasPixels())
        return NULL;
    const HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (!region)
        return NULL;
    const DWORD* line = Pixels();
    for (int row = 0; row < m_nHeight; ++row, line += m_nWidth)
    {
        int column = 0;
        while (column < m_nWidth)
        {
            while (column < m_nWidth && line[column] == key)
                ++column;
            const int start = column;
            while (column < m_nWidth && line[column] != key)
                ++column;
            // A row that ends in key pixels leaves an empty run, which is skipped. If a run cannot
            // be made, the partial region is given up.
            if (column > start && !AddRun(region, start, row, column))
            {
                DeleteObject(region);
                return NULL;
            }
        }
    }
    return region;
}

int CWispImage::IsPremultiplied()
{
    return m_bPremultiplied;
}

// The row is a memory row: 0 is the bottom one. The value comes back as stored, premultiplied in a
// marked picture, and 0 also answers a position outside.
DWORD CWispImage::GetPixel(int x, int row)
{
    if (!HasPixels() || !IsInside(x, row))
        return 0;
    return Pixels()[row * m_nWidth + x];
}

int CWispImage::SetPixel(int x, int row, DWORD value)
{
    if (!HasPixels() || !IsInside(x, row))
        return 0;
    // The value is taken with straight alpha and multiplied for a marked picture. A stored
    // 0x80800000 read by GetPixel and passed in here would thus become 0x80400000. In an unmarked
    // picture the given alpha is ignored and the pixel made opaque.
    Pixels()[row * m_nWidth + x] = m_bPremultiplied ? PremultiplyPixel(value) : value | OPAQUE_ALPHA;
    return 1;
}

DWORD* CWispImage::GetBits()
{
    if (!HasPixels())
        return NULL;
    // The caller may write through the pointer at any later time, so from here until Destroy the
    // opaque parts are not used and the keyed copy is made at each draw. The pointer ends with the
    // surface, for instance at a Resize.
    m_bPixelsHandedOut = TRUE;
    return Pixels();
}

// key is a pixel value as GetPixel reads it (0xRRGGBB, the reverse of a
// COLORREF); its alpha byte is not compared.
int CWispImage::SetAlpha(DWORD key)
{
    if (!HasPixels() || m_bPremultiplied)
        return 0;
    ClearColorKey(Pixels(), PixelBytes(), key);
    // The mark makes Draw blend from now on, so the alpha takes effect without a key in the draw
    // parameters.
    m_bPremultiplied = 1;
    return 1;
}

int CWispImage::AdjustHSL(int hue, int saturationScale, int lightnessScale)
{
    if (!HasPixels())
        return 0;
    AdjustHsl(Pixels(), PixelBytes(), hue, saturationScale, lightnessScale);
    return 1;
}

int CWispImage::MirrorH()
{
    if (!HasPixels())
        return 0;
    MirrorRows(Pixels(), m_nWidth, m_nHeight);
    return 1;
}

int CWispImage::FlipV()
{
    if (!HasPixels())
        return 0;
    FlipRows(Pixels(), m_nWidth, m_nHeight);
    return 1;
}

int CWispImage::Resize(int width, int height)
{
    // Stands before the other checks, so asking for the present size succeeds without touching the
    // pixels.
    if (width == m_nWidth && height == m_nHeight)
        return 1;
    if (!HasPixels() || width <= 0 || height <= 0)
        return 0;
    const int oldWidth = m_nWidth;
    const int oldHeight = m_nHeight;
    const std::vector<DWORD> old = CopyOfPixels();
    if (!SetSize(width, height))
        return 0;
    // Nearest-pixel sampling invents no new colours, so premultiplied pixels stay valid, and
    // SetSize has left their mark in place.
    ResizeNearest(old.data(), oldWidth, oldHeight, Pixels(), width, height);
    return 1;
}

int CWispImage::Tile(int width, int height)
{
    if (!HasPixels())
        return 0;
    // 0 keeps the present width or height.
    width = width ? width : m_nWidth;
    height = height ? height : m_nHeight;
    if (width <= 0 || height <= 0)
        return 0;
    // Info, pixels and size are all taken before SetSize, which frees the surface they describe.
    const BITMAPINFO tileInfo = m_surface.GetBitmapInfo();
    const std::vector<DWORD> tile = CopyOfPixels();
    const int tileWidth = m_nWidth;
    const int tileHeight = m_nHeight;
    if (!SetSize(width, height))
        return 0;
    // Tiles start at the top left, and the last ones are cut by the surface's edge: a tile 40 wide
    // in a width of 100 starts at 0, 40 and 80, and 20 columns of the third remain.
    for (int top = 0; top < height; top += tileHeight)
    {
        for (int left = 0; left < width; left += tileWidth)
            DrawBits(m_surface.GetMemoryDC(), left, top, tileInfo, tile.data());
    }
    return 1;
}

HDC CWispImage::GetDC()
{
    // Drawing into the DC changes the pixels unseen, so this counts as handing them out, just as
    // GetBits does.
    if (HasPixels())
        m_bPixelsHandedOut = TRUE;
    return m_surface.GetMemoryDC();
}

int CWispImage::Blur(int mode)
{
    if (!HasPixels())
        return 0;
    // Neighbours are read from the copy; otherwise pixels already blurred would flow into the next
    // ones. The outermost rows and columns keep their values, so a picture less than 3 wide or
    // high does not change.
    const std::vector<DWORD> copy = CopyOfPixels();
    DWORD* pixels = Pixels();
    for (int row = 1; row < m_nHeight - 1; ++row)
    {
        for (int column = 1; column < m_nWidth - 1; ++column)
        {
            const size_t at = size_t(row) * size_t(m_nWidth) + size_t(column);
            pixels[at] = BlurPixel(&copy[at], m_nWidth, mode);
        }
    }
    return 1;
}

// Replaces the surface; the old pixels are lost, so callers that need them copy them first.
// m_bPremultiplied and the GIF are left alone: Resize and Tile rely on the first, ShowGifFrame on
// the second. A refused size leaves the old picture intact, while a failed creation leaves the
// image empty with size 0.
int CWispImage::SetSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    m_surface.Free();
    ForgetDerivedCopies();
    const HWND window = CWispUI::Instance().GetHiddenWindow();
    const HDC reference = ::GetDC(window);
    const BOOL created = m_surface.Create(reference, width, height);
    ::ReleaseDC(window, reference);
    m_nWidth = created ? width : 0;
    m_nHeight = created ? height : 0;
    return created ? 1 : 0;
}

// Whoever takes the pixels may change them: the keyed copy is made again.
DWORD* CWispImage::Pixels() const
{
    // GDI may hold back drawing calls in a batch; without the flush, direct access could miss them
    // or be overwritten by them later.
    GdiFlush();
    ForgetDerivedCopies();
    return m_surface.GetPixels();
}

// Callers check HasPixels first, since the range is built straight from the surface's pointer.
std::vector<DWORD> CWispImage::CopyOfPixels() const
{
    const DWORD* pixels = Pixels();
    return std::vector<DWORD>(pixels, pixels + size_t(m_nWidth) * size_t(m_nHeight));
}
