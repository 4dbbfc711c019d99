#pragma once
// Helpers of the tests that use the library as a program does, through its DLL.
#include <WinTypes.h>

// The library's hidden window of this process (other test programs may run
// at the same time, with hidden windows of their own); NULL before set-up.
inline HWND FindOurHiddenWindow()
{
    for (HWND window = FindWindowExA(nullptr, nullptr, "WispWnd", nullptr); window;
         window = FindWindowExA(nullptr, window, "WispWnd", nullptr))
    {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId())
            return window;
    }
    return nullptr;
}
