#pragma once
// Helpers of the tests that use the library as a program does, through its DLL.
#include <WinTypes.h>

#include "ThreadWindows.h"

// The library's hidden window of this program (other test programs may run
// at the same time, with hidden windows of their own); NULL before set-up.
// The library makes it on the thread that set it up: the test's.
inline HWND FindOurHiddenWindow()
{
    return OwnWindowOfClass("WispWnd");
}
