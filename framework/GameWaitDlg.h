#pragma once
#include <afxwin.h>

#include "WaitBar.h"

// CGameWaitDlg: the status window of the communication thread, one line of
// text over the wait bar, drawn with the current skin's background and bar
// colours. It is disabled and takes no input; it lives, mostly hidden, as
// long as its thread. Communication thread only.
class CGameWaitDlg : public CDialog
{
public:
    CGameWaitDlg() = default;

    // Makes the (modeless) dialog from its template.
    BOOL Create(CWnd* parent);
    // Shows text; seconds above 0 hide it that much later, 0 keeps it until
    // the next text or HideText. A new text cancels the hiding of an older one.
    void ShowText(LPCSTR text, int seconds);
    void HideText();

    CWaitBar& GetWaitBar() { return m_wndWaitBar; }
    HBITMAP GetBackground() const { return m_hBackground; }
    UINT_PTR GetHideTimer() const { return m_nHideTimer; }
    CString GetSkinIni() const { return m_strSkinIni; }

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Neither Enter nor Escape ends it.
    void OnOK() override {}
    void OnCancel() override {}

    LRESULT OnSkinChange(WPARAM wParam, LPARAM lParam);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnPaint();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnTimer(UINT_PTR nIDEvent);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void ReloadSkin();
    void DrawBackground(CDC* dc);
    void DeleteBackground();

    UINT_PTR m_nHideTimer = 0;
    HBITMAP m_hBackground = nullptr;
    CWaitBar m_wndWaitBar;
    CString m_strSkinIni;
};
