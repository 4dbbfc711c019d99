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
// Where a 32-bit PEB keeps the address of the process's GDI handle table.
const ULONG PEB_GDI_HANDLE_TABLE_OFFSET = 0x94;
const size_t GDI_HANDLE_TABLE_ENTRIES = 0x10000;
const size_t GDI_TABLE_BLOCK = 0x1000;

typedef NTSTATUS(NTAPI* QuerySystemInformationFn)(ULONG, PVOID, ULONG, PULONG);
typedef NTSTATUS(NTAPI* QueryInformationProcessFn)(HANDLE, ULONG, PVOID, ULONG, PULONG);

// One entry of the system's handle list.
struct SystemHandleEntry
{
    ULONG ownerPid;
    BYTE objectType;
    BYTE flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
};

// One entry of a GDI handle table as Wine keeps it (24 bytes; the handle's
// high word is the entry's Unique, whose low seven bits are the object's
// kind; Type is 0 while the entry is free).
#pragma pack(push, 1)
struct GdiTableEntry
{
    ULONGLONG object;
    ULONG owner;
    USHORT unique;
    BYTE type;
    BYTE flags;
    ULONGLONG userPointer;
};
#pragma pack(pop)
static_assert(sizeof(GdiTableEntry) == 24, "a GDI table entry is 24 bytes");

enum GdiKind
{
    GDI_KIND_DC = 0x01,
    GDI_KIND_REGION = 0x04,
    GDI_KIND_SURFACE = 0x05,
    GDI_KIND_BITMAP = 0x09,
    GDI_KIND_FONT = 0x0a,
    GDI_KIND_BRUSH = 0x10,
    GDI_KIND_PEN = 0x30,
    GDI_KIND_EXTPEN = 0x50,
    GDI_KIND_MEMORY_DC = 0x41,
    GDI_KIND_ENHANCED_METAFILE_DC = 0x21,
};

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
    EnumChildWindows(window, EachDescendant, param);
    return TRUE;
}

bool ReadTableAddress(HANDLE process, ULONG_PTR& table)
{
    QueryInformationProcessFn query = NtdllFunction<QueryInformationProcessFn>("NtQueryInformationProcess");
    PROCESS_BASIC_INFORMATION basic = {};
    ULONG length = 0;
    if (!query || query(process, PROCESS_BASIC_INFORMATION_CLASS, &basic, sizeof(basic), &length) != 0 ||
        !basic.PebBaseAddress)
        return false;
    DWORD address = 0;
    SIZE_T read = 0;
    if (!ReadProcessMemory(process, reinterpret_cast<BYTE*>(basic.PebBaseAddress) + PEB_GDI_HANDLE_TABLE_OFFSET,
                           &address, sizeof(address), &read) ||
        read != sizeof(address) || !address)
        return false;
    table = address;
    return true;
}

bool NeverUsed(const GdiTableEntry* entries, size_t count)
{
    const BYTE* bytes = reinterpret_cast<const BYTE*>(entries);
    for (size_t i = 0; i < count * sizeof(GdiTableEntry); ++i)
        if (bytes[i])
            return false;
    return true;
}

// The table is used from its start on: it is read a block at a time up to
// the first block that no object ever had (a remote read stops the process
// while it lasts, and the table is 1.5 MB). The entries past it stay zero.
bool ReadTable(HANDLE process, std::vector<GdiTableEntry>& entries)
{
    ULONG_PTR table = 0;
    if (!ReadTableAddress(process, table))
        return false;
    entries.assign(GDI_HANDLE_TABLE_ENTRIES, GdiTableEntry());
    for (size_t first = 0; first < entries.size(); first += GDI_TABLE_BLOCK)
    {
        SIZE_T read = 0;
        const SIZE_T bytes = GDI_TABLE_BLOCK * sizeof(GdiTableEntry);
        if (!ReadProcessMemory(process, reinterpret_cast<const BYTE*>(table) + first * sizeof(GdiTableEntry),
                               &entries[first], bytes, &read) ||
            read != bytes)
            return false;
        if (NeverUsed(&entries[first], GDI_TABLE_BLOCK))
            break;
    }
    return true;
}

bool EntryNames(const std::vector<GdiTableEntry>& entries, HGDIOBJ object, BYTE kind)
{
    const ULONG_PTR value = reinterpret_cast<ULONG_PTR>(object);
    const GdiTableEntry& entry = entries[LOWORD(value)];
    return entry.type != 0 && entry.unique == HIWORD(value) && (entry.unique & 0x7f) == kind;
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
    while ((status = query(SYSTEM_HANDLE_INFORMATION_CLASS, buffer.data(), static_cast<ULONG>(buffer.size()),
                           &needed)) == STATUS_INFO_LENGTH_MISMATCH_CODE &&
           buffer.size() < (64u << 20))
        buffer.resize(buffer.size() * 2);
    if (status != 0 || buffer.size() < sizeof(ULONG))
        return -1;
    const ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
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

bool CProcessUsage::GdiLayoutHolds()
{
    // Objects of our own, made and freed again, must show in our own table
    // where and as this code reads it.
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    std::vector<GdiTableEntry> entries;
    bool holds = bitmap && brush && ReadTable(GetCurrentProcess(), entries) &&
                 EntryNames(entries, bitmap, GDI_KIND_BITMAP) && EntryNames(entries, brush, GDI_KIND_BRUSH);
    const ULONG_PTR freed = reinterpret_cast<ULONG_PTR>(bitmap);
    if (bitmap)
        DeleteObject(bitmap);
    if (brush)
        DeleteObject(brush);
    holds = holds && ReadTable(GetCurrentProcess(), entries) && entries[LOWORD(freed)].type == 0;
    return holds;
}

bool CProcessUsage::ReadGdiTable(HANDLE process, GdiCounts& counts)
{
    static const bool s_layoutHolds = GdiLayoutHolds();
    std::vector<GdiTableEntry> entries;
    if (!s_layoutHolds || !ReadTable(process, entries))
        return false;
    counts.total = 0;
    for (const GdiTableEntry& entry : entries)
    {
        if (!entry.type)
            continue;
        ++counts.total;
        switch (entry.unique & 0x7f)
        {
        case GDI_KIND_DC:
        case GDI_KIND_MEMORY_DC:
        case GDI_KIND_ENHANCED_METAFILE_DC:
            ++counts.dcs;
            break;
        case GDI_KIND_BITMAP:
        case GDI_KIND_SURFACE:
            ++counts.bitmaps;
            break;
        case GDI_KIND_FONT:
            ++counts.fonts;
            break;
        case GDI_KIND_BRUSH:
            ++counts.brushes;
            break;
        case GDI_KIND_PEN:
        case GDI_KIND_EXTPEN:
            ++counts.pens;
            break;
        case GDI_KIND_REGION:
            ++counts.regions;
            break;
        default:
            break;
        }
    }
    return true;
}

CProcessUsage::Figures CProcessUsage::Measure(HANDLE process, DWORD pid)
{
    Figures figures;
    // The times first: what the counting below makes the process do (a
    // remote read stops it for a moment) is not its own work.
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
    figures.kernelHandles = figures.apiHandles > 0 ? figures.apiHandles : CountKernelHandles(pid);
    if (figures.apiGdi > 0)
        figures.gdiObjects = figures.apiGdi;
    else
    {
        GdiCounts counts;
        if (ReadGdiTable(process, counts))
        {
            figures.gdiObjects = counts.total;
            figures.gdiDcs = counts.dcs;
            figures.gdiBitmaps = counts.bitmaps;
            figures.gdiFonts = counts.fonts;
            figures.gdiBrushes = counts.brushes;
            figures.gdiPens = counts.pens;
            figures.gdiRegions = counts.regions;
        }
    }
    figures.windows = CountWindows(pid);
    PROCESS_MEMORY_COUNTERS memory = {};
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
    char line[640];
    std::snprintf(line, sizeof(line),
                  "handles=%ld gdi=%ld user=%ld kernel_handles=%ld gdi_objects=%ld gdi_dcs=%ld gdi_bitmaps=%ld "
                  "gdi_fonts=%ld gdi_brushes=%ld gdi_pens=%ld gdi_regions=%ld windows=%ld working=%llu pagefile=%llu "
                  "kernel100ns=%llu user100ns=%llu",
                  f.apiHandles, f.apiGdi, f.apiUser, f.kernelHandles, f.gdiObjects, f.gdiDcs, f.gdiBitmaps, f.gdiFonts,
                  f.gdiBrushes, f.gdiPens, f.gdiRegions, f.windows, f.workingSet, f.pagefile, f.kernel100ns,
                  f.user100ns);
    return line;
}
