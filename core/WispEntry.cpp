// WispUI.dll's entry point. Loading sets nothing up: the first GetWispUI
// call does, on the program's user-interface thread.
#include <WinTypes.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(instance);
    return TRUE;
}
