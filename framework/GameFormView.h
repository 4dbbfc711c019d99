#pragma once
#include <afxwin.h>

#include "FormView.h"

class CGameApp;
struct IUnknown;

// CGameFormView: the base of every pane of the main window. A form view
// that never erases its own background, remembers its last accepted client
// size and lies one pixel beyond each side of the place its splitter gives
// it, so that its edge hides under the splitter's border and the panes join
// without a seam.
class CGameFormView : public CFormView
{
    DECLARE_DYNAMIC(CGameFormView)

public:
    // Shows or hides pane (not this pane); the skin library is told first
    // when it is hidden.
    virtual void ShowPane(CWnd* pane, int showCommand);
    // Erases and repaints the whole pane at once.
    virtual void Refresh();
    virtual CGameApp* GetApp();

    int GetPaneWidth() const { return m_nWidth; }
    int GetPaneHeight() const { return m_nHeight; }

protected:
    explicit CGameFormView(UINT nIDTemplate);
    ~CGameFormView() override;

    void DoDataExchange(CDataExchange* pDX) override;

    // The size handler derived panes call first: 1 for a new non-empty
    // client size (which is stored), 0 for an empty or unchanged one.
    int HandleSize(UINT nType, int cx, int cy);

    void OnWindowPosChanging(WINDOWPOS* lpwndpos);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    int m_nWidth = 0;
    int m_nHeight = 0;
    // Off-screen drawing for derived panes; the base creates neither.
    CDC m_dcMemory;
    CBitmap m_bmpMemory;
    // A picture a derived pane may hold; released with the pane.
    IUnknown* m_pPicture = nullptr;
    int m_nPictureValues[4] = {};
};
