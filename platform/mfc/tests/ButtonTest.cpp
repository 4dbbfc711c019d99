/*
 * Checks what a button object sees and receives once its window exists, and what ModifyStyle
 * returns. The fixture makes a hidden parent window for each test and destroys it afterwards. The
 * derived button turns itself owner-drawn in PreSubclassWindow and records what it saw, so the
 * test can follow a paint request from the button to its parent and back into DrawItem.
 */
#include <afxwin.h>

#include <gtest/gtest.h>

namespace
{
const UINT ID_OWNER_DRAWN = 401;

class CSelfDrawnButton : public CButton
{
public:
    DWORD m_styleSeen = 0;
    int m_drawn = 0;
    UINT m_drawnId = 0;
    void PreSubclassWindow() override
    {
        // Read before the change below, or the style given at creation would already be lost.
        m_styleSeen = GetStyle();
        // The button type is one number under BS_TYPEMASK, not a set of separate bits, so the old
        // type is removed before the new one is added.
        ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW, SWP_FRAMECHANGED);
    }
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override
    {
        ++m_drawn;
        m_drawnId = drawItem->CtlID;
    }
};

class ButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "buttons", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr));
    }
    void TearDown() override { m_parent.DestroyWindow(); }
    CWnd m_parent;
};

TEST_F(ButtonTest, PreSubclassWindowSeesTheCreationStyleAndDrawItemIsReflected)
{
    CSelfDrawnButton button;
    ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, CRect(0, 0, 40, 20), &m_parent,
                              ID_OWNER_DRAWN));
    EXPECT_EQ(static_cast<DWORD>(BS_DEFPUSHBUTTON), button.m_styleSeen & BS_TYPEMASK);
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), button.GetStyle() & BS_TYPEMASK);

    // The parent is created hidden, and Windows records no invalid area for a window that is not
    // visible. Without this call UpdateWindow would find nothing to paint and DrawItem would not
    // run.
    m_parent.ShowWindow(SW_SHOW);
    button.Invalidate();
    ::UpdateWindow(button);
    EXPECT_GE(button.m_drawn, 1) << "the parent's WM_DRAWITEM comes back to the button";
    EXPECT_EQ(ID_OWNER_DRAWN, button.m_drawnId);
    button.DestroyWindow();
}

TEST_F(ButtonTest, ModifyStyleReportsWhetherAnythingChanged)
{
    CWnd child;
    ASSERT_TRUE(child.CreateEx(0, nullptr, "", WS_CHILD, 0, 0, 10, 10, m_parent, nullptr));
    // The child was made without WS_BORDER, so removing it changes nothing and the result is
    // FALSE.
    EXPECT_FALSE(child.ModifyStyle(WS_BORDER, 0));
    EXPECT_TRUE(child.ModifyStyle(0, WS_BORDER, SWP_FRAMECHANGED));
    EXPECT_EQ(static_cast<DWORD>(WS_BORDER), child.GetStyle() & WS_BORDER);
    EXPECT_TRUE(child.ModifyStyle(WS_BORDER, WS_DISABLED));
    EXPECT_EQ(static_cast<DWORD>(WS_DISABLED), child.GetStyle() & (WS_BORDER | WS_DISABLED));
    child.DestroyWindow();
}
}
