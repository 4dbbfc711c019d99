// A chat line of another player through the tag reader, as the chat output
// takes it: cut into pieces, every tag read. The first byte chooses the
// largest size and whether links are allowed; the rest is the line, given
// by its length (no zero byte behind it).
#include "ChatTagParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
const int MAX_SIZES[] = {0, 180, 300, 2000, 3000};

void CheckPiece(const ChatPiece& piece, const char* text, int length, int& position)
{
    const char* start = piece.nTagLength > 0 ? piece.pszTag : piece.pszText;
    // The pieces follow each other through the whole line, tag before text.
    if (start != text + position || piece.nTagLength < 0 || piece.nTextLength < 0 ||
        piece.nTagLength + piece.nTextLength == 0 || piece.pszText != start + piece.nTagLength ||
        piece.pszText + piece.nTextLength > text + length)
        std::abort();
    position += piece.nTagLength + piece.nTextLength;
}

void CheckFormat(const ChatTagFormat& format, int maxSize)
{
    const void* end = std::memchr(format.szFace, '\0', sizeof(format.szFace));
    if (format.nSize <= 0 || (maxSize > 0 && format.nSize > maxSize && format.nSize != CHAT_DEFAULT_SIZE) || !end)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    const int maxSize = MAX_SIZES[(data[0] >> 1) % (sizeof(MAX_SIZES) / sizeof(MAX_SIZES[0]))];
    const BOOL links = data[0] & 1;
    // A copy of its own size, so that a read past the line is seen.
    std::vector<char> line(data + 1, data + size);
    const int length = static_cast<int>(line.size());
    const char* text = line.empty() ? "" : line.data();

    CChatTagParser parser(text, length);
    ChatPiece piece;
    int position = 0;
    while (parser.NextPiece(piece))
    {
        CheckPiece(piece, text, length, position);
        if (piece.nTagLength == 0)
            continue;
        ChatTagFormat format;
        CChatTagParser::ReadTag(piece.pszTag, piece.nTagLength, maxSize, links, format);
        CheckFormat(format, maxSize);
    }
    if (position != length)
        std::abort();
    return 0;
}
