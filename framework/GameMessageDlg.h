#pragma once
#include <afxwin.h>

// CGameMessageDlg: the framework's one notice window, modal. A text, an icon
// and the OK and Cancel buttons that the style code (the value of the
// message-box flag it resembles) gives, and a countdown after which the
// dialog answers by itself: Cancel when Cancel can be pressed, else OK.
class CGameMessageDlg : public CDialog
{
public:
    explicit CGameMessageDlg(CWnd* pParent = nullptr);

    CString m_strOkCaption;         // replaces OK's text when not empty
    CString m_strCancelCaption;     // replaces Cancel's text when not empty
    CString m_strText;
    BOOL m_bFocusOk = FALSE;
    BOOL m_bSingleButton = FALSE;   // only OK, centred
    int m_nExtraHeight = 0;         // pixels added to the dialog
    int m_nExtraWidth = 0;
    int m_nSeconds = 10;            // left on the countdown
    COLORREF m_crText = RGB(0, 0, 0);
    UINT_PTR m_nTimer = 0;
    int m_nStyle = 0;

    BOOL OnInitDialog() override;

    // The system icon of a style (IDI_ASTERISK ...), null for none, and
    // whether the style lets Cancel be pressed.
    static LPCSTR StyleIcon(int style);
    static BOOL StyleAllowsCancel(int style);

protected:
    void OnTimer(UINT_PTR nIDEvent);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void ApplyStyle();
    void ApplyExtraSize();
    void CentreSingleButton();
    void ShowCount();
    // The automatic answer can only be Cancel when Cancel can be pressed.
    BOOL CanAnswerCancel() const;
    // Moves control id by (dx, dy) and grows it by (dw, dh).
    void AdjustControl(int id, int dx, int dy, int dw, int dh);
};
