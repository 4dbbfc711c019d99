/*
 * Follows a WM_CTLCOLORxxx message from the parent window that receives it to the object that
 * chooses the brush. The parent's own handler comes first, its base class then offers the message
 * to the control's object, and the system default answers when neither chooses. The handlers write
 * to one shared log, so the tests can check who was asked and in what order. Most tests send the
 * message themselves with a canvas DC, which needs no visible window.
 */
#include <afxwin.h>

#include <PixelAssertions.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const COLORREF CHILD_COLOUR = RGB(1, 200, 3);
const COLORREF PARENT_COLOUR = RGB(250, 4, 5);

// Shared by both window classes so that the order of their calls shows. SetUp empties it, and a
// test that asks twice clears it in between.
std::vector<std::string> g_calls;

// A control that picks its own colours, or declines (null brush) to leave them to its parent.
class CColouredChild : public CWnd
{
public:
    CColouredChild() : m_brush(CHILD_COLOUR) {}
    BOOL m_bDecline = FALSE;
    // Starts at a value that is no CTLCOLOR type. CTLCOLOR_MSGBOX is 0, so a zero start would look
    // like an answered message.
    UINT m_lastType = 0xFFFF;
    HDC m_lastDc = nullptr;

protected:
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor)
    {
        g_calls.push_back("child: colours");
        m_lastType = nCtlColor;
        m_lastDc = pDC ? pDC->m_hDC : nullptr;
        // The brush is a member because the caller goes on using the handle after this returns; a
        // local brush would be deleted by then.
        return m_bDecline ? nullptr : static_cast<HBRUSH>(m_brush);
    }
    DECLARE_MESSAGE_MAP()

private:
    CBrush m_brush;
};

BEGIN_MESSAGE_MAP(CColouredChild, CWnd)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

// A parent that chooses its children's colours itself, or asks the base class.
class CColourParent : public CWnd
{
public:
    CColourParent() : m_brush(PARENT_COLOUR) {}
    BOOL m_bOwnColours = FALSE;

protected:
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
    {
        g_calls.push_back("parent: colours");
        if (m_bOwnColours)
            return m_brush;
        // The base class is what offers the message to the control, so a parent that returns its
        // own brush above keeps the control from being asked.
        return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
    }
    DECLARE_MESSAGE_MAP()

private:
    CBrush m_brush;
};

BEGIN_MESSAGE_MAP(CColourParent, CWnd)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

class ControlColorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_calls.clear();
        ASSERT_TRUE(m_plainParent.CreateEx(0, nullptr, "plain", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "choosing", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
        m_canvasDc = m_canvas.Dc();
    }
    void TearDown() override
    {
        m_plainParent.DestroyWindow();
        m_parent.DestroyWindow();
        // Temporary objects otherwise live until the thread's idle time, which these tests never
        // reach, so they are dropped here before the next test.
        CWnd::DeleteTempMap();
        CGdiObject::DeleteTempMap();
    }

    // Made with the plain Windows call, so the control has no object until a test subclasses it.
    HWND MakeStatic(CWnd& parent)
    {
        return CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 40, 20, parent.m_hWnd, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    }
    // Sends what a control sends before it paints: its DC in wParam and its window in lParam.
    LRESULT AskColours(CWnd& parent, UINT message, HWND child)
    {
        return parent.SendMessage(message, reinterpret_cast<WPARAM>(m_canvasDc), reinterpret_cast<LPARAM>(child));
    }
    // Goes straight to the system's procedure, past the parent's object and its map, to get the
    // answer that an unhandled message should have.
    LRESULT DefaultColours(CWnd& parent, UINT message, HWND child)
    {
        return ::DefWindowProcA(parent.m_hWnd, message, reinterpret_cast<WPARAM>(m_canvasDc),
                                reinterpret_cast<LPARAM>(child));
    }

    CWnd m_plainParent;
    CColourParent m_parent;
    // As large as the static controls, so that a control's whole client area fits on it.
    CPixelCanvas m_canvas{40, 20};
    HDC m_canvasDc = nullptr;
};

TEST_F(ControlColorTest, TheControlAnswersItsOwnColoursWithTheTypeOfTheMessage)
{
    struct Case
    {
        UINT message;
        UINT type;
    };
    // The types run parallel to the messages: WM_CTLCOLORMSGBOX is 0x0132 and type 0, so
    // WM_CTLCOLORSTATIC, 0x0138, is type 6.
    const Case cases[] = {{WM_CTLCOLORMSGBOX, CTLCOLOR_MSGBOX}, {WM_CTLCOLOREDIT, CTLCOLOR_EDIT},
                          {WM_CTLCOLORBTN, CTLCOLOR_BTN}, {WM_CTLCOLORSTATIC, CTLCOLOR_STATIC}};
    CColouredChild child;
    ASSERT_TRUE(child.SubclassWindow(MakeStatic(m_plainParent)));
    for (const Case& c : cases)
    {
        LRESULT brush = AskColours(m_plainParent, c.message, child.m_hWnd);
        EXPECT_NE(0, brush) << c.message;
        EXPECT_EQ(brush, AskColours(m_plainParent, c.message, child.m_hWnd)) << "the control's one brush";
        EXPECT_EQ(c.type, child.m_lastType) << c.message;
        EXPECT_EQ(m_canvasDc, child.m_lastDc) << c.message;
    }
}

TEST_F(ControlColorTest, TheRealControlPaintsWithTheReflectedBrush)
{
    CColouredChild child;
    ASSERT_TRUE(child.SubclassWindow(MakeStatic(m_plainParent)));
    // A colour that neither brush has, so the pixel checked below can only match if the control
    // really painted.
    m_canvas.Fill(RGB(9, 9, 9));
    // Makes the static paint its client area into the given DC at once, although its parent is
    // never shown. It asks the parent for colours by itself on the way.
    child.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_canvasDc), PRF_CLIENT);
    EXPECT_EQ((std::vector<std::string>{"child: colours"}), g_calls) << "the static asked its parent";
    // The middle of the 40 by 20 control. Its text is empty, so the background brush is what shows
    // there.
    EXPECT_TRUE(PixelIs(m_canvas, 20, 10, CHILD_COLOUR));
    EXPECT_EQ(static_cast<UINT>(CTLCOLOR_STATIC), child.m_lastType);
}

TEST_F(ControlColorTest, AControlThatDeclinesOrHasNoObjectGetsTheDefaultColours)
{
    CColouredChild declining;
    ASSERT_TRUE(declining.SubclassWindow(MakeStatic(m_plainParent)));
    declining.m_bDecline = TRUE;
    HWND bare = MakeStatic(m_plainParent);
    EXPECT_EQ(DefaultColours(m_plainParent, WM_CTLCOLORSTATIC, declining.m_hWnd),
              AskColours(m_plainParent, WM_CTLCOLORSTATIC, declining.m_hWnd));
    EXPECT_EQ(DefaultColours(m_plainParent, WM_CTLCOLORSTATIC, bare), AskColours(m_plainParent, WM_CTLCOLORSTATIC, bare));
    // One entry for two questions: the declining control was asked once, and the bare window has
    // no object to ask.
    EXPECT_EQ((std::vector<std::string>{"child: colours"}), g_calls) << "only the object was asked";
}

TEST_F(ControlColorTest, TheParentsOwnHandlerComesFirstAndItsBaseAsksTheControl)
{
    CColouredChild child;
    ASSERT_TRUE(child.SubclassWindow(MakeStatic(m_parent)));
    m_parent.m_bOwnColours = TRUE;
    LRESULT parentBrush = AskColours(m_parent, WM_CTLCOLORBTN, child.m_hWnd);
    EXPECT_EQ((std::vector<std::string>{"parent: colours"}), g_calls);

    g_calls.clear();
    m_parent.m_bOwnColours = FALSE;
    LRESULT childBrush = AskColours(m_parent, WM_CTLCOLORBTN, child.m_hWnd);
    EXPECT_EQ((std::vector<std::string>{"parent: colours", "child: colours"}), g_calls);
    EXPECT_NE(parentBrush, childBrush);
    EXPECT_NE(0, childBrush);
}

// The layer uses these two numbers inside itself for the parent's form and the reflected form of
// the colour messages. Sent from outside, they must not start a handler, which would take lParam
// for a pointer and read from address 0x10.
TEST_F(ControlColorTest, OutsideMessagesWithTheInternalNumbersReachNoMap)
{
    CColouredChild child;
    ASSERT_TRUE(child.SubclassWindow(MakeStatic(m_parent)));
    const UINT internal[] = {WM_CTLCOLOR, WM_REFLECT_BASE + WM_CTLCOLOR};
    for (UINT message : internal)
    {
        // The lParam of the layer's own forms is a pointer: here it points nowhere.
        m_parent.SendMessage(message, 0, 0x10);
        child.SendMessage(message, 0, 0x10);
    }
    EXPECT_TRUE(g_calls.empty());
}
}
