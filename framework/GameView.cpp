/*
 * Supplies an empty view whose window takes CView's own creation settings.
 */
#include "GameView.h"

IMPLEMENT_DYNCREATE(CGameView, CView)

void CGameView::OnDraw(CDC*)
{
}

BOOL CGameView::PreCreateWindow(CREATESTRUCTA& cs)
{
    return CView::PreCreateWindow(cs);
}
