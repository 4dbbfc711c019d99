// The special tiles: the reverse tile's reveal and the cyclone.
#include "TileGameEngine.h"

#include "TileEngineHost.h"

#include <cstdlib>

using namespace wisp_ui;

// Turn-backs of the reveal's end that have finished.
int g_nRevealTurnBacksDone = 0;

namespace
{
// Guards the image arrays indexed by kind: negative values and special tiles lie outside
// 0..NORMAL_KINDS-1 and are passed over.
BOOL IsNormalKind(int value)
{
    return value >= 0 && value < NORMAL_KINDS;
}
}

// ---- Reverse ----

int CTileGameEngine::OnReverseClick(IWispBase* sprite, int)
{
    if (!CanClick(sprite))
        return 0;
    CellPos cell;
    FindCellOf(sprite, cell);
    // Remembered until the reveal ends, where SetNone forgets it again.
    m_reverseCell = cell;
    // Always one of the first three kinds, whatever the room's kind count.
    m_boards[2].SetCell(cell.col, cell.row, std::rand() % 3);
    m_bRevealActive = TRUE;
    // Runs after the cell got its new kind, because StartReveal turns over only normal kinds.
    StartReveal();
    // The bar stays paused until the last turn-back is done, or until EndReveal finds nothing to
    // turn back.
    if (m_pTimeBar)
        m_pTimeBar->PauseZoom();
    return 1;
}

// Swaps the sprite of each visible normal tile for a flip animation and leaves the board values
// alone. Each flip reports its end to OnRevealFlipDone.
void CTileGameEngine::StartReveal()
{
    const int top = GetOwnTop();
    int32_t window[BOARD_COLS][WINDOW_ROWS];
    ComputeOwnWindow(window);
    for (int c = 0; c < BOARD_COLS; ++c)
    {
        for (int w = 0; w < WINDOW_ROWS; ++w)
        {
            // The grid row can fall outside the board: if (BAND_BOTTOM - top) / CELL_SIZE is
            // WINDOW_ROWS - 2, window row 0 maps to row -2. Hence the bounds check below.
            const int r = GridRowOfWindowRow(top, w);
            if (!IsNormalKind(window[c][w]) || !m_boards[2].IsInBounds(c, r))
                continue;
            const CellPos cell(c, r);
            // A picked tile already shows its face, so it needs no flip.
            if (cell == m_firstPick || cell == m_secondPick)
                continue;
            IWispString* flip = CreateImageSprite("/p=%d,key=0xffffff/", m_pFlipImages[window[c][w]]);
            AttachDelegate(flip, EVENT_GIFLOOP, &CTileGameEngine::OnRevealFlipDone);
            // The old sprite has to leave the cell before the flip takes its place; a failure at
            // either step ends the loop and asks for a reconnect.
            if (!flip || !RemoveCellSprite(c, r) || !PlaceSprite(c, r, flip, 0, 0))
            {
                PromptReconnect();
                return;
            }
            ++m_nRevealFlips;
        }
    }
    m_pHost->PlayGameSound(SOUND_REVERSE);
}

// Turns one finished flip into a still face. The first flip to finish starts the reveal's end
// timer; later ones find it running, so the faces share one deadline.
int CTileGameEngine::OnRevealFlipDone(IWispBase* flip, int)
{
    CellPos cell;
    if (!TurnFlipToFace(flip, cell))
        return 0;
    if (!IsTimerRunning(TIMER_REVEAL_END) && !StartTimer(TIMER_REVEAL_END, 3500))
        PromptReconnect();
    return 0;
}

// Turns the revealed tiles back with a second animation. Unlike StartReveal it does not skip the
// picks, so they go face-down too and are reset after the loop.
void CTileGameEngine::EndReveal()
{
    m_pHost->PlayGameSound(SOUND_REVERSEBACK);
    // Every reveal counts its own turn-backs.
    g_nRevealTurnBacksDone = 0;
    m_nRevealTurnBacks = 0;
    const int top = GetOwnTop();
    int32_t window[BOARD_COLS][WINDOW_ROWS];
    ComputeOwnWindow(window);
    for (int c = 0; c < BOARD_COLS; ++c)
    {
        for (int w = 0; w < WINDOW_ROWS; ++w)
        {
            const int r = GridRowOfWindowRow(top, w);
            if (!IsNormalKind(window[c][w]) || !m_boards[2].IsInBounds(c, r))
                continue;
            IWispString* back = CreateImageSprite("/p=%d,key=0xffffff/", m_pTurnBackImages[window[c][w]]);
            AttachDelegate(back, EVENT_GIFLOOP, &CTileGameEngine::OnRevealTurnBackDone);
            if (!back || !RemoveCellSprite(c, r) || !PlaceSprite(c, r, back, 0, 0))
            {
                PromptReconnect();
                return;
            }
            // The total that OnRevealTurnBackDone counts up to: with 12 turn-backs, 11 calls
            // return early and the twelfth ends the reveal.
            ++m_nRevealTurnBacks;
        }
    }
    // The loop has turned the picked tiles as well, so a pick kept here would name a face-down
    // tile.
    ResetPicks();
    if (m_nRevealTurnBacks == 0)
    {
        // Nothing was face-up to turn back: the reveal is over now.
        if (m_pTimeBar)
            m_pTimeBar->ResumeZoom();
        m_bRevealActive = FALSE;
        m_reverseCell.SetNone();
        m_nRevealFlips = 0;
        SendBoardChanges();
    }
}

// Replaces one finished turn-back with a clickable tile back. The call that completes the count
// resumes the bar, resets the reveal's state and sends the board.
int CTileGameEngine::OnRevealTurnBackDone(IWispBase* sprite, int)
{
    if (m_pHost->IsSpectator() || GAME_STATE != 1)
        return 0;
    CellPos cell;
    if (!FindCellOf(sprite, cell))
        return 0;
    IWispString* tile = CreateImageSprite("/a,p=%d/", m_pBackImage);
    AttachDelegate(tile, EVENT_CLICK, &CTileGameEngine::OnTileClick);
    // The cell was looked up through this sprite, so the release comes after FindCellOf. Clearing
    // the cell's pointer next keeps PlaceSprite from meeting a released sprite.
    ReleaseSprite(static_cast<IWispString*>(sprite));
    SetSprite(cell.col, cell.row, nullptr);
    if (!PlaceSprite(cell.col, cell.row, tile, 0, 0))
    {
        PromptReconnect();
        return 0;
    }
    ++g_nRevealTurnBacksDone;
    if (g_nRevealTurnBacksDone < m_nRevealTurnBacks)
        return 0;
    if (m_bRevealActive && m_pTimeBar)
        m_pTimeBar->ResumeZoom();
    m_bRevealActive = FALSE;
    m_reverseCell.SetNone();
    m_nRevealFlips = 0;
    m_nRevealTurnBacks = 0;
    g_nRevealTurnBacksDone = 0;
    SendBoardChanges();
    // Comes last, once the reveal flag and its counters are reset.
    RunPendingRise();
    return 0;
}

// ---- Cyclone ----

int CTileGameEngine::OnCycloneClick(IWispBase* sprite, int)
{
    if (!CanClick(sprite))
        return 0;
    CellPos cyclone;
    FindCellOf(sprite, cyclone);
    // Face-up picks are turned back before ResetPicks, which forgets where they are.
    if (!m_firstPick.IsNone())
        TurnBackNow(m_firstPick.col, m_firstPick.row);
    if (!m_secondPick.IsNone())
        TurnBackNow(m_secondPick.col, m_secondPick.row);
    ResetPicks();
    // CanClickWith refuses further clicks while a cyclone is pending.
    m_bCyclonePending = TRUE;

    PlanCycloneHits(m_boards[2], GetOwnTop(), cyclone, m_cycloneHits);
    if (m_cycloneHits.empty())
    {
        // Nothing to destroy: the cyclone ends here and the bar was never paused.
        m_bCyclonePending = FALSE;
        return 1;
    }
    int flips = 0;
    for (const CellPos& cell : m_cycloneHits)
    {
        const int value = m_boards[2].GetCell(cell.col, cell.row);
        // Special tiles, the cyclone among them, have no face to reveal; they stay in the hit list
        // and are destroyed unflipped.
        if (!IsNormalKind(value))
            continue;
        IWispString* flip = CreateFlipSprite(value);
        if (!flip || !RemoveCellSprite(cell.col, cell.row) || !PlaceSprite(cell.col, cell.row, flip, 0, 0))
        {
            PromptReconnect();
            return 1;
        }
        ++flips;
    }
    // Every hit scores, flipped or not and the cyclone included: 9 hits add 90. The points are
    // added before the first bomb appears.
    UpdateProgress(GetProgress() + CYCLONE_POINTS_PER_CELL * static_cast<int>(m_cycloneHits.size()));
    // With no flip on the board there is no animation to wait for.
    if (flips == 0)
        StartCyclone();
    return 1;
}

// Starts the destruction once; the flag turns repeated calls into no-ops.
void CTileGameEngine::StartCyclone()
{
    if (m_bCycloneStarted)
        return;
    m_bCycloneStarted = TRUE;
    if (m_pTimeBar)
        m_pTimeBar->PauseZoom();
    // CycloneStep uses up m_cycloneHits, so the collapse needs its own copy of the cells.
    m_cycloneCollapse = m_cycloneHits;
    m_pHost->PlayGameSound(SOUND_CYCLONE);
    if (!StartTimer(TIMER_CYCLONE_STEP, 80))
        PromptReconnect();
}

// Destroys one cell per call, in the order of the hit list. The call after the last hit stops the
// timer and lets the tiles fall: 9 hits take 10 calls.
void CTileGameEngine::CycloneStep()
{
    if (!m_cycloneHits.empty())
    {
        const CellPos cell = m_cycloneHits.front();
        m_cycloneHits.erase(m_cycloneHits.begin());
        // The pick and its face pointer are dropped before the cell's sprite is removed, so
        // neither outlives it.
        if (cell == m_firstPick)
        {
            m_firstPick.SetNone();
            m_pFirstFace = nullptr;
        }
        IWispString* bomb = CreateBombSprite();
        if (!bomb || !RemoveCellSprite(cell.col, cell.row) || !PlaceSprite(cell.col, cell.row, bomb, 0, 0))
        {
            PromptReconnect();
            return;
        }
        m_bombs.push_back({bomb, cell});
        // The collapse plan expects the destroyed cells to be empty on the board.
        m_boards[2].SetCell(cell.col, cell.row, TILE_EMPTY);
        ShowScorePopup(cell.col, cell.row, CYCLONE_POINTS_PER_CELL);
        return;
    }
    StopTimer(TIMER_CYCLONE_STEP);
    // One plan for all destroyed cells: a tile falls by as many rows as
    // cells were destroyed below it in its column.
    const std::vector<CellPos> cleared = m_cycloneCollapse;
    // The local copy lets the member be emptied before the collapse begins.
    m_cycloneCollapse.clear();
    ApplyCollapse(cleared);
}
