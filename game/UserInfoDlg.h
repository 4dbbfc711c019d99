#pragma once
#include <afxwin.h>
#include <afxcmn.h>

#include "LinkStatic.h"
#include "TableData.h"

// CUserInfoDlg: the modeless popup with one user's details: portrait, name,
// figures and rates, and two links: refresh (the lobby is asked for a fresh
// record) and close. It shows its own copy of the record. Made once by the
// main frame and kept; it deletes itself when its window goes.
class CUserInfoDlg : public CDialog
{
public:
    static constexpr COLORREF PORTRAIT_MASK = RGB(0, 128, 128);
    static constexpr int PORTRAIT_SIZE = 32;
    static constexpr int PORTRAIT_X = 10;
    static constexpr int PORTRAIT_Y = 4;

    explicit CUserInfoDlg(CWnd* pParent = nullptr);

    // Copies the record and fills the controls from the copy.
    void SetUser(const UserRecord* record);
    // The portrait file of that number from the portrait folder, else the program's no-portrait icon.
    void LoadPortrait(int number);

    const UserRecord& GetUser() const { return m_user; }
    CImageList& GetPortraitList() { return m_ilPortrait; }
    // Whether the last LoadPortrait found its file.
    BOOL HasPortraitFile() const { return m_bPortraitFile; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override;
    void PostNcDestroy() override;

    BOOL OnEraseBkgnd(CDC* pDC);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnCloseLink();
    void OnRefreshLink();
    DECLARE_MESSAGE_MAP()

private:
    void FillControls();

    UserRecord m_user;
    CImageList m_ilPortrait;
    CLinkStatic m_refreshLink;
    CLinkStatic m_closeLink;
    BOOL m_bPortraitFile = FALSE;
};
