// Mark-up strings from inside the library: where the segments go, the mouse
// and its links, the effects driven tick by tick, and what Destroy leaves.
#include "WispFactory.h"
#include "WispString.h"

#include <PixelCanvas.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using wisp_ui::IWispBase;
using wisp_ui::IWispImage;

const DWORD kWhite = 0xFFFFFFFF;
const POINT kOnLink = {14, 14};     // inside the first segment of a string placed at (10, 10)
// Outside the short strings of these tests but still within the 300 by 200 host, so it is an
// ordinary client point.
const POINT kAway = {250, 180};

// Counts the left-button messages that get as far as the host's own procedure. A press that a link
// swallows never arrives here, and that is how the tests tell swallowed from passed on.
int g_nOwnButtonMessages = 0;
std::vector<std::string> g_opened;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)
        ++g_nOwnButtonMessages;
    if (message != WM_PAINT)
        return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    return 0;
}

// Stands in for the real opener, so a click in a test starts no browser. It keeps the argument
// exactly as the string hands it over, quotation marks included.
void RecordOpen(const char* quotedUrl)
{
    g_opened.push_back(quotedUrl);
}

// Posted events reach their delegates here, and nothing else runs meanwhile
// (no tick of the library's timer).
void PumpEvents()
{
    MSG message;
    // The loop ends when the queue holds no more of these messages, so events posted by a delegate
    // in the meantime are delivered too.
    while (PeekMessageA(&message, CWispUI::Instance().GetHiddenWindow(), WM_UI_EVENT, WM_UI_EVENT, PM_REMOVE))
        DispatchMessageA(&message);
}

// Keeps the events in the order of their delivery, so tests can compare whole sequences as well as
// count one kind. It stays empty until PumpEvents runs, because events are posted and not called
// directly.
struct CEventRecorder
{
    std::vector<int> events;
    int Record(IWispBase*, int event)
    {
        events.push_back(event);
        return 1;
    }
    int Count(int event) const { return static_cast<int>(std::count(events.begin(), events.end(), event)); }
};

// Measures with GDI and the library's default font, giving the tests a size that does not come
// from the layout code they check.
SIZE TextCell(const std::string& text)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, CWispUI::Instance().GetDefaultFont());
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // The font belongs to the factory. It is taken out of the DC before the DC goes and is not
    // deleted here.
    SelectObject(dc, old);
    DeleteDC(dc);
    return size;
}

// As large as the host's client area, so a string keeps its coordinates. The white ground lets
// text and underlines be found by counting pixels.
struct Target : CPixelCanvas
{
    Target() : CPixelCanvas(300, 200) { FillPixels(kWhite); }
    int Count(const RECT& area, DWORD rgb) const { return CountColour(area, rgb); }
    int NotWhite(const RECT& area) const { return CountOther(area, kWhite); }
};

// Two frames of one pixel (black, then white), 100 ms each, looping.
std::string WriteTwoFrameGif(const std::string& name)
{
    const unsigned char frame[] = {0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00,
                                   0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    // The length is given because the bytes include zeros, and a std::string built from the
    // literal alone would end at the first of them.
    std::string bytes("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 19);
    bytes += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    bytes += std::string(reinterpret_cast<const char*>(frame), sizeof(frame));
    bytes += std::string("\x02\x02\x44\x01\x00", 5);
    // The same header serves both frames; only the pixel data after it differs.
    bytes += std::string(reinterpret_cast<const char*>(frame), sizeof(frame));
    bytes += std::string("\x02\x02\x4C\x01\x00", 5);
    bytes += '\x3B';
    char folder[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + name;
    // Binary mode keeps the byte 0x0A from being written as two bytes on Windows. The temporary
    // stream closes at the end of this statement, so the file is complete when its path is
    // returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

class WispStringInnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, GetWispUI());
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = HostProc;
        windowClass.lpszClassName = "WispStringInnerTestHost";
        windowClass.style = CS_DBLCLKS;
        RegisterClassA(&windowClass);
        m_hHost = CreateWindowExA(0, "WispStringInnerTestHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_hHost);
        // The cast reaches the class behind the interface, whose Tick, GetDocument and
        // GetMouseState let the tests drive and inspect the string directly.
        m_pString = static_cast<CWispString*>(m_factory.CreateString());
        ASSERT_NE(nullptr, m_pString);
        g_nOwnButtonMessages = 0;
        g_opened.clear();
        // The opener is set for the class and not for one string, so TearDown has to put null back
        // or later tests in the process would go on recording.
        CWispString::SetLinkOpener(RecordOpen);
    }
    void TearDown() override
    {
        m_factory.ReleaseAll();
        DestroyWindow(m_hHost);
        CWispString::SetLinkOpener(nullptr);
    }
    // Draws the string into the host's area at (10, 10): the first Draw attaches it.
    void Place(Target& target) { ASSERT_EQ(1, m_pString->Draw(target.Dc(), 10, 10, m_hHost, nullptr)); }
    // For tests that need only the attachment to the host; what was drawn is thrown away.
    void Place()
    {
        Target target;
        Place(target);
    }
    // SendMessage returns after the message has been handled, so the string's state can be read at
    // once. The real mouse does not move. The point is in client coordinates, except for a wheel
    // message, which carries a screen point.
    LRESULT Mouse(UINT message, POINT point)
    {
        return SendMessageA(m_hHost, message, 0, MAKELPARAM(point.x, point.y));
    }
    void Click(POINT point)
    {
        // The move comes first so that the link is already hovered when the button goes down.
        Mouse(WM_MOUSEMOVE, point);
        Mouse(WM_LBUTTONDOWN, point);
        Mouse(WM_LBUTTONUP, point);
    }
    // Call it after SetText, because a new text drops the delegates. The loop counts on the event
    // numbers running without a gap from EVENT_CLICK to EVENT_NUMBEREND. A delegate for the click
    // also takes the place of the link opener.
    void Listen(CEventRecorder& recorder, BOOL withClick = TRUE)
    {
        for (int event = wisp_ui::EVENT_CLICK; event <= wisp_ui::EVENT_NUMBEREND; ++event)
        {
            if (event != wisp_ui::EVENT_CLICK || withClick)
                wisp_ui::WispSetDelegate(m_pString, event, event, &recorder, &CEventRecorder::Record);
        }
    }
    // Takes the place of the library's timer, so the effects advance by an exact amount. One tick
    // counts for 10: an interval of 20 passes in two ticks, one of 300 in thirty.
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            m_pString->Tick();
    }
    // Refers to the string's live document, so a later call shows the text that ticks or a Draw
    // have changed.
    const std::vector<MarkupSegment>& Segments() const { return m_pString->GetDocument().segments; }
    // The number of reasons for the hand cursor in the host's record, one for each hovered link.
    // -1 says there is no record for the host, which is different from a record with no reason.
    int HandCursors()
    {
        HostWindowRecord* record = m_factory.HostWindows().Find(m_hHost);
        return record ? record->handCursors : -1;
    }
    int Tools() { return static_cast<int>(SendMessageA(m_factory.GetTooltipWindow(), TTM_GETTOOLCOUNT, 0, 0)); }
    IWispImage* Image(int width, int height, DWORD value)
    {
        IWispImage* image = m_factory.CreateImage();
        image->Create(width, height, value, 0);
        return image;
    }

    CWispUI& m_factory = CWispUI::Instance();
    HWND m_hHost = nullptr;
    CWispString* m_pString = nullptr;
};

// ---- Layout ------------------------------------------------------------------

TEST_F(WispStringInnerTest, WrappedTextGoesOnAtBrOffsetLineUnderLine)
{
    // There is no space to break at, so the lines have to break inside the word.
    const std::string text(40, 'm');
    ASSERT_EQ(1, m_pString->SetText("/line_width=100,br_offset=10/%s", text.c_str()));
    // With a single segment the loop below would never look at a continuation line.
    ASSERT_GT(Segments().size(), 1u);
    std::string joined;
    for (size_t i = 0; i < Segments().size(); ++i)
    {
        const MarkupSegment& segment = Segments()[i];
        joined += segment.text;
        EXPECT_EQ(static_cast<int>(i) + 1, segment.line);
        // Continuation lines start at 10 and still end by 100, which leaves them 90 pixels where
        // the first line has 100.
        EXPECT_EQ(i == 0 ? 0 : 10, segment.rect.left) << "line " << i + 1;
        EXPECT_LE(segment.rect.right, 100);
        EXPECT_EQ(TextCell(segment.text).cx, segment.rect.right - segment.rect.left);
        if (i > 0)
        {
            EXPECT_EQ(Segments()[i - 1].rect.bottom, segment.rect.top);
        }
    }
    // Joined again, the pieces give the whole text: no character is lost or doubled at a break.
    EXPECT_EQ(text, joined);
}

TEST_F(WispStringInnerTest, SingleLineTwoEndsTheCutTextWithDotsAndTipsTheWholeText)
{
    const std::string text(40, 'm');
    ASSERT_EQ(1, m_pString->SetText("/line_width=100,single_line=2/%s", text.c_str()));
    ASSERT_EQ(1u, Segments().size());
    const std::string& shown = Segments()[0].text;
    EXPECT_EQ("...", shown.substr(shown.size() - 3));
    EXPECT_EQ(text, m_pString->GetDocument().settings.tooltip);

    // With 1 the text is cut without dots, and no tooltip is set. The empty tooltip also shows
    // that the one from the previous text is gone.
    ASSERT_EQ(1, m_pString->SetText("/line_width=100,single_line=1/%s", text.c_str()));
    ASSERT_EQ(1u, Segments().size());
    EXPECT_EQ(std::string::npos, Segments()[0].text.find('.'));
    EXPECT_EQ("", m_pString->GetDocument().settings.tooltip);
}

TEST_F(WispStringInnerTest, AlignPlacesTextInATallerLine)
{
    IWispImage* tall = Image(10, 30, 0xFF000000);
    // A segment's height is its content plus 2, so the image of 30 makes a line of 32. With a text
    // cell of 16, for example, the text takes 18 and starts at 0, at 7 or at 14. The unknown align
    // 5 counts as 0.
    const int textHeight = TextCell("ab").cy + 2;
    const int lineHeight = 32;
    const struct
    {
        int align;
        int top;
    } cases[] = {{0, 0}, {1, (lineHeight - textHeight) / 2}, {2, lineHeight - textHeight}, {5, 0}};
    for (const auto& each : cases)
    {
        ASSERT_EQ(1, m_pString->SetText("/align=%d/ab/p=%d/", each.align, tall->GetId()));
        ASSERT_EQ(2u, Segments().size());
        EXPECT_EQ(each.top, Segments()[0].rect.top) << "align " << each.align;
        EXPECT_EQ(0, Segments()[1].rect.top);
        EXPECT_EQ(lineHeight, m_pString->GetHeight());
    }
}

TEST_F(WispStringInnerTest, AnImagePastTheLineWidthMovesToTheNextLine)
{
    IWispImage* image = Image(40, 10, 0xFF000000);
    const SIZE abc = TextCell("abc");
    ASSERT_EQ(1, m_pString->SetText("/line_width=50/abc/p=%d/", image->GetId()));
    ASSERT_EQ(2u, Segments().size());
    EXPECT_EQ(2, Segments()[1].line);
    EXPECT_EQ(0, Segments()[1].rect.left);
    EXPECT_EQ(abc.cy + 2, Segments()[1].rect.top);

    // The image is 40 wide. On a continuation line at offset 10 a width of 45 leaves only 35. With
    // offset -10 the next line would have 40, but an image that misses at the start of a line
    // fails without trying it. An exact fit of 40 is accepted.
    const struct
    {
        const char* markup;
        int result;
    } cases[] = {
        {"/line_width=39/x/p=%d/", 0},                  // wider than the line
        {"/line_width=45,br_offset=10/x/p=%d/", 0},     // wider than a continuation line
        {"/line_width=30,br_offset=-10,p=%d/", 0},      // misses at the line's start
        {"/line_width=40,p=%d/", 1},
    };
    for (const auto& each : cases)
        EXPECT_EQ(each.result, m_pString->SetText(each.markup, image->GetId())) << each.markup;
}

// ---- Links ---------------------------------------------------------------------

TEST_F(WispStringInnerTest, HoveringALinkShowsTheHandAndTheTooltip)
{
    CEventRecorder recorder;
    ASSERT_EQ(1, m_pString->SetText("/a,linkt='a tip'/WWWW"));
    Listen(recorder);
    Place();
    Mouse(WM_MOUSEMOVE, kOnLink);
    EXPECT_EQ(CWispString::STATE_HOVER, m_pString->GetMouseState());
    EXPECT_EQ(1, HandCursors());
    EXPECT_EQ(1, Tools());
    // The second move at the same place raises EVENT_MOUSEMOVE; only the first one counts as
    // entering.
    Mouse(WM_MOUSEMOVE, kOnLink);
    Mouse(WM_MOUSEMOVE, kAway);
    EXPECT_EQ(CWispString::STATE_NORMAL, m_pString->GetMouseState());
    EXPECT_EQ(0, HandCursors());
    PumpEvents();
    EXPECT_EQ((std::vector<int>{wisp_ui::EVENT_MOUSEENTER, wisp_ui::EVENT_MOUSEMOVE, wisp_ui::EVENT_MOUSELEAVE}),
              recorder.events);

    Mouse(WM_MOUSEMOVE, kOnLink);
    // The string is hidden while hovered, so no leaving move will come. Hiding must itself take
    // back the tooltip, the state and the hand cursor.
    m_pString->SetVisible(0, 0);
    EXPECT_EQ(0, Tools()) << "hiding hides the tooltip";
    EXPECT_EQ(CWispString::STATE_NORMAL, m_pString->GetMouseState());
    EXPECT_EQ(0, HandCursors());
}

// Leaving the window while the mouse is over its link gives the window's
// hand cursor back, as leaving the link does.
TEST_F(WispStringInnerTest, DetachingAHoveredStringGivesTheHandCursorBack)
{
    // Another link under this one: both are hovered at once.
    wisp_ui::IWispString* other = m_factory.CreateString();
    ASSERT_EQ(1, other->SetText("/a/WWWW"));
    Target target;
    ASSERT_EQ(1, other->Draw(target.Dc(), 10, 10, m_hHost, nullptr));
    ASSERT_EQ(1, m_pString->SetText("/a/WWWW"));
    Place();
    Mouse(WM_MOUSEMOVE, kOnLink);
    ASSERT_EQ(CWispString::STATE_HOVER, m_pString->GetMouseState());
    // The hand is counted and not just switched on or off. With a plain flag, the string that
    // detaches would take the hand away from the one still hovered.
    ASSERT_EQ(2, HandCursors());

    EXPECT_EQ(1, m_pString->Detach());
    EXPECT_EQ(1, HandCursors()) << "only the other string's reason is left";
    EXPECT_EQ(CWispString::STATE_NORMAL, m_pString->GetMouseState());
    Place();
    Mouse(WM_MOUSEMOVE, kOnLink);
    EXPECT_EQ(2, HandCursors()) << "attached again, hovered again";
}

TEST_F(WispStringInnerTest, WithoutALinkOnlyTheTooltipFollowsTheMouse)
{
    CEventRecorder recorder;
    ASSERT_EQ(1, m_pString->SetText("/linkt='tip'/WWWW"));
    Listen(recorder);
    Place();
    Mouse(WM_MOUSEMOVE, kOnLink);
    Click(kOnLink);
    PumpEvents();
    EXPECT_EQ(1, Tools());
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(0, HandCursors());
    // The press and the release both reach the host, since without a link the string has no use
    // for them.
    EXPECT_EQ(2, g_nOwnButtonMessages);

    ASSERT_EQ(1, m_pString->SetText("/a,linkc=0/WWWW"));
    Place();
    Mouse(WM_MOUSEMOVE, kOnLink);
    EXPECT_EQ(CWispString::STATE_HOVER, m_pString->GetMouseState());
    EXPECT_EQ(0, HandCursors()) << "linkc=0";
}

TEST_F(WispStringInnerTest, HoverColourAndUnderlineFollowTheStringsState)
{
    const SIZE cell = TextCell("WWWW");
    // The expected underline for each linkl: 0 gives none, 1 only while hovered, 2 only while not
    // hovered.
    const struct
    {
        int underline;
        BOOL hovered;
        BOOL lined;
    } cases[] = {{0, TRUE, FALSE}, {1, FALSE, FALSE}, {1, TRUE, TRUE}, {2, FALSE, TRUE}};
    for (const auto& each : cases)
    {
        ASSERT_EQ(1, m_pString->SetText("/a,c=0,linkh=ff,linkl=%d/WWWW", each.underline));
        // The first Place attaches the string so that it can be hovered. The second draws the
        // resulting state onto a clean target.
        Place();
        if (each.hovered)
            Mouse(WM_MOUSEMOVE, kOnLink);
        Target target;
        Place(target);
        const RECT text = {10, 10, 10 + cell.cx, 10 + cell.cy};
        // linkh=ff is a COLORREF, whose low byte is red, so it appears as 0xFF0000 in the canvas.
        // More than 10 pixels are enough, because smoothed edges of the letters have mixed
        // colours.
        EXPECT_EQ(each.hovered, target.Count(text, 0xFF0000) > 10) << "red while hovered";
        EXPECT_EQ(!each.hovered, target.Count(text, 0) > 10) << "black otherwise";
        // A single row of pixels below the text cell. It is either marked over the full text width
        // or left white.
        const RECT underline = {10, 10 + cell.cy + 1, 10 + cell.cx, 10 + cell.cy + 2};
        EXPECT_EQ(each.lined ? cell.cx : 0, target.NotWhite(underline))
            << "linkl " << each.underline << (each.hovered ? " hovered" : "");
    }
}

TEST_F(WispStringInnerTest, AClickOpensOnlyWebAddressesAsOneArgument)
{
    // The scheme is compared without regard to case. An address with a quotation mark stays shut
    // even under http, because the mark would end the quoted argument and make the rest a second
    // one.
    const struct
    {
        const char* url;
        BOOL opened;
    } cases[] = {
        {"http://example.com/a?b=1", TRUE},
        {"HTTPS://example.com", TRUE},
        {"file:///c:/windows/system32/calc.exe", FALSE},
        {"javascript:alert(1)", FALSE},
        {"http://x\" -new", FALSE},
        {"calc.exe", FALSE},
    };
    for (const auto& each : cases)
    {
        g_opened.clear();
        ASSERT_EQ(1, m_pString->SetText("/a='%s'/WWWW", each.url)) << each.url;
        Place();
        Click(kOnLink);
        PumpEvents();
        const std::vector<std::string> expected =
            each.opened ? std::vector<std::string>{"\"" + std::string(each.url) + "\""} : std::vector<std::string>();
        EXPECT_EQ(expected, g_opened) << each.url;
    }

    // A delegate of the program's own replaces the opener.
    CEventRecorder recorder;
    g_opened.clear();
    m_pString->SetText("/a='http://example.com'/WWWW");
    Listen(recorder);
    Place();
    Click(kOnLink);
    PumpEvents();
    EXPECT_TRUE(g_opened.empty());
    EXPECT_EQ(1, recorder.Count(wisp_ui::EVENT_CLICK));
}

// Plain text (its slashes doubled) makes links of "www." addresses too; they
// open as web addresses.
TEST_F(WispStringInnerTest, AWwwAddressFromPlainTextOpensAsAnHttpAddress)
{
    const struct
    {
        const char* text;
        const char* opened;
    } cases[] = {
        {"www.example.com/a", "\"http://www.example.com/a\""},
        {"wWW.Example.com", "\"http://wWW.Example.com\""},
        {"http://example.com", "\"http://example.com\""},
    };
    for (const auto& each : cases)
    {
        g_opened.clear();
        // The "%s" keeps the formatted text an argument, so a percent sign in an address would not
        // be read as a format.
        ASSERT_EQ(1, m_pString->SetText("%s", m_factory.FormatText(each.text, 5, nullptr))) << each.text;
        ASSERT_EQ(1, m_pString->GetDocument().settings.linkCount) << each.text;
        Place();
        Click(kOnLink);
        PumpEvents();
        EXPECT_EQ(std::vector<std::string>{each.opened}, g_opened) << each.text;
    }
    // Written by hand, an address without a scheme other than www. stays shut.
    g_opened.clear();
    // Starting with www is not enough; the dot after it is needed as well.
    ASSERT_EQ(1, m_pString->SetText("/a='wwwexample.com'/WWWW"));
    Place();
    Click(kOnLink);
    PumpEvents();
    EXPECT_TRUE(g_opened.empty());
}

// The mouse goes down on the link and up at release. The last three fields are what must hold
// after that: the clicks raised, the resting state and whether the button is toggled.
struct ButtonCase
{
    const char* name;
    const char* markup;
    POINT release;
    int clicks;
    int state;
    int toggled;
};

TEST_F(WispStringInnerTest, ButtonTypesClickOnReleaseToggleOrClickOnPress)
{
    const ButtonCase cases[] = {
        {"push", "/a/WWWW", kOnLink, 1, CWispString::STATE_HOVER, 0},
        {"push released outside", "/a/WWWW", kAway, 0, CWispString::STATE_NORMAL, 0},
        {"toggle", "/a,btn_type=1/WWWW", kOnLink, 1, CWispString::STATE_PRESSED, 1},
        {"toggle released outside", "/a,btn_type=1/WWWW", kAway, 0, CWispString::STATE_NORMAL, 0},
        {"on press", "/a,btn_type=2/WWWW", kOnLink, 1, CWispString::STATE_HOVER, 0},
    };
    for (const ButtonCase& each : cases)
    {
        CEventRecorder recorder;
        ASSERT_EQ(1, m_pString->SetText("%s", each.markup));
        Listen(recorder);
        Place();
        Mouse(WM_MOUSEMOVE, kOnLink);
        // Set back after the move, so that the next check sees the press alone.
        g_nOwnButtonMessages = 0;
        Mouse(WM_LBUTTONDOWN, kOnLink);
        EXPECT_EQ(0, g_nOwnButtonMessages) << each.name << ": swallowed";
        EXPECT_EQ(CWispString::STATE_PRESSED, m_pString->GetMouseState()) << each.name;
        // A button that clicks on the press has nothing to wait for and takes no capture. The
        // others hold it, so that they learn of a release outside the link too.
        const BOOL onPress = m_pString->GetDocument().settings.buttonType == 2;
        EXPECT_EQ(onPress ? nullptr : m_pString, m_factory.GetCaptureObject()) << each.name;
        EXPECT_EQ(onPress ? nullptr : m_hHost, GetCapture()) << each.name;
        PumpEvents();
        EXPECT_EQ(onPress ? 1 : 0, recorder.Count(wisp_ui::EVENT_CLICK)) << each.name << ": before the release";
        // The move to the release point comes before the button goes up. Leaving the link this way
        // turns the release into no click, and a toggle stays as it was.
        Mouse(WM_MOUSEMOVE, each.release);
        Mouse(WM_LBUTTONUP, each.release);
        PumpEvents();
        EXPECT_EQ(each.clicks, recorder.Count(wisp_ui::EVENT_CLICK)) << each.name;
        EXPECT_EQ(each.state, m_pString->GetMouseState()) << each.name;
        EXPECT_EQ(each.toggled, m_pString->IsToggled()) << each.name;
        // Whatever the type and the place of the release, the capture must be given back, or other
        // strings would go on ignoring the mouse.
        EXPECT_EQ(nullptr, m_factory.GetCaptureObject()) << each.name;
    }
}

TEST_F(WispStringInnerTest, TheSecondClickOfAToggleReturnsToHover)
{
    ASSERT_EQ(1, m_pString->SetText("/a,btn_type=1/WWWW"));
    Place();
    Click(kOnLink);
    EXPECT_EQ(CWispString::STATE_PRESSED, m_pString->GetMouseState());
    Mouse(WM_MOUSEMOVE, kAway);
    EXPECT_EQ(CWispString::STATE_PRESSED, m_pString->GetMouseState()) << "a toggled button rests pressed";
    // The click switches the toggle off. The mouse is over the link at that moment, so the string
    // goes to hover and not to normal.
    Click(kOnLink);
    EXPECT_EQ(CWispString::STATE_HOVER, m_pString->GetMouseState());
    EXPECT_EQ(0, m_pString->IsToggled());
}

TEST_F(WispStringInnerTest, PassMsgLetsTheHostSeeClicksOnTheLink)
{
    const struct
    {
        // The 2 stands for a press and a release. A click beside the link adds 2 in either case,
        // since the string swallows only what falls on it.
        const char* markup;
        int ownMessages;
    } cases[] = {{"/a/WWWW", 0}, {"/a,pass_msg/WWWW", 2}};
    for (const auto& each : cases)
    {
        g_nOwnButtonMessages = 0;
        m_pString->SetText("%s", each.markup);
        Place();
        Click(kOnLink);
        EXPECT_EQ(each.ownMessages, g_nOwnButtonMessages) << each.markup;
        Click(kAway);
        EXPECT_EQ(each.ownMessages + 2, g_nOwnButtonMessages) << each.markup << ": a click elsewhere";
    }
}

TEST_F(WispStringInnerTest, OtherMouseMessagesOnTheLinkRaiseTheirEvents)
{
    CEventRecorder recorder;
    ASSERT_EQ(1, m_pString->SetText("/a/WWWW"));
    Listen(recorder);
    Place();
    Mouse(WM_RBUTTONDOWN, kOnLink);
    PumpEvents();
    EXPECT_TRUE(recorder.events.empty()) << "a right click needs the hover first";

    // Away from the screen's corner, a wheel's screen point is not its client point.
    SetWindowPos(m_hHost, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    POINT onScreen = kOnLink;
    ClientToScreen(m_hHost, &onScreen);
    // 150 + 14 = 164: the popup has no frame, so its client area starts at the window's corner.
    ASSERT_EQ(164, onScreen.x);
    Mouse(WM_MOUSEMOVE, kOnLink);
    // The press and the release of the right button together raise one EVENT_RCLICK. The later
    // double click at kAway raises nothing, although the string is still hovered.
    Mouse(WM_RBUTTONDOWN, kOnLink);
    Mouse(WM_RBUTTONUP, kOnLink);
    Mouse(WM_LBUTTONDBLCLK, kOnLink);
    Mouse(WM_RBUTTONDBLCLK, kOnLink);
    Mouse(WM_RBUTTONDBLCLK, kAway);
    Mouse(WM_MOUSEWHEEL, kOnLink);      // the screen's (14, 14) lies far outside the string
    Mouse(WM_MOUSEWHEEL, onScreen);
    Mouse(WM_MOUSELEAVE, kAway);
    PumpEvents();
    EXPECT_EQ((std::vector<int>{wisp_ui::EVENT_MOUSEENTER, wisp_ui::EVENT_RCLICK, wisp_ui::EVENT_DBLCLICK,
                                wisp_ui::EVENT_RDBLCLICK, wisp_ui::EVENT_WHEEL, wisp_ui::EVENT_MOUSELEAVE}),
              recorder.events);
    EXPECT_EQ(CWispString::STATE_NORMAL, m_pString->GetMouseState());

    // While another object holds the capture, the string ignores the mouse.
    IWispBase* other = m_factory.CreateString();
    // The same move would make this string hover if the capture were free.
    m_factory.SetCaptureObject(other);
    Mouse(WM_MOUSEMOVE, kOnLink);
    EXPECT_EQ(CWispString::STATE_NORMAL, m_pString->GetMouseState());
    m_factory.ReleaseCaptureObject();
}

TEST_F(WispStringInnerTest, ACrossfadeOf51TakesFiveSteps)
{
    IWispImage* image = Image(8, 8, 0xFF000000);
    ASSERT_EQ(1, m_pString->SetText("/a,animation=51,p=%d,ph=%d/", image->GetId(), Image(8, 8, 0xFFFFFFFF)->GetId()));
    Place();
    Mouse(WM_MOUSEMOVE, POINT{12, 12});
    EXPECT_EQ(0, m_pString->GetCrossfadeAlpha());
    std::vector<int> alphas;
    for (int step = 0; step < 5; ++step)
    {
        // Every two ticks add 51, which gives 51, 102, 153 and 204. The fifth step would reach
        // 255, where the crossfade ends: the alpha reads -1 and the timer is off.
        Ticks(2);   // interval 20
        alphas.push_back(m_pString->GetCrossfadeAlpha());
    }
    EXPECT_EQ((std::vector<int>{51, 102, 153, 204, -1}), alphas);
    EXPECT_EQ(0u, m_pString->IsTimerSet(CWispString::TIMER_CROSSFADE));
}

// ---- Effects ---------------------------------------------------------------------

TEST_F(WispStringInnerTest, AnimatedImagesAdvanceWithTheTicksAndReportEachLoop)
{
    IWispImage* gif = m_factory.CreateImage();
    ASSERT_EQ(1, gif->LoadFile(WriteTwoFrameGif("wisp_string_inner_two_frames.gif").c_str()));
    ASSERT_EQ(2, gif->GetFrameCount());
    CEventRecorder recorder;
    ASSERT_EQ(1, m_pString->SetText("/p=%d/", gif->GetId()));
    Listen(recorder);
    EXPECT_EQ(0u, m_pString->IsTimerSet(CWispString::TIMER_GIF));
    Place();
    EXPECT_NE(0u, m_pString->IsTimerSet(CWispString::TIMER_GIF)) << "started by the first attachment";
    // Each tick adds 5 to the segment's counter; a frame lasts a quarter of its delay.
    const int ticksPerFrame = std::max(1, ((gif->GetFrameDelay(-1) >> 2) + 4) / 5);
    // With a delay of 100, a frame lasts until the counter reaches 25, which is five ticks. Four
    // ticks leave it at 20 and the first frame stays.
    Ticks(ticksPerFrame - 1);
    EXPECT_EQ(0, gif->GetCurrentFrame());
    Ticks(1);
    EXPECT_EQ(1, gif->GetCurrentFrame());
    PumpEvents();
    EXPECT_EQ(0, recorder.Count(wisp_ui::EVENT_GIFLOOP));
    // Going from the last frame back to the first completes a loop. The advance to frame 1 before
    // it raised no event.
    Ticks(ticksPerFrame);
    EXPECT_EQ(0, gif->GetCurrentFrame());
    PumpEvents();
    EXPECT_EQ(1, recorder.Count(wisp_ui::EVENT_GIFLOOP));

    EXPECT_EQ(1, m_pString->AnimateGifs(0));
    // Long enough for one more frame, so a frame that stays at 0 shows the animation has stopped.
    Ticks(ticksPerFrame);
    EXPECT_EQ(0, gif->GetCurrentFrame());
    m_pString->SetText("x");
    EXPECT_EQ(0, m_pString->AnimateGifs(1)) << "no animated image";
}

TEST_F(WispStringInnerTest, SparkleCyclesItsColoursUntilTheTimeout)
{
    CEventRecorder recorder;
    ASSERT_EQ(1, m_pString->SetText("/sparkle,sparkle_timeout=3000/WWWW"));
    Listen(recorder);
    const SIZE cell = TextCell("WWWW");
    const RECT text = {10, 10, 10 + cell.cx, 10 + cell.cy};
    const DWORD colours[] = {0xFF0000, 0x00FF00, 0x0000FF};   // 0xFF, 0xFF00, 0xFF0000 as COLORREF
    // The colour moves on every 300, so step 3 is red again. Ten steps make 3000, so the timeout
    // falls at the end of the last one and no end event may come earlier.
    for (int step = 0; step < 10; ++step)
    {
        Target target;
        Place(target);
        EXPECT_GT(target.Count(text, colours[step % 3]), 10) << "step " << step;
        PumpEvents();
        EXPECT_EQ(0, recorder.Count(wisp_ui::EVENT_SPARKLEEND)) << "step " << step;
        Ticks(30);  // interval 300
    }
    PumpEvents();
    EXPECT_EQ(1, recorder.Count(wisp_ui::EVENT_SPARKLEEND));
    EXPECT_EQ(0u, m_pString->IsTimerSet(CWispString::TIMER_SPARKLE));
    Target after;
    Place(after);
    EXPECT_GT(after.Count(text, 0), 10) << "its own colour again";

    ASSERT_EQ(1, m_pString->SetText("/sparkle/WWWW"));
    Place();
    // 40 colour changes, or 12000 in all: four times the timeout used above.
    Ticks(30 * 40);
    EXPECT_NE(0u, m_pString->IsTimerSet(CWispString::TIMER_SPARKLE)) << "timeout 0 never ends";
    EXPECT_EQ(1, m_pString->Sparkle(0));
    EXPECT_EQ(0u, m_pString->IsTimerSet(CWispString::TIMER_SPARKLE));
}

TEST_F(WispStringInnerTest, FadeInStopsAtTheMaximumAndFadeOutHides)
{
    CEventRecorder recorder;
    ASSERT_EQ(1, m_pString->SetText("/fadeout/WWWW"));
    Listen(recorder);
    // A reference into the live settings, so it follows each tick. After the next SetText the
    // value is fetched anew.
    const MarkupFade& fade = m_pString->GetDocument().settings.fade;
    Target invisible;
    Place(invisible);
    EXPECT_EQ(0, fade.current);
    EXPECT_EQ(0, invisible.NotWhite(RECT{0, 0, 300, 200})) << "alpha 0";
    // The alpha grows by 15 a step, and 15 * 17 = 255 ends the fade exactly at the maximum.
    for (int step = 1; step <= 17; ++step)
    {
        Ticks(5);   // interval 50
        EXPECT_EQ(std::min(255, 15 * step), fade.current) << "step " << step;
    }
    PumpEvents();
    EXPECT_EQ(1, recorder.Count(wisp_ui::EVENT_FADEEND));
    EXPECT_EQ(0u, m_pString->IsTimerSet(CWispString::TIMER_FADE));

    EXPECT_EQ(1, m_pString->Fadeout(0));
    // Sixteen steps take 240 away and leave 15, so the string still counts as visible. Only the
    // step that reaches 0 hides it and raises the second end event.
    Ticks(5 * 16);
    EXPECT_EQ(15, fade.current);
    EXPECT_EQ(1, m_pString->IsVisible());
    Ticks(5);
    EXPECT_EQ(0, fade.current);
    EXPECT_EQ(0, m_pString->IsVisible());
    PumpEvents();
    EXPECT_EQ(2, recorder.Count(wisp_ui::EVENT_FADEEND));

    ASSERT_EQ(1, m_pString->SetText("/fadeout,fadeout_min=200,fadeout_speed=50/WWWW"));
    Place();
    // From 0 the alpha climbs by 50, and 300 is cut to 255. Then it turns: 205, and 155 is held at
    // the minimum of 200. The minimum does not apply to the first climb.
    std::vector<int> pulse;
    for (int step = 0; step < 8; ++step)
    {
        Ticks(5);
        pulse.push_back(m_pString->GetDocument().settings.fade.current);
    }
    EXPECT_EQ((std::vector<int>{50, 100, 150, 200, 250, 255, 205, 200}), pulse);
}

TEST_F(WispStringInnerTest, AnAnimatedNumberCountsToItsFinalValue)
{
    CEventRecorder recorder;
    ASSERT_EQ(1, m_pString->SetText("/ani_num/"));
    Listen(recorder);
    ASSERT_EQ(1u, Segments().size());
    // Before it is attached, the segment holds the widest value so that the layout leaves room for
    // it. Attaching empties the text, and the ticks then fill in the count.
    EXPECT_EQ("100", Segments()[0].text);
    EXPECT_EQ(TextCell("100").cx, m_pString->GetWidth()) << "room for the widest value";
    Place();
    EXPECT_EQ("", Segments()[0].text);
    std::vector<std::string> shown;
    // By default the count goes from 0 to 100 in 30 steps. Each value is cut to a whole number:
    // 3.33, 6.67, 10 and 13.33 show as 3, 6, 10 and 13.
    for (int step = 0; step < 30; ++step)
    {
        Ticks(3);   // interval 30
        shown.push_back(Segments()[0].text);
    }
    EXPECT_EQ((std::vector<std::string>{"3", "6", "10", "13"}), std::vector<std::string>(shown.begin(), shown.begin() + 4));
    EXPECT_EQ("100", shown.back());
    PumpEvents();
    EXPECT_EQ(1, recorder.Count(wisp_ui::EVENT_NUMBEREND));
    EXPECT_EQ(0u, m_pString->IsTimerSet(CWispString::TIMER_NUMBER));

    // Stopping early jumps to the final value instead of leaving the number where it was. The
    // second case has 0 steps, which must not upset the count.
    const struct
    {
        const char* markup;
        const char* afterStop;
    } cases[] = {{"/ani_num,ani_num_from=-50,ani_num_to=20,ani_num_frame=7/", "20"},
                 {"/ani_num,ani_num_frame=0/", "100"}};
    for (const auto& each : cases)
    {
        ASSERT_EQ(1, m_pString->SetText("%s", each.markup));
        Place();
        Ticks(3);
        EXPECT_EQ(1, m_pString->AnimateNumber(0));
        EXPECT_EQ(each.afterStop, Segments()[0].text) << each.markup;
    }
    m_pString->SetText("/ani_num,ani_num_from=-50,ani_num_to=20/");
    EXPECT_EQ("-50", Segments()[0].text) << "room for the larger magnitude";

    ASSERT_EQ(1, m_pString->SetText("/ani_num,init_normal/"));
    Place();
    EXPECT_EQ(0u, m_pString->IsTimerSet(CWispString::TIMER_NUMBER)) << "init_normal starts nothing";
    EXPECT_EQ("100", Segments()[0].text);
}

// ---- Clean-up ---------------------------------------------------------------------

TEST_F(WispStringInnerTest, DestroyReleasesThePaintsHidesTheTipAndStopsEverything)
{
    const size_t before = m_factory.GetObjectCount();
    ASSERT_EQ(1, m_pString->SetText("/a,linkt='tip',sparkle,fadeout,ani_num/5"));
    EXPECT_EQ(before + 1, m_factory.GetObjectCount()) << "the frame paint";
    Place();
    EXPECT_EQ(before + 2, m_factory.GetObjectCount()) << "and the text layer";
    // Hover and press put the tooltip, the hand cursor and the capture in use. Without them the
    // checks after Destroy would pass with nothing undone.
    Mouse(WM_MOUSEMOVE, kOnLink);
    Mouse(WM_LBUTTONDOWN, kOnLink);
    ASSERT_EQ(1, Tools());
    ASSERT_EQ(1, HandCursors());
    // The same question follows after Destroy. A timer running here makes the later 0 mean
    // something.
    ASSERT_NE(0u, m_pString->IsTimerSet(0x1F));

    m_pString->Destroy();
    EXPECT_EQ(before, m_factory.GetObjectCount());
    EXPECT_EQ(0, Tools());
    EXPECT_EQ(0, HandCursors());
    EXPECT_EQ(nullptr, m_factory.GetCaptureObject());
    EXPECT_EQ(0u, m_pString->IsTimerSet(0x1F));
    EXPECT_EQ(0, m_pString->IsCreated());
    EXPECT_EQ(nullptr, m_pString->GetHwnd());
    EXPECT_EQ(nullptr, m_pString->GetRect());
    EXPECT_FALSE(m_pString->HasDelegate(wisp_ui::EVENT_CLICK));
    HostWindowRecord* record = m_factory.HostWindows().Find(m_hHost);
    // The host's record may be gone altogether or remain for other uses; it just must not list
    // this string any more.
    EXPECT_TRUE(!record || !record->Contains(m_pString));
}

TEST_F(WispStringInnerTest, SetTextAgainStartsOverAndReleaseFreesEverything)
{
    CEventRecorder recorder;
    m_pString->SetText("/a/WWWW");
    Listen(recorder);
    Place();
    ASSERT_EQ(m_hHost, m_pString->GetHwnd());
    m_pString->SetText("/a/WWWW");
    EXPECT_EQ(nullptr, m_pString->GetHwnd()) << "attached again by the next Draw";
    EXPECT_FALSE(m_pString->HasDelegate(wisp_ui::EVENT_MOUSEENTER));
    Place();
    // The string is attached again and does hover, but the recorder was dropped by the second
    // SetText, so nothing reaches it.
    Mouse(WM_MOUSEMOVE, kOnLink);
    PumpEvents();
    EXPECT_TRUE(recorder.events.empty());

    const size_t before = m_factory.GetObjectCount();
    EXPECT_EQ(1, m_factory.ReleaseObject(m_pString));
    EXPECT_EQ(before - 3, m_factory.GetObjectCount()) << "the string and its two paints";
    EXPECT_EQ(0, HandCursors());
    // The object is gone, so the fixture must not keep a pointer to it.
    m_pString = nullptr;
}

TEST_F(WispStringInnerTest, DetachLeavesTheWindowAndTheNextDrawComesBack)
{
    m_pString->SetText("/a/WWWW");
    EXPECT_EQ(0, m_pString->Detach()) << "not attached yet";
    Place();
    // Taken while attached, so it includes the text layer. The same number after detaching and
    // drawing again shows that no second layer piles up.
    const size_t attached = m_factory.GetObjectCount();
    EXPECT_EQ(1, m_pString->Detach());
    EXPECT_EQ(nullptr, m_pString->GetHwnd());
    EXPECT_FALSE(m_factory.HostWindows().Find(m_hHost) && m_factory.HostWindows().Find(m_hHost)->Contains(m_pString));
    Place();
    EXPECT_EQ(m_hHost, m_pString->GetHwnd());
    EXPECT_EQ(attached, m_factory.GetObjectCount()) << "one text layer at a time";
    EXPECT_TRUE(m_factory.HostWindows().Find(m_hHost)->Contains(m_pString));
}
}
