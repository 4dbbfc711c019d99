#pragma once
#include <afxwin.h>

// A static text that looks and acts like a link: link-coloured text in
// SimSun, the highlight colour and the hand cursor while the pointer is over
// it, a tooltip repeating the text, and STN_CLICKED to the parent on a click.
// With an address (SetUrl) a click also opens it in the browser, when it is
// an http:// or https:// address; the parent still gets STN_CLICKED.
class CLinkStatic : public CStatic
{
public:
    CLinkStatic();
    ~CLinkStatic() override;

    // Options; the font ones take effect at attachment.
    void SetVisited(BOOL visited);
    void SetUnderline(BOOL underline) { m_bUnderline = underline; }
    void SetAutoSize(BOOL autoSize) { m_bAutoSize = autoSize; }
    void SetUrl(LPCSTR url) { m_strUrl = url ? url : ""; }

    BOOL IsHovering() const { return m_bHovering; }
    BOOL IsVisited() const { return m_bVisited; }
    const CString& GetLinkText() const { return m_strLinkText; }
    const CString& GetUrl() const { return m_strUrl; }
    CToolTipCtrl& GetToolTip() { return m_toolTip; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

    static const UINT_PTR TOOL_ID = 1;

protected:
    void PreSubclassWindow() override;

    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    void OnMouseMove(UINT nFlags, CPoint point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    LRESULT OnCaptureChangedMessage(WPARAM wParam, LPARAM lParam);
    BOOL OnClicked();
    DECLARE_MESSAGE_MAP()

private:
    void CreateLinkFont();
    void SizeToText();
    void Redraw();
    void EndHover();

    COLORREF m_clrLink;
    COLORREF m_clrVisited;
    COLORREF m_clrHover;
    BOOL m_bHovering = FALSE;
    BOOL m_bVisited = FALSE;
    BOOL m_bUnderline = FALSE;
    BOOL m_bAutoSize = FALSE;
    CString m_strLinkText;
    CString m_strUrl;
    CFont m_font;
    HCURSOR m_hHandCursor = nullptr;     // the system's, shared: never destroyed
    CToolTipCtrl m_toolTip;
};
