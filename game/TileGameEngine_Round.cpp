// The round's course as far as the board needs it: start, end, ready,
// restore and the way out when the board cannot go on.
#include "TileGameEngine.h"

#include "GameClock.h"
#include "GameMessages.h"
#include "ResultPanel.h"
#include "RoundRules.h"
#include "TileEngineHost.h"

#include <cstddef>
#include <cstring>

using namespace wisp_ui;

namespace
{
const int GAME_START_SIZE = static_cast<int>(sizeof(GameStartData));
const int SNAPSHOT_SIZE = static_cast<int>(sizeof(TableSnapshot));

int32_t ReadInt(const BYTE* data, int offset)
{
    int32_t value;
    std::memcpy(&value, data + offset, sizeof(value));
    return value;
}
}

void CTileGameEngine::StartRound(const void* data, int length)
{
    if (!data || length < GAME_START_SIZE)
        return;
    GAME_STATE = 1;
    const BOOL spectator = m_pHost->IsSpectator();
    if (spectator)
        ReadyRestart();
    CTileBoard& own = m_boards[2];
    int32_t window[BOARD_COLS][WINDOW_ROWS];
    // The large board of a spectator shows the watched seat as its updates
    // tell it, face down where nothing came yet: a fill of our own would
    // draw its special tiles from our own clock.
    if (!spectator)
    {
        own.SetFlags(m_pHost->GetRoomFlags());
        own.FillFromSeed(ReadInt(static_cast<const BYTE*>(data), 16));
    }
    own.ComputeWindow(START_OFFSET, window);
    own.LoadWindow(window);
    RebuildOwnSprites();
    for (int view = 0; view < 3; ++view)
        ShowReadyMark(view, FALSE);
    if (m_pOwnBoard)
        m_pOwnBoard->Fade(TRUE, 10);
    for (IWispAnimation* small : m_pSmallBoards)
        if (small)
            small->Fade(TRUE, 10);
    StartTimeBar();
    UpdateProgress(0);
    m_smallProgress[0].SetValue(0);
    m_smallProgress[1].SetValue(0);
    m_addRowCount.SetValue(0);
    m_dwRoundStart = GameTickCount();
    m_pHost->PlayGameSound(SOUND_START);
}

void CTileGameEngine::EndRound(const void* data, int length)
{
    GAME_STATE = 2;
    KillAllTimers();
    m_pHost->StopAllSounds();
    PlayBackgroundMusic(m_pHost->IsBgSoundOn());
    ResultRecord records[GAME_SEATS] = {};
    for (ResultRecord& record : records)
        record.seat = record.place = -1;
    m_nWinnerSeat = -1;
    if (data && length >= static_cast<int>(sizeof(GameEndData)))
    {
        const BYTE* bytes = static_cast<const BYTE*>(data);
        std::memcpy(records, bytes + offsetof(GameEndData, results), sizeof(records));
        const int winner = ReadInt(bytes, offsetof(GameEndData, winnerSeat));
        m_nWinnerSeat = winner >= 0 && winner < GAME_SEATS ? winner : -1;
    }
    // Rows whose seat or place lies outside the table are not shown.
    CResultPanel::Instance().SetRecords(records);
    if (!m_pHost->IsSpectator() && m_pTimeBar)
        m_pTimeBar->PauseZoom();
    const int mySeat = m_pHost->GetSeat();
    SetResultBackground(m_nWinnerSeat >= 0 && mySeat == m_nWinnerSeat);
    StartGameOverAnimation();
}

void CTileGameEngine::ReadyRestart()
{
    if (m_hStartDlg)
        ShowWindow(m_hStartDlg, SW_HIDE);
    // A warning loop or the round's last sounds must not play into the next
    // round; the background music starts again as the settings say.
    m_pHost->StopAllSounds();
    StopBackgroundMusic();
    PlayBackgroundMusic(m_pHost->IsBgSoundOn());
    m_pHost->PlayGameSound(SOUND_READY);
    if (m_pOwnBoard)
        m_pOwnBoard->MoveTo(BOARD_LEFT, START_OFFSET, 0, 0);
    if (m_pOverlay)
        m_pOverlay->RemoveAll(1);
    ShowReadyMark(2, TRUE);
    ShowResults(FALSE);
    ResetRoundState();
    KillAllTimers();
    for (int view = 0; view < 3; ++view)
    {
        m_boards[view].ResetUnknown();
        ShowOutMark(view, FALSE);
    }
    RebuildOwnSprites();
    RebuildSmallBoard(0);
    RebuildSmallBoard(1);
    if (m_pOwnBoard)
        m_pOwnBoard->Fade(FALSE, 0);
    for (IWispAnimation* small : m_pSmallBoards)
        if (small)
            small->Fade(FALSE, 0);
    m_pHost->SendGameReady();
}

BOOL CTileGameEngine::RestoreSnapshot()
{
    const BYTE* snapshot = m_pHost->GetTableData();
    const int mySeat = m_pHost->GetSeat();
    SnapshotViews views;
    // No data or an offset no board can have is not a round to go on with.
    if (!DecodeSnapshot(snapshot, snapshot ? SNAPSHOT_SIZE : 0, mySeat, views))
        return FALSE;
    GAME_STATE = 1;
    m_pHost->SendKeepAlive();
    if (m_pOverlay)
        m_pOverlay->RemoveAll(1);
    if (m_hStartDlg)
        ShowWindow(m_hStartDlg, SW_HIDE);

    CTileBoard& own = m_boards[2];
    own.LoadCells(views.cells);
    int32_t window[BOARD_COLS][WINDOW_ROWS];
    own.ComputeWindow(views.offset, window);
    own.LoadWindow(window);
    RebuildOwnSprites();
    for (int view = 0; view < 2; ++view)
    {
        m_boards[view].LoadWindow(views.windows[view]);
        RebuildSmallBoard(view);
    }
    for (int view = 0; view < 3; ++view)
    {
        if (view < 2)
            m_smallProgress[view].SetValue(views.progress[view]);
        ShowOutMark(view, views.out[view]);
    }
    UpdateProgress(views.progress[2]);
    if (m_pOwnBoard)
    {
        m_pOwnBoard->MoveTo(BOARD_LEFT, views.offset, 0, 0);
        m_pOwnBoard->Fade(TRUE, 0);
    }
    for (IWispAnimation* small : m_pSmallBoards)
        if (small)
            small->Fade(TRUE, 0);
    if (!views.out[2])
    {
        StartTimeBar();
        m_dwRoundStart = GameTickCount() - TIMEBAR_GRACE_MS;
        for (int c = 0; c < BOARD_COLS; ++c)
        {
            if (window[c][0] != TILE_EMPTY)
            {
                SetTimeBarImage(TRUE);
                m_bDanger = TRUE;
                break;
            }
        }
    }
    return TRUE;
}

void CTileGameEngine::PromptReconnect()
{
    // The first inconsistency ends the session; those that follow from it change nothing.
    if (m_bReconnectPrompted)
        return;
    m_bReconnectPrompted = TRUE;
    KillAllTimers();
    m_pHost->ShowMessageDlg("你断线了正在重新连接", "确定", "取消", 1, 1);
    m_pHost->RelaunchAndClose();
}

void CTileGameEngine::ShowReadyMark(int view, BOOL show)
{
    IWispAnimation* mark = view == 2 ? m_pReadyMark : view == 0 || view == 1 ? m_pSmallReadyMarks[view] : nullptr;
    if (mark)
        mark->Fade(show, show ? 3 : 0);
}

void CTileGameEngine::ShowOutMark(int view, BOOL out)
{
    if (view < 0 || view > 2)
        return;
    IWispAnimation* mark = view == 2 ? m_pOutMark : m_pSmallOutMarks[view];
    if (mark)
        mark->Fade(out, out ? 3 : 0);
    if (view == 2)
        m_bOwnBoardOut = out;
}

