#pragma once
#include "FixHtmlView.h"

// CHtmlCtrl: the browser view used as a plain child control in place of a
// static control of a form: it does not activate itself in a frame or
// delete itself, and a link with the scheme "app:" becomes a call of
// OnAppCmd instead of a navigation.
class CHtmlCtrl : public CFixHtmlView
{
    DECLARE_DYNAMIC(CHtmlCtrl)

public:
    CHtmlCtrl() = default;

    // Takes the place of parent's control nID (same rectangle and id); FALSE
    // when parent has no such control.
    BOOL CreateFromStatic(UINT nID, CWnd* pParent);

    // The text after "app:" of a link the user followed.
    virtual void OnAppCmd(LPCSTR command);

    void OnBeforeNavigate2(LPCSTR lpszURL, DWORD nFlags, LPCSTR lpszTargetFrameName, CByteArray& baPostedData,
                           LPCSTR lpszHeaders, BOOL* pbCancel) override;

protected:
    // A member of its pane: never deletes itself.
    void PostNcDestroy() override {}

    LRESULT OnMouseActivate(WPARAM wParam, LPARAM lParam);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
