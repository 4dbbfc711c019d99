// What the own board tells the others, what theirs tell it, and the
// pressure of rising rows and the danger line that each change is tested for.
#include "TileGameEngine.h"

#include "GameClock.h"
#include "GameMessages.h"
#include "RoundRules.h"
#include "TileEngineHost.h"

#include <cstring>

using namespace wisp_ui;

namespace
{
// Visibility the warning image gets at its next blink.
int g_nWarningToggle = 1;

// An update is a 28-byte header followed by 12 bytes for each change, so two changes need 52
// bytes. The header holds seat, count, progress and offset at bytes 12, 16, 20 and 24; a change
// holds column, row and value.
const int BOARD_UPDATE_HEADER = 28;
const int BOARD_CHANGE_SIZE = 12;

// Copied byte by byte because a message buffer need not be aligned for an int. The caller has to
// make sure that four bytes are there from offset on.
int32_t ReadInt(const BYTE* data, int offset)
{
    int32_t value;
    std::memcpy(&value, data + offset, sizeof(value));
    return value;
}

// A value a board cell can hold; anything else in an update is dropped.
BOOL IsCellValue(int value)
{
    return value >= TILE_EMPTY && value <= TILE_CYCLONE;
}

// Gives each cell its own key as long as col stays below BOARD_COLS; a larger col would run into
// the next row's keys.
int SmallKey(int col, int row)
{
    return col + BOARD_COLS * row;
}
}

// ---- Board exchange ----

void CTileGameEngine::ComputeOwnWindow(int32_t out[BOARD_COLS][WINDOW_ROWS])
{
    m_boards[2].ComputeWindow(GetOwnTop(), out);
}

// Compares the window as it is now with the one stored at the last call, stores and sends only the
// differences, then tests for danger. It has to run after anything that changes the own board or
// its height.
void CTileGameEngine::SendBoardChanges()
{
    const int offset = GetOwnTop();
    int32_t now[BOARD_COLS][WINDOW_ROWS];
    ComputeOwnWindow(now);
    // Taken before the flag is worked out again, so RunDangerTest can tell entering danger from
    // staying in it.
    const BOOL wasDanger = m_bDanger;

    CTileBoard& own = m_boards[2];
    int32_t stored[BOARD_COLS][WINDOW_ROWS];
    std::memcpy(stored, own.Window(), sizeof(stored));
    std::vector<BoardChange> changes;
    DiffWindow(stored, now, changes);
    for (const BoardChange& change : changes)
        own.SetWindowCell(change.col, change.row, change.value);

    // Looked up after the changes are stored, so the danger test works on the present board and
    // not the previous one.
    const CellPos top = FindTopTile(own);
    // Danger is a playing player's: not a spectator's, not after the round
    // or once out.
    if (!top.IsNone() && CanReportDanger())
        m_bDanger = IsDangerRow(offset, top.row);
    // Sent even when no cell changed, since progress and offset travel with it and may have
    // changed on their own.
    m_pHost->SendBoardUpdate(changes, GetProgress(), offset);
    RunDangerTest(wasDanger, top);
}

BOOL CTileGameEngine::CanReportDanger() const
{
    return !m_pHost->IsSpectator() && GAME_STATE == 1 && !m_bOwnBoardOut;
}

void CTileGameEngine::RunDangerTest(BOOL wasDanger, const CellPos& top)
{
    // Acts only on the change into danger, so the looped sample, the blinking and the chat line
    // start once and not with each board change.
    if (!wasDanger && m_bDanger)
    {
        SetTimeBarImage(TRUE);
        m_pHost->PlaySampleLooped(SOUND_WARN);
        StartTimer(TIMER_WARN_BLINK, 300);
        m_pHost->AppendChatText("\r\n<b><c=255>警告:有牌到达顶部仍未及时消下去将告负");
    }
    else if (wasDanger && !m_bDanger)
    {
        SetTimeBarImage(FALSE);
        // Ending the warning loop this way stops every sound, so the background music is started
        // again afterwards, according to the host's setting.
        m_pHost->StopAllSounds();
        StopBackgroundMusic();
        PlayBackgroundMusic(m_pHost->IsBgSoundOn());
        StopTimer(TIMER_WARN_BLINK);
        if (m_pWarning)
            m_pWarning->Fade(FALSE, 0);
    }
    // An empty board has no height to test, so the hint stays as it is.
    if (top.IsNone())
        return;
    // The top tile's y is the board's top plus one cell height per window row, and a larger y is
    // lower on the screen. At HINT_TOP or below the pile is low, and the arrow hints at adding a
    // row.
    if (GetOwnTop() + CELL_SIZE * top.row >= HINT_TOP)
    {
        StartTimer(TIMER_ADDROW_HINT, 100);
    }
    else
    {
        StopTimer(TIMER_ADDROW_HINT);
        if (m_pArrow)
            m_pArrow->Fade(FALSE, 0);
    }
}

void CTileGameEngine::ApplyBoardUpdate(const void* data, int length)
{
    if (!data || length < BOARD_UPDATE_HEADER)
        return;
    const BYTE* bytes = static_cast<const BYTE*>(data);
    const int seat = ReadInt(bytes, 12);
    const int count = ReadInt(bytes, 16);
    const int progress = ReadInt(bytes, 20);
    const int offset = ReadInt(bytes, 24);
    // The count is checked by dividing the space left, which cannot overflow as multiplying a
    // hostile count could. A length of 60 leaves 32 bytes, room for two changes, so a count of 3
    // drops the whole update.
    if (seat < 0 || seat > 2 || count < 0 || count > MAX_BOARD_CHANGES ||
        count > (length - BOARD_UPDATE_HEADER) / BOARD_CHANGE_SIZE)
        return;
    const int view = m_pHost->SeatToViewIndex(seat);
    if (view < 0 || view > 2)
        return;
    if (view == 2)
    {
        // Our own update sent back must not overwrite the real grid: only a
        // spectator shows the watched seat's board large.
        if (!m_pHost->IsSpectator() || !IsBoardOffset(offset))
            return;
        for (int i = 0; i < count; ++i)
        {
            const BYTE* entry = bytes + BOARD_UPDATE_HEADER + BOARD_CHANGE_SIZE * i;
            const int row = ReadInt(entry, 4);
            const int value = ReadInt(entry, 8);
            // Only the bad entry is skipped; the others still apply.
            if (row < 0 || row >= WINDOW_ROWS || !IsCellValue(value))
                continue;
            // The entry's row counts within the visible window, and the sender's offset turns it
            // into a row of the grid. This is why the offset was checked before the loop.
            m_boards[2].SetCell(ReadInt(entry, 0), GridRowOfWindowRow(offset, row), value);
        }
        // The sprites are built anew from the grid once all entries are in, and then the board
        // moves to the sender's height.
        RebuildOwnSprites();
        if (m_pOwnBoard)
            m_pOwnBoard->MoveTo(BOARD_LEFT, offset, 0, 0);
        UpdateProgress(progress);
        return;
    }
    CTileBoard& board = m_boards[view];
    IWispAnimation* small = m_pSmallBoards[view];
    for (int i = 0; i < count; ++i)
    {
        const BYTE* entry = bytes + BOARD_UPDATE_HEADER + BOARD_CHANGE_SIZE * i;
        const int col = ReadInt(entry, 0);
        const int row = ReadInt(entry, 4);
        const int value = ReadInt(entry, 8);
        if (col < 0 || col >= BOARD_COLS || row < 0 || row >= WINDOW_ROWS || !IsCellValue(value))
            continue;
        board.SetWindowCell(col, row, value);
        // Lookup leaves this null when the key is missing, so a cell never drawn and one that was
        // emptied look the same below.
        IWispString* sprite = nullptr;
        m_smallSpriteMaps[view].Lookup(SmallKey(col, row), sprite);
        if (value == TILE_EMPTY)
        {
            if (sprite)
            {
                // If the small board is missing or does not give the child up, the sprite is
                // released here before its map entry is cleared.
                if (!small || !small->RemoveChild(sprite->GetId(), 0, 1))
                    m_pFactory->ReleaseObject(sprite);
                m_smallSpriteMaps[view].SetAt(SmallKey(col, row), nullptr);
            }
        }
        else if (!sprite && small)
        {
            // The small boards draw one back image for every kind of tile, so a cell that already
            // has a sprite keeps it when only its value changes.
            sprite = CreateImageSprite("/a,p=%d/", m_pSmallBackImage);
            if (sprite && small->AddChild(sprite->GetId(), SMALL_CELL_SIZE * col, SMALL_CELL_SIZE * row))
                m_smallSpriteMaps[view].SetAt(SmallKey(col, row), sprite);
            else if (sprite)
                m_pFactory->ReleaseObject(sprite);
        }
    }
    m_smallProgress[view].SetValue(progress);
}

void CTileGameEngine::RebuildSmallBoard(int view)
{
    if (view < 0 || view > 1)
        return;
    // The map has to be emptied along with the children: a pointer left in it would make
    // ApplyBoardUpdate take the cell as drawn and add no sprite.
    m_smallSpriteMaps[view].RemoveAll();
    IWispAnimation* small = m_pSmallBoards[view];
    if (!small)
        return;
    small->RemoveAll(1);
    const CTileBoard& board = m_boards[view];
    for (int c = 0; c < BOARD_COLS; ++c)
    {
        for (int w = 0; w < WINDOW_ROWS; ++w)
        {
            if (board.GetWindowCell(c, w) == TILE_EMPTY)
                continue;
            IWispString* sprite = CreateImageSprite("/a,p=%d/", m_pSmallBackImage);
            if (sprite && small->AddChild(sprite->GetId(), SMALL_CELL_SIZE * c, SMALL_CELL_SIZE * w))
                m_smallSpriteMaps[view].SetAt(SmallKey(c, w), sprite);
            else if (sprite)
                m_pFactory->ReleaseObject(sprite);
        }
    }
}

// ---- Rising rows ----

void CTileGameEngine::StartTimeBar()
{
    // Each start makes a new bar, so the old one is emptied and released first.
    if (m_pTimeBar)
    {
        m_pTimeBar->RemoveAll(1);
        m_pFactory->ReleaseObject(m_pTimeBar);
        m_pTimeBar = nullptr;
    }
    const BOOL small = GetSystemMetrics(SM_CYSCREEN) <= 600;
    m_pTimeBar = CreateAnimation(small ? 346 : 366, small ? 624 : 659, 5, 18);
    if (!m_pTimeBar)
        return;
    SetTimeBarImage(FALSE);
    // Attached before the zoom starts, so that its end reaches OnTimeBarFull.
    AttachDelegate(m_pTimeBar, EVENT_ZOOMEND, &CTileGameEngine::OnTimeBarFull);
    RestartTimeBar();
}

void CTileGameEngine::RestartTimeBar()
{
    if (!m_pTimeBar)
        return;
    const BOOL small = GetSystemMetrics(SM_CYSCREEN) <= 600;
    const int x0 = small ? 346 : 366;
    const int y0 = small ? 624 : 659;
    const RECT target = {x0, y0, x0 + 292, y0 + (m_pProgressImage ? m_pProgressImage->GetHeight() : 18)};
    // The first call ends a zoom still under way and the second starts the next. The bar grows to
    // 292 pixels wide, from x 366 to 658, or from 346 to 638 on a small screen.
    m_pTimeBar->Zoom(FALSE, 0, nullptr, 0);
    m_pTimeBar->Zoom(TRUE, 0, &target, 250);
}

void CTileGameEngine::SetTimeBarImage(BOOL red)
{
    if (m_pHost->IsSpectator() || !m_pTimeBar)
        return;
    // Only the picture inside the bar is replaced; the zoom, and with it the time left, is not
    // touched.
    m_pTimeBar->RemoveAll(1);
    IWispString* sprite = CreateImageSprite("/p=%d/", red ? m_pRedProgressImage : m_pProgressImage);
    if (sprite && !m_pTimeBar->AddChild(sprite->GetId(), 0, 0))
        m_pFactory->ReleaseObject(sprite);
}

// A single picked tile does not block a rise. A pair does, from its second pick through the clear
// timer until the last bomb is gone.
BOOL CTileGameEngine::CanRise() const
{
    const BOOL pairPending =
        (!m_firstPick.IsNone() && !m_secondPick.IsNone()) || IsTimerRunning(TIMER_CLEAR) || !m_bombs.empty();
    return !m_bRising && !m_bRevealActive && !m_bCyclonePending && !IsTilesFalling() && !pairPending;
}

void CTileGameEngine::Rise()
{
    if (!m_pOwnBoard)
        return;
    const RECT* rect = m_pOwnBoard->GetRect();
    if (!rect)
        return;
    // Slides the board up by one cell. OnBoardRiseDone clears m_bRising at the end, and until then
    // CanRise refuses another rise.
    m_pOwnBoard->MoveTo(rect->left, rect->top - CELL_SIZE, 5, 0);
    m_addRowCount.SetValue(m_addRowCount.GetValue() + 1);
    m_bRising = TRUE;
    m_pHost->PlayGameSound(SOUND_ADDROW);
}

void CTileGameEngine::RunPendingRise()
{
    // The request stays set while a rise is not possible, so a later call can still carry it out.
    // It is one flag, so several full bars during the wait bring one row.
    if (!m_bRisePending || GAME_STATE != 1 || m_bOwnBoardOut || !CanRise())
        return;
    m_bRisePending = FALSE;
    Rise();
}

int CTileGameEngine::OnTimeBarFull(IWispBase* bar, int)
{
    TimeBarState state = {};
    state.spectator = m_pHost->IsSpectator();
    state.gameState = GAME_STATE;
    // An event from a bar that StartTimeBar has since replaced does not count as the own bar's.
    state.ownBar = m_pTimeBar && bar == static_cast<IWispBase*>(m_pTimeBar);
    state.zoomRunning = state.ownBar && (m_pTimeBar->GetRunningFlags() & ANIM_RUNNING_ZOOM) != 0;
    state.ownBoardOut = m_bOwnBoardOut;
    state.sinceRoundStart = GameTickCount() - m_dwRoundStart;
    state.danger = m_bDanger;
    state.revealActive = m_bRevealActive;
    state.cyclonePending = m_bCyclonePending;
    switch (DecideTimeBarFull(state))
    {
    case TIMEBAR_IGNORE:
        break;
    // The one case besides ignoring that does not restart the bar: the player is out, so no more
    // rows are due.
    case TIMEBAR_PLAYER_OUT:
        m_pHost->SendPlayerOut();
        ShowOutMark(2, TRUE);
        m_pHost->StopAllSounds();
        m_pHost->PlayGameSound(SOUND_GAMEOVER);
        StopTimer(TIMER_WARN_BLINK);
        break;
    case TIMEBAR_RESTART:
        RestartTimeBar();
        break;
    case TIMEBAR_RISE_AND_RESTART:
        // Tiles in the air or a pair on its way land on cells that a rise
        // would move: the row comes once they are done.
        if (CanRise())
            Rise();
        else
            m_bRisePending = TRUE;
        RestartTimeBar();
        break;
    }
    return 0;
}

void CTileGameEngine::AddRow()
{
    // Unlike a full bar, a click that comes at the wrong moment is dropped and not kept for later.
    if (m_pHost->IsSpectator() || GAME_STATE != 1 || m_bDanger || m_bOwnBoardOut || !CanRise())
        return;
    Rise();
    // A new bar gives the player the full time again after a row added by hand.
    StartTimeBar();
}

int CTileGameEngine::OnBoardRiseDone(IWispBase*, int)
{
    m_bRising = FALSE;
    // Sent when the slide has ended, so that the window and offset belong to the board at rest.
    SendBoardChanges();
    return 0;
}

void CTileGameEngine::UpdateProgress(int value)
{
    if (m_pColumn)
        m_pColumn->RemoveAll(1);
    m_ownProgress.SetValue(value);
    m_countdown.SetValue(ProgressDigits(value));
    double f = static_cast<double>(value) / PROGRESS_TARGET;
    if (f > 1.0)
        f = 1.0;
    if (f < 0.0)
        f = 0.0;
    // The column is 336 pixels high and fills from the bottom. At half of PROGRESS_TARGET h is
    // 168, so the image's rows 168 to 336 are shown at y 168. Values past the target stay at full
    // height, and zero or less leaves the column empty.
    const int h = static_cast<int>(f * 336);
    if (!m_pColumn || !m_pColumnImage || h <= 0)
        return;
    IWispString* sprite = m_pFactory->CreateString();
    if (!sprite)
        return;
    sprite->SetText("/p=%d,pClip=%d|%d|%d|%d/", m_pColumnImage->GetId(), 0, 336 - h, 16, 336);
    if (!m_pColumn->AddChild(sprite->GetId(), 0, 336 - h))
        m_pFactory->ReleaseObject(sprite);
}

void CTileGameEngine::OnWarningBlink()
{
    if (m_pWarning)
        m_pWarning->Fade(g_nWarningToggle, 0);
    // Flips even when there is no warning image. As it may stop at either state, RunDangerTest
    // hides the image itself when danger ends.
    g_nWarningToggle = !g_nWarningToggle;
}

void CTileGameEngine::OnHintTimer()
{
    if (!m_pArrow)
        return;
    // The position comes from the clock and not from a counter, so a late timer tick does not slow
    // the arrow down.
    const int x = 200 + static_cast<int>(PingPong(0, 20, 0, 50, 1, GameTickCount()));
    m_pArrow->MoveTo(x, 645, 0, 0);
    m_pArrow->Fade(TRUE, 0);
}
