#pragma once
#include <string>

// Lower-case hexadecimal of bytes, as the test peers write them.
inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes)
    {
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

// The same, with "-" for no bytes, as the peers' control lines write it.
inline std::string HexOrDash(const std::string& bytes)
{
    return bytes.empty() ? std::string("-") : Hex(bytes);
}
