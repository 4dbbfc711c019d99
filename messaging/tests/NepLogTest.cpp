/*
 * Runs the logger against real files beside the program and compares their exact bytes. The clock
 * is replaced by one that returns g_now, so stamps and file dates are known in advance. Name,
 * flags and clock belong to the logger and outlast a call, so the fixture sets them before each
 * test and gives each test a file name of its own. A test asks File for its path, which also books
 * that file for deletion at the end.
 */
#include "NepLog.h"

#include "NepPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Global because the clock hook is a plain function that carries no context. It is set before
// threads start and only read while they run.
struct tm g_now;

void FixedClock(struct tm& now)
{
    now = g_now;
}

// Takes calendar values and converts them to the tm form, where years count from 1900 and months
// from 0: 2026, 12 becomes 126, 11.
void SetNow(int year, int month, int day, int hour, int minute, int second)
{
    g_now = {};
    g_now.tm_year = year - 1900;
    g_now.tm_mon = month - 1;
    g_now.tm_mday = day;
    g_now.tm_hour = hour;
    g_now.tm_min = minute;
    g_now.tm_sec = second;
}

std::string LogPath(const std::string& name, const char* date)
{
    char folder[MAX_PATH];
    GetExeFolder(folder);
    return std::string(folder) + "\\" + name + date + ".log";
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

class NepLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The running test's name goes into the file name, so tests cannot read each other's
        // lines.
        m_name = std::string("LogTest_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_";
        SetNow(2026, 12, 18, 9, 5, 7);
        NepLogSetClock(FixedClock);
        NepLogInit(m_name.c_str(), 0xA001D);
    }

    void TearDown() override
    {
        NepLogSetClock(nullptr);
        for (const std::string& path : m_files)
            DeleteFileA(path.c_str());
    }

    // Call it for each file a test may create; a path that was not asked for here is left on disk.
    std::string File(const char* date)
    {
        std::string path = LogPath(m_name, date);
        m_files.push_back(path);
        return path;
    }

    std::string m_name;
    std::vector<std::string> m_files;
};

TEST_F(NepLogTest, LineHasTheStampTextAndATextModeLineEnd)
{
    std::string path = File("20261218");
    // Lines are appended, so a file left by an interrupted run would spoil the exact comparison.
    DeleteFileA(path.c_str());
    NepLog("packet length error! len = %ld", 4001L);
    NepLog("%s|%d", "two", 2);
    // The logger ends a line with CR LF, and text mode turns the LF into CR LF again, hence CR CR
    // LF.
    EXPECT_EQ("2026/12/18  09:05:07  packet length error! len = 4001\r\r\n"
              "2026/12/18  09:05:07  two|2\r\r\n",
              ReadFile(path));
}

TEST_F(NepLogTest, WithoutTheLineEndFlagLinesRunTogether)
{
    std::string path = File("20261218");
    // The null name keeps the one from SetUp; only the flags change. They stay changed until SetUp
    // of the next test sets them again.
    NepLogInit(nullptr, NEP_LOG_FILE);
    NepLog("a");
    NepLog("b");
    EXPECT_EQ("2026/12/18  09:05:07  a2026/12/18  09:05:07  b", ReadFile(path));
}

TEST_F(NepLogTest, WithoutTheFileFlagNothingIsWritten)
{
    std::string path = File("20261218");
    // The line end flag is set but the file flag is not, so neither the formatted nor the plain
    // call may create the file.
    NepLogInit(nullptr, NEP_LOG_CRLF | 0x1);
    NepLog("never written %d", 1);
    NepLogWrite("nor this");
    EXPECT_FALSE(FileExists(path));
}

TEST_F(NepLogTest, MidnightStartsTheNextDaysFile)
{
    std::string oldDay = File("20261231");
    std::string newDay = File("20270101");
    // The file is chosen from the clock at each call, so one second later the line goes to another
    // file without a new init.
    SetNow(2026, 12, 31, 23, 59, 59);
    NepLog("last");
    SetNow(2027, 1, 1, 0, 0, 0);
    NepLog("first");
    EXPECT_EQ("2026/12/31  23:59:59  last\r\r\n", ReadFile(oldDay));
    EXPECT_EQ("2027/01/01  00:00:00  first\r\r\n", ReadFile(newDay));
}

// Eight threads write 150 lines each into one file. Parsing it back must give 1200 whole lines,
// with each thread's own numbers rising from 0.
TEST_F(NepLogTest, LinesFromManyThreadsNeverMix)
{
    std::string path = File("20261218");
    const int THREADS = 8, LINES = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([t]() {
            for (int i = 0; i < LINES; ++i)
                NepLog("thread %d line %d %s", t, i, "padding padding padding padding padding");
        });
    for (std::thread& thread : threads)
        thread.join();

    std::string bytes = ReadFile(path);
    // Holds, for each thread, the line number expected next; threads may interleave in any order.
    std::vector<int> next(THREADS, 0);
    size_t at = 0;
    int lines = 0;
    while (at < bytes.size())
    {
        size_t end = bytes.find("\r\r\n", at);
        // Fatal, because the steps below would go on from npos.
        ASSERT_NE(std::string::npos, end) << "unterminated tail at byte " << at;
        std::string line = bytes.substr(at, end - at);
        int t = -1, i = -1;
        char tail[64] = {};
        ASSERT_EQ(3, std::sscanf(line.c_str(), "2026/12/18  09:05:07  thread %d line %d %63[a-z ]", &t, &i, tail))
            << line;
        ASSERT_STREQ("padding padding padding padding padding", tail) << line;
        ASSERT_TRUE(t >= 0 && t < THREADS) << line;
        EXPECT_EQ(next[static_cast<size_t>(t)]++, i) << "lines of one thread keep their order";
        // Skips the three bytes of CR CR LF.
        at = end + 3;
        ++lines;
    }
    EXPECT_EQ(THREADS * LINES, lines);
}

TEST_F(NepLogTest, AFileThatCannotBeOpenedLosesTheLineAndLoggingGoesOn)
{
    // The folder does not exist, so the open fails. The next init must find the logger usable, and
    // flags of 0 still give a file and line ends.
    NepLogInit("no_such_folder\\deeper\\x", 0);
    NepLog("lost");
    NepLogInit(m_name.c_str(), 0);
    std::string path = File("20261218");
    NepLog("kept");
    EXPECT_EQ("2026/12/18  09:05:07  kept\r\r\n", ReadFile(path));
}

TEST_F(NepLogTest, ALongTextIsCutButKeepsItsLineEnd)
{
    std::string path = File("20261218");
    std::string text(6000, 'x');
    NepLog("%s", text.c_str());
    std::string bytes = ReadFile(path);
    // The limit of 4,095 counts the 22-character stamp and the CR LF, which leaves 4,071 of the
    // 6,000 x. Expanding the LF adds the one extra byte.
    ASSERT_EQ(4095u + 1u, bytes.size()) << "4,095 characters, the LF written as CR LF";
    EXPECT_EQ("\r\r\n", bytes.substr(bytes.size() - 3));
    EXPECT_EQ(0u, bytes.find("2026/12/18  09:05:07  xxx"));
}

TEST_F(NepLogTest, ANameTooLongForAPathWritesNothing)
{
    // With the 8 date digits and ".log" the name alone makes 271 characters, beyond MAX_PATH even
    // before the folder is added.
    std::string name(259, 'n');
    NepLogInit(name.c_str(), 0);
    NepLog("nowhere");
    NepLogInit(m_name.c_str(), 0);
    std::string path = File("20261218");
    NepLog("still logging");
    EXPECT_EQ("2026/12/18  09:05:07  still logging\r\r\n", ReadFile(path));
}

TEST_F(NepLogTest, LoggingAfterCloseIsSafe)
{
    std::string path = File("20261218");
    // Closing keeps name and flags, so the next line goes to the same file.
    NepLogClose();
    NepLog("after close");
    EXPECT_EQ("2026/12/18  09:05:07  after close\r\r\n", ReadFile(path));
}
}
