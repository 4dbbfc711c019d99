#pragma once
#include <WinTypes.h>

#include <vector>

// Where and how long one frame of a GIF is shown.
struct GifFrameInfo
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t left = 0;
    int32_t top = 0;
    // The graphic control extension's delay in hundredths of a second, raised
    // to 10 when below 10 (many files say 0 and mean "fast"); -1 when the frame
    // has no graphic control extension.
    int32_t delay = -1;
    // 0..7 from the graphic control extension, 0 without one.
    int32_t disposal = 0;
};

// Walks the block structure of a GIF file (87a or 89a) and cuts it into one
// small, complete GIF stream per frame: the file's first 13 bytes and global
// colour table, then the frame's blocks (its graphic control extension and
// whatever follows up to and including its image descriptor or plain text
// extension), then a trailer. It decodes no pixels: each stream is meant for a
// picture loader.
//
// Application and comment extensions between frames are left out. A frame
// made of a plain text extension keeps the size and position of the frame
// before it (zeros for the first).
//
// Damaged files: nothing is ever read past the given size.
// - Not starting with "GIF87a" or "GIF89a": not a GIF, Parse answers FALSE.
// - Shorter than the 13 bytes of signature and logical screen, or a global
//   colour table that does not fit: a GIF with nothing in it (TRUE, no
//   frames, screen size, table size and background colour all 0).
// - A background colour index beyond the global colour table: background
//   colour 0; the frames are read as usual.
// - A block that is cut short (a sub-block chain without its terminator, an
//   image descriptor or its local colour table or code size byte missing, a
//   graphic control extension of fewer than 8 bytes), an unknown block, the
//   trailer, or the end of the data without a trailer ends the walk: the
//   frames complete before it are kept.
class CGifBlockWalker
{
public:
    // Reads data afresh (earlier results are dropped). FALSE when the data is
    // not a GIF; TRUE otherwise, with FrameCount() frames, possibly none.
    BOOL Parse(const BYTE* data, int size);

    int FrameCount() const { return static_cast<int>(m_frames.size()); }
    // Frame n's placement and timing, or nullptr when there is no frame n.
    const GifFrameInfo* FrameInfo(int n) const;
    // Frame n's GIF stream, or nullptr when there is no frame n.
    const std::vector<BYTE>* FrameStream(int n) const;

    int ScreenWidth() const { return m_screenWidth; }
    int ScreenHeight() const { return m_screenHeight; }
    // The global colour table entry that the background colour index names,
    // as red | green << 8 | blue << 16.
    COLORREF BackgroundColor() const { return m_backgroundColor; }
    // Bytes of the global colour table: 3 x 2^(n + 1), 0 without one.
    int GlobalColorTableSize() const { return m_globalTableSize; }

private:
    struct Frame
    {
        GifFrameInfo info;
        std::vector<BYTE> stream;
    };

    void Reset();
    BOOL ReadScreen(const BYTE* data, int size);
    void ReadFrames(const BYTE* data, int size);

    std::vector<Frame> m_frames;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    COLORREF m_backgroundColor = 0;
    int m_globalTableSize = 0;
};
