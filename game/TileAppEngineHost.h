#pragma once
#include "TileEngineHost.h"

class CTileGameApp;

// CTileAppEngineHost: the board engine's view of the game's application:
// its seat, settings and table snapshot, its sound manager (effects through
// the Sound setting), its connection's game requests, the chat and the
// reconnect that ends the session. UI thread only.
class CTileAppEngineHost : public CTileEngineHost
{
public:
    explicit CTileAppEngineHost(CTileGameApp* app) : m_pApp(app) {}

    BOOL IsSpectator() override;
    int GetSeat() override;
    int SeatToViewIndex(int seat) override;
    int ViewIndexToSeat(int view) override;
    std::string GetViewUserName(int view) override;
    std::string GetViewLevelText(int view) override;
    int GetRoomFlags() override;
    BOOL IsResumeGame() override;
    BOOL IsBgSoundOn() override;
    std::string GetGameIniPath() override;
    const BYTE* GetTableData() override;
    HWND GetMainWindow() override;

    void PlayGameSound(int index) override;
    void PlaySampleLooped(int index) override;
    void StopAllSounds() override;
    void PlayMusic(int slot, LPCSTR file, BOOL loop, int volume) override;
    void StopMusic(int slot) override;

    void SendGameReady() override;
    void SendPlayerOut() override;
    void SendKeepAlive() override;
    void SendBoardUpdate(const std::vector<BoardChange>& changes, int progress, int offset) override;

    void AppendChatText(LPCSTR text) override;
    int ShowMessageDlg(LPCSTR text, LPCSTR okCaption, LPCSTR cancelCaption, int seconds, int style) override;
    void RelaunchAndClose() override;

private:
    CTileGameApp* m_pApp;
};
