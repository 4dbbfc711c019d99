#pragma once
#include <afxwin.h>
#include <exdisp.h>

#include "FormView.h"

class CBrowserSite;
struct IOleObject;

// CHtmlView: a view that holds the system's web browser control, in place in
// the view's window and sized to it. The layer is the control's container
// (client site, in-place site and frame) and takes its navigation events.
// The view's window is a plain child, not a dialog: there is no template.
class CHtmlView : public CFormView
{
    DECLARE_DYNCREATE(CHtmlView)

public:
    CHtmlView();
    ~CHtmlView() override;

    // Creates the view's window and the browser control in it; FALSE when
    // either cannot be made.
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, void* pContext = nullptr) override;

    void Navigate2(LPCSTR lpszURL, DWORD dwFlags = 0, LPCSTR lpszTargetFrameName = nullptr,
                   LPCSTR lpszHeaders = nullptr, LPVOID lpvPostData = nullptr, DWORD dwPostDataLen = 0);
    CString GetLocationURL() const;

    // Before the browser goes to lpszURL; *pbCancel = TRUE keeps it where it is.
    virtual void OnBeforeNavigate2(LPCSTR lpszURL, DWORD nFlags, LPCSTR lpszTargetFrameName,
                                   CByteArray& baPostedData, LPCSTR lpszHeaders, BOOL* pbCancel);
    virtual void OnNavigateComplete2(LPCSTR strURL);
    virtual void OnDocumentComplete(LPCSTR lpszURL);

    // The control's own window, null without a control.
    HWND GetBrowserWindow() const;
    // The control's automation object, null without a control.
    IWebBrowser2* GetBrowserApp() const { return m_pBrowserApp; }
    // Test seam: talks to browser instead of the control (the view keeps a
    // reference; null drops the one it has).
    void SetBrowserAppForTest(IWebBrowser2* browser);

    // The event sink of the control's navigation events (for tests that
    // raise the events themselves).
    IDispatch* GetEventSink() const;

protected:
    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    IWebBrowser2* m_pBrowserApp = nullptr;

private:
    BOOL CreateBrowser();
    void DestroyBrowser();

    CBrowserSite* m_pSite = nullptr;
    IOleObject* m_pOleObject = nullptr;
    DWORD m_dwEventCookie = 0;
};
