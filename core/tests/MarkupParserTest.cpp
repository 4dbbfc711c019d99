/*
 * Parses markup strings with CMarkupParser and checks the segments, settings, plain text and
 * default style left in the MarkupDocument. Most tests are tables of sources: the fixture parses
 * each row into a fresh document, with a fake image lookup standing behind the image keywords, and
 * Describe turns every resulting segment into one short string that a row can spell out. Settings
 * that belong to the whole string are not part of that picture and are read from the document
 * directly. The parser object itself is kept between the parses of one test, so a state left over
 * from an earlier row would show up in a later one.
 */
#include "MarkupParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
// Live images: 7 and 11 still pictures, 9 with four frames.
class CFakeImages : public IMarkupImageLookup
{
public:
    // Ids missing from the map are not live, which is what the bad-object rows rely on when they
    // name 5, 8 or 0.
    BOOL IsLiveImage(int id) override { return m_frames.count(id) != 0; }
    // Gives 0 both for a still picture and for an unknown id, so only IsLiveImage tells the two
    // apart.
    int GetFrameCount(int id) override
    {
        const std::map<int, int>::const_iterator image = m_frames.find(id);
        return image == m_frames.end() ? 0 : image->second;
    }

private:
    // Adding 0, 5 or 8 here would turn rows that expect MARKUP_ERR_BAD_OBJECT into successful
    // parses.
    std::map<int, int> m_frames = {{7, 0}, {9, 4}, {11, 0}};
};

// Lower-case digits without "0x" or leading zeros, so 0x0000ff gives "ff". Expected strings must
// be written the same way.
std::string Hex(DWORD value)
{
    char text[16];
    snprintf(text, sizeof(text), "%x", static_cast<unsigned>(value));
    return text;
}

// A short picture of a segment: flag letters, line, text, then only the
// fields that differ from a new segment.
std::string Describe(const MarkupSegment& segment)
{
    // The order of this table is the order of the letters in the picture: a linked text is "TL"
    // and a linked image "IL", whatever the order of the keywords in the tag.
    static const struct { DWORD flag; char letter; } letters[] = {
        {SEGMENT_TEXT, 'T'}, {SEGMENT_IMAGE, 'I'}, {SEGMENT_LINK, 'L'},
        {SEGMENT_GLOBAL, 'G'}, {SEGMENT_NUMBER, 'N'}};
    std::string out;
    for (const auto& letter : letters)
    {
        if (segment.flags & letter.flag)
            out += letter.letter;
    }
    // Line and text are printed even when the text is empty, so an empty segment still shows as "T
    // 2 ''" and can be told from a missing one.
    out += " " + std::to_string(segment.line) + " '" + segment.text + "'";
    // Colour 0 is left out, so a colour read as 0 looks the same as one that was not set; the row
    // for "0x" alone has no "c=" for this reason.
    if (segment.color)
        out += " c=" + Hex(segment.color);
    const SegmentFont& font = segment.font;
    // Height, weight and face appear only for an enabled font. Font keywords used without "font"
    // therefore leave no trace in the picture.
    if (font.enabled)
        out += " font h=" + std::to_string(font.height) + " b=" + std::to_string(font.bold)
               + " i=" + std::to_string(font.italic) + " s=" + std::to_string(font.strikeout)
               + " face=" + font.face;
    if (segment.normalImage)
        out += " p=" + std::to_string(segment.normalImage);
    if (segment.hoverImage)
        out += " ph=" + std::to_string(segment.hoverImage);
    if (segment.pressedImage)
        out += " pc=" + std::to_string(segment.pressedImage);
    if (segment.animated)
        out += " animated";
    // Key and clip are chosen by their flag and not by their value, so a key of 0 or an all-zero
    // clip would still be printed.
    if (segment.draw.flags & wisp_ui::DRAW_COLORKEY)
        out += " key=" + Hex(segment.draw.colorKey);
    if (segment.draw.flags & wisp_ui::DRAW_CLIP)
    {
        const RECT& clip = segment.draw.clip;
        out += " clip=" + std::to_string(clip.left) + "," + std::to_string(clip.top) + ","
               + std::to_string(clip.right) + "," + std::to_string(clip.bottom);
    }
    return out;
}

// Keeps the order of the document, so comparing two lists also checks the number and the sequence
// of the segments.
std::vector<std::string> DescribeAll(const MarkupDocument& document)
{
    std::vector<std::string> out;
    for (const MarkupSegment& segment : document.segments)
        out.push_back(Describe(segment));
    return out;
}

typedef std::vector<std::string> Segments;

// The rows on long faces count bytes and hold only if these two characters take two bytes each, as
// they do in GBK.
const std::string SONG = "宋体";
// What Describe prints for a bare "font" keyword. The leading blank lets it be appended straight
// after a text or a colour. It is built from SONG, so it has to be defined after it in this file.
const std::string DEFAULT_FONT = " font h=12 b=0 i=0 s=0 face=" + SONG;

// GoogleTest builds a new fixture object for each test, so parser and document are shared by the
// rows of one test but not between tests.
class MarkupParserFixture : public ::testing::Test
{
protected:
    int Parse(const std::string& source)
    {
        // Settings and segments of the previous row are thrown away first; otherwise a link count
        // or a default style could carry over into the next expectation.
        m_document = MarkupDocument();
        return m_parser.Parse(source.c_str(), m_images, m_document);
    }
    // For sources that must parse. The check on the code does not stop the test: after an error
    // the caller still gets the error's message segment, and the row fails on the comparison as
    // well.
    Segments ParseSegments(const std::string& source)
    {
        const int code = Parse(source);
        EXPECT_EQ(MARKUP_ERR_NONE, code) << source;
        return DescribeAll(m_document);
    }

    CFakeImages m_images;
    CMarkupParser m_parser;
    MarkupDocument m_document;
};

// The derived fixtures add nothing; TEST_F takes the suite's name from the class, so they only
// group the tests in the report and in filters.
class MarkupGrammar : public MarkupParserFixture {};
class MarkupErrors : public MarkupParserFixture {};
class MarkupSegmentKeywords : public MarkupParserFixture {};
class MarkupStringKeywords : public MarkupParserFixture {};
class MarkupDefaultStyle : public MarkupParserFixture {};
class MarkupNumber : public MarkupParserFixture {};
class MarkupHardening : public MarkupParserFixture {};

TEST_F(MarkupGrammar, SourcesGiveTheirSegments)
{
    struct Case { const char* name; std::string source; Segments expected; };
    const Case cases[] = {
        {"plain text", "hello", {"T 1 'hello'"}},
        {"plain text behind def", "/def/hello", {"T 1 'hello'"}},
        {"a double slash is one slash", "a//b", {"T 1 'a/b'"}},
        {"three slashes after a tag", "/c=ff///x", {"T 1 '/x' c=ff"}},
        {"a lone slash ends the text", "/c=ff/ab/def/cd", {"T 1 'ab' c=ff", "T 1 'cd'"}},
        {"an empty text is dropped", "/c=ff//def/x", {"T 1 'x'"}},
        {"one newline", "one\ntwo", {"T 1 'one'", "T 2 'two'"}},
        {"two newlines", "one\n\nthree", {"T 1 'one'", "T 2 ''", "T 3 'three'"}},
        {"tags on later lines", "/c=1/a\n/c=2/b", {"T 1 'a' c=1", "T 2 'b' c=2"}},
        {"a trailing newline", "a\n", {"T 1 'a'"}},
        {"an empty link before a newline stays as text", "/a/\nx", {"T 1 ''", "T 2 'x'"}},
        {"an image and its text", "/p=7/abc", {"I 1 '' p=7", "T 1 'abc'"}},
        {"a newline after an image", "/p=7/\nx", {"I 1 '' p=7", "T 1 ''", "T 2 'x'"}},
        {"two images", "/p=7//p=11/", {"I 1 '' p=7", "I 1 '' p=11"}},
        {"a link between texts", "go /a/here/def/ now", {"T 1 'go '", "TL 1 'here'", "T 1 ' now'"}},
        {"a blank after a comma", "/c=ff,  font/x", {"T 1 'x' c=ff" + DEFAULT_FONT}},
        {"a tab after a comma", "/c=ff,\tfont/x", {"T 1 'x' c=ff" + DEFAULT_FONT}},
        {"a trailing comma", "/c=ff,/x", {"T 1 'x' c=ff"}},
        {"a quoted slash in a tag", "/a='x/y',c=ff/go", {"TL 1 'go' c=ff"}},
        {"a quoted comma in a tag", "/a='x,c=1',c=ff/go", {"TL 1 'go' c=ff"}},
        {"a value after the keywords without one", "/font=1,def=2/x", {"T 1 'x'" + DEFAULT_FONT}},
        {"gbk text passes unchanged", "/c=ff/" + SONG + "/def/" + SONG, {"T 1 '" + SONG + "' c=ff", "T 1 '" + SONG + "'"}},
        {"empty", "", {}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.expected, ParseSegments(test.source)) << test.name;
}

// Texts are joined without a separator, so the newline in "cd\nef" disappears. Images add nothing,
// and neither does the text of a number: "/ani_num/ pts" gives just " pts".
TEST_F(MarkupGrammar, PlainTextJoinsTheTextsOfTheTextSegments)
{
    struct Case { const char* source; const char* expected; };
    const Case cases[] = {
        {"/c=ff/ab/def/cd\nef", "abcdef"},
        {"a//b", "a/b"},
        {"/p=7/abc", "abc"},
        {"/ani_num/ pts", " pts"},
        {"/global,c=ff/hi", "hi"},
    };
    for (const Case& test : cases)
    {
        ASSERT_EQ(MARKUP_ERR_NONE, Parse(test.source)) << test.source;
        EXPECT_EQ(test.expected, m_document.plainText) << test.source;
    }
}

// The first equals sign splits keyword from value and later ones belong to the value, so
// "linkt=a=b" reads "a=b". Single quotes are removed wherever they stand, which turns "it''s" into
// "its", but between them slashes and blanks are kept as they are. When a keyword is repeated, the
// last value stays.
TEST_F(MarkupGrammar, ValuesKeepQuotesAndFurtherEquals)
{
    struct Case { const char* source; const char* url; const char* tooltip; };
    const Case cases[] = {
        {"/a='http://x.cn/a'/go", "http://x.cn/a", ""},
        {"/a=x'y'z/go", "xyz", ""},
        {"/a='k=v'/go", "k=v", ""},
        {"/a='one',a='two'/go", "two", ""},
        {"/linkt='it''s'/go", "", "its"},
        {"/linkt=a=b/go", "", "a=b"},
        {"/linkt=' x/y '/go", "", " x/y "},
    };
    for (const Case& test : cases)
    {
        ASSERT_EQ(MARKUP_ERR_NONE, Parse(test.source)) << test.source;
        EXPECT_EQ(test.url, m_document.settings.url) << test.source;
        EXPECT_EQ(test.tooltip, m_document.settings.tooltip) << test.source;
    }
}

TEST_F(MarkupErrors, BadMarkupShowsOnlyTheMessage)
{
    struct Case { const char* name; std::string source; int code; };
    // Two near misses are worth knowing. "//x" at the very start is an empty tag and fails, while
    // "a//b" inside a text is a literal slash. A keyword that needs a value fails without an
    // equals sign, as in "/c/x", while "/c=/x" with an empty value parses and changes nothing.
    // Hover image 0 is looked up like other ids and does not mean "no image".
    const Case cases[] = {
        {"a slash without partner", "/c=ff/x/y", MARKUP_ERR_SYNTAX},
        {"a slash at the end", "x/", MARKUP_ERR_SYNTAX},
        {"an empty tag", "//x", MARKUP_ERR_SYNTAX},
        {"no closing slash", "/c=ff", MARKUP_ERR_SYNTAX},
        {"an unpaired quote", "/linkt='abc/x", MARKUP_ERR_SYNTAX},
        {"an unpaired quote after the slash", "/c=ff/x/linkt='a/", MARKUP_ERR_SYNTAX},
        {"a key in capitals", "/C=ff/x", MARKUP_ERR_SYNTAX},
        {"a blank before the equals sign", "/c =ff/x", MARKUP_ERR_SYNTAX},
        {"a blank at the start of the tag", "/ c=ff/x", MARKUP_ERR_SYNTAX},
        {"a comma in the first position", "/,c=ff/x", MARKUP_ERR_SYNTAX},
        {"a comma right after a comma", "/c=ff,,font/x", MARKUP_ERR_SYNTAX},
        {"a comma after a blank after a comma", "/c=ff, ,font/x", MARKUP_ERR_SYNTAX},
        {"an equals sign in the first position", "/=c/x", MARKUP_ERR_SYNTAX},
        {"an unknown keyword", "/bold/x", MARKUP_ERR_SYNTAX},
        {"a keyword in the wrong case", "/pclip=1|2|3|4/x", MARKUP_ERR_SYNTAX},
        {"animation above 255", "/animation=256/x", MARKUP_ERR_SYNTAX},
        {"animation below 0", "/animation=-1/x", MARKUP_ERR_SYNTAX},
        {"a colour without value", "/c/x", MARKUP_ERR_SYNTAX},
        {"a font height without value", "/font,font_height/x", MARKUP_ERR_SYNTAX},
        {"a tooltip without value", "/linkt/x", MARKUP_ERR_SYNTAX},
        {"an image without value", "/p/x", MARKUP_ERR_SYNTAX},
        {"a clip without value", "/p=7,pClip/", MARKUP_ERR_SYNTAX},
        {"no live image", "/p=5/", MARKUP_ERR_BAD_OBJECT},
        {"an unreadable image id", "/p=x/", MARKUP_ERR_BAD_OBJECT},
        {"no live hover image", "/p=7,ph=8/", MARKUP_ERR_BAD_OBJECT},
        {"no live pressed image", "/p=7,pc=8/", MARKUP_ERR_BAD_OBJECT},
        {"hover image 0", "/p=7,ph=0/", MARKUP_ERR_BAD_OBJECT},
        {"an error after good segments", "a\nb/c=1/c\n/p=5/", MARKUP_ERR_BAD_OBJECT},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(test.code, Parse(test.source)) << test.name;
        // The expectation comes from the same function, so this test checks where the message
        // goes; its wording is checked by MessagesOfTheCodes.
        const std::string message = CMarkupParser::ErrorMessage(test.code);
        EXPECT_EQ(Segments{"T 1 '" + message + "'"}, DescribeAll(m_document)) << test.name;
        EXPECT_EQ(message, m_document.plainText) << test.name;
    }
}

// A code without a message of its own, here 99, gets the text of MARKUP_ERR_GENERAL.
TEST_F(MarkupErrors, MessagesOfTheCodes)
{
    struct Case { int code; const char* message; };
    const Case cases[] = {
        {MARKUP_ERR_NONE, "没有错误"},
        {MARKUP_ERR_GENERAL, "未知错误"},
        {MARKUP_ERR_SYNTAX, "错误的字符串语法"},
        {MARKUP_ERR_BAD_OBJECT, "无效的组件对象Id"},
        {99, "未知错误"},
    };
    for (const Case& test : cases)
        EXPECT_STREQ(test.message, CMarkupParser::ErrorMessage(test.code)) << test.code;
}

TEST_F(MarkupErrors, SettingsWrittenBeforeTheErrorStay)
{
    // Items take effect from left to right. The link is counted before p=5 fails, and align=2
    // behind it is not reached, so align keeps its 0. The finished segment "ok" is lost to the
    // message, but the settings are not rolled back.
    EXPECT_EQ(MARKUP_ERR_BAD_OBJECT, Parse("/line_width=100,linkl=2/ok/a,p=5,align=2/"));
    EXPECT_EQ(100, m_document.settings.lineWidth);
    EXPECT_EQ(2, m_document.settings.linkUnderline);
    EXPECT_EQ(1, m_document.settings.linkCount);
    EXPECT_EQ(0, m_document.settings.align);
    EXPECT_EQ(Segments{"T 1 '无效的组件对象Id'"}, DescribeAll(m_document));

    // The fade maximum is stored as 300 - 256 = 44 before the capital C ends the parse.
    EXPECT_EQ(MARKUP_ERR_SYNTAX, Parse("/fadeout,fadeout_max=300,C=1/x"));
    EXPECT_TRUE(m_document.settings.fade.enabled);
    EXPECT_EQ(44, m_document.settings.fade.max);
    EXPECT_EQ(Segments{"T 1 '错误的字符串语法'"}, DescribeAll(m_document));
}

TEST_F(MarkupSegmentKeywords, TagsStyleTheirSegment)
{
    struct Case { const char* name; std::string source; std::string expected; };
    // Number values are read with their quotes still in place, so 'ff' and '20' have no leading
    // digit and change nothing, while a face loses its quotes and is then cut at the first blank.
    // A clip stops at the first thing it cannot read and leaves the rest 0: "1|2 |3|4" gives
    // 1,2,0,0. Of the mixed face, 18 letters and three SONG take 18 + 3 * 4 = 30 bytes; the next
    // character would need byte 32, so the cut falls before it. The keyword "font" writes the
    // defaults, so its details must follow it.
    const Case cases[] = {
        {"colour", "/c=ff/x", "T 1 'x' c=ff"},
        {"colour with 0x", "/c=0xff0000/x", "T 1 'x' c=ff0000"},
        {"colour with 0X in capitals", "/c=0XFF/x", "T 1 'x' c=ff"},
        {"colour after blanks", "/c=  ab/x", "T 1 'x' c=ab"},
        {"colour up to the first bad byte", "/c=12zz/x", "T 1 'x' c=12"},
        {"colour 0x alone reads 0", "/c=0x/x", "T 1 'x'"},
        {"quoted colour changes nothing", "/c='ff'/x", "T 1 'x'"},
        {"unreadable colour changes nothing", "/c=zz/x", "T 1 'x'"},
        {"empty colour changes nothing", "/c=/x", "T 1 'x'"},
        {"the last colour wins", "/c=ff,c=ff00/x", "T 1 'x' c=ff00"},
        {"link", "/a/x", "TL 1 'x'"},
        {"link with address", "/a='http://a.cn',c=ff/x", "TL 1 'x' c=ff"},
        {"image", "/p=7/", "I 1 '' p=7"},
        {"animated image", "/p=9/", "I 1 '' p=9 animated"},
        {"a later still image", "/p=9,p=7/", "I 1 '' p=7"},
        {"image with hover and pressed", "/p=7,ph=11,pc=9/", "I 1 '' p=7 ph=11 pc=9"},
        {"image link", "/a, p=7, ph=11, pc=9/", "IL 1 '' p=7 ph=11 pc=9"},
        {"hover image alone keeps the text", "/ph=11/x", "T 1 'x' ph=11"},
        {"colour key", "/p=7,key=0xffffff/", "I 1 '' p=7 key=ffffff"},
        {"clip", "/p=7,pClip=1|2|3|4/", "I 1 '' p=7 clip=1,2,3,4"},
        {"clip with signs and blanks", "/p=7,pClip=-1| +2|3|4/", "I 1 '' p=7 clip=-1,2,3,4"},
        {"clip read partly", "/p=7,pClip=1|2/", "I 1 '' p=7 clip=1,2,0,0"},
        {"clip stops at a blank before a bar", "/p=7,pClip=1|2 |3|4/", "I 1 '' p=7 clip=1,2,0,0"},
        {"font", "/font/x", "T 1 'x'" + DEFAULT_FONT},
        {"font keys without font", "/font_height=20,font_bold=1,font_face=Arial/x", "T 1 'x'"},
        {"font resets the height", "/font_height=20,font/x", "T 1 'x'" + DEFAULT_FONT},
        {"font keys after font",
         "/font,font_height=20,font_bold=1,font_italic=1,font_strikeout=1/x",
         "T 1 'x' font h=20 b=1 i=1 s=1 face=" + SONG},
        {"a second font resets", "/font,font_height=20,font_face=Arial,font/x", "T 1 'x'" + DEFAULT_FONT},
        {"face without quotes up to a blank", "/font,font_face='Arial Black'/x",
         "T 1 'x' font h=12 b=0 i=0 s=0 face=Arial"},
        {"face after blanks", "/font,font_face= 'Tahoma'/x", "T 1 'x' font h=12 b=0 i=0 s=0 face=Tahoma"},
        {"empty face changes nothing", "/font,font_face=''/x", "T 1 'x'" + DEFAULT_FONT},
        {"long face is cut to 31 bytes", "/font,font_face=" + std::string(40, 'F') + "/x",
         "T 1 'x' font h=12 b=0 i=0 s=0 face=" + std::string(31, 'F')},
        {"long gbk face is cut between characters", "/font,font_face=" + std::string(18, 'F') + SONG + SONG + SONG + SONG + "/x",
         "T 1 'x' font h=12 b=0 i=0 s=0 face=" + std::string(18, 'F') + SONG + SONG + SONG},
        {"font height quoted", "/font,font_height='20'/x", "T 1 'x'" + DEFAULT_FONT},
        {"number", "/ani_num/", "TN 1 '100'"},
        {"global is not shown", "/global,c=ff/", ""},
    };
    for (const Case& test : cases)
    {
        const Segments segments = ParseSegments(test.source);
        // Only the first segment is compared, so a row says nothing about text split off behind an
        // image. An empty expectation stands for no segment at all, as after a lone global tag.
        EXPECT_EQ(test.expected, segments.empty() ? "" : segments.front()) << test.name;
    }
}

TEST_F(MarkupStringKeywords, DefaultsBeforeAnyKeyword)
{
    // The source uses only keywords that style a segment, so every string setting must still have
    // its starting value.
    ASSERT_EQ(MARKUP_ERR_NONE, Parse("/c=ff,font,p=7/x"));
    const MarkupSettings& settings = m_document.settings;
    EXPECT_EQ(0, settings.linkCount);
    EXPECT_EQ("", settings.url);
    EXPECT_FALSE(settings.clickOpensLink);
    EXPECT_EQ(0, settings.linkUnderline);
    EXPECT_EQ("", settings.tooltip);
    EXPECT_EQ(1, settings.linkCursor);
    // -1 is the starting value; the colour ffffffff gives the same number, as
    // NumbersWrapAtThirtyTwoBits shows.
    EXPECT_EQ(-1, settings.linkHoverColor);
    EXPECT_EQ(0, settings.buttonType + settings.lineWidth + settings.singleLine + settings.align
                     + settings.animation + settings.brOffset + settings.lineSpace);
    EXPECT_FALSE(settings.sparkle.enabled);
    EXPECT_FALSE(settings.fade.enabled);
    EXPECT_FALSE(settings.number.enabled);
    EXPECT_FALSE(settings.passMessages);
    EXPECT_FALSE(settings.initNormal);
    // The default style stays without flags until a global tag has been parsed.
    EXPECT_EQ(0u, m_document.defaultStyle.flags);
}

TEST_F(MarkupStringKeywords, KeywordsWriteTheStringSettings)
{
    // A plain function pointer is enough because the lambdas in the rows capture nothing.
    typedef int (*Field)(const MarkupSettings&);
    struct Case { const char* source; Field field; const char* fieldName; int expected; };
// Fills two columns of a row: a function that reads the setting, and the expression's own text for
// the failure message. The cast lets flags, colours and numbers share one int column.
#define FIELD(expression) [](const MarkupSettings& s) { return static_cast<int>(s.expression); }, #expression
    // "sparkle", "fadeout" and "ani_num" switch their effect on and write its defaults, so details
    // given earlier are lost: "sparkle_interval=50,sparkle" ends at 300. Details alone do not
    // switch the effect on. Fade values keep the remainder of a division by 256 with its sign: 300
    // gives 44, 256 gives 0, -300 gives -44. A short colour list changes only the colours it
    // names, so "1|2" leaves the third at its default ff0000.
    const Case cases[] = {
        {"/a/x", FIELD(linkCount), 1},
        {"/a/x/a/y", FIELD(linkCount), 2},
        {"/a/x", FIELD(clickOpensLink), 0},
        {"/a='http://a.cn'/x", FIELD(clickOpensLink), 1},
        {"/linkl=2/x", FIELD(linkUnderline), 2},
        {"/linkl=1/a/linkl=2/b", FIELD(linkUnderline), 2},
        {"/linkl='2'/x", FIELD(linkUnderline), 0},
        {"/linkc=0/x", FIELD(linkCursor), 0},
        {"/linkc=x/x", FIELD(linkCursor), 1},
        {"/linkh=ff00/x", FIELD(linkHoverColor), 0xff00},
        {"/linkh=0x0000ff/x", FIELD(linkHoverColor), 0xff},
        {"/btn_type=2/x", FIELD(buttonType), 2},
        {"/line_width=120/x", FIELD(lineWidth), 120},
        {"/line_width=12px/x", FIELD(lineWidth), 12},
        {"/single_line=2/x", FIELD(singleLine), 2},
        {"/align=1/x", FIELD(align), 1},
        {"/animation=255/x", FIELD(animation), 255},
        {"/animation=30,animation=0/x", FIELD(animation), 0},
        {"/animation=ab/x", FIELD(animation), 0},
        {"/br_offset=-8/x", FIELD(brOffset), -8},
        {"/line_space=3/x", FIELD(lineSpace), 3},
        {"/pass_msg/x", FIELD(passMessages), 1},
        {"/init_normal/x", FIELD(initNormal), 1},
        {"/sparkle/x", FIELD(sparkle.enabled), 1},
        {"/sparkle/x", FIELD(sparkle.interval), 300},
        {"/sparkle/x", FIELD(sparkle.colors[0]), 0xff},
        {"/sparkle/x", FIELD(sparkle.colors[1]), 0xff00},
        {"/sparkle/x", FIELD(sparkle.colors[2]), 0xff0000},
        {"/sparkle/x", FIELD(sparkle.timeout), 0},
        {"/sparkle,sparkle_interval=50/x", FIELD(sparkle.interval), 50},
        {"/sparkle_interval=50,sparkle/x", FIELD(sparkle.interval), 300},
        {"/sparkle_timeout=900/x", FIELD(sparkle.timeout), 900},
        {"/sparkle_color=1|0x2|ab/x", FIELD(sparkle.colors[2]), 0xab},
        {"/sparkle_color=1|0x2|ab/x", FIELD(sparkle.colors[1]), 2},
        {"/sparkle,sparkle_color=1|2/x", FIELD(sparkle.colors[1]), 2},
        {"/sparkle,sparkle_color=1|2/x", FIELD(sparkle.colors[2]), 0xff0000},
        {"/fadeout/x", FIELD(fade.enabled), 1},
        {"/fadeout/x", FIELD(fade.max), 255},
        {"/fadeout/x", FIELD(fade.min), 255},
        {"/fadeout/x", FIELD(fade.current), 255},
        {"/fadeout/x", FIELD(fade.speed), 15},
        {"/fadeout,fadeout_max=300/x", FIELD(fade.max), 44},
        {"/fadeout_max=256/x", FIELD(fade.max), 0},
        {"/fadeout_max=-20/x", FIELD(fade.max), -20},
        {"/fadeout_max=-300/x", FIELD(fade.max), -44},
        {"/fadeout_min=300/x", FIELD(fade.min), 44},
        {"/fadeout_speed=256/x", FIELD(fade.speed), 0},
        {"/fadeout_speed=0/x", FIELD(fade.speed), 0},
        {"/fadeout_speed=30/x", FIELD(fade.enabled), 0},
        {"/ani_num/", FIELD(number.enabled), 1},
        {"/ani_num/", FIELD(number.to), 100},
        {"/ani_num/", FIELD(number.frames), 30},
        {"/ani_num_to=9,ani_num/", FIELD(number.to), 100},
        {"/ani_num,ani_num_from=5/", FIELD(number.from), 5},
        {"/ani_num_frame=3/x", FIELD(number.frames), 3},
        {"/ani_num_frame=3/x", FIELD(number.enabled), 0},
    };
#undef FIELD
    for (const Case& test : cases)
    {
        // An assertion, so the test ends at the first source that fails to parse and its settings
        // are not compared.
        ASSERT_EQ(MARKUP_ERR_NONE, Parse(test.source)) << test.source;
        EXPECT_EQ(test.expected, test.field(m_document.settings)) << test.source << " " << test.fieldName;
    }
}

TEST_F(MarkupStringKeywords, NumbersWrapAtThirtyTwoBits)
{
    // Only the low 32 bits are kept. ffffffff read into a signed colour is -1, and 1ffffff00 loses
    // its leading 1 and becomes ffffff00.
    ASSERT_EQ(MARKUP_ERR_NONE, Parse("/linkh=ffffffff,c=1ffffff00/x"));
    EXPECT_EQ(-1, m_document.settings.linkHoverColor);
    EXPECT_EQ(0xffffff00u, m_document.segments.at(0).color);
    // 4294967297 is 2 to the 32nd plus 1, so the decimal reader leaves 1.
    ASSERT_EQ(MARKUP_ERR_NONE, Parse("/line_width=4294967297/x"));
    EXPECT_EQ(1, m_document.settings.lineWidth);
}

// The segment's text is whichever of the start and end values is further from 0, sign included:
// from -500 to 20 shows "-500". At equal magnitude the end value is taken, so 7 to -7 shows "-7"
// and -7 to 7 shows "7". The last row matters because the magnitude of -2147483648 does not fit in
// a 32-bit int.
TEST_F(MarkupNumber, TextIsTheEndOfLargerMagnitude)
{
    struct Case { const char* tag; const char* expected; };
    const Case cases[] = {
        {"ani_num", "100"},
        {"ani_num,ani_num_from=-500,ani_num_to=20", "-500"},
        {"ani_num,ani_num_from=12345,ani_num_to=0", "12345"},
        {"ani_num,ani_num_from=7,ani_num_to=-7", "-7"},
        {"ani_num,ani_num_from=-7,ani_num_to=7", "7"},
        {"ani_num,ani_num_from=-2147483648", "-2147483648"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Segments{"TN 1 '" + std::string(test.expected) + "'"},
                  ParseSegments("/" + std::string(test.tag) + "/")) << test.tag;
}

TEST_F(MarkupNumber, TextAfterANumberIsASegmentOfItsOwn)
{
    EXPECT_EQ((Segments{"TN 1 '100'", "T 1 ' pts'"}), ParseSegments("/ani_num/ pts"));
    EXPECT_EQ((Segments{"TN 1 '100' c=ff" + DEFAULT_FONT, "T 1 ''", "T 2 'x'"}),
              ParseSegments("/ani_num,c=ff,font/\nx"));
}

TEST_F(MarkupDefaultStyle, GlobalStylesTheRestOfTheString)
{
    struct Case { const char* name; std::string source; Segments expected; };
    // No leading blank here, unlike DEFAULT_FONT, because the rows put their own blank before it.
    const std::string red16 = "c=ff font h=16 b=0 i=0 s=0 face=" + SONG;
    // A tag without "def" starts from an empty style and not from the default: after the red
    // 16-pixel global, "/c=1/b" has colour 1 and no font. "def" copies the whole default over the
    // segment, so keys before it are lost and keys after it change the copy. With no global yet it
    // leaves the earlier keys alone. A second global affects what follows, not the segments
    // already made.
    const Case cases[] = {
        {"text after global", "/global,c=ff/hi", {"T 1 'hi' c=ff"}},
        {"def and plain text", "/global,c=ff,font,font_height=16/a/c=1/b/def/c",
         {"T 1 'a' " + red16, "T 1 'b' c=1", "T 1 'c' " + red16}},
        {"def keeps its own line", "/global,c=ff/one\ntwo", {"T 1 'one' c=ff", "T 2 'two' c=ff"}},
        {"keys after def change the copy", "/global,c=ff//def,c=ff00/b", {"T 1 'b' c=ff00"}},
        {"keys before def are replaced", "/global,c=ff//c=ff00,def/b", {"T 1 'b' c=ff"}},
        {"a linked default style", "/global,a/x", {"TL 1 'x'"}},
        {"a later global wins", "/global,c=ff/a/global,c=1/b", {"T 1 'a' c=ff", "T 1 'b' c=1"}},
        {"def before any global", "/c=ff,def/x", {"T 1 'x' c=ff"}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.expected, ParseSegments(test.source)) << test.name;
}

TEST_F(MarkupDefaultStyle, GlobalSegmentBecomesTheDefaultStyle)
{
    // Looks at the fixture's document before a parse has touched it, so the flags found below must
    // come from the global tag.
    EXPECT_EQ(0u, m_document.defaultStyle.flags);
    ASSERT_EQ(MARKUP_ERR_NONE, Parse("/global,c=ff,font/"));
    EXPECT_TRUE(m_document.segments.empty());
    // The stored style carries the text flag and no global flag, so segments copied from it are
    // shown as ordinary text.
    EXPECT_EQ("T 1 '' c=ff" + DEFAULT_FONT, Describe(m_document.defaultStyle));
}

TEST_F(MarkupHardening, KeywordTableHoldsTheFortyKeywords)
{
    // Called twice to show that building the table again succeeds as well and does not trip over
    // keywords already entered.
    EXPECT_TRUE(CMarkupParser::BuildKeywordTable());
    EXPECT_TRUE(CMarkupParser::BuildKeywordTable());
    // One item for each keyword, with a value it accepts; the image keywords use 7 because that id
    // is live in CFakeImages. A new keyword needs an entry here and a new count below.
    const char* const items[] = {
        "a", "def", "c=1", "linkl=1", "linkt=t", "linkc=1", "linkh=1", "p=7", "ph=7", "pc=7",
        "key=1", "btn_type=1", "pClip=1|1|1|1", "line_width=1", "single_line=1", "align=1",
        "animation=1", "br_offset=1", "font", "font_height=1", "font_bold=1", "font_italic=1",
        "font_strikeout=1", "font_face=f", "sparkle", "sparkle_color=1|1|1", "sparkle_interval=1",
        "sparkle_timeout=1", "fadeout", "fadeout_max=1", "fadeout_min=1", "fadeout_speed=1",
        "line_space=1", "global", "pass_msg", "ani_num", "ani_num_from=1", "ani_num_to=1",
        "ani_num_frame=1", "init_normal"};
    ASSERT_EQ(40u, sizeof(items) / sizeof(items[0]));
    // Each keyword is parsed in a tag of its own. An unknown one is a syntax error, so
    // MARKUP_ERR_NONE shows that the table knows it.
    for (const char* item : items)
        EXPECT_EQ(MARKUP_ERR_NONE, Parse("/" + std::string(item) + "/x")) << item;
}

TEST_F(MarkupHardening, ParserStartsFreshOnEachParse)
{
    ASSERT_EQ(MARKUP_ERR_SYNTAX, Parse("a\nb\n/c"));
    EXPECT_EQ(Segments{"T 1 'c'"}, ParseSegments("c"));
    MarkupDocument document;
    // Calls the parser directly because the fixture's Parse goes through std::string and cannot
    // pass a null pointer. Null counts as an empty source: no error and no segments.
    EXPECT_EQ(MARKUP_ERR_NONE, m_parser.Parse(nullptr, m_images, document));
    EXPECT_TRUE(document.segments.empty());
}

TEST_F(MarkupHardening, ManySegmentsParse)
{
    const int count = 20000;
    std::string source;
    // Each round makes one segment on a line of its own. The last newline adds no segment, so the
    // segment count and the last line number both equal count.
    for (int i = 0; i < count; ++i)
        source += "/c=ff/x\n";
    ASSERT_EQ(MARKUP_ERR_NONE, Parse(source));
    ASSERT_EQ(static_cast<size_t>(count), m_document.segments.size());
    EXPECT_EQ(count, m_document.segments.back().line);
    EXPECT_EQ(std::string(count, 'x'), m_document.plainText);

    // The other extreme: one run of 200000 bytes without a tag or newline must stay a single
    // segment.
    ASSERT_EQ(MARKUP_ERR_NONE, Parse(std::string(200000, 'y')));
    EXPECT_EQ(1u, m_document.segments.size());
}

TEST_F(MarkupHardening, UntaggedTextMovesOnWhenTheDefaultStyleIsAnImage)
{
    // The untagged text takes the default style, image flag included, and is stored in that image
    // segment. This differs from "/p=7/abc", where the text behind an image tag gets a segment of
    // its own. The parser must still move past the text here, or the parse would not end.
    EXPECT_EQ(Segments{"I 1 'abc' p=7"}, ParseSegments("/global,p=7/abc"));
}
} // namespace
