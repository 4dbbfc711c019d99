// The library's jump patches: made and dropped, they write no code. The
// library is loaded and unloaded by name here, so this program does not
// import it (and none of its imports are rewritten).
#include "HookApi_Jmp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
const char* const kPatchableFunctions[] = {"BeginPaint", "EndPaint", "GetClientRect", "GetWindowRect"};

// The first bytes of each function, more than a jump would cover.
std::vector<std::string> FirstBytesOfFunctions()
{
    HMODULE user32 = LoadLibraryA("user32.dll");
    std::vector<std::string> bytes;
    for (const char* name : kPatchableFunctions)
    {
        const void* code = reinterpret_cast<const void*>(GetProcAddress(user32, name));
        bytes.push_back(code ? std::string(static_cast<const char*>(code), 16) : std::string());
    }
    return bytes;
}

TEST(HookApiJmp, AMadeAndDroppedPatchIsUnarmedAndWritesNoCode)
{
    const std::vector<std::string> before = FirstBytesOfFunctions();
    ASSERT_FALSE(before[0].empty());
    {
        CHookApi_Jmp patches[2];
        for (const CHookApi_Jmp& patch : patches)
        {
            EXPECT_FALSE(patch.IsArmed());
            EXPECT_EQ(nullptr, patch.GetTarget());
            const BYTE zeros[CHookApi_Jmp::JUMP_SIZE] = {};
            EXPECT_EQ(0, std::memcmp(zeros, patch.GetSavedBytes(), sizeof(zeros)));
        }
        EXPECT_EQ(before, FirstBytesOfFunctions());
    }
    EXPECT_EQ(before, FirstBytesOfFunctions());
}

TEST(HookApiJmp, LoadingAndUnloadingTheLibraryLeavesTheSystemsCodeAsItWas)
{
    ASSERT_EQ(nullptr, GetModuleHandleA("WispUI.dll")) << "this program must not import the library";
    const std::vector<std::string> before = FirstBytesOfFunctions();
    HMODULE library = LoadLibraryA("WispUI.dll");
    ASSERT_NE(nullptr, library);
    EXPECT_NE(nullptr, GetProcAddress(library, "GetWispUI"));
    EXPECT_EQ(before, FirstBytesOfFunctions()) << "loaded: its two patches are made";
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_EQ(nullptr, GetModuleHandleA("WispUI.dll"));
    EXPECT_EQ(before, FirstBytesOfFunctions()) << "unloaded: its two patches are dropped";
}
}
