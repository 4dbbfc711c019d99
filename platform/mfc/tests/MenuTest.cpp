/*
 * Tests how menu handles map to CMenu objects and how owner-draw messages sent to a window find
 * the menu that holds the item. Recording menus log their measure and draw calls, and the fixture
 * nests them as bar, popup, nested menu. A parent menu destroys its submenus, so the tests detach
 * the child objects before the parent goes. Routing is tried both through the window's menu bar
 * and through a popup being tracked with no bar set.
 */
#include <afxwin.h>

#include "MfcTestResource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const UINT ID_DRAWN = 700;
const UINT ID_NOWHERE = 799;

// A menu that records what it is asked to draw and measure.
class CRecordingMenu : public CMenu
{
public:
    std::vector<std::string> m_calls;

    void DrawItem(LPDRAWITEMSTRUCT drawItem) override
    {
        m_calls.push_back("draw " + std::to_string(drawItem->itemID));
    }
    void MeasureItem(LPMEASUREITEMSTRUCT measureItem) override
    {
        m_calls.push_back("measure " + std::to_string(measureItem->itemID));
        // The size is the handler's answer: Windows lays out the popup from these two fields.
        measureItem->itemWidth = 40;
        measureItem->itemHeight = 20;
    }
};

TEST(Menu, HandleMapBindsMenusToTheirObjects)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // Creating the menu through the object enters it in the permanent map, so both lookups return
    // that very object. The menu made below with the raw API has no such entry and gets a
    // temporary object instead.
    EXPECT_EQ(&menu, CMenu::FromHandlePermanent(menu.m_hMenu));
    EXPECT_EQ(&menu, CMenu::FromHandle(menu.m_hMenu));
    EXPECT_TRUE(menu.IsKindOf(RUNTIME_CLASS(CMenu)));

    HMENU foreign = ::CreatePopupMenu();
    CMenu* temporary = CMenu::FromHandle(foreign);
    ASSERT_NE(nullptr, temporary);
    EXPECT_EQ(temporary, CMenu::FromHandle(foreign)) << "one temporary object per handle";
    EXPECT_EQ(nullptr, CMenu::FromHandlePermanent(foreign));
    CMenu::DeleteTempMap();
    EXPECT_TRUE(::IsMenu(foreign)) << "a temporary object never destroys its menu";

    // Detach takes the handle out of the map and hands the menu to the test, which must then
    // destroy it itself, as it does with the foreign one.
    HMENU detached = menu.Detach();
    EXPECT_EQ(nullptr, CMenu::FromHandlePermanent(detached));
    EXPECT_EQ(nullptr, CMenu::FromHandle(nullptr));
    ::DestroyMenu(detached);
    ::DestroyMenu(foreign);
    CMenu::DeleteTempMap();
}

TEST(Menu, SubMenuIsTheObjectBoundToIt)
{
    CMenu parent, bound;
    ASSERT_TRUE(parent.CreateMenu());
    ASSERT_TRUE(bound.CreatePopupMenu());
    HMENU unbound = ::CreatePopupMenu();
    // With MF_POPUP the id argument carries the submenu's handle.
    ASSERT_TRUE(parent.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(bound.m_hMenu), "bound"));
    ASSERT_TRUE(parent.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(unbound), "unbound"));
    ASSERT_TRUE(parent.AppendMenu(MF_STRING, ID_DRAWN, "item"));

    EXPECT_EQ(&bound, parent.GetSubMenu(0));
    CMenu* temporary = parent.GetSubMenu(1);
    ASSERT_NE(nullptr, temporary);
    EXPECT_EQ(unbound, temporary->m_hMenu);
    EXPECT_EQ(nullptr, CMenu::FromHandlePermanent(unbound));
    EXPECT_EQ(nullptr, parent.GetSubMenu(2)) << "a plain item opens no submenu";
    CMenu::DeleteTempMap();
    bound.Detach();     // the parent destroys its submenus
}

TEST(Menu, LoadMenuFindsTheResourceModule)
{
    LPCSTR name = MAKEINTRESOURCEA(IDR_TEST_MENU);
    EXPECT_EQ(::GetModuleHandleA(nullptr), AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_MENU)));
    EXPECT_EQ(AfxGetResourceHandle(), AfxFindResourceHandle(MAKEINTRESOURCEA(999), reinterpret_cast<LPCSTR>(RT_MENU)))
        << "the resource module when none holds it";
    CMenu menu;
    // A failed load leaves the object without a handle, so the same object can be used for the
    // successful load that follows.
    EXPECT_FALSE(menu.LoadMenu(999));
    EXPECT_EQ(nullptr, menu.m_hMenu);
    ASSERT_TRUE(menu.LoadMenu(IDR_TEST_MENU));
    EXPECT_EQ(&menu, CMenu::FromHandlePermanent(menu.m_hMenu));
}

class MenuRouting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, "menu owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr));
        ASSERT_TRUE(m_bar.CreateMenu());
        ASSERT_TRUE(m_popup.CreatePopupMenu());
        ASSERT_TRUE(m_nested.CreatePopupMenu());
        ASSERT_TRUE(m_nested.AppendMenu(MF_OWNERDRAW, ID_DRAWN, reinterpret_cast<LPCSTR>(1)));
        // An item that opens a submenu is identified by that submenu's handle, not by a command
        // id; the routing test measures it under that value.
        ASSERT_TRUE(m_popup.AppendMenu(MF_OWNERDRAW | MF_POPUP, reinterpret_cast<UINT_PTR>(m_nested.m_hMenu),
                                       reinterpret_cast<LPCSTR>(2)));
        ASSERT_TRUE(m_bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(m_popup.m_hMenu), "popup"));
    }
    // The bar is taken off the window first, because destroying a window also destroys the menu
    // attached to it, and m_bar still owns this one. The two submenus are detached since m_bar's
    // destructor destroys them along with the bar.
    void TearDown() override
    {
        ::SetMenu(m_owner.m_hWnd, nullptr);
        m_owner.DestroyWindow();
        m_nested.Detach();
        m_popup.Detach();
        CMenu::DeleteTempMap();
    }

    // Sends what Windows sends for a menu item: control id and wParam are 0, so the receiver has
    // only itemID to search its menus by.
    LRESULT Measure(UINT itemID)
    {
        MEASUREITEMSTRUCT measure = {ODT_MENU, 0, itemID, 0, 0, 0};
        return m_owner.SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
    }

    CWnd m_owner;
    CMenu m_bar;
    CRecordingMenu m_popup;
    CRecordingMenu m_nested;
};

TEST_F(MenuRouting, OwnerDrawnItemsReachTheMenuThatHoldsThem)
{
    ASSERT_TRUE(::SetMenu(m_owner.m_hWnd, m_bar.m_hMenu));
    EXPECT_EQ(TRUE, Measure(ID_DRAWN));
    EXPECT_EQ(TRUE, Measure(static_cast<UINT>(reinterpret_cast<UINT_PTR>(m_nested.m_hMenu))));
    // The result is not checked here; the comparisons at the end show that an id held by neither
    // menu adds no call to either log.
    Measure(ID_NOWHERE);

    DRAWITEMSTRUCT draw = {};
    draw.CtlType = ODT_MENU;
    draw.itemID = ID_DRAWN;
    // For menu items this field holds the menu's handle instead of a window's, so drawing needs no
    // search by id. The second message names a menu without a CMenu object and must not reach the
    // recording menus.
    draw.hwndItem = reinterpret_cast<HWND>(m_nested.m_hMenu);
    EXPECT_EQ(TRUE, m_owner.SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw)));
    draw.hwndItem = reinterpret_cast<HWND>(::CreatePopupMenu());
    m_owner.SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
    ::DestroyMenu(reinterpret_cast<HMENU>(draw.hwndItem));

    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<std::string>{"measure " + std::to_string(ID_DRAWN), "draw " + std::to_string(ID_DRAWN)}),
              m_nested.m_calls);
    EXPECT_EQ(1u, m_popup.m_calls.size()) << "the submenu item is measured by the menu holding it";
}

TEST_F(MenuRouting, TrackedPopupIsMeasuredFromTheTrackingState)
{
    // No menu bar: only the tracked popup leads to the items. Escape ends
    // the tracking once the popup is shown.
    ::PostMessageA(m_owner.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    // This call runs its own message loop and returns only when the popup closes, which is why
    // Escape has to be in the queue beforehand.
    m_nested.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, 10, 10, &m_owner);
    ASSERT_FALSE(m_nested.m_calls.empty());
    // Windows has to know an item's size before it can show the popup, so measuring comes before
    // any drawing.
    EXPECT_EQ("measure " + std::to_string(ID_DRAWN), m_nested.m_calls[0]);
    EXPECT_EQ(nullptr, AfxGetTrackingMenu(m_owner.m_hWnd)) << "only while tracking";
}
}
