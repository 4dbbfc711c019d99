/*
 * Runs a client application whose connection is picked by an environment variable when the global
 * application object is built. The script "real" creates a CGameConnection, another non-empty
 * script a CScriptedConnection, and an empty or absent one leaves no connection. InitInstance lets
 * the base class start up first and opens the main window only if that succeeds, with the stages
 * written to the journal.
 */
#include "AppClientApp.h"

#include "AppClientFrame.h"
#include "ClientJournal.h"
#include "FrameworkResource.h"
#include "GameDoc.h"
#include "GameView.h"

#include <cstdlib>
#include <cstring>

namespace
{
bool RealConnectionWanted()
{
    const char* script = std::getenv("RUVO_APPCLIENT_SCRIPT");
    return script && std::strcmp(script, "real") == 0;
}

std::unique_ptr<CScriptedConnection> ConnectionOfScript()
{
    const char* script = std::getenv("RUVO_APPCLIENT_SCRIPT");
    if (!script || script[0] == '\0' || RealConnectionWanted())
        return nullptr;
    return std::unique_ptr<CScriptedConnection>(new CScriptedConnection(script));
}

// The screen width a test gives the client, in place of the real one. Set
// here, before the application object below is built in this same file.
int TestScreenWidth()
{
    // Reads the variable without a null check, relying on UseTestScreenWidth, which installs this
    // function only once the variable is known to be set.
    return std::atoi(std::getenv("RUVO_APPCLIENT_SCREEN_WIDTH"));
}

bool UseTestScreenWidth()
{
    const char* width = std::getenv("RUVO_APPCLIENT_SCREEN_WIDTH");
    if (!width || width[0] == '\0')
        return false;
    CGameApp::SetScreenWidthSource(TestScreenWidth);
    return true;
}

const bool g_bTestScreenWidth = UseTestScreenWidth();
}

CAppClientApp theApp;

// The base class is built before the members, so GetPaths can already be used for the skins.
CAppClientApp::CAppClientApp()
    : CGameApp("AppBaseClient", 21325, 3, 1), m_skins(GetPaths()), m_pConnection(ConnectionOfScript())
{
    if (RealConnectionWanted())
        m_pRealConnection.reset(new CGameConnection(nullptr, 0, 0, 0));
}

// At most one of the two pointers is set, since the script "real" makes ConnectionOfScript return
// null. Without a script the result is null.
CGameConnection* CAppClientApp::GetConnection()
{
    if (m_pRealConnection)
        return m_pRealConnection.get();
    return m_pConnection.get();
}

BOOL CAppClientApp::InitInstance()
{
    ClientJournal("start small=%d command=%s", IsSmallScreen(), ClientHex(::GetCommandLineA()));
    if (!CGameApp::InitInstance())
    {
        ClientJournal("start-up ended");
        return FALSE;
    }
    ClientJournal("connected spectator=%d port=%d", IsSpectator(), GetServerPort());
    return CreateMainWindow();
}

BOOL CAppClientApp::CreateMainWindow()
{
    // The template must be registered before ProcessShellCommand, which uses it to create the
    // document, frame and view.
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CGameDoc), RUNTIME_CLASS(CAppClientFrame),
                                          RUNTIME_CLASS(CGameView)));
    CCommandLineInfo commandLine;
    ParseCommandLine(commandLine);
    // Set after parsing, so that whatever the command line holds, a new document is opened and no
    // argument is taken for a file name.
    commandLine.m_nShellCommand = CCommandLineInfo::FileNew;
    m_nCmdShow = SW_SHOWMAXIMIZED;
    if (!ProcessShellCommand(commandLine))
        return FALSE;
    // With the move and size flags the zero coordinates are ignored; the call only takes the
    // window out of the topmost group.
    m_pMainWnd->SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_pMainWnd->ShowWindow(SW_SHOWMAXIMIZED);
    m_pMainWnd->UpdateWindow();
    m_pMainWnd->SetWindowText(GetWindowTitle());
    return TRUE;
}

int CAppClientApp::ExitInstance()
{
    int code = CGameApp::ExitInstance();
    ClientJournal("exit code=%d", code);
    return code;
}

void CAppClientApp::PauseBeforeGivingUp(DWORD milliseconds)
{
    ClientJournal("pause %lu", milliseconds);
    CGameApp::PauseBeforeGivingUp(milliseconds);
}
