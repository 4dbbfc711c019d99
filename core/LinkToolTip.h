#pragma once
#include <WinTypes.h>

// The library's one tooltip window, which mark-up links show their texts in:
// one tool at a time, held by one object (by its id).
class CLinkToolTip
{
public:
    // A topmost tooltip window owned by owner.
    BOOL Create(HWND owner);
    // Replaces whatever tool there is by text over rect (client coordinates of window).
    void SetTool(LPCSTR text, HWND window, const RECT& rect, int ownerId);
    void RemoveTool();

    HWND GetHwnd() const { return m_hTip; }
    HWND GetToolWindow() const { return m_hToolWindow; }
    int GetOwnerId() const { return m_nOwnerId; }

private:
    void DeleteTool();

    HWND m_hTip = nullptr;
    HWND m_hToolWindow = nullptr;
    int m_nOwnerId = 0;
};
