/*
 * Passes the board engine's requests on to the application object, its sound manager or its
 * connection, converting types where the two sides differ. m_pApp is borrowed, so it must be
 * non-null and outlive the host.
 */
#include "TileAppEngineHost.h"

#include "TileGameApp.h"

BOOL CTileAppEngineHost::IsSpectator()
{
    return m_pApp->IsSpectator();
}

int CTileAppEngineHost::GetSeat()
{
    return m_pApp->GetSeat();
}

int CTileAppEngineHost::SeatToViewIndex(int seat)
{
    return m_pApp->SeatToViewIndex(seat);
}

int CTileAppEngineHost::ViewIndexToSeat(int view)
{
    return m_pApp->ViewIndexToSeat(view);
}

std::string CTileAppEngineHost::GetViewUserName(int view)
{
    // The std::string takes its own copy of the characters, so the result does not depend on how
    // long the CString lives.
    return static_cast<LPCSTR>(m_pApp->GetViewUserName(view));
}

std::string CTileAppEngineHost::GetViewLevelText(int view)
{
    return static_cast<LPCSTR>(m_pApp->GetViewLevelText(view));
}

int CTileAppEngineHost::GetRoomFlags()
{
    return m_pApp->GetRoomFlags();
}

BOOL CTileAppEngineHost::IsResumeGame()
{
    return m_pApp->IsResumeGame();
}

BOOL CTileAppEngineHost::IsBgSoundOn()
{
    return m_pApp->GetBgSound() != 0;
}

std::string CTileAppEngineHost::GetGameIniPath()
{
    return static_cast<LPCSTR>(m_pApp->GetGameIniPath());
}

const BYTE* CTileAppEngineHost::GetTableData()
{
    return m_pApp->GetTableData();
}

HWND CTileAppEngineHost::GetMainWindow()
{
    // Null while the application has no main window; RelaunchAndClose then posts nothing.
    return m_pApp->m_pMainWnd ? m_pApp->m_pMainWnd->GetSafeHwnd() : nullptr;
}

void CTileAppEngineHost::PlayGameSound(int index)
{
    m_pApp->PlayGameSound(index);
}

void CTileAppEngineHost::PlaySampleLooped(int index)
{
    m_pApp->GetSoundManager().PlaySampleLooped(index);
}

void CTileAppEngineHost::StopAllSounds()
{
    m_pApp->GetSoundManager().StopAll();
}

void CTileAppEngineHost::PlayMusic(int slot, LPCSTR file, BOOL loop, int volume)
{
    m_pApp->GetSoundManager().PlayMusic(slot, file, loop, volume);
}

void CTileAppEngineHost::StopMusic(int slot)
{
    m_pApp->GetSoundManager().StopMusic(slot);
}

void CTileAppEngineHost::SendGameReady()
{
    m_pApp->GetTileConnection().SendGameReady();
}

void CTileAppEngineHost::SendPlayerOut()
{
    m_pApp->GetTileConnection().SendPlayerOut();
}

void CTileAppEngineHost::SendKeepAlive()
{
    m_pApp->GetTileConnection().SendKeepAlive();
}

void CTileAppEngineHost::SendBoardUpdate(const std::vector<BoardChange>& changes, int progress, int offset)
{
    // The connection takes an MFC array, so the changes are copied over in the same order. An
    // empty vector still leads to a call, with an empty list.
    CArray<BoardChange, const BoardChange&> list;
    for (const BoardChange& change : changes)
        list.Add(change);
    m_pApp->GetTileConnection().SendBoardUpdate(list, progress, offset);
}

void CTileAppEngineHost::AppendChatText(LPCSTR text)
{
    m_pApp->AppendChatText(text);
}

int CTileAppEngineHost::ShowMessageDlg(LPCSTR text, LPCSTR okCaption, LPCSTR cancelCaption, int seconds, int style)
{
    // The dialog call takes a pointer to the seconds and gets this function's own copy, so
    // anything written there is gone on return.
    return m_pApp->ShowMessageDlg(text, okCaption, cancelCaption, &seconds, style);
}

void CTileAppEngineHost::RelaunchAndClose()
{
    // Set before the connection and the window close, so the flag already stands when either takes
    // effect. WM_CLOSE is posted, not sent, so this call does not wait for the window to handle
    // it.
    m_pApp->SetRelaunchOnExit(TRUE);
    m_pApp->CloseConnection();
    if (HWND main = GetMainWindow())
        ::PostMessageA(main, WM_CLOSE, 0, 0);
}
