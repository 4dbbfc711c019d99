/*
 * Creates dialogs from template resources, moves data between controls and variables, and runs
 * modal dialogs. Modal and modeless ones are both created as modeless windows by
 * CreateFromTemplate; DoModal then disables the parent and pumps messages until EndDialog stores a
 * result and clears the loop flag. The object is hooked to its window during creation, so that
 * AfxDlgProc can find it on WM_INITDIALOG and fill the controls.
 */
#include "Dialog.h"

#include "WinApp.h"
#include "WinThread.h"
#include "WndCreation.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOkCommand)
    ON_COMMAND(IDCANCEL, OnCancelCommand)
END_MESSAGE_MAP()

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& control)
{
    // The exchange runs at the start and again on OK, so a control that is already attached must
    // not be subclassed a second time.
    if (!control.m_hWnd)
        control.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND control = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
    if (!pDX->m_bSaveAndValidate)
    {
        ::SetWindowTextA(control, value);
        return;
    }
    // The length leaves out the terminator, hence the extra character; ReleaseBuffer then cuts the
    // string back to the text really read.
    int length = ::GetWindowTextLengthA(control);
    ::GetWindowTextA(control, value.GetBufferSetLength(length + 1), length + 1);
    value.ReleaseBuffer();
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND control = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
    // The value is the button's check state: 0 for clear, 1 for checked, 2 for the indeterminate
    // state of a three-state box.
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageA(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

INT_PTR CALLBACK CDialog::AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    // With no object attached, TRUE lets the dialog manager set the focus. FALSE for other
    // messages leaves them to its default handling.
    CDialog* dialog = dynamic_cast<CDialog*>(FromHandlePermanent(hWnd));
    return dialog ? dialog->OnInitDialog() : TRUE;
}

BOOL CDialog::CreateFromTemplate(HWND hParent)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceA(instance, MAKEINTRESOURCEA(m_nIDTemplate), reinterpret_cast<LPCSTR>(RT_DIALOG));
    HGLOBAL loaded = resource ? LoadResource(instance, resource) : nullptr;
    // Each step needs the one before, so this single null check covers a template that is missing
    // or can't be loaded. The memory belongs to the module and is not freed.
    const DLGTEMPLATE* dialogTemplate = loaded ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
    if (!dialogTemplate)
        return FALSE;
    AfxHookWindowCreate(this);
    HWND hWnd = CreateDialogIndirectParamA(instance, dialogTemplate, hParent, AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    // The hook may have attached a handle before the creation failed; the object must not keep it.
    if (!hWnd && m_hWnd)
        Detach();
    return hWnd != nullptr;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    m_bModal = false;
    return CreateFromTemplate(pParentWnd ? pParentWnd->m_hWnd : nullptr);
}

INT_PTR CDialog::DoModal()
{
    HWND hParent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!hParent && AfxGetMainWnd())
        hParent = AfxGetMainWnd()->m_hWnd;
    m_bModal = true;
    m_bContinueModal = true;
    // Stays the result if the window disappears without a call to EndDialog.
    m_nModalResult = -1;
    if (!CreateFromTemplate(hParent))
        return -1;
    // Noted beforehand so that a parent already disabled by someone else is not enabled at the
    // end.
    bool parentEnabled = hParent && ::IsWindowEnabled(hParent);
    if (parentEnabled)
        ::EnableWindow(hParent, FALSE);
    ::ShowWindow(m_hWnd, SW_SHOW);
    bool quit = !RunModalLoop();
    // The parent must be enabled before the dialog goes, or Windows would have to activate some
    // other window, perhaps another program's.
    if (parentEnabled)
        ::EnableWindow(hParent, TRUE);
    DestroyWindow();
    m_bModal = false;
    if (quit)
        return IDCANCEL;
    return m_nModalResult;
}

// False when WM_QUIT ended the loop; the quit stays in the queue for the caller.
bool CDialog::RunModalLoop()
{
    while (m_bContinueModal && m_hWnd)
        if (!AfxPumpMessage())
            return false;
    return true;
}

void CDialog::EndDialog(int nResult)
{
    // A modal window is not destroyed here, because DoModal still needs it and destroys it after
    // the loop. The loop tests its flag only between messages, so one has to be posted.
    if (m_bModal)
    {
        m_nModalResult = nResult;
        m_bContinueModal = false;
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0);     // wakes the loop
    }
    else
    {
        DestroyWindow();
    }
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // The controls are read while they still exist; a modeless dialog is destroyed inside
    // EndDialog.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    // TRUE reads the controls into the variables, FALSE fills the controls from them.
    CDataExchange exchange(this, bSaveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}

// IsDialogMessage also dispatches what it takes, so after TRUE the caller must not dispatch the
// message again.
BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    // Tab, arrows, Enter and Escape work as in any dialog.
    return m_hWnd && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && ::IsDialogMessageA(m_hWnd, pMsg);
}
