#pragma once
// What the game application's tests share: a test application with the
// table pane seam, a main window, the audio library's journal, and the
// table entry data cases.
#include <afxwin.h>

#include "AppTestSupport.h"
#include "GameState.h"
#include "TileGameApp.h"
#include "TileGameTargets.h"

#include <string>
#include <vector>

typedef CTestFolder CGameTestFolder;

class CTestTileGameApp : public CTileGameApp
{
public:
    BOOL m_bTablePane = TRUE;

protected:
    BOOL HasTablePane() override { return m_bTablePane; }
};

// A hidden top-level window that stands for the main frame and records
// WM_CLOSE and WM_SHOWWINDOW.
class CTestMainWindow : public CRecordingWindow
{
public:
    CTestMainWindow() { m_recorded = {WM_CLOSE}; }
    int CountReceived(UINT message) const;
};

// The audio library stand-in's journal, in a file of the test's folder for
// as long as the object lives.
class CAudioJournal
{
public:
    explicit CAudioJournal(const CTestFolder& folder);
    ~CAudioJournal();
    // Forgets what was written so far.
    void Skip();
    // Lines written since the last Skip or CountNew that begin with call.
    int CountNew(const std::string& call);

private:
    std::vector<std::string> Lines() const;

    std::string m_path;
    size_t m_seen = 0;
};

// The handler's effects, one line each.
class CRecordingTargets : public ITileGameTargets
{
public:
    std::vector<std::string> m_effects;
    BOOL m_bGameChat = TRUE;
    // Stand in for the board engine's round state as well.
    BOOL m_bKeepGameState = FALSE;

    void AppendChatText(LPCSTR text) override { Add("chat " + std::string(text)); }
    void ShowReadyMark(int view, BOOL show) override { Add("ready " + std::to_string(view) + " " + std::to_string(show)); }
    void ShowOutMark(int view, BOOL out) override { Add("out " + std::to_string(view) + " " + std::to_string(out)); }
    void StartRound(const GameStartData& data) override
    {
        if (m_bKeepGameState)
            GAME_STATE = GAME_STATE_PLAYING;
        Add("start seed " + std::to_string(data.seed));
    }
    void EndRound(const GameEndData& data) override
    {
        if (m_bKeepGameState)
            GAME_STATE = GAME_STATE_ENDED;
        Add("end winner " + std::to_string(data.winnerSeat));
    }
    bool Has(const std::string& effect) const
    {
        for (const std::string& seen : m_effects)
            if (seen == effect)
                return true;
        return false;
    }
    void ApplyBoardUpdate(const BoardUpdate& update) override
    {
        Add("board seat " + std::to_string(update.head.header.seat) + " changes " + std::to_string(update.changes.size()));
    }
    void PromptReconnect() override { Add("reconnect"); }
    BOOL HasGameChatView() override { return m_bGameChat; }
    void ShowRoundLine(int round, int baseScore) override
    {
        Add("round line " + std::to_string(round) + " " + std::to_string(baseScore));
    }
    void ShowResultBlock(const GameEndData&) override { Add("result block"); }
    void ApplyGameResult(const GameEndData& data) override { Add("player list " + std::to_string(data.playerCount)); }
    void ShowMessage(LPCSTR text, int seconds) override { Add("message " + std::to_string(seconds) + " " + text); }
    void ShowMainWindow(int showCommand) override { Add("show " + std::to_string(showCommand)); }
    void BringMainWindowToFront() override { Add("front"); }
    void PostCloseToMainWindow() override { Add("close"); }

private:
    void Add(const std::string& effect) { m_effects.push_back(effect); }
};

// A named table entry data payload of the table fixture.
std::vector<BYTE> TableCase(const std::string& name);
// Bytes as lowercase hex, and back.
std::string ToHex(const std::vector<BYTE>& bytes);
std::vector<BYTE> FromHex(const std::string& hex);
