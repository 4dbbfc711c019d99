/*
 * Keeps the application object and carries the program from start to exit. AfxWinMain finds the
 * object through g_pApp, which its constructor must have set already, fills in the start values,
 * and then calls InitApplication, InitInstance and Run in that order. Command-line parameters go
 * one at a time into a CCommandLineInfo, whose final command ProcessShellCommand acts on.
 * Templates given to AddDocTemplate belong to the application and are deleted with it.
 */
#include "WinApp.h"

#include "DocTemplate.h"
#include "Gdi.h"
#include "Menu.h"
#include "Wnd.h"

#include <cstdlib>

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace
{
CWinApp* g_pApp = nullptr;
}

CWinApp::CWinApp(LPCSTR lpszAppName) : m_pszAppName(lpszAppName)
{
    g_pApp = this;
    m_bAutoDelete = FALSE;
    m_hInstance = GetModuleHandleA(nullptr);
    // Lets CWinThread::GetCurrent know the application's thread by its ID, as AfxWinMain sets no
    // current-thread pointer.
    m_nThreadID = GetCurrentThreadId();
}

CWinApp::~CWinApp()
{
    for (CDocTemplate* docTemplate : m_templates)
        delete docTemplate;
    if (g_pApp == this)
        g_pApp = nullptr;
}

int CWinApp::ExitInstance()
{
    return CWinThread::ExitInstance();
}

int CWinApp::Run()
{
    // With no main window, no window's end would stop the loop, so the quit message is queued
    // before the loop starts.
    if (!m_pMainWnd)
        ::PostQuitMessage(0);
    return CWinThread::Run();
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (pTemplate)
        m_templates.push_back(pTemplate);
}

void CWinApp::OnFileNew()
{
    // The template added first is the one used; with none, the command does nothing.
    if (!m_templates.empty())
        m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    for (CDocTemplate* docTemplate : m_templates)
        docTemplate->CloseAllDocuments(bEndSession);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    // Index 0 is the program itself. For /p a.txt the calls are (p, TRUE, FALSE) and then (a.txt,
    // FALSE, TRUE).
    for (int i = 1; i < __argc; ++i)
    {
        LPCSTR param = __argv[i];
        BOOL flag = param[0] == '-' || param[0] == '/';
        if (flag)
            ++param;
        rCmdInfo.ParseParam(param, flag, i + 1 == __argc);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    switch (rCmdInfo.m_nShellCommand)
    {
    case CCommandLineInfo::FileNew:
        // A handler found by command routing comes first, and OnFileNew is the fallback. Success
        // means that a main window exists afterwards.
        if (!OnCmdMsg(ID_FILE_NEW, 0, nullptr, nullptr))
            OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileNothing:
        return TRUE;
    default:
        return FALSE;
    }
}

void CCommandLineInfo::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast)
{
    if (bFlag)
        ParseParamFlag(pszParam);
    else
        ParseParamNotFlag(pszParam);
    ParseLast(bLast);
}

void CCommandLineInfo::ParseParamFlag(LPCSTR pszParam)
{
    // Case is ignored, and an unknown flag changes nothing.
    if (lstrcmpiA(pszParam, "pt") == 0)
        m_nShellCommand = FilePrintTo;
    else if (lstrcmpiA(pszParam, "p") == 0)
        m_nShellCommand = FilePrint;
    else if (lstrcmpiA(pszParam, "Register") == 0 || lstrcmpiA(pszParam, "Regserver") == 0)
        m_nShellCommand = AppRegister;
    else if (lstrcmpiA(pszParam, "Unregister") == 0 || lstrcmpiA(pszParam, "Unregserver") == 0)
        m_nShellCommand = AppUnregister;
    else if (lstrcmpiA(pszParam, "dde") == 0)
        m_nShellCommand = FileDDE;
    else if (lstrcmpiA(pszParam, "Embedding") == 0)
    {
        m_bRunEmbedded = TRUE;
        m_bShowSplash = FALSE;
    }
    else if (lstrcmpiA(pszParam, "Automation") == 0)
    {
        m_bRunAutomated = TRUE;
        m_bShowSplash = FALSE;
    }
}

void CCommandLineInfo::ParseParamNotFlag(LPCSTR pszParam)
{
    // Names fill the fields by position. After /pt, four names become file, printer, driver and
    // port; without /pt, names after the first are dropped.
    if (m_strFileName.IsEmpty())
        m_strFileName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty())
        m_strPrinterName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty())
        m_strDriverName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty())
        m_strPortName = pszParam;
}

void CCommandLineInfo::ParseLast(BOOL bLast)
{
    if (!bLast)
        return;
    // Decided only after the last parameter, so /p a.txt stays FilePrint, while a command still at
    // FileNew with a file name becomes FileOpen.
    if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
        m_nShellCommand = FileOpen;
    m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}

CWnd* AfxGetMainWnd()
{
    CWinThread* thread = CWinThread::GetCurrent();
    // The calling thread's own main window comes before the application's.
    if (thread && thread->m_pMainWnd)
        return thread->m_pMainWnd;
    return g_pApp ? g_pApp->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    return GetModuleHandleA(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

HINSTANCE AfxFindResourceHandle(LPCSTR, LPCSTR)
{
    return AfxGetResourceHandle();
}

int AfxMessageBox(LPCSTR text, UINT type, UINT)
{
    CWnd* main = AfxGetMainWnd();
    LPCSTR caption = g_pApp && g_pApp->m_pszAppName ? g_pApp->m_pszAppName : "";
    return ::MessageBoxA(main ? main->m_hWnd : nullptr, text, caption, type);
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    app->m_hInstance = hInstance;
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;
    app->m_nThreadID = GetCurrentThreadId();
    int code = 0;
    try
    {
        // A failed start still passes through ExitInstance; on the other path Run calls it when
        // its loop ends.
        if (!app->InitApplication() || !app->InitInstance())
            code = app->ExitInstance();
        else
            code = app->Run();
    }
    catch (...)
    {
        code = -1;
    }
    // Wrappers made since the last idle call are still in the maps, so they are freed here.
    CWnd::DeleteTempMap();
    CGdiObject::DeleteTempMap();
    CMenu::DeleteTempMap();
    return code;
}
