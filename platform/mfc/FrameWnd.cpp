/*
 * Runs a frame window: it loads title, icon and menu under one resource id, creates the view, lays
 * out bars and pane, and tracks the active view. The creation context travels from LoadFrame
 * through the window's creation parameters to OnCreate, OnCreateClient and CreateView, all before
 * Create returns. The active document is reached only through the active view, so the title and
 * the question on closing depend on that view being set. The object deletes itself once its window
 * is gone.
 */
#include "FrameWnd.h"

#include "DocTemplate.h"
#include "Document.h"
#include "View.h"
#include "WinApp.h"
#include "WndCreation.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

namespace
{
// The caption part of a frame's document string ("caption\n...").
CString TitleOfResource(UINT nIDResource)
{
    char text[256] = "";
    // A missing string gives an empty title, and a string longer than the buffer is cut to 255
    // characters.
    if (::LoadStringA(AfxGetResourceHandle(), nIDResource, text, sizeof(text)) <= 0)
        return CString();
    CString title(text);
    // "Editor\nText" gives "Editor"; a string without a newline is used whole.
    int newline = title.Find('\n');
    return newline < 0 ? title : title.Left(newline);
}
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    HINSTANCE instance = AfxGetResourceHandle();
    CString title = TitleOfResource(nIDResource);
    HICON icon = ::LoadIconA(instance, MAKEINTRESOURCEA(nIDResource));
    LPCSTR windowClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                             reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), icon);
    // The name is passed on only if the menu exists, because Create fails on a menu it can't load.
    LPCSTR menuName = ::FindResourceA(instance, MAKEINTRESOURCEA(nIDResource), reinterpret_cast<LPCSTR>(RT_MENU))
                          ? MAKEINTRESOURCEA(nIDResource)
                          : nullptr;
    if (!Create(windowClass, title, dwDefaultStyle, rectDefault, pParentWnd, menuName, 0, pContext))
        return FALSE;
    // Remembered so that OnDestroy can put it back if another menu is showing by then.
    m_hMenuDefault = ::GetMenu(m_hWnd);
    return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext)
{
    HMENU menu = nullptr;
    // Loaded before the window, so a failure here leaves nothing to undo. Once the window exists
    // it owns the menu.
    if (lpszMenuName && !(menu = ::LoadMenuA(AfxGetResourceHandle(), lpszMenuName)))
        return FALSE;
    // The plain title is kept apart, as the window text will later contain the document's name
    // too.
    m_strTitle = lpszWindowName;
    if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr, menu, pContext))
    {
        // A window that came and went took its menu along.
        if (menu && !AfxWindowWentDuringCreate(this))
            ::DestroyMenu(menu);
        return FALSE;
    }
    return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    // The extra bit makes OnUpdateFrameTitle put the document's name in front.
    if (cs.style & FWS_ADDTOTITLE)
        cs.style |= FWS_PREFIXTITLE;
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    CCreateContext* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    // Returning -1 makes Windows destroy the new window, so a frame without its view does not come
    // into being.
    if (!OnCreateClient(lpcs, context))
        return -1;
    // The view was created with an empty rectangle and gets its size here.
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // A frame without a context or a view class simply stays empty, which counts as success.
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    // Gives null both for a failed creation and for a class that is not a window.
    CWnd* view = dynamic_cast<CWnd*>(object);
    if (!view)
    {
        delete object;
        return nullptr;
    }
    // A view whose window came and went has deleted itself already.
    if (!view->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID, pContext))
    {
        if (!AfxWindowWentDuringCreate(view))
            delete view;
        return nullptr;
    }
    return view;
}

void CFrameWnd::RecalcLayout(BOOL)
{
    // The control bars first, along their sides; the first pane gets the rest.
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
}

void CFrameWnd::OnSize(UINT nType, int, int)
{
    // A minimized frame has no client area, and a layout would squeeze the bars and the view to
    // nothing.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* old = m_pViewActive;
    if (old == pViewNew)
        return;
    // Stored before the calls below, so a handler that asks the frame already finds the new view.
    // The old view hears of the change first, then the new one.
    m_pViewActive = pViewNew;
    if (bNotify && old)
        old->OnActivateView(FALSE, pViewNew, old);
    if (bNotify && pViewNew)
        pViewNew->OnActivateView(TRUE, pViewNew, old);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    if (!m_pViewActive)
    {
        // A missing pane, or one that is not a view, gives null and leaves the frame without an
        // active view.
        CView* first = dynamic_cast<CView*>(FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST)));
        // No notification yet: if the frame is to be shown, the view gets its activation below,
        // after its first update.
        if (first)
            SetActiveView(first, FALSE);
    }
    if (bMakeVisible)
    {
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
        // -1 leaves the choice to ActivateFrame.
        int nCmdShow = -1;
        CWinApp* app = AfxGetApp();
        if (app && app->m_pMainWnd == this)
        {
            nCmdShow = app->m_nCmdShow;
            app->m_nCmdShow = -1;      // only the first main frame takes the program's show command
        }
        ActivateFrame(nCmdShow);
        if (m_pViewActive)
            m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
    }
    (void)pDoc;
    // Has to follow the choice of the active view, since the title takes the document's name from
    // it.
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    if (nCmdShow == -1)
    {
        // A hidden frame is shown and a minimized one restored. For a frame already on screen the
        // value stays -1 and ShowWindow is skipped, so a maximized frame stays maximized.
        if (!IsWindowVisible())
            nCmdShow = SW_SHOWNORMAL;
        else if (IsIconic())
            nCmdShow = SW_RESTORE;
    }
    if (nCmdShow != -1)
        ShowWindow(nCmdShow);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    if (!(GetStyle() & FWS_ADDTOTITLE))
        return;
    CDocument* document = GetActiveDocument();
    // Without a document, or when the name is not wanted, the plain title kept by Create is shown.
    if (!bAddToTitle || !document)
    {
        SetWindowText(m_strTitle);
        return;
    }
    // With document "Report" and frame "Editor" the prefix style gives "Report - Editor",
    // otherwise "Editor - Report".
    CString title = (GetStyle() & FWS_PREFIXTITLE) ? document->GetTitle() + " - " + m_strTitle
                                                   : m_strTitle + " - " + document->GetTitle();
    SetWindowText(title);
}

void CFrameWnd::OnClose()
{
    CDocument* document = GetActiveDocument();
    // The document can refuse, and then nothing has been closed yet.
    if (document && !document->CanCloseFrame(this))
        return;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this)
    {
        // Closing the documents destroys their frames, this one among them.
        app->CloseAllDocuments(FALSE);
        // A cleared main window means this frame has gone with its document. The object may then
        // be deleted, so only the local app pointer is used here.
        if (!app->m_pMainWnd)
            return;
    }
    // Reached by frames other than the main one, and by a main frame that closing the documents
    // did not destroy.
    DestroyWindow();
}

// Windows frees only the menu attached to the window when it is destroyed. A menu put there in
// between must come off first, or it would be freed and the default one left behind.
void CFrameWnd::OnDestroy()
{
    // Put back the frame's own menu, so that it goes with the window.
    if (m_hMenuDefault && ::GetMenu(m_hWnd) != m_hMenuDefault)
        ::SetMenu(m_hWnd, m_hMenuDefault);
    Default();
}

void CFrameWnd::PostNcDestroy()
{
    // Deletes without asking any flag, so a frame must be created with new, and its pointer is
    // dead after DestroyWindow.
    delete this;
}
