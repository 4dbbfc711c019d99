/*
 * A string class over std::string in which positions and lengths count bytes, and null text is
 * empty when constructing, assigning or comparing. Single-character searches, case changes and
 * CompareNoCase take a lead byte and the byte after it as one character. Code that writes through
 * a raw pointer calls GetBuffer or GetBufferSetLength, then ReleaseBuffer to set the final length.
 * Formatting goes through FormatV, and the comparison operators through Compare.
 */
#include "MfcString.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace
{
size_t SafeLength(LPCSTR text)
{
    return text ? std::strlen(text) : 0;
}

bool IsSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}

char FoldAscii(char ch, bool upper)
{
    // toupper and tolower need a value in the unsigned char range; a plain char may be negative.
    unsigned char byte = static_cast<unsigned char>(ch);
    if (byte >= 0x80)
        return ch;
    return static_cast<char>(upper ? std::toupper(byte) : std::tolower(byte));
}
}

CString::CString(LPCSTR text) : m_text(text ? text : "") {}

CString::CString(LPCSTR text, int length)
{
    // strnlen stops at a terminator, so ("abc", 10) gives "abc" without reading beyond it.
    if (text && length > 0)
        m_text.assign(text, strnlen(text, static_cast<size_t>(length)));
}

CString::CString(char ch, int repeat)
{
    if (repeat > 0)
        m_text.assign(static_cast<size_t>(repeat), ch);
}

CString& CString::operator=(LPCSTR text)
{
    m_text = text ? text : "";
    return *this;
}

CString& CString::operator=(char ch)
{
    m_text.assign(1, ch);
    return *this;
}

CString& CString::operator+=(const CString& other)
{
    m_text += other.m_text;
    return *this;
}

CString& CString::operator+=(LPCSTR text)
{
    if (text)
        m_text += text;
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_text += ch;
    return *this;
}

char CString::GetAt(int index) const
{
    // An index outside the text reads as a null character; SetAt ignores one.
    if (index < 0 || index >= GetLength())
        return '\0';
    return m_text[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char ch)
{
    if (index >= 0 && index < GetLength())
        m_text[static_cast<size_t>(index)] = ch;
}

LPSTR CString::GetBuffer(int minLength)
{
    // Never shrinks: "ab" with a minimum of 5 becomes 5 bytes long, padded with nulls, until
    // ReleaseBuffer sets the real length. The pointer holds only until the string next changes.
    if (minLength > GetLength())
        m_text.resize(static_cast<size_t>(minLength));
    return &m_text[0];
}

LPSTR CString::GetBufferSetLength(int length)
{
    m_text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return &m_text[0];
}

void CString::ReleaseBuffer(int newLength)
{
    // A negative length means up to the first null; one beyond the buffer is ignored.
    if (newLength < 0)
        m_text.resize(std::strlen(m_text.c_str()));
    else if (static_cast<size_t>(newLength) <= m_text.size())
        m_text.resize(static_cast<size_t>(newLength));
}

void CString::Format(LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(LPCSTR format, va_list args)
{
    // The text is cleared before formatting, so the arguments must not point into this string. It
    // stays empty on an error.
    m_text.clear();
    if (!format)
        return;
    va_list measure;
    // Measuring uses up a va_list, so it works on a copy and args is left for the real pass.
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        return;
    // One extra byte takes the terminator vsnprintf writes: "%d" with 42 measures 2, uses 3 and is
    // cut back to 2.
    m_text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(&m_text[0], m_text.size(), format, args);
    m_text.resize(static_cast<size_t>(length));
}

void CString::AppendFormat(LPCSTR format, ...)
{
    // Formatting into a separate string lets the arguments point into this one.
    CString tail;
    va_list args;
    va_start(args, format);
    tail.FormatV(format, args);
    va_end(args);
    m_text += tail.m_text;
}

CString CString::Left(int count) const
{
    if (count <= 0)
        return CString();
    return CString(m_text.substr(0, static_cast<size_t>(count)).c_str());
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    // A negative start becomes 0 without shortening count, so Mid(-2, 3) of "abcdef" is "abc". A
    // count past the end is cut by substr.
    if (first < 0)
        first = 0;
    if (first >= GetLength() || count <= 0)
        return CString();
    CString result;
    result.m_text = m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count));
    return result;
}

CString CString::Right(int count) const
{
    if (count <= 0)
        return CString();
    if (count >= GetLength())
        return *this;
    return Mid(GetLength() - count);
}

int CString::Find(char ch, int start) const
{
    if (start < 0)
        start = 0;
    // Walk from the front so that the character boundaries are known.
    for (int i = 0; i < GetLength(); ++i)
    {
        // The byte after a lead byte is skipped below: in 0x83 0x5C the second byte is not found
        // as a backslash.
        if (i >= start && m_text[static_cast<size_t>(i)] == ch)
            return i;
        if (IsLeadByte(m_text[static_cast<size_t>(i)]) && i + 1 < GetLength())
            ++i;
    }
    return -1;
}

int CString::Find(LPCSTR sub, int start) const
{
    // start may equal the length, where an empty sub is still found: Find("", 3) on "abc" gives 3.
    if (!sub || start < 0 || start > GetLength())
        return -1;
    size_t at = m_text.find(sub, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const
{
    // Walks forward and keeps the last match, because from the end a trail byte cannot be told
    // from a character of its own.
    int found = -1;
    for (int i = 0; i < GetLength(); ++i)
    {
        if (m_text[static_cast<size_t>(i)] == ch)
            found = i;
        if (IsLeadByte(m_text[static_cast<size_t>(i)]) && i + 1 < GetLength())
            ++i;
    }
    return found;
}

int CString::Compare(LPCSTR text) const
{
    return std::strcmp(m_text.c_str(), text ? text : "");
}

int CString::CompareNoCase(LPCSTR text) const
{
    const char* left = m_text.c_str();
    const char* right = text ? text : "";
    for (;;)
    {
        // A double-byte character is compared as it stands: its trail byte
        // may look like an ASCII letter but is none.
        int width = IsLeadByte(*left) && left[1] != '\0' ? 2 : 1;
        char a = width == 1 ? FoldAscii(*left, false) : *left;
        char b = width == 1 ? FoldAscii(*right, false) : *right;
        // With equal lead bytes the trail bytes decide. left[1] is not null here, so a right side
        // that ends early differs and returns before the pointers pass its end.
        if (a == b && width == 2)
        {
            a = left[1];
            b = right[1];
        }
        // The result is the difference of the folded bytes: "ABC" against "abd" gives 'c' - 'd' =
        // -1.
        if (a != b || a == '\0')
            return static_cast<unsigned char>(a) - static_cast<unsigned char>(b);
        left += width;
        right += width;
    }
}

CString& CString::TrimLeft()
{
    size_t first = 0;
    while (first < m_text.size() && IsSpace(m_text[first]))
        ++first;
    m_text.erase(0, first);
    return *this;
}

CString& CString::TrimRight()
{
    size_t end = m_text.size();
    while (end > 0 && IsSpace(m_text[end - 1]))
        --end;
    m_text.resize(end);
    return *this;
}

CString& CString::Trim()
{
    // Trimming the right end first leaves fewer bytes for the erase on the left to move.
    return TrimRight().TrimLeft();
}

CString& CString::MakeUpper()
{
    for (size_t i = 0; i < m_text.size(); ++i)
    {
        // A lead byte at the very end has no partner and goes to FoldAscii, which leaves it
        // unchanged.
        if (IsLeadByte(m_text[i]) && i + 1 < m_text.size())
            ++i;
        else
            m_text[i] = FoldAscii(m_text[i], true);
    }
    return *this;
}

CString& CString::MakeLower()
{
    for (size_t i = 0; i < m_text.size(); ++i)
    {
        if (IsLeadByte(m_text[i]) && i + 1 < m_text.size())
            ++i;
        else
            m_text[i] = FoldAscii(m_text[i], false);
    }
    return *this;
}

int CString::Replace(LPCSTR oldText, LPCSTR newText)
{
    size_t oldLength = SafeLength(oldText);
    if (oldLength == 0)
        return 0;
    std::string replacement = newText ? newText : "";
    int count = 0;
    size_t at = 0;
    while ((at = m_text.find(oldText, at)) != std::string::npos)
    {
        m_text.replace(at, oldLength, replacement);
        // Steps over the inserted text, so replacing "a" with "aa" in "aba" ends with "aabaa" and
        // a count of 2 instead of matching its own output forever.
        at += replacement.size();
        ++count;
    }
    return count;
}

bool CString::IsLeadByte(char ch)
{
    unsigned char byte = static_cast<unsigned char>(ch);
    // The range is fixed and does not follow the system code page.
    return byte >= 0x81 && byte <= 0xFE;
}

CString operator+(const CString& left, const CString& right)
{
    CString result(left);
    result += right;
    return result;
}

CString operator+(const CString& left, LPCSTR right)
{
    CString result(left);
    result += right;
    return result;
}

CString operator+(LPCSTR left, const CString& right)
{
    CString result(left);
    result += right;
    return result;
}

bool operator==(const CString& left, LPCSTR right) { return left.Compare(right) == 0; }
// Equality is symmetric, so the operands are swapped to reach Compare.
bool operator==(LPCSTR left, const CString& right) { return right.Compare(left) == 0; }
bool operator==(const CString& left, const CString& right) { return left.Compare(right) == 0; }
bool operator!=(const CString& left, LPCSTR right) { return left.Compare(right) != 0; }
bool operator!=(const CString& left, const CString& right) { return left.Compare(right) != 0; }
// Sorts by byte value, so "Z" comes before "a".
bool operator<(const CString& left, const CString& right) { return left.Compare(right) < 0; }
