// One line of mark-up through the parser, with a few images to name: ids 1
// to 8 are live, with 0 to 3 frames.
#include "MarkupParser.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
class CFuzzImages : public IMarkupImageLookup
{
public:
    BOOL IsLiveImage(int id) override { return id >= 1 && id <= 8; }
    int GetFrameCount(int id) override { return IsLiveImage(id) ? id % 4 : 0; }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    CMarkupParser::BuildKeywordTable();
    const std::string source(reinterpret_cast<const char*>(data), size);
    CFuzzImages images;
    CMarkupParser parser;
    MarkupDocument document;
    parser.Parse(source.c_str(), images, document);
    return 0;
}
