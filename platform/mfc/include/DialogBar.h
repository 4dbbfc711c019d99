#pragma once
#include "ControlBar.h"

class CDataExchange;

// CDialogBar: a control bar made from a dialog template (a child dialog;
// WS_CHILD, not visible). The bar is as high (docked at the top or bottom)
// or as wide (left or right) as the template and runs the whole length of
// its side; it is shown and laid into its frame when it is created.
class CDialogBar : public CControlBar
{
    DECLARE_DYNAMIC(CDialogBar)

public:
    CDialogBar() = default;

    virtual BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID);
    virtual BOOL Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID);
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;

    // As a dialog's: the controls receive their data (FALSE) or give it back (TRUE).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    CSize m_sizeDefault;                // the template's size

protected:
    virtual void DoDataExchange(CDataExchange*) {}

private:
    static INT_PTR CALLBACK DialogBarProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
};
