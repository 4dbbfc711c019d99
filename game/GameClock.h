#pragma once
#include <WinTypes.h>

// The game's millisecond tick (timeGetTime on Windows). Tests replace the
// source to fix what the clock-seeded random draws see.
typedef DWORD (*GameTickFn)();
DWORD GameTickCount();
void SetGameTickSource(GameTickFn source);  // null restores the system clock
