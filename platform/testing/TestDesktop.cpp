/*
 * Creates a desktop named after the process id and tick count and moves threads onto it. Enter
 * handles the calling thread and sets g_desktop; from then on the TLS callback moves each new
 * thread as it starts. Leave removes the registry value that Enter wrote under g_name.
 */
#include "TestDesktop.h"

#include <cstdio>

namespace
{
const char DESKTOP_SIZES_KEY[] = "Software\\Wine\\Explorer\\Desktops";

HDESK g_desktop;
char g_name[64];

void NTAPI OnTlsEvent(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_THREAD_ATTACH)
        CTestDesktop::OnThreadAttach();
}

// Every thread gets a handle of its own: Wine closes a thread's desktop
// handle when the thread ends.
BOOL PutThreadOnDesktop()
{
    HANDLE own = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), g_desktop, GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return FALSE;
    if (SetThreadDesktop(static_cast<HDESK>(own)))
        return TRUE;
    // No thread took the duplicate, so it is closed here.
    CloseHandle(own);
    return FALSE;
}
}

// Runs for every thread the program starts, before the thread's own code.
extern "C" __attribute__((section(".CRT$XLY"), used)) const PIMAGE_TLS_CALLBACK g_testDesktopTlsCallback = OnTlsEvent;

BOOL CTestDesktop::Enter()
{
    if (g_desktop)
        return TRUE;
    std::snprintf(g_name, sizeof(g_name), "RuvoTest-%lu-%lu", GetCurrentProcessId(), GetTickCount());
    char size[32];
    std::snprintf(size, sizeof(size), "%dx%d", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    // Written before the desktop is created, so that Wine finds the size, such as 1024x768, when
    // it makes it.
    RegSetKeyValueA(HKEY_CURRENT_USER, DESKTOP_SIZES_KEY, g_name, REG_SZ, size, static_cast<DWORD>(sizeof(size)));
    g_desktop = CreateDesktopA(g_name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (!g_desktop || !PutThreadOnDesktop())
    {
        std::fprintf(stderr, "test desktop %s: error %lu\n", g_name, GetLastError());
        // With this null, new threads stay where they start and another Enter tries again.
        g_desktop = nullptr;
        Leave();
        return FALSE;
    }
    return TRUE;
}

void CTestDesktop::Leave()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, DESKTOP_SIZES_KEY, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS)
    {
        RegDeleteValueA(key, g_name);
        RegCloseKey(key);
    }
}

void CTestDesktop::OnThreadAttach()
{
    if (g_desktop)
        PutThreadOnDesktop();
}

const char* CTestDesktop::Name()
{
    return g_name;
}
