/*
 * Trims, splits, copies and converts short texts in code page 936, working on raw char buffers.
 * CharWidth is the shared step of SplitFields and CopyTextCut, so both move by whole characters.
 * ParseColor works on a private copy because NextColorPart trims in place through TrimSpaces.
 * GetWealthTitle finds its title with WealthTitle and copies it with CopyTextCut.
 */
#include "TextHelpers.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
const char* const WEALTH_TITLES[] = {
    "待业", "临时工", "合同工", "正式工", "副主管", "主管", "副经理",
    "经理", "副总经理", "总经理", "副总裁", "总裁", "董事", "副董事长",
    "董事长", "富豪", "大富豪", "超级富豪", "超级大富豪", "世界首富",
};
const int WEALTH_LEVELS = sizeof(WEALTH_TITLES) / sizeof(WEALTH_TITLES[0]);
const int FIRST_WEALTH_THRESHOLD = 100;

// Bytes of the character at text: 2 for a lead byte with a byte behind it.
int CharWidth(const char* text)
{
    return CString::IsLeadByte(text[0]) && text[1] != '\0' ? 2 : 1;
}

// The text after the first blank, trimmed; the text itself when it holds none.
char* NextColorPart(char* part)
{
    char* blank = std::strchr(part, ' ');
    return blank ? TrimSpaces(blank + 1) : part;
}

COLORREF ColorByte(int value)
{
    return static_cast<COLORREF>(value) & 0xFF;
}
}

char* TrimSpaces(char* text)
{
    if (!text)
        return nullptr;
    size_t end = std::strlen(text);
    while (end > 0 && text[end - 1] == ' ')
        --end;
    size_t start = 0;
    while (start < end && text[start] == ' ')
        ++start;
    std::memmove(text, text + start, end - start);
    text[end - start] = '\0';
    return text;
}

int SplitFields(char* text, char** fields, int max, char** rest)
{
    if (rest)
        *rest = nullptr;
    if (!text || !fields || max <= 0)
        return 0;
    int count = 0;
    fields[count++] = text;
    // Moving by characters matters because '|' (0x7C) can also be the second byte of a double-byte
    // character.
    for (char* at = text; *at != '\0'; at += CharWidth(at))
    {
        if (*at != '|')
            continue;
        *at = '\0';
        // With max 2, "a|b|c" gives the fields a and b, and rest points at c.
        if (count == max)
        {
            if (rest)
                *rest = at + 1;
            break;
        }
        fields[count++] = at + 1;
    }
    return count;
}

const char* WealthTitle(int silver)
{
    if (silver < 0)
        return "负债";
    int level = 0;
    // Silver 250 passes 100 and 200 but not 400, so level becomes 2. The bound on level also ends
    // the doubling long before threshold could overflow.
    for (int threshold = FIRST_WEALTH_THRESHOLD; level + 1 < WEALTH_LEVELS && silver >= threshold; threshold *= 2)
        ++level;
    return WEALTH_TITLES[level];
}

void GetWealthTitle(int silver, char* out)
{
    CopyTextCut(out, WealthTitle(silver), WEALTH_TITLE_SIZE);
}

COLORREF ParseColor(const char* text, COLORREF defaultColour)
{
    if (!text || text[0] == '\0')
        return defaultColour;
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    char* part = copy.data();
    int red = std::atoi(part);
    // "10 20" gives 10, 20, 20, because NextColorPart returns the same part when no blank is left.
    part = NextColorPart(part);
    int green = std::atoi(part);
    part = NextColorPart(part);
    int blue = std::atoi(part);
    return ColorByte(red) | ColorByte(green) << 8 | ColorByte(blue) << 16;
}

CString IntToString(int value)
{
    CString text;
    text.Format("%d", value);
    return text;
}

void CopyTextCut(char* out, const char* text, int size)
{
    if (!out || size <= 0)
        return;
    int length = 0;
    if (text)
    {
        // With size 4 and two double-byte characters, the second would end at 4 bytes where 3 are
        // free, so only 2 are copied.
        while (text[length] != '\0' && length + CharWidth(text + length) <= size - 1)
            length += CharWidth(text + length);
        std::memcpy(out, text, static_cast<size_t>(length));
    }
    out[length] = '\0';
}
