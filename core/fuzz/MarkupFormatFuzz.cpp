// Plain text into mark-up: the first byte gives the flags, then come the
// link attributes up to a zero byte (none when empty) and the text; what
// comes out is parsed as mark-up, as a string object would.
#include "MarkupFormat.h"
#include "MarkupParser.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
class CNoImages : public IMarkupImageLookup
{
public:
    BOOL IsLiveImage(int) override { return FALSE; }
    int GetFrameCount(int) override { return 0; }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    const int flags = data[0] & 7;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t split = rest.find('\0');
    const std::string attributes = split == std::string::npos ? std::string() : rest.substr(0, split);
    const std::string text = split == std::string::npos ? rest : rest.substr(split + 1);
    const std::string markup =
        FormatMarkupText(text.c_str(), flags, attributes.empty() ? nullptr : attributes.c_str());

    CMarkupParser::BuildKeywordTable();
    CNoImages images;
    CMarkupParser parser;
    MarkupDocument document;
    parser.Parse(markup.c_str(), images, document);
    return 0;
}
