/*
 * Works in two steps: NextPiece walks through the text and hands out pointers into it, and ReadTag
 * searches one tag for each two-byte key and fills in defaults for missing ones. Nothing is copied
 * while cutting, so the text must outlive the parser and its pieces. Searches are bounded by an
 * end pointer and not by a zero byte.
 */
#include "ChatTagParser.h"

#include "TextHelpers.h"

#include <climits>
#include <cstring>
#include <string>

const char CHAT_DEFAULT_FACE[] = "宋体";

namespace
{
const char TAG_OPEN = '<';
const char TAG_CLOSE = '>';

// First occurrence of key (two bytes) in [begin, end), or null.
const char* FindKey(const char* begin, const char* end, const char* key)
{
    // Two bytes must remain for the comparison, so a lone last byte is skipped. Two null pointers,
    // which ReadTag passes for a missing tag, find nothing.
    for (const char* at = begin; end - at > 1; ++at)
        if (at[0] == key[0] && at[1] == key[1])
            return at;
    return nullptr;
}

const char* FindByte(const char* begin, const char* end, char ch)
{
    // NextPiece gets here with an empty range when a piece starts at the last byte.
    if (begin >= end)
        return nullptr;
    const void* found = std::memchr(begin, ch, static_cast<size_t>(end - begin));
    return static_cast<const char*>(found);
}

bool IsAtoiBlank(char ch)
{
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// The value behind key, or fallback when the tag has no such key.
int ReadKeyNumber(const char* begin, const char* end, const char* key, int fallback)
{
    const char* found = FindKey(begin, end, key);
    if (!found)
        return fallback;
    const char* value = found + 2;
    return CChatTagParser::ReadNumber(value, static_cast<int>(end - value));
}

int ReadSize(const char* begin, const char* end, int maxSize)
{
    // With a maxSize of 2000, "s=5000" gives 2000, while "s=0" and "s=-5" give the default 180.
    int size = ReadKeyNumber(begin, end, "s=", CHAT_DEFAULT_SIZE);
    if (size > maxSize)
        size = maxSize;
    return size > 0 ? size : CHAT_DEFAULT_SIZE;
}

// The face runs from behind "f=" to the first ',' after it; without one it is
// empty. It is cut to its field, keeping double-byte characters whole.
void ReadFace(const char* begin, const char* end, char* face)
{
    const char* found = FindKey(begin, end, "f=");
    if (!found)
    {
        CopyTextCut(face, CHAT_DEFAULT_FACE, CHAT_FACE_NAME_SIZE);
        return;
    }
    const char* name = found + 2;
    // "<f=Arial,s=200>" yields Arial, but "<f=Arial>" has no comma and yields an empty name, not
    // the default face.
    const char* comma = FindByte(name, end, ',');
    std::string field = comma ? std::string(name, static_cast<size_t>(comma - name)) : std::string();
    CopyTextCut(face, field.c_str(), CHAT_FACE_NAME_SIZE);
}

// The effect letters count anywhere from "e=" to the tag's end.
DWORD ReadEffects(const char* begin, const char* end, BOOL linksAllowed)
{
    // Later keys are searched too: in "<e=b,f=Arial,>" the i and l of the face name also switch on
    // italic and, if allowed, link.
    const char* found = FindKey(begin, end, "e=");
    if (!found)
        return 0;
    DWORD effects = 0;
    if (FindByte(found, end, 'u'))
        effects |= CHAT_EFFECT_UNDERLINE;
    if (FindByte(found, end, 'b'))
        effects |= CHAT_EFFECT_BOLD;
    if (FindByte(found, end, 'i'))
        effects |= CHAT_EFFECT_ITALIC;
    if (linksAllowed && FindByte(found, end, 'l'))
        effects |= CHAT_EFFECT_LINK;
    return effects;
}

void ReadPicture(const char* begin, const char* end, ChatTagFormat& format)
{
    const char* found = FindKey(begin, end, "z=");
    format.bPicture = found != nullptr;
    format.nPicture = 0;
    if (!found)
        return;
    const char* digits = found + 2;
    int length = static_cast<int>(end - digits);
    // A blank or sign uses up one of the three characters: "z=1234" reads 123 and "z=-123" reads
    // -12.
    format.nPicture = CChatTagParser::ReadNumber(digits, length < CHAT_PICTURE_DIGITS ? length : CHAT_PICTURE_DIGITS);
}
}

CChatTagParser::CChatTagParser(const char* text, int length)
    : m_pszText(text ? text : ""), m_nLength(text ? (length < 0 ? static_cast<int>(std::strlen(text)) : length) : 0)
{
}

BOOL CChatTagParser::NextPiece(ChatPiece& piece)
{
    if (m_nPosition >= m_nLength)
        return FALSE;
    const char* begin = m_pszText + m_nPosition;
    const char* end = m_pszText + m_nLength;
    // A '<' that starts a piece belongs to it; the next one ends it.
    const char* next = FindByte(begin + 1, end, TAG_OPEN);
    const char* pieceEnd = next ? next : end;
    // The search for the next '<' began one byte in, so each call advances by at least one byte
    // and the loop over pieces ends.
    m_nPosition = static_cast<int>(pieceEnd - m_pszText);
    // The '>' must lie within the piece. "hi<s=200>yo" gives plain "hi", then "yo" with its tag;
    // in "a<b" the second piece "<b" has no '>' and is shown as text.
    const char* close = begin[0] == TAG_OPEN ? FindByte(begin, pieceEnd, TAG_CLOSE) : nullptr;
    piece.pszTag = close ? begin : nullptr;
    piece.nTagLength = close ? static_cast<int>(close + 1 - begin) : 0;
    piece.pszText = close ? close + 1 : begin;
    piece.nTextLength = static_cast<int>(pieceEnd - piece.pszText);
    return TRUE;
}

void CChatTagParser::ReadTag(const char* tag, int tagLength, int maxSize, BOOL linksAllowed, ChatTagFormat& format)
{
    // Without a tag both pointers are null, every lookup fails, and each field of format still
    // gets its default.
    const char* begin = tag && tagLength > 0 ? tag : nullptr;
    const char* end = begin ? begin + tagLength : nullptr;
    format.nSize = ReadSize(begin, end, maxSize);
    format.crColour = static_cast<COLORREF>(ReadKeyNumber(begin, end, "c=", static_cast<int>(CHAT_DEFAULT_COLOUR)));
    ReadFace(begin, end, format.szFace);
    format.dwEffects = ReadEffects(begin, end, linksAllowed);
    ReadPicture(begin, end, format);
}

int CChatTagParser::ReadNumber(const char* text, int length)
{
    if (!text || length <= 0)
        return 0;
    int at = 0;
    while (at < length && IsAtoiBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < length && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    long long value = 0;
    for (; at < length && text[at] >= '0' && text[at] <= '9'; ++at)
    {
        value = value * 10 + (text[at] - '0');
        // Holding the value at INT_MAX + 1 keeps any number of digits from overflowing the long
        // long, and still lets "-2147483648" come out exactly as INT_MIN. The positive 2147483648
        // is lowered to INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}
