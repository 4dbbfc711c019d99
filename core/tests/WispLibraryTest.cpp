// The factory, its host windows and its tooltip, with stand-in objects, in a
// program that links the library itself (so the program is the library's host).
#include "WispTestObjects.h"

#include <PixelCanvas.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using wisp_ui::IWispBase;
using wisp_ui::OBJTYPE_ANIMATION;
using wisp_ui::OBJTYPE_IMAGE;
using wisp_ui::OBJTYPE_STRING;
using wisp_ui::OBJTYPE_WNDEFFECT;

// Counts the WM_USER messages that got through to OwnWindowProc. SetUp sets it to 0 after making
// the window, so each fixture test counts from its own start.
int g_nOwnMessages = 0;

// Plays the part of a host's own procedure. A test sends WM_USER and sees from the counter whether
// the message was passed down to here or swallowed by an object.
LRESULT CALLBACK OwnWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER)
        ++g_nOwnMessages;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Dispatches what is already in the thread's queue and returns without waiting. The null window
// filter takes messages for every window of the thread, the library's hidden one included.
void Pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

// Gives each test a window of its own and empties the factory afterwards. The factory is one for
// the whole process, so an object left over would spoil the next test's GetObjectCount checks.
class WispLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but still runs TearDown. There m_hWnd is still
        // null, and IsWindow keeps it away from DestroyWindow.
        ASSERT_NE(nullptr, GetWispUI());
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = OwnWindowProc;
        windowClass.lpszClassName = "WispLibraryTestHost";
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // From the second test of a run on this fails, as the class is registered already. The
        // result is ignored because the first registration still serves.
        RegisterClassA(&windowClass);
        m_hWnd = NewWindow();
        g_nOwnMessages = 0;
    }
    void TearDown() override
    {
        // The objects go first, while the host window still exists and can get its procedure back.
        // A test may have destroyed the window itself, hence the check below.
        m_factory.ReleaseAll();
        if (IsWindow(m_hWnd))
            DestroyWindow(m_hWnd);
    }
    static HWND NewWindow(HWND parent = nullptr, DWORD style = WS_POPUP)
    {
        return CreateWindowExA(0, "WispLibraryTestHost", "", style, 0, 0, 200, 100, parent, nullptr, nullptr,
                               nullptr);
    }
    // Class, window and query are all ANSI, so this is the procedure's real address and can be
    // compared. A query in the other character set may return a handle instead.
    static WNDPROC ProcOf(HWND window) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)); }
    HostWindowRecord* Record() { return m_factory.HostWindows().Find(m_hWnd); }

    CWispUI& m_factory = CWispUI::Instance();
    HWND m_hWnd = nullptr;
};

TEST(WispSetUp, MakesTheHiddenWindowAndTheTooltipOnceAndHandsOutOneFactory)
{
    wisp_ui::IWispUI* factory = GetWispUI();
    ASSERT_NE(nullptr, factory);
    EXPECT_EQ(factory, GetWispUI());
    char name[64] = "";
    HWND hidden = CWispUI::Instance().GetHiddenWindow();
    GetClassNameA(hidden, name, sizeof(name));
    EXPECT_STREQ("WispWnd", name);
    EXPECT_FALSE(IsWindowVisible(hidden));
    HWND tip = CWispUI::Instance().GetTooltipWindow();
    GetClassNameA(tip, name, sizeof(name));
    EXPECT_STREQ(TOOLTIPS_CLASSA, name);
    EXPECT_EQ(hidden, GetWindow(tip, GW_OWNER));
    EXPECT_TRUE(GetWindowLongA(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST(WispSetUp, MakesTheDefaultFont)
{
    ASSERT_NE(nullptr, GetWispUI());
    LOGFONTA font = {};
    ASSERT_NE(0, GetObjectA(CWispUI::Instance().GetDefaultFont(), sizeof(font), &font));
    // A negative height asks for characters 12 pixels high. A positive one would mean the cell
    // height, which includes the internal leading and gives smaller characters.
    EXPECT_EQ(-12, font.lfHeight);
    EXPECT_EQ(FW_NORMAL, font.lfWeight);
    EXPECT_EQ(GB2312_CHARSET, font.lfCharSet);
    EXPECT_EQ(DRAFT_QUALITY, font.lfQuality);
    EXPECT_STREQ("宋体", font.lfFaceName);
}

// One character in the default font, black on white, as rows of dark pixels.
struct Glyph
{
    // Top to bottom, one string a row and one character a pixel: '#' for dark, '.' for white.
    // DrawInDefaultFont makes all rows equally long, which LongestColumnRun relies on.
    std::vector<std::string> rows;

    int LongestRowRun() const
    {
        int longest = 0;
        for (const std::string& row : rows)
            longest = std::max(longest, Run(row));
        return longest;
    }
    // Rows holding a horizontal stroke of at least length pixels.
    int RowsWithRun(int length) const
    {
        int n = 0;
        // The comparison adds 1 or 0, so a row counts once however many strokes it holds. Rows
        // whose longest runs are 7 and 9 give 2 for a length of 7, but 1 for a length of 8.
        for (const std::string& row : rows)
            n += Run(row) >= length;
        return n;
    }
    int LongestColumnRun() const
    {
        int longest = 0;
        // Turns each column into a string so that Run can measure it like a row. The width comes
        // from the first row, so an empty glyph must be caught before rows[0] is read.
        for (size_t x = 0; !rows.empty() && x < rows[0].size(); ++x)
        {
            std::string column;
            for (const std::string& row : rows)
                column += row[x];
            longest = std::max(longest, Run(column));
        }
        return longest;
    }
    std::string Picture() const
    {
        std::string picture;
        for (const std::string& row : rows)
            picture += row + "\n";
        return picture;
    }
    // The length of the longest unbroken stretch of '#'. For "##.###" run goes 1, 2, 0, 1, 2, 3,
    // so the result is 3; a line without '#' gives 0.
    static int Run(const std::string& line)
    {
        int longest = 0;
        int run = 0;
        for (char pixel : line)
        {
            run = pixel == '#' ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    }
};

Glyph DrawInDefaultFont(const char* character)
{
    const int size = 16;
    CPixelCanvas canvas(size, size);
    canvas.Fill(RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(canvas.Dc(), CWispUI::Instance().GetDefaultFont());
    SetBkMode(canvas.Dc(), TRANSPARENT);
    // The length is in bytes, not characters, and the bytes are read in the font's character set.
    // Starting at 2, a character 12 pixels wide ends at column 13 and stays within the 16 columns.
    TextOutA(canvas.Dc(), 2, 2, character, lstrlenA(character));
    // Puts the former font back, so that the factory's shared font does not stay selected in a
    // canvas that is about to go.
    SelectObject(canvas.Dc(), old);
    Glyph glyph;
    for (int y = 0; y < size; ++y)
    {
        std::string row;
        for (int x = 0; x < size; ++x)
            row += canvas.At(x, y) == RGB(255, 255, 255) ? '.' : '#';
        glyph.rows.push_back(row);
    }
    return glyph;
}

// 12 pixels of 宋体 without smoothing must keep its thin strokes: a face that
// loses them turns 来 into 关 and 中 into 十, and drops 一 and the hyphen.
TEST(WispSetUp, TheDefaultFontDrawsEveryStrokeOfSmallText)
{
    ASSERT_NE(nullptr, GetWispUI());
    const Glyph come = DrawInDefaultFont("来");
    EXPECT_GE(come.LongestColumnRun(), 9) << "the stroke down the middle\n" << come.Picture();
    EXPECT_GE(come.RowsWithRun(7), 2) << "two long bars\n" << come.Picture();
    const Glyph middle = DrawInDefaultFont("中");
    EXPECT_GE(middle.LongestColumnRun(), 9) << "the stroke down the middle\n" << middle.Picture();
    // With strokes one pixel thick, 十 has a single long bar and would give 1 here. Asking for 2 is
    // what tells the whole box from one that lost its sides.
    EXPECT_GE(middle.RowsWithRun(7), 2) << "the box's top and bottom\n" << middle.Picture();
    const Glyph one = DrawInDefaultFont("一");
    EXPECT_GE(one.LongestRowRun(), 9) << one.Picture();
    const Glyph hyphen = DrawInDefaultFont("-");
    EXPECT_GE(hyphen.LongestRowRun(), 3) << hyphen.Picture();
}

// Gives the address that a BeginPaint call of this program would go to: user32's own function
// while the import is untouched, another address once it has been replaced. The volatile pointer
// and noinline keep the compiler from reusing an earlier answer.
__attribute__((noinline)) const void* ImportedBeginPaint()
{
    // Read from the program's import table each time.
    HDC(WINAPI* volatile entry)(HWND, PAINTSTRUCT*) = &BeginPaint;
    return reinterpret_cast<const void*>(entry);
}

// Needs a process of its own. After a test that set the library up it skips itself, and once it
// has run GetWispUI stays null, so every later fixture would fail in SetUp.
TEST(WispSetUp, AFailedSetUpTouchesNoImportAndStaysFailed)
{
    if (CWispUI::Instance().IsSetUp())
        GTEST_SKIP() << "the library is set up in this process already";
    WNDCLASSA taken = {};
    // Takes the class name of the library's hidden window first, so that the library cannot
    // register it and its set-up fails.
    taken.lpfnWndProc = DefWindowProcA;
    taken.lpszClassName = "WispWnd";
    ASSERT_NE(0, RegisterClassA(&taken));
    EXPECT_EQ(nullptr, GetWispUI());
    EXPECT_EQ(nullptr, GetWispUI()) << "the library stays unusable";
    const void* real = reinterpret_cast<const void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "BeginPaint"));
    EXPECT_EQ(real, ImportedBeginPaint());
    // The cause of the failure is gone from here on. The null that follows shows that the failure
    // is remembered, not tried again.
    UnregisterClassA("WispWnd", nullptr);
    EXPECT_EQ(nullptr, GetWispUI());
}

TEST_F(WispLibraryTest, ObjectsAreValidFromCreationUntilRelease)
{
    IWispBase* image = m_factory.CreateImage();
    CTestObject* string = NewTestObject<CTestObject>(OBJTYPE_STRING);
    EXPECT_EQ(OBJTYPE_IMAGE, *m_factory.GetTypePtr(image));
    EXPECT_EQ(1, m_factory.IsValidObject(image));
    // The base address is passed on purpose: a CTestObject and its IWispBase part need not start
    // at the same address, and the factory deals in IWispBase pointers.
    EXPECT_EQ(1, m_factory.IsValidObject(static_cast<IWispBase*>(string)));
    EXPECT_EQ(0, m_factory.IsValidObject(nullptr));
    int onTheStack = 5208;
    EXPECT_EQ(0, m_factory.IsValidObject(&onTheStack)) << "not one of the library's objects";
    CTestObject* wrongType = NewTestObject<CTestObject>(5214);
    EXPECT_EQ(0, m_factory.IsValidObject(static_cast<IWispBase*>(wrongType)));

    EXPECT_NE(0, m_factory.ReleaseObject(image));
    EXPECT_EQ(0, m_factory.IsValidObject(image));
    EXPECT_EQ(0, m_factory.ReleaseObject(image)) << "released already";
    EXPECT_EQ(0, m_factory.ReleaseObject(reinterpret_cast<IWispBase*>(&onTheStack)));
    // The string and the object of the wrong type are left. The latter counts although
    // IsValidObject refuses it.
    EXPECT_EQ(2u, m_factory.GetObjectCount());
}

TEST_F(WispLibraryTest, AttachKeepsNewestFirstAndOneWindowEffectAtTheBack)
{
    CTestObject* effect = NewTestObject<CTestObject>(OBJTYPE_WNDEFFECT);
    CTestObject* secondEffect = NewTestObject<CTestObject>(OBJTYPE_WNDEFFECT);
    CTestObject* first = NewTestObject<CTestObject>(OBJTYPE_STRING);
    CTestObject* second = NewTestObject<CTestObject>(OBJTYPE_ANIMATION);
    EXPECT_EQ(1, first->AttachTo(m_hWnd));
    EXPECT_EQ(1, effect->AttachTo(m_hWnd));
    EXPECT_EQ(0, secondEffect->AttachTo(m_hWnd)) << "one window effect a window";
    EXPECT_EQ(1, second->AttachTo(m_hWnd));
    EXPECT_EQ(0, first->AttachTo(m_hWnd)) << "an object once";
    // The list grows from {first} to {first, effect} to {second, first, effect}: a new object goes
    // to the front, but the window effect goes to the back even when others are there before it.
    // The two refused attaches leave no trace.
    std::vector<IWispBase*> expected = {second, first, effect};
    std::vector<IWispBase*> actual(Record()->objects.begin(), Record()->objects.end());
    EXPECT_EQ(expected, actual);
    EXPECT_EQ(static_cast<void*>(static_cast<IWispBase*>(effect)),
              static_cast<void*>(m_factory.GetWindowEffect(m_hWnd)));
    EXPECT_EQ(nullptr, m_factory.GetWindowEffect(NewWindow()));
    EXPECT_EQ(0, m_factory.AttachToWindow(reinterpret_cast<HWND>(0x1234), first)) << "no such window";
}

TEST_F(WispLibraryTest, TheWindowGetsItsOwnProcedureBackAtTheMessageAfterItsLastObjectLeft)
{
    const WNDPROC own = ProcOf(m_hWnd);
    CTestObject* string = NewTestObject<CTestObject>(OBJTYPE_STRING);
    ASSERT_EQ(1, string->AttachTo(m_hWnd));
    EXPECT_NE(own, ProcOf(m_hWnd));
    SendMessageA(m_hWnd, WM_USER, 0, 0);
    EXPECT_EQ(1, g_nOwnMessages) << "passed on to the window's own procedure";
    EXPECT_EQ(1, string->Count(WM_USER));

    m_factory.ReleaseObject(string);
    EXPECT_NE(own, ProcOf(m_hWnd)) << "not before the next message";
    // This message finds the window without objects. It still reaches the window's own procedure,
    // which makes the count 2, and by its end the procedure is back and the record is gone.
    SendMessageA(m_hWnd, WM_USER, 0, 0);
    EXPECT_EQ(own, ProcOf(m_hWnd));
    EXPECT_EQ(2, g_nOwnMessages);
    EXPECT_EQ(nullptr, Record());

    CTestObject* again = NewTestObject<CTestObject>(OBJTYPE_STRING);
    ASSERT_EQ(1, again->AttachTo(m_hWnd));
    EXPECT_NE(own, ProcOf(m_hWnd)) << "subclassed again";
}

// Stands for other code that subclasses the window after the library did. It finds the procedure
// it replaced in the window's "under" property and passes every message on to it.
LRESULT CALLBACK OverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC under = reinterpret_cast<WNDPROC>(GetPropA(window, "under"));
    return CallWindowProcA(under, window, message, wParam, lParam);
}

TEST_F(WispLibraryTest, AWindowSubclassedOverOursKeepsItsChainWhole)
{
    CTestObject* string = NewTestObject<CTestObject>(OBJTYPE_STRING);
    ASSERT_EQ(1, string->AttachTo(m_hWnd));
    LONG_PTR ours = SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OverProc));
    SetPropA(m_hWnd, "under", reinterpret_cast<HANDLE>(ours));
    m_factory.ReleaseObject(string);
    // The first message is the one at which the library would otherwise give the window its own
    // procedure back. The second shows that the chain still works after that.
    for (int i = 0; i < 2; ++i)
        SendMessageA(m_hWnd, WM_USER, 0, 0);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(OverProc), ProcOf(m_hWnd)) << "the later procedure is not thrown out";
    EXPECT_EQ(2, g_nOwnMessages) << "ours stays in the chain and passes messages on";
    // Even with all objects gone the library's procedure is still called by OverProc, so it must
    // go on finding the window's own procedure: the count rises from 2 to 3.
    m_factory.ReleaseAll();
    SendMessageA(m_hWnd, WM_USER, 0, 0);
    EXPECT_EQ(3, g_nOwnMessages);
    RemovePropA(m_hWnd, "under");
}

int g_nUnicodeMessages = 0;
LRESULT CALLBACK UnicodeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER)
        ++g_nUnicodeMessages;
    return DefWindowProcW(window, message, wParam, lParam);
}

// Windows may hand an ANSI caller a handle in place of a Unicode window's procedure. Such a value
// works only through CallWindowProc, not as a function pointer, and a wrong call would lose the
// count below.
TEST_F(WispLibraryTest, AUnicodeWindowsOwnProcedureIsCalledProperly)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = UnicodeProc;
    windowClass.lpszClassName = L"WispLibraryTestUnicode";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, L"WispLibraryTestUnicode", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    CTestObject* string = NewTestObject<CTestObject>(OBJTYPE_STRING);
    ASSERT_EQ(1, string->AttachTo(window));
    SendMessageA(window, WM_USER, 0, 0);
    EXPECT_EQ(1, g_nUnicodeMessages);
    EXPECT_EQ(1, string->Count(WM_USER));
    DestroyWindow(window);
}

// An object whose m_nPassOn is 0 swallows the message. The objects after it in the list and the
// window's own procedure then miss it, except that strings still hear it. The counters add up over
// the three messages sent here.
TEST_F(WispLibraryTest, MessagesGoToStringsAlwaysAndToTheOthersUntilOneSwallowsThem)
{
    CTestObject* effect = NewTestObject<CTestObject>(OBJTYPE_WNDEFFECT);
    CTestObject* swallowing = NewTestObject<CTestObject>(OBJTYPE_ANIMATION);
    CTestObject* string = NewTestObject<CTestObject>(OBJTYPE_STRING);
    CTestObject* image = NewTestObject<CTestObject>(OBJTYPE_IMAGE);
    effect->AttachTo(m_hWnd);
    string->AttachTo(m_hWnd);
    swallowing->AttachTo(m_hWnd);
    image->AttachTo(m_hWnd);
    CTestObject* lateString = NewTestObject<CTestObject>(OBJTYPE_STRING);
    lateString->AttachTo(m_hWnd);
    // Newest first: late string, image, swallowing animation, string, effect.
    swallowing->m_nPassOn = 0;
    EXPECT_EQ(0, SendMessageA(m_hWnd, WM_USER, 0, 0));
    EXPECT_EQ(1, lateString->Count(WM_USER));
    EXPECT_EQ(0, image->Count(WM_USER)) << "images get no messages";
    EXPECT_EQ(1, swallowing->Count(WM_USER));
    EXPECT_EQ(1, string->Count(WM_USER)) << "a string hears it after it was swallowed";
    EXPECT_EQ(0, effect->Count(WM_USER));
    EXPECT_EQ(0, g_nOwnMessages);

    swallowing->m_nPassOn = 1;
    string->m_nPassOn = 0;
    SendMessageA(m_hWnd, WM_USER, 0, 0);
    EXPECT_EQ(0, effect->Count(WM_USER)) << "the string swallowed it before the effect";
    string->m_nPassOn = 1;
    SendMessageA(m_hWnd, WM_USER, 0, 0);
    EXPECT_EQ(1, effect->Count(WM_USER));
    // One, not three: the first message was swallowed by the animation and the second by the
    // string, so just the last one got this far.
    EXPECT_EQ(1, g_nOwnMessages);
}

// The newer string is called first and releases the older one while the list is being walked. The
// walk must notice this before it gets to the older string, whose pointer is dead by then. That
// pointer cannot be asked for its count, so the test checks what is left.
TEST_F(WispLibraryTest, AnObjectReleasedDuringTheWalkIsNotCalled)
{
    CTestObject* older = NewTestObject<CTestObject>(OBJTYPE_STRING);
    CTestObject* newer = NewTestObject<CTestObject>(OBJTYPE_STRING);
    older->AttachTo(m_hWnd);
    newer->AttachTo(m_hWnd);
    newer->m_pReleaseOnMessage = older;
    SendMessageA(m_hWnd, WM_USER, 0, 0);
    EXPECT_EQ(1u, m_factory.GetObjectCount());
    EXPECT_EQ(1, g_nOwnMessages);
}

TEST_F(WispLibraryTest, DestroyingTheWindowReleasesItsObjects)
{
    CTestObject* string = NewTestObject<CTestObject>(OBJTYPE_STRING);
    CTestObject* elsewhere = NewTestObject<CTestObject>(OBJTYPE_STRING);
    string->AttachTo(m_hWnd);
    elsewhere->AttachTo(NewWindow());
    // DestroyWindow sends its messages before it returns, so the release can be checked at once,
    // without Pump. The dead pointer is used just as an address to look up.
    DestroyWindow(m_hWnd);
    EXPECT_EQ(0, m_factory.IsValidObject(static_cast<IWispBase*>(string)));
    EXPECT_EQ(1, m_factory.IsValidObject(static_cast<IWispBase*>(elsewhere)));
}

// The child can be reached in two ways, through its parent and as an object of the factory, yet
// must be released once. A second release would work on an object that is gone.
TEST_F(WispLibraryTest, ReleaseAllReleasesChildrenOnceAndPutsTheProceduresBack)
{
    const WNDPROC own = ProcOf(m_hWnd);
    CTestObject* parent = NewTestObject<CTestObject>(OBJTYPE_ANIMATION);
    CTestObject* child = NewTestObject<CTestObject>(OBJTYPE_IMAGE);
    parent->m_children.push_back(child);
    parent->AttachTo(m_hWnd);
    CTestObject* string = NewTestObject<CTestObject>(OBJTYPE_STRING);
    string->AttachTo(m_hWnd);
    EXPECT_NE(0, m_factory.ReleaseAll());
    EXPECT_EQ(0u, m_factory.GetObjectCount());
    // Unlike the release of a single object, ReleaseAll puts the procedure back at once, without
    // waiting for another message.
    EXPECT_EQ(own, ProcOf(m_hWnd));
    EXPECT_TRUE(m_factory.HostWindows().IsEmpty());
}

TEST_F(WispLibraryTest, APostedEventOfAReleasedObjectIsDropped)
{
    struct CListener
    {
        int calls = 0;
        int OnEvent(IWispBase*, int parameter)
        {
            // Each delegate has its own parameter, so the sum tells who called: 1 is the kept
            // object alone, 10 the released one alone, 11 both.
            calls += parameter;
            return 1;
        }
    } listener;
    CTestObject* kept = NewTestObject<CTestObject>(OBJTYPE_ANIMATION);
    CTestObject* released = NewTestObject<CTestObject>(OBJTYPE_ANIMATION);
    wisp_ui::WispSetDelegate(kept, wisp_ui::EVENT_FADEEND, 1, &listener, &CListener::OnEvent);
    wisp_ui::WispSetDelegate(released, wisp_ui::EVENT_FADEEND, 10, &listener, &CListener::OnEvent);
    kept->Notify(wisp_ui::EVENT_FADEEND, 0);
    released->Notify(wisp_ui::EVENT_FADEEND, 0);
    // The release falls between Notify and Pump, while the event is still waiting in the queue.
    // Pumping earlier would deliver both events and test nothing.
    m_factory.ReleaseObject(released);
    Pump();
    EXPECT_EQ(1, listener.calls);
}

TEST_F(WispLibraryTest, MouseTrackingAnnouncesEnterOncePerPartAndLeaveOnce)
{
    CTestObject* string = NewTestObject<CTestObject>(OBJTYPE_STRING);
    string->AttachTo(m_hWnd);
    // Pumps after each message, so a notification is counted whether it was sent or posted.
    auto send = [&](UINT message) {
        SendMessageA(m_hWnd, message, 0, 0);
        Pump();
    };
    send(WM_MOUSEMOVE);
    send(WM_MOUSEMOVE);
    EXPECT_EQ(1, string->Count(WM_UI_MOUSEENTER));
    // The frame is a part of its own, so moving there from the client area announces a second
    // enter. From now on the frame is tracked, and just its own leave message ends the tracking.
    send(WM_NCMOUSEMOVE);
    EXPECT_EQ(2, string->Count(WM_UI_MOUSEENTER)) << "into the frame";
    send(WM_MOUSELEAVE);
    EXPECT_EQ(0, string->Count(WM_UI_MOUSELEAVE)) << "the client area's leave is stale by now";
    send(WM_NCMOUSELEAVE);
    EXPECT_EQ(1, string->Count(WM_UI_MOUSELEAVE));
    EXPECT_EQ(HostWindowRecord::TRACK_NONE, Record()->mouseTracking);
}

TEST_F(WispLibraryTest, TheHandCursorIsTheWindowsOwnNotItsClasss)
{
    HWND sibling = NewWindow();
    CTestObject* string = NewTestObject<CTestObject>(OBJTYPE_STRING);
    string->AttachTo(m_hWnd);
    const ULONG_PTR classCursor = GetClassLongPtrA(m_hWnd, GCLP_HCURSOR);
    const HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    // WM_SETCURSOR carries the hit-test code in the low word and the mouse message that caused it
    // in the high word.
    const LPARAM overClient = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);

    m_factory.SetLinkCursor(m_hWnd, TRUE);
    EXPECT_EQ(hand, GetCursor());
    EXPECT_EQ(classCursor, GetClassLongPtrA(m_hWnd, GCLP_HCURSOR)) << "the class, and every window of it, keeps its cursor";
    // Clears the cursor that SetLinkCursor has just set, so the next check proves that
    // WM_SETCURSOR brings the hand back by itself.
    SetCursor(nullptr);
    EXPECT_EQ(TRUE, SendMessageA(m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m_hWnd), overClient));
    EXPECT_EQ(hand, GetCursor());
    SendMessageA(sibling, WM_SETCURSOR, reinterpret_cast<WPARAM>(sibling), overClient);
    EXPECT_NE(hand, GetCursor());

    m_factory.SetLinkCursor(m_hWnd, FALSE);
    // One request too many: handCursors goes from 1 to 0 and has to stay there. At -1, the next
    // TRUE would only bring it to 0 and show no hand.
    m_factory.SetLinkCursor(m_hWnd, FALSE);
    EXPECT_EQ(0, Record()->handCursors) << "never below 0";
    EXPECT_NE(hand, GetCursor());
    DestroyWindow(sibling);
}

int ToolCount(HWND tip)
{
    return static_cast<int>(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0));
}

// All objects share one tooltip window with a single tool. A new owner takes the tool over, so the
// count stays 1 while the text changes; the same owner asking again changes nothing and gets 0.
TEST_F(WispLibraryTest, TheTooltipHasOneToolHeldByOneOwner)
{
    CTestObject* first = NewTestObject<CTestObject>(OBJTYPE_STRING);
    CTestObject* second = NewTestObject<CTestObject>(OBJTYPE_STRING);
    HWND tip = m_factory.GetTooltipWindow();
    RECT area = {1, 2, 30, 40};
    EXPECT_EQ(1, m_factory.ShowTooltip("first", m_hWnd, &area, first));
    EXPECT_EQ(0, m_factory.ShowTooltip("first", m_hWnd, &area, first)) << "held already";
    EXPECT_EQ(1, ToolCount(tip));
    EXPECT_EQ(1, m_factory.ShowTooltip("second", m_hWnd, &area, second));
    EXPECT_EQ(1, ToolCount(tip));
    char text[32] = "";
    // The control finds a tool by window and id together. The id stays 0 here, so this reads the
    // tool that was added for m_hWnd with id 0.
    TTTOOLINFOA info = {};
    info.cbSize = sizeof(info);
    info.hwnd = m_hWnd;
    info.lpszText = text;
    SendMessageA(tip, TTM_GETTEXTA, sizeof(text), reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ("second", text);
    EXPECT_EQ(0, m_factory.HideTooltip(first)) << "not the owner";
    // The owner given here is the address of a RECT, which is none of the factory's objects, so
    // the call is refused.
    EXPECT_EQ(0, m_factory.ShowTooltip("stale", m_hWnd, &area, reinterpret_cast<IWispBase*>(&area)));
    m_factory.ReleaseObject(second);
    EXPECT_EQ(0, ToolCount(tip)) << "the owner's release takes its tool";
}

TEST_F(WispLibraryTest, InvalidateObjectRedrawsTheObjectsAreaInItsHostWindow)
{
    ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    // Paints what showing the window made invalid. Otherwise the update rectangle read below would
    // cover more than the object's area.
    UpdateWindow(m_hWnd);
    CTestObject* string = NewTestObject<CTestObject>(OBJTYPE_STRING);
    SetRect(&string->m_rect, 10, 20, 30, 40);
    EXPECT_EQ(0, m_factory.InvalidateObject(string, nullptr, FALSE)) << "no host window yet";
    string->AttachTo(m_hWnd);
    EXPECT_EQ(1, m_factory.InvalidateObject(string, nullptr, FALSE));
    RECT update = {};
    GetUpdateRect(m_hWnd, &update, FALSE);
    EXPECT_TRUE(EqualRect(&update, &string->m_rect));
}

TEST_F(WispLibraryTest, TheHiddenWindowDetachesOnRequestAndGivesCaptureToObjects)
{
    CTestObject* string = NewTestObject<CTestObject>(OBJTYPE_STRING);
    string->AttachTo(m_hWnd);
    // Windows gives the capture to windows, not to objects: the host window gets it, and the
    // factory remembers which object it is for.
    m_factory.SetCaptureObject(string);
    EXPECT_EQ(m_hWnd, GetCapture());
    EXPECT_EQ(static_cast<IWispBase*>(string), m_factory.GetCaptureObject());
    m_factory.ReleaseCaptureObject();
    EXPECT_EQ(nullptr, GetCapture());
    EXPECT_EQ(nullptr, m_factory.GetCaptureObject());

    SendMessageA(m_factory.GetHiddenWindow(), WM_UI_DETACH, reinterpret_cast<WPARAM>(static_cast<IWispBase*>(string)), 0);
    // The record is still there with an empty list, as it goes only with the window's next
    // message. That is why Record can be followed here.
    EXPECT_TRUE(Record()->objects.empty());
    EXPECT_EQ(0, m_factory.DetachFromWindow(nullptr));
}

// The first chain runs from grandchild to child to the popup m_hWnd. In the second no window has
// WS_POPUP, so the walk ends at the top. Destroying a parent destroys its children, so they need
// no call of their own.
TEST_F(WispLibraryTest, ThePopupAncestorIsTheFirstPopupUpTheParentChain)
{
    HWND child = NewWindow(m_hWnd, WS_CHILD);
    HWND grandChild = NewWindow(child, WS_CHILD);
    EXPECT_EQ(m_hWnd, CWispUI::GetPopupAncestor(grandChild));
    HWND topLevel = NewWindow(nullptr, WS_OVERLAPPED);
    HWND itsChild = NewWindow(topLevel, WS_CHILD);
    EXPECT_EQ(topLevel, CWispUI::GetPopupAncestor(itsChild)) << "no popup: the topmost reached";
    DestroyWindow(topLevel);
}

// The call goes past the attached objects: the window's procedure counts 1 and the string 0, where
// SendMessage would reach both.
TEST_F(WispLibraryTest, CallOriginalWndProcReachesTheWindowsOwnProcedure)
{
    CTestObject* string = NewTestObject<CTestObject>(OBJTYPE_STRING);
    string->AttachTo(m_hWnd);
    m_factory.CallOriginalWndProc(m_hWnd, WM_USER, 0, 0);
    EXPECT_EQ(1, g_nOwnMessages);
    EXPECT_EQ(0, string->Count(WM_USER));
}
}
