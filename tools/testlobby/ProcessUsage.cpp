/*
 * Gathers the resource figures of one process from outside it and words them as a single text
 * line. Measure takes an open handle and a pid: the handle feeds the documented counters, the
 * memory query and the PEB lookup, while the pid selects the process's entries in system-wide
 * lists of handles and windows. The two ntdll queries are looked up at run time, and a missing
 * export yields -1 or 0 instead of a failed start. No state is kept between calls, so each Measure
 * is a fresh snapshot that Format can print later.
 */
#include "ProcessUsage.h"

#include <psapi.h>
#include <winternl.h>

#include <cstdio>
#include <vector>

namespace
{
const ULONG SYSTEM_HANDLE_INFORMATION_CLASS = 16;
const NTSTATUS STATUS_INFO_LENGTH_MISMATCH_CODE = static_cast<NTSTATUS>(0xC0000004);
const ULONG PROCESS_BASIC_INFORMATION_CLASS = 0;

typedef NTSTATUS(NTAPI* QuerySystemInformationFn)(ULONG, PVOID, ULONG, PULONG);
typedef NTSTATUS(NTAPI* QueryInformationProcessFn)(HANDLE, ULONG, PVOID, ULONG, PULONG);

// One entry of the system's handle list.
struct SystemHandleEntry
{
    // Only ownerPid is read, but the other fields fix the stride of the array: 16 bytes per entry
    // in a 32-bit build, 24 in a 64-bit one. Dropping or reordering any would misread each entry
    // after the first.
    ULONG ownerPid;
    BYTE objectType;
    BYTE flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
};

// Null when ntdll lacks the export, so callers test it first. Nothing checks FN against the real
// signature.
template <class FN>
FN NtdllFunction(const char* name)
{
    return reinterpret_cast<FN>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), name)));
}

struct WindowCount
{
    DWORD pid;
    long count;
};

// Ownership is tested per window, since a child may belong to another process than its parent.
void CountIfOwned(HWND window, WindowCount& count)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == count.pid)
        ++count.count;
}

BOOL CALLBACK EachDescendant(HWND window, LPARAM param)
{
    CountIfOwned(window, *reinterpret_cast<WindowCount*>(param));
    return TRUE;
}

BOOL CALLBACK EachTopLevel(HWND window, LPARAM param)
{
    CountIfOwned(window, *reinterpret_cast<WindowCount*>(param));
    // EnumChildWindows already reaches grandchildren and deeper, so EachDescendant must not
    // enumerate again or windows would count twice.
    EnumChildWindows(window, EachDescendant, param);
    return TRUE;
}

ULONG_PTR PebAddress(HANDLE process)
{
    QueryInformationProcessFn query = NtdllFunction<QueryInformationProcessFn>("NtQueryInformationProcess");
    PROCESS_BASIC_INFORMATION basic = {};
    ULONG length = 0;
    if (!query || query(process, PROCESS_BASIC_INFORMATION_CLASS, &basic, sizeof(basic), &length) != 0)
        return 0;
    return reinterpret_cast<ULONG_PTR>(basic.PebBaseAddress);
}
}

long CProcessUsage::CountKernelHandles(DWORD pid)
{
    QuerySystemInformationFn query = NtdllFunction<QuerySystemInformationFn>("NtQuerySystemInformation");
    if (!query)
        return -1;
    std::vector<BYTE> buffer(256 * 1024);
    ULONG needed = 0;
    NTSTATUS status;
    // Doubles from 256 KB up to 64 MB, at most eight times. If even 64 MB is too small, the
    // mismatch status remains and the result is -1.
    while ((status = query(SYSTEM_HANDLE_INFORMATION_CLASS, buffer.data(), static_cast<ULONG>(buffer.size()),
                           &needed)) == STATUS_INFO_LENGTH_MISMATCH_CODE &&
           buffer.size() < (64u << 20))
        buffer.resize(buffer.size() * 2);
    if (status != 0 || buffer.size() < sizeof(ULONG))
        return -1;
    const ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
    // Entries start at pointer alignment, after the count and any padding, hence sizeof(ULONG_PTR)
    // here and below.
    const size_t room = (buffer.size() - sizeof(ULONG_PTR)) / sizeof(SystemHandleEntry);
    if (count > room)
        return -1;
    const SystemHandleEntry* entries = reinterpret_cast<const SystemHandleEntry*>(buffer.data() + sizeof(ULONG_PTR));
    long owned = 0;
    for (ULONG i = 0; i < count; ++i)
        owned += entries[i].ownerPid == pid ? 1 : 0;
    return owned;
}

long CProcessUsage::CountWindows(DWORD pid)
{
    WindowCount count = {pid, 0};
    EnumWindows(EachTopLevel, reinterpret_cast<LPARAM>(&count));
    // Message-only windows are not top-level windows: they hang below HWND_MESSAGE.
    for (HWND window = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); window;
         window = FindWindowExA(HWND_MESSAGE, window, nullptr, nullptr))
        EachTopLevel(window, reinterpret_cast<LPARAM>(&count));
    return count.count;
}

CProcessUsage::Figures CProcessUsage::Measure(HANDLE process, DWORD pid)
{
    Figures figures;
    // The times first: the counting below is the lobby's work, not the process's.
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(process, &created, &exited, &kernel, &user))
    {
        figures.kernel100ns = (static_cast<ULONGLONG>(kernel.dwHighDateTime) << 32) | kernel.dwLowDateTime;
        figures.user100ns = (static_cast<ULONGLONG>(user.dwHighDateTime) << 32) | user.dwLowDateTime;
    }
    DWORD handles = 0;
    if (GetProcessHandleCount(process, &handles))
        figures.apiHandles = static_cast<long>(handles);
    figures.apiGdi = static_cast<long>(GetGuiResources(process, GR_GDIOBJECTS));
    figures.apiUser = static_cast<long>(GetGuiResources(process, GR_USEROBJECTS));
    // The list is walked only if the counter failed or gave 0; a counter of 120 makes both figures
    // 120.
    figures.kernelHandles = figures.apiHandles > 0 ? figures.apiHandles : CountKernelHandles(pid);
    figures.peb = PebAddress(process);
    figures.windows = CountWindows(pid);
    PROCESS_MEMORY_COUNTERS memory = {};
    // The call needs the structure's size filled in beforehand.
    memory.cb = sizeof(memory);
    if (GetProcessMemoryInfo(process, &memory, sizeof(memory)))
    {
        figures.workingSet = memory.WorkingSetSize;
        figures.pagefile = memory.PagefileUsage;
    }
    return figures;
}

std::string CProcessUsage::Format(const Figures& f)
{
    // Ten numbers of at most 20 characters plus their labels fit well within 640.
    char line[640];
    std::snprintf(line, sizeof(line),
                  "handles=%ld gdi=%ld user=%ld kernel_handles=%ld windows=%ld working=%llu pagefile=%llu "
                  "kernel100ns=%llu user100ns=%llu peb=%lu",
                  f.apiHandles, f.apiGdi, f.apiUser, f.kernelHandles, f.windows, f.workingSet, f.pagefile,
                  f.kernel100ns, f.user100ns, static_cast<unsigned long>(f.peb));
    return line;
}
