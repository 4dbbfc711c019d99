#pragma once
#include <WinTypes.h>

#include "BoardChange.h"

#include <string>
#include <vector>

// What the board engine asks of the application, its connection and its
// sound manager. The game's application supplies the real one; tests host
// the engine with their own. Every default is the answer of a program
// without a connection, a table or sound.
class CTileEngineHost
{
public:
    virtual ~CTileEngineHost() = default;

    virtual BOOL IsSpectator() { return FALSE; }
    virtual int GetSeat() { return 0; }
    // View 2 is the local seat, views 0 and 1 the next two seats; -1 without a table pane.
    virtual int SeatToViewIndex(int seat) { return ((seat - GetSeat()) % 3 + 3 + 2) % 3; }
    virtual int ViewIndexToSeat(int view) { return ((GetSeat() + view + 1) % 3 + 3) % 3; }
    virtual std::string GetViewUserName(int) { return std::string(); }
    virtual std::string GetViewLevelText(int) { return std::string(); }
    virtual int GetRoomFlags() { return 0; }
    virtual BOOL IsResumeGame() { return FALSE; }
    virtual BOOL IsBgSoundOn() { return FALSE; }
    // The game's settings file, for the frame delays.
    virtual std::string GetGameIniPath() { return std::string(); }
    // The 1316-byte table snapshot, or null.
    virtual const BYTE* GetTableData() { return nullptr; }
    virtual HWND GetMainWindow() { return nullptr; }

    // Effects, gated by the Sound setting.
    virtual void PlayGameSound(int) {}
    // The sound manager itself: not gated.
    virtual void PlaySampleLooped(int) {}
    virtual void StopAllSounds() {}
    virtual void PlayMusic(int, LPCSTR, BOOL, int) {}
    virtual void StopMusic(int) {}

    // The game's requests; the connection drops what a spectator, a round
    // that does not run or an empty change list may not send.
    virtual void SendGameReady() {}
    virtual void SendPlayerOut() {}
    virtual void SendKeepAlive() {}
    virtual void SendBoardUpdate(const std::vector<BoardChange>&, int, int) {}

    // A line in the chat's tag language.
    virtual void AppendChatText(LPCSTR) {}
    // The timed question; the answer.
    virtual int ShowMessageDlg(LPCSTR, LPCSTR, LPCSTR, int, int) { return 0; }
    // Ends the session so that the program starts again and reconnects.
    virtual void RelaunchAndClose() {}
};
