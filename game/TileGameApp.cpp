/*
 * Starts and ends the game program and hands the framework the game's own objects. InitInstance
 * reads the settings, runs the framework's start, opens the main window and then starts the audio,
 * and it stops at the first of the two middle steps that fails. ExitInstance releases the UI
 * objects and writes the settings before the framework's exit. The name and level lookups go from
 * a view to a seat first, and that mapping leans on HasTablePane.
 */
#include "TileGameApp.h"

#include "FrameworkResource.h"
#include "GameDoc.h"
#include "GameFrameWnd.h"
#include "MainFrame.h"
#include "GameView.h"
#include "SeatView.h"
#include "WispUI.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CTileGameApp, CGameApp)

int g_nChessIndex = 1;

namespace
{
const char APP_NAME[] = "Ruvo";
const int DEFAULT_PORT = 21325;
const int VERSION_MAJOR = 3;
const int VERSION_MINOR = 1;

const char SECTION_GAMESET[] = "GAMESET";
const char KEY_TABLE_COLOR[] = "TableColor";
const char KEY_SOUND[] = "Sound";
const char KEY_BG_SOUND[] = "BgSound";
const char KEY_CHESS_INDEX[] = "ChessIndex";
const int DEFAULT_TABLE_COLOR = 0x6000;
const int DEFAULT_SOUND = 1;
const int DEFAULT_BG_SOUND = 1;
const int DEFAULT_CHESS_INDEX = 1;

void WriteSetting(LPCSTR key, int value, LPCSTR iniPath)
{
    CString text;
    // Numbers are written in decimal, the form GetPrivateProfileIntA reads back: the default
    // colour 0x6000 is stored as 24576.
    text.Format("%d", value);
    ::WritePrivateProfileStringA(SECTION_GAMESET, key, text, iniPath);
}
}

CTileGameApp* GetTileGameApp()
{
    return dynamic_cast<CTileGameApp*>(AfxGetApp());
}

// The base class is complete before the members are built, so GetPaths() can already be called for
// the skin manager.
CTileGameApp::CTileGameApp()
    : CGameApp(APP_NAME, DEFAULT_PORT, VERSION_MAJOR, VERSION_MINOR), m_skinManager(GetPaths())
{
    // The array has no initialiser, so without this GetTableSnapshot would show indeterminate
    // bytes until table data arrives.
    std::memset(m_tableSnapshot, 0, sizeof(m_tableSnapshot));
}

CTileGameApp::~CTileGameApp() = default;

BOOL CTileGameApp::InitInstance()
{
    // The settings come first, so that the windows created below already find the stored values.
    LoadSettings();
    if (!InitFramework())
        return FALSE;
    if (!CreateMainWindow())
        return FALSE;
    // Without the audio library the game is silent and goes on.
    m_soundManager.Init();
    return TRUE;
}

BOOL CTileGameApp::InitFramework()
{
    return CGameApp::InitInstance();
}

int CTileGameApp::ExitInstance()
{
    if (wisp_ui::IWispUI* ui = GetWispUI())
        ui->ReleaseAll();
    SaveSettings();
    return CGameApp::ExitInstance();
}

CGameNotifyHandler* CTileGameApp::GetNotifyHandler()
{
    return &m_handler;
}

CSkinManager* CTileGameApp::GetSkinManager()
{
    return &m_skinManager;
}

CGameConnection* CTileGameApp::GetConnection()
{
    return &m_connection;
}

void* CTileGameApp::GetExtraObject()
{
    return nullptr;
}

BYTE* CTileGameApp::GetTableData()
{
    return m_tableSnapshot;
}

int CTileGameApp::GetTableDataSize()
{
    return static_cast<int>(sizeof(m_tableSnapshot));
}

const TableSnapshot& CTileGameApp::GetTableSnapshot() const
{
    // The reference views the same bytes that GetTableData hands out. Nothing is copied, so a
    // later write through that pointer shows here at once.
    return *reinterpret_cast<const TableSnapshot*>(m_tableSnapshot);
}

void CTileGameApp::LoadSettings()
{
    CString ini = GetGameIniPath();
    m_nTableColor = static_cast<int>(::GetPrivateProfileIntA(SECTION_GAMESET, KEY_TABLE_COLOR, DEFAULT_TABLE_COLOR, ini));
    m_nSound = static_cast<int>(::GetPrivateProfileIntA(SECTION_GAMESET, KEY_SOUND, DEFAULT_SOUND, ini));
    m_nBgSound = static_cast<int>(::GetPrivateProfileIntA(SECTION_GAMESET, KEY_BG_SOUND, DEFAULT_BG_SOUND, ini));
    g_nChessIndex = static_cast<int>(::GetPrivateProfileIntA(SECTION_GAMESET, KEY_CHESS_INDEX, DEFAULT_CHESS_INDEX, ini));
}

void CTileGameApp::SaveSettings()
{
    CString ini = GetGameIniPath();
    WriteSetting(KEY_TABLE_COLOR, m_nTableColor, ini);
    WriteSetting(KEY_SOUND, m_nSound, ini);
    WriteSetting(KEY_BG_SOUND, m_nBgSound, ini);
}

void CTileGameApp::PlayGameSound(int index)
{
    if (m_nSound)
        m_soundManager.PlaySample(index);
}

BOOL CTileGameApp::HasTablePane()
{
    // The cast gives null for a missing main window as well as for a frame of another class, so
    // both count as no pane.
    CGameFrameWnd* frame = dynamic_cast<CGameFrameWnd*>(m_pMainWnd);
    return frame && frame->GetTableView() != nullptr;
}

int CTileGameApp::SeatToViewIndex(int seat)
{
    if (!m_pMainWnd || !m_pMainWnd->GetSafeHwnd() || !HasTablePane())
        return -1;
    return SeatToView(seat, GetSeat());
}

int CTileGameApp::ViewIndexToSeat(int viewIndex)
{
    if (!m_pMainWnd || !m_pMainWnd->GetSafeHwnd() || !HasTablePane())
        return -1;
    return ViewToSeat(viewIndex, GetSeat());
}

CString CTileGameApp::GetViewUserName(int viewIndex)
{
    int seat = ViewIndexToSeat(viewIndex);
    return seat < 0 ? CString() : GetSeatUserName(seat);
}

CString CTileGameApp::GetViewLevelText(int viewIndex)
{
    int seat = ViewIndexToSeat(viewIndex);
    // A seat without a record and a record with user id 0 are both treated as unoccupied and give
    // an empty text.
    const UserRecord* user = seat < 0 ? nullptr : GetRecords().SeatedRecord(seat);
    if (!user || user->userId == 0)
        return CString();
    // The buffer is one byte longer than the field, so a level text that fills the field
    // completely still gets its closing zero.
    char level[sizeof(user->levelText) + 1];
    std::memcpy(level, user->levelText, sizeof(user->levelText));
    level[sizeof(user->levelText)] = '\0';
    return CString(level);
}

CRuntimeClass* CTileGameApp::GetMainFrameClass()
{
    return RUNTIME_CLASS(CMainFrame);
}

BOOL CTileGameApp::CreateMainWindow()
{
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CGameDoc), GetMainFrameClass(),
                                          RUNTIME_CLASS(CGameView)));
    CCommandLineInfo commandLine;
    ParseCommandLine(commandLine);
    // The parsed command is overridden, so a file name or switch given at start cannot replace the
    // new document, whose creation makes the frame.
    commandLine.m_nShellCommand = CCommandLineInfo::FileNew;
    m_nCmdShow = SW_SHOWMAXIMIZED;
    if (!ProcessShellCommand(commandLine) || !m_pMainWnd)
        return FALSE;
    // The main frame makes itself topmost while it is created.
    m_pMainWnd->SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_pMainWnd->ShowWindow(SW_SHOWMAXIMIZED);
    m_pMainWnd->UpdateWindow();
    ::SetForegroundWindow(m_pMainWnd->GetSafeHwnd());
    // The title is set last because MFC can write a document title of its own while the frame is
    // created.
    m_pMainWnd->SetWindowText(GetWindowTitle());
    return TRUE;
}
