#pragma once
#include <afxwin.h>

// CGameView: the view of the game's single-document template. It draws
// nothing: the frame's panes cover it.
class CGameView : public CView
{
    DECLARE_DYNCREATE(CGameView)

public:
    void OnDraw(CDC* pDC) override;
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;

protected:
    CGameView() = default;
};
