/*
 * Tests the advert browser control and the pane around it. Two recorders stand at its ends:
 * CRecordingHtmlCtrl collects the commands taken from app: links, and CRecordingBrowser collects
 * the navigations that would go to the real browser. The first tests call the control directly,
 * later ones create the system's control in place of a static, and the last drives the whole pane
 * through window messages. The fixture keeps OLE initialized around each test, which the real
 * control needs.
 */
#include "AdvertView.h"

#include "FrameworkMessages.h"
#include "FrameworkResource.h"
#include "PanesTestSupport.h"
#include "RecordingBrowser.h"

#include <gtest/gtest.h>

#include <exdispid.h>

#include <string>
#include <vector>

namespace
{
// Overriding OnAppCmd keeps each command in order, so a test can check both its text and that no
// other command came.
class CRecordingHtmlCtrl : public CHtmlCtrl
{
public:
    std::vector<std::string> m_commands;
    void OnAppCmd(LPCSTR command) override { m_commands.push_back(command); }
};

// A hidden window with a static control 135, as a form would have.
class CHolder
{
public:
    CHolder()
    {
        m_hWnd = ::CreateWindowExA(0, "Static", "", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 400, 300, nullptr, nullptr,
                                   nullptr, nullptr);
        ::CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 10, 20, 200, 100, m_hWnd,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_ADVERT_BROWSER)), nullptr, nullptr);
        m_wnd.Attach(m_hWnd);
    }
    ~CHolder()
    {
        // The window was made with the plain API and is destroyed that way, so the CWnd lets go of
        // the handle first and its destructor finds none.
        m_wnd.Detach();
        ::DestroyWindow(m_hWnd);
    }
    HWND m_hWnd;
    CWnd m_wnd;
};

// A child's place in its parent as "left,top,right,bottom".
std::string ChildRect(HWND child)
{
    // GetWindowRect gives screen coordinates. Mapping the rectangle as two points turns both
    // corners into the parent's client coordinates.
    RECT rect;
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
           std::to_string(rect.bottom);
}

class AdvertViewTest : public ::testing::Test
{
protected:
    void SetUp() override { ::OleInitialize(nullptr); }
    void TearDown() override
    {
        // Messages still queued are handled while OLE is up, before it is uninitialized.
        PumpPending();
        ::OleUninitialize();
    }
    CPanesTestApp m_app;
};
}

TEST_F(AdvertViewTest, AppLinksBecomeCommandsAndStayOnThePage)
{
    struct LinkCase
    {
        const char* url;
        bool cancelled;
        const char* command;
    };
    // The prefix counts in any case but only at the start and with its colon: "apps:help", the too
    // short "ap" and "about:app:help" are ordinary addresses. A bare "app:" still gives a command,
    // an empty one; a null command here means that none is expected.
    const LinkCase cases[] = {
        {"APP:help", true, "help"},
        {"app:rules", true, "rules"},
        {"App:two words", true, "two words"},
        {"app:", true, ""},
        {"http://ads.example/pq.htm", false, nullptr},
        {"apps:help", false, nullptr},
        {"ap", false, nullptr},
        {"", false, nullptr},
        {"about:app:help", false, nullptr},
    };
    for (const LinkCase& test : cases)
    {
        // A new control for each case keeps earlier commands out of the count.
        CRecordingHtmlCtrl control;
        CByteArray posted;
        // 7 is neither TRUE nor FALSE, so the check also fails when the handler leaves cancel
        // unset.
        BOOL cancel = 7;
        control.OnBeforeNavigate2(test.url, 0, "", posted, "", &cancel);
        EXPECT_EQ(test.cancelled ? TRUE : FALSE, cancel) << test.url;
        if (test.command)
        {
            ASSERT_EQ(1u, control.m_commands.size()) << test.url;
            EXPECT_EQ(test.command, control.m_commands[0]) << test.url;
        }
        else
        {
            EXPECT_TRUE(control.m_commands.empty()) << test.url;
        }
    }
}

TEST_F(AdvertViewTest, NavigateUrlBuildsTheBrowsersArguments)
{
    CRecordingBrowser browser;
    CHtmlCtrl control;
    control.SetBrowserAppForTest(&browser);
    control.NavigateUrl("http://ads.example/window/7/pq.htm");
    control.NavigateUrl("http://ads.example/", 14, "_blank", "X-Test: 1\r\n", "k=v&w=2");
    // An explicit length wins over the text's own: 2 sends only "ab" of "abcdef".
    control.NavigateUrl("http://ads.example/", 0, nullptr, nullptr, "abcdef", 2);
    control.NavigateUrl("http://ads.example/\xB9\xE3\xB8\xE6");  // GBK for 广告
    // Setting null makes the control drop its reference, which must happen before the count is
    // checked and while the recorder still exists.
    control.SetBrowserAppForTest(nullptr);
    EXPECT_EQ(1, browser.m_nReferences) << "the view gave its reference back";
    ASSERT_EQ(4u, browser.m_navigations.size());

    const CRecordingBrowser::Navigation& plain = browser.m_navigations[0];
    EXPECT_EQ(L"http://ads.example/window/7/pq.htm", plain.url);
    EXPECT_EQ(VT_I4, plain.flagsType);
    EXPECT_EQ(0, plain.flags);
    // Left-out strings are expected as a BSTR variant holding null, whereas left-out post data is
    // expected as VT_EMPTY.
    EXPECT_EQ(VT_BSTR, plain.targetType);
    EXPECT_TRUE(plain.targetNull);
    EXPECT_EQ(VT_BSTR, plain.headersType);
    EXPECT_TRUE(plain.headersNull);
    EXPECT_EQ(VT_EMPTY, plain.postType);

    const CRecordingBrowser::Navigation& full = browser.m_navigations[1];
    EXPECT_EQ(14, full.flags);
    EXPECT_EQ(L"_blank", full.target);
    EXPECT_EQ(L"X-Test: 1\r\n", full.headers);
    // Post data travels as an array of bytes, not as a string, so it does not pass through a
    // conversion to wide characters.
    EXPECT_EQ(VT_ARRAY | VT_UI1, full.postType);
    EXPECT_EQ("k=v&w=2", full.post) << "length 0 takes the text's length";

    EXPECT_EQ("ab", browser.m_navigations[2].post);
    // The four GBK bytes must arrive as two UTF-16 characters.
    EXPECT_EQ(std::wstring(L"http://ads.example/\u5E7F\u544A"), browser.m_navigations[3].url);
}

TEST_F(AdvertViewTest, WithoutAControlToReplaceNoBrowserIsMade)
{
    // With the placeholder gone, CreateFromStatic has neither a position nor an ID to take over
    // and must fail without leaving a window.
    CHolder holder;
    ::DestroyWindow(::GetDlgItem(holder.m_hWnd, IDC_ADVERT_BROWSER));
    CHtmlCtrl control;
    EXPECT_FALSE(control.CreateFromStatic(IDC_ADVERT_BROWSER, &holder.m_wnd));
    EXPECT_EQ(nullptr, control.m_hWnd);
    control.NavigateUrl("http://ads.example/");     // nothing to navigate: nothing happens
}

TEST_F(AdvertViewTest, TheRealControlTakesTheStaticsPlaceAndItsEvents)
{
    CHolder holder;
    CRecordingHtmlCtrl control;
    ASSERT_TRUE(control.CreateFromStatic(IDC_ADVERT_BROWSER, &holder.m_wnd));
    EXPECT_EQ(control.m_hWnd, ::GetDlgItem(holder.m_hWnd, IDC_ADVERT_BROWSER));
    // The static was placed at 10,20 with size 200 by 100, so its right and bottom edges are 210
    // and 120.
    EXPECT_EQ("10,20,210,120", ChildRect(control.m_hWnd));
    EXPECT_NE(0, control.GetStyle() & WS_VISIBLE);
    ASSERT_NE(nullptr, control.GetBrowserApp()) << "the system's browser control";

    // The control's BeforeNavigate2 event, as the control raises it.
    IDispatch* sink = control.GetEventSink();
    ASSERT_NE(nullptr, sink);
    struct EventCase
    {
        const wchar_t* url;
        VARIANT_BOOL cancel;
        // This is the running total, because both events go to the same control: the ordinary
        // address leaves it at 1.
        size_t commands;
    };
    const EventCase events[] = {
        {L"APP:help", VARIANT_TRUE, 1},
        {L"http://ads.example/next.htm", VARIANT_FALSE, 1},
    };
    for (const EventCase& test : events)
    {
        BSTR url = ::SysAllocString(test.url);
        VARIANT urlValue, args[7];
        ::VariantInit(&urlValue);
        urlValue.vt = VT_BSTR;
        urlValue.bstrVal = url;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        for (VARIANT& arg : args)
            ::VariantInit(&arg);
        // DISPPARAMS holds arguments in reverse order. Of the event's seven, the address is the
        // second and so sits at index 5, and the cancel flag is the last and sits at index 0. Both
        // are passed by reference, which lets the handler write its answer into cancel.
        args[5].vt = VT_BYREF | VT_VARIANT;
        args[5].pvarVal = &urlValue;
        args[0].vt = VT_BYREF | VT_BOOL;
        args[0].pboolVal = &cancel;
        DISPPARAMS params = {args, nullptr, 7, 0};
        sink->Invoke(DISPID_BEFORENAVIGATE2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        EXPECT_EQ(test.cancel, cancel);
        EXPECT_EQ(test.commands, control.m_commands.size());
        ::SysFreeString(url);
    }
    ASSERT_EQ(1u, control.m_commands.size());
    EXPECT_EQ("help", control.m_commands[0]);
    control.DestroyWindow();
    EXPECT_EQ(nullptr, control.GetBrowserApp()) << "the control went with the window";
}

TEST_F(AdvertViewTest, ThePaneHoldsTheBrowserSizedToItAndNavigatesOnEachRefresh)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "advert", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 500, 400,
                                nullptr, nullptr));
    CAdvertView* pane = static_cast<CAdvertView*>(RUNTIME_CLASS(CAdvertView)->CreateObject());
    ASSERT_TRUE(pane->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &parent, 0xE901));
    // No frame window is there to send the initial update, so the test sends it itself before it
    // looks for the browser.
    pane->SendMessage(WM_INITIALUPDATE);
    HWND browser = ::GetDlgItem(pane->m_hWnd, IDC_ADVERT_BROWSER);
    ASSERT_NE(nullptr, browser);
    EXPECT_EQ(pane->GetBrowser().m_hWnd, browser);
    EXPECT_NE(nullptr, pane->GetBrowser().GetBrowserApp());

    pane->MoveWindow(0, 0, 320, 240);
    CRect client;
    ::GetClientRect(pane->m_hWnd, &client);
    // The expected size is read from the client area, not taken from the 320 by 240 of MoveWindow,
    // since a border would make the client area smaller.
    EXPECT_EQ("0,0," + std::to_string(client.Width()) + "," + std::to_string(client.Height()), ChildRect(browser))
        << "the browser fills the pane";

    CRecordingBrowser recorder;
    // From here on the recorder replaces the system's browser, so the addresses below are noted
    // and not loaded.
    pane->GetBrowser().SetBrowserAppForTest(&recorder);
    ASSERT_TRUE(CAdvertView::PostAdvertUrl(pane->m_hWnd, "http://ads.example/advert/window/7/pq.htm"));
    ASSERT_TRUE(CAdvertView::PostAdvertUrl(pane->m_hWnd, "http://other.example/"));
    // Both posts are still queued, so both blocks are pending; pumping the messages must navigate
    // in posting order and bring the count back to 0.
    EXPECT_EQ(2, CAdvertView::GetPendingUrlCount());
    PumpPending();
    ASSERT_EQ(2u, recorder.m_navigations.size());
    EXPECT_EQ(L"http://ads.example/advert/window/7/pq.htm", recorder.m_navigations[0].url);
    EXPECT_EQ(L"http://other.example/", recorder.m_navigations[1].url);
    EXPECT_EQ(0, CAdvertView::GetPendingUrlCount()) << "each block freed";

    char foreign[] = "http://evil.example/";
    // This pointer did not come from PostAdvertUrl, so the pane must ignore it. SendMessage
    // returns only after the pane has handled it, so the count can be checked at once.
    pane->SendMessage(WM_GAME_REFRESH, reinterpret_cast<WPARAM>(foreign), 0);
    EXPECT_EQ(2u, recorder.m_navigations.size()) << "a block the pane was not given is dropped";
    // The pane must let go of the recorder, a local object, before the windows are destroyed.
    pane->GetBrowser().SetBrowserAppForTest(nullptr);
    parent.DestroyWindow();
}
