/*
 * Drives a CRichEditCtrl bound to a real rich edit window and checks that its wrappers report
 * positions, lengths, formats, styles and scrolling in the control's own units. The fixture makes
 * a new window for each of its tests and attaches the member object to it, so text and formats
 * start fresh. The tests without the fixture cover library and OLE start-up, which belong to the
 * process or the thread rather than to a window.
 */
#include <afxcmn.h>
#include <afxdisp.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
const char NI_HAO[] = "\xC4\xE3\xBA\xC3";       // 你好 in code page 936

class RichEditCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Loading the DLL registers the class RichEdit20A; without it the window creation below
        // fails.
        ASSERT_TRUE(LoadLibraryA("RICHED20.DLL"));
        HWND hWnd = CreateWindowExA(0, "RichEdit20A", nullptr, WS_POPUP | WS_VSCROLL | ES_MULTILINE, 0, 0, 200, 60,
                                    nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(hWnd);
        ASSERT_TRUE(m_edit.Attach(hWnd));
    }
    void TearDown() override { m_edit.DestroyWindow(); }

    CRichEditCtrl m_edit;
};

TEST(RichEditInit, AfxInitRichEditLoadsRichEdit10)
{
    ASSERT_TRUE(AfxInitRichEdit());
    EXPECT_TRUE(GetModuleHandleA("riched32.dll"));
    // A repeated call has to succeed as well, with the library already in place.
    EXPECT_TRUE(AfxInitRichEdit());
    HWND hWnd = CreateWindowExA(0, "RICHEDIT", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(hWnd);
    DestroyWindow(hWnd);
}

TEST(OleInit, AfxOleInitEntersOleOnTheCallingThread)
{
    ASSERT_TRUE(AfxOleInit());
    EXPECT_TRUE(AfxOleInit());
    // Already entered: a further entry only counts.
    EXPECT_EQ(S_FALSE, OleInitialize(nullptr));
    // Balances the OleInitialize just above; the entry made by AfxOleInit stays.
    OleUninitialize();
}

TEST_F(RichEditCtrlTest, SelectionAndReplacementCountCharacters)
{
    m_edit.ReplaceSel((std::string("ab") + NI_HAO + "cd").c_str());
    // Code page 1200 counts UTF-16 units: 2 + 2 + 2 = 6, although the inserted ANSI string has 8
    // bytes.
    EXPECT_EQ(6, m_edit.GetTextLengthEx(GTL_NUMCHARS | GTL_PRECISE, 1200));
    m_edit.SetSel(2, 3);
    long start = 0, end = 0;
    m_edit.GetSel(start, end);
    EXPECT_EQ(2, start);
    EXPECT_EQ(3, end);
    // Positions 2 to 3 span one character, which comes back as two bytes of code page 936.
    EXPECT_STREQ("\xC4\xE3", m_edit.GetSelText());
    CHARRANGE range = {2, 4};
    m_edit.SetSel(range);
    CHARRANGE read = {};
    m_edit.GetSel(read);
    EXPECT_EQ(2, read.cpMin);
    EXPECT_EQ(4, read.cpMax);
    EXPECT_STREQ(NI_HAO, m_edit.GetSelText());
    m_edit.ReplaceSel("-");
    // An end of -1 stands for the end of the text, so this selects everything.
    m_edit.SetSel(0, -1);
    EXPECT_STREQ("ab-cd", m_edit.GetSelText());
    m_edit.SetSel(3, 3);
    EXPECT_STREQ("", m_edit.GetSelText());
    m_edit.SetSel(0, 1);
    m_edit.Clear();
    m_edit.SetSel(0, -1);
    EXPECT_STREQ("b-cd", m_edit.GetSelText());
}

TEST_F(RichEditCtrlTest, LengthsCountLinesAsTheFlagsSay)
{
    m_edit.ReplaceSel("one\r\ntwo");
    EXPECT_EQ(7, m_edit.GetTextLengthEx(GTL_NUMCHARS | GTL_PRECISE, 1200)) << "a paragraph end is one character";
    EXPECT_EQ(8, m_edit.GetTextLengthEx(GTL_USECRLF | GTL_NUMCHARS | GTL_PRECISE)) << "or CR LF";
    EXPECT_EQ(8, m_edit.GetTextLength());
    EXPECT_EQ(2, m_edit.GetLineCount());
    EXPECT_EQ(4, m_edit.LineIndex(1));
    EXPECT_EQ(1, m_edit.LineFromChar(5));
    EXPECT_EQ(0, m_edit.LineFromChar(0));
}

TEST_F(RichEditCtrlTest, LimitTextSetsTheControlsLimit)
{
    // (How a program's own writes meet the limit differs between Windows and
    // Wine: only the limit itself is checked.)
    m_edit.LimitText(5);
    EXPECT_EQ(5, m_edit.GetLimitText());
    m_edit.LimitText(100000);
    // The value does not fit in 16 bits, so a limit cut to a word would show here.
    EXPECT_EQ(100000, m_edit.GetLimitText());
}

TEST_F(RichEditCtrlTest, CharFormatsGoToTheSelectionOrTheDefault)
{
    m_edit.ReplaceSel("abcd");
    CHARFORMATA cf = {};
    cf.dwMask = CFM_COLOR | CFM_BOLD;
    cf.dwEffects = CFE_BOLD;
    cf.crTextColor = RGB(200, 0, 0);
    m_edit.SetSel(1, 3);
    ASSERT_TRUE(m_edit.SetSelectionCharFormat(cf));
    // The code above left cbSize at zero and the wrapper filled it in; the control tells the two
    // structure versions apart by it.
    EXPECT_EQ(sizeof(CHARFORMATA), cf.cbSize);

    CHARFORMAT2A read = {};
    m_edit.SetSel(1, 3);
    DWORD mask = m_edit.GetSelectionCharFormat(read);
    EXPECT_EQ(sizeof(CHARFORMAT2A), read.cbSize);
    EXPECT_TRUE(mask & CFM_COLOR);
    EXPECT_EQ(RGB(200, 0, 0), read.crTextColor);
    EXPECT_TRUE(read.dwEffects & CFE_BOLD);
    // This takes in "a" in the default colour and "b" in red.
    m_edit.SetSel(0, 2);
    mask = m_edit.GetSelectionCharFormat(read);
    EXPECT_FALSE(mask & CFM_COLOR) << "the colour differs across the selection";

    CHARFORMAT2A face = {};
    face.dwMask = CFM_FACE | CFM_SIZE;
    lstrcpyA(face.szFaceName, "Arial");
    // Heights are in twips, 20 to the point, so 240 is 12 points.
    face.yHeight = 240;
    ASSERT_TRUE(m_edit.SetDefaultCharFormat(face));
    CHARFORMATA standard = {};
    m_edit.GetDefaultCharFormat(standard);
    EXPECT_EQ(sizeof(CHARFORMATA), standard.cbSize);
    EXPECT_STREQ("Arial", standard.szFaceName);
    EXPECT_EQ(240, standard.yHeight);
}

TEST_F(RichEditCtrlTest, ReadOnlyEventMaskAndScrolling)
{
    m_edit.SetReadOnly(TRUE);
    EXPECT_TRUE(m_edit.GetStyle() & ES_READONLY);
    m_edit.ReplaceSel("programs may still write");
    // The read-only style stops the user's typing, not EM_REPLACESEL: all 24 characters arrive.
    EXPECT_EQ(24, m_edit.GetTextLengthEx(GTL_NUMCHARS | GTL_PRECISE, 1200));
    m_edit.SetReadOnly(FALSE);
    EXPECT_FALSE(m_edit.GetStyle() & ES_READONLY);

    DWORD old = m_edit.SetEventMask(ENM_LINK | ENM_CHANGE);
    EXPECT_EQ(old, 0u);
    EXPECT_EQ(static_cast<DWORD>(ENM_LINK | ENM_CHANGE), m_edit.GetEventMask());

    // Thirty lines are more than a window 60 pixels high can show, which leaves room to scroll.
    for (int line = 0; line < 30; ++line)
        m_edit.ReplaceSel("line\n");
    m_edit.SendMessage(WM_VSCROLL, SB_TOP);
    EXPECT_EQ(0, m_edit.GetFirstVisibleLine());
    EXPECT_TRUE(m_edit.LineScroll(5));
    EXPECT_EQ(5, m_edit.GetFirstVisibleLine());
}

TEST_F(RichEditCtrlTest, GetIRichEditOleHandsOutAReference)
{
    IRichEditOle* ole = m_edit.GetIRichEditOle();
    ASSERT_TRUE(ole);
    EXPECT_EQ(0, ole->GetObjectCount());
    // The interface comes with a reference that the caller has to give back.
    ole->Release();
    // With no window attached there is no control to ask, and the answer is null.
    CRichEditCtrl unmade;
    EXPECT_EQ(nullptr, unmade.GetIRichEditOle());
}
}
