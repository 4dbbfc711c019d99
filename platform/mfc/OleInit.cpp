#include <afxdisp.h>

#include <cstdlib>

namespace
{
bool g_initialised = false;
DWORD g_initThread = 0;

void AfxOleTerm()
{
    // OLE may be left only on the thread that entered it; at the end of
    // WinMain that is the application's thread.
    if (g_initialised && ::GetCurrentThreadId() == g_initThread)
        ::OleUninitialize();
    g_initialised = false;
}
}

BOOL AfxOleInit()
{
    if (g_initialised)
        return TRUE;
    if (FAILED(::OleInitialize(nullptr)))
        return FALSE;
    g_initialised = true;
    g_initThread = ::GetCurrentThreadId();
    std::atexit(AfxOleTerm);
    return TRUE;
}
