#include "GifBlockWalker.h"

#include <cstring>

namespace
{
// Signature and version (6 bytes), then the logical screen descriptor (7).
const int SCREEN_END = 13;
const int SIGNATURE_SIZE = 6;

// Fixed parts of the blocks, before any sub-block chain.
const int APPLICATION_HEAD = 14;
const int COMMENT_HEAD = 2;
const int PLAIN_TEXT_HEAD = 15;
const int GRAPHIC_CONTROL_SIZE = 8;
const int IMAGE_DESCRIPTOR_SIZE = 10;

const int MIN_DELAY = 10;
const BYTE TRAILER = 0x3B;

enum BlockKind
{
    BLOCK_APPLICATION,
    BLOCK_COMMENT,
    BLOCK_GRAPHIC_CONTROL,
    BLOCK_PLAIN_TEXT,
    BLOCK_IMAGE,
    // The trailer, an unknown block or the end of the data: the walk ends.
    BLOCK_END,
};

struct GifBytes
{
    const BYTE* data;
    int size;
};

int ReadWord(const BYTE* bytes)
{
    return bytes[0] | bytes[1] << 8;
}

// Bytes of the colour table that a packed field announces (its flag is bit 7).
int ColorTableSize(BYTE packed)
{
    return (packed & 0x80) ? 3 << ((packed & 7) + 1) : 0;
}

BOOL IsGifSignature(const BYTE* data, int size)
{
    return size >= SIGNATURE_SIZE &&
           (std::memcmp(data, "GIF87a", SIGNATURE_SIZE) == 0 || std::memcmp(data, "GIF89a", SIGNATURE_SIZE) == 0);
}

BlockKind ExtensionKind(BYTE label)
{
    switch (label)
    {
    case 0xFF:
        return BLOCK_APPLICATION;
    case 0xFE:
        return BLOCK_COMMENT;
    case 0xF9:
        return BLOCK_GRAPHIC_CONTROL;
    case 0x01:
        return BLOCK_PLAIN_TEXT;
    default:
        return BLOCK_END;
    }
}

BlockKind KindAt(const GifBytes& gif, int at)
{
    if (at >= gif.size)
        return BLOCK_END;
    if (gif.data[at] == 0x2C)
        return BLOCK_IMAGE;
    if (gif.data[at] != 0x21 || at + 1 >= gif.size)
        return BLOCK_END;
    return ExtensionKind(gif.data[at + 1]);
}

BOOL IsFrameBlock(BlockKind kind)
{
    return kind == BLOCK_IMAGE || kind == BLOCK_PLAIN_TEXT;
}

// Bytes of the sub-block chain at `at`, every length byte and the zero
// terminator included; -1 when the chain runs past the data.
int ChainSize(const GifBytes& gif, int at)
{
    int offset = at;
    while (offset < gif.size)
    {
        int length = gif.data[offset];
        if (length == 0)
            return offset + 1 - at;
        if (gif.size - offset - 1 < length)
            return -1;
        offset += 1 + length;
    }
    return -1;
}

int HeadAndChainSize(const GifBytes& gif, int at, int head)
{
    if (gif.size - at < head)
        return -1;
    int chain = ChainSize(gif, at + head);
    return chain < 0 ? -1 : head + chain;
}

int ImageSize(const GifBytes& gif, int at)
{
    if (gif.size - at < IMAGE_DESCRIPTOR_SIZE)
        return -1;
    // The local colour table and the LZW minimum code size byte precede the data.
    int head = IMAGE_DESCRIPTOR_SIZE + ColorTableSize(gif.data[at + 9]) + 1;
    return HeadAndChainSize(gif, at, head);
}

// Bytes of the block at `at`; -1 at the end of the walk or for a block cut short.
int BlockSize(const GifBytes& gif, int at)
{
    switch (KindAt(gif, at))
    {
    case BLOCK_APPLICATION:
        return HeadAndChainSize(gif, at, APPLICATION_HEAD);
    case BLOCK_COMMENT:
        return HeadAndChainSize(gif, at, COMMENT_HEAD);
    case BLOCK_GRAPHIC_CONTROL:
        return gif.size - at < GRAPHIC_CONTROL_SIZE ? -1 : GRAPHIC_CONTROL_SIZE;
    case BLOCK_PLAIN_TEXT:
        return HeadAndChainSize(gif, at, PLAIN_TEXT_HEAD);
    case BLOCK_IMAGE:
        return ImageSize(gif, at);
    default:
        return -1;
    }
}

BOOL Advance(const GifBytes& gif, int& cursor)
{
    int size = BlockSize(gif, cursor);
    if (size < 0)
        return FALSE;
    cursor += size;
    return TRUE;
}

BOOL SkipApplicationsAndComments(const GifBytes& gif, int& cursor)
{
    for (BlockKind kind = KindAt(gif, cursor); kind == BLOCK_APPLICATION || kind == BLOCK_COMMENT;
         kind = KindAt(gif, cursor))
    {
        if (!Advance(gif, cursor))
            return FALSE;
    }
    return TRUE;
}

// Moves past the graphic control extension at the cursor, taking its delay
// and disposal method.
BOOL ReadGraphicControl(const GifBytes& gif, int& cursor, GifFrameInfo& info)
{
    if (BlockSize(gif, cursor) < 0)
        return FALSE;
    const BYTE* block = gif.data + cursor;
    int delay = ReadWord(block + 4);
    info.delay = delay < MIN_DELAY ? MIN_DELAY : delay;
    info.disposal = (block[3] >> 2) & 7;
    cursor += GRAPHIC_CONTROL_SIZE;
    return TRUE;
}

BOOL SkipToFrameBlock(const GifBytes& gif, int& cursor)
{
    for (BlockKind kind = KindAt(gif, cursor); !IsFrameBlock(kind); kind = KindAt(gif, cursor))
    {
        if (kind == BLOCK_END || !Advance(gif, cursor))
            return FALSE;
    }
    return TRUE;
}

void ReadPlacement(const BYTE* descriptor, GifFrameInfo& info)
{
    info.left = ReadWord(descriptor + 1);
    info.top = ReadWord(descriptor + 3);
    info.width = ReadWord(descriptor + 5);
    info.height = ReadWord(descriptor + 7);
}

// Finds the next frame from the cursor: start is where its blocks begin, the
// cursor ends past its image or plain text block. info comes in holding the
// previous frame's placement, which a plain text frame keeps. FALSE when the
// walk ends before a complete frame.
BOOL NextFrame(const GifBytes& gif, int& cursor, int& start, GifFrameInfo& info)
{
    if (!SkipApplicationsAndComments(gif, cursor))
        return FALSE;
    start = cursor;
    info.delay = -1;
    info.disposal = 0;
    if (KindAt(gif, cursor) == BLOCK_GRAPHIC_CONTROL &&
        (!ReadGraphicControl(gif, cursor, info) || !SkipToFrameBlock(gif, cursor)))
        return FALSE;
    BlockKind kind = KindAt(gif, cursor);
    int size = BlockSize(gif, cursor);
    if (!IsFrameBlock(kind) || size < 0)
        return FALSE;
    if (kind == BLOCK_IMAGE)
        ReadPlacement(gif.data + cursor, info);
    cursor += size;
    return TRUE;
}

// The file's signature, logical screen and global colour table, the span
// [start, end) and a trailer.
std::vector<BYTE> BuildStream(const GifBytes& gif, int globalTableSize, int start, int end)
{
    int headSize = SCREEN_END + globalTableSize;
    std::vector<BYTE> stream;
    stream.reserve(static_cast<size_t>(headSize + (end - start) + 1));
    stream.insert(stream.end(), gif.data, gif.data + headSize);
    stream.insert(stream.end(), gif.data + start, gif.data + end);
    stream.push_back(TRAILER);
    return stream;
}
}

BOOL CGifBlockWalker::Parse(const BYTE* data, int size)
{
    Reset();
    if (!data || !IsGifSignature(data, size))
        return FALSE;
    if (ReadScreen(data, size))
        ReadFrames(data, size);
    return TRUE;
}

const GifFrameInfo* CGifBlockWalker::FrameInfo(int n) const
{
    return n >= 0 && n < FrameCount() ? &m_frames[static_cast<size_t>(n)].info : nullptr;
}

const std::vector<BYTE>* CGifBlockWalker::FrameStream(int n) const
{
    return n >= 0 && n < FrameCount() ? &m_frames[static_cast<size_t>(n)].stream : nullptr;
}

void CGifBlockWalker::Reset()
{
    m_frames.clear();
    m_screenWidth = 0;
    m_screenHeight = 0;
    m_backgroundColor = 0;
    m_globalTableSize = 0;
}

BOOL CGifBlockWalker::ReadScreen(const BYTE* data, int size)
{
    if (size < SCREEN_END)
        return FALSE;
    int tableSize = ColorTableSize(data[10]);
    if (size - SCREEN_END < tableSize)
        return FALSE;
    m_screenWidth = ReadWord(data + 6);
    m_screenHeight = ReadWord(data + 8);
    m_globalTableSize = tableSize;
    int entry = 3 * data[11];
    if (entry + 3 <= tableSize)
    {
        const BYTE* rgb = data + SCREEN_END + entry;
        m_backgroundColor = static_cast<COLORREF>(rgb[0] | rgb[1] << 8 | rgb[2] << 16);
    }
    return TRUE;
}

void CGifBlockWalker::ReadFrames(const BYTE* data, int size)
{
    GifBytes gif = {data, size};
    int cursor = SCREEN_END + m_globalTableSize;
    int start = 0;
    GifFrameInfo info;
    while (NextFrame(gif, cursor, start, info))
        m_frames.push_back({info, BuildStream(gif, m_globalTableSize, start, cursor)});
}
