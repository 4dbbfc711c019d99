// The log's defaults, in a program of its own so that no other test has set it up.
#include "NepLog.h"

#include "NepPath.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
struct tm g_now;
void FixedClock(struct tm& now) { now = g_now; }

// Returns the log's bytes and removes the file, so that the next step's exact comparison sees only
// its own line. The date in the name matches the fixed clock.
std::string ReadAndDelete(const char* name)
{
    char folder[MAX_PATH];
    GetExeFolder(folder);
    std::string path = std::string(folder) + "\\" + name + "20240229.log";
    std::string bytes;
    {
        // The inner block closes the stream before the delete, which Windows could refuse while
        // the file is open.
        std::ifstream file(path, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        bytes = content.str();
    }
    DeleteFileA(path.c_str());
    return bytes;
}

TEST(NepLogDefaults, NameAndFlagsBeforeAndAfterAnEmptyInit)
{
    g_now = {};
    g_now.tm_year = 2024 - 1900;
    // Months count from 0, so 1 is February.
    g_now.tm_mon = 1;
    g_now.tm_mday = 29;
    g_now.tm_hour = 23;
    NepLogSetClock(FixedClock);

    NepLog("before init");
    EXPECT_EQ("2024/02/29  23:00:00  before init\r\r\n", ReadAndDelete("NEPLog"));

    // A null name and flags of 0 leave the log as it was: same file, same line end.
    NepLogInit(nullptr, 0);
    NepLog("after an empty init");
    EXPECT_EQ("2024/02/29  23:00:00  after an empty init\r\r\n", ReadAndDelete("NEPLog"));

    NepLogInit("Game", 0xA001D);
    NepLog("%s", "named");
    EXPECT_EQ("2024/02/29  23:00:00  named\r\r\n", ReadAndDelete("Game"));
    NepLogClose();
}
}
