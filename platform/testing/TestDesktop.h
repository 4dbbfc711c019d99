#pragma once
#include <windows.h>

// Puts every thread of a test program on a desktop of its own.
//
// The test programs run side by side under one window station, and the
// foreground window, the keyboard focus and the window under a point are
// state of a desktop. On a shared desktop one program's new window takes the
// foreground from another's in the middle of a click. Wine shows a desktop
// whose size is set under Software\Wine\Explorer\Desktops as a window of its
// own, with its own focus; Windows keeps such a desktop off the screen.
class CTestDesktop
{
public:
    // Creates the desktop and moves the calling thread onto it; threads made
    // later follow through the program's thread-attach callback.
    static BOOL Enter();
    // Forgets the desktop's size setting (the desktop goes with the process).
    static void Leave();
    static void OnThreadAttach();
    static const char* Name();
};
