/*
 * Follows messages from a window to the handlers in its message map, and notifications from child
 * buttons to the control's object first and the parent's map second. Handlers append to a shared
 * log, which the fixture clears before it creates the window, and the tests compare whole logs so
 * that an extra or missing call shows up. Buttons start as raw windows and gain an object only by
 * subclassing; they are unsubclassed before the local object goes out of scope. Further tests
 * cover the lifetime of temporary and permanent objects and creation through runtime classes.
 */
#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const UINT WM_TEST_SUM = WM_APP + 1;
const UINT ID_FIRST = 100;
const UINT ID_RANGE_FIRST = 200;
const UINT ID_RANGE_LAST = 210;
const UINT ID_BUTTON = 300;
const UINT ID_PASSING_BUTTON = 301;

std::vector<std::string> g_calls;

// A child button that handles its own clicks, or looks and passes them on.
class CReflectingButton : public CWnd
{
public:
    // FALSE makes OnClickedEx keep the click; TRUE lets the parent's handler run as well.
    BOOL m_bPassOn = FALSE;

protected:
    void OnClicked() { g_calls.push_back("button: clicked"); }
    BOOL OnClickedEx()
    {
        g_calls.push_back("button: saw click");
        // An _EX handler returns TRUE when the notification is finished with. Passing on is
        // therefore the negated flag: m_bPassOn TRUE gives FALSE, and routing continues to the
        // parent.
        return !m_bPassOn;
    }
    void OnNotifyClick(NMHDR*, LRESULT* result)
    {
        g_calls.push_back("button: notify");
        *result = 7;
    }
    DECLARE_MESSAGE_MAP()
};

// The plain reflect entry always ends the routing, while the _EX entry leaves that to its
// handler's result.
BEGIN_MESSAGE_MAP(CReflectingButton, CWnd)
    ON_CONTROL_REFLECT(BN_DOUBLECLICKED, OnClicked)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClickedEx)
    ON_NOTIFY_REFLECT(NM_CLICK, OnNotifyClick)
END_MESSAGE_MAP()

class CTestWindow : public CWnd
{
public:
    bool m_bCreated = false;
    bool m_bFinal = false;

protected:
    int OnCreate(LPCREATESTRUCT create)
    {
        m_bCreated = create != nullptr;
        return 0;
    }
    LRESULT OnSum(WPARAM wParam, LPARAM lParam) { return static_cast<LRESULT>(wParam + lParam); }
    void OnFirst() { g_calls.push_back("first"); }
    void OnRange(UINT id) { g_calls.push_back("range " + std::to_string(id)); }
    void OnButton() { g_calls.push_back("parent: clicked " + std::to_string(ID_BUTTON)); }
    void OnPassingButton() { g_calls.push_back("parent: clicked " + std::to_string(ID_PASSING_BUTTON)); }
    // Shared by two entries in the map, so the log takes the id from the header to show which
    // button it was.
    void OnChildNotifyClick(NMHDR* header, LRESULT* result)
    {
        g_calls.push_back("parent: notify " + std::to_string(header->idFrom));
        *result = 9;
    }
    // Called after the window's last message, so the flag marks the very end of the window's life
    // while the object itself lives on in the fixture.
    void PostNcDestroy() override { m_bFinal = true; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestWindow, CWnd)
    ON_WM_CREATE()
    ON_MESSAGE(WM_TEST_SUM, OnSum)
    ON_COMMAND(ID_FIRST, OnFirst)
    ON_COMMAND_RANGE(ID_RANGE_FIRST, ID_RANGE_LAST, OnRange)
    ON_BN_CLICKED(ID_BUTTON, OnButton)
    ON_BN_CLICKED(ID_PASSING_BUTTON, OnPassingButton)
    ON_NOTIFY(NM_CLICK, ID_BUTTON, OnChildNotifyClick)
    ON_NOTIFY(NM_CLICK, ID_PASSING_BUTTON, OnChildNotifyClick)
END_MESSAGE_MAP()

class MessageRoutingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_calls.clear();
        ASSERT_TRUE(m_window.CreateEx(0, nullptr, "test", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr));
    }
    void TearDown() override { m_window.DestroyWindow(); }

    HWND MakeButton(UINT id)
    {
        // For a child window the menu parameter carries the control id. The button gets no C++
        // object here, which leaves each test free to subclass it or not.
        return CreateWindowExA(0, "BUTTON", "b", WS_CHILD | BS_PUSHBUTTON, 0, 0, 50, 20, m_window.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    }

    LRESULT Notify(HWND from, UINT id, int code)
    {
        // The sent message returns whatever the handler wrote to its result pointer, so 7 means
        // the button answered and 9 means the parent did.
        NMHDR header = {from, id, static_cast<UINT>(code)};
        return m_window.SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
    }

    CTestWindow m_window;
};

TEST_F(MessageRoutingTest, WindowMessagesReachTheirMapEntries)
{
    // WM_CREATE arrives while CreateEx is still running. It can reach OnCreate only if the handle
    // was tied to the object before that, not after the call returned.
    EXPECT_TRUE(m_window.m_bCreated) << "WM_CREATE came through the map: the object had the window from its start";
    EXPECT_EQ(11, m_window.SendMessage(WM_TEST_SUM, 5, 6));
    EXPECT_EQ(&m_window, CWnd::FromHandlePermanent(m_window.m_hWnd));
}

TEST_F(MessageRoutingTest, CommandsAndRanges)
{
    m_window.SendMessage(WM_COMMAND, MAKEWPARAM(ID_FIRST, 0));
    m_window.SendMessage(WM_COMMAND, MAKEWPARAM(ID_FIRST, 1));     // an accelerator
    m_window.SendMessage(WM_COMMAND, MAKEWPARAM(ID_RANGE_FIRST + 4, 0));
    // One past the end of the range, 211, has no entry, so nothing is logged for it; 200 + 4 above
    // gives "range 204".
    m_window.SendMessage(WM_COMMAND, MAKEWPARAM(ID_RANGE_LAST + 1, 0));
    std::vector<std::string> expected = {"first", "first", "range 204"};
    EXPECT_EQ(expected, g_calls);
}

TEST_F(MessageRoutingTest, ControlNotificationsAreOfferedToTheControlFirst)
{
    CReflectingButton button, passing;
    ASSERT_TRUE(button.SubclassWindow(MakeButton(ID_BUTTON)));
    ASSERT_TRUE(passing.SubclassWindow(MakeButton(ID_PASSING_BUTTON)));
    passing.m_bPassOn = TRUE;

    button.SendMessage(BM_CLICK);       // the real control tells its parent
    passing.SendMessage(BM_CLICK);
    // Sent by hand because a button without the BS_NOTIFY style does not report double clicks. The
    // handle in lParam is what leads to the control's object.
    m_window.SendMessage(WM_COMMAND, MAKEWPARAM(ID_BUTTON, BN_DOUBLECLICKED), reinterpret_cast<LPARAM>(button.m_hWnd));
    // The first button keeps its click, so there is no "parent: clicked 300". The second logs it
    // and passes it on, which adds the line with 301.
    std::vector<std::string> expected = {"button: saw click", "button: saw click", "parent: clicked 301",
                                         "button: clicked"};
    EXPECT_EQ(expected, g_calls);
    // Letting go of the windows here keeps the local objects' destructors away from them; they are
    // destroyed with their parent in TearDown.
    button.UnsubclassWindow();
    passing.UnsubclassWindow();
}

TEST_F(MessageRoutingTest, NotificationsAreReflectedThenRoutedByIdAndCode)
{
    CReflectingButton button;
    ASSERT_TRUE(button.SubclassWindow(MakeButton(ID_BUTTON)));
    HWND plain = MakeButton(ID_PASSING_BUTTON);
    EXPECT_EQ(7, Notify(button.m_hWnd, ID_BUTTON, NM_CLICK)) << "taken by the control";
    EXPECT_EQ(9, Notify(plain, ID_PASSING_BUTTON, NM_CLICK)) << "a control without an object: the parent's map";
    // Neither map has an entry for NM_DBLCLK, so the result stays 0 and the log gains no line.
    EXPECT_EQ(0, Notify(plain, ID_PASSING_BUTTON, NM_DBLCLK));
    std::vector<std::string> expected = {"button: notify", "parent: notify 301"};
    EXPECT_EQ(expected, g_calls);
    button.UnsubclassWindow();
}

TEST_F(MessageRoutingTest, SubclassingKeepsTheControlsOwnBehaviour)
{
    HWND raw = MakeButton(ID_BUTTON);
    // Remembered so the test can show that subclassing replaces the procedure and that
    // unsubclassing puts the same one back.
    WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(raw, GWLP_WNDPROC));
    CReflectingButton button;
    ASSERT_TRUE(button.SubclassWindow(raw));
    EXPECT_NE(reinterpret_cast<LONG_PTR>(original), GetWindowLongPtrA(raw, GWLP_WNDPROC));
    button.SetWindowText("clicked?");
    CString text;
    button.GetWindowText(text);
    EXPECT_STREQ("clicked?", text) << "what the map leaves goes to the button's own procedure";
    EXPECT_EQ(raw, button.UnsubclassWindow());
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(original), GetWindowLongPtrA(raw, GWLP_WNDPROC));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(raw));
}

TEST_F(MessageRoutingTest, TemporaryObjectsLiveUntilTheTempMapGoes)
{
    HWND raw = MakeButton(ID_BUTTON);
    CWnd* temporary = CWnd::FromHandle(raw);
    ASSERT_NE(nullptr, temporary);
    EXPECT_EQ(temporary, CWnd::FromHandle(raw));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(raw));
    EXPECT_EQ(&m_window, temporary->GetParent());
    CWnd::DeleteTempMap();
    EXPECT_TRUE(IsWindow(raw)) << "deleting the temporary object leaves the window";
}

TEST_F(MessageRoutingTest, DestroyingTheWindowLetsTheObjectGo)
{
    // Copied first, because destroying the window resets m_hWnd and the map lookup below needs the
    // old handle.
    HWND hWnd = m_window.m_hWnd;
    EXPECT_TRUE(m_window.DestroyWindow());
    EXPECT_EQ(nullptr, m_window.m_hWnd);
    EXPECT_TRUE(m_window.m_bFinal);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hWnd));
}

TEST(RuntimeClass, DynamicCreationAndKinds)
{
    // The object comes from the heap and has no window yet, so the test deletes it itself.
    CObject* object = RUNTIME_CLASS(CWnd)->CreateObject();
    ASSERT_NE(nullptr, object);
    EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(object->IsKindOf(RUNTIME_CLASS(CWinThread)));
    EXPECT_STREQ("CWnd", object->GetRuntimeClass()->m_lpszClassName);
    delete object;
    EXPECT_EQ(nullptr, RUNTIME_CLASS(CWinThread)->CreateObject()) << "dynamic, not dyncreate";
}
}
