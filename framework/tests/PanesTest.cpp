/*
 * Tests the panes of a test frame one at a time: pane base, table, face picker, chat and player
 * list. The tests send window messages or call the panes directly, then look at what was drawn,
 * stored, or handed to a test connection that records chats and calls. PanesTest builds the frame
 * on made-up table data, and FacePickerTest adds a folder of bitmaps. Time comes from g_now, which
 * the tests move by hand, so the chat's two-second limit needs no waiting.
 */
#include "PanesTestSupport.h"

#include "FacePicker.h"
#include "FrameworkMessages.h"
#include "FrameworkResource.h"
#include "PanesTestResource.h"
#include "RichEditLoader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// Compares the four edges exactly. It stands outside the unnamed namespace, so other test sources
// can link to it.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace
{
// The time in milliseconds that the chat pane sees. SetUp puts it at 100000, and a test has to
// move it at least 2000 between two sends.
DWORD g_now = 0;
DWORD TestTick()
{
    return g_now;
}

class PanesTest : public ::testing::Test
{
protected:
    // The tick source, the local player and the table data are in place before the frame is made,
    // so the panes find them on creation. Main window comes last because it is that frame.
    void SetUp() override
    {
        ASSERT_TRUE(LoadRichEdit());
        CGameChatView::SetTickSource(TestTick);
        g_now = 100000;
        ASSERT_TRUE(m_app.ParseLobbyCommandLine(LobbyLine(11, 0, FALSE).c_str()));
        // User 11 is the local player. The record with id 0 leaves seat 1 free, so the rows of the
        // list and the seats do not run in step: carol has seat 2 but row 1. Dave watches seat 2.
        SetTable(0, {MakeUser(11, "alice", "ali", 0, FALSE), MakeUser(0, "", "", 1, FALSE),
                     MakeUser(33, "carol", "", 2, FALSE)},
                 {MakeUser(44, "dave", "dd", 2, TRUE)});
        m_pFrame = new CTestFrame;
        ASSERT_TRUE(m_pFrame->Make());
        m_app.m_pMainWnd = m_pFrame;
    }

    // The application's window pointer is cleared before the window goes. The tick source is
    // restored because it is shared by all chat panes, not held by this one.
    void TearDown() override
    {
        m_app.m_pMainWnd = nullptr;
        if (m_pFrame && m_pFrame->m_hWnd)
            m_pFrame->DestroyWindow();
        CGameChatView::SetTickSource(nullptr);
        PumpPending();
    }

    // Replaces all users of the application. The list shows the change only after WM_GAME_REFRESH.
    // A failed assertion here leaves just this helper, and the calling test goes on.
    void SetTable(int roomFlags, const std::vector<UserRecord>& seated, const std::vector<UserRecord>& spectators)
    {
        std::vector<BYTE> data = MakeTableData(roomFlags, seated, spectators);
        ASSERT_TRUE(m_app.SetTableEntryData(data.data(), static_cast<int>(data.size())));
    }

    // GetWindowRect gives screen coordinates; mapping the rectangle as two points turns them into
    // the parent's, in which the layouts are expressed.
    CRect PlaceInParent(CWnd* wnd)
    {
        CRect rect;
        wnd->GetWindowRect(&rect);
        ::MapWindowPoints(nullptr, ::GetParent(wnd->m_hWnd), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    CPanesTestApp m_app;
    CTestFrame* m_pFrame = nullptr;
};

// ---- The pane base

TEST_F(PanesTest, PaneGrowsOnePixelOnEverySideOnce)
{
    CWnd* pane = m_pFrame->m_pForm;
    // The cases run in order on one pane, each starting where the last one left it. A request for
    // 100x50 at 10,20 becomes 102x52 at 9,19, and repeating it must not add another pixel. The
    // size-only case keeps 9,19 and gives 202x82, so the right edge is 9 + 202 = 211; the
    // move-only case keeps that size.
    struct Case
    {
        const char* name;
        CRect asked;
        UINT flags;
        CRect expected;
    } cases[] = {
        {"splitter place", CRect(10, 20, 110, 70), 0, CRect(9, 19, 111, 71)},
        {"same place again", CRect(10, 20, 110, 70), 0, CRect(9, 19, 111, 71)},
        {"its own rectangle set again", CRect(9, 19, 111, 71), 0, CRect(9, 19, 111, 71)},
        {"new size only", CRect(0, 0, 200, 80), SWP_NOMOVE, CRect(9, 19, 211, 101)},
        {"new place only", CRect(30, 40, 0, 0), SWP_NOSIZE, CRect(29, 39, 231, 121)},
    };
    for (const Case& c : cases)
    {
        pane->SetWindowPos(nullptr, c.asked.left, c.asked.top, c.asked.Width(), c.asked.Height(),
                           c.flags | SWP_NOZORDER | SWP_NOACTIVATE);
        CRect placed = PlaceInParent(pane);
        EXPECT_TRUE(SameRect(c.expected, placed)) << c.name << ": " << placed.left << "," << placed.top << " " << placed.Width()
                                      << "x" << placed.Height();
    }
}

TEST_F(PanesTest, PaneSizeHandlerAcceptsOnlyNewNonEmptySizes)
{
    CTestFormView* pane = m_pFrame->m_pForm;
    // Making the frame has already sent sizes to the pane, so the list is emptied before counting.
    pane->m_sizeResults.clear();
    pane->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 60));
    pane->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 60));
    pane->SendMessage(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 60));
    pane->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(130, 0));
    ASSERT_EQ(4u, pane->m_sizeResults.size());
    // Only the first message is taken. The second repeats its size, the third is a minimise and
    // the fourth has no height; the stored size must stay 120x60 through all three.
    EXPECT_EQ(1, pane->m_sizeResults[0]);
    EXPECT_EQ(0, pane->m_sizeResults[1]);
    EXPECT_EQ(0, pane->m_sizeResults[2]);
    EXPECT_EQ(0, pane->m_sizeResults[3]);
    EXPECT_EQ(120, pane->GetPaneWidth());
    EXPECT_EQ(60, pane->GetPaneHeight());
}

TEST_F(PanesTest, ShowPaneHidesAndShowsItsArgument)
{
    CWnd* other = m_pFrame->m_pTable;
    m_pFrame->m_pForm->ShowPane(other, SW_HIDE);
    // The style bit is read instead of IsWindowVisible, which would say no for any child as long
    // as the frame itself is hidden.
    EXPECT_FALSE(::GetWindowLongA(other->m_hWnd, GWL_STYLE) & WS_VISIBLE);
    m_pFrame->m_pForm->ShowPane(other, SW_SHOW);
    EXPECT_TRUE(::GetWindowLongA(other->m_hWnd, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(&m_app, m_pFrame->m_pForm->GetApp());
}

// The path is global because the window procedure below, which takes no argument of the test's,
// reads the journal too.
std::string g_sheenJournal;
// A journal that does not exist yet gives no lines, the same as an empty one.
std::vector<std::string> SheenJournalLines()
{
    std::vector<std::string> lines;
    std::ifstream journal(g_sheenJournal);
    for (std::string line; std::getline(journal, line);)
        lines.push_back(line);
    return lines;
}

// What the skin library's journal held when the pane was told it hides.
WNDPROC g_paneProc = nullptr;
std::vector<std::string> g_journalAtHide;
int g_hides = 0;
// WM_SHOWWINDOW with a zero wParam arrives before the window is hidden. Copying the journal at
// that moment shows whether the skin library had been told by then. Each message then goes on to
// the pane's own procedure.
LRESULT CALLBACK RecordJournalAtHide(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SHOWWINDOW && !wParam)
    {
        ++g_hides;
        g_journalAtHide = SheenJournalLines();
    }
    return ::CallWindowProcA(g_paneProc, window, message, wParam, lParam);
}

// One hide between two shows must leave exactly one journal line, and that line must be there
// already when the pane hears of the hide. The pane's own procedure is put back before the checks,
// so nothing else is recorded.
TEST_F(PanesTest, ShowPaneTellsTheSkinLibraryBeforeAHideOnly)
{
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof(temp), temp);
    // The process id in the name keeps two runs at the same time apart.
    g_sheenJournal = std::string(temp) + "panes_sheen_" + std::to_string(::GetCurrentProcessId()) + ".log";
    ::DeleteFileA(g_sheenJournal.c_str());
    ::SetEnvironmentVariableA("RUVO_SHEEN_JOURNAL", g_sheenJournal.c_str());
    CWnd* other = m_pFrame->m_pTable;
    g_paneProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(other->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordJournalAtHide)));
    g_hides = 0;
    m_pFrame->m_pForm->ShowPane(other, SW_SHOW);
    m_pFrame->m_pForm->ShowPane(other, SW_HIDE);
    m_pFrame->m_pForm->ShowPane(other, SW_SHOW);
    ::SetWindowLongPtrA(other->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_paneProc));
    ::SetEnvironmentVariableA("RUVO_SHEEN_JOURNAL", nullptr);

    // The window handle is part of the line, so being told about another window would not pass.
    char expected[64];
    std::snprintf(expected, sizeof(expected), "#39 SheenBeforeHide(0x%lX) = 1",
                  static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(other->m_hWnd)));
    EXPECT_EQ(1, g_hides);
    EXPECT_EQ(std::vector<std::string>{expected}, g_journalAtHide) << "told before the pane hid";
    // Read after the last show: still the one line.
    EXPECT_EQ(std::vector<std::string>{expected}, SheenJournalLines()) << "showing tells nothing";
    ::DeleteFileA(g_sheenJournal.c_str());
}

TEST_F(PanesTest, FormPaneHasNoScrollBarsAndTheFramesId)
{
    CWnd* pane = m_pFrame->m_pChat;
    EXPECT_EQ(static_cast<int>(AFX_IDW_PANE_FIRST + 3), pane->GetDlgCtrlID());
    EXPECT_FALSE(pane->GetStyle() & (WS_HSCROLL | WS_VSCROLL));
    EXPECT_TRUE(pane->GetStyle() & WS_CHILD);
}

// ---- The table pane

TEST_F(PanesTest, TableClockRunsOneTimer)
{
    CTestTableView* table = m_pFrame->m_pTable;
    EXPECT_EQ(0u, table->GetClockTimerId());
    table->StartClock();
    table->StartClock();
    EXPECT_EQ(CGameTableView::CLOCK_TIMER, table->GetClockTimerId());
    // KillTimer answers false when no timer has that id. The first call takes the one that two
    // starts left, and the second must find nothing.
    EXPECT_TRUE(table->KillTimer(CGameTableView::CLOCK_TIMER));
    EXPECT_FALSE(table->KillTimer(CGameTableView::CLOCK_TIMER)) << "a second timer ran";
    table->StartClock();
    table->StopClock();
    EXPECT_EQ(0u, table->GetClockTimerId());
    // False here means that StopClock ended the timer itself and did not just forget its id.
    EXPECT_FALSE(table->KillTimer(CGameTableView::CLOCK_TIMER));
}

TEST_F(PanesTest, TableBackgroundIsItsColourWithoutBitmap)
{
    CTestTableView* table = m_pFrame->m_pTable;
    table->SetBackgroundColor(RGB(168, 178, 180));
    HDC screen = ::GetDC(nullptr);
    // Draws into a memory bitmap, so the result depends neither on the screen nor on what covers
    // the frame.
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 20, 20);
    // The old bitmap is kept to be selected back at the end, since a bitmap cannot be deleted
    // while a device context holds it.
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    CRect area(2, 3, 12, 13);
    table->DrawBackground(CDC::FromHandle(memory), &area);
    // The area runs from 2,3 to 12,13 with its right and bottom edges excluded: 11,12 is the last
    // painted pixel and 12,13 the first untouched one.
    EXPECT_EQ(RGB(168, 178, 180), ::GetPixel(memory, 2, 3));
    EXPECT_EQ(RGB(168, 178, 180), ::GetPixel(memory, 11, 12));
    EXPECT_NE(RGB(168, 178, 180), ::GetPixel(memory, 12, 13));
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

TEST_F(PanesTest, TableSizeInvalidatesOnlyANewSize)
{
    CTestTableView* table = m_pFrame->m_pTable;
    // Only a shown window collects what is to be repainted.
    m_pFrame->ShowWindow(SW_SHOWNOACTIVATE);
    // Larger than the 150x100 used below, because an update rectangle is clipped to the client
    // area.
    table->SetWindowPos(nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    PumpPending();
    ::ValidateRect(table->m_hWnd, nullptr);
    CRect client;
    table->GetClientRect(&client);
    // The window has this size already, so the handler refuses it and the region emptied just
    // before stays empty.
    EXPECT_EQ(0, table->HandleSize(SIZE_RESTORED, client.Width(), client.Height()));
    EXPECT_FALSE(::GetUpdateRect(table->m_hWnd, nullptr, FALSE));
    // The handler is called directly and the window keeps its real size; the update rectangle
    // therefore shows the size passed in and not the client area.
    EXPECT_EQ(1, table->HandleSize(SIZE_RESTORED, 150, 100));
    CRect update;
    EXPECT_TRUE(::GetUpdateRect(table->m_hWnd, &update, FALSE));
    EXPECT_TRUE(SameRect(CRect(0, 0, 150, 100), update));
}

TEST_F(PanesTest, TableCursorFollowsTheMode)
{
    CTestTableView* table = m_pFrame->m_pTable;
    struct Case
    {
        int mode;
        LPCSTR cursor;
    } cases[] = {{0, IDC_ARROW}, {1, IDC_HAND}, {2, IDC_SIZEALL}};
    for (const Case& c : cases)
    {
        table->SetCursorMode(c.mode);
        // The low word says where the pointer is and the high word which mouse message caused the
        // request. TRUE tells Windows to leave the cursor as the pane set it.
        EXPECT_EQ(TRUE, table->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(table->m_hWnd),
                                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
        // System cursors are shared, so loading one again gives the same handle and the two can be
        // compared.
        EXPECT_EQ(::LoadCursor(nullptr, c.cursor), ::GetCursor()) << "mode " << c.mode;
    }
}
// ---- The face picker

class FacePickerTest : public PanesTest
{
protected:
    // The base class goes first because the picker needs the chat pane as its owner. The test's
    // name in the folder keeps the faces of different tests apart.
    void SetUp() override
    {
        PanesTest::SetUp();
        char temp[MAX_PATH];
        ::GetTempPathA(sizeof(temp), temp);
        m_folder = std::string(temp) + "panes_faces_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "\\";
        ::CreateDirectoryA(m_folder.c_str(), nullptr);
    }
    // The picker's window is destroyed before the base class takes down the chat pane that owns
    // it.
    void TearDown() override
    {
        WIN32_FIND_DATAA entry;
        HANDLE search = ::FindFirstFileA((m_folder + "*").c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE)
        {
            do
            {
                // The read-only mark is removed first, since DeleteFile refuses such files and the
                // folder could then not be removed. The search also returns "." and "..", which
                // DeleteFile does not remove.
                std::string path = m_folder + entry.cFileName;
                ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileA(path.c_str());
            } while (::FindNextFileA(search, &entry));
            ::FindClose(search);
        }
        ::RemoveDirectoryA(m_folder.c_str());
        m_picker.DestroyWindow();
        PanesTest::TearDown();
    }
    // The number in the name identifies a face; the picture is the same for all.
    void Face(const std::string& name)
    {
        std::ofstream(m_folder + name, std::ios::binary) << SolidBitmap(20, 20, RGB(200, 30, 30));
    }
    // Folder and owner are set before the window is created, since the tests read the face count
    // straight afterwards. It can be called again once the window is destroyed, with another
    // folder.
    BOOL MakePicker(const std::string& folder)
    {
        m_picker.SetFolder(folder.c_str());
        m_picker.SetOwner(m_pFrame->m_pChat);
        return m_picker.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUPWINDOW | WS_CHILD, 0, 0, 0, 0,
                                 m_pFrame->m_pChat->m_hWnd, nullptr);
    }
    std::string m_folder;
    CFacePicker m_picker;
};

TEST_F(FacePickerTest, TwentyThreeFacesMakeThreeRows)
{
    for (int i = 1; i <= 23; ++i)
        Face(std::to_string(i) + ".bmp");
    ASSERT_TRUE(MakePicker(m_folder));
    ASSERT_EQ(23, m_picker.GetFaceCount());
    int width = 0, height = 0;
    m_picker.GetPickerSize(&width, &height);
    // Ten cells of 24 pixels make the width of 240, and 23 faces need three rows, 3 * 24 = 72.
    // Index 22 is the third cell of the third row, so its corner is at 2 * 24 = 48 both ways.
    EXPECT_EQ(240, width);
    EXPECT_EQ(72, height);
    CRect place;
    m_picker.GetFaceButton(22)->GetWindowRect(&place);
    ::MapWindowPoints(nullptr, m_picker.m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    EXPECT_TRUE(SameRect(CRect(48, 48, 72, 72), place)) << place.left << "," << place.top;
    EXPECT_EQ(23, m_picker.GetImageList().GetImageCount());
}

TEST_F(FacePickerTest, EmptyOrMissingFolderHasNoFaces)
{
    ASSERT_TRUE(MakePicker(m_folder));
    EXPECT_EQ(0, m_picker.GetFaceCount());
    // Starts at -1, so the 0 expected below must have been written by the picker.
    int width = 0, height = -1;
    m_picker.GetPickerSize(&width, &height);
    EXPECT_EQ(0, height);
    // The same object is created anew; faces of the first folder must not be carried over.
    m_picker.DestroyWindow();
    ASSERT_TRUE(MakePicker(m_folder + "missing\\"));
    EXPECT_EQ(0, m_picker.GetFaceCount());
}

// Of six files only 5.bmp is left: 0, abc and -3 give no positive number, 7 is read-only and 9 has
// no bitmap inside.
TEST_F(FacePickerTest, NamesWithoutAPositiveNumberAndReadOnlyFilesGiveNoFace)
{
    for (const char* name : {"0.bmp", "abc.bmp", "-3.bmp", "5.bmp", "7.bmp"})
        Face(name);
    ::SetFileAttributesA((m_folder + "7.bmp").c_str(), FILE_ATTRIBUTE_READONLY);
    std::ofstream(m_folder + "9.bmp") << "not a bitmap";
    ASSERT_TRUE(MakePicker(m_folder));
    ASSERT_EQ(1, m_picker.GetFaceCount());
    EXPECT_EQ(5, m_picker.GetFaceNumber(0));
}

TEST_F(FacePickerTest, ThreeHundredFilesFillTheButtonsAndNoMore)
{
    for (int i = 1; i <= 300; ++i)
        Face(std::to_string(i) + ".bmp");
    ASSERT_TRUE(MakePicker(m_folder));
    EXPECT_EQ(CFacePicker::MAX_FACES, m_picker.GetFaceCount());
    // Every button up to the limit must have a window, not only those that fit a first row or
    // page.
    for (int i = 0; i < CFacePicker::MAX_FACES; ++i)
        ASSERT_TRUE(m_picker.GetFaceButton(i)->m_hWnd) << "button " << i;
    int width = 0, height = 0;
    m_picker.GetPickerSize(&width, &height);
    // 624 pixels are 26 rows of ten cells, so the surplus files add no row.
    EXPECT_EQ(24 * 26, height);
}

// The number must come through whole: cut to one byte, 300 would turn into 44.
TEST_F(FacePickerTest, ChoosingAFaceAboveTwoHundredFiftySixSendsIt)
{
    Face("300.bmp");
    Face("12.bmp");
    // The section gives the tip text of a face by its number; face 12 has no entry.
    std::ofstream(m_folder + "face.ini") << "[Remark]\r\n300=\xCE\xA2\xD0\xA6\r\n";
    ASSERT_TRUE(MakePicker(m_folder));
    ASSERT_EQ(2, m_picker.GetFaceCount());
    // The order in which the folder lists its files is not relied on, so the button is looked up
    // by its number.
    int index = m_picker.GetFaceNumber(0) == 300 ? 0 : 1;
    CFlatButton* button = m_picker.GetFaceButton(index);
    m_pFrame->m_pChat->m_appended.clear();
    m_app.m_connection.m_chats.clear();
    m_picker.ShowWindow(SW_SHOWNA);
    ::SendMessageA(button->m_hWnd, BM_CLICK, 0, 0);
    // Choosing closes the picker, and the face goes through the chat pane to the connection as a
    // tag.
    EXPECT_FALSE(m_picker.IsWindowVisible());
    ASSERT_EQ(1u, m_app.m_connection.m_chats.size());
    EXPECT_EQ("<><z=300>", m_app.m_connection.m_chats[0]);
    ASSERT_NE(nullptr, button->GetToolTip());
    char tip[64] = {};
    TOOLINFOA info = {};
    // The shorter structure of the first version is accepted by older and newer common controls
    // alike, while the full size is refused by the old ones.
    info.cbSize = TTTOOLINFOA_V1_SIZE;
    info.hwnd = button->m_hWnd;
    info.uId = 1;
    // TTM_GETTEXT is told no buffer length here, so the array must be larger than the tip
    // expected.
    info.lpszText = tip;
    ::SendMessageA(button->GetToolTip()->m_hWnd, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ("\xCE\xA2\xD0\xA6", tip);
}

// Takes the place of the real pointer, so the test does not depend on where the mouse is.
BOOL PointerInside(POINT* point)
{
    point->x = 5000;
    point->y = 5000;
    return TRUE;
}

TEST_F(FacePickerTest, LosingFocusHidesUnlessThePointerIsOverIt)
{
    Face("1.bmp");
    ASSERT_TRUE(MakePicker(m_folder));
    // From 4990,4990 with 240x24 the picker covers 5000,5000 and stays open. Moved to the origin
    // it ends at 240,24, so the same pointer is outside and the next loss of focus hides it.
    m_picker.SetWindowPos(nullptr, 4990, 4990, 240, 24, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    CFacePicker::SetCursorPosSource(PointerInside);
    m_picker.SendMessage(WM_KILLFOCUS);
    EXPECT_TRUE(m_picker.IsWindowVisible());
    m_picker.SetWindowPos(nullptr, 0, 0, 240, 24, SWP_NOZORDER | SWP_NOACTIVATE);
    m_picker.SendMessage(WM_KILLFOCUS);
    CFacePicker::SetCursorPosSource(nullptr);
    EXPECT_FALSE(m_picker.IsWindowVisible());
}

// ---- The chat pane

TEST_F(PanesTest, ChatLayoutAtGivenSizes)
{
    CTestChatView* chat = m_pFrame->m_pChat;
    // The lowest 20 pixels hold the input and, when shown, a face button 20 wide at the right:
    // 300x150 leaves the output 130 high and the input 280 wide. Without the button the input
    // takes all 300, and the button shrinks to nothing in the corner. The bottom of the input is
    // not compared.
    struct Case
    {
        BOOL faceButton;
        int cx, cy;
        CRect output, input, button;
    } cases[] = {
        {TRUE, 300, 150, CRect(0, 0, 300, 130), CRect(0, 130, 280, 0), CRect(280, 130, 300, 150)},
        {TRUE, 180, 90, CRect(0, 0, 180, 70), CRect(0, 70, 160, 0), CRect(160, 70, 180, 90)},
        {FALSE, 300, 150, CRect(0, 0, 300, 130), CRect(0, 130, 300, 0), CRect(300, 150, 300, 150)},
    };
    for (const Case& c : cases)
    {
        chat->ShowFaceButton(c.faceButton);
        // One pixel more is sent first, because the pane ignores a size it already has and would
        // not lay out again after the button was switched.
        chat->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.cx + 1, c.cy + 1));
        chat->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.cx, c.cy));
        CRect output = PlaceInParent(&chat->GetOutput());
        CRect input = PlaceInParent(&chat->GetInputBox());
        CRect button = PlaceInParent(&chat->GetFaceButton());
        EXPECT_TRUE(SameRect(c.output, output)) << c.cx << "x" << c.cy;
        EXPECT_EQ(c.input.left, input.left);
        EXPECT_EQ(c.input.top, input.top);
        EXPECT_EQ(c.input.right, input.right) << c.cx << "x" << c.cy << " face button " << c.faceButton;
        EXPECT_TRUE(SameRect(c.button, button)) << button.left << "," << button.top << "," << button.right;
        EXPECT_TRUE(chat->GetInputBox().GetStyle() & WS_VISIBLE);
    }
    // The drop-down list keeps room for the history below the field.
    RECT dropped;
    chat->GetInputBox().SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_GT(dropped.bottom - dropped.top, 100);
}

TEST_F(PanesTest, ChatRateLimitWithTheTick)
{
    CTestChatView* chat = m_pFrame->m_pChat;
    auto& chats = m_app.m_connection.m_chats;
    // The limit runs from the last line that was sent, not from a refused attempt: 101999 is 1999
    // ms after the first and is refused, 102000 goes through. From 0xFFFFFC00 to 0x000003CF the
    // unsigned difference is 0x7CF, or 1999, so the wrap must not open the gate early.
    struct Step
    {
        DWORD tick;
        const char* typed;
        bool sent;
    } steps[] = {
        {100000, "one", true},
        {101999, "two", false},
        {102000, "two", true},
        {0xFFFFFC00, "three", true},
        {0xFFFFFFFF, "four", false},
        {0x000003CF, "four", false},    // 1999 ms after, across the wrap
        {0x000003D0, "four", true},     // 2000 ms after
    };
    for (const Step& step : steps)
    {
        g_now = step.tick;
        size_t before = chats.size();
        chat->GetInputBox().SetWindowText(step.typed);
        chat->SendMessage(WM_COMMAND, IDOK, 0);
        // A refused line must stay in the input for another try; a sent one is cleared.
        EXPECT_EQ(step.sent ? before + 1 : before, chats.size()) << step.typed << " at " << step.tick;
        CString left;
        chat->GetInputBox().GetWindowText(left);
        EXPECT_STREQ(step.sent ? "" : step.typed, left) << step.typed;
    }
    // Half the interval after "four" was sent: faces share the limit with typed lines.
    g_now += 1000;
    chat->SendMessage(WM_CHAT_FACE, 5);
    EXPECT_EQ("four", chats.back()) << "a face within 2 s is dropped";
}

// Compares bytes, since the echo of a line and that of a face differ in their colon and their line
// ending. The connection gets the bare text without the echo's frame of tags.
TEST_F(PanesTest, ChatEchoBytesOfLinesAndFaces)
{
    CTestChatView* chat = m_pFrame->m_pChat;
    chat->m_appended.clear();
    chat->GetInputBox().SetWindowText("hi <c=255>you");
    chat->SendMessage(WM_COMMAND, IDOK, 0);
    g_now += 2000;
    chat->SendMessage(WM_CHAT_FACE, 12);
    ASSERT_EQ(2u, chat->m_appended.size());
    EXPECT_EQ(" \xCE\xD2\xCB\xB5: <c=8421440>hi <c=255>you<>\r\n", chat->m_appended[0]);
    EXPECT_EQ(" \xCE\xD2\xCB\xB5\xA3\xBA<><z=12>\n", chat->m_appended[1]);
    ASSERT_EQ(2u, m_app.m_connection.m_chats.size());
    EXPECT_EQ("hi <c=255>you", m_app.m_connection.m_chats[0]);
    EXPECT_EQ("<><z=12>", m_app.m_connection.m_chats[1]);
    // The typed line went into the history, the face did not.
    EXPECT_EQ(1, chat->GetInputBox().GetCount());
}

TEST_F(PanesTest, ChatCutsAtSixtyOneBytesWithoutSplittingACharacter)
{
    CTestChatView* chat = m_pFrame->m_pChat;
    struct Case
    {
        std::string typed;
        std::string sent;
    };
    std::string han = "\xD6\xD0";     // 中
    std::string thirty;
    for (int i = 0; i < 30; ++i)
        thirty += han;
    // Each Chinese character here takes two bytes. In the last case 62 bytes are typed: "ab" and
    // 29 characters make 60, and the thirtieth would end at byte 62, so one byte of room stays
    // unused.
    Case cases[] = {
        {std::string(100, 'x'), std::string(61, 'x')},
        {thirty + han, thirty},                 // 62 bytes: the last character does not fit whole
        {"a" + thirty + han, "a" + thirty},     // 63 bytes: 61 fit exactly
        {"ab" + thirty, "ab" + thirty.substr(0, 58)},
    };
    for (const Case& c : cases)
    {
        // Well past the two seconds, so that each case is judged on its length alone.
        g_now += 5000;
        chat->GetInputBox().SetWindowText(c.typed.c_str());
        chat->SendMessage(WM_COMMAND, IDOK, 0);
        ASSERT_FALSE(m_app.m_connection.m_chats.empty());
        EXPECT_EQ(c.sent, m_app.m_connection.m_chats.back()) << c.typed.size() << " bytes typed";
    }
}

TEST_F(PanesTest, ChatFailedSendShowsAnErrorInsteadOfTheEcho)
{
    CTestChatView* chat = m_pFrame->m_pChat;
    m_app.m_connection.m_bSendSucceeds = FALSE;
    chat->m_appended.clear();
    chat->GetInputBox().SetWindowText("lost");
    chat->SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_EQ(1u, chat->m_appended.size());
    EXPECT_EQ(std::string::npos, chat->m_appended[0].find("lost"));
    // An error line in place of the echo, marked by its colour tag.
    EXPECT_NE(std::string::npos, chat->m_appended[0].find("<c=255>"));
    CString left;
    chat->GetInputBox().GetWindowText(left);
    EXPECT_STREQ("lost", left) << "the text stays to be sent again";
    m_app.m_connection.m_bSendSucceeds = TRUE;
    // The clock has not moved since the failure, so this send passes only if a failed one leaves
    // the limit alone. The test connection records failed attempts too, hence two entries.
    chat->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(2u, m_app.m_connection.m_chats.size()) << "a failed send does not start the 2 s wait";
}

TEST_F(PanesTest, ReceivedChatLinesAreBoundedAndClosed)
{
    CTestChatView* chat = m_pFrame->m_pChat;
    // The sender's id is at offset 0 and the text at 48, of which at most 61 bytes are shown. A
    // length of 48 + 5 leaves five characters though more follow in the buffer, and a length of 4
    // leaves none. In all cases the closing tag and the line ending are the pane's own.
    struct Case
    {
        const char* name;
        std::string text;       // the bytes from the text field on
        int length;             // the notification's length
        std::string shown;
    } cases[] = {
        {"plain", std::string("hello") + '\0', 128, " carol\xCB\xB5: <c=8421440>hello<>\n"},
        {"line breaks", std::string("a\r\n bob\xCB\xB5: b\n") + '\0', 128, " carol\xCB\xB5: <c=8421440>a bob\xCB\xB5: b<>\n"},
        {"tags", std::string("<c=255>red") + '\0', 128, " carol\xCB\xB5: <c=8421440><c=255>red<>\n"},
        {"no terminator", std::string(80, 'y'), 128, " carol\xCB\xB5: <c=8421440>" + std::string(61, 'y') + "<>\n"},
        {"short notice", std::string(80, 'z'), 48 + 5, " carol\xCB\xB5: <c=8421440>zzzzz<>\n"},
        {"no text", "", 4, " carol\xCB\xB5: <c=8421440><>\n"},
    };
    for (const Case& c : cases)
    {
        // Always larger than the length passed, so that text read beyond that length would show up
        // in the line.
        std::vector<BYTE> data(200, 0);
        int32_t sender = 33;
        std::memcpy(data.data(), &sender, 4);
        std::memcpy(data.data() + 48, c.text.data(), c.text.size());
        chat->m_appended.clear();
        chat->ShowUserSays(data.data(), c.length);
        ASSERT_EQ(1u, chat->m_appended.size()) << c.name;
        EXPECT_EQ(c.shown, chat->m_appended[0]) << c.name;
    }
    chat->m_appended.clear();
    // Neither call has the four bytes of a sender's id, so no line is written.
    chat->ShowUserSays(nullptr, 0);
    BYTE tiny[2] = {};
    chat->ShowUserSays(tiny, 2);
    EXPECT_TRUE(chat->m_appended.empty());
}

TEST_F(PanesTest, ChatSpectatorCallAndWelcomeLines)
{
    CTestChatView* chat = m_pFrame->m_pChat;
    chat->m_appended.clear();
    chat->ShowSpectatorJoined(*m_app.FindUser(44));
    chat->ShowSpectatorLeft(*m_app.FindUser(44));
    // The caller is at offset 0 and the called user at 16, four bytes each, so a usable notice has
    // at least 20 bytes. The call with 19 must add nothing, which leaves four lines in all.
    BYTE call[40] = {};
    int32_t caller = 11, callee = 33;
    std::memcpy(call, &caller, 4);
    std::memcpy(call + 16, &callee, 4);
    chat->ShowCall(call, sizeof(call));
    chat->ShowCall(call, 19);
    chat->SendMessage(WM_GAME_REFRESH);
    ASSERT_EQ(4u, chat->m_appended.size());
    EXPECT_EQ(" <c=2906200>dave[dd]\xBD\xF8\xC8\xEB\xC5\xD4\xB9\xDB \n", chat->m_appended[0]);
    EXPECT_EQ(" <c=2906200>dave[dd]\xCD\xCB\xB3\xF6\xC5\xD4\xB9\xDB \n", chat->m_appended[1]);
    EXPECT_EQ(" alice[ali]\xBA\xF4\xBD\xD0 <c=32768>carol\n", chat->m_appended[2]);
    EXPECT_EQ(" \xBB\xB6\xD3\xAD\xC0\xB4\xB5\xBD<s=180,c=10715996,e=b>\xC7\xE0\xC4\xEA\xB7\xBF\n<> "
              "\xC4\xFA\xB5\xC4\xCE\xBB\xD6\xC3\xA3\xBA \xB1\xB1\xBE\xA9 \xB5\xDA" "5\xD7\xC0\r\n",
              chat->m_appended[3]);
    // Refreshing also asks the frame for a notice, and does so once.
    EXPECT_EQ(1, m_pFrame->GetNoticeRequestCount());
}

TEST_F(PanesTest, ChatNoticeRaisesTheCapAndLinksOnlyWhileShown)
{
    CTestChatView* chat = m_pFrame->m_pChat;
    EXPECT_EQ(300, chat->GetOutput().GetMaxSize());
    EXPECT_FALSE(chat->GetOutput().AreLinksAllowed());
    // The size tag asks for 2000, far above the cap of 300. Once the notice is shown the cap and
    // the ban on links must be back as before, so that ordinary chat cannot use either.
    chat->ShowNotice("<notify><s=2000>news");
    EXPECT_EQ(300, chat->GetOutput().GetMaxSize());
    EXPECT_FALSE(chat->GetOutput().AreLinksAllowed());
    // The output must go on reporting clicks, since the links of a notice are used after this call
    // has returned.
    EXPECT_TRUE(chat->GetOutput().GetEventMask() & ENM_LINK);
    CString text;
    chat->GetOutput().GetWindowText(text);
    EXPECT_NE(-1, text.Find("news"));
}

TEST_F(PanesTest, ChatLinkClickOpensTheLinkText)
{
    CTestChatView* chat = m_pFrame->m_pChat;
    chat->ShowNotice("see http://example.com/a now");
    CString text;
    chat->GetOutput().GetWindowText(text);
    int start = text.Find("http");
    ASSERT_NE(-1, start);
    // Built by hand as the rich edit control would send it; the link text is 20 characters long,
    // which gives the end of the range.
    ENLINK link = {};
    link.nmhdr.hwndFrom = chat->GetOutput().m_hWnd;
    link.nmhdr.idFrom = IDC_TEST_CHAT_OUTPUT;
    link.nmhdr.code = EN_LINK;
    link.msg = WM_LBUTTONDOWN;
    link.chrg.cpMin = start;
    link.chrg.cpMax = start + 20;
    chat->m_links.clear();
    LRESULT result = chat->SendMessage(WM_NOTIFY, IDC_TEST_CHAT_OUTPUT, reinterpret_cast<LPARAM>(&link));
    // A result of 1 tells the control that the click has been dealt with.
    EXPECT_EQ(1, result);
    ASSERT_EQ(1u, chat->m_links.size());
    EXPECT_EQ("http://example.com/a", chat->m_links[0]);
    // Another notification of the output is not read as a link.
    MSGFILTER filter = {};
    // Has the same sender and the same mouse message, and only the code differs. The pane must
    // look at the code before it takes the structure for an ENLINK.
    filter.nmhdr = link.nmhdr;
    filter.nmhdr.code = EN_MSGFILTER;
    filter.msg = WM_LBUTTONDOWN;
    chat->SendMessage(WM_NOTIFY, IDC_TEST_CHAT_OUTPUT, reinterpret_cast<LPARAM>(&filter));
    EXPECT_EQ(1u, chat->m_links.size());
}

TEST_F(PanesTest, ChatSetInputAndPhrases)
{
    CTestChatView* chat = m_pFrame->m_pChat;
    // The text travels as a pointer in wParam, so the message has to be sent, not posted.
    chat->SendMessage(WM_CHAT_SET_INPUT, reinterpret_cast<WPARAM>("carol,"));
    CString text;
    chat->GetInputBox().GetWindowText(text);
    EXPECT_STREQ("carol,", text);
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof(temp), temp);
    std::string path = std::string(temp) + "panes_phrases.txt";
    std::ofstream(path) << "  hello there  \n\n" << std::string(1500, 'p') << "\nbye\n";
    // Counted first, so that the test does not depend on entries already in the list.
    int before = chat->GetInputBox().GetCount();
    chat->LoadPhrases(path.c_str());
    ::DeleteFileA(path.c_str());
    ASSERT_EQ(before + 4, chat->GetInputBox().GetCount());
    CString first;
    chat->GetInputBox().GetLBText(before, first);
    // Blanks at both ends of a phrase are removed, those inside it stay.
    EXPECT_STREQ("hello there", first);
}

// ---- The player list

std::vector<std::vector<std::string>> Cells(CTestPlayerView* view)
{
    static const char* captions[] = {"\xD3\xC3\xBB\xA7\xC3\xFB", "\xEA\xC7\xB3\xC6", "\xBC\xB6\xB1\xF0",
                                     "\xBB\xFD\xB7\xD6", "\xD2\xF8\xD7\xD3", "\xC5\xD4\xB9\xDB\xB6\xD4\xCF\xF3"};
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < view->GetList().GetItemCount(); ++row)
    {
        std::vector<std::string> cells;
        for (const char* caption : captions)
            cells.push_back(static_cast<LPCSTR>(view->GetCell(row, caption)));
        rows.push_back(cells);
    }
    return rows;
}

TEST_F(PanesTest, PlayerListRebuiltWithAFreeSeatInBothColumnOrders)
{
    // With flag value 4 silver comes before level. The cells under each caption must stay the
    // same; only the caption of column 2 shows the change.
    for (int flags : {0, 4})
    {
        SetTable(flags, {MakeUser(11, "alice", "ali", 0, FALSE), MakeUser(0, "", "", 1, FALSE),
                         MakeUser(33, "carol", "", 2, FALSE)},
                 {MakeUser(44, "dave", "dd", 2, TRUE)});
        CTestPlayerView* view = m_pFrame->m_pPlayers;
        view->SendMessage(WM_GAME_REFRESH);
        // The free seat has no row. Dave's last cell names the player at the seat he watches, seat
        // 2, so it reads carol.
        std::vector<std::vector<std::string>> expected = {
            {"alice", "ali", "L11", "110", "1100", ""},
            {"carol", "", "L33", "330", "3300", ""},
            {"dave", "dd", "L44", "440", "4400", "carol"},
        };
        EXPECT_EQ(expected, Cells(view)) << "room flags " << flags;
        LVCOLUMNA column = {};
        char caption[32] = {};
        column.mask = LVCF_TEXT;
        column.pszText = caption;
        column.cchTextMax = sizeof(caption);
        view->GetList().GetColumn(2, &column);
        EXPECT_STREQ(flags ? "\xD2\xF8\xD7\xD3" : "\xBC\xB6\xB1\xF0", caption);
        // The row carries the user id, by which the other handlers find their user again.
        EXPECT_EQ(11u, view->GetList().GetItemData(0));
        EXPECT_EQ(33u, view->GetList().GetItemData(1));
        // Portraits by seat: carol sits at seat 2 in the second row.
        LVITEMA item = {};
        item.mask = LVIF_IMAGE;
        item.iItem = 1;
        view->GetList().GetItem(&item);
        EXPECT_EQ(2, item.iImage);
        item.iItem = 2;
        view->GetList().GetItem(&item);
        EXPECT_EQ(3, item.iImage) << "the spectator's own portrait, after the three seats'";
    }
}

// Checks which image each row uses, when images are loaded and when they are shared, with a solid
// colour for each portrait so that one pixel tells them apart.
TEST_F(PanesTest, SpectatorsShowTheirOwnPortraits)
{
    // A lobby folder whose portrait folder holds the bitmaps of portraits 11
    // (alice, seated), 44 and 66 (spectators); 33 (carol) and 77 have none.
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof(temp), temp);
    std::string lobby = std::string(temp) + "panes_portraits_" + std::to_string(::GetCurrentProcessId()) + "\\";
    std::string portraits = lobby + "Share\\Image\\portrait\\";
    // From the outermost inwards, since each call makes one level.
    for (const std::string& folder : {lobby, lobby + "Share", lobby + "Share\\Image", portraits})
        ::CreateDirectoryA(folder.c_str(), nullptr);
    std::ofstream(lobby + "vemo.ini") << "[SYSTEM]\r\nExePath=" << lobby << "Plaza.exe\r\n";
    const struct
    {
        int portrait;
        COLORREF colour;
    } files[] = {{11, RGB(255, 0, 0)}, {44, RGB(0, 0, 255)}, {66, RGB(0, 128, 0)}};
    for (const auto& file : files)
        std::ofstream(portraits + std::to_string(file.portrait) + "_0.bmp", std::ios::binary)
            << SolidBitmap(32, 32, file.colour);
    // Must come before the new table data, whose portraits are to be looked up in this folder.
    m_app.GetPaths().SetSystemFolderForTest(lobby.c_str());
    UserRecord dave = MakeUser(44, "dave", "dd", 2, TRUE);
    UserRecord noPortrait = MakeUser(77, "gina", "", 0, TRUE);
    SetTable(0, {MakeUser(11, "alice", "ali", 0, FALSE), MakeUser(0, "", "", 1, FALSE),
                 MakeUser(33, "carol", "", 2, FALSE)},
             {dave, noPortrait});

    CTestPlayerView* view = m_pFrame->m_pPlayers;
    // The second round must find the images already loaded: three for the seats, one for dave and
    // one for the portrait without a file make five, not seven.
    for (int refresh = 0; refresh < 2; ++refresh)
    {
        view->SendMessage(WM_GAME_REFRESH);
        ASSERT_EQ(4, view->GetList().GetItemCount());
        EXPECT_EQ(0, RowImage(view, 0));
        EXPECT_EQ(2, RowImage(view, 1));
        EXPECT_EQ(3, RowImage(view, 2)) << "refresh " << refresh << ": dave after the three seats";
        EXPECT_EQ(4, RowImage(view, 3)) << "refresh " << refresh << ": a portrait without a file";
        EXPECT_EQ(5, m_app.GetPortraits().GetImageCount()) << "refresh " << refresh << ": loaded once";
    }
    EXPECT_EQ(RGB(255, 0, 0), ImageCentre(m_app.GetPortraits(), 0));
    EXPECT_EQ(RGB(0, 0, 255), ImageCentre(m_app.GetPortraits(), 3));
    EXPECT_EQ(RGB(0, 0, 255), ImageCentre(m_app.GetSmallPortraits(), 3)) << "the small list keeps step";
    // Carol has no file either, so both show the same substitute although each has an image of its
    // own.
    EXPECT_EQ(ImageCentre(m_app.GetPortraits(), 2), ImageCentre(m_app.GetPortraits(), 4)) << "the fallback";

    // Spectators who join later: one with dave's portrait shares its image,
    // another brings a new one.
    UserRecord eve = MakeUser(55, "eve", "", 0, TRUE);
    // Gives eve dave's portrait instead of her own number, so that her row can share image 3.
    eve.portrait = 44;
    UserRecord frank = MakeUser(66, "frank", "", 0, TRUE);
    view->AddPlayer(eve);
    view->AddPlayer(frank);
    ASSERT_EQ(6, view->GetList().GetItemCount());
    EXPECT_EQ(3, RowImage(view, 4));
    // The next free index, after 0 to 4; eve used none.
    EXPECT_EQ(5, RowImage(view, 5));
    EXPECT_EQ(RGB(0, 128, 0), ImageCentre(m_app.GetPortraits(), 5));
    EXPECT_EQ(m_app.GetPortraits().GetImageCount(), m_app.GetSmallPortraits().GetImageCount());

    // New table data loads the seats again and forgets the spectators' images.
    SetTable(0, {MakeUser(11, "alice", "ali", 0, FALSE), MakeUser(0, "", "", 1, FALSE),
                 MakeUser(33, "carol", "", 2, FALSE)},
             {frank});
    view->SendMessage(WM_GAME_REFRESH);
    int frankRow = view->GetList().FindItemByData(66);
    // Alice and carol take rows 0 and 1. Frank's image moves from 5 to 3, directly behind the
    // seats, which shows that the old spectators' images are gone.
    ASSERT_EQ(2, frankRow);
    EXPECT_EQ(3, RowImage(view, frankRow));
    EXPECT_EQ(RGB(0, 128, 0), ImageCentre(m_app.GetPortraits(), 3));

    // The context menu's portrait is the spectator's own.
    view->GetList().SetItemState(frankRow, LVIS_SELECTED, LVIS_SELECTED);
    view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->GetList().m_hWnd), MAKELPARAM(-1, -1));
    EXPECT_EQ(66, view->GetMenuUser());
    EXPECT_EQ(RGB(0, 128, 0), view->m_shownPortrait);

    // Files before folders, and folders from the innermost outwards, because only an empty one can
    // be removed.
    for (const auto& file : files)
        ::DeleteFileA((portraits + std::to_string(file.portrait) + "_0.bmp").c_str());
    ::DeleteFileA((lobby + "vemo.ini").c_str());
    for (const std::string& folder : {portraits, lobby + "Share\\Image", lobby + "Share", lobby})
        ::RemoveDirectoryA(folder.c_str());
}

TEST_F(PanesTest, PlayerScoresAndResultsGoToTheUsersRows)
{
    CTestPlayerView* view = m_pFrame->m_pPlayers;
    view->SendMessage(WM_GAME_REFRESH);
    // Scores: carol only, as the first entry; the records were updated before.
    UserRecord* carol = m_app.GetSeatedRecord(2);
    carol->score = 999;
    carol->silver = 77;
    // A count of four bytes is followed by entries of 52 bytes, each with its user id at offset
    // 16. The second entry names a user who is not listed and must change nothing.
    std::vector<BYTE> scores(4 + 52 * 2, 0);
    int32_t count = 2, id = 33, stranger = 555;
    std::memcpy(scores.data(), &count, 4);
    std::memcpy(scores.data() + 4 + 16, &id, 4);
    std::memcpy(scores.data() + 4 + 52 + 16, &stranger, 4);
    view->UpdateScores(scores.data(), static_cast<int>(scores.size()));
    EXPECT_EQ("999", std::string(view->GetCell(1, "\xBB\xFD\xB7\xD6")));
    EXPECT_EQ("110", std::string(view->GetCell(0, "\xBB\xFD\xB7\xD6"))) << "alice's row untouched";
    view->UpdateScores(scores.data(), 4 + 52 - 1);   // a count larger than the data: nothing read past it

    // Figures are stored as one array per kind with four bytes a seat, so + 8 is seat 2, carol.
    // Her score becomes 50 + 5 = 55 and her silver 500 - 20 = 480.
    std::vector<BYTE> end(612, 0);
    int32_t players = 3, score = 50, change = 5, silver = 500, lost = -20, value = 9;
    std::memcpy(end.data() + 8, &players, 4);
    std::memcpy(end.data() + 160 + 8, &score, 4);
    std::memcpy(end.data() + 288 + 8, &change, 4);
    std::memcpy(end.data() + 192 + 8, &silver, 4);
    std::memcpy(end.data() + 320 + 8, &lost, 4);
    std::memcpy(end.data() + 384 + 8, &value, 4);
    // Level names take 16 bytes a seat, so + 32 is seat 2 again. All 16 bytes are filled without a
    // terminator, and the cell must stop after 15 characters.
    std::memcpy(end.data() + 416 + 32, "ABCDEFGHIJKLMNOPQ", 16);
    view->ApplyGameResult(end.data(), static_cast<int>(end.size()));
    EXPECT_EQ("55", std::string(view->GetCell(1, "\xBB\xFD\xB7\xD6")));
    EXPECT_EQ("480", std::string(view->GetCell(1, "\xD2\xF8\xD7\xD3")));
    EXPECT_EQ("ABCDEFGHIJKLMNO", std::string(view->GetCell(1, "\xBC\xB6\xB1\xF0")));
    EXPECT_EQ(9, carol->recordValue);
    // The result counts three seats, but the empty one between the players must not receive any
    // figures.
    EXPECT_EQ(0, m_app.GetSeatedRecord(1)->score) << "the free seat stays free";
}

TEST_F(PanesTest, SpectatorsJoinOnceAndLeaveWithTheirRecord)
{
    CTestPlayerView* view = m_pFrame->m_pPlayers;
    view->SendMessage(WM_GAME_REFRESH);
    // Dave holds the first spectator record, so eve is put into the second.
    UserRecord eve = MakeUser(55, "eve", "", 0, TRUE);
    *m_app.GetSpectatorRecord(1) = eve;
    view->AddPlayer(eve);
    view->AddPlayer(eve);
    // Three rows and eve make four: adding her a second time gives no second row.
    ASSERT_EQ(4, view->GetList().GetItemCount());
    view->RemovePlayer(*m_app.FindUser(44));
    EXPECT_EQ(3, view->GetList().GetItemCount());
    EXPECT_EQ(nullptr, m_app.FindUser(44));
    // The record is emptied where it stands and the others do not move up, so eve keeps index 1.
    EXPECT_EQ(0, m_app.GetSpectatorRecord(0)->userId);
    EXPECT_EQ(55, m_app.GetSpectatorRecord(1)->userId);
}

TEST_F(PanesTest, LocalRowIsDrawnBold)
{
    CTestPlayerView* view = m_pFrame->m_pPlayers;
    view->SendMessage(WM_GAME_REFRESH);
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // The list asks in stages: the answer to the first requests item notices, the answer to those
    // requests subitem notices, and only there is the font chosen. User 11 is the local player, so
    // 33 must be drawn in the normal font.
    struct Case
    {
        DWORD stage;
        LPARAM user;
        LRESULT result;
        bool bold;
    } cases[] = {
        {CDDS_PREPAINT, 0, CDRF_NOTIFYITEMDRAW, false},
        {CDDS_ITEMPREPAINT, 11, CDRF_NOTIFYSUBITEMDRAW, false},
        {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 11, CDRF_NEWFONT, true},
        {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 33, CDRF_NEWFONT, false},
    };
    for (const Case& c : cases)
    {
        ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        // The default font was selected again just before, so a bold font from the previous case
        // cannot pass for this one's.
        NMLVCUSTOMDRAW draw = {};
        draw.nmcd.hdr.hwndFrom = view->GetList().m_hWnd;
        draw.nmcd.hdr.idFrom = CGamePlayerView::LIST_ID;
        draw.nmcd.hdr.code = NM_CUSTOMDRAW;
        draw.nmcd.dwDrawStage = c.stage;
        draw.nmcd.hdc = dc;
        draw.nmcd.lItemlParam = c.user;
        LRESULT result = view->SendMessage(WM_NOTIFY, CGamePlayerView::LIST_ID, reinterpret_cast<LPARAM>(&draw));
        EXPECT_EQ(c.result, result) << "stage " << c.stage;
        // The font handle in the device context is compared, which needs no drawing.
        bool bold = ::GetCurrentObject(dc, OBJ_FONT) == view->GetBoldFont().m_hObject;
        EXPECT_EQ(c.bold, bold) << "stage " << c.stage << " user " << c.user;
    }
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
}

TEST_F(PanesTest, ContextMenuStatesWhileOpen)
{
    // Rows 0, 1 and 2 are alice, carol and dave. Calling is offered only for another seated
    // player; for oneself and for a spectator the entry stays in the menu but is greyed.
    struct Case
    {
        const char* name;
        BOOL localSpectator;
        int row;
        bool callEnabled;
    } cases[] = {
        {"another player", FALSE, 1, true},
        {"own row", FALSE, 0, false},
        {"a spectator's row", FALSE, 2, false},
    };
    for (const Case& c : cases)
    {
        CTestPlayerView* view = m_pFrame->m_pPlayers;
        view->SendMessage(WM_GAME_REFRESH);
        view->GetList().SetItemState(c.row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // Emptied for each case, so that the nine entries are those of this menu.
        view->m_shownMenu.clear();
        view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->GetList().m_hWnd), MAKELPARAM(-1, -1));
        ASSERT_EQ(9u, view->m_shownMenu.size()) << c.name;
        const auto& menu = view->m_shownMenu;
        EXPECT_EQ(static_cast<UINT>(ID_PLAYER_CALL), menu[8].id);
        EXPECT_EQ(c.callEnabled, !(menu[8].state & MFS_GRAYED)) << c.name;
        EXPECT_EQ(static_cast<UINT>(ID_PLAYER_LEVEL), menu[4].id);
        EXPECT_EQ(static_cast<UINT>(ID_PLAYER_SILVER), menu[6].id);
        EXPECT_EQ(static_cast<int>(view->GetList().GetItemData(c.row)), view->GetMenuUser());
    }
    SetTable(4, {MakeUser(11, "alice", "ali", 0, FALSE), MakeUser(0, "", "", 1, FALSE),
                 MakeUser(33, "carol", "", 2, FALSE)},
             {});
    CTestPlayerView* view = m_pFrame->m_pPlayers;
    view->SendMessage(WM_GAME_REFRESH);
    view->GetList().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->GetList().m_hWnd), MAKELPARAM(-1, -1));
    ASSERT_EQ(9u, view->m_shownMenu.size());
    // With flag value 4 the two commands change their order in the menu, as the columns do in the
    // list. Before, level stood at index 4.
    EXPECT_EQ(static_cast<UINT>(ID_PLAYER_SILVER), view->m_shownMenu[4].id) << "silver first";
    EXPECT_EQ(static_cast<UINT>(ID_PLAYER_LEVEL), view->m_shownMenu[5].id);
}

// A right click beside the rows drops the selection and opens nothing. The keyboard position -1,-1
// then has no row to refer to, so again no menu opens.
TEST_F(PanesTest, ContextMenuOutsideTheListClearsTheSelection)
{
    CTestPlayerView* view = m_pFrame->m_pPlayers;
    view->SendMessage(WM_GAME_REFRESH);
    view->GetList().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    int before = view->m_nMenusShown;
    view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->m_hWnd), MAKELPARAM(30000, 30000));
    EXPECT_EQ(-1, view->GetList().GetNextItem(-1, LVNI_SELECTED));
    EXPECT_EQ(before, view->m_nMenusShown);
    view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->m_hWnd), MAKELPARAM(-1, -1));
    EXPECT_EQ(before, view->m_nMenusShown) << "keyboard without a selected row: no menu";
}

// The menu remembers its user by id when it opens. Its commands go to that user whatever is
// selected later, and are checked against the list when they arrive.
TEST_F(PanesTest, CallGoesToTheMenuUserWhileListed)
{
    CTestPlayerView* view = m_pFrame->m_pPlayers;
    view->SendMessage(WM_GAME_REFRESH);
    view->GetList().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->GetList().m_hWnd), MAKELPARAM(-1, -1));
    ASSERT_EQ(33, view->GetMenuUser());
    // The selection moves before the command arrives: the call still goes to carol.
    view->GetList().SetItemState(1, 0, LVIS_SELECTED);
    view->GetList().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    m_pFrame->m_pChat->m_appended.clear();
    view->SendMessage(WM_COMMAND, ID_PLAYER_CALL);
    ASSERT_EQ(1u, m_app.m_connection.m_calls.size());
    EXPECT_EQ(33, m_app.m_connection.m_calls[0]);
    ASSERT_EQ(1u, m_pFrame->m_pChat->m_appended.size());
    // The caller sees the call in the chat pane of the same frame.
    EXPECT_EQ(" alice[ali]\xBA\xF4\xBD\xD0 <c=32768>carol\n", m_pFrame->m_pChat->m_appended[0]);
    view->SendMessage(WM_COMMAND, ID_PLAYER_NAME_TO_CHAT);
    CString input;
    m_pFrame->m_pChat->GetInputBox().GetWindowText(input);
    // The name is put into the input with a comma, ready for a line addressed to her.
    EXPECT_STREQ("carol,", input);
    // Once carol has gone, the menu's commands do nothing.
    view->GetList().DeleteItem(1);
    view->SendMessage(WM_COMMAND, ID_PLAYER_CALL);
    // Still the one call from before: the remembered id no longer has a row.
    EXPECT_EQ(1u, m_app.m_connection.m_calls.size());
}
}

