#pragma once
#include <windows.h>

#include <string>

// What another process holds, read from outside it: its kernel handles, its
// GDI objects, its windows and its memory. The system's own counters
// (GetProcessHandleCount, GetGuiResources) are read as they are; where they
// answer 0 for a process that certainly holds objects (as Wine's do), the
// same things are counted in the places the system keeps them:
// - kernel handles: the system's handle list (NtQuerySystemInformation,
//   SystemHandleInformation), the entries owned by the process;
// - GDI objects: the in-use entries of the process's GDI handle table, which
//   its PEB names (GdiSharedHandleTable); the table's layout is first checked
//   against objects of the lobby's own, so a layout this code does not know
//   gives no figure instead of a wrong one;
// - USER objects: its windows (top-level, their descendants and message-only
//   windows), the one kind of USER object another process can see.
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
        long gdiObjects = -1;
        long gdiDcs = -1;
        long gdiBitmaps = -1;
        long gdiFonts = -1;
        long gdiBrushes = -1;
        long gdiPens = -1;
        long gdiRegions = -1;
        long windows = -1;
        ULONGLONG workingSet = 0;
        ULONGLONG pagefile = 0;
        ULONGLONG kernel100ns = 0;
        ULONGLONG user100ns = 0;
    };

    // process needs PROCESS_QUERY_INFORMATION and PROCESS_VM_READ.
    static Figures Measure(HANDLE process, DWORD pid);
    // The figures as the lobby's "usage" line words ("key=value ...").
    static std::string Format(const Figures& figures);

    static long CountKernelHandles(DWORD pid);
    static long CountWindows(DWORD pid);

private:
    struct GdiCounts
    {
        long total = -1;
        long dcs = 0, bitmaps = 0, fonts = 0, brushes = 0, pens = 0, regions = 0;
    };
    static bool ReadGdiTable(HANDLE process, GdiCounts& counts);
    static bool GdiLayoutHolds();
};
