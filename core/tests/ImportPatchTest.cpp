// The import rewrite on this test program's own imports (it is the main module).
#include "ImportPatch.h"

#include <gtest/gtest.h>

namespace
{
BOOL WINAPI FakeGetClientRect(HWND, LPRECT rect)
{
    SetRect(rect, 1, 2, 3, 4);
    return TRUE;
}

// A call of the program's own, made afresh each time (the compiler may keep
// an import's address loaded within one function).
__attribute__((noinline)) RECT ClientRectOf(HWND window)
{
    RECT rect;
    SetRect(&rect, 9, 9, 9, 9);
    GetClientRect(window, &rect);
    return rect;
}

TEST(ImportPatch, CallsOfTheProgramGoToTheReplacementAndBack)
{
    HMODULE program = GetModuleHandleA(nullptr);
    HMODULE user32 = GetModuleHandleA("user32.dll");
    ASSERT_NE(nullptr, user32);
    const void* real = reinterpret_cast<const void*>(GetProcAddress(user32, "GetClientRect"));
    ASSERT_NE(nullptr, real);

    EXPECT_EQ(1, PatchImport(program, "USER32.DLL", "getclientrect", reinterpret_cast<const void*>(FakeGetClientRect)))
        << "names compare without regard to case";
    RECT rect = ClientRectOf(GetDesktopWindow());
    EXPECT_EQ(1, rect.left);
    EXPECT_EQ(4, rect.bottom);

    EXPECT_EQ(1, PatchImport(program, "user32.dll", "GetClientRect", real));
    rect = ClientRectOf(GetDesktopWindow());
    EXPECT_EQ(0, rect.left) << "the real function again";
}

TEST(ImportPatch, WhatTheProgramDoesNotImportIsLeftAlone)
{
    HMODULE program = GetModuleHandleA(nullptr);
    const void* any = reinterpret_cast<const void*>(FakeGetClientRect);
    EXPECT_EQ(0, PatchImport(program, "user32.dll", "NoSuchFunctionAnywhere", any));
    EXPECT_EQ(0, PatchImport(program, "nosuch.dll", "GetClientRect", any));
    EXPECT_EQ(0, PatchImport(nullptr, "user32.dll", "GetClientRect", any));
    EXPECT_EQ(0, PatchImport(program, "user32.dll", "GetClientRect", nullptr));
}
}
