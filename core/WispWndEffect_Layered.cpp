// The window effect's access to layered-window attributes.
#include "WispWndEffect.h"

namespace
{
// Marks a window as layered and sets its color key or alpha, looking the system function up in
// USER32 at run time through a library handle held for the object's lifetime.
typedef BOOL(WINAPI* SetLayeredWindowAttributesFn)(HWND, COLORREF, BYTE, DWORD);
}

CLayeredWindowHelperST::CLayeredWindowHelperST() : m_hUser32(LoadLibraryA("USER32.dll")) {}

CLayeredWindowHelperST::~CLayeredWindowHelperST()
{
    if (m_hUser32)
        FreeLibrary(m_hUser32);
}

void CLayeredWindowHelperST::MakeLayered(HWND window)
{
    // The bit is added to the extended styles already there. Windows refuses the attributes below
    // for a window without it.
    SetWindowLongA(window, GWL_EXSTYLE, GetWindowLongA(window, GWL_EXSTYLE) | WS_EX_LAYERED);
}

BOOL CLayeredWindowHelperST::SetAttributes(HWND window, COLORREF colorKey, BYTE alpha, DWORD flags) const
{
    if (!m_hUser32)
        return TRUE;
    const SetLayeredWindowAttributesFn setAttributes = reinterpret_cast<SetLayeredWindowAttributesFn>(
        reinterpret_cast<void*>(GetProcAddress(m_hUser32, "SetLayeredWindowAttributes")));
    return setAttributes ? setAttributes(window, colorKey, alpha, flags) : FALSE;
}

BOOL CLayeredWindowHelperST::SetOpacityPercent(HWND window, int percent) const
{
    // Clamped first so that the byte cannot wrap: 150 counts as 100 and gives 255, while 50 gives
    // 12750 / 100 = 127.
    percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    return SetAttributes(window, 0, static_cast<BYTE>(percent * 255 / 100), LWA_ALPHA);
}
