/*
 * Wraps menu handles and keeps two maps per thread from handle to object: permanent entries for
 * menus bound by Attach, and temporary ones that FromHandle makes for other handles. A bound menu
 * destroys its handle with itself; a temporary one does not and lives until DeleteTempMap. The
 * thread state also records which popup is being shown for which window, for AfxGetTrackingMenu to
 * report.
 */
#include "Menu.h"
#include "ThreadLocal.h"

#include "WinApp.h"
#include "Wnd.h"

#include <unordered_map>

IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace
{
struct MenuThreadState
{
    std::unordered_map<HMENU, CMenu*> permanent;
    std::unordered_map<HMENU, CMenu*> temporary;
    HWND trackingWindow = nullptr;
    HMENU trackingMenu = nullptr;
};
MenuThreadState& ThreadMenus()
{
    static CThreadLocal<MenuThreadState> state;
    return *state.GetData();
}
}

CMenu::~CMenu()
{
    if (!m_bTemporary)
        DestroyMenu();
}

CMenu* CMenu::FromHandlePermanent(HMENU menu)
{
    auto it = ThreadMenus().permanent.find(menu);
    return it == ThreadMenus().permanent.end() ? nullptr : it->second;
}

CMenu* CMenu::FromHandle(HMENU menu)
{
    if (!menu)
        return nullptr;
    if (CMenu* bound = FromHandlePermanent(menu))
        return bound;
    CMenu*& temporary = ThreadMenus().temporary[menu];
    if (!temporary)
    {
        temporary = new CMenu;
        temporary->m_hMenu = menu;
        temporary->m_bTemporary = true;
    }
    return temporary;
}

void CMenu::DeleteTempMap()
{
    for (auto& entry : ThreadMenus().temporary)
    {
        // The destructor of a temporary skips DestroyMenu, so deleting it does not touch the maps
        // during this walk.
        entry.second->m_hMenu = nullptr;
        delete entry.second;
    }
    ThreadMenus().temporary.clear();
}

BOOL CMenu::Attach(HMENU menu)
{
    if (!menu || m_hMenu)
        return FALSE;
    m_hMenu = menu;
    ThreadMenus().permanent[menu] = this;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    if (menu)
    {
        auto it = ThreadMenus().permanent.find(menu);
        // Another object attaching the same handle later replaces the entry, so it is erased only
        // while it is still ours.
        if (it != ThreadMenus().permanent.end() && it->second == this)
            ThreadMenus().permanent.erase(it);
    }
    m_hMenu = nullptr;
    return menu;
}

BOOL CMenu::LoadMenu(LPCSTR name)
{
    HINSTANCE module = AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_MENU));
    HMENU menu = ::LoadMenuA(module, name);
    // Attach refuses when this object already holds a menu. The one just loaded then has no owner
    // and is destroyed.
    if (Attach(menu))
        return TRUE;
    if (menu)
        ::DestroyMenu(menu);
    return FALSE;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    // Detaching first removes the map entry, so a reused handle value cannot lead to this object.
    return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    // The first call measures without the terminator: "Open" gives 4, so 5 bytes are requested and
    // ReleaseBuffer trims them to 4.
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
    return FromHandle(::GetSubMenu(m_hMenu, position));
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* window, const RECT* rect)
{
    // Measuring starts from the tracked popup while it is shown.
    HWND oldWindow = ThreadMenus().trackingWindow;
    // Tracking runs a message loop in which another popup may be shown, so the old values are
    // saved and put back instead of being cleared.
    HMENU oldMenu = ThreadMenus().trackingMenu;
    ThreadMenus().trackingWindow = window ? window->m_hWnd : nullptr;
    ThreadMenus().trackingMenu = m_hMenu;
    BOOL result = ::TrackPopupMenu(m_hMenu, flags, x, y, 0, ThreadMenus().trackingWindow, rect);
    ThreadMenus().trackingWindow = oldWindow;
    ThreadMenus().trackingMenu = oldMenu;
    return result;
}

void CMenu::DrawItem(LPDRAWITEMSTRUCT)
{
}

void CMenu::MeasureItem(LPMEASUREITEMSTRUCT)
{
}

HMENU AfxGetTrackingMenu(HWND window)
{
    // The null check matters because trackingWindow is also null when nothing is being shown.
    return window && ThreadMenus().trackingWindow == window ? ThreadMenus().trackingMenu : nullptr;
}

// Searches depth-first for the menu that directly contains the item with this id. Only a menu
// bound to a CMenu is returned: a match in one known by a temporary wrapper gives null, and an
// outer level of the search then goes on with its next item.
CMenu* AfxFindPopupMenuFromID(CMenu* menu, UINT_PTR id)
{
    int count = ::GetMenuItemCount(menu->m_hMenu);
    for (int position = 0; position < count; ++position)
    {
        if (CMenu* popup = menu->GetSubMenu(position))
        {
            // An owner-drawn submenu item carries its submenu's handle as id.
            if (reinterpret_cast<UINT_PTR>(popup->m_hMenu) == id)
                return CMenu::FromHandlePermanent(menu->m_hMenu);
            if (CMenu* found = AfxFindPopupMenuFromID(popup, id))
                return found;
        }
        else if (static_cast<UINT_PTR>(menu->GetMenuItemID(position)) == id)
        {
            return CMenu::FromHandlePermanent(menu->m_hMenu);
        }
    }
    return nullptr;
}
