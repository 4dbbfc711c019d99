// The round's course as far as the board needs it: start, end, ready,
// restore and the way out when the board cannot go on.
#include "TileGameEngine.h"

#include "GameClock.h"
#include "TileEngineHost.h"

#include <cstring>

using namespace wisp_ui;

namespace
{
const int GAME_START_SIZE = 20;
const int GAME_END_WINNER = 560;
const int SNAPSHOT_SIZE = 1316;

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
    if (m_pHost->IsSpectator())
        ReadyRestart();
    CTileBoard& own = m_boards[2];
    own.SetFlags(m_pHost->GetRoomFlags());
    own.FillFromSeed(ReadInt(static_cast<const BYTE*>(data), 16));
    int32_t window[BOARD_COLS][WINDOW_ROWS];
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
    if (data && length >= GAME_END_WINNER + 4)
    {
        const int winner = ReadInt(static_cast<const BYTE*>(data), GAME_END_WINNER);
        m_nWinnerSeat = winner >= 0 && winner <= 2 ? winner : -1;
    }
    if (!m_pHost->IsSpectator() && m_pTimeBar)
        m_pTimeBar->PauseZoom();
}

void CTileGameEngine::ReadyRestart()
{
    m_pHost->PlayGameSound(SOUND_READY);
    if (m_pOwnBoard)
        m_pOwnBoard->MoveTo(BOARD_LEFT, START_OFFSET, 0, 0);
    if (m_pOverlay)
        m_pOverlay->RemoveAll(1);
    ShowReadyMark(2, TRUE);
    ResetRoundState();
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

void CTileGameEngine::RestoreSnapshot()
{
    const BYTE* snapshot = m_pHost->GetTableData();
    if (!snapshot)
        return;
    BYTE copy[SNAPSHOT_SIZE];
    std::memcpy(copy, snapshot, sizeof(copy));
    GAME_STATE = 1;
    m_pHost->SendKeepAlive();
    if (m_pOverlay)
        m_pOverlay->RemoveAll(1);

    const int mySeat = m_pHost->GetSeat();
    int offset = ReadInt(copy, 12);
    // Only offsets a board can have: row 0 at 388 less whole rows.
    if (offset > START_OFFSET || (START_OFFSET - offset) % CELL_SIZE != 0)
        offset = START_OFFSET;
    CTileBoard& own = m_boards[2];
    int32_t cells[BOARD_COLS][BOARD_ROWS];
    std::memcpy(cells, copy + 28, sizeof(cells));
    for (auto& column : cells)
        for (auto& cell : column)
            if (cell < TILE_UNKNOWN || cell > TILE_CYCLONE)
                cell = TILE_EMPTY;
    own.LoadCells(cells);
    int32_t window[BOARD_COLS][WINDOW_ROWS];
    own.ComputeWindow(offset, window);
    own.LoadWindow(window);
    RebuildOwnSprites();

    const int windowOffsets[2] = {868, 1092};
    for (int i = 0; i < 2; ++i)
    {
        const int view = m_pHost->SeatToViewIndex((mySeat + 1 + i) % 3);
        if (view < 0 || view > 1)
            continue;
        int32_t other[BOARD_COLS][WINDOW_ROWS];
        std::memcpy(other, copy + windowOffsets[i], sizeof(other));
        m_boards[view].LoadWindow(other);
        RebuildSmallBoard(view);
    }
    int ownProgress = 0;
    for (int view = 0; view < 3; ++view)
    {
        const int seat = m_pHost->ViewIndexToSeat(view);
        if (seat < 0 || seat > 2)
            continue;
        const int progress = ReadInt(copy, 16 + 4 * seat);
        if (view == 2)
            ownProgress = progress;
        else
            m_smallProgress[view].SetValue(progress);
        ShowOutMark(view, ReadInt(copy, 4 * seat) != 0);
    }
    UpdateProgress(ownProgress);
    if (m_pOwnBoard)
    {
        m_pOwnBoard->MoveTo(BOARD_LEFT, offset, 0, 0);
        m_pOwnBoard->Fade(TRUE, 0);
    }
    for (IWispAnimation* small : m_pSmallBoards)
        if (small)
            small->Fade(TRUE, 0);
    if (mySeat >= 0 && mySeat <= 2 && ReadInt(copy, 4 * mySeat) == 0)
    {
        StartTimeBar();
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

void CTileGameEngine::LayoutPopups()
{
    // The start, add-row and result dialogs come with the round's flow.
}
