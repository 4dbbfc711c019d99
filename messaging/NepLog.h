#pragma once
#include <WinTypes.h>
#include <ctime>

// Flag bits of the log; other bits are kept and have no effect.
enum : DWORD
{
    NEP_LOG_CRLF = 0x8,         // end each line with CR LF
    NEP_LOG_FILE = 0x80000,     // write lines to the day's file
};

// The process-wide daily log: "<exe folder>\<name>YYYYMMDD.log", one line per
// call, the file opened and closed for each line. Safe from any thread and at
// any time: the lock lives for the whole process, so logging before
// NepLogInit or after NepLogClose is harmless. Never log keys, passwords or
// lobby plaintext.
void NepLogInit(const char* name, DWORD flags);
void NepLogClose();
void NepLog(const char* format, ...)
#ifdef __GNUC__
    __attribute__((format(gnu_printf, 1, 2)))
#endif
    ;
// Builds the line and appends it to the day's file; call under the log's lock
// (NepLog does).
void NepLogWrite(const char* text);

// Test seam: the local time of a line (localtime of now unless replaced; null
// restores it).
typedef void (*NepLogClockFn)(struct tm& now);
void NepLogSetClock(NepLogClockFn clock);
// Test seam: sees the text of every NepLog call, under the log's lock, whether
// or not a file is written (null removes it).
typedef void (*NepLogObserverFn)(const char* text);
void NepLogSetObserver(NepLogObserverFn observer);
