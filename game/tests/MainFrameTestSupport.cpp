/*
 * Builds the game's main frame inside a test and drives it from the test's own thread. The fixture
 * first points the application at a test folder and makes a lobby window; SitDown then feeds it a
 * command line and table data, and MakeFrame loads and shows the frame. The pump functions run the
 * message queue that the windows and timers depend on. CModalDriver uses a thread timer to act on
 * a modal dialog while the call that opened it is still blocked.
 */
#include "MainFrameTestSupport.h"

#include "FrameworkResource.h"
#include "PanesTestSupport.h"
#include "SkinManager.h"

#include <Sheen.h>

#include <map>

IMPLEMENT_DYNCREATE(CFailingChatView, CWnd)

CRuntimeClass* CTestMainFrame::GetChatViewClass()
{
    return m_pChatClass ? m_pChatClass : CMainFrame::GetChatViewClass();
}

LRESULT CTestMainFrame::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSCOMMAND)
    {
        // The low four bits of a WM_SYSCOMMAND wParam belong to the system, so they are masked off
        // before recording: 0xF012 is kept as 0xF010 (SC_MOVE).
        m_defaultSysCommands.push_back(static_cast<UINT>(wParam & 0xFFF0));
        // Nothing of the system's own handling is wanted in a test.
        return 0;
    }
    return CMainFrame::DefWindowProc(message, wParam, lParam);
}

MainFrameFixture::MainFrameFixture()
{
    m_app.GetPaths().SetProgramFolderForTest(m_folder.Path().c_str());
    m_lobby.Make();
}

MainFrameFixture::~MainFrameFixture()
{
    // The frame goes first, while the skin library and the lobby window still exist; the members,
    // m_app among them, are destroyed after this body.
    DestroyFrame();
    ::SheenRemoveSkin();
    if (m_lobby.GetSafeHwnd())
        m_lobby.DestroyWindow();
}

void MainFrameFixture::SitDown(int seat, BOOL spectator)
{
    m_app.ParseLobbyCommandLine(LobbyLine(1000 + seat, seat, spectator, m_lobby.GetSafeHwnd()).c_str());
    std::vector<UserRecord> seated = {MakeUser(1000, "seat0", "nick0", 0, FALSE), MakeUser(1001, "seat1", "nick1", 1, FALSE),
                                      MakeUser(1002, "seat2", "nick2", 2, FALSE)};
    std::vector<UserRecord> spectators;
    if (spectator)
    {
        // The command line names user 1000 + seat, who is the watcher here, so the player in that
        // seat gets another id; else one id would stand for both.
        seated[seat].userId = 2000;
        spectators.push_back(MakeUser(1000 + seat, "watcher", "w", seat, TRUE));
    }
    std::vector<BYTE> data = MakeTableData(0, seated, spectators);
    m_app.SetTableEntryData(data.data(), static_cast<int>(data.size()));
}

std::string MainFrameFixture::InstalledSkinIni(const char* skin) const
{
    std::string path = std::string(RUVO_PROGRAM_FOLDER) + "skins/" + skin + "/skin.ini";
    for (char& ch : path)
    {
        if (ch == '/')
            ch = '\\';
    }
    return path;
}

void MainFrameFixture::UseInstalledSkin(const char* skin)
{
    CSkinManager* manager = m_app.GetSkinManager();
    manager->SetSkinPath(InstalledSkinIni(skin).c_str());
    manager->LoadCurrentSkin();
}

BOOL MainFrameFixture::MakeFrame(CRuntimeClass* chatClass)
{
    m_pFrame = new CTestMainFrame;
    m_pFrame->m_pChatClass = chatClass;
    if (!m_pFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr, nullptr))
    {
        m_pFrame = nullptr;     // a frame that failed deleted itself with its window
        return FALSE;
    }
    m_app.m_pMainWnd = m_pFrame;
    m_pFrame->InitialUpdateFrame(nullptr, TRUE);
    m_pFrame->SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_pFrame->ShowWindow(SW_SHOWMAXIMIZED);
    m_pFrame->UpdateWindow();
    PumpWaiting();
    return TRUE;
}

void MainFrameFixture::DestroyFrame()
{
    if (m_pFrame && ::IsWindow(m_pFrame->GetSafeHwnd()))
        m_pFrame->DestroyWindow();
    m_pFrame = nullptr;
    m_app.m_pMainWnd = nullptr;
}

bool PumpFor(const std::function<bool()>& done, DWORD timeoutMs)
{
    return PumpUntil(done, timeoutMs);
}

void PumpWaiting()
{
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
}

namespace
{
// A timer callback receives only the timer's id, so this map leads it back to its driver.
std::map<UINT_PTR, CModalDriver*> g_drivers;

struct FoundDialog
{
    const char* caption;
    HWND window;
};

BOOL CALLBACK FindCaption(HWND window, LPARAM lParam)
{
    FoundDialog* found = reinterpret_cast<FoundDialog*>(lParam);
    char text[128] = "";
    ::GetWindowTextA(window, text, sizeof(text));
    if (::IsWindowVisible(window) && std::string(text) == found->caption)
    {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}
}

CModalDriver::CModalDriver(const char* caption, std::function<void(HWND)> action)
    : m_caption(caption), m_action(std::move(action)), m_nTimer(::SetTimer(nullptr, 0, 50, &CModalDriver::OnTimer))
{
    g_drivers[m_nTimer] = this;
}

CModalDriver::~CModalDriver()
{
    ::KillTimer(nullptr, m_nTimer);
    g_drivers.erase(m_nTimer);
}

void CALLBACK CModalDriver::OnTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    auto it = g_drivers.find(id);
    // A tick already queued can arrive after KillTimer, so an id no longer in the map is ignored.
    if (it == g_drivers.end() || it->second->m_bRan)
        return;
    CModalDriver* driver = it->second;
    FoundDialog found = {driver->m_caption.c_str(), nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), FindCaption, reinterpret_cast<LPARAM>(&found));
    if (!found.window)
        return;
    // Set before the action runs: the action may pump messages, and the next tick would otherwise
    // run it a second time.
    driver->m_bRan = true;
    driver->m_action(found.window);
}
