/*
 * Tests how the application, a single-document template and its document, frame and view are
 * created, shown, titled and torn down, then covers command line parsing and control colouring.
 * The test classes append to a shared event log from their overrides and destructors, which lets a
 * test check order and deletion after the objects are gone. The fixture clears that log before
 * each of its tests, and afterwards destroys a leftover main frame and drains the message queue,
 * so that no WM_QUIT leaks into the next test. The colouring test sends the messages itself
 * instead of waiting for a paint.
 */
#include <afxwin.h>

#include "MfcTestResource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_events;

// The template is given only runtime classes, so the document, like the view and the frames below,
// must be dyncreate: it is built by class, without constructor arguments.
class CTestDocument : public CDocument
{
    DECLARE_DYNCREATE(CTestDocument)

public:
    ~CTestDocument() override { g_events.push_back("document deleted"); }
    BOOL OnNewDocument() override
    {
        g_events.push_back("new document");
        return CDocument::OnNewDocument();
    }
};
IMPLEMENT_DYNCREATE(CTestDocument, CDocument)

class CTestView : public CView
{
    DECLARE_DYNCREATE(CTestView)

public:
    ~CTestView() override { g_events.push_back("view deleted"); }
    void OnDraw(CDC*) override { g_events.push_back("draw"); }
    void OnInitialUpdate() override
    {
        // GetDocument is read before the base call, so the entry shows whether the document was
        // already attached when the first update arrived.
        g_events.push_back(GetDocument() ? "initial update with document" : "initial update alone");
        CView::OnInitialUpdate();
    }
};
IMPLEMENT_DYNCREATE(CTestView, CView)

class CTestFrame : public CFrameWnd
{
    DECLARE_DYNCREATE(CTestFrame)

public:
    ~CTestFrame() override { g_events.push_back("frame deleted"); }
};
IMPLEMENT_DYNCREATE(CTestFrame, CFrameWnd)

// A frame that keeps the caption it is given, as the game's frame does.
class CPlainTitleFrame : public CFrameWnd
{
    DECLARE_DYNCREATE(CPlainTitleFrame)

public:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override
    {
        BOOL result = CFrameWnd::PreCreateWindow(cs);
        // Cleared in the creation structure, before the window exists, so the window is born
        // without the bit and the document's title is not put into its caption.
        cs.style &= ~FWS_ADDTOTITLE;
        return result;
    }
};
IMPLEMENT_DYNCREATE(CPlainTitleFrame, CFrameWnd)

// A frame whose creation fails in WM_CREATE: its window goes at once.
class CFailingFrame : public CFrameWnd
{
    DECLARE_DYNCREATE(CFailingFrame)

public:
    ~CFailingFrame() override { g_events.push_back("failing frame deleted"); }

protected:
    // Returning -1 from WM_CREATE makes Windows destroy the window and the creation call return
    // null. OnCreate is not virtual here; it is reached only through the ON_WM_CREATE entry in the
    // message map.
    int OnCreate(LPCREATESTRUCT) { return -1; }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CFailingFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CFailingFrame, CFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

bool TakeQuitMessage()
{
    // Empties the thread's queue and tells whether WM_QUIT was in it. The loop goes on after
    // finding it, so messages queued behind it are dispatched too and nothing waits for the next
    // test.
    MSG message;
    bool quit = false;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
        if (message.message == WM_QUIT)
            quit = true;
        else
            DispatchMessageA(&message);
    }
    return quit;
}

// Looks for the exact text anywhere in the log, for tests that care that something took place but
// not in which order.
bool Happened(const char* event)
{
    for (const std::string& each : g_events)
    {
        if (each == event)
            return true;
    }
    return false;
}

class DocViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_events.clear();
        // Shows the frame without taking the focus from whatever is active. Creating the main
        // frame uses this value up, after which the first test expects -1.
        m_app.m_nCmdShow = SW_SHOWNOACTIVATE;
    }
    void TearDown() override
    {
        // Some tests end with their frame still open and others have none left, hence the check.
        // Destroying the frame posts WM_QUIT, so the queue is drained after this and not before.
        if (m_app.m_pMainWnd)
            m_app.m_pMainWnd->DestroyWindow();
        TakeQuitMessage();
    }

    CWinApp m_app;
};

TEST_F(DocViewTest, FileNewMakesTheMainFrameWithItsViewAndDocument)
{
    m_app.AddDocTemplate(new CSingleDocTemplate(IDR_TEST_FRAME, RUNTIME_CLASS(CTestDocument),
                                                RUNTIME_CLASS(CTestFrame), RUNTIME_CLASS(CTestView)));
    // An info object that has parsed nothing stands for FileNew, so this takes the same path as
    // starting the program without arguments.
    CCommandLineInfo info;
    ASSERT_TRUE(m_app.ProcessShellCommand(info));
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(m_app.m_pMainWnd);
    ASSERT_NE(nullptr, frame);
    EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CTestFrame)));
    EXPECT_TRUE(frame->IsWindowVisible()) << "shown with the program's show command";
    EXPECT_EQ(-1, m_app.m_nCmdShow) << "the show command is used once";

    CView* view = frame->GetActiveView();
    ASSERT_NE(nullptr, view);
    EXPECT_TRUE(view->IsKindOf(RUNTIME_CLASS(CTestView)));
    // The frame finds its main pane by this id when it lays out its client area.
    EXPECT_EQ(static_cast<int>(AFX_IDW_PANE_FIRST), view->GetDlgCtrlID());
    EXPECT_EQ(frame, view->GetParentFrame());
    EXPECT_TRUE(view->GetDocument() && view->GetDocument()->IsKindOf(RUNTIME_CLASS(CTestDocument)));
    EXPECT_EQ(view->GetDocument(), frame->GetActiveDocument());

    RECT client, pane;
    frame->GetClientRect(&client);
    view->GetWindowRect(&pane);
    // GetWindowRect answers in screen coordinates. After the conversion the pane can be compared
    // with the client rectangle, whose top left corner is (0, 0).
    frame->ScreenToClient(&pane);
    EXPECT_EQ(0, pane.left);
    EXPECT_EQ(0, pane.top);
    EXPECT_EQ(client.right, pane.right) << "the view fills the client area";
    EXPECT_EQ(client.bottom, pane.bottom);

    CString caption;
    frame->GetWindowText(caption);
    EXPECT_STREQ("Untitled - 测试框架", caption) << "the document's title goes in front of the caption";
    EXPECT_NE(nullptr, ::GetMenu(frame->m_hWnd)) << "the frame's menu from its resource";

    // The whole log is compared, so this also fixes the order, document before view, and shows
    // that nothing has been drawn or deleted yet.
    std::vector<std::string> expected = {"new document", "initial update with document"};
    EXPECT_EQ(expected, g_events);
}

TEST_F(DocViewTest, ClosingTheMainFrameDeletesEverythingAndEndsTheLoop)
{
    m_app.AddDocTemplate(new CSingleDocTemplate(IDR_TEST_FRAME, RUNTIME_CLASS(CTestDocument),
                                                RUNTIME_CLASS(CTestFrame), RUNTIME_CLASS(CTestView)));
    m_app.OnFileNew();
    ASSERT_NE(nullptr, m_app.m_pMainWnd);
    // The handle is copied because the frame object is deleted by the close, and IsWindow still
    // needs something to ask about.
    HWND frame = m_app.m_pMainWnd->m_hWnd;
    g_events.clear();

    ::SendMessageA(frame, WM_CLOSE, 0, 0);
    // SendMessage returns only when WM_CLOSE has been fully handled, so the results can be checked
    // at once without running a loop.
    EXPECT_FALSE(::IsWindow(frame));
    EXPECT_EQ(nullptr, m_app.m_pMainWnd);
    EXPECT_TRUE(Happened("view deleted"));
    EXPECT_TRUE(Happened("frame deleted"));
    EXPECT_TRUE(Happened("document deleted"));
    EXPECT_TRUE(TakeQuitMessage()) << "the main window's end posts WM_QUIT";
}

TEST_F(DocViewTest, AFrameThatClearsAddToTitleKeepsItsCaption)
{
    m_app.AddDocTemplate(new CSingleDocTemplate(IDR_TEST_FRAME, RUNTIME_CLASS(CTestDocument),
                                                RUNTIME_CLASS(CPlainTitleFrame), RUNTIME_CLASS(CTestView)));
    m_app.OnFileNew();
    ASSERT_NE(nullptr, m_app.m_pMainWnd);
    CString caption;
    m_app.m_pMainWnd->GetWindowText(caption);
    // The template uses the same resource as the first test, where the caption read "Untitled -
    // 测试框架"; here the title part must be absent.
    EXPECT_STREQ("测试框架", caption);
    EXPECT_FALSE(m_app.m_pMainWnd->GetStyle() & FWS_ADDTOTITLE);
}

TEST_F(DocViewTest, AFrameThatFailsToCreateLeavesNoDocumentAndNoMainWindow)
{
    // The pointer is kept so that m_pOnlyDoc can be read after the failure. The document is made
    // before the frame, so a failed frame has to take the document down with it.
    CSingleDocTemplate* docTemplate = new CSingleDocTemplate(
        IDR_TEST_FRAME, RUNTIME_CLASS(CTestDocument), RUNTIME_CLASS(CFailingFrame), RUNTIME_CLASS(CTestView));
    m_app.AddDocTemplate(docTemplate);
    CCommandLineInfo info;
    EXPECT_FALSE(m_app.ProcessShellCommand(info));
    EXPECT_EQ(nullptr, m_app.m_pMainWnd);
    EXPECT_EQ(nullptr, docTemplate->m_pOnlyDoc);
    EXPECT_TRUE(Happened("failing frame deleted")) << "deleted once, with its window";
    EXPECT_TRUE(Happened("document deleted"));
}

TEST_F(DocViewTest, ShellCommandsOtherThanNewDoNothingOrFail)
{
    // A template is registered even though nothing should be created; the empty log at the end
    // then shows that neither command reached it.
    m_app.AddDocTemplate(new CSingleDocTemplate(IDR_TEST_FRAME, RUNTIME_CLASS(CTestDocument),
                                                RUNTIME_CLASS(CTestFrame), RUNTIME_CLASS(CTestView)));
    CCommandLineInfo nothing;
    nothing.m_nShellCommand = CCommandLineInfo::FileNothing;
    EXPECT_TRUE(m_app.ProcessShellCommand(nothing));
    CCommandLineInfo open;
    // The arguments are the text, whether it was a flag, and whether it is the last parameter. A
    // last plain name turns the default FileNew into FileOpen.
    open.ParseParam("table.dat", FALSE, TRUE);
    EXPECT_EQ(CCommandLineInfo::FileOpen, open.m_nShellCommand);
    EXPECT_FALSE(m_app.ProcessShellCommand(open)) << "the layer opens no files";
    EXPECT_EQ(nullptr, m_app.m_pMainWnd);
    EXPECT_TRUE(g_events.empty());
}

TEST(CommandLineInfo, ParamsSetTheShellCommandAsMfcDoes)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, BOOL>> params;
        int command;
        const char* fileName;
        BOOL showSplash;
    };
    // Flags are listed without their slash or dash. The rows include the less obvious outcomes:
    // "Embedding" leaves the command at FileNew and only turns the splash off, an unknown flag
    // changes nothing, and with "pt" the first plain name is the file, not the printer.
    const Case cases[] = {
        {"nothing", {}, CCommandLineInfo::FileNew, "", TRUE},
        {"a file", {{"a.txt", FALSE}}, CCommandLineInfo::FileOpen, "a.txt", TRUE},
        {"print", {{"p", TRUE}, {"a.txt", FALSE}}, CCommandLineInfo::FilePrint, "a.txt", TRUE},
        {"print to", {{"pt", TRUE}, {"a.txt", FALSE}, {"printer", FALSE}}, CCommandLineInfo::FilePrintTo, "a.txt",
         TRUE},
        {"dde", {{"dde", TRUE}}, CCommandLineInfo::FileDDE, "", TRUE},
        {"embedding", {{"Embedding", TRUE}}, CCommandLineInfo::FileNew, "", FALSE},
        {"unregister", {{"UNREGSERVER", TRUE}}, CCommandLineInfo::AppUnregister, "", TRUE},
        {"unknown flag", {{"x", TRUE}}, CCommandLineInfo::FileNew, "", TRUE},
    };
    for (const Case& test : cases)
    {
        CCommandLineInfo info;
        // The last parameter must be marked, because that is when a bare file name is settled as
        // FileOpen. With two parameters the flag is false for i = 0 and true for i = 1. The
        // "nothing" row never enters the loop and so checks the constructor's defaults.
        for (size_t i = 0; i < test.params.size(); ++i)
            info.ParseParam(test.params[i].first, test.params[i].second, i + 1 == test.params.size());
        EXPECT_EQ(test.command, info.m_nShellCommand) << test.name;
        EXPECT_STREQ(test.fileName, info.m_strFileName) << test.name;
        EXPECT_EQ(test.showSplash, info.m_bShowSplash) << test.name;
    }
}

// Colours its label through the one WM_CTLCOLOR entry and leaves the rest
// to the default handling.
class CColouringDialog : public CDialog
{
public:
    // No CTLCOLOR_ code has this value, so it shows that the label has not been seen yet.
    UINT m_nKindSeen = 0xFFFF;
    int m_nLabelSeen = 0;
    int m_nErased = 0;
    // A member because the handler returns its handle and Windows paints with it after the handler
    // is done; a local brush would already be deleted.
    CBrush m_brush{RGB(1, 2, 3)};

protected:
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
    {
        if (pWnd && pWnd->GetDlgCtrlID() == IDC_TEST_LABEL)
        {
            m_nKindSeen = nCtlColor;
            ++m_nLabelSeen;
            pDC->SetBkMode(TRANSPARENT);
            return m_brush;
        }
        return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    }
    BOOL OnEraseBkgnd(CDC* pDC)
    {
        ++m_nErased;
        return CDialog::OnEraseBkgnd(pDC);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CColouringDialog, CDialog)
    ON_WM_CTLCOLOR()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

TEST(CtlColor, EveryControlColourMessageReachesTheOneEntry)
{
    CColouringDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_TEST_COLOURS));
    HWND label = ::GetDlgItem(dialog.m_hWnd, IDC_TEST_LABEL);
    HDC dc = ::GetDC(label);
    // Sent by hand with the label's own DC, as Windows would before painting it. The result is the
    // brush handle, and the background mode read from the same DC shows that the handler worked on
    // that DC and not on another.
    LRESULT brush = ::SendMessageA(dialog.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                   reinterpret_cast<LPARAM>(label));
    EXPECT_EQ(reinterpret_cast<LRESULT>(static_cast<HBRUSH>(dialog.m_brush)), brush);
    EXPECT_EQ(static_cast<UINT>(CTLCOLOR_STATIC), dialog.m_nKindSeen);
    EXPECT_EQ(TRANSPARENT, ::GetBkMode(dc));

    // Here lParam names the dialog itself, so the handler's id test fails and the message falls
    // through to the base class. The label count therefore stays at 1.
    LRESULT standard = ::SendMessageA(dialog.m_hWnd, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc),
                                      reinterpret_cast<LPARAM>(dialog.m_hWnd));
    EXPECT_NE(0, standard) << "the default handling gives the dialog's own brush";
    EXPECT_EQ(1, dialog.m_nLabelSeen);
    ::ReleaseDC(label, dc);

    HDC dialogDc = ::GetDC(dialog.m_hWnd);
    EXPECT_NE(0, ::SendMessageA(dialog.m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dialogDc), 0));
    EXPECT_EQ(1, dialog.m_nErased);
    ::ReleaseDC(dialog.m_hWnd, dialogDc);
    dialog.DestroyWindow();
}
}
