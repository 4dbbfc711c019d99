/*
 * Exercises a static control that behaves as a hyperlink, on a real dialog built from a test
 * resource. The fixture swaps the URL opener for a recorder that signals an event, so a test can
 * wait for an open made on another thread, while clicks travel through the dialog's message map
 * into a second list. Colours are checked both by asking the dialog with WM_CTLCOLORSTATIC and by
 * counting pixels in a captured image. The mouse is simulated with sent messages, but the capture
 * is the real one, so tests that leave the link hovering release it themselves. The auto-sizing
 * test builds its own parent and statics instead of using the dialog.
 */
#include "LinkStatic.h"

#include "ControlsTestResource.h"
#include "ControlsTestSupport.h"
#include "UrlLauncher.h"

#include <PixelAssertions.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
const COLORREF LINK = RGB(0, 0, 238);
const COLORREF VISITED = RGB(85, 26, 139);
// A known background, which the links let show through.
const COLORREF DIALOG_BACK = RGB(255, 255, 255);

std::vector<int> g_clicks;
// Signalled by RecordOpen after each recorded open; SetUp creates it anew for every test.
HANDLE g_opened = nullptr;
std::vector<std::string> g_opens;

void RecordOpen(const char* quotedArgument)
{
    // The entry is stored before the event is set, so a test whose wait has returned finds it in
    // the list.
    g_opens.push_back(quotedArgument);
    ::SetEvent(g_opened);
}

// The user-information popup's two links, as its DoDataExchange attaches them.
class CLinkDialog : public CDialog
{
public:
    CLinkStatic m_close;
    CLinkStatic m_refresh;

    void OnCloseClicked() { g_clicks.push_back(IDC_LINK_CLOSE); }
    void OnRefreshClicked() { g_clicks.push_back(IDC_LINK_REFRESH); }

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        // DDX_Control subclasses the existing static windows while the dialog initialises. A link
        // set up before Create, for example with SetUrl, therefore already has its settings when
        // it is attached.
        DDX_Control(pDX, IDC_LINK_REFRESH, m_refresh);
        DDX_Control(pDX, IDC_LINK_CLOSE, m_close);
    }
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
    {
        // The base class reflects the message to the link, which sets its text colour in pDC. The
        // call is needed even though its brush is dropped for statics below.
        HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
        // A hollow brush keeps the static from painting over the background the dialog has erased.
        if (nCtlColor == CTLCOLOR_STATIC)
            return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
        return brush;
    }
    // Fills the client area with a fixed colour, so the captured pixels do not depend on the
    // system's dialog colour. TRUE tells Windows that the erasing is done.
    BOOL OnEraseBkgnd(CDC* pDC)
    {
        CRect client;
        GetClientRect(client);
        pDC->FillSolidRect(client, DIALOG_BACK);
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLinkDialog, CDialog)
    ON_CONTROL(STN_CLICKED, IDC_LINK_CLOSE, OnCloseClicked)
    ON_CONTROL(STN_CLICKED, IDC_LINK_REFRESH, OnRefreshClicked)
    ON_WM_CTLCOLOR()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

class LinkStaticTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lists are globals and outlive the fixture, so each test has to start by emptying
        // them.
        g_clicks.clear();
        g_opens.clear();
        // Auto-reset and initially unsignalled: one successful wait uses up one signal.
        g_opened = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
        SetUrlOpener(RecordOpen);
    }
    void TearDown() override
    {
        // Tests that never call OpenDialog leave this handle null.
        if (m_dialog.m_hWnd)
            m_dialog.DestroyWindow();
        // The recorder is taken out before its event is closed, because RecordOpen signals that
        // handle.
        SetUrlOpener(nullptr);
        ::CloseHandle(g_opened);
    }
    void OpenDialog()
    {
        ASSERT_TRUE(m_dialog.Create(IDD_TEST_LINK_DIALOG));
        // Only the position changes, since SWP_NOSIZE ignores the two zero sizes. The dialog is
        // shown without being activated, so that its links can be captured.
        m_dialog.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    // The text colour and brush the link's parent answers for it, through the control's own reflection.
    COLORREF TextColourOf(CLinkStatic& link, HBRUSH* brush = nullptr, int* backMode = nullptr)
    {
        // Nothing is drawn here; the small canvas only supplies a device context for the handlers
        // to set colours in.
        CPixelCanvas canvas(4, 4);
        LRESULT answer = ::SendMessageA(m_dialog.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(canvas.Dc()),
                                        reinterpret_cast<LPARAM>(link.m_hWnd));
        if (brush)
            *brush = reinterpret_cast<HBRUSH>(answer);
        if (backMode)
            *backMode = ::GetBkMode(canvas.Dc());
        // The message returns just a brush, so the text colour has to be read back from the
        // context.
        return ::GetTextColor(canvas.Dc());
    }
    // How many pixels of the link's place on the dialog have exactly colour.
    int PixelsOfColour(CLinkStatic& link, COLORREF colour)
    {
        CRect client;
        m_dialog.GetClientRect(client);
        // The whole dialog is captured and not the link alone, because the link's background comes
        // from its parent.
        CPixelCanvas canvas(client.Width(), client.Height());
        CaptureClient(m_dialog.m_hWnd, canvas, client.Width(), client.Height());
        CRect place = ChildRect(link.m_hWnd);
        // A COLORREF keeps red in the low byte while the canvas counts with red in the high one:
        // LINK, RGB(0, 0, 238), is 0xEE0000 as a COLORREF and becomes 0x0000EE here.
        DWORD rgb = GetRValue(colour) << 16 | GetGValue(colour) << 8 | GetBValue(colour);
        return canvas.CountColour(place, rgb);
    }
    // Coordinates are relative to the link's client area and may lie outside it, as they do for a
    // window that holds the capture.
    void MoveOver(CLinkStatic& link, int x, int y) { link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
    CRect ClientOf(CLinkStatic& link)
    {
        CRect client;
        link.GetClientRect(client);
        return client;
    }

    CLinkDialog m_dialog;
};
}

TEST_F(LinkStaticTest, AttachingMakesTheStaticALinkInSimSun)
{
    OpenDialog();
    CLinkStatic& link = m_dialog.m_close;
    // Without SS_NOTIFY a static does not send STN_CLICKED to its parent.
    EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
    EXPECT_STREQ("关闭", link.GetLinkText());

    HFONT font = reinterpret_cast<HFONT>(link.SendMessage(WM_GETFONT));
    LOGFONTA logFont = {};
    ASSERT_TRUE(::GetObjectA(font, sizeof(logFont), &logFont));
    EXPECT_STREQ("宋体", logFont.lfFaceName);
    // A negative height asks for the character height in pixels, not the height of the whole cell.
    EXPECT_EQ(-12, logFont.lfHeight);
    EXPECT_EQ(400, logFont.lfWeight);
    EXPECT_EQ(0, logFont.lfUnderline);
    EXPECT_EQ(134, logFont.lfCharSet);
    EXPECT_EQ(3, logFont.lfOutPrecision);
    EXPECT_EQ(2, logFont.lfClipPrecision);
    EXPECT_EQ(1, logFont.lfQuality);
    EXPECT_EQ(2, logFont.lfPitchAndFamily);

    // The tooltip repeats the control's own text over its client area.
    CToolTipCtrl& tip = link.GetToolTip();
    ASSERT_EQ(1, tip.GetToolCount());
    char text[80] = "";
    TOOLINFOA tool = {};
    // The oldest structure size, which tooltips of both common controls version 5 and version 6
    // accept.
    tool.cbSize = TTTOOLINFOA_V1_SIZE;
    // The window and the id together name the tool, so both must match what the link registered.
    tool.hwnd = link.m_hWnd;
    tool.uId = CLinkStatic::TOOL_ID;
    tool.lpszText = text;
    tip.SendMessage(TTM_GETTEXTA, sizeof(text), reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ("关闭", text);
    ASSERT_TRUE(tip.SendMessage(TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_TRUE(RectIs(ClientOf(link), tool.rect));
}

namespace
{
// The tooltip's own window procedure while RecordRelays stands in for it. It is needed for
// forwarding and for putting the window back.
WNDPROC g_tipProcedure = nullptr;
std::vector<UINT> g_relayed;

LRESULT CALLBACK RecordRelays(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The lParam of TTM_RELAYEVENT points to the relayed MSG. Only its message number is kept, as
    // the structure belongs to the caller.
    if (message == TTM_RELAYEVENT && lParam)
        g_relayed.push_back(reinterpret_cast<const MSG*>(lParam)->message);
    return ::CallWindowProcA(g_tipProcedure, window, message, wParam, lParam);
}
}

TEST_F(LinkStaticTest, EveryMessageForTheLinkPassesItsTooltipFirst)
{
    OpenDialog();
    CLinkStatic& link = m_dialog.m_close;
    HWND tip = link.GetToolTip().m_hWnd;
    // SetUp does not clear this list.
    g_relayed.clear();
    // The tooltip window exists only once the dialog has attached its links, so the procedure is
    // swapped after OpenDialog.
    g_tipProcedure = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordRelays)));
    for (UINT message : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_KEYDOWN})
    {
        // No message loop runs in the test, so PreTranslateMessage is called by hand with a
        // message such a loop would have fetched.
        MSG msg = {link.m_hWnd, message, 0, MAKELPARAM(2, 2), 0, {0, 0}};
        EXPECT_FALSE(link.PreTranslateMessage(&msg)) << "the message goes on to the link";
    }
    ::SetWindowLongPtrA(tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_tipProcedure));
    EXPECT_EQ((std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_KEYDOWN}), g_relayed);
}

TEST_F(LinkStaticTest, TheLinkLightsUpWhileThePointerIsOverIt)
{
    OpenDialog();
    CLinkStatic& link = m_dialog.m_close;
    // The hover colour follows the user's system settings, so it is read at run time and not fixed
    // like the other two.
    const COLORREF hover = ::GetSysColor(COLOR_HIGHLIGHT);
    HBRUSH brush = nullptr;
    int backMode = 0;
    EXPECT_EQ(LINK, TextColourOf(link, &brush, &backMode));
    EXPECT_EQ(::GetStockObject(NULL_BRUSH), brush);
    EXPECT_EQ(TRANSPARENT, backMode);
    EXPECT_GT(PixelsOfColour(link, LINK), 0);

    MoveOver(link, 3, 3);
    EXPECT_TRUE(link.IsHovering());
    EXPECT_EQ(link.m_hWnd, ::GetCapture()) << "the link holds the mouse to see it leave";
    EXPECT_EQ(hover, TextColourOf(link));
    EXPECT_GT(PixelsOfColour(link, hover), 0);
    EXPECT_EQ(0, PixelsOfColour(link, LINK));

    // A second move inside the link must not end the hover.
    MoveOver(link, 4, 5);
    EXPECT_TRUE(link.IsHovering());
    CRect client = ClientOf(link);
    // Three pixels beyond the right edge: for a link 60 wide this is x = 63. Only the capture lets
    // a real window see such a move.
    MoveOver(link, client.right + 3, 2);
    EXPECT_FALSE(link.IsHovering());
    EXPECT_EQ(nullptr, ::GetCapture());
    EXPECT_EQ(LINK, TextColourOf(link));
    EXPECT_GT(PixelsOfColour(link, LINK), 0);

    // The visited colour is checked without a hover first, so that the next check shows which of
    // the two states takes precedence.
    link.SetVisited(TRUE);
    EXPECT_EQ(VISITED, TextColourOf(link));
    MoveOver(link, 3, 3);
    EXPECT_EQ(hover, TextColourOf(link)) << "hovering wins over visited";
    ::ReleaseCapture();
}

TEST_F(LinkStaticTest, LosingTheCaptureEndsTheHover)
{
    OpenDialog();
    CLinkStatic& link = m_dialog.m_close;
    MoveOver(link, 3, 3);
    ASSERT_TRUE(link.IsHovering());
    ::SetCapture(m_dialog.m_refresh.m_hWnd);    // someone else takes the mouse
    // SetCapture sends WM_CAPTURECHANGED to the old owner before it returns, so the hover has
    // already ended here without any further mouse move.
    EXPECT_FALSE(link.IsHovering());
    EXPECT_EQ(LINK, TextColourOf(link));
    ::ReleaseCapture();

    // The second case: the capture is given up without another window taking it.
    MoveOver(link, 3, 3);
    ASSERT_TRUE(link.IsHovering());
    ::ReleaseCapture();
    EXPECT_FALSE(link.IsHovering());
    MoveOver(link, 3, 3);
    EXPECT_TRUE(link.IsHovering()) << "the next move over it lights it again";
    ::ReleaseCapture();
}

TEST_F(LinkStaticTest, ThePointerBecomesTheSystemsHand)
{
    OpenDialog();
    CLinkStatic& link = m_dialog.m_close;
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    // The arrow set beforehand makes sure that the hand found below comes from this message. The
    // low word says that the pointer is in the client area, the high word which mouse message
    // caused the call.
    LRESULT handled = link.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(link.m_hWnd),
                                       MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(TRUE, handled);
    // LoadCursor returns the shared handle for a system cursor, so comparing handles is enough.
    EXPECT_EQ(::LoadCursor(nullptr, IDC_HAND), ::GetCursor());
}

TEST_F(LinkStaticTest, AClickTellsTheDialogWhichLinkItWas)
{
    OpenDialog();
    m_dialog.m_refresh.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    m_dialog.m_refresh.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    m_dialog.m_close.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    m_dialog.m_close.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    // The ids come in the order of the clicks, refresh before close, which shows that each link
    // reports to its own handler.
    EXPECT_EQ((std::vector<int>{IDC_LINK_REFRESH, IDC_LINK_CLOSE}), g_clicks);
    EXPECT_TRUE(g_opens.empty()) << "a link without an address opens nothing";
    EXPECT_FALSE(m_dialog.m_close.IsVisited());
}

TEST_F(LinkStaticTest, ALinkWithAWebAddressOpensItAndTurnsVisited)
{
    // The space in the address matters: the opener has to receive it inside quotes, as one
    // argument.
    m_dialog.m_close.SetUrl("https://example.com/rules page.html");
    OpenDialog();
    m_dialog.m_close.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    // The open arrives from another thread, so g_opens may be read only after this wait. A timeout
    // ends the test before that.
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(g_opened, 5000));
    EXPECT_EQ((std::vector<std::string>{"\"https://example.com/rules page.html\""}), g_opens);
    EXPECT_EQ((std::vector<int>{IDC_LINK_CLOSE}), g_clicks) << "the dialog hears of the click too";
    EXPECT_TRUE(m_dialog.m_close.IsVisited());
    EXPECT_EQ(VISITED, TextColourOf(m_dialog.m_close));
}

TEST_F(LinkStaticTest, AnAddressThatIsNoWebPageIsNotOpened)
{
    const char* refused[] = {"file:///c:/windows/win.ini", "javascript:alert(1)", "http://a\"b"};
    for (const char* url : refused)
    {
        // A new dialog for each address, so each link starts unvisited; the fixture's own dialog
        // stays uncreated.
        CLinkDialog dialog;
        dialog.m_close.SetUrl(url);
        ASSERT_TRUE(dialog.Create(IDD_TEST_LINK_DIALOG));
        dialog.m_close.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        // The launcher refuses before any thread starts.
        EXPECT_TRUE(g_opens.empty()) << url;
        EXPECT_FALSE(dialog.m_close.IsVisited()) << url;
        dialog.DestroyWindow();
    }
    // A refused address does not swallow the click: three addresses give three notifications.
    EXPECT_EQ(3u, g_clicks.size());
}

TEST_F(LinkStaticTest, AutoSizingFitsTheWindowToItsText)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "links", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    struct SizeCase
    {
        const char* name;
        DWORD style;
        int place;      // 0 left or top, 1 centred, 2 right
        bool centredVertically;
    };
    const SizeCase cases[] = {
        {"left", SS_LEFT, 0, false},
        {"centred", SS_CENTER, 1, false},
        {"right", SS_RIGHT, 2, false},
        {"right, centred vertically", SS_RIGHT | SS_CENTERIMAGE, 2, true},
    };
    for (const SizeCase& test : cases)
    {
        CLinkStatic link;
        // Both settings come before SubclassWindow, since attaching is the moment when the link
        // fits itself to its text.
        link.SetAutoSize(TRUE);
        link.SetUnderline(TRUE);
        const CRect place(20, 30, 220, 90);
        // Attached as a dialog attaches its static, once the window has its text and place.
        HWND control = ::CreateWindowExA(0, "STATIC", "刷新 Refresh", WS_CHILD | WS_VISIBLE | test.style, place.left,
                                         place.top, place.Width(), place.Height(), parent.m_hWnd,
                                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_LINK_REFRESH)),
                                         ::GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(link.SubclassWindow(control));
        SIZE text = {};
        // The expected size is measured with the link's own font, so it includes whatever the
        // underline setting changed. The length is in bytes, as the ANSI function expects.
        HDC dc = ::GetDC(link.m_hWnd);
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(link.SendMessage(WM_GETFONT)));
        ::GetTextExtentPoint32A(dc, "刷新 Refresh", static_cast<int>(std::strlen("刷新 Refresh")), &text);
        ::SelectObject(dc, old);
        ::ReleaseDC(link.m_hWnd, dc);
        // The place spans x from 20 to 220. A text 80 wide would start at 20 on the left, at 20 +
        // (200 - 80) / 2 = 80 when centred, and at 220 - 80 = 140 on the right, keeping its right
        // edge.
        int x = test.place == 0 ? place.left : (test.place == 1 ? place.left + (place.Width() - text.cx) / 2
                                                                : place.right - text.cx);
        // The place is 60 high from y = 30, so a text 12 high would sit at 30 + (60 - 12) / 2 = 54
        // with SS_CENTERIMAGE and at 30 without it.
        int y = test.centredVertically ? place.top + (place.Height() - text.cy) / 2 : place.top;
        EXPECT_TRUE(RectIs(CRect(x, y, x + text.cx, y + text.cy), ChildRect(link.m_hWnd))) << test.name;

        LOGFONTA logFont = {};
        ::GetObjectA(reinterpret_cast<HGDIOBJ>(link.SendMessage(WM_GETFONT)), sizeof(logFont), &logFont);
        EXPECT_EQ(1, logFont.lfUnderline) << test.name;
        // The window goes before its link object leaves scope at the end of the round.
        link.DestroyWindow();
    }
    parent.DestroyWindow();
}
