#pragma once
#include <afx.h>

#include "WinThread.h"

#include <vector>

class CDocTemplate;

// What the program's command line asks for, as ParseCommandLine fills it in.
class CCommandLineInfo : public CObject
{
public:
    CCommandLineInfo() = default;

    // One argument, its '/' or '-' removed when bFlag; bLast for the last one.
    virtual void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast);

    enum
    {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        FileNothing = -1
    } m_nShellCommand = FileNew;

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

protected:
    void ParseParamFlag(LPCSTR pszParam);
    void ParseParamNotFlag(LPCSTR pszParam);
    void ParseLast(BOOL bLast);
};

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
    // A program that has no main window when its loop would start ends at once.
    int Run() override;

    // The application owns the templates from then on.
    void AddDocTemplate(CDocTemplate* pTemplate);
    // A new document of the first template.
    virtual void OnFileNew();
    virtual void CloseAllDocuments(BOOL bEndSession);
    // The arguments after the program's name, one ParseParam each.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // Carries out the shell command: FileNew makes a new document (FALSE when
    // no main window results), FileNothing does nothing; the layer opens,
    // prints and registers nothing, so the other commands fail.
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    // Three-dimensional controls are the system's own look: nothing to do.
    BOOL Enable3dControls() { return TRUE; }

    LPCSTR m_pszAppName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;

private:
    std::vector<CDocTemplate*> m_templates;
};

// The application's command for a new document.
const UINT ID_FILE_NEW = 0xE100;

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
