/*
 * Feeds plain text to FormatMarkupText and compares the whole returned string, covering slash
 * escaping, the wrapping of web addresses in link tags, and null input. The table rows carry the
 * flags and the extra tag attributes next to the text, so a new case needs only a new row.
 */
#include "MarkupFormat.h"

#include <gtest/gtest.h>

namespace
{
struct FormatCase
{
    const char* text;
    int flags;
    const char* attributes;
    const char* expected;
};

TEST(MarkupFormat, TurnsPlainTextIntoMarkup)
{
    const FormatCase cases[] = {
        {"a/b", 0, nullptr, "a/b"},
        {"a/b", FORMAT_DOUBLE_SLASH, nullptr, "a//b"},
        {"a/b", FORMAT_BACKSLASH, nullptr, "a\\b"},
        {"a/b", FORMAT_DOUBLE_SLASH | FORMAT_BACKSLASH, nullptr, "a/\\b"},
        {"", FORMAT_AUTOLINK, nullptr, ""},
        {"see www.x.cn now", FORMAT_AUTOLINK, nullptr, "see /a='www.x.cn'/www.x.cn/def/ now"},
        {"http://a.b/c,d", FORMAT_AUTOLINK, nullptr, "/a='http://a.b/c'/http://a.b/c/def/,d"},
        {"http://a.b/c", FORMAT_AUTOLINK | FORMAT_DOUBLE_SLASH, nullptr,
         "/a='http://a.b/c'/http:////a.b//c/def/"},
        {"hTTP://X.CN", FORMAT_AUTOLINK, nullptr, "/a='hTTP://X.CN'/hTTP://X.CN/def/"},
        {"HTTP://X.CN WWW.X.CN", FORMAT_AUTOLINK, nullptr, "HTTP://X.CN WWW.X.CN"},
        {"www.a.cn", FORMAT_AUTOLINK, "c=ff,linkl=2", "/a='www.a.cn', c=ff,linkl=2/www.a.cn/def/"},
        {"www.a.cn;www.b.cn", FORMAT_AUTOLINK, nullptr,
         "/a='www.a.cn'/www.a.cn/def/;/a='www.b.cn'/www.b.cn/def/"},
        {"mail me@www.a.cn", FORMAT_AUTOLINK, nullptr, "mail me@/a='www.a.cn'/www.a.cn/def/"},
        {"www.a.cn\xb0\xa1", FORMAT_AUTOLINK, nullptr, "/a='www.a.cn'/www.a.cn/def/\xb0\xa1"},
        {"http:", FORMAT_AUTOLINK, nullptr, "/a='http:'/http:/def/"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(c.expected, FormatMarkupText(c.text, c.flags, c.attributes)) << c.text;
}

TEST(MarkupFormat, AQuoteEndsTheAddressSoTheTagCannotBeWidened)
{
    // Without the quote ending it, "x'" would close the quoted address and
    // the rest of the line would be read as keywords of the tag.
    EXPECT_EQ("/a='http://x'/http://x/def/',p=1'", FormatMarkupText("http://x',p=1'", FORMAT_AUTOLINK, nullptr));
}

TEST(MarkupFormat, NullTextIsEmpty)
{
    EXPECT_EQ("", FormatMarkupText(nullptr, FORMAT_AUTOLINK, nullptr));
}
}
