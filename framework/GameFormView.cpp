#include "GameFormView.h"

#include "GameApp.h"

#include <Sheen.h>
#include <unknwn.h>

IMPLEMENT_DYNAMIC(CGameFormView, CFormView)

BEGIN_MESSAGE_MAP(CGameFormView, CFormView)
    ON_WM_WINDOWPOSCHANGING()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CGameFormView::CGameFormView(UINT nIDTemplate) : CFormView(nIDTemplate) {}

CGameFormView::~CGameFormView()
{
    if (m_pPicture)
        m_pPicture->Release();
    m_pPicture = nullptr;
    m_bmpMemory.DeleteObject();
    m_dcMemory.DeleteDC();
}

void CGameFormView::ShowPane(CWnd* pane, int showCommand)
{
    if (!pane || !pane->m_hWnd)
        return;
    if (showCommand == SW_HIDE)
        SheenBeforeHide(pane->m_hWnd);
    pane->ShowWindow(showCommand);
}

void CGameFormView::Refresh()
{
    Invalidate(TRUE);
    UpdateWindow();
}

CGameApp* CGameFormView::GetApp()
{
    return GetGameApp();
}

void CGameFormView::DoDataExchange(CDataExchange*)
{
}

// The pane grows by a pixel on every side. Only a place or size that differs
// from the pane's present one is grown: a repositioning to where the pane
// already stands (its rectangle read back and set again) keeps it there
// instead of growing it once more at every layout.
void CGameFormView::OnWindowPosChanging(WINDOWPOS* lpwndpos)
{
    Default();
    CRect current;
    ::GetWindowRect(m_hWnd, &current);
    HWND parent = ::GetParent(m_hWnd);
    if (parent)
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&current), 2);
    if (!(lpwndpos->flags & SWP_NOMOVE) && (lpwndpos->x != current.left || lpwndpos->y != current.top))
    {
        lpwndpos->x -= 1;
        lpwndpos->y -= 1;
    }
    if (!(lpwndpos->flags & SWP_NOSIZE) && (lpwndpos->cx != current.Width() || lpwndpos->cy != current.Height()))
    {
        lpwndpos->cx += 2;
        lpwndpos->cy += 2;
    }
}

BOOL CGameFormView::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CGameFormView::OnSize(UINT nType, int cx, int cy)
{
    HandleSize(nType, cx, cy);
}

int CGameFormView::HandleSize(UINT, int cx, int cy)
{
    if (cx == 0 || cy == 0 || (cx == m_nWidth && cy == m_nHeight))
        return 0;
    m_nWidth = cx;
    m_nHeight = cy;
    return 1;
}
