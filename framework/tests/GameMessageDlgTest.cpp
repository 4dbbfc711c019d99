/*
 * Opens the real modal countdown dialog and checks its answer, the seconds left, its look, sound
 * and layout. Most tests queue WM_DRIVE on a hidden driver window before the call that blocks; the
 * dialog's own message loop then delivers it. The driver stops the real timer, copies what the
 * dialog shows into Seen and runs the test's action, which fakes ticks or posts the click or key
 * that ends the loop. The call then returns and the test compares results. The real-time test
 * queues no WM_DRIVE, so there the dialog's own timer runs.
 */
#include "GameMessageDlg.h"

#include "AppTestSupport.h"
#include "FrameworkResource.h"
#include "ResourceSound.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// GBK bytes of 三人桌 (the window title), 确定 and 取消 (the standard
// captions), 退出吗？ ("quit?"), 是 ("yes") and 否 ("no").
const char TITLE[] = "\xC8\xFD\xC8\xCB\xD7\xC0";
const char OK_TEXT[] = "\xC8\xB7\xB6\xA8";
const char CANCEL_TEXT[] = "\xC8\xA1\xCF\xFB";
const char QUESTION[] = "\xCD\xCB\xB3\xF6\xC2\xF0\xA3\xBF";
const char YES[] = "\xCA\xC7";
const char NO[] = "\xB7\xF1";

const UINT WM_DRIVE = WM_APP + 40;
const UINT_PTR SAFETY_TIMER = 77;
// Has to equal the id the dialog gives its own timer: it both stops that timer and labels the
// ticks sent in its place.
const UINT_PTR COUNTDOWN_TIMER = 1;

// Text beyond 255 bytes is cut off; a window without text gives an empty string, since the buffer
// starts out empty.
std::string TextOf(HWND window)
{
    char text[256] = "";
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

RECT ClientRectOf(HWND dialog, int id)
{
    RECT rect;
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    // Passing 2 points converts both corners of the rectangle. In client coordinates two dialogs
    // can be compared even if they opened at different places on the screen.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// What the dialog showed when the driver found it.
struct Seen
{
    HICON icon = nullptr;
    BOOL cancelEnabled = FALSE;
    BOOL cancelVisible = FALSE;
    BOOL closeGrayed = FALSE;
    std::string caption, text, okText, cancelText, firstCount;
    std::vector<std::string> counts;        // the countdown after each tick
    HWND focus = nullptr;
    // window is in screen coordinates, the other four are relative to the dialog's client area.
    RECT window = {}, ok = {}, cancel = {}, countdown = {}, message = {};
};

struct Flags
{
    int extraHeight = 0;
    int extraWidth = 0;
    BOOL singleButton = FALSE;
    BOOL focusOk = FALSE;
};

// Drives the modal dialog from inside its loop: a message posted before
// the dialog opens reaches this window once the dialog runs. It stops the
// dialog's own timer first, so that only its ticks count.
class CDriver : public CWnd
{
public:
    // Runs inside the dialog's loop, after the snapshot has been taken. It may be empty, and then
    // nothing is done to the dialog.
    std::function<void(HWND dialog)> m_action;
    Seen m_seen;
    bool m_bFound = false;

    static BOOL CALLBACK FindVisibleDialog(HWND window, LPARAM result)
    {
        char name[16] = "";
        ::GetClassNameA(window, name, sizeof(name));
        // "#32770" is the system's window class for dialog boxes. Returning TRUE goes on to the
        // next window, returning FALSE stops at the first match.
        if (std::string(name) != "#32770" || !::IsWindowVisible(window))
            return TRUE;
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
    }

    static HWND FindDialog()
    {
        // Stays null when this thread shows no dialog. Windows of other threads and programs are
        // not searched.
        HWND found = nullptr;
        ::EnumThreadWindows(::GetCurrentThreadId(), FindVisibleDialog, reinterpret_cast<LPARAM>(&found));
        return found;
    }

    // Has to run before the action, because ticks change the countdown text and a click ends the
    // dialog.
    void Look(HWND dialog)
    {
        HWND cancel = ::GetDlgItem(dialog, IDCANCEL);
        m_seen.icon = reinterpret_cast<HICON>(::SendDlgItemMessageA(dialog, IDC_MESSAGE_ICON, STM_GETICON, 0, 0));
        m_seen.cancelEnabled = ::IsWindowEnabled(cancel);
        // Reads the button's own style bit; IsWindowVisible would also depend on whether the
        // dialog itself is shown.
        m_seen.cancelVisible = (::GetWindowLongA(cancel, GWL_STYLE) & WS_VISIBLE) != 0;
        m_seen.closeGrayed =
            (::GetMenuState(::GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
        m_seen.caption = TextOf(dialog);
        m_seen.text = TextOf(::GetDlgItem(dialog, IDC_MESSAGE_TEXT));
        m_seen.okText = TextOf(::GetDlgItem(dialog, IDOK));
        m_seen.cancelText = TextOf(cancel);
        m_seen.firstCount = TextOf(::GetDlgItem(dialog, IDC_MESSAGE_COUNTDOWN));
        m_seen.focus = ::GetFocus();
        ::GetWindowRect(dialog, &m_seen.window);
        m_seen.ok = ClientRectOf(dialog, IDOK);
        m_seen.cancel = ClientRectOf(dialog, IDCANCEL);
        m_seen.countdown = ClientRectOf(dialog, IDC_MESSAGE_COUNTDOWN);
        m_seen.message = ClientRectOf(dialog, IDC_MESSAGE_TEXT);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DRIVE)
        {
            // WM_DRIVE is handled once per post. If no dialog is visible yet, the safety timer is
            // left running, so a dialog that opens later can still be cancelled.
            HWND dialog = FindDialog();
            if (!dialog)
                return 0;
            m_bFound = true;
            // Both timers stop before the snapshot: the first so it cannot cancel a dialog that
            // was found, the second so a real tick cannot add to the faked ones.
            KillTimer(SAFETY_TIMER);
            ::KillTimer(dialog, COUNTDOWN_TIMER);
            Look(dialog);
            if (m_action)
                m_action(dialog);
            return 0;
        }
        if (message == WM_TIMER && wParam == SAFETY_TIMER)
        {
            // A dialog that does not end by itself is cancelled, which fails the test.
            KillTimer(SAFETY_TIMER);
            if (HWND dialog = FindDialog())
                ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Ticks of the countdown, then what the player does.
std::function<void(HWND)> Ticks(int ticks, std::function<void(HWND)> then, std::vector<std::string>* counts)
{
    // The captures are copies, but counts is a copied pointer, so the vector has to live until the
    // dialog has ended.
    return [=](HWND dialog) {
        for (int i = 0; i < ticks; ++i)
        {
            // Sent rather than posted, so the dialog has handled the tick when its label is read.
            // From 5 seconds, five ticks read 4, 3, 2, 1, 1: the fifth ends the dialog and leaves
            // the label at 1.
            SendMessageA(dialog, WM_TIMER, COUNTDOWN_TIMER, 0);
            counts->push_back(TextOf(GetDlgItem(dialog, IDC_MESSAGE_COUNTDOWN)));
        }
        if (then)
            then(dialog);
    };
}

std::function<void(HWND)> Click(int id)
{
    // Posted, so the driver's handler returns to the dialog's loop before the click ends it.
    return [id](HWND dialog) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); };
}

// A key pressed while control id (0: the dialog itself) has the keyboard:
// the key messages go to it through the dialog's loop, as typed keys would.
// Which window of the desktop is active plays no part.
std::function<void(HWND)> Key(int id, WPARAM key)
{
    return [id, key](HWND dialog) {
        HWND target = id ? GetDlgItem(dialog, id) : dialog;
        UINT scan = MapVirtualKeyA(static_cast<UINT>(key), 0);
        // The low word is a repeat count of 1 and the scan code sits from bit 16 up. The release
        // below also sets the top two bits, for a key that was down and is now going up.
        PostMessageA(target, WM_KEYDOWN, key, 1 | (scan << 16));
        PostMessageA(target, WM_KEYUP, key, 1 | (scan << 16) | 0xC0000000);
    };
}

std::vector<BYTE> g_soundPlayed;
UINT g_soundFlags = 0;
BOOL WINAPI RecordSound(LPCSTR sound, UINT flags)
{
    // Copies the first four bytes, which works because the sound is passed as a pointer to data in
    // memory and not as a file name.
    g_soundPlayed.assign(reinterpret_cast<const BYTE*>(sound), reinterpret_cast<const BYTE*>(sound) + 4);
    g_soundFlags = flags;
    return TRUE;
}

class GameMessageDlgTest : public ::testing::Test
{
protected:
    // The command line supplies the title the dialog shows later. The driver window has to exist
    // before Show can post to it, and the recorder replaces the player so that the sound can be
    // checked.
    void SetUp() override
    {
        ASSERT_TRUE(m_app.ParseLobbyCommandLine((std::string("7|h|3|0|5|6|7|8|0|0|") + TITLE + "|9").c_str()));
        ASSERT_TRUE(m_driver.CreateEx(0, AfxRegisterWndClass(0), "driver", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
        SetSoundPlayer(RecordSound);
        g_soundPlayed.clear();
        g_soundFlags = 0;
    }
    void TearDown() override
    {
        SetSoundPlayer(nullptr);
        m_driver.DestroyWindow();
    }

    // Blocks until the dialog ends and returns its answer. seconds goes in as the start value and
    // comes back as what is left; it may be null.
    int Show(std::function<void(HWND)> action, int* seconds, int style, const Flags& flags = Flags(),
             LPCSTR okCaption = OK_TEXT, LPCSTR cancelCaption = CANCEL_TEXT)
    {
        m_driver.m_action = action;
        // Nothing reads the queue until the dialog's loop starts, so the message waits there.
        // Posting after ShowMessageDlg would be too late, as that call returns when the dialog is
        // already gone.
        m_driver.PostMessage(WM_DRIVE);
        m_driver.SetTimer(SAFETY_TIMER, 10000);
        return m_app.ShowMessageDlg(QUESTION, okCaption, cancelCaption, seconds, style, flags.extraHeight,
                                    flags.extraWidth, flags.singleButton, flags.focusOk);
    }

    CTestGameApp m_app;
    CDriver m_driver;
};

// One way of ending the dialog. With neither a click nor a key, the ticks have to be enough to run
// the countdown out.
struct AnswerCase
{
    const char* name;
    int style;
    int seconds;
    int ticks;
    int clicked;            // a button clicked after the ticks, or 0
    int keyFocus;           // with a key: the control focused first (0: as it was)
    WPARAM key;             // a key pressed after the ticks, or 0
    BOOL singleButton;
    int result;
    // The start value less the ticks, where a start below 1 counts as 1: 5 with 2 ticks leaves 3,
    // and -4 with 1 tick leaves 0.
    int secondsLeft;
    std::vector<std::string> counts;
};

TEST_F(GameMessageDlgTest, EachWayOfEndingGivesItsAnswerAndTheSecondsLeft)
{
    // When time runs out the answer is Cancel if the style lets Cancel be pressed and the button
    // is shown, otherwise OK. So 0x21 ends in IDCANCEL, but in IDOK with singleButton.
    const AnswerCase cases[] = {
        {"information counts down to OK", 0x00, 5, 5, 0, 0, 0, FALSE, IDOK, 0, {"4", "3", "2", "1", "1"}},
        {"a question counts down to Cancel", 0x21, 5, 5, 0, 0, 0, FALSE, IDCANCEL, 0, {"4", "3", "2", "1", "1"}},
        {"a stop notice counts down to OK", 0x10, 2, 2, 0, 0, 0, FALSE, IDOK, 0, {"1", "1"}},
        {"a warning counts down to OK", 0x30, 1, 1, 0, 0, 0, FALSE, IDOK, 0, {"1"}},
        {"information with Cancel counts down to Cancel", 0x41, 1, 1, 0, 0, 0, FALSE, IDCANCEL, 0, {"1"}},
        {"an unknown style counts down to Cancel", 0x01, 3, 3, 0, 0, 0, FALSE, IDCANCEL, 0, {"2", "1", "1"}},
        {"answered after 2 of 5 seconds", 0x21, 5, 2, IDOK, 0, 0, FALSE, IDOK, 3, {"4", "3"}},
        {"Cancel clicked at once", 0x21, 5, 0, IDCANCEL, 0, 0, FALSE, IDCANCEL, 5, {}},
        {"Space on Cancel presses Cancel", 0x21, 5, 0, 0, IDCANCEL, VK_SPACE, FALSE, IDCANCEL, 5, {}},
        {"Space on OK presses OK", 0x21, 5, 1, 0, IDOK, VK_SPACE, FALSE, IDOK, 4, {"4"}},
        {"Enter answers the default button", 0x21, 5, 0, 0, 0, VK_RETURN, FALSE, IDOK, 5, {}},
        {"Escape answers Cancel", 0x21, 5, 0, 0, 0, VK_ESCAPE, FALSE, IDCANCEL, 5, {}},
        {"a start of 0 is taken as 1", 0x21, 0, 1, 0, 0, 0, FALSE, IDCANCEL, 0, {"1"}},
        {"a negative start is taken as 1", 0x00, -4, 1, 0, 0, 0, FALSE, IDOK, 0, {"1"}},
        {"a hidden Cancel is not the automatic answer", 0x21, 2, 2, 0, 0, 0, TRUE, IDOK, 0, {"1", "1"}},
    };
    for (const AnswerCase& test : cases)
    {
        std::vector<std::string> counts;
        std::function<void(HWND)> then;
        if (test.clicked)
            then = Click(test.clicked);
        else if (test.key)
            then = Key(test.keyFocus, test.key);
        // A local copy, because the dialog writes the remaining seconds back through the pointer
        // and the cases are const.
        int seconds = test.seconds;
        Flags flags;
        flags.singleButton = test.singleButton;
        int result = Show(Ticks(test.ticks, then, &counts), &seconds, test.style, flags);
        EXPECT_TRUE(m_driver.m_bFound) << test.name;
        EXPECT_EQ(test.result, result) << test.name;
        EXPECT_EQ(test.secondsLeft, seconds) << test.name;
        EXPECT_EQ(test.counts, counts) << test.name;
        // The label shows the corrected start before the first tick: "5" for 5, but "1" for 0 and
        // for -4.
        std::string firstCount = std::to_string(test.seconds < 1 ? 1 : test.seconds);
        EXPECT_EQ(firstCount, m_driver.m_seen.firstCount) << test.name;
    }
}

TEST_F(GameMessageDlgTest, TheStyleChoosesTheIconAndWhetherCancelCanBePressed)
{
    struct Case
    {
        int style;
        LPCSTR icon;
        BOOL cancel;
    };
    const Case cases[] = {
        {0x00, IDI_ASTERISK, FALSE}, {0x10, IDI_HAND, FALSE}, {0x21, IDI_QUESTION, TRUE},
        {0x30, IDI_EXCLAMATION, FALSE}, {0x41, IDI_ASTERISK, TRUE}, {0x01, nullptr, TRUE}, {0x24, nullptr, TRUE},
    };
    for (const Case& test : cases)
    {
        int seconds = 5;
        EXPECT_EQ(IDOK, Show(Click(IDOK), &seconds, test.style)) << test.style;
        // With a null module LoadIconA returns the shared system icon, so handles can be compared
        // directly and need no destroying. A null entry expects no icon at all.
        HICON expected = test.icon ? LoadIconA(nullptr, test.icon) : nullptr;
        EXPECT_EQ(expected, m_driver.m_seen.icon) << "style " << test.style;
        EXPECT_EQ(test.cancel, m_driver.m_seen.cancelEnabled) << "style " << test.style;
        // Closing a dialog normally means Cancel, so the Close item has to be greyed exactly when
        // Cancel is disabled.
        EXPECT_EQ(!test.cancel, m_driver.m_seen.closeGrayed) << "style " << test.style << ": the Close item";
        EXPECT_TRUE(m_driver.m_seen.cancelVisible);
    }
}

TEST_F(GameMessageDlgTest, ItCarriesTheWindowTitleTheTextAndTheCaptions)
{
    int seconds = 5;
    EXPECT_EQ(IDOK, Show(Click(IDOK), &seconds, 0x21, Flags(), YES, NO));
    EXPECT_EQ(TITLE, m_driver.m_seen.caption);
    EXPECT_EQ(QUESTION, m_driver.m_seen.text);
    EXPECT_EQ(YES, m_driver.m_seen.okText);
    EXPECT_EQ(NO, m_driver.m_seen.cancelText);

    // An empty string and a null pointer are treated alike. seconds is still 5 here, because the
    // first dialog was answered without a tick.
    EXPECT_EQ(IDOK, Show(Click(IDOK), &seconds, 0x21, Flags(), "", nullptr));
    EXPECT_EQ(OK_TEXT, m_driver.m_seen.okText) << "empty captions keep the template's";
    EXPECT_EQ(CANCEL_TEXT, m_driver.m_seen.cancelText);
}

TEST_F(GameMessageDlgTest, WithoutSecondsItCountsFromTenAndWritesNothing)
{
    // The null pointer leaves nowhere to return the seconds, so the start value is visible in the
    // label alone.
    EXPECT_EQ(IDOK, Show(Click(IDOK), nullptr, 0x21));
    EXPECT_EQ("10", m_driver.m_seen.firstCount);
}

TEST_F(GameMessageDlgTest, ItPlaysItsSoundWhenItOpens)
{
    int seconds = 5;
    Show(Click(IDOK), &seconds, 0);
    ASSERT_EQ(4u, g_soundPlayed.size()) << "the program's sound 29014";
    EXPECT_EQ(std::vector<BYTE>({'R', 'I', 'F', 'F'}), g_soundPlayed);
    // SND_MEMORY is what lets RecordSound read the pointer as sound data; SND_NOSTOP keeps a sound
    // that is already playing from being cut off.
    EXPECT_EQ(static_cast<UINT>(SND_ASYNC | SND_NODEFAULT | SND_MEMORY | SND_NOSTOP), g_soundFlags);
}

TEST_F(GameMessageDlgTest, ExtraSizeGrowsTheDialogAndTheTextAndMovesTheRest)
{
    int seconds = 5;
    Show(Click(IDOK), &seconds, 0x21);
    // A copy, because the next Show overwrites m_seen.
    Seen plain = m_driver.m_seen;
    Flags flags;
    flags.extraHeight = 20;
    flags.extraWidth = 30;
    Show(Click(IDOK), &seconds, 0x21, flags);
    const Seen& grown = m_driver.m_seen;
    EXPECT_EQ(plain.window.right - plain.window.left + 30, grown.window.right - grown.window.left);
    EXPECT_EQ(plain.window.bottom - plain.window.top + 20, grown.window.bottom - grown.window.top);
    // These three keep their size and shift by the full extra amount. The message text below keeps
    // its top left corner and grows instead.
    for (auto moved : {&Seen::ok, &Seen::cancel, &Seen::countdown})
    {
        EXPECT_EQ((plain.*moved).left + 30, (grown.*moved).left);
        EXPECT_EQ((plain.*moved).top + 20, (grown.*moved).top);
        EXPECT_EQ((plain.*moved).right - (plain.*moved).left, (grown.*moved).right - (grown.*moved).left);
        EXPECT_EQ((plain.*moved).bottom - (plain.*moved).top, (grown.*moved).bottom - (grown.*moved).top);
    }
    EXPECT_EQ(plain.message.left, grown.message.left);
    EXPECT_EQ(plain.message.top, grown.message.top);
    EXPECT_EQ(plain.message.right + 30, grown.message.right);
    EXPECT_EQ(plain.message.bottom + 20, grown.message.bottom);
}

TEST_F(GameMessageDlgTest, ASingleButtonIsOkCentred)
{
    int seconds = 5;
    Show(Click(IDOK), &seconds, 0x21);
    Seen plain = m_driver.m_seen;
    Flags flags;
    flags.singleButton = TRUE;
    EXPECT_EQ(IDOK, Show(Click(IDOK), &seconds, 0x21, flags));
    const Seen& single = m_driver.m_seen;
    EXPECT_FALSE(single.cancelVisible);
    int okWidth = single.ok.right - single.ok.left;
    EXPECT_EQ(plain.ok.right - plain.ok.left, okWidth);
    EXPECT_EQ(plain.ok.top, single.ok.top);
    // Centred by the full window width: a window 300 wide with a button of 80 puts its left edge
    // at 110.
    EXPECT_EQ((single.window.right - single.window.left - okWidth) / 2, single.ok.left);
}

// Where the focus goes is left to the dialog manager unless OK is to have it;
// which window the desktop has activated decides whether it shows.
class CInitRecordingDlg : public CGameMessageDlg
{
public:
    // Starts as neither TRUE nor FALSE, so a dialog that never initialised fails both comparisons.
    BOOL m_bInitResult = -1;
    BOOL OnInitDialog() override
    {
        m_bInitResult = CGameMessageDlg::OnInitDialog();
        return m_bInitResult;
    }
};

TEST_F(GameMessageDlgTest, FocusOnOkKeepsTheDialogManagerFromMovingIt)
{
    for (BOOL focusOk : {FALSE, TRUE})
    {
        CInitRecordingDlg dialog;
        dialog.m_bFocusOk = focusOk;
        // Opened without Show, so the action and the message are set up by hand, and no safety
        // timer is started.
        m_driver.m_action = Click(IDOK);
        m_driver.PostMessage(WM_DRIVE);
        EXPECT_EQ(IDOK, dialog.DoModal());
        // OnInitDialog returns FALSE to say that it has set the focus itself; with TRUE the dialog
        // manager would move the focus to its own choice.
        EXPECT_EQ(!focusOk, dialog.m_bInitResult) << focusOk;
    }
}

// The message's colour, which ShowMessageDlg leaves black.
TEST_F(GameMessageDlgTest, TheMessageIsDrawnInTheTextColour)
{
    CGameMessageDlg dialog;
    dialog.m_strText = QUESTION;
    dialog.m_crText = RGB(200, 10, 20);
    COLORREF seen = 0;
    m_driver.m_action = [&seen](HWND window) {
        HWND text = GetDlgItem(window, IDC_MESSAGE_TEXT);
        HDC dc = GetDC(text);
        // Asks the dialog to colour a device context owned by the test. The colour has to be read
        // back before the context is released.
        SendMessageA(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(text));
        seen = GetTextColor(dc);
        ReleaseDC(text, dc);
        PostMessageA(window, WM_COMMAND, IDOK, 0);
    };
    m_driver.PostMessage(WM_DRIVE);
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ(RGB(200, 10, 20), seen);
}

TEST_F(GameMessageDlgTest, ACountdownEndsByItselfInRealTime)
{
    int seconds = 1;
    // No WM_DRIVE is posted, so the driver neither stops the dialog's timer nor clicks; the safety
    // timer remains as the way out.
    m_driver.SetTimer(SAFETY_TIMER, 10000);
    DWORD start = GetTickCount();
    int result = m_app.ShowMessageDlg(QUESTION, OK_TEXT, CANCEL_TEXT, &seconds, 0x00);
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(0, seconds);
    // The limit is a little under one second because both the timer and the tick count are coarse.
    // The unsigned difference stays right if the tick count wraps.
    EXPECT_GE(GetTickCount() - start, 900u);
}
}
