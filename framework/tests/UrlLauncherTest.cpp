/*
 * Judges web addresses against one shared table, which feeds IsOpenableUrl directly and, on
 * Windows, supplies the refused rows to LaunchBrowser too. The Windows fixture replaces the opener
 * and the log observer with recorders, so no browser starts. The opener's recorder signals an
 * event, and a test waits for it before it reads what was opened.
 */
#include "UrlLauncher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include "NepLog.h"
#endif

namespace
{
// Pads the 19-character prefix with 'a' up to the length asked for; a length below 19 would cut
// the prefix instead.
std::string UrlOfLength(size_t length)
{
    std::string url = "http://example.com/";
    url.resize(length, 'a');
    return url;
}

struct UrlCase
{
    const char* name;
    std::string url;
    bool openable;
};

const std::vector<UrlCase>& UrlCases()
{
    // The table is built on the first call and shared afterwards. The rows of 259 and 260
    // characters sit on either side of the length limit. In the delete row the literal is split
    // because a hex escape would take the following b as another digit.
    static const std::vector<UrlCase> cases = {
        {"http", "http://example.com/", true},
        {"https with query", "https://example.com/a?b=c&d=e", true},
        {"upper-case scheme", "HTTP://EXAMPLE.COM/", true},
        {"mixed-case https", "HtTpS://example.com", true},
        {"blank in the address", "http://example.com/a b", true},
        {"double-byte characters", "http://example.com/\xD6\xF7\xB9\xDC", true},
        {"259 characters", UrlOfLength(259), true},
        {"260 characters", UrlOfLength(260), false},
        {"javascript", "javascript:alert(1)", false},
        {"file", "file:///c:/windows/win.ini", false},
        {"ftp", "ftp://example.com/", false},
        {"scheme without slashes", "http:example.com", false},
        {"blank before the scheme", " http://example.com", false},
        {"scheme only as a prefix", "httpx://example.com", false},
        {"double quote", "http://a\"b", false},
        {"carriage return", "http://a\rb", false},
        {"line feed", "http://a\nb", false},
        {"tab", "http://a\tb", false},
        {"delete", "http://a\x7F" "b", false},
        {"empty", "", false},
    };
    return cases;
}

TEST(UrlLauncher, OnlyPlainWebAddressesAreOpenable)
{
    for (const UrlCase& test : UrlCases())
        EXPECT_EQ(test.openable, IsOpenableUrl(test.url.c_str())) << test.name << ": " << test.url;
    EXPECT_FALSE(IsOpenableUrl(nullptr));
}

#ifdef _WIN32
HANDLE g_opened = nullptr;
std::vector<std::string> g_opens;
std::vector<std::string> g_logs;

// The argument is stored before the event is set, so a test that has seen the signal finds the
// entry in place.
void RecordOpen(const char* quotedArgument)
{
    g_opens.push_back(quotedArgument);
    SetEvent(g_opened);
}

void RecordLog(const char* text)
{
    g_logs.push_back(text);
}

class LaunchBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recorders write to globals that outlive a test, so entries of an earlier test are
        // dropped here.
        g_opens.clear();
        g_logs.clear();
        // An auto-reset event that starts unsignalled: a successful wait uses up the signal, and
        // the next wait needs a new launch.
        g_opened = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        ASSERT_NE(nullptr, g_opened);
        SetUrlOpener(RecordOpen);
        NepLogSetObserver(RecordLog);
    }

    void TearDown() override
    {
        // The hooks are taken out before the event is closed, so that a later launch does not
        // signal a closed handle.
        SetUrlOpener(nullptr);
        NepLogSetObserver(nullptr);
        CloseHandle(g_opened);
    }

    // Gives up after ten seconds and returns false, so a launch that never arrives fails the test
    // instead of hanging it.
    static bool WaitForOpen() { return WaitForSingleObject(g_opened, 10000) == WAIT_OBJECT_0; }
};

TEST_F(LaunchBrowserTest, AcceptedAddressReachesTheOpenerAsOneQuotedArgument)
{
    ASSERT_TRUE(LaunchBrowser("http://example.com/search?q=a b"));
    ASSERT_TRUE(WaitForOpen());
    ASSERT_EQ(1u, g_opens.size());
    EXPECT_EQ("\"http://example.com/search?q=a b\"", g_opens[0]);
    EXPECT_TRUE(g_logs.empty());
}

TEST_F(LaunchBrowserTest, RefusedAddressesNeverReachTheOpener)
{
    for (const UrlCase& test : UrlCases())
    {
        if (test.openable)
            continue;
        // Emptied for each refused row, so that the count of one below belongs to this row alone.
        g_logs.clear();
        EXPECT_FALSE(LaunchBrowser(test.url.c_str())) << test.name;
        ASSERT_EQ(1u, g_logs.size()) << test.name;
        EXPECT_EQ(0u, g_logs[0].find("refused to open ")) << test.name << ": " << g_logs[0];
    }
    EXPECT_FALSE(LaunchBrowser(nullptr));

    // A launch after them is the only one the opener sees.
    ASSERT_TRUE(LaunchBrowser("https://example.com/"));
    ASSERT_TRUE(WaitForOpen());
    ASSERT_EQ(1u, g_opens.size());
    EXPECT_EQ("\"https://example.com/\"", g_opens[0]);
}

TEST_F(LaunchBrowserTest, RefusalLogsAtMostTheFirst64Characters)
{
    std::string url = "ftp://" + std::string(300, 'x');
    EXPECT_FALSE(LaunchBrowser(url.c_str()));
    ASSERT_EQ(1u, g_logs.size());
    EXPECT_EQ("refused to open " + url.substr(0, 64), g_logs[0]);
}

TEST_F(LaunchBrowserTest, RefusalLogsControlCharactersAsQuestionMarks)
{
    // Carriage return and line feed are replaced one for one, not merged, and the log entry stays
    // on a single line.
    EXPECT_FALSE(LaunchBrowser("http://a\r\nb"));
    ASSERT_EQ(1u, g_logs.size());
    EXPECT_EQ("refused to open http://a??b", g_logs[0]);
}
#endif
}
