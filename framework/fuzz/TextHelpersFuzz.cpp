// The framework's readers of outside text: the lobby's command line cut into
// its fields (trimmed), a colour setting, a text cut to a field's size and
// the check of an address before it is opened.
#include "TextHelpers.h"
#include "UrlLauncher.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const int COMMAND_LINE_FIELDS = 12;

void SplitCommandLine(std::string text)
{
    char* fields[COMMAND_LINE_FIELDS];
    char* rest = nullptr;
    int count = SplitFields(&text[0], fields, COMMAND_LINE_FIELDS, &rest);
    if (count < 1 || count > COMMAND_LINE_FIELDS)
        std::abort();
    for (int i = 0; i < count; ++i)
        TrimSpaces(fields[i]);
    if (rest)
        TrimSpaces(rest);
}

void CutText(const std::string& text, int size)
{
    std::vector<char> out(static_cast<size_t>(size) + 1, 'x');
    CopyTextCut(out.data(), text.c_str(), size);
    size_t length = std::strlen(out.data());
    // A prefix of the text that fits the field with its terminator.
    if (length + 1 > static_cast<size_t>(size) || text.compare(0, length, out.data()) != 0)
        std::abort();
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

void CheckUrl(const std::string& url)
{
    if (!IsOpenableUrl(url.c_str()))
        return;
    // What may reach the browser: one quoted argument of an http(s) address.
    if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://"))
        std::abort();
    for (unsigned char c : url)
    {
        if (c < 0x20 || c == 0x7F || c == '"')
            std::abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 16 * 1024)
        return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text = text.substr(0, text.find('\0'));
    SplitCommandLine(text);
    ParseColor(text.c_str(), 0x123456);
    CutText(text, data[0] % 40 + 1);
    CheckUrl(text);
    return 0;
}
