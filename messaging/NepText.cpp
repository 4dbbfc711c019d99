/*
 * Small text helpers that do nothing when given null pointers.
 */
#include "NepText.h"

#include <cstring>

void CopyString(char* destination, const char* source, int count)
{
    if (!destination || !source)
        return;
    // With a positive count, a source of that length or longer leaves no terminator; a shorter one
    // is padded with zeros.
    if (count == -1)
        std::strcpy(destination, source);
    else if (count > 0)
        std::strncpy(destination, source, static_cast<size_t>(count));
}

void BytesToHex(const BYTE* bytes, int count, CString& text)
{
    static const char digits[] = "0123456789abcdef";
    if (!bytes || count <= 0)
        return;
    // Built apart and then appended, so existing text stays: bytes 0x0A, 0xF3 add "0af3".
    CString hex;
    LPSTR out = hex.GetBufferSetLength(count * 2);
    for (int i = 0; i < count; ++i)
    {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0xF];
    }
    hex.ReleaseBuffer(count * 2);
    text += hex;
}
