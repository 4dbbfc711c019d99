#pragma once
#include "Wnd.h"

struct CRuntimeClass;
class CDocTemplate;
class CDocument;
class CView;

// Frame styles of MFC. They live in the frame's style bits, which the system
// leaves alone for top-level windows; FWS_ADDTOTITLE puts the document's
// title into the caption.
const DWORD FWS_ADDTOTITLE = 0x00008000L;
const DWORD FWS_PREFIXTITLE = 0x00004000L;
const DWORD FWS_SNAPTOBARS = 0x00002000L;

// The id of a frame's first pane and the message that begins a view's life.
const UINT AFX_IDW_PANE_FIRST = 0xE900;
const UINT WM_INITIALUPDATE = 0x0364;
const DWORD AFX_WS_DEFAULT_VIEW = WS_CHILD | WS_VISIBLE | WS_BORDER;

// What a frame is created with: the view to make and the document it shows.
struct CCreateContext
{
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    class CFrameWnd* m_pCurrentFrame = nullptr;
};

// CFrameWnd: a top-level window whose client area is one view (or what
// OnCreateClient makes). A frame deletes itself when its window is destroyed;
// closing the application's main frame closes the documents and ends the
// message loop.
class CFrameWnd : public CWnd
{
    DECLARE_DYNCREATE(CFrameWnd)

public:
    CFrameWnd() = default;

    static const CRect rectDefault;

    // Creates the frame with the caption, menu and icon of resource id (each
    // when the program has one; the caption is the string's first part).
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCSTR lpszMenuName = nullptr,
                        DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
    // Shows the frame: -1 shows a hidden frame normally and restores a minimised one.
    virtual void ActivateFrame(int nCmdShow = -1);
    // Sends WM_INITIALUPDATE to the views and, for the main frame, shows it
    // with the application's show command.
    virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    // Docks the control bars and makes the first pane fill the rest of the client area.
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    // Makes a view of the context's class as a child with the id.
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void PostNcDestroy() override;

    CString m_strTitle;

protected:
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnClose();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    HMENU m_hMenuDefault = nullptr;     // the menu of LoadFrame, destroyed with the window

private:
    CView* m_pViewActive = nullptr;
    friend class CView;
};
