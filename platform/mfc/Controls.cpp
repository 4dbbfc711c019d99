/*
 * Wraps messages to the combo box, button and tooltip controls of Windows in methods. The tooltip
 * methods all describe a tool through MakeToolInfo, so that an update or removal names it by the
 * same window and id as when it was added. A button's WM_DRAWITEM comes back to it through
 * OnChildNotify and ends in DrawItem.
 */
#include "Controls.h"

void CComboBox::GetLBText(int index, CString& text) const
{
    // CB_GETLBTEXT takes no buffer size, so the length must be asked for first. A bad index gives
    // CB_ERR, which is negative, and the text comes back empty.
    int length = static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
    if (length < 0)
    {
        text.Empty();
        return;
    }
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.GetBufferSetLength(length)));
    text.ReleaseBuffer(length);
}

// Draws nothing here, yet OnChildNotify still reports the message as handled.
void CButton::DrawItem(LPDRAWITEMSTRUCT)
{
}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    return TRUE;
}

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    // Kept because MakeToolInfo names this window as the owner of whole-window tools.
    m_hParent = parent ? parent->m_hWnd : nullptr;
    return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | style, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hParent, nullptr);
}

// A tool is a whole window (tool id 0) or a rectangle of a window.
TOOLINFOA CToolTipCtrl::MakeToolInfo(CWnd* window, UINT_PTR toolId, LPCSTR text, const RECT* rect) const
{
    TOOLINFOA info = {};
    // The size of the first version of the structure, which older common controls accept too.
    info.cbSize = TTTOOLINFOA_V1_SIZE;
    info.lpszText = const_cast<LPSTR>(text);
    if (toolId == 0)
    {
        // TTF_IDISHWND makes uId a window handle. TTF_SUBCLASS lets the tooltip watch the mouse
        // itself, so no one has to relay messages to it.
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = m_hParent ? m_hParent : ::GetParent(window->m_hWnd);
        info.uId = reinterpret_cast<UINT_PTR>(window->m_hWnd);
        return info;
    }
    info.uFlags = TTF_SUBCLASS;
    info.hwnd = window->m_hWnd;
    info.uId = toolId;
    // Without a rectangle the tool gets the client area as it is now; it does not follow a later
    // resize.
    if (rect)
        info.rect = *rect;
    else
        ::GetClientRect(window->m_hWnd, &info.rect);
    return info;
}

BOOL CToolTipCtrl::AddTool(CWnd* window, LPCSTR text, const RECT* rect, UINT_PTR toolId)
{
    if (!window)
        return FALSE;
    TOOLINFOA info = MakeToolInfo(window, toolId, text, rect);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)));
}

void CToolTipCtrl::UpdateTipText(LPCSTR text, CWnd* window, UINT_PTR toolId)
{
    if (!window)
        return;
    TOOLINFOA info = MakeToolInfo(window, toolId, text, nullptr);
    SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::DelTool(CWnd* window, UINT_PTR toolId)
{
    if (!window)
        return;
    TOOLINFOA info = MakeToolInfo(window, toolId, nullptr, nullptr);
    SendMessage(TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}
