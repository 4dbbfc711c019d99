#pragma once
#include <windows.h>

#include <string>

// What another process holds, read from outside it: its kernel handles, its
// windows and its memory. The system's own counters (GetProcessHandleCount,
// GetGuiResources) are read as they are; where they answer 0 for a process
// that certainly holds objects (as Wine's do), the same things are counted in
// the places the system keeps them:
// - kernel handles: the system's handle list (NtQuerySystemInformation,
//   SystemHandleInformation), the entries owned by the process;
// - USER objects: its windows (top-level, their descendants and message-only
//   windows), the one kind of USER object another process can see.
// GDI objects live in the process's own GDI handle table, which its PEB
// names; the address of the PEB is given so that a test can read the table
// through the host's view of the process's memory. Reading it from here
// (ReadProcessMemory) goes through Wine's server, which stops the process
// with ptrace for it and was seen to stall every process of the prefix.
// Memory is GetProcessMemoryInfo's (under Wine the pagefile figure is the
// process's resident anonymous memory and swap; its private figure is 0).
class CProcessUsage
{
public:
    // A figure that could not be read is -1.
    struct Figures
    {
        long apiHandles = 0;        // GetProcessHandleCount
        long apiGdi = 0;            // GetGuiResources(GR_GDIOBJECTS)
        long apiUser = 0;           // GetGuiResources(GR_USEROBJECTS)
        long kernelHandles = -1;
        long windows = -1;
        ULONGLONG workingSet = 0;
        ULONGLONG pagefile = 0;
        ULONGLONG kernel100ns = 0;
        ULONGLONG user100ns = 0;
        ULONG_PTR peb = 0;          // the process environment block
    };

    // process needs PROCESS_QUERY_INFORMATION and PROCESS_VM_READ.
    static Figures Measure(HANDLE process, DWORD pid);
    // The figures as the lobby's "usage" line words ("key=value ...").
    static std::string Format(const Figures& figures);

    static long CountKernelHandles(DWORD pid);
    static long CountWindows(DWORD pid);
};
