// The game's panes, the settings box and the user-information popup in the
// main frame as the program makes it, on the test's own desktop.
#include "MainFrameTestSupport.h"

#include "AdvertView.h"
#include "ChatView.h"
#include "ChatView2.h"
#include "FrameworkMessages.h"
#include "GameTestSupport.h"
#include "GameResource.h"
#include "OperateView.h"
#include "PanesTestSupport.h"
#include "PlayerView.h"
#include "SettingsDlg.h"
#include "TableView.h"
#include "TileGameTargets.h"
#include "UrlLauncher.h"
#include "UserInfoDlg.h"

#include <Sheen.h>
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>

namespace
{
std::string ReadSetting(const std::string& ini, const char* key)
{
    char value[64] = "";
    ::GetPrivateProfileStringA("GAMESET", key, "<none>", value, sizeof(value), ini.c_str());
    return value;
}

// Text beyond 4095 characters is cut off, which matters for a chat pane that keeps growing.
std::string TextOf(HWND window)
{
    char text[4096] = "";
    ::GetWindowTextA(window, text, sizeof(text));
    return text;
}

// Takes the child's screen rectangle and maps both corners into the parent's client area, so the
// results can be compared with layout positions.
CRect RectIn(HWND child, HWND parent)
{
    CRect rect;
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Each test gets a fresh main frame with the user at seat 1 and skin1 in use. Tests that need
// another skin or frame replace it themselves.
class GamePanesTest : public ::testing::Test, public MainFrameFixture
{
protected:
    void SetUp() override
    {
        // As the program's start-up does before the main window.
        ::LoadLibraryA("riched20.dll");
        m_app.GetSoundManager().Init();
        SitDown(1);
        UseInstalledSkin("skin1");
        // A fatal failure here makes the framework skip the test body, so the tests may use
        // m_pFrame without checking it.
        ASSERT_TRUE(MakeFrame());
    }

    std::string Ini() const { return m_folder.File("Ruvo.ini"); }
    std::string ChatText() const { return TextOf(m_pFrame->GetGameChat()->GetOutput().GetSafeHwnd()); }
};
}

TEST_F(GamePanesTest, TheFrameHoldsTheFivePanesAndAnswersTheGetters)
{
    CMainFrame& frame = *m_pFrame;
    ASSERT_NE(nullptr, frame.GetGameTable());
    EXPECT_EQ(static_cast<CGameTableView*>(frame.GetGameTable()), frame.GetTableView());
    // The getters return derived pane types while the splitter returns a plain window, so both
    // sides are brought to CWnd before the pointers are compared. The inner rows from the top are
    // operate, advert, players and chat.
    EXPECT_EQ(frame.GetOuterSplitter().GetPane(0, 0), static_cast<CWnd*>(frame.GetGameTable()));
    EXPECT_EQ(frame.GetInnerSplitter().GetPane(0, 0), static_cast<CWnd*>(frame.GetOperate()));
    EXPECT_EQ(frame.GetInnerSplitter().GetPane(1, 0), static_cast<CWnd*>(frame.GetAdvert()));
    EXPECT_EQ(frame.GetInnerSplitter().GetPane(2, 0), static_cast<CWnd*>(frame.GetPlayers()));
    EXPECT_EQ(frame.GetInnerSplitter().GetPane(3, 0), static_cast<CWnd*>(frame.GetGameChat()));
    EXPECT_EQ(static_cast<CGameChatView*>(frame.GetGameChat()), frame.GetChatView());
    EXPECT_EQ(static_cast<CGamePlayerView*>(frame.GetPlayers()), frame.GetPlayerView());
    EXPECT_EQ(static_cast<CWnd*>(&frame.GetMainDialogBar()), frame.GetDialogBar());
    EXPECT_EQ(static_cast<UINT>(IDD_MAIN_DIALOG_BAR), static_cast<UINT>(frame.GetMainDialogBar().GetDlgCtrlID()));
    EXPECT_EQ(CMainDialogBar::BAR_COLOR, frame.GetMainDialogBar().GetBkColor());
    EXPECT_EQ(3, frame.GetOuterSplitter().GetBarStyle());
    EXPECT_EQ(2, frame.GetInnerSplitter().GetBarStyle());
    EXPECT_TRUE(CTileGameTargets().HasGameChatView());
}

TEST_F(GamePanesTest, WithoutTheChatPaneTheEmptyPaneStandsThereAndNothingIsWritten)
{
    // The frame from SetUp has to go first; the new one is then made with a chat class that fails
    // to create, which brings in the replacement pane.
    DestroyFrame();
    ASSERT_TRUE(MakeFrame(RUNTIME_CLASS(CFailingChatView)));
    EXPECT_EQ(nullptr, m_pFrame->GetChatView());
    // The replacement fills the same row, so the splitter still has a window in pane 3 although
    // the frame reports no chat view.
    EXPECT_NE(nullptr, dynamic_cast<CChatView2*>(m_pFrame->GetInnerSplitter().GetPane(3, 0)));
    CTileGameTargets targets;
    EXPECT_FALSE(targets.HasGameChatView());
    GameEndData end = {};
    targets.ShowResultBlock(end);     // nowhere to go, and no harm
    targets.ShowRoundLine(1, 2);
}

TEST_F(GamePanesTest, TheOperateButtonsStandAsTheSkinSizesThem)
{
    COperateView* operate = m_pFrame->GetOperate();
    m_folder.Write("sized.ini", "[DLGBAR]\r\nBTNWidth=80\r\nBTNHeight=40\r\n");
    m_app.GetSkinManager()->SetSkinPath(m_folder.File("sized.ini").c_str());
    operate->ApplySkin();
    ASSERT_EQ(80, operate->GetButtonWidth());
    ASSERT_EQ(40, operate->GetButtonHeight());
    // Taken before the resize, so that the hidden button can be shown to have kept its place.
    const CRect spareBefore = RectIn(operate->GetButton(2).GetSafeHwnd(), operate->GetSafeHwnd());

    // The size message is sent directly, so the layout uses exactly 420 by 65 whatever the real
    // pane measures.
    operate->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(420, 65));

    // Three buttons of 80 leave 420 - 240 = 180, shared by four gaps of 45: the left edges are 45,
    // 45 + 125 = 170 and 170 + 125 = 295. The top is (65 - 40) / 2, rounded down to 12.
    const int expectedX[3] = {45, 170, 295};
    // Index 2 is the hidden spare, so the layout goes from button 1 straight to button 3.
    const int placed[3] = {0, 1, 3};
    for (int i = 0; i < 3; ++i)
    {
        CRect rect = RectIn(operate->GetButton(placed[i]).GetSafeHwnd(), operate->GetSafeHwnd());
        EXPECT_EQ(expectedX[i], rect.left) << "button " << placed[i];
        EXPECT_EQ(12, rect.top) << "button " << placed[i];
        EXPECT_EQ(80, rect.Width()) << "button " << placed[i];
        EXPECT_EQ(40, rect.Height()) << "button " << placed[i];
    }
    HWND spare = operate->GetButton(2).GetSafeHwnd();
    EXPECT_FALSE(::IsWindowVisible(spare)) << "1003 is created hidden";
    const CRect spareAfter = RectIn(spare, operate->GetSafeHwnd());
    EXPECT_TRUE(spareBefore.left == spareAfter.left && spareBefore.top == spareAfter.top &&
                spareBefore.Width() == spareAfter.Width())
        << "and never moved";
    EXPECT_EQ(IDC_OPERATE_SPARE, ::GetDlgCtrlID(spare));
}

TEST_F(GamePanesTest, ASkinWithoutButtonSizesGivesTheButtonsNoSize)
{
    COperateView* operate = m_pFrame->GetOperate();
    // With no DLGBAR section the sizes read as zero. The buttons must then shrink to nothing
    // instead of keeping the sizes of the skin used before.
    m_folder.Write("bare.ini", "[SKIN]\r\nName=bare\r\n");
    m_app.GetSkinManager()->SetSkinPath(m_folder.File("bare.ini").c_str());
    operate->ApplySkin();
    operate->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(420, 65));
    CRect rect = RectIn(operate->GetButton(0).GetSafeHwnd(), operate->GetSafeHwnd());
    EXPECT_EQ(0, rect.Width());
    EXPECT_EQ(0, rect.Height());
}

TEST_F(GamePanesTest, TheRoundLineAndTwoResultBlocksReachTheChat)
{
    CChatView* chat = m_pFrame->GetGameChat();
    ASSERT_NE(nullptr, chat);
    GameStartData start = {};
    start.round = 3;
    start.baseScore = 50;
    chat->ShowRoundStart(start);
    EXPECT_NE(std::string::npos, ChatText().find("【第3局】基础分:50分")) << ChatText();

    GameEndData end = {};
    // A gain, a loss and a zero cover the three forms of points text; the seats' names come from
    // the users sitting at the table.
    end.results[0].points = 12;
    end.results[1].points = -4;
    end.results[2].points = 0;
    CTileGameTargets targets;
    targets.ShowResultBlock(end);
    targets.ShowResultBlock(end);
    const std::string text = ChatText();
    const std::string block = "---游戏结果---";
    size_t first = text.find(block);
    ASSERT_NE(std::string::npos, first) << text;
    // Searching from one past the first hit finds a second block, not the same one again.
    size_t second = text.find(block, first + 1);
    EXPECT_NE(std::string::npos, second) << "two ends, two blocks: " << text;
    EXPECT_NE(std::string::npos, text.find("[seat0]得12分")) << text;
    EXPECT_NE(std::string::npos, text.find("[seat1]得-4分")) << text;
    EXPECT_NE(std::string::npos, text.find("[seat2]得0分")) << text;
    // Counts the lines of fifteen dashes. Stepping on by 15 keeps one line from being counted
    // twice, and the heading does not match because it has only three dashes on either side. Two
    // blocks give two, so a block has one such line.
    EXPECT_EQ(2, [&] {
        int rules = 0;
        for (size_t at = text.find("---------------"); at != std::string::npos; at = text.find("---------------", at + 15))
            ++rules;
        return rules;
    }());
}

TEST_F(GamePanesTest, TheTablePaneTakesTheSkinsClothAndColour)
{
    CTableView* table = m_pFrame->GetGameTable();
    EXPECT_NE(nullptr, table->GetBackgroundBitmap()) << "skin1 has a TableCloth";
    // The pane must hold the very handle that the skin library gives out under that name, not
    // merely a bitmap that looks alike.
    EXPECT_EQ(table->GetBackgroundBitmap(), ::skinppGetBitmapRes("TableCloth"));
    EXPECT_NE(CTableView::DEFAULT_TABLE_COLOR, table->GetBackgroundColor()) << "skin1's TableColor";

    // The loaded skin is removed as well as the ini path being changed; otherwise the library
    // could still hand out skin1's cloth when the pane asks again.
    m_folder.Write("bare.ini", "[SKIN]\r\nName=bare\r\n");
    ::SheenRemoveSkin();
    m_app.GetSkinManager()->SetSkinPath(m_folder.File("bare.ini").c_str());
    table->ApplySkin();
    EXPECT_EQ(nullptr, table->GetBackgroundBitmap());
    EXPECT_EQ(CTableView::DEFAULT_TABLE_COLOR, table->GetBackgroundColor());
}

TEST_F(GamePanesTest, ThePaintBufferIsKeptWhileTheSizeStays)
{
    CTableView* table = m_pFrame->GetGameTable();
    ::RedrawWindow(table->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The redraw above paints before it returns, so this count already includes the first buffer
    // and serves as the base for the later checks.
    const int made = table->GetBufferCreations();
    ASSERT_GE(made, 1);
    for (int i = 0; i < 3; ++i)
        ::RedrawWindow(table->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(made, table->GetBufferCreations()) << "three paints of one size, one buffer";

    CRect rect;
    table->GetWindowRect(&rect);
    // A real resize this time, as the buffer depends on the size the pane has when it paints. The
    // count must rise by exactly one.
    table->SetWindowPos(nullptr, 0, 0, rect.Width() - 40, rect.Height() - 30, SWP_NOMOVE | SWP_NOZORDER);
    ::RedrawWindow(table->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(made + 1, table->GetBufferCreations()) << "a new size, a new buffer";
}

TEST_F(GamePanesTest, TheTablePaneTranslatesNothingAndShowsItsPointer)
{
    CTableView* table = m_pFrame->GetGameTable();
    MSG tab = {table->GetSafeHwnd(), WM_KEYDOWN, VK_TAB, 0};
    // False means the Tab key is not swallowed here and goes on to normal dispatch.
    EXPECT_FALSE(table->PreTranslateMessage(&tab));
    ASSERT_NE(nullptr, table->GetPaneCursor());
    // A true result tells Windows that the pane has set the pointer itself and that default
    // handling should stop.
    EXPECT_TRUE(table->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(table->GetSafeHwnd()),
                                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
}

TEST_F(GamePanesTest, TheScreenStaysOnWhileTheFrameRuns)
{
    m_pFrame->SendMessage(WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    m_pFrame->SendMessage(WM_SYSCOMMAND, SC_MONITORPOWER, 2);
    // Windows uses the low four bits of a system command internally, so the handler must mask them
    // off before comparing; a plain equality test would let this one through.
    m_pFrame->SendMessage(WM_SYSCOMMAND, SC_MONITORPOWER | 3, 2);
    EXPECT_TRUE(m_pFrame->m_defaultSysCommands.empty()) << "neither reaches the system";
    // An unrelated command must still be passed on. It also shows that the empty list above was
    // not due to the recording being dead.
    m_pFrame->SendMessage(WM_SYSCOMMAND, SC_KEYMENU, 0);
    ASSERT_EQ(1u, m_pFrame->m_defaultSysCommands.size());
    EXPECT_EQ(static_cast<UINT>(SC_KEYMENU), m_pFrame->m_defaultSysCommands[0]);
}

TEST_F(GamePanesTest, TheRefreshReachesTheAdvertPaneWithItsAddress)
{
    // The counter is static and not tied to one pane, so the test compares with its value before
    // the refresh instead of with zero.
    const int before = CAdvertView::GetPendingUrlCount();
    m_pFrame->SendMessage(WM_GAME_REFRESH, 0, 0);
    EXPECT_EQ(before + 1, CAdvertView::GetPendingUrlCount()) << "posted to the advert pane";
    // The address is only posted while the refresh is handled. Messages have to be pumped before
    // the advert pane takes it and the count falls back to zero.
    PumpFor([] { return CAdvertView::GetPendingUrlCount() == 0; }, 5000);
    EXPECT_NE(nullptr, m_pFrame->GetGameTable()->GetEngine().GetBoardWindow()) << "the board window comes with the refresh";
}

// ---- Settings ----

namespace
{
// BM_CLICK is sent, not posted, so the control has dealt with the click when this returns and the
// next click or check sees the new state.
void Click(HWND dialog, int id)
{
    ::SendMessageA(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

int Checked(HWND dialog, int id)
{
    return static_cast<int>(::SendMessageA(::GetDlgItem(dialog, id), BM_GETCHECK, 0, 0));
}
}

TEST_F(GamePanesTest, SettingsShowTheValuesAndOkWritesThemAndStartsTheMusic)
{
    CAudioJournal journal(m_folder);
    m_app.SetTableColor(4321);
    m_app.SetSound(1);
    m_app.SetBgSound(0);
    // This is a global that outlives the fixture, so the test puts it back to 1 at its end for the
    // tests that follow.
    g_nChessIndex = 2;
    int soundShown = -1, musicShown = -1;
    // Made before ShowSettings, because that call does not return until the modal box closes. The
    // callback works inside the box and reads both checks before it clicks anything.
    CModalDriver driver("设置", [&](HWND dialog) {
        soundShown = Checked(dialog, IDC_SETTINGS_SOUND);
        musicShown = Checked(dialog, IDC_SETTINGS_BG_SOUND);
        Click(dialog, IDC_SETTINGS_SOUND);
        Click(dialog, IDC_SETTINGS_BG_SOUND);
        Click(dialog, IDOK);
    });
    // Moves past the sound calls made so far, so that the count below covers only what the
    // settings box causes.
    journal.Skip();
    m_pFrame->ShowSettings();
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(BST_CHECKED, soundShown);
    EXPECT_EQ(BST_UNCHECKED, musicShown);
    EXPECT_EQ(0, m_app.GetSound());
    EXPECT_EQ(1, m_app.GetBgSound());
    EXPECT_EQ("0", ReadSetting(Ini(), "Sound"));
    EXPECT_EQ("1", ReadSetting(Ini(), "BgSound"));
    // OK writes all four settings, including the chess index and table colour that were not
    // touched in the box.
    EXPECT_EQ("2", ReadSetting(Ini(), "ChessIndex"));
    EXPECT_EQ("4321", ReadSetting(Ini(), "TableColor"));
    EXPECT_EQ(1, journal.CountNew("BASS_StreamCreateFile")) << "the music starts at once";
    g_nChessIndex = 1;
}

TEST_F(GamePanesTest, SettingsOkThatSwitchesTheMusicOffStopsIt)
{
    CAudioJournal journal(m_folder);
    m_app.SetSound(0);
    m_app.SetBgSound(1);
    // The music has to be playing before the box opens, or there would be no stream for OK to
    // free.
    m_pFrame->GetGameTable()->GetEngine().PlayBackgroundMusic(1);
    ASSERT_EQ(1, journal.CountNew("BASS_StreamCreateFile")) << "the music plays";
    CModalDriver driver("设置", [](HWND dialog) {
        Click(dialog, IDC_SETTINGS_BG_SOUND);
        Click(dialog, IDOK);
    });
    journal.Skip();
    m_pFrame->ShowSettings();
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ("0", ReadSetting(Ini(), "BgSound"));
    EXPECT_EQ(1, journal.CountNew("BASS_StreamFree")) << "the music stops at once";
    EXPECT_EQ(0, m_app.GetBgSound());
}

TEST_F(GamePanesTest, SettingsCancelChangesNothingNotEvenTheIni)
{
    CAudioJournal journal(m_folder);
    m_app.SetSound(1);
    m_app.SetBgSound(0);
    CModalDriver driver("设置", [](HWND dialog) {
        // Both boxes are changed before Cancel, so the test would fail if a click took effect at
        // once and not on OK.
        Click(dialog, IDC_SETTINGS_SOUND);
        Click(dialog, IDC_SETTINGS_BG_SOUND);
        Click(dialog, IDCANCEL);
    });
    journal.Skip();
    m_pFrame->ShowSettings();
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(1, m_app.GetSound());
    EXPECT_EQ(0, m_app.GetBgSound());
    EXPECT_EQ("<none>", ReadSetting(Ini(), "Sound"));
    EXPECT_EQ("<none>", ReadSetting(Ini(), "BgSound"));
    // Counting matches the start of a line, so the bare prefix covers any sound library call,
    // whether it starts or stops something.
    EXPECT_EQ(0, journal.CountNew("BASS_"));
}

// ---- User information ----

namespace
{
// Fills in the four game counters on top of a standard record; a test sets further fields
// afterwards when it needs them.
UserRecord Player(int userId, int won, int lost, int drawn, int disconnections)
{
    UserRecord user = MakeUser(userId, "player", "nick", 0, FALSE);
    user.won = won;
    user.lost = lost;
    user.drawn = drawn;
    user.disconnections = disconnections;
    return user;
}

std::string Field(CUserInfoDlg* popup, int id)
{
    return TextOf(::GetDlgItem(popup->GetSafeHwnd(), id));
}
}

TEST_F(GamePanesTest, TheUserInfoShowsTheRates)
{
    // Both rates use won + lost + drawn as the total: 3 of 4 games won is 75.00% and 1
    // disconnection in 4 games is 25.00%.
    UserRecord user = Player(1001, 3, 1, 0, 1);
    user.silver = 1234;
    user.friendFlag = 1;
    // Sent and not posted, because the message carries a pointer to a local record that must still
    // exist while it is handled.
    m_pFrame->SendMessage(WM_SHOW_USER_INFO, reinterpret_cast<WPARAM>(&user), 0);
    CUserInfoDlg* popup = m_pFrame->GetUserInfoDlg();
    ASSERT_NE(nullptr, popup);
    EXPECT_TRUE(popup->IsWindowVisible());
    EXPECT_EQ("75.00%", Field(popup, IDC_USER_WIN_RATE));
    EXPECT_EQ("25.00%", Field(popup, IDC_USER_DISCONNECT_RATE));
    EXPECT_EQ("player", Field(popup, IDC_USER_NAME));
    EXPECT_EQ("nick", Field(popup, IDC_USER_NICKNAME));
    EXPECT_EQ("1234两", Field(popup, IDC_USER_SILVER));
    EXPECT_EQ("3", Field(popup, IDC_USER_WON));
    EXPECT_EQ("1", Field(popup, IDC_USER_LOST));
    EXPECT_EQ("0", Field(popup, IDC_USER_DRAWN));
    EXPECT_EQ("是", Field(popup, IDC_USER_FRIEND));
    EXPECT_EQ("", Field(popup, IDC_USER_UNWELCOME));
    EXPECT_EQ("", Field(popup, IDC_USER_WATCHING));
    EXPECT_EQ(1, popup->GetPortraitList().GetImageCount()) << "the icon when no portrait file is there";
    EXPECT_FALSE(popup->HasPortraitFile());
}

TEST_F(GamePanesTest, AUserWithoutGamesShowsZeroAndAHundredPercent)
{
    // With a total of zero there is nothing to divide by, so fixed texts appear. The win rate then
    // reads "100%" without decimals, unlike the computed "100.00%" of a user who won every game.
    UserRecord user = Player(1002, 0, 0, 0, 0);
    m_pFrame->ShowUserInfo(&user);
    CUserInfoDlg* popup = m_pFrame->GetUserInfoDlg();
    ASSERT_NE(nullptr, popup);
    EXPECT_EQ("0.00%", Field(popup, IDC_USER_DISCONNECT_RATE));
    EXPECT_EQ("100%", Field(popup, IDC_USER_WIN_RATE));
}

TEST_F(GamePanesTest, ThePopupKeepsItsOwnCopyAndTheCallersRecordStaysAsItWas)
{
    UserRecord watcher = MakeUser(3000, "watcher", "w", 2, TRUE);
    // Kept for a byte-by-byte comparison, which would also reveal a change to a field that the
    // popup does not display.
    const UserRecord before = watcher;
    m_pFrame->ShowUserInfo(&watcher);
    CUserInfoDlg* popup = m_pFrame->GetUserInfoDlg();
    ASSERT_NE(nullptr, popup);
    EXPECT_EQ(0, std::memcmp(&before, &watcher, sizeof(watcher))) << "the caller's record is not written";
    EXPECT_EQ("seat2", Field(popup, IDC_USER_WATCHING)) << "the watched seat's player";

    // Changing the caller's record after the call shows that the popup does not hold a pointer to
    // it. Callers may therefore pass a record that soon goes away.
    std::strcpy(watcher.userName, "changed");
    watcher.won = 99;
    EXPECT_STREQ("watcher", popup->GetUser().userName);
    EXPECT_EQ(0, popup->GetUser().won);
}

TEST_F(GamePanesTest, TwoUsersShareOnePopupLeftOfThePlayerList)
{
    UserRecord first = Player(1001, 1, 1, 1, 0);
    UserRecord second = Player(1002, 2, 0, 0, 0);
    m_pFrame->ShowUserInfo(&first);
    CUserInfoDlg* popup = m_pFrame->GetUserInfoDlg();
    ASSERT_NE(nullptr, popup);
    CRect players, table, placed;
    m_pFrame->GetPlayers()->GetWindowRect(&players);
    m_pFrame->GetGameTable()->GetWindowRect(&table);
    popup->GetWindowRect(&placed);
    // The popup's right edge stands 5 pixels left of the player list and its top is level with the
    // table, so its left edge follows from its own width.
    EXPECT_EQ(players.left - 5, placed.right);
    EXPECT_EQ(table.top, placed.top);
    const int width = placed.Width(), height = placed.Height();

    // Moves the popup to the screen's corner without resizing it, so the second call has to place
    // it again and cannot pass by leaving it alone.
    popup->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_pFrame->ShowUserInfo(&second);
    EXPECT_EQ(popup, m_pFrame->GetUserInfoDlg()) << "one popup";
    popup->GetWindowRect(&placed);
    EXPECT_EQ(players.left - 5, placed.right) << "moved back again";
    EXPECT_EQ(table.top, placed.top);
    EXPECT_EQ(width, placed.Width()) << "it keeps its size";
    EXPECT_EQ(height, placed.Height());
    // Two wins in two games; the text also proves that the second user's data replaced the first's
    // in the shared popup.
    EXPECT_EQ("100.00%", Field(popup, IDC_USER_WIN_RATE));
}

TEST_F(GamePanesTest, TheRefreshLinkAsksTheLobbyAndChangesNothing)
{
    m_lobby.m_recorded = {WM_LOBBY_SHOW_USER};
    UserRecord user = Player(1002, 3, 1, 0, 1);
    m_pFrame->ShowUserInfo(&user);
    CUserInfoDlg* popup = m_pFrame->GetUserInfoDlg();
    ASSERT_NE(nullptr, popup);
    // The link is worked with a button press and release at a point just inside it, since it
    // reacts to the mouse and is not clicked like a button.
    HWND link = ::GetDlgItem(popup->GetSafeHwnd(), IDC_USER_REFRESH);
    ASSERT_NE(nullptr, link);
    ::SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    ::SendMessageA(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    // The request may still be on its way when the click returns, so messages are pumped until it
    // arrives or five seconds pass.
    ASSERT_TRUE(PumpFor([&] { return !m_lobby.m_received.empty(); }, 5000)) << "the lobby was asked";
    ASSERT_EQ(1u, m_lobby.m_received.size());
    EXPECT_EQ(WM_LOBBY_SHOW_USER, m_lobby.m_received[0].message);
    // The request carries the frame's window handle and the user's id, and no pointer to the
    // record.
    EXPECT_EQ(reinterpret_cast<WPARAM>(m_pFrame->GetSafeHwnd()), m_lobby.m_received[0].wParam);
    EXPECT_EQ(1002, static_cast<int>(m_lobby.m_received[0].lParam));
    EXPECT_EQ("75.00%", Field(popup, IDC_USER_WIN_RATE)) << "unchanged until the lobby answers";
    EXPECT_TRUE(popup->IsWindowVisible());
}

TEST_F(GamePanesTest, TheCloseLinkAndEscapeHideThePopup)
{
    UserRecord user = Player(1002, 1, 0, 0, 0);
    m_pFrame->ShowUserInfo(&user);
    CUserInfoDlg* popup = m_pFrame->GetUserInfoDlg();
    ASSERT_NE(nullptr, popup);
    HWND link = ::GetDlgItem(popup->GetSafeHwnd(), IDC_USER_CLOSE);
    ::SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    ::SendMessageA(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_FALSE(popup->IsWindowVisible());
    // Closing only hides the window, so the pointer fetched earlier stays valid and the same popup
    // can be shown again.
    m_pFrame->ShowUserInfo(&user);
    EXPECT_TRUE(popup->IsWindowVisible());
    // A dialog turns the Escape key into this cancel command, so sending it tests that path
    // without needing keyboard focus.
    popup->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(popup->IsWindowVisible());
}

TEST_F(GamePanesTest, APortraitFileIsShownAndAMissingOneFallsBackToTheIcon)
{
    // The lobby of the test's own system folder, with the portraits below it.
    m_app.GetPaths().SetSystemFolderForTest(m_folder.Path().c_str());
    // The portrait folder is derived from the folder of the lobby's program, so this entry alone
    // leads the lookup to the test's files.
    m_folder.Write("vemo.ini", "[SYSTEM]\r\nExePath=" + m_folder.Path() + "Lobby.exe\r\n");
    std::string faces = static_cast<LPCSTR>(m_app.GetPortraitFolder());
    ASSERT_EQ(m_folder.Path() + "Share\\Image\\portrait\\", faces);
    for (const char* part : {"Share", "Share\\Image", "Share\\Image\\portrait"})
        ::CreateDirectoryA((m_folder.Path() + part).c_str(), nullptr);
    // The name is the record's portrait number followed by _0, so portrait 7 needs 7_0.bmp.
    std::string file = faces + "7_0.bmp";
    // Opened without sharing, so the handle must be closed before the popup tries to load the
    // file.
    HANDLE out = ::CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, out);
    const std::string bytes = SolidBitmapFile(32, 32, RGB(200, 10, 10));
    DWORD written = 0;
    ::WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(out);

    UserRecord user = Player(1002, 1, 0, 0, 0);
    user.portrait = 7;
    m_pFrame->ShowUserInfo(&user);
    CUserInfoDlg* popup = m_pFrame->GetUserInfoDlg();
    ASSERT_NE(nullptr, popup);
    EXPECT_TRUE(popup->HasPortraitFile());
    EXPECT_EQ(1, popup->GetPortraitList().GetImageCount());

    // The same popup now gets a portrait without a file. The image count must stay at one, which
    // shows the old picture was replaced and not added to.
    user.portrait = 8;
    m_pFrame->ShowUserInfo(&user);
    EXPECT_FALSE(popup->HasPortraitFile()) << "no 8_0.bmp";
    EXPECT_EQ(1, popup->GetPortraitList().GetImageCount()) << "the icon alone";
}

// ---- The strip's commands ----

namespace
{
// Written by the browser's launch thread.
std::mutex g_openedLock;
// Read and written only under g_openedLock, as the test thread polls it while another thread may
// be storing the address.
std::string g_opened;

void RecordOpened(const char* quotedArgument)
{
    std::lock_guard<std::mutex> lock(g_openedLock);
    g_opened = quotedArgument ? quotedArgument : "";
}

// Returns a copy made under the lock, so the caller can compare it after the lock is released.
std::string Opened()
{
    std::lock_guard<std::mutex> lock(g_openedLock);
    return g_opened;
}
}

TEST_F(GamePanesTest, TheRulesButtonOpensTheGamesRulesPage)
{
    // Cleared first because the wait below ends as soon as the text is not empty; a leftover
    // address would end it too early.
    RecordOpened("");
    SetUrlOpener(RecordOpened);
    ::WritePrivateProfileStringA("WEB", "WebRoot", "http://rules.example/", Ini().c_str());
    ::SendMessageA(m_pFrame->GetOperate()->GetButton(0).GetSafeHwnd(), BM_CLICK, 0, 0);
    EXPECT_TRUE(PumpFor([] { return !Opened().empty(); }, 10000));
    // The quotation marks belong to the argument handed to the opener, and the page name is joined
    // to WebRoot, which already ends in a slash.
    EXPECT_EQ("\"http://rules.example/rules/Ruvo.html\"", Opened());
    PumpFor([] { return false; }, 200);     // the browser thread's done message
    // Restored only after the wait, so that the launch thread does not lose the recorder while it
    // is still working.
    SetUrlOpener(nullptr);
}
