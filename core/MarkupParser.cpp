/*
 * Parses mark-up text into a list of segments plus settings shared by the whole string. Parse sets
 * up the state that the other methods share, then ParseSegments repeats one round per segment:
 * start from fresh fields, apply a tag or the default style, take the text that follows, and store
 * the result. Tags are split into key and value items, and a table maps each key to a handler that
 * writes to the segment or to the settings. Handlers and splitters report trouble by throwing,
 * which Parse turns into an error code and a visible message.
 */
#include "MarkupParser.h"

#include "ErrorContext.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace
{
// What a keyword handler works on; value is NULL when the item has no '='.
struct KeywordCall
{
    MarkupSegment& segment;
    MarkupDocument& document;
    IMarkupImageLookup& images;
    const std::string* value;
};

typedef void (*KeywordHandler)(const KeywordCall& call);
typedef std::map<std::string, KeywordHandler> KeywordTable;

KeywordTable& Keywords()
{
    static KeywordTable table;
    return table;
}

const int DEFAULT_FONT_HEIGHT = 12;
const char DEFAULT_FONT_FACE[] = "宋体";
// 31 bytes, as the last of the 32 holds the terminator.
const size_t MAX_FACE_BYTES = sizeof(SegmentFont().face) - 1;

bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsGbkLeadByte(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 0x81 && byte <= 0xFE;
}

// Gives -1 for anything that is not a digit of the base: 'a' is 10, which base 10 turns down and
// base 16 accepts.
int DigitValue(char c, int base)
{
    int digit = -1;
    if (c >= '0' && c <= '9')
        digit = c - '0';
    else if (c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
    return digit < base ? digit : -1;
}

// One number as scanf's %d (base 10) or %x (base 16, with an optional 0x)
// reads it: leading blanks, a sign, digits, wrapping at 32 bits. Returns the
// byte after the number, or NULL when there is none.
const char* ScanNumber(const char* text, int base, DWORD& result)
{
    while (IsBlank(*text))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    // The prefix is skipped only before a hex digit; in "0xg" the number is the leading 0 and the
    // scan ends at the 'x'.
    if (base == 16 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && DigitValue(text[2], 16) >= 0)
        text += 2;
    if (DigitValue(*text, base) < 0)
        return nullptr;
    // Unsigned arithmetic makes the wrap well defined: "4294967297" gives 1, and "-1" gives
    // 0xFFFFFFFF, which a signed field then holds as -1.
    DWORD value = 0;
    for (int digit; (digit = DigitValue(*text, base)) >= 0; ++text)
        value = value * base + digit;
    result = negative ? 0u - value : value;
    return text;
}

// Numbers separated by '|', as scanf reads "%d|%d|..."; the fields from the
// first one that cannot be read on keep their values.
template <typename T>
void ScanList(const std::string& text, int base, T* const* fields, int count)
{
    const char* pos = text.c_str();
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
        {
            // A blank before the bar ends the list too: "10 |20" sets the first field only,
            // whereas "10| 20" sets both.
            if (*pos != '|')
                return;
            ++pos;
        }
        DWORD value = 0;
        pos = ScanNumber(pos, base, value);
        if (!pos)
            return;
        *fields[i] = static_cast<T>(value);
    }
}

// Separates a missing value from an empty one: "c" is a syntax error, while "c=" passes and the
// scan simply leaves the field as it was.
const std::string& NeedValue(const KeywordCall& call)
{
    if (!call.value)
        throw CErrorContext(MARKUP_ERR_SYNTAX);
    return *call.value;
}

template <typename T>
void ReadDecimal(const KeywordCall& call, T& field)
{
    T* fields[] = {&field};
    ScanList(NeedValue(call), 10, fields, 1);
}

template <typename T>
void ReadHex(const KeywordCall& call, T& field)
{
    T* fields[] = {&field};
    ScanList(NeedValue(call), 16, fields, 1);
}

std::string WithoutQuotes(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text)
    {
        if (c != '\'')
            result += c;
    }
    return result;
}

MarkupSettings& Settings(const KeywordCall& call)
{
    return call.document.settings;
}

// The caller must keep length within MAX_FACE_BYTES, as FaceLength does; nothing is checked here.
void SetFace(SegmentFont& font, const char* face, size_t length)
{
    memcpy(font.face, face, length);
    font.face[length] = '\0';
}

// The bytes of the face's first word that fit, never half a double-byte character.
size_t FaceLength(const std::string& text, size_t start)
{
    size_t end = start;
    while (end < text.size() && !IsBlank(text[end]))
    {
        const bool pair = IsGbkLeadByte(text[end]) && end + 1 < text.size()
                          && static_cast<unsigned char>(text[end + 1]) >= 0x40;
        const size_t width = pair ? 2 : 1;
        if (end + width - start > MAX_FACE_BYTES)
            break;
        end += width;
    }
    return end - start;
}

void CheckLiveImage(const KeywordCall& call, int id)
{
    if (!call.images.IsLiveImage(id))
        throw CErrorContext(MARKUP_ERR_BAD_OBJECT);
}

// Without "font" earlier in the tag the font keys do nothing.
void ReadFontField(const KeywordCall& call, int32_t& field)
{
    // Read into a copy first, so a missing value is an error even where the result is going to be
    // dropped.
    int32_t value = field;
    ReadDecimal(call, value);
    if (call.segment.font.enabled)
        field = value;
}

// Fade alphas keep the remainder by 256, with the sign of the value.
void ReadFadeAlpha(const KeywordCall& call, int& field)
{
    int value = field;
    ReadDecimal(call, value);
    // 300 becomes 44 and -300 becomes -44.
    field = value % 256;
}

std::string NumberText(const MarkupNumber& number)
{
    // Widened first because the magnitude of the lowest int does not fit in an int. The end with
    // the larger magnitude is chosen, and to wins a tie: -500 and 100 give "-500".
    const long long from = number.from;
    const long long to = number.to;
    return std::to_string(std::llabs(from) > std::llabs(to) ? number.from : number.to);
}

void OnLink(const KeywordCall& call)
{
    call.segment.flags |= SEGMENT_LINK;
    ++Settings(call).linkCount;
    // "a" alone makes the segment a link and counts it, but leaves the url and the click setting
    // as an earlier tag may have set them.
    if (call.value)
    {
        Settings(call).url = WithoutQuotes(*call.value);
        Settings(call).clickOpensLink = TRUE;
    }
}

void OnDefault(const KeywordCall& call)
{
    const MarkupSegment& style = call.document.defaultStyle;
    if (style.flags == 0)
        return;
    // The copy replaces whatever the tag set before it, so "c=FF, def" loses the colour when a
    // default style exists. The line is kept back because the style carries the line of its own
    // tag.
    const int line = call.segment.line;
    call.segment = style;
    call.segment.line = line;
}

// In a COLORREF red is the low byte, so "c=FF" is red and "c=FF0000" blue.
void OnColor(const KeywordCall& call) { ReadHex(call, call.segment.color); }
void OnLinkUnderline(const KeywordCall& call) { ReadDecimal(call, Settings(call).linkUnderline); }
void OnLinkTooltip(const KeywordCall& call) { Settings(call).tooltip = WithoutQuotes(NeedValue(call)); }
void OnLinkCursor(const KeywordCall& call) { ReadDecimal(call, Settings(call).linkCursor); }
void OnLinkHoverColor(const KeywordCall& call) { ReadHex(call, Settings(call).linkHoverColor); }

void OnImage(const KeywordCall& call)
{
    int id = call.segment.normalImage;
    ReadDecimal(call, id);
    // Liveness is checked before the frame count is asked for. An unreadable number leaves the id
    // as it was, and that id must pass the check as well.
    CheckLiveImage(call, id);
    call.segment.normalImage = id;
    // The image flag keeps ParseSegments from taking the text behind the tag into this segment. A
    // link flag already set stays, so "a, p=3" gives an image link.
    call.segment.flags = (call.segment.flags & ~SEGMENT_TEXT) | SEGMENT_IMAGE;
    call.segment.animated = call.images.GetFrameCount(id) != 0;
}

void OnHoverImage(const KeywordCall& call)
{
    int id = call.segment.hoverImage;
    ReadDecimal(call, id);
    CheckLiveImage(call, id);
    call.segment.hoverImage = id;
}

void OnPressedImage(const KeywordCall& call)
{
    int id = call.segment.pressedImage;
    ReadDecimal(call, id);
    CheckLiveImage(call, id);
    call.segment.pressedImage = id;
}

void OnColorKey(const KeywordCall& call)
{
    ReadHex(call, call.segment.draw.colorKey);
    call.segment.draw.flags |= wisp_ui::DRAW_COLORKEY;
}

void OnButtonType(const KeywordCall& call) { ReadDecimal(call, Settings(call).buttonType); }

void OnClip(const KeywordCall& call)
{
    RECT& clip = call.segment.draw.clip;
    // "pClip=0|0|16" sets left, top and right and leaves bottom as it was, yet clipping is still
    // switched on.
    LONG* fields[] = {&clip.left, &clip.top, &clip.right, &clip.bottom};
    ScanList(NeedValue(call), 10, fields, 4);
    call.segment.draw.flags |= wisp_ui::DRAW_CLIP;
}

void OnLineWidth(const KeywordCall& call) { ReadDecimal(call, Settings(call).lineWidth); }
void OnSingleLine(const KeywordCall& call) { ReadDecimal(call, Settings(call).singleLine); }
void OnAlign(const KeywordCall& call) { ReadDecimal(call, Settings(call).align); }

void OnAnimation(const KeywordCall& call)
{
    // Checked in a local so that a value outside 0 to 255 never reaches the settings, which
    // outlive the error.
    int step = Settings(call).animation;
    ReadDecimal(call, step);
    if (step < 0 || step > 255)
        throw CErrorContext(MARKUP_ERR_SYNTAX);
    Settings(call).animation = step;
}

void OnBrOffset(const KeywordCall& call) { ReadDecimal(call, Settings(call).brOffset); }

void OnFont(const KeywordCall& call)
{
    SegmentFont& font = call.segment.font;
    // Clears all font fields, so "font" has to come before the keys that refine it:
    // "font_height=20, font" ends with height 12.
    font = SegmentFont();
    font.enabled = 1;
    font.height = DEFAULT_FONT_HEIGHT;
    SetFace(font, DEFAULT_FONT_FACE, strlen(DEFAULT_FONT_FACE));
}

void OnFontHeight(const KeywordCall& call) { ReadFontField(call, call.segment.font.height); }
void OnFontBold(const KeywordCall& call) { ReadFontField(call, call.segment.font.bold); }
void OnFontItalic(const KeywordCall& call) { ReadFontField(call, call.segment.font.italic); }
void OnFontStrikeout(const KeywordCall& call) { ReadFontField(call, call.segment.font.strikeout); }

void OnFontFace(const KeywordCall& call)
{
    const std::string face = WithoutQuotes(NeedValue(call));
    size_t start = 0;
    while (start < face.size() && IsBlank(face[start]))
        ++start;
    // Only the first word is used: from 'abc def' the face becomes "abc". An empty or blank value
    // keeps the current face.
    const size_t length = FaceLength(face, start);
    if (length > 0 && call.segment.font.enabled)
        SetFace(call.segment.font, face.c_str() + start, length);
}

void OnSparkle(const KeywordCall& call)
{
    MarkupSparkle& sparkle = Settings(call).sparkle;
    // Sets starting values for the keys that follow; "sparkle" placed after "sparkle_interval"
    // puts the interval back to 300. The timeout is not touched.
    sparkle.enabled = TRUE;
    sparkle.interval = 300;
    sparkle.colors[0] = 0xFF;
    sparkle.colors[1] = 0xFF00;
    sparkle.colors[2] = 0xFF0000;
}

void OnSparkleColor(const KeywordCall& call)
{
    COLORREF* colors = Settings(call).sparkle.colors;
    COLORREF* fields[] = {&colors[0], &colors[1], &colors[2]};
    ScanList(NeedValue(call), 16, fields, 3);
}

void OnSparkleInterval(const KeywordCall& call) { ReadDecimal(call, Settings(call).sparkle.interval); }
void OnSparkleTimeout(const KeywordCall& call) { ReadDecimal(call, Settings(call).sparkle.timeout); }

void OnFadeout(const KeywordCall& call)
{
    MarkupFade& fade = Settings(call).fade;
    fade.enabled = TRUE;
    fade.max = 255;
    fade.min = 255;
    fade.current = 255;
    fade.speed = 15;
}

void OnFadeoutMax(const KeywordCall& call) { ReadFadeAlpha(call, Settings(call).fade.max); }
void OnFadeoutMin(const KeywordCall& call) { ReadFadeAlpha(call, Settings(call).fade.min); }
void OnFadeoutSpeed(const KeywordCall& call) { ReadFadeAlpha(call, Settings(call).fade.speed); }
void OnLineSpace(const KeywordCall& call) { ReadDecimal(call, Settings(call).lineSpace); }
void OnGlobal(const KeywordCall& call) { call.segment.flags |= SEGMENT_GLOBAL; }
void OnPassMessages(const KeywordCall& call) { Settings(call).passMessages = TRUE; }

void OnNumber(const KeywordCall& call)
{
    MarkupNumber& number = Settings(call).number;
    number.enabled = TRUE;
    number.from = 0;
    number.to = 100;
    number.frames = 30;
    // ParseSegments builds this segment's text from the settings after the whole tag was applied,
    // so "ani_num_to" later in the same tag still counts.
    call.segment.flags |= SEGMENT_NUMBER;
}

void OnNumberFrom(const KeywordCall& call) { ReadDecimal(call, Settings(call).number.from); }
void OnNumberTo(const KeywordCall& call) { ReadDecimal(call, Settings(call).number.to); }
void OnNumberFrames(const KeywordCall& call) { ReadDecimal(call, Settings(call).number.frames); }
void OnInitNormal(const KeywordCall& call) { Settings(call).initNormal = TRUE; }
} // namespace

BOOL CMarkupParser::BuildKeywordTable()
{
    KeywordTable& table = Keywords();
    if (!table.empty())
        return TRUE;
    // Keys match exactly and by case, so "pclip" is unknown. A new keyword needs a handler and a
    // row here.
    table = {
        {"a", OnLink},
        {"def", OnDefault},
        {"c", OnColor},
        {"linkl", OnLinkUnderline},
        {"linkt", OnLinkTooltip},
        {"linkc", OnLinkCursor},
        {"linkh", OnLinkHoverColor},
        {"p", OnImage},
        {"ph", OnHoverImage},
        {"pc", OnPressedImage},
        {"key", OnColorKey},
        {"btn_type", OnButtonType},
        {"pClip", OnClip},
        {"line_width", OnLineWidth},
        {"single_line", OnSingleLine},
        {"align", OnAlign},
        {"animation", OnAnimation},
        {"br_offset", OnBrOffset},
        {"font", OnFont},
        {"font_height", OnFontHeight},
        {"font_bold", OnFontBold},
        {"font_italic", OnFontItalic},
        {"font_strikeout", OnFontStrikeout},
        {"font_face", OnFontFace},
        {"sparkle", OnSparkle},
        {"sparkle_color", OnSparkleColor},
        {"sparkle_interval", OnSparkleInterval},
        {"sparkle_timeout", OnSparkleTimeout},
        {"fadeout", OnFadeout},
        {"fadeout_max", OnFadeoutMax},
        {"fadeout_min", OnFadeoutMin},
        {"fadeout_speed", OnFadeoutSpeed},
        {"line_space", OnLineSpace},
        {"global", OnGlobal},
        {"pass_msg", OnPassMessages},
        {"ani_num", OnNumber},
        {"ani_num_from", OnNumberFrom},
        {"ani_num_to", OnNumberTo},
        {"ani_num_frame", OnNumberFrames},
        {"init_normal", OnInitNormal},
    };
    return TRUE;
}

const char* CMarkupParser::ErrorMessage(int code)
{
    switch (code)
    {
    case MARKUP_ERR_NONE:
        return "没有错误";
    case MARKUP_ERR_SYNTAX:
        return "错误的字符串语法";
    case MARKUP_ERR_BAD_OBJECT:
        return "无效的组件对象Id";
    default:
        return "未知错误";
    }
}

int CMarkupParser::Parse(const char* source, IMarkupImageLookup& images, MarkupDocument& document)
{
    BuildKeywordTable();
    m_pImages = &images;
    m_pDocument = &document;
    m_nLine = 1;
    try
    {
        ParseSegments(source ? source : "");
        return MARKUP_ERR_NONE;
    }
    catch (const CErrorContext& error)
    {
        ShowError(error.GetCode());
        return error.GetCode();
    }
    catch (...)
    {
        ShowError(MARKUP_ERR_GENERAL);
        return MARKUP_ERR_GENERAL;
    }
}

void CMarkupParser::ParseSegments(const std::string& source)
{
    size_t pos = 0;
    while (pos < source.size())
    {
        MarkupSegment segment;
        segment.flags = SEGMENT_TEXT;
        segment.line = m_nLine;
        const bool tagged = source[pos] == '/';
        if (tagged)
            pos = ApplyTag(source, pos, segment);
        else
            ApplyItem("def", segment);
        // Untagged text is always taken, even when the default style is an
        // image or a number, or the parse would stand still.
        const DWORD textless = SEGMENT_IMAGE | SEGMENT_GLOBAL | SEGMENT_NUMBER;
        if (!tagged || !(segment.flags & textless))
            pos = TakeText(source, pos, segment);
        if (segment.flags & SEGMENT_NUMBER)
            segment.text = NumberText(m_pDocument->settings.number);
        AddSegment(segment);
    }
}

// The first delimiter from at on that no single quotes enclose, or the
// text's size; a quote without its partner is a syntax error.
static size_t FindOutsideQuotes(const std::string& text, size_t at, char delimiter)
{
    while (at < text.size() && text[at] != delimiter)
    {
        if (text[at] == '\'')
        {
            at = text.find('\'', at + 1);
            if (at == std::string::npos)
                throw CErrorContext(MARKUP_ERR_SYNTAX);
        }
        ++at;
    }
    return at;
}

// Applies the tag that starts at the slash; returns the position after its closing slash.
size_t CMarkupParser::ApplyTag(const std::string& source, size_t slash, MarkupSegment& segment)
{
    const size_t end = FindOutsideQuotes(source, slash + 1, '/');
    // Rejects a tag without its closing slash and an empty one, so "//" stands for a slash only
    // where text is already being taken.
    if (end >= source.size() || end == slash + 1)
        throw CErrorContext(MARKUP_ERR_SYNTAX);
    ApplyItems(source.substr(slash + 1, end - slash - 1), segment);
    return end + 1;
}

void CMarkupParser::ApplyItems(const std::string& tag, MarkupSegment& segment)
{
    size_t start = 0;
    while (start < tag.size())
    {
        const size_t comma = FindOutsideQuotes(tag, start, ',');
        // An empty item is passed on with its comma and fails the lookup: "c=FF,,p=1" ends in the
        // unknown key ",p". A comma at the very end is accepted, because the loop then stops.
        if (comma >= tag.size() || comma == start)
        {
            ApplyItem(tag.substr(start), segment);
            return;
        }
        ApplyItem(tag.substr(start, comma - start), segment);
        start = comma + 1;
        while (start < tag.size() && IsBlank(tag[start]))
            ++start;
    }
}

void CMarkupParser::ApplyItem(const std::string& item, MarkupSegment& segment)
{
    // Searching from the second character keeps the key from being empty. Only the first '='
    // splits, so "a='x?y=1'" keeps its whole value.
    const size_t equals = item.find('=', 1);
    const std::string key = item.substr(0, equals);
    const KeywordTable& table = Keywords();
    const KeywordTable::const_iterator keyword = table.find(key);
    if (keyword == table.end())
        throw CErrorContext(MARKUP_ERR_SYNTAX);
    std::string value;
    if (equals != std::string::npos)
        value = item.substr(equals + 1);
    // The value is a local of this call, so handlers have to copy what they keep.
    const KeywordCall call = {segment, *m_pDocument, *m_pImages,
                              equals != std::string::npos ? &value : nullptr};
    keyword->second(call);
}

// Takes the segment's text up to a newline or a lone slash ("//" stands for
// one '/'); returns the position after it and after a newline that ends it.
size_t CMarkupParser::TakeText(const std::string& source, size_t pos, MarkupSegment& segment)
{
    while (pos < source.size() && source[pos] != '\n')
    {
        // "50//50" becomes "50/50": the first slash is skipped and the second appended. A single
        // slash is left for the next round, where it opens a tag.
        if (source[pos] == '/')
        {
            if (pos + 1 >= source.size() || source[pos + 1] != '/')
                break;
            ++pos;
        }
        segment.text += source[pos++];
    }
    m_pDocument->plainText += segment.text;
    // An empty piece gets flags 0 and AddSegment drops it, link flag included. The order matters:
    // a newline below restores the text flag, so a blank line still yields a segment.
    if (segment.text.empty())
        segment.flags = 0;
    if (pos < source.size() && source[pos] == '\n')
    {
        segment.flags |= SEGMENT_TEXT;
        ++m_nLine;
        ++pos;
    }
    return pos;
}

void CMarkupParser::AddSegment(MarkupSegment& segment)
{
    // Later segments copy the stored style when they are parsed, so a global tag affects what
    // follows it and not what came before.
    if (segment.flags & SEGMENT_GLOBAL)
    {
        m_pDocument->defaultStyle = std::move(segment);
        m_pDocument->defaultStyle.flags &= ~SEGMENT_GLOBAL;
    }
    else if (segment.flags != 0)
    {
        m_pDocument->segments.push_back(std::move(segment));
    }
}

void CMarkupParser::ShowError(int code)
{
    MarkupSegment message;
    message.flags = SEGMENT_TEXT;
    message.line = 1;
    message.text = ErrorMessage(code);
    m_pDocument->plainText = message.text;
    m_pDocument->segments.clear();
    m_pDocument->segments.push_back(message);
}
