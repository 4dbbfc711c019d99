/*
 * Shows one text at a time in a topmost tooltip window, over a rectangle of some window. Create
 * comes first and makes the control; SetTool then registers a text and remembers its window and
 * owner id, and DeleteTool uses that window to withdraw the tool again. RemoveTool also forgets
 * both.
 */
#include "LinkToolTip.h"

#include <commctrl.h>

namespace
{
const int MAX_TIP_WIDTH = 240;

TTTOOLINFOA ToolInfo(HWND window)
{
    TTTOOLINFOA info = {};
    info.cbSize = sizeof(info);
    info.hwnd = window;
    // The control finds a tool by window plus id, so with the id fixed at 0 the window alone tells
    // which tool DeleteTool takes out.
    info.uId = 0;
    return info;
}
}

static_assert(sizeof(TTTOOLINFOA) == 48, "the tool record with every field");

BOOL CLinkToolTip::Create(HWND owner)
{
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    m_hTip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                             nullptr, nullptr);
    if (!m_hTip)
        return FALSE;
    SetWindowPos(m_hTip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(m_hTip, TTM_SETMAXTIPWIDTH, 0, MAX_TIP_WIDTH);
    return TRUE;
}

void CLinkToolTip::SetTool(LPCSTR text, HWND window, const RECT& rect, int ownerId)
{
    // Must run before the members change, since DeleteTool builds its record from the old window.
    if (m_hToolWindow && (m_hToolWindow != window || m_nOwnerId != ownerId))
        DeleteTool();
    m_hToolWindow = window;
    m_nOwnerId = ownerId;
    TTTOOLINFOA info = ToolInfo(window);
    info.uFlags = TTF_SUBCLASS;
    info.rect = rect;
    info.lpszText = const_cast<LPSTR>(text);
    SendMessageA(m_hTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    SetWindowPos(m_hTip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CLinkToolTip::RemoveTool()
{
    DeleteTool();
    m_hToolWindow = nullptr;
    m_nOwnerId = 0;
}

void CLinkToolTip::DeleteTool()
{
    if (!m_hTip || !m_hToolWindow)
        return;
    TTTOOLINFOA info = ToolInfo(m_hToolWindow);
    SendMessageA(m_hTip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}
