/*
 * Replaces the application behind the engine in tests. Queries answer from public fields that a
 * test sets beforehand, while requests are counted or have their arguments appended to lists that
 * the test reads afterwards. The class resets nothing itself, so counts and lists run from
 * construction.
 */
#pragma once
#include "TileEngineHost.h"

#include <string>
#include <vector>

// A host that records what the engine asks of the application.
class CRecordingHost : public CTileEngineHost
{
public:
    BOOL IsSpectator() override { return spectator; }
    int GetSeat() override { return seat; }
    // The default of -2 lies below the accepted range and leaves the mapping to the base class; a
    // value of -1 or more is returned for every seat.
    int SeatToViewIndex(int s) override { return viewOverride >= -1 ? viewOverride : CTileEngineHost::SeatToViewIndex(s); }
    std::string GetViewUserName(int view) override { return "player" + std::to_string(view); }
    std::string GetViewLevelText(int view) override { return "level" + std::to_string(view); }
    int GetRoomFlags() override { return roomFlags; }
    BOOL IsBgSoundOn() override { return bgSound; }
    void PlayGameSound(int index) override { sounds.push_back(index); }
    void PlaySampleLooped(int index) override { looped.push_back(index); }
    void StopAllSounds() override { ++stopAll; }
    void PlayMusic(int, LPCSTR, BOOL, int) override { ++music; }
    void SendGameReady() override { ++ready; }
    void SendPlayerOut() override { ++playerOut; }
    void SendKeepAlive() override { ++keepAlive; }
    // The three lists grow together, so the same index in each belongs to one call. The changes
    // are copied and stay readable after the engine reuses its vector.
    void SendBoardUpdate(const std::vector<BoardChange>& changes, int progress, int offset) override
    {
        updates.push_back(changes);
        progresses.push_back(progress);
        offsets.push_back(offset);
    }
    void AppendChatText(LPCSTR text) override { chat.push_back(text); }
    // Answers 1 at once and shows nothing, so a test is not held up by a modal dialog.
    int ShowMessageDlg(LPCSTR, LPCSTR, LPCSTR, int, int) override { ++messages; return 1; }
    void RelaunchAndClose() override { ++relaunches; }

    BOOL spectator = FALSE;
    int seat = 0;
    int viewOverride = -2;
    int roomFlags = 0;
    BOOL bgSound = TRUE;
    std::vector<int> sounds;
    std::vector<int> looped;
    int stopAll = 0;
    int music = 0;
    int ready = 0;
    int playerOut = 0;
    int keepAlive = 0;
    std::vector<std::vector<BoardChange>> updates;
    std::vector<int> progresses;
    std::vector<int> offsets;
    std::vector<std::string> chat;
    int messages = 0;
    int relaunches = 0;
};
