/*
 * Runs the life of a game client: start-up, connecting to the server, leaving the table and
 * shutting down. InitInstance sets up log, skin, sockets and communication thread in that order
 * and ends with ConnectServer, whose result decides whether the program goes on. The connection,
 * skin manager and similar objects come from getters that return null here and are meant to be
 * overridden, so the code checks for null before using them. Table entry data fills the records,
 * from which the portrait image lists are loaded; spectators' portraits are added to the same
 * lists later.
 */
#include "GameApp.h"

#include <afxdisp.h>
#include <afxsock.h>

#include "FrameworkResource.h"
#include "FrameworkMessages.h"
#include "GameChatView.h"
#include "GameCommThread.h"
#include "GameConnection.h"
#include "GameFrameWnd.h"
#include "GameTableView.h"
#include "NepConnection.h"
#include "NepLog.h"
#include "Portraits.h"
#include "RichEditLoader.h"
#include "SkinManager.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CGameApp, CWinApp)

namespace
{
// The limit itself counts as small: a width of 800 sets the flag, 801 does not.
const int SMALL_SCREEN_WIDTH = 800;
// Log name and flags of the framework's daily log (file, CR LF line ends).
const char LOG_NAME[] = "Game";
const DWORD LOG_FLAGS = 0xA001D;
const int PORTRAIT_SIZE = 32;
const int SMALL_PORTRAIT_SIZE = 16;
const UINT PORTRAIT_LIST_FLAGS = ILC_COLORDDB | ILC_MASK;
const int PORTRAIT_LIST_INITIAL = 4;
const int PORTRAIT_LIST_GROWTH = 1;
// Spectators come and go all evening: the lists keep at most this many of
// their portraits.
const size_t MAX_SPECTATOR_PORTRAITS = 256;

const char SOCKETS_FAILED[] = "Windows通信端口初始化失败。";
const char CONNECTING[] = "正在连接游戏服务器......";
const char PROXY_FAILED[] = "无法连接代理服务器【%s】，请检查设置是否正确。";
const char SERVER_FAILED[] = "无法连接游戏服务器，请稍后再试。";
// The game's settings lack the key that the server's messages are enciphered with.
const char KEY_MISSING[] = "游戏设置中的服务器密钥缺失或有误，无法连接游戏服务器。";
// How long a failure text stays before start-up gives up.
const DWORD CONNECT_FAILED_PAUSE = 2000;
const DWORD VERSION_FAILED_PAUSE = 3000;

int SystemScreenWidth()
{
    return ::GetSystemMetrics(SM_CXSCREEN);
}

// Initialised with a constant address, so it is set even before a global application object in
// another source file is constructed. The constructor reads it once; a later SetScreenWidthSource
// does not change an existing object.
CGameApp::ScreenWidthFn g_pfnScreenWidth = SystemScreenWidth;
}

void CGameApp::SetScreenWidthSource(ScreenWidthFn source)
{
    g_pfnScreenWidth = source ? source : SystemScreenWidth;
}

CGameApp* GetGameApp()
{
    // Null when there is no application object or it is of another class, so callers have to
    // check.
    return dynamic_cast<CGameApp*>(AfxGetApp());
}

CGameApp::CGameApp(LPCSTR appName, int defaultPort, int versionMajor, int versionMinor)
    : CWinApp(appName),
      m_bSmallScreen(g_pfnScreenWidth() <= SMALL_SCREEN_WIDTH),
      m_nVersionMajor(versionMajor),
      m_nVersionMinor(versionMinor),
      m_nDefaultPort(defaultPort),
      m_strAppName(appName),
      m_paths(appName)
{
    std::memset(&m_fields, 0, sizeof(m_fields));
    // Has to follow the zero fill, which would otherwise overwrite the -1 in both fields.
    m_fields.table = -1;
    m_fields.seat = -1;
    m_ilPortraits.Create(PORTRAIT_SIZE, PORTRAIT_SIZE, PORTRAIT_LIST_FLAGS, PORTRAIT_LIST_INITIAL,
                         PORTRAIT_LIST_GROWTH);
    m_ilSmallPortraits.Create(SMALL_PORTRAIT_SIZE, SMALL_PORTRAIT_SIZE, PORTRAIT_LIST_FLAGS, PORTRAIT_LIST_INITIAL,
                              PORTRAIT_LIST_GROWTH);
}

CGameApp::~CGameApp()
{
    // The new instance starts after everything else of this run has ended.
    if (m_bRelaunchOnExit)
        RelaunchGame();
    // ExitInstance stops the thread too; this call covers an object destroyed without it, so
    // stopping must tolerate being done twice.
    StopCommThread();
}

BOOL CGameApp::InitInstance()
{
    // The log opens first because the steps below report their failures to it.
    NepLogInit(LOG_NAME, LOG_FLAGS);
    if (CSkinManager* skins = GetSkinManager())
        skins->LoadCurrentSkin();
    // Returning FALSE here or below ends the program without a message loop; MFC still calls
    // ExitInstance, which therefore also runs after a partial start-up.
    if (!ParseLobbyCommandLine())
        return FALSE;
    AfxEnableControlContainer();
    Enable3dControls();
    if (!NepRegisterWindowClass())
        NepLog("registering the socket window class failed");
    if (!AfxSocketInit())
    {
        AfxMessageBox(SOCKETS_FAILED, MB_ICONSTOP);
        return FALSE;
    }
    // The chat shows nothing without it; the game still runs.
    if (!LoadRichEdit())
        NepLog("loading the rich-edit library failed");
    // Must come before ConnectServer, which gives this thread's id to the connection for its
    // notifications.
    if (!StartCommThread())
        return FALSE;
    return ConnectServer();
}

int CGameApp::ExitInstance()
{
    if (CSkinManager* skins = GetSkinManager())
        skins->UnloadSkin();
    // An exception from closing the log is swallowed, so that the window class, the thread and
    // MFC's own clean-up still get their turn.
    try
    {
        NepLogClose();
    }
    catch (...)
    {
    }
    NepUnregisterWindowClass();
    StopCommThread();
    return CWinApp::ExitInstance();
}

BOOL CGameApp::ConnectServer()
{
    ShowStatusText(CONNECTING, TRUE);
    CGameConnection* connection = GetConnection();
    BOOL connected = FALSE;
    int proxyFailed = 0;
    BOOL keyMissing = FALSE;
    if (connection)
    {
        // Proxy, key and notify thread are all set before Connect. Without a key no connection is
        // attempted at all.
        connection->ReadProxySettings(GetLobbyIniPath());
        connection->SetCipherKey();
        keyMissing = !connection->HasCipherKey();
        connection->SetNotifyThread(GetCommThreadId());
        if (!keyMissing)
            connected = connection->Connect("", GetServerHost(), GetServerPort(), &proxyFailed);
    }
    CString text;
    if (connected)
    {
        // On a refusal the text explains why and is shown to the user; on success the status
        // window is hidden and start-up goes on.
        if (connection->CheckVersion(text, &m_nServerVersionMajor, &m_nServerVersionMinor))
        {
            ShowStatusText(nullptr, FALSE);
            return TRUE;
        }
        ShowStatusText(text, TRUE);
        PauseBeforeGivingUp(VERSION_FAILED_PAUSE);
    }
    else
    {
        // The missing key is tested first because Connect was then never called. The proxy flag
        // can only be 1 after a Connect, so the connection is not null where its proxy host is
        // read. No connection object at all ends in the general server text.
        if (keyMissing)
            text = KEY_MISSING;
        else if (proxyFailed == 1)
            text.Format(PROXY_FAILED, static_cast<LPCSTR>(connection->GetProxyHost()));
        else
            text = SERVER_FAILED;
        ShowStatusText(text, TRUE);
        PauseBeforeGivingUp(CONNECT_FAILED_PAUSE);
    }
    // Every failure arrives here after its text has stood for two or three seconds; the lobby is
    // told before start-up gives up.
    NotifyLobbyExit(nullptr);
    return FALSE;
}

BOOL CGameApp::IsGameRunning()
{
    // A game runs while the table pane's game clock does.
    CGameFrameWnd* frame = GetGameFrame();
    CGameTableView* table = frame ? frame->GetTableView() : nullptr;
    // The result is the timer's id, not 1, so test it for non-zero rather than comparing it with
    // TRUE. Without a frame or table pane no game is running.
    return table ? static_cast<BOOL>(table->GetClockTimerId()) : FALSE;
}

CGameNotifyHandler* CGameApp::GetNotifyHandler()
{
    return nullptr;
}

CSkinManager* CGameApp::GetSkinManager()
{
    return nullptr;
}

// As long as this returns null, ConnectServer fails, so a working game has to override it.
CGameConnection* CGameApp::GetConnection()
{
    return nullptr;
}

void* CGameApp::GetExtraObject()
{
    return nullptr;
}

BYTE* CGameApp::GetTableData()
{
    return nullptr;
}

int CGameApp::GetTableDataSize()
{
    return 0;
}

void CGameApp::PlayAlertSound(UINT, BOOL)
{
}

void CGameApp::LeaveTableAndClose()
{
    // The server is told while the connection is still open; closing it has to stay the last step.
    if (CGameConnection* connection = GetConnection())
        connection->LeaveTable(GetUserId(), GetSeat());
    CGameFrameWnd* frame = GetGameFrame();
    if (CGameTableView* table = frame ? frame->GetTableView() : nullptr)
        table->OnGameStop();
    CloseConnection();
}

void CGameApp::AppendChatText(LPCSTR text)
{
    CGameFrameWnd* frame = GetGameFrame();
    CGameChatView* chat = frame ? frame->GetChatView() : nullptr;
    // Sent rather than posted, so the caller's text need only live until this returns. Without a
    // chat window the text is dropped.
    if (chat && ::IsWindow(chat->m_hWnd))
        chat->SendMessage(WM_CHAT_APPEND, reinterpret_cast<WPARAM>(text), 0);
}

void CGameApp::CloseConnection()
{
    if (CGameConnection* connection = GetConnection())
        connection->Disconnect();
}

// Sleep blocks the calling thread, so none of its windows handle messages meanwhile.
void CGameApp::PauseBeforeGivingUp(DWORD milliseconds)
{
    ::Sleep(milliseconds);
}

BOOL CGameApp::SetTableEntryData(const BYTE* data, int length)
{
    // Refused data leaves the portraits as they are. Loading comes after this call because it
    // reads the records filled here.
    if (!m_records.SetTableEntryData(data, length, GetUserId(), GetSeat(), IsSpectator()))
        return FALSE;
    LoadPortraits();
    return TRUE;
}

void CGameApp::LoadPortraits()
{
    HICON fallback = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDI_NO_PORTRAIT));
    ::LoadPortraits(m_records, GetPortraitFolder(), m_ilPortraits, m_ilSmallPortraits, fallback);
    // The remembered image numbers belong to the lists as they were before this load, so
    // spectators are looked up afresh.
    m_spectatorPortraits.clear();
}

int CGameApp::GetSpectatorPortrait(int portrait)
{
    auto known = m_spectatorPortraits.find(portrait);
    if (known != m_spectatorPortraits.end())
        return known->second;
    // With 256 portraits remembered, a new one gets -1, while those already known are still found
    // above.
    if (m_spectatorPortraits.size() >= MAX_SPECTATOR_PORTRAITS)
        return -1;
    HICON fallback = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDI_NO_PORTRAIT));
    int image = ::AddPortrait(GetPortraitFolder(), portrait, m_ilPortraits, m_ilSmallPortraits, fallback);
    // A failure is not remembered, so the next request for the same portrait tries again.
    if (image >= 0)
        m_spectatorPortraits[portrait] = image;
    return image;
}

CString CGameApp::GetWebRoot() const
{
    static const char DEFAULT_WEB_ROOT[] = "http://www.ruvo.example/";
    char root[MAX_PATH] = "";
    CString iniPath = GetGameIniPath();
    // Without an ini path, root stays empty and the default is used, as it is for a missing or
    // blank entry.
    if (!iniPath.IsEmpty())
        ::GetPrivateProfileStringA("WEB", "WebRoot", "", root, sizeof(root), iniPath);
    CString text(root);
    text.Trim();
    if (text.IsEmpty())
        return DEFAULT_WEB_ROOT;
    // The result always ends in a slash, so a relative path can be appended directly.
    if (text[text.GetLength() - 1] != '/')
        text += '/';
    return text;
}

CString CGameApp::GetAdvertUrl() const
{
    return m_paths.GetAdvertUrl(m_records.GetAdvertHost(), GetGameId());
}
