#pragma once
#include <afxwin.h>

#include "GameMessages.h"

// ITileGameTargets: what the game's notifications act on beyond the
// framework: the chat, the board engine, the chat pane's round texts, the
// player list's result columns, the timed message dialog and the main window.
// The handler calls these only with checked payloads and views 0..2. The
// program's own targets (CTileGameTargets) reach the windows that exist; the
// engine and the game panes fill in the rest of it as they come.
class ITileGameTargets
{
public:
    virtual ~ITileGameTargets() = default;

    // A chat line in the chat tag language.
    virtual void AppendChatText(LPCSTR text) = 0;
    // Board engine.
    virtual void ShowReadyMark(int view, BOOL show) = 0;
    virtual void ShowOutMark(int view, BOOL out) = 0;
    virtual void StartRound(const GameStartData& data) = 0;
    virtual void EndRound(const GameEndData& data) = 0;
    virtual void ApplyBoardUpdate(const BoardUpdate& update) = 0;
    virtual void PromptReconnect() = 0;
    // Chat pane: whether the frame has the game's chat pane (not its
    // fallback), the round line and the result block.
    virtual BOOL HasGameChatView() = 0;
    virtual void ShowRoundLine(int round, int baseScore) = 0;
    virtual void ShowResultBlock(const GameEndData& data) = 0;
    // Player list.
    virtual void ApplyGameResult(const GameEndData& data) = 0;
    // The timed message dialog with the game's captions and countdown.
    virtual void ShowMessage(LPCSTR text, int seconds) = 0;
    // Main window.
    virtual void ShowMainWindow(int showCommand) = 0;
    virtual void BringMainWindowToFront() = 0;
    virtual void PostCloseToMainWindow() = 0;
};

// The program's own targets: the main window with its panes, the board
// engine, the timed message dialog; each part does nothing until its
// target exists.
class CTileGameTargets : public ITileGameTargets
{
public:
    void AppendChatText(LPCSTR text) override;
    void ShowReadyMark(int view, BOOL show) override;
    void ShowOutMark(int view, BOOL out) override;
    void StartRound(const GameStartData& data) override;
    void EndRound(const GameEndData& data) override;
    void ApplyBoardUpdate(const BoardUpdate& update) override;
    void PromptReconnect() override;
    BOOL HasGameChatView() override;
    void ShowRoundLine(int round, int baseScore) override;
    void ShowResultBlock(const GameEndData& data) override;
    void ApplyGameResult(const GameEndData& data) override;
    void ShowMessage(LPCSTR text, int seconds) override;
    void ShowMainWindow(int showCommand) override;
    void BringMainWindowToFront() override;
    void PostCloseToMainWindow() override;
};
