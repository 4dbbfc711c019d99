#include "GifAnimation.h"

#include <ole2.h>
#include <olectl.h>

#include "GifBlockWalker.h"

#include <cstring>

namespace
{
enum GifDisposal
{
    DISPOSE_TO_BACKGROUND = 2,
    DISPOSE_TO_PREVIOUS = 3,
};

// The caller's size, never past the end of the block.
int SizeWithinBlock(HGLOBAL block, int size)
{
    const SIZE_T blockSize = block ? GlobalSize(block) : 0;
    if (size <= 0)
        return 0;
    return static_cast<SIZE_T>(size) > blockSize ? static_cast<int>(blockSize) : size;
}

// Cuts the block into frame streams; FALSE when it holds no GIF.
BOOL WalkBlock(HGLOBAL block, int size, CGifBlockWalker& walker)
{
    if (size <= 0)
        return FALSE;
    const BYTE* data = static_cast<const BYTE*>(GlobalLock(block));
    const BOOL isGif = walker.Parse(data, size);
    if (data)
        GlobalUnlock(block);
    return isGif;
}

IPicture* LoadPicture(IStream* stream, int size)
{
    IPicture* picture = NULL;
    HRESULT hr = OleLoadPicture(stream, size, FALSE, IID_IPicture, reinterpret_cast<void**>(&picture));
    if (FAILED(hr))
        return NULL;
    return picture;
}

// The stream leaves the caller's block alone when it is released.
IPicture* LoadPictureOverBlock(HGLOBAL block, int size)
{
    IStream* stream = NULL;
    if (FAILED(CreateStreamOnHGlobal(block, FALSE, &stream)))
        return NULL;
    IPicture* picture = LoadPicture(stream, size);
    stream->Release();
    return picture;
}

IPicture* LoadPictureFromCopy(const std::vector<BYTE>& bytes)
{
    // Movable memory is what CreateStreamOnHGlobal expects.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!copy)
        return NULL;
    void* target = GlobalLock(copy);
    if (!target)
    {
        GlobalFree(copy);
        return NULL;
    }
    std::memcpy(target, bytes.data(), bytes.size());
    GlobalUnlock(copy);
    IStream* stream = NULL;
    if (FAILED(CreateStreamOnHGlobal(copy, TRUE, &stream)))
    {
        GlobalFree(copy);
        return NULL;
    }
    IPicture* picture = LoadPicture(stream, static_cast<int>(bytes.size()));
    stream->Release();
    return picture;
}
}

// The mask is 1 where source holds the transparent colour. Blitted from a
// monochrome DC, 1 becomes the target's background colour and 0 its text
// colour: white and black make it a bit mask for the raster operations.
BOOL TransparentMaskBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                        COLORREF transparent)
{
    const DWORD NOT_SOURCE_AND_DEST = 0x00220326;   // DSna
    if (width <= 0 || height <= 0)
        return FALSE;
    HDC maskDc = CreateCompatibleDC(target);
    HDC imageDc = CreateCompatibleDC(target);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    HBITMAP image = CreateCompatibleBitmap(target, width, height);
    BOOL drawn = FALSE;
    if (maskDc && imageDc && mask && image)
    {
        HGDIOBJ oldMask = SelectObject(maskDc, mask);
        HGDIOBJ oldImage = SelectObject(imageDc, image);
        const COLORREF sourceBack = SetBkColor(source, transparent);
        BitBlt(maskDc, 0, 0, width, height, source, sourceX, sourceY, SRCCOPY);
        SetBkColor(source, sourceBack);

        BitBlt(imageDc, 0, 0, width, height, source, sourceX, sourceY, SRCCOPY);
        SetBkColor(imageDc, RGB(255, 255, 255));
        SetTextColor(imageDc, RGB(0, 0, 0));
        BitBlt(imageDc, 0, 0, width, height, maskDc, 0, 0, NOT_SOURCE_AND_DEST);

        const COLORREF targetBack = SetBkColor(target, RGB(255, 255, 255));
        const COLORREF targetText = SetTextColor(target, RGB(0, 0, 0));
        BitBlt(target, x, y, width, height, maskDc, 0, 0, SRCAND);
        SetBkColor(target, targetBack);
        SetTextColor(target, targetText);
        drawn = BitBlt(target, x, y, width, height, imageDc, 0, 0, SRCPAINT);

        SelectObject(maskDc, oldMask);
        SelectObject(imageDc, oldImage);
    }
    if (image)
        DeleteObject(image);
    if (mask)
        DeleteObject(mask);
    if (imageDc)
        DeleteDC(imageDc);
    if (maskDc)
        DeleteDC(maskDc);
    return drawn;
}

CGifAnimation::CGifAnimation()
    : m_screenWidth(0), m_screenHeight(0), m_backgroundColor(0), m_pWholePicture(NULL), m_currentFrame(0)
{
}

CGifAnimation::~CGifAnimation()
{
    Free();
}

int CGifAnimation::Load(HGLOBAL block, int size)
{
    Free();
    size = SizeWithinBlock(block, size);
    CGifBlockWalker walker;
    if (!WalkBlock(block, size, walker))
        return 0;
    if (walker.FrameCount() == 0)
        return -1;
    m_screenWidth = walker.ScreenWidth();
    m_screenHeight = walker.ScreenHeight();
    m_backgroundColor = walker.BackgroundColor();
    m_pWholePicture = LoadPictureOverBlock(block, size);
    if (walker.FrameCount() == 1)
        AppendOnlyFrame(*walker.FrameStream(0));
    else
        AppendFrames(walker);
    if (m_frames.empty())
    {
        Free();
        return -1;
    }
    return 1;
}

void CGifAnimation::Render(HDC dc)
{
    if (m_frames.empty() || !dc)
        return;
    const GifFrame& frame = m_frames[static_cast<size_t>(m_currentFrame)];
    RECT destination = {0, 0, m_screenWidth, m_screenHeight};
    if (m_frames.size() > 1)
    {
        ApplyDisposal(dc, frame.disposal);
        // A frame stream's picture has the frame's own size and is drawn
        // without its offset, so the frame's rectangle is the destination.
        SetRect(&destination, frame.left, frame.top, frame.left + frame.width, frame.top + frame.height);
    }
    OLE_XSIZE_HIMETRIC hmWidth = 0;
    OLE_YSIZE_HIMETRIC hmHeight = 0;
    frame.picture->get_Width(&hmWidth);
    frame.picture->get_Height(&hmHeight);
    // The source starts at the picture's bottom and runs up: upright output.
    frame.picture->Render(dc, destination.left, destination.top, destination.right - destination.left,
                          destination.bottom - destination.top, 0, hmHeight, hmWidth, -hmHeight, NULL);
}

void CGifAnimation::Free()
{
    for (GifFrame& frame : m_frames)
        frame.picture->Release();
    m_frames.clear();
    if (m_pWholePicture)
        m_pWholePicture->Release();
    m_pWholePicture = NULL;
    m_savedCanvas.Free();
    m_currentFrame = 0;
    m_screenWidth = 0;
    m_screenHeight = 0;
    m_backgroundColor = 0;
}

int CGifAnimation::GetFrameCount() const
{
    return static_cast<int>(m_frames.size());
}

void CGifAnimation::SelectFrame(int n)
{
    const int count = GetFrameCount();
    if (count == 0)
        return;
    m_currentFrame = n <= 0 ? (m_currentFrame + 1) % count : n % count;
}

int CGifAnimation::GetCurrentFrame() const
{
    return m_currentFrame;
}

int CGifAnimation::GetFrameDelay(int n) const
{
    const int index = FrameIndex(n);
    return index < 0 ? 0 : m_frames[static_cast<size_t>(index)].delay;
}

int CGifAnimation::SetFrameDelay(int n, int value)
{
    const int index = FrameIndex(n);
    if (index < 0)
        return 0;
    m_frames[static_cast<size_t>(index)].delay = value;
    return 1;
}

int CGifAnimation::GetScreenWidth() const
{
    return m_screenWidth;
}

int CGifAnimation::GetScreenHeight() const
{
    return m_screenHeight;
}

// The whole-file picture is the frame when the loader took the file; Wine's
// loader refuses a file cut short after its first frame, which then comes from
// its own stream. Either way it fills the screen, with no placement or delay.
void CGifAnimation::AppendOnlyFrame(const std::vector<BYTE>& stream)
{
    IPicture* picture = m_pWholePicture ? m_pWholePicture : LoadPictureFromCopy(stream);
    m_pWholePicture = NULL;
    if (picture)
        m_frames.push_back({picture, 0, 0, 0, 0, 0, 0});
}

// Frames the loader refuses are left out.
void CGifAnimation::AppendFrames(const CGifBlockWalker& walker)
{
    for (int n = 0; n < walker.FrameCount(); ++n)
    {
        IPicture* picture = LoadPictureFromCopy(*walker.FrameStream(n));
        if (!picture)
            continue;
        const GifFrameInfo& info = *walker.FrameInfo(n);
        m_frames.push_back({picture, info.width, info.height, info.left, info.top, info.delay, info.disposal});
    }
}

// The disposal of the frame about to be drawn, and the canvas that the frame
// drawn before it saved.
void CGifAnimation::ApplyDisposal(HDC dc, int disposal)
{
    if (disposal == DISPOSE_TO_BACKGROUND)
        FillBackground(dc);
    if (m_savedCanvas.IsCreated())
        RestoreCanvas(dc);
    if (disposal == DISPOSE_TO_PREVIOUS)
        SaveCanvas(dc);
}

void CGifAnimation::FillBackground(HDC dc) const
{
    const RECT screen = {0, 0, m_screenWidth, m_screenHeight};
    const COLORREF oldColor = SetBkColor(dc, m_backgroundColor);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &screen, NULL, 0, NULL);
    SetBkColor(dc, oldColor);
}

void CGifAnimation::RestoreCanvas(HDC dc)
{
    BitBlt(dc, 0, 0, m_screenWidth, m_screenHeight, m_savedCanvas.GetMemoryDC(), 0, 0, SRCCOPY);
    m_savedCanvas.Free();
}

void CGifAnimation::SaveCanvas(HDC dc)
{
    if (m_savedCanvas.Create(dc, m_screenWidth, m_screenHeight))
        BitBlt(m_savedCanvas.GetMemoryDC(), 0, 0, m_screenWidth, m_screenHeight, dc, 0, 0, SRCCOPY);
}

// n < 0 names the current frame; -1 when there is no such frame.
int CGifAnimation::FrameIndex(int n) const
{
    if (m_frames.empty() || n >= GetFrameCount())
        return -1;
    return n < 0 ? m_currentFrame : n;
}
