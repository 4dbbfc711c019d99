/*
 * Tests dialog bars inside a real frame window: how they take room from the frame's client area,
 * and how their controls exchange data with the bar and report to the frame. The fixture creates
 * the frame and a pane, which gets the space the bars leave over. Creating a bar lays out the
 * frame at once, so the tests can measure the child windows right after Create. The frame's
 * handlers record what reaches them in a shared log.
 */
#include "BarsTestResource.h"

#include <afxext.h>
#include <afxpriv.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_heard;

class CBarFrame : public CFrameWnd
{
public:
    void OnBarCommand() { g_heard.push_back("command"); }
    void OnEditClicked(NMHDR* header, LRESULT* result)
    {
        g_heard.push_back("notify " + std::to_string(header->idFrom));
        *result = 7;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBarFrame, CFrameWnd)
    ON_COMMAND(IDC_BAR_COMMAND, OnBarCommand)
    ON_NOTIFY(NM_CLICK, IDC_BAR_EDIT, OnEditClicked)
END_MESSAGE_MAP()

class CTextBar : public CDialogBar
{
public:
    CString m_strText = "桌面";

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_BAR_EDIT, m_strText); }
};

// The child's rectangle in its parent's client coordinates. A RECT is laid out as two points, so
// MapWindowPoints converts both corners in one call.
CRect ChildRect(HWND child)
{
    CRect rect;
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<LPPOINT>(&rect), 2);
    return rect;
}

class DialogBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_heard.clear();
        // Made with new and never deleted here, as an MFC frame object deletes itself when its
        // window is destroyed in TearDown.
        m_frame = new CBarFrame;
        ASSERT_TRUE(m_frame->Create(nullptr, "bars", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300)));
        // The size of 1 by 1 is only a start. The id marks the pane as the child that gets the
        // remaining room, so its later position shows what the layout did.
        ASSERT_TRUE(m_pane.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), m_frame,
                                  AFX_IDW_PANE_FIRST));
        m_frame->GetClientRect(m_client);
    }
    void TearDown() override { m_frame->DestroyWindow(); }

    CBarFrame* m_frame = nullptr;
    CWnd m_pane;
    CRect m_client;
};
}

TEST_F(DialogBarTest, ABarIsAsHighAsItsTemplateAndDocksAtOnce)
{
    CTextBar bar;
    ASSERT_TRUE(bar.Create(m_frame, IDD_TEST_BAR, CBRS_ALIGN_TOP, 77));
    EXPECT_EQ(77, bar.GetDlgCtrlID());
    EXPECT_TRUE(bar.IsVisible());
    EXPECT_GT(bar.m_sizeDefault.cy, 0);
    EXPECT_EQ(CBRS_ALIGN_TOP, bar.GetBarStyle());

    CRect rect = ChildRect(bar.m_hWnd);
    EXPECT_EQ(0, rect.top);
    EXPECT_EQ(bar.m_sizeDefault.cy, rect.Height());
    EXPECT_EQ(m_client.Width(), rect.Width()) << "stretched along its side";
    // The pane begins where the bar ends and still reaches the bottom of the client area, so the
    // bar's height was taken from the pane.
    EXPECT_EQ(bar.m_sizeDefault.cy, ChildRect(m_pane.m_hWnd).top);
    EXPECT_EQ(m_client.bottom, ChildRect(m_pane.m_hWnd).bottom);

    // The first argument asks for a stretched size and the second for a horizontal bar. The
    // stretched direction gets 32767, meaning as long as there is room, and the other keeps the
    // template's size.
    CSize stretched = bar.CalcFixedLayout(TRUE, TRUE);
    EXPECT_EQ(32767, stretched.cx);
    EXPECT_EQ(bar.m_sizeDefault.cy, stretched.cy);
    stretched = bar.CalcFixedLayout(TRUE, FALSE);
    EXPECT_EQ(bar.m_sizeDefault.cx, stretched.cx);
    EXPECT_EQ(32767, stretched.cy);
    CSize fixed = bar.CalcFixedLayout(FALSE, TRUE);
    EXPECT_EQ(bar.m_sizeDefault.cx, fixed.cx);
}

TEST_F(DialogBarTest, BarsOnOneSideStackInTheirOrder)
{
    CDialogBar first;
    CDialogBar second;
    ASSERT_TRUE(first.Create(m_frame, IDD_TEST_BAR, CBRS_TOP, 70));
    // The same template gives the same height h, so the first bar lies at 0, the second at h and
    // the pane starts at 2h.
    ASSERT_TRUE(second.Create(m_frame, IDD_TEST_BAR, CBRS_TOP, 71));
    const int height = first.m_sizeDefault.cy;
    EXPECT_EQ(0, ChildRect(first.m_hWnd).top);
    EXPECT_EQ(height, ChildRect(second.m_hWnd).top);
    EXPECT_EQ(2 * height, ChildRect(m_pane.m_hWnd).top);

    // A query measures without moving anything.
    CRect left;
    // The id range takes in all the children. With stretching on, the rectangle returned is the
    // room left for the pane; with it off, as below, it is the size the bars need.
    m_frame->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &left);
    EXPECT_EQ(2 * height, left.top);
    EXPECT_EQ(m_client.bottom, left.bottom);
    m_frame->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &left, nullptr, FALSE);
    EXPECT_EQ(2 * height, left.Height()) << "the bars' total size";
}

TEST_F(DialogBarTest, TheControlsExchangeDataAndCommandTheFrame)
{
    CTextBar bar;
    ASSERT_TRUE(bar.Create(m_frame, IDD_TEST_BAR, CBRS_TOP, 77));
    // FALSE copies the member into the control and TRUE, further down, copies the control's text
    // back into the member.
    bar.UpdateData(FALSE);
    CString shown;
    bar.GetDlgItemText(IDC_BAR_EDIT, shown);
    EXPECT_STREQ("桌面", shown);
    bar.SetDlgItemText(IDC_BAR_EDIT, "大厅");
    bar.UpdateData(TRUE);
    EXPECT_STREQ("大厅", bar.m_strText);

    ::SendMessageA(::GetDlgItem(bar.m_hWnd, IDC_BAR_COMMAND), BM_CLICK, 0, 0);
    // A click notification put together by hand and sent to the bar, not to the frame. The answer
    // 7 is set by the frame's handler, so it proves that the bar passed the message on and
    // returned the result.
    NMHDR header = {::GetDlgItem(bar.m_hWnd, IDC_BAR_EDIT), IDC_BAR_EDIT, NM_CLICK};
    LRESULT answer = bar.SendMessage(WM_NOTIFY, IDC_BAR_EDIT, reinterpret_cast<LPARAM>(&header));
    EXPECT_EQ(7, answer);
    EXPECT_EQ((std::vector<std::string>{"command", "notify 4001"}), g_heard);
}

TEST_F(DialogBarTest, AMissingTemplateMakesNoBar)
{
    CDialogBar bar;
    EXPECT_FALSE(bar.Create(m_frame, IDD_MISSING_BAR, CBRS_TOP, 70));
    EXPECT_EQ(nullptr, bar.m_hWnd);
    // Here the template exists but there is no parent, which must fail as well.
    EXPECT_FALSE(bar.Create(nullptr, IDD_TEST_BAR, CBRS_TOP, 70));
}
