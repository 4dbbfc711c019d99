#include "Menu.h"

#include "Wnd.h"

BOOL CMenu::Attach(HMENU menu)
{
    if (!menu || m_hMenu)
        return FALSE;
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    for (CMenu*& sub : m_pSubMenus)
    {
        if (sub)
            sub->Detach();
        delete sub;
        sub = nullptr;
    }
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    return menu;
}

BOOL CMenu::DestroyMenu()
{
    HMENU menu = Detach();
    return menu ? ::DestroyMenu(menu) : FALSE;
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    int length = ::GetMenuStringA(m_hMenu, item, nullptr, 0, flags);
    if (length <= 0)
    {
        text.Empty();
        return 0;
    }
    ::GetMenuStringA(m_hMenu, item, text.GetBufferSetLength(length + 1), length + 1, flags);
    text.ReleaseBuffer();
    return text.GetLength();
}

CMenu* CMenu::GetSubMenu(int position) const
{
    HMENU sub = ::GetSubMenu(m_hMenu, position);
    if (!sub || position < 0 || position >= 32)
        return nullptr;
    // The submenu belongs to this menu: its object only names it.
    if (!m_pSubMenus[position])
        m_pSubMenus[position] = new CMenu;
    m_pSubMenus[position]->m_hMenu = sub;
    return m_pSubMenus[position];
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* window, const RECT* rect)
{
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, window ? window->m_hWnd : nullptr, rect);
}
