/*
 * Turns plain text into mark-up in one left-to-right pass over a growing string: slashes are
 * doubled or replaced, and addresses are wrapped in link tags. FormatMarkupText leaves a temporary
 * zero byte where a link ends, walks on through the shown address so that its slashes are treated
 * like others, and swaps the byte for the closing tag on reaching it.
 */
#include "MarkupFormat.h"

#include <cctype>
#include <cstring>

namespace
{
const char END_OF_LINK = '\0';
const char DEFAULT_STYLE[] = "def/";

bool StartsWithIgnoringCase(const std::string& text, size_t at, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    if (text.size() - at < length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        // Only the text is folded, so prefix must be given in lower case.
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i])
            return false;
    }
    return true;
}

// The length of "http:" or "www." when an address starts at at, else 0. Its
// first letter must be lower case; the rest may be of either case.
size_t AddressPrefixAt(const std::string& text, size_t at)
{
    if (text[at] == 'h' && StartsWithIgnoringCase(text, at, "http:"))
        return 5;
    if (text[at] == 'w' && StartsWithIgnoringCase(text, at, "www."))
        return 4;
    return 0;
}

bool EndsAddress(unsigned char byte)
{
    return byte < 14 || byte >= 0x80 || byte == ',' || byte == ' ' || byte == ';' || byte == '@' || byte == '\'';
}

size_t AddressEnd(const std::string& text, size_t at)
{
    while (at < text.size() && !EndsAddress(static_cast<unsigned char>(text[at])))
        ++at;
    return at;
}

std::string LinkTag(const std::string& address, const char* attributes)
{
    std::string tag = "/a='" + address + "'";
    if (attributes && *attributes)
        tag += std::string(", ") + attributes;
    return tag + "/";
}
}

std::string FormatMarkupText(const char* text, int flags, const char* attributes)
{
    std::string out = text ? text : "";
    bool inLink = false;
    size_t i = 0;
    while (i < out.size())
    {
        // A zero byte can only be a marker set below, as the text was copied from a C string.
        if (out[i] == END_OF_LINK)
        {
            out[i] = '/';
            out.insert(i + 1, DEFAULT_STYLE);
            i += 1 + std::strlen(DEFAULT_STYLE);
            inLink = false;
            continue;
        }
        if (out[i] == '/')
        {
            // Steps onto the second slash so that the increment below passes the pair instead of
            // doubling it again.
            if (flags & FORMAT_DOUBLE_SLASH)
                out.insert(i++, 1, '/');
            if (flags & FORMAT_BACKSLASH)
                out[i] = '\\';
        }
        else if ((flags & FORMAT_AUTOLINK) && !inLink)
        {
            const size_t prefix = AddressPrefixAt(out, i);
            if (prefix)
            {
                const size_t end = AddressEnd(out, i);
                out.insert(end, 1, END_OF_LINK);
                const std::string tag = LinkTag(out.substr(i, end - i), attributes);
                out.insert(i, tag);
                i += tag.size() + prefix;
                inLink = true;
                continue;
            }
        }
        ++i;
    }
    return out;
}
