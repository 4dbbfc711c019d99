// The log of the native build, where there is no program folder to write to:
// the same calls and seams, and every text goes to the observer only.
#include "NepLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace
{
std::mutex& LogLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

NepLogObserverFn g_pfnObserver = nullptr;
char g_szText[4096];
}

void NepLogInit(const char*, DWORD) {}
void NepLogClose() {}
void NepLogSetClock(NepLogClockFn) {}
void NepLogWrite(const char*) {}

void NepLogSetObserver(NepLogObserverFn observer)
{
    std::lock_guard<std::mutex> guard(LogLock());
    g_pfnObserver = observer;
}

void NepLog(const char* format, ...)
{
    if (!format)
        return;
    std::lock_guard<std::mutex> guard(LogLock());
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_szText, sizeof(g_szText), format, args);
    va_end(args);
    if (g_pfnObserver)
        g_pfnObserver(g_szText);
}
