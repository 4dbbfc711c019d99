#pragma once
#include "Dialog.h"
#include "ScrollView.h"

struct CCreateContext;

// CFormView: a view made from a dialog template of the program's resources
// (DIALOG or DIALOGEX, created as a child whatever the template says), with
// the template's controls, dialog data exchange and the dialog keys (Tab,
// Enter, Escape, arrows) for the controls in it.
class CFormView : public CScrollView
{
    DECLARE_DYNAMIC(CFormView)

public:
    // The window's id and style come from the frame; its size starts as the
    // template's and its scroll sizes are the template's size.
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, void* pContext = nullptr) override;

    // UpdateData(FALSE), then the view's first update.
    void OnInitialUpdate() override;
    // Keys and mouse messages for the form or one of its controls go through
    // IsDialogMessage (the layer's frames translate no accelerators, so they
    // need not be asked first).
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    UINT GetTemplateId() const { return m_nIDHelp; }

protected:
    explicit CFormView(UINT nIDTemplate);
    explicit CFormView(LPCSTR lpszTemplateName);

    void OnDraw(CDC*) override {}
    virtual void DoDataExchange(CDataExchange*) {}

    int OnCreate(LPCREATESTRUCT lpcs);
    DECLARE_MESSAGE_MAP()

    LPCSTR m_lpszTemplateName;
    UINT m_nIDHelp = 0;

private:
    static INT_PTR CALLBACK FormDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    static DLGTEMPLATE* ChildTemplate(const void* resource, DWORD size);

    CCreateContext* m_pCreateContext = nullptr;
};
