/*
 * Runs the framework's start-up, then creates the test frame and makes it the main window,
 * journalling each stage so that a test can tell how far the program got.
 */
#include "FrameClientApp.h"

#include "ClientJournal.h"
#include "FrameClientFrame.h"

CFrameClientApp theApp;

CFrameClientApp::CFrameClientApp() : CGameApp("FrameClient", 21325, 3, 1), m_skins(GetPaths()) {}

BOOL CFrameClientApp::InitInstance()
{
    ClientJournal("start command=%s", ClientHex(::GetCommandLineA()));
    // The base start-up must succeed before the spectator flag and port are journalled and the
    // frame is made.
    if (!CGameApp::InitInstance())
    {
        ClientJournal("start-up ended");
        return FALSE;
    }
    ClientJournal("connected spectator=%d port=%d", IsSpectator(), GetServerPort());
    CFrameClientFrame* frame = new CFrameClientFrame;
    if (!frame->Make())
    {
        ClientJournal("no frame");
        return FALSE;
    }
    m_pMainWnd = frame;
    frame->SetWindowText(GetWindowTitle());
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    ClientJournal("frame window=%ld", static_cast<long>(reinterpret_cast<INT_PTR>(frame->m_hWnd)));
    return TRUE;
}

int CFrameClientApp::ExitInstance()
{
    // The base runs first because its result is the code to journal and return.
    int code = CGameApp::ExitInstance();
    ClientJournal("exit code=%d", code);
    return code;
}
