/*
 * Runs MFC dialogs, a menu, an image list and a tooltip against real windows and compares what the
 * classes report with what Win32 did. The modal test drives itself: OnInitDialog posts a private
 * message, PreTranslateMessage catches it inside the modal loop, edits the controls and clicks OK,
 * and the data exchange carries the edits back into the members that the test reads after DoModal.
 * The modeless dialog has no loop of its own, so its test sends the Cancel command directly.
 */
#include <afxwin.h>

#include "MfcTestResource.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const UINT WM_TEST_POKE = WM_APP + 20;

// Fills its controls, records what the modal loop showed it, and closes
// itself through the same command a click on OK would send.
class CTestDialog : public CDialog
{
public:
    CTestDialog() : CDialog(IDD_TEST_DIALOG) {}

    // These start values go into the controls on the first exchange. The poke later changes both,
    // so the test's final checks cannot pass on values that were simply left alone.
    CString m_strName = "初始";
    int m_nChecked = 1;
    CComboBox m_combo;
    bool m_bPoked = false;
    CString m_strCaption;
    int m_nComboCount = -1;

    BOOL OnInitDialog() override
    {
        // The base call runs DoDataExchange, which attaches m_combo. It has to come first, because
        // AddString needs the combo's window.
        CDialog::OnInitDialog();
        m_combo.AddString("甲");
        m_combo.AddString("乙");
        m_nComboCount = m_combo.GetCount();
        GetWindowText(m_strCaption);
        // Posted rather than sent: a sent message would go straight to the window procedure and
        // bypass PreTranslateMessage.
        PostMessage(WM_TEST_POKE);
        return TRUE;
    }

    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_TEST_POKE)
        {
            // The controls are changed through raw handles, so the new values reach m_strName and
            // m_nChecked only when OK saves the data.
            m_bPoked = true;
            ::SetWindowTextA(::GetDlgItem(m_hWnd, IDC_TEST_EDIT), "改了");
            ::SendMessageA(::GetDlgItem(m_hWnd, IDC_TEST_CHECK), BM_SETCHECK, BST_UNCHECKED, 0);
            ::SendMessageA(::GetDlgItem(m_hWnd, IDOK), BM_CLICK, 0, 0);
            return TRUE;
        }
        return CDialog::PreTranslateMessage(pMsg);
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, IDC_TEST_COMBO, m_combo);
        DDX_Text(pDX, IDC_TEST_EDIT, m_strName);
        DDX_Check(pDX, IDC_TEST_CHECK, m_nChecked);
    }
};

TEST(Dialog, ModalFromADialogExTemplateWithDataExchange)
{
    CTestDialog dialog;
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_TRUE(dialog.m_bPoked) << "PreTranslateMessage ran inside the modal loop";
    EXPECT_STREQ("测试对话框", dialog.m_strCaption) << "the caption in code page 936";
    EXPECT_EQ(2, dialog.m_nComboCount) << "DDX_Control attached the combo box";
    EXPECT_STREQ("改了", dialog.m_strName) << "OnOK saved the edit's text";
    EXPECT_EQ(0, dialog.m_nChecked);
    EXPECT_EQ(nullptr, dialog.m_hWnd);
    EXPECT_EQ(nullptr, dialog.m_combo.m_hWnd) << "the control's object let go with its window";
}

class CModelessDialog : public CDialog
{
public:
    bool m_bInit = false;
    BOOL OnInitDialog() override
    {
        m_bInit = true;
        return CDialog::OnInitDialog();
    }
};

TEST(Dialog, ModelessLivesUntilDestroyed)
{
    CModelessDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_TEST_DIALOG));
    EXPECT_TRUE(dialog.m_bInit);
    EXPECT_TRUE(::IsWindow(dialog.m_hWnd));
    // Built like a real click: the button's id in the low word, the notification code in the high
    // word and its handle in lParam.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, IDCANCEL)));
    EXPECT_EQ(nullptr, dialog.m_hWnd) << "Cancel ends a modeless dialog by destroying it";
}

TEST(Menu, FromResourceWithSubmenu)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_TEST_MENU));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(nullptr, popup);
    EXPECT_EQ(2u, popup->GetMenuItemCount());
    EXPECT_EQ(static_cast<UINT>(ID_TEST_SECOND), popup->GetMenuItemID(1));
    CString text;
    popup->GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_STREQ("第一", text);
    popup->CheckMenuItem(ID_TEST_FIRST, MF_CHECKED | MF_BYCOMMAND);
    EXPECT_TRUE(popup->GetMenuState(ID_TEST_FIRST, MF_BYCOMMAND) & MF_CHECKED);
}

TEST(ImageList, MaskedBitmapsAndIcons)
{
    CImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 2));
    CClientDC screen(nullptr);
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 16, 16));
    // Pixels of this colour become the transparent part of the mask. Add returns the new image's
    // index, so the first image gets 0 and the icon below gets 1.
    EXPECT_EQ(0, list.Add(&bitmap, RGB(0, 128, 128)));
    HICON icon = list.ExtractIcon(0);
    ASSERT_NE(nullptr, icon);
    EXPECT_EQ(1, list.Add(icon));
    // The extracted icon belongs to the caller, and the list holds its own copy of the image, so
    // the count is still 2 afterwards.
    DestroyIcon(icon);
    EXPECT_EQ(2, list.GetImageCount());
}

TEST(ToolTip, ToolsForWindowsAndRectangles)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    CButton button;
    ASSERT_TRUE(button.Create("b", WS_VISIBLE, CRect(0, 0, 20, 20), &owner, 5));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&owner));
    EXPECT_TRUE(tip.AddTool(&button, "按钮"));
    RECT area = {30, 30, 60, 60};
    EXPECT_TRUE(tip.AddTool(&owner, "区域", &area, 7));
    EXPECT_EQ(2, tip.GetToolCount());
    // Removes the tool that stands for the button's window; the rectangle registered on the owner
    // under id 7 stays.
    tip.DelTool(&button);
    EXPECT_EQ(1, tip.GetToolCount());
    tip.DestroyWindow();
    owner.DestroyWindow();
}
}
