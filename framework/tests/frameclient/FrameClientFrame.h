#pragma once
#include "PanesTestSupport.h"

// Test commands the lobby posts to the client's main window.
const UINT WM_CLIENT_REPORT = WM_APP + 1;        // journals what the frame and its panes hold
const UINT WM_CLIENT_AGE_CONNECTION = WM_APP + 2;    // wParam 1: the connection counts as replaced, 0: not

// The framework's frame with the real table, player-list and chat panes (the
// pane tests' forms), as the game's frame holds them: it forwards the
// refresh to the panes and journals what the lobby and the tests look for.
class CFrameClientFrame : public CTestFrame
{
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Journals the pause, then takes it.
    void PauseAfterFailedEntry(DWORD milliseconds) override;

private:
    void ForwardRefresh();
    void Report();
    std::string PlayerRows();
    std::string AppendedTexts();

    int m_nRefreshes = 0;
};
