// WispUI.dll's entry point. Loading sets nothing up: the first GetWispUI
// call does, on the program's user-interface thread.
#include "HookApi_Jmp.h"

#include <WinTypes.h>

// The library's two jump patches, made at load and dropped at unload.
CHookApi_Jmp g_hookApiJmpFirst;
CHookApi_Jmp g_hookApiJmpSecond;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(instance);
    return TRUE;
}
