#pragma once
#include <WinTypes.h>

#include <string>

// How FormatMarkupText turns plain text into mark-up.
enum MarkupFormatFlags
{
    FORMAT_DOUBLE_SLASH = 1,    // every '/' doubled: shown as typed
    FORMAT_BACKSLASH = 2,       // every '/' turned into '\'
    FORMAT_AUTOLINK = 4,        // addresses starting "http:" or "www." become links
};

// Plain text as mark-up: slashes by the flags, and with FORMAT_AUTOLINK each
// address turned into a link tag "/a='address'[, attributes]/" followed by
// the address as shown and "/def/". An address ends before a control byte, a
// byte of 0x80 or above, a comma, a blank, a semicolon, an at sign or a single
// quote (which would end the tag's quoted address early).
std::string FormatMarkupText(const char* text, int flags, const char* attributes);
