#pragma once
// Helpers of the tests that use the library as a program does, through its DLL.
#include <WinTypes.h>

// The library's hidden window of this program (other test programs may run
// at the same time, with hidden windows of their own); NULL before set-up.
// The library makes it on the thread that set it up: the test's. Only this
// thread's windows are walked, so windows that other programs make and
// destroy meanwhile cannot cut the walk short.
inline HWND FindOurHiddenWindow()
{
    struct Search
    {
        static BOOL CALLBACK Visit(HWND window, LPARAM found)
        {
            char name[16] = "";
            GetClassNameA(window, name, sizeof(name));
            if (lstrcmpA(name, "WispWnd") != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
    };
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), Search::Visit, reinterpret_cast<LPARAM>(&found));
    return found;
}
