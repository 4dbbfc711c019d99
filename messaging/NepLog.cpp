/*
 * Turns printf-style calls into time-stamped lines in a file named after the day. NepLog formats
 * into one static buffer, shows it to the observer and hands it to NepLogWrite, which builds the
 * full line in a second static buffer and appends it to the file. The buffers and settings are
 * shared by all threads, so the entry points take one critical section, except NepLogWrite, which
 * relies on its caller holding it.
 */
#include "NepLog.h"

#include "NepLockGuard.h"
#include "NepPath.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
const size_t TEXT_SIZE = 4096;
const size_t NAME_SIZE = 260;
const size_t MAX_LOG_PATH = 255;

char g_szName[NAME_SIZE] = "NEPLog";
DWORD g_dwFlags = NEP_LOG_CRLF | NEP_LOG_FILE;
char g_szText[TEXT_SIZE];
char g_szLine[TEXT_SIZE];

// If the conversion fails the fields are all zero, and the line is stamped 1900/01/00 00:00:00.
void LocalNow(struct tm& now)
{
    time_t seconds = time(nullptr);
    struct tm* local = localtime(&seconds);
    if (local)
        now = *local;
    else
        std::memset(&now, 0, sizeof(now));
}

NepLogClockFn g_pfnClock = LocalNow;
NepLogObserverFn g_pfnObserver = nullptr;

// Created on first use and never deleted, so that it outlives every caller.
CRITICAL_SECTION& LogLock()
{
    struct Lock
    {
        CRITICAL_SECTION section;
        Lock() { InitializeCriticalSection(&section); }
    };
    static Lock* lock = new Lock;
    return lock->section;
}

class CLogGuard : public CNepLockGuard
{
public:
    CLogGuard() : CNepLockGuard(LogLock()) {}
};
}

void NepLogInit(const char* name, DWORD flags)
{
    CLogGuard guard;
    if (name)
    {
        // strncpy adds no terminator when the name fills all 259 bytes, so the last byte is set by
        // hand. A null name keeps the current one.
        std::strncpy(g_szName, name, NAME_SIZE - 1);
        g_szName[NAME_SIZE - 1] = '\0';
    }
    // Zero means "keep the current flags", so it cannot be used to turn them all off.
    if (flags != 0)
        g_dwFlags = flags;
}

void NepLogClose()
{
    // The lock stays: a late line from another thread must still be safe.
    CLogGuard guard;
}

void NepLogSetClock(NepLogClockFn clock)
{
    CLogGuard guard;
    g_pfnClock = clock ? clock : LocalNow;
}

void NepLogSetObserver(NepLogObserverFn observer)
{
    CLogGuard guard;
    g_pfnObserver = observer;
}

void NepLog(const char* format, ...)
{
    if (!format)
        return;
    CLogGuard guard;
    va_list args;
    va_start(args, format);
    // Longer text is cut to 4095 characters plus the terminator.
    std::vsnprintf(g_szText, TEXT_SIZE, format, args);
    va_end(args);
    if (g_pfnObserver)
        g_pfnObserver(g_szText);
    NepLogWrite(g_szText);
}

void NepLogWrite(const char* text)
{
    struct tm now;
    g_pfnClock(now);
    // A text too long for the line is cut so that the stamp and the line end stay.
    const char* end = (g_dwFlags & NEP_LOG_CRLF) ? "\r\n" : "";
    int stamp = std::snprintf(g_szLine, TEXT_SIZE, "%04d/%02d/%02d  %02d:%02d:%02d  ", now.tm_year + 1900,
                              now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
    // With the usual 22-character stamp and CR LF, 4096 - 1 - 22 - 2 leaves 4071 characters for
    // the text.
    int room = static_cast<int>(TEXT_SIZE) - 1 - stamp - static_cast<int>(std::strlen(end));
    std::snprintf(g_szLine + stamp, TEXT_SIZE - static_cast<size_t>(stamp), "%.*s%s", room, text ? text : "", end);
    if (!(g_dwFlags & NEP_LOG_FILE))
        return;

    char folder[MAX_PATH];
    GetExeFolder(folder);
    char path[MAX_PATH];
    int length = std::snprintf(path, sizeof(path), "%s\\%s%04d%02d%02d.log", folder, g_szName, now.tm_year + 1900,
                               now.tm_mon + 1, now.tm_mday);
    // snprintf returns the length the whole path needs, even when it had to cut it, so this test
    // also catches a path that did not fit.
    if (length < 0 || static_cast<size_t>(length) > MAX_LOG_PATH)
        return;  // a cut path would name another file: the line is lost
    FILE* file = std::fopen(path, "at");
    if (!file)
        return;
    std::fprintf(file, "%s", g_szLine);
    std::fclose(file);
}
