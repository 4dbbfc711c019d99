#include "TestDesktop.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <cstdio>

namespace
{
const DWORD THREAD_END_WAIT_MS = 5000;

// Ends the program's other threads one at a time, each waited for until it is
// gone. GoogleTest keeps a thread that waits for the main thread to end, and
// tests may leave system threads behind (sound, COM). When the process ends it
// kills whatever still runs all at once, and Wine can then deliver a second
// signal to a thread that is half torn down, which kills the whole process
// with a segmentation fault after every test has passed.
void EndOtherThreads()
{
    const DWORD self = GetCurrentThreadId();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    {
        if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == self)
            continue;
        HANDLE thread = OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ThreadID);
        if (!thread)
            continue;
        if (TerminateThread(thread, 0) && WaitForSingleObject(thread, THREAD_END_WAIT_MS) != WAIT_OBJECT_0)
            std::fprintf(stderr, "test main: thread %lu did not end\n", entry.th32ThreadID);
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
}
}

// The Windows test programs' entry: their windows live on a desktop of their
// own, and nothing but the main thread runs when the process ends.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!CTestDesktop::Enter())
        return 1;
    int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    EndOtherThreads();
    CTestDesktop::Leave();
    return result;
}
