/*
 * Checks path splitting on fixed strings, and the folder and existence calls against the running
 * program's own path. SplitPath writes the chosen parts one after another into the caller's
 * MAX_PATH buffer.
 */
#include "NepPath.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(NepPath, SplitPathJoinsTheChosenPartsInOrder)
{
    struct Case { const char* path; int parts; const char* expected; };
    // The folder keeps its closing separator and the extension its dot, so parts can be joined
    // with nothing between them. Only the last dot starts the extension: "a.b.png" gives the file
    // name "a.b". Forward slashes separate folders too.
    const Case cases[] = {
        {"C:\\games\\ruvo\\Ruvo.exe", NEP_PATH_DRIVE, "C:"},
        {"C:\\games\\ruvo\\Ruvo.exe", NEP_PATH_DRIVE | NEP_PATH_FOLDER, "C:\\games\\ruvo\\"},
        {"C:\\games\\ruvo\\Ruvo.exe", NEP_PATH_FILE, "Ruvo"},
        {"C:\\games\\ruvo\\Ruvo.exe", NEP_PATH_EXTENSION, ".exe"},
        {"C:\\games\\ruvo\\Ruvo.exe", NEP_PATH_FILE | NEP_PATH_EXTENSION, "Ruvo.exe"},
        {"C:\\games\\ruvo\\Ruvo.exe", 0xF, "C:\\games\\ruvo\\Ruvo.exe"},
        {"C:\\games\\ruvo\\Ruvo.exe", NEP_PATH_DRIVE | NEP_PATH_EXTENSION, "C:.exe"},
        {"data/a.b.png", NEP_PATH_FOLDER | NEP_PATH_FILE, "data/a.b"},
        {"noext", NEP_PATH_EXTENSION, ""},
        {"", 0xF, ""},
    };
    for (const Case& test : cases)
    {
        // Filled beforehand, so an empty result must really have been written.
        char out[MAX_PATH] = "garbage";
        SplitPath(test.path, test.parts, out);
        EXPECT_STREQ(test.expected, out) << test.path << " parts " << test.parts;
    }
}

TEST(NepPath, SplitPathRefusesAPathLongerThan259Characters)
{
    // 3 + 200 + 1 + 55 = 259, the most that fits in MAX_PATH with the terminator. One more
    // character must empty the output, not leave the previous result.
    std::string path = "C:\\" + std::string(200, 'a') + "\\" + std::string(55, 'b');
    ASSERT_EQ(259u, path.size());
    char out[MAX_PATH] = "garbage";
    SplitPath(path.c_str(), NEP_PATH_DRIVE | NEP_PATH_FILE, out);
    EXPECT_EQ("C:" + std::string(55, 'b'), std::string(out));
    path += 'b';
    SplitPath(path.c_str(), 0xF, out);
    EXPECT_STREQ("", out);
}

TEST(NepPath, ExeFolderEndsWithABackslashAndHoldsTheProgram)
{
    char folder[MAX_PATH];
    EXPECT_EQ(1, GetExeFolder(folder));
    std::string text = folder;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ('\\', text.back());
    EXPECT_EQ(':', text[1]);

    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    // Position 0 means that the folder is the beginning of the program's full path.
    EXPECT_EQ(0u, std::string(module).find(text));
    EXPECT_TRUE(PathExists(module, FALSE));
    // The second argument picks the kind: TRUE finds only folders and FALSE only files, so an
    // existing item of the other kind is reported as missing.
    EXPECT_FALSE(PathExists(module, TRUE));
    // The folder is asked for without its closing backslash, which the missing-file check below
    // puts back.
    text.pop_back();
    EXPECT_TRUE(PathExists(text.c_str(), TRUE));
    EXPECT_FALSE(PathExists(text.c_str(), FALSE));
    EXPECT_FALSE(PathExists((text + "\\no_such_file.xyz").c_str(), FALSE));
    EXPECT_FALSE(PathExists("", FALSE));
}
}
