#pragma once
#include "WinThread.h"

// CWinApp: the program's one application object, made before WinMain; the
// layer's WinMain runs InitInstance, then Run or ExitInstance.
class CWinApp : public CWinThread
{
    DECLARE_DYNAMIC(CWinApp)

public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitApplication() { return TRUE; }
    BOOL InitInstance() override { return TRUE; }
    int ExitInstance() override;

    LPCSTR m_pszAppName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
};

CWinApp* AfxGetApp();
// The calling thread's main window, else the application's.
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// The module whose resources the program loads by default.
HINSTANCE AfxGetResourceHandle();
// The module that holds the resource: the resource module (the layer loads
// no extension modules), which is also the answer when none holds it.
HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType);
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
// What the layer's WinMain does; the program defines no WinMain of its own.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
