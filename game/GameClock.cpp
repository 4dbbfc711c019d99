/*
 * Reads the millisecond tick through a replaceable function pointer, so GameTickCount follows a
 * new source from the next call.
 */
#include "GameClock.h"

#ifdef _WIN32
#include <mmsystem.h>
#else
#include <chrono>
#endif

namespace
{
DWORD SystemTick()
{
#ifdef _WIN32
    // Wraps to 0 after about 49.7 days; across the wrap only unsigned differences measure an
    // interval.
    return timeGetTime();
#else
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
#endif
}

GameTickFn g_pfnTickSource = SystemTick;
}

DWORD GameTickCount()
{
    return g_pfnTickSource();
}

void SetGameTickSource(GameTickFn source)
{
    g_pfnTickSource = source ? source : SystemTick;
}
