#include "TestDesktop.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <vector>

// The Windows test programs' entry. Their windows live on a desktop of their
// own, and the process ends with no thread but its main one.
//
// When a process ends, whatever threads still run are killed all at once, and
// Wine can deliver a second signal to a thread it is tearing down, which kills
// the whole process with a segmentation fault after every test has passed.
// GoogleTest keeps a thread for every thread that reported a result, waiting
// for that thread to end. Those of ended threads finish by themselves and are
// waited for; the main thread's own, which would wait for ever, and whatever
// a test left running are ended one at a time, each waited for.
namespace
{
const DWORD SETTLE_MS = 3000;
const DWORD POLL_MS = 5;
const DWORD THREAD_END_WAIT_MS = 5000;

std::vector<DWORD> OtherThreads()
{
    std::vector<DWORD> threads;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return threads;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    {
        if (entry.th32OwnerProcessID == GetCurrentProcessId() && entry.th32ThreadID != GetCurrentThreadId())
            threads.push_back(entry.th32ThreadID);
    }
    CloseHandle(snapshot);
    return threads;
}

// Has GoogleTest start its watcher of the main thread now, and gives its id.
DWORD StartMainThreadWatcher()
{
    const std::vector<DWORD> before = OtherThreads();
    {
        ::testing::TestPartResultArray results;
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    }
    for (DWORD id : OtherThreads())
    {
        if (std::find(before.begin(), before.end(), id) == before.end())
            return id;
    }
    return 0;
}

void WaitForThreadsOtherThan(DWORD watcher)
{
    const DWORD start = GetTickCount();
    for (;;)
    {
        std::vector<DWORD> threads = OtherThreads();
        threads.erase(std::remove(threads.begin(), threads.end(), watcher), threads.end());
        if (threads.empty() || GetTickCount() - start >= SETTLE_MS)
            return;
        Sleep(POLL_MS);
    }
}

void EndThread(DWORD id, DWORD watcher)
{
    HANDLE thread = OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (!thread)
        return;
    if (id != watcher)
        std::fprintf(stderr, "test main: ending thread %lu, which was left running\n", id);
    if (TerminateThread(thread, 0) && WaitForSingleObject(thread, THREAD_END_WAIT_MS) != WAIT_OBJECT_0)
        std::fprintf(stderr, "test main: thread %lu did not end\n", id);
    CloseHandle(thread);
}

void EndOtherThreads(DWORD watcher)
{
    WaitForThreadsOtherThan(watcher);
    for (DWORD id : OtherThreads())
        EndThread(id, watcher);
}
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!CTestDesktop::Enter())
        return 1;
    const DWORD watcher = StartMainThreadWatcher();
    int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    EndOtherThreads(watcher);
    CTestDesktop::Leave();
    return result;
}
