/*
 * Connects the main window of the test client to its lobby. Creation registers the window and
 * closing reports the exit, while the posted test commands are turned into calls on the
 * application object or into messages back to the lobby. Payloads that arrive by WM_COPYDATA are
 * deciphered with the key from the game's settings and written to the journal as hex, where a test
 * can read them.
 */
#include "AppClientFrame.h"

#include "ClientJournal.h"
#include "FrameworkMessages.h"
#include "GameApp.h"
#include "NepCipherCodec.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
const char STATUS_TEXT[] = "测试状态";
const char MESSAGE_TEXT[] = "测试消息";
const int KEY_SIZE = 16;
const int AES_BLOCK = 16;

// [KEYS] Lobby of the game's settings, 32 hex digits; empty when it is not that.
std::vector<BYTE> LobbyKey()
{
    char hex[64] = "";
    ::GetPrivateProfileStringA("KEYS", "Lobby", "", hex, sizeof(hex), GetGameApp()->GetGameIniPath());
    std::vector<BYTE> key;
    // Takes two digits per byte and stops at 16 bytes or at the end of the text, so digits beyond
    // the 32nd are ignored.
    for (int i = 0; i < 2 * KEY_SIZE && hex[i] && hex[i + 1]; i += 2)
        key.push_back(static_cast<BYTE>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    // A key that came out too short is emptied, which leaves callers a single test for "no usable
    // key".
    if (key.size() != KEY_SIZE)
        key.clear();
    return key;
}

std::string HexOf(const BYTE* bytes, size_t size)
{
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i)
    {
        // The high half comes first, so 0xA5 gives "a5".
        hex += DIGITS[bytes[i] >> 4];
        hex += DIGITS[bytes[i] & 0xF];
    }
    // The dash keeps the journal field from being blank when there are no bytes.
    return hex.empty() ? "-" : hex;
}
}

IMPLEMENT_DYNCREATE(CAppClientFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CAppClientFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_CLIENT_STATUS, OnClientStatus)
    ON_MESSAGE(WM_CLIENT_RELAUNCH, OnClientRelaunch)
    ON_MESSAGE(WM_CLIENT_MESSAGE, OnClientMessage)
    ON_MESSAGE(WM_CLIENT_TELL_LOBBY, OnClientTellLobby)
    ON_WM_COPYDATA()
END_MESSAGE_MAP()

BOOL CAppClientFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    BOOL result = CFrameWnd::PreCreateWindow(cs);
    // Without this style MFC does not add the document title to the caption, and the title that
    // the application sets stays as it is.
    cs.style &= ~FWS_ADDTOTITLE;
    return result;
}

int CAppClientFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    // Passing on -1 makes window creation fail, and the window is then not registered with the
    // lobby.
    if (CFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    LRESULT registered = GetGameApp()->RegisterGameWindow(m_hWnd);
    ClientJournal("registered window=%ld result=%ld", static_cast<long>(reinterpret_cast<INT_PTR>(m_hWnd)),
                  static_cast<long>(registered));
    return 0;
}

void CAppClientFrame::OnClose()
{
    CGameApp* app = GetGameApp();
    ClientJournal("closing relaunch=%d", app->IsRelaunchOnExit());
    // The base handler comes last because it can destroy the window, and the lobby is told with a
    // handle that is still valid.
    app->NotifyLobbyExit(m_hWnd);
    app->StopCommThread();
    CFrameWnd::OnClose();
}

LRESULT CAppClientFrame::OnClientStatus(WPARAM wParam, LPARAM)
{
    // The cast restores the sign: a posted -1 arrives as a huge unsigned value and becomes -1
    // again.
    int seconds = static_cast<int>(wParam);
    if (seconds < 0)
        GetGameApp()->ShowStatusText(nullptr, FALSE);
    else if (seconds == 0)
        GetGameApp()->ShowStatusText(STATUS_TEXT, TRUE);
    else
        GetGameApp()->ShowStatusTextFor(STATUS_TEXT, seconds);
    return 0;
}

LRESULT CAppClientFrame::OnClientRelaunch(WPARAM, LPARAM)
{
    // The flag is set before the close is posted, so OnClose already sees it; posting lets this
    // handler return first.
    GetGameApp()->SetRelaunchOnExit(TRUE);
    PostMessage(WM_CLOSE);
    return 0;
}

LRESULT CAppClientFrame::OnClientMessage(WPARAM wParam, LPARAM lParam)
{
    int seconds = static_cast<int>(wParam);
    // The dialog gets the address of seconds, and the journal prints the value found there
    // afterwards as the time left.
    int result = GetGameApp()->ShowMessageDlg(MESSAGE_TEXT, "确定", "取消", &seconds, static_cast<int>(lParam));
    ClientJournal("message result=%d left=%d", result, seconds);
    return 0;
}

LRESULT CAppClientFrame::OnClientTellLobby(WPARAM wParam, LPARAM)
{
    // The two messages carry different numbers so that they can be told apart: 7 sends a relay
    // with 7 and a show-user with 8.
    HWND lobby = GetGameApp()->GetLobbyWindow();
    ::PostMessageA(lobby, WM_LOBBY_RELAY, reinterpret_cast<WPARAM>(m_hWnd), static_cast<LPARAM>(wParam));
    ::PostMessageA(lobby, WM_LOBBY_SHOW_USER, reinterpret_cast<WPARAM>(m_hWnd), static_cast<LPARAM>(wParam) + 1);
    return 0;
}

BOOL CAppClientFrame::OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct)
{
    std::vector<BYTE> key = LobbyKey();
    int size = static_cast<int>(pCopyDataStruct->cbData);
    // Rounds the size up to whole cipher blocks and leaves the added bytes zero: 20 bytes become
    // (20 + 15) / 16 * 16 = 32, and 0 stays 0.
    std::vector<BYTE> cipher((size + AES_BLOCK - 1) / AES_BLOCK * AES_BLOCK, 0);
    // An empty payload may come with a null pointer, which must not reach memcpy.
    if (size > 0)
        std::memcpy(cipher.data(), pCopyDataStruct->lpData, size);
    std::vector<BYTE> plain(cipher.size());
    int plainSize = static_cast<int>(plain.size());
    CNepCipherCodec codec;
    // With an empty key the codec is not called at all, and the payload is journalled as not
    // deciphered. The 128 is the key length in bits, matching the 16 bytes of LobbyKey.
    BOOL deciphered = !key.empty() && codec.Process(key.data(), 128, cipher.data(), static_cast<int>(cipher.size()),
                                                      plain.data(), plainSize, NEP_XF_AES | NEP_XF_DECODE);
    ClientJournal("copydata type=%lu size=%d from=%ld deciphered=%d plain=%s",
                  static_cast<unsigned long>(pCopyDataStruct->dwData), size,
                  static_cast<long>(reinterpret_cast<INT_PTR>(pWnd ? pWnd->m_hWnd : nullptr)), deciphered,
                  deciphered ? HexOf(plain.data(), static_cast<size_t>(plainSize)).c_str() : "-");
    // The message counts as handled even when deciphering failed; the failure shows only in the
    // journal.
    return TRUE;
}
