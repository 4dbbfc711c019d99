// Tile play on the own board: picks, pairs, bombs and falling tiles.
#include "TileGameEngine.h"

#include "GameClock.h"
#include "TileEngineHost.h"

#include <cstdlib>

using namespace wisp_ui;

// Runs the player's turn on the own board by swapping the sprite in a cell and waiting for that
// sprite's end event or a timer. A click turns a tile into a flip, the flip's end puts the face
// there, and two faces are compared by the kinds stored in m_boards[2]. A match becomes bombs, and
// the last tile to land after them completes the change. A mismatch is turned back. The sprite map
// and m_boards[2] describe the same cells, so each step must update both, and a disagreement
// between them ends in PromptReconnect.
extern int g_nReverseCopy;
extern int g_nCycloneCopy;
extern int g_nBombCopy;

namespace
{
// FindCellOf reverses this key with % and /, so col must lie below BOARD_COLS. A larger col would
// name a cell in the next row.
int SpriteKey(int col, int row)
{
    return col + BOARD_COLS * row;
}

BOOL IsNormalKind(int value)
{
    return value >= 0 && value < NORMAL_KINDS;
}

// Flip and turn-back pictures stand a little left of and above their cell.
const int FLIP_DX = -4;
const int FLIP_DY = -6;
}

// ---- Sprites ----

IWispString* CTileGameEngine::CreateTileSprite(int value)
{
    IWispString* sprite = nullptr;
    // Unknown and normal tiles share the back picture, so the player cannot tell them apart until
    // the click looks up the kind.
    if (value >= TILE_UNKNOWN && value < TILE_REVERSE)
    {
        sprite = CreateImageSprite("/a,p=%d/", m_pBackImage);
        AttachDelegate(sprite, EVENT_CLICK, &CTileGameEngine::OnTileClick);
    }
    else if (value == TILE_REVERSE || value == TILE_CYCLONE)
    {
        // The reverse tile's new kind is drawn from this seed when it is clicked.
        std::srand(GameTickCount());
        if (value == TILE_REVERSE)
        {
            sprite = CreateImageSprite("/a,p=%d,key=0xffffff/", NextCopy(m_pReverseImages, 4, g_nReverseCopy));
            AttachDelegate(sprite, EVENT_CLICK, &CTileGameEngine::OnReverseClick);
        }
        else
        {
            sprite = CreateImageSprite("/a,p=%d,key=0xffffff/", NextCopy(m_pCycloneImages, 4, g_nCycloneCopy));
            AttachDelegate(sprite, EVENT_CLICK, &CTileGameEngine::OnCycloneClick);
        }
    }
    return sprite;
}

// The face has no click handler, so an open tile takes no further pick.
IWispString* CTileGameEngine::CreateFaceSprite(int value)
{
    if (!IsNormalKind(value) || !m_pFacesImage || !m_pFactory)
        return nullptr;
    IWispString* sprite = m_pFactory->CreateString();
    // The faces lie side by side in one picture, 59 pixels apart. Kind 2 is clipped from x 118 to
    // 177, with height 58.
    if (sprite)
        sprite->SetText("/p=%d,pClip=%d|%d|%d|%d/", m_pFacesImage->GetId(), 59 * value, 0, 59 * value + 59, 58);
    return sprite;
}

// The end of the animation's loop drives the next step through OnFlipDone. A value that is not a
// normal kind gives null, which OnTileClick treats as a lost board state.
IWispString* CTileGameEngine::CreateFlipSprite(int value)
{
    if (!IsNormalKind(value))
        return nullptr;
    IWispString* sprite = CreateImageSprite("/p=%d,key=0xffffff/", m_pFlipImages[value]);
    AttachDelegate(sprite, EVENT_GIFLOOP, &CTileGameEngine::OnFlipDone);
    return sprite;
}

IWispString* CTileGameEngine::CreateTurnBackSprite(int value)
{
    if (!IsNormalKind(value))
        return nullptr;
    IWispString* sprite = CreateImageSprite("/p=%d,key=0xffffff/", m_pTurnBackImages[value]);
    AttachDelegate(sprite, EVENT_GIFLOOP, &CTileGameEngine::OnTurnBackDone);
    return sprite;
}

IWispString* CTileGameEngine::CreateBombSprite()
{
    IWispString* sprite = CreateImageSprite("/p=%d/", NextCopy(m_pBombImages, 2, g_nBombCopy));
    AttachDelegate(sprite, EVENT_GIFLOOP, &CTileGameEngine::OnBombDone);
    return sprite;
}

IWispString* CTileGameEngine::FindSprite(int col, int row) const
{
    if (col < 0 || col >= BOARD_COLS || row < 0 || row >= BOARD_ROWS)
        return nullptr;
    // The pointer starts as null because Lookup leaves it untouched when the key is missing.
    IWispString* sprite = nullptr;
    m_spriteMap.Lookup(SpriteKey(col, row), sprite);
    return sprite;
}

// Only the map entry changes. The sprite that stood there is not released, so callers release it
// first or lose the last reference to it.
void CTileGameEngine::SetSprite(int col, int row, IWispString* sprite)
{
    if (col < 0 || col >= BOARD_COLS || row < 0 || row >= BOARD_ROWS)
        return;
    m_spriteMap.SetAt(SpriteKey(col, row), sprite);
}

// Searches the whole map by pointer, since events bring only the sprite. On FALSE the cell keeps
// its old value. A sprite that was replaced in its cell is no longer found, which is how late
// events are recognised.
BOOL CTileGameEngine::FindCellOf(IWispBase* sprite, CellPos& cell) const
{
    if (!sprite)
        return FALSE;
    POSITION position = m_spriteMap.GetStartPosition();
    while (position)
    {
        int key;
        IWispString* each;
        m_spriteMap.GetNextAssoc(position, key, each);
        // Emptied cells stay in the map with a null sprite, so entries need this test.
        if (each && static_cast<IWispBase*>(each) == sprite)
        {
            cell = CellPos(key % BOARD_COLS, key / BOARD_COLS);
            return TRUE;
        }
    }
    return FALSE;
}

// The map is not touched here. The caller must also clear or overwrite the cell, or the map keeps
// a pointer to a released sprite.
void CTileGameEngine::ReleaseSprite(IWispString* sprite)
{
    if (!sprite || !m_pFactory)
        return;
    // The factory releases the sprite only when the board is absent or did not remove it as its
    // child, for example a sprite that was never placed.
    if (!m_pOwnBoard || !m_pOwnBoard->RemoveChild(sprite->GetId(), 0, 1))
        m_pFactory->ReleaseObject(sprite);
}

// Takes over the sprite: on failure it is released here and the caller must not use it again. A
// null sprite counts as failure, so results of the Create methods can be passed unchecked. The
// cell's former sprite must already be gone.
BOOL CTileGameEngine::PlaceSprite(int col, int row, IWispString* sprite, int dx, int dy)
{
    if (!sprite || !m_pOwnBoard || !m_pOwnBoard->AddChild(sprite->GetId(), CELL_SIZE * col + dx, CELL_SIZE * row + dy))
    {
        if (sprite && m_pFactory)
            m_pFactory->ReleaseObject(sprite);
        return FALSE;
    }
    SetSprite(col, row, sprite);
    return TRUE;
}

BOOL CTileGameEngine::RemoveCellSprite(int col, int row)
{
    IWispString* sprite = FindSprite(col, row);
    // A cell expected to hold a sprite but holding none means that map and board disagree, and
    // play cannot go on.
    if (!sprite)
    {
        PromptReconnect();
        return FALSE;
    }
    ReleaseSprite(sprite);
    SetSprite(col, row, nullptr);
    return TRUE;
}

// Only forgets the picks. The face sprites belong to the map and stay on the board.
void CTileGameEngine::ResetPicks()
{
    m_firstPick.SetNone();
    m_secondPick.SetNone();
    m_pFirstFace = nullptr;
    m_pSecondFace = nullptr;
}

void CTileGameEngine::ResetRoundState()
{
    m_nCombo = 0;
    m_nRevealFlips = 0;
    m_nRevealTurnBacks = 0;
    m_nClearTimer = m_nTurnBackTimer = m_nRevealTimer = 0;
    m_bRising = m_bRevealActive = m_bCyclonePending = m_bDanger = m_bOwnBoardOut = FALSE;
    m_bRisePending = FALSE;
    m_bCycloneStarted = FALSE;
    m_cycloneHits.clear();
    m_cycloneCollapse.clear();
    m_framesToDraw.clear();
    m_framedCells.clear();
    ClearBombs();
    ClearFalling();
    m_reverseCell.SetNone();
    ResetPicks();
    m_failedFirst.SetNone();
    m_failedSecond.SetNone();
    m_dwRoundStart = 0;
    m_nWinnerSeat = -1;
}

void CTileGameEngine::ClearBombs()
{
    for (const Bomb& bomb : m_bombs)
    {
        // The cell is cleared only while it still shows this bomb, so a sprite placed there since
        // then keeps its entry.
        if (FindSprite(bomb.cell.col, bomb.cell.row) == bomb.sprite)
            SetSprite(bomb.cell.col, bomb.cell.row, nullptr);
        ReleaseSprite(bomb.sprite);
    }
    m_bombs.clear();
}

// Drops the falling tiles without landing them. Their values are not written back to the board,
// whose source cells are already empty.
void CTileGameEngine::ClearFalling()
{
    for (const Falling& fall : m_falling)
    {
        fall.animation->RemoveAll(1);
        if (m_pFactory)
            m_pFactory->ReleaseObject(fall.animation);
    }
    m_falling.clear();
}

// ---- Clicks and pairs ----

BOOL CTileGameEngine::CanClick(IWispBase* sprite)
{
    CellPos cell;
    if (!FindCellOf(sprite, cell))
        return FALSE;
    ClickState state;
    state.spectator = m_pHost->IsSpectator();
    state.gameState = GAME_STATE;
    state.revealActive = m_bRevealActive;
    state.rising = m_bRising;
    state.cyclonePending = m_bCyclonePending;
    state.bothPicksSet = !m_firstPick.IsNone() && !m_secondPick.IsNone();
    state.clearTimerRunning = IsTimerRunning(TIMER_CLEAR);
    // The position on screen, not on the board, as the board's own top moves when it rises.
    state.spriteTop = GetOwnTop() + CELL_SIZE * cell.row;
    state.ownBoardOut = m_bOwnBoardOut;
    state.tilesFalling = IsTilesFalling();
    return CanClickWith(state);
}

int CTileGameEngine::OnTileClick(IWispBase* sprite, int)
{
    if (!CanClick(sprite))
        return 0;
    CellPos cell;
    FindCellOf(sprite, cell);
    // The flip is made before the tile is released, so a failure here leaves the tile in its cell.
    IWispString* flip = CreateFlipSprite(m_boards[2].GetCell(cell.col, cell.row));
    if (!flip)
    {
        PromptReconnect();
        return 0;
    }
    ReleaseSprite(static_cast<IWispString*>(sprite));
    SetSprite(cell.col, cell.row, nullptr);
    if (!PlaceSprite(cell.col, cell.row, flip, FLIP_DX, FLIP_DY))
    {
        PromptReconnect();
        return 0;
    }
    // The pick is noted only after the flip stands on the board. The else branch would overwrite
    // an existing second pick, so the check in CanClick must come first.
    if (m_firstPick.IsNone())
    {
        m_firstPick = cell;
        m_pHost->PlayGameSound(SOUND_FLIP1);
    }
    else
    {
        m_secondPick = cell;
        m_pHost->PlayGameSound(SOUND_FLIP2);
    }
    return 1;
}

// A flip that has ended gives way to the face of the tile in its cell, which
// is returned; none when the flip is no longer on the board or the face could
// not be placed (then the player was asked to reconnect).
IWispString* CTileGameEngine::TurnFlipToFace(IWispBase* flip, CellPos& cell)
{
    if (!FindCellOf(flip, cell))
        return nullptr;
    IWispString* face = CreateFaceSprite(m_boards[2].GetCell(cell.col, cell.row));
    if (!face)
    {
        PromptReconnect();
        return nullptr;
    }
    ReleaseSprite(static_cast<IWispString*>(flip));
    SetSprite(cell.col, cell.row, nullptr);
    if (!PlaceSprite(cell.col, cell.row, face, 0, 0))
    {
        PromptReconnect();
        return nullptr;
    }
    return face;
}

int CTileGameEngine::OnFlipDone(IWispBase* flip, int)
{
    if (m_pHost->IsSpectator())
        return 0;
    CellPos cell;
    IWispString* face = TurnFlipToFace(flip, cell);
    if (!face)
        return 0;
    // Outside a running round the face is still shown, but it takes no part in a pair.
    if (GAME_STATE != 1)
        return 0;
    if (m_bCyclonePending)
    {
        // Several flips may end while the cyclone is pending. The running timer or the started
        // flag keeps the later ones from starting the wait again.
        if (!m_bCycloneStarted && !IsTimerRunning(TIMER_CLEAR) && !StartTimer(TIMER_CLEAR, 500))
            PromptReconnect();
        return 0;
    }
    // Faces are stored in the order the flips end, which may differ from the click order. This
    // does no harm because ComparePair reads the picked cells, not the faces.
    if (!m_pFirstFace)
        m_pFirstFace = face;
    else
        m_pSecondFace = face;
    if (m_pFirstFace && m_pSecondFace)
        ComparePair();
    return 0;
}

// On a match the picks stay set, since ClearPair and OnBombDone still need the cells. On a
// mismatch they move to the failed pair, which frees the player to pick again during the 300 ms
// wait.
void CTileGameEngine::ComparePair()
{
    if (m_firstPick.IsNone() || m_secondPick.IsNone())
        return;
    if (m_boards[2].SameKind(m_firstPick.col, m_firstPick.row, m_secondPick.col, m_secondPick.row))
    {
        if (!IsTimerRunning(TIMER_CLEAR) && !StartTimer(TIMER_CLEAR, 200))
            PromptReconnect();
        return;
    }
    // There is room for one failed pair only. If a second mismatch comes before the first has
    // turned back, the first is turned back now, or its cells would be overwritten and stay open.
    if (IsTimerRunning(TIMER_TURNBACK))
    {
        TurnBackFailedPair();
        StopTimer(TIMER_TURNBACK);
    }
    m_failedFirst = m_firstPick;
    m_failedSecond = m_secondPick;
    ResetPicks();
    if (!StartTimer(TIMER_TURNBACK, 300))
    {
        PromptReconnect();
        return;
    }
    RunPendingRise();
}

void CTileGameEngine::ClearPair()
{
    if (m_firstPick.IsNone() || m_secondPick.IsNone())
        return;
    // The faces are looked up again by cell, so the map decides whether both tiles are still
    // there.
    m_pFirstFace = FindSprite(m_firstPick.col, m_firstPick.row);
    m_pSecondFace = FindSprite(m_secondPick.col, m_secondPick.row);
    if (!m_pFirstFace || !m_pSecondFace)
    {
        PromptReconnect();
        return;
    }
    const CellPos picks[2] = {m_firstPick, m_secondPick};
    for (const CellPos& cell : picks)
    {
        IWispString* bomb = CreateBombSprite();
        if (!bomb || !RemoveCellSprite(cell.col, cell.row) || !PlaceSprite(cell.col, cell.row, bomb, 0, 0))
        {
            // RemoveCellSprite may have prompted already; PromptReconnect ignores a repeated call.
            PromptReconnect();
            return;
        }
        m_bombs.push_back({bomb, cell});
        // The cell is empty in the board from now on, while the bomb still plays in it. The tiles
        // above wait for OnBombDone.
        m_boards[2].SetCell(cell.col, cell.row, TILE_EMPTY);
    }
    m_pFirstFace = m_pSecondFace = nullptr;

    // The score uses the combo before it is raised, so the first pair of a series is scored with 0
    // and the next with 1.
    const PairScore score = ScoreForCombo(m_nCombo);
    ShowScorePopup(m_firstPick.col, m_firstPick.row, score.popup);
    ShowScorePopup(m_secondPick.col, m_secondPick.row, score.popup);
    UpdateProgress(GetProgress() + score.points);
    m_pHost->PlayGameSound(score.sound);
    ++m_nCombo;
}

int CTileGameEngine::OnBombDone(IWispBase*, int)
{
    // The first bomb to end removes all of them. With the picks reset below, the end of the second
    // bomb cannot start another collapse.
    ClearBombs();
    // While a cyclone is pending, its bombs are cleared here but no pair collapse is started.
    if (!m_bCyclonePending && !m_firstPick.IsNone() && !m_secondPick.IsNone())
    {
        const CellPos first = m_firstPick;
        const CellPos second = m_secondPick;
        ResetPicks();
        CollapseAfterClear(first.col, first.row, second.col, second.row);
    }
    return 0;
}

void CTileGameEngine::TurnBackFailedPair()
{
    if (m_failedFirst.IsNone() || m_failedSecond.IsNone())
        return;
    const CellPos cells[2] = {m_failedFirst, m_failedSecond};
    // The failed pair is forgotten before any work, so a second call finds nothing to turn back.
    // The combo ends here, when the pair turns back, not when it is compared.
    m_failedFirst.SetNone();
    m_failedSecond.SetNone();
    m_nCombo = 0;
    for (const CellPos& cell : cells)
    {
        if (!RemoveCellSprite(cell.col, cell.row))
            return;
    }
    for (const CellPos& cell : cells)
    {
        IWispString* back = CreateTurnBackSprite(m_boards[2].GetCell(cell.col, cell.row));
        if (!back || !PlaceSprite(cell.col, cell.row, back, FLIP_DX, FLIP_DY))
        {
            PromptReconnect();
            return;
        }
    }
}

int CTileGameEngine::OnTurnBackDone(IWispBase* sprite, int)
{
    if (m_pHost->IsSpectator())
        return 0;
    CellPos cell;
    if (!FindCellOf(sprite, cell))
        return 0;
    IWispString* tile = CreateTileSprite(m_boards[2].GetCell(cell.col, cell.row));
    ReleaseSprite(static_cast<IWispString*>(sprite));
    SetSprite(cell.col, cell.row, nullptr);
    // The tile comes from the value in the board, so a normal kind is face down and clickable
    // again. A null tile fails here too.
    if (!PlaceSprite(cell.col, cell.row, tile, 0, 0))
    {
        PromptReconnect();
        return 0;
    }
    m_pHost->PlayGameSound(SOUND_TURNBACK);
    return 0;
}

// Closes a cell without the turn-back animation. Unlike RemoveCellSprite, it accepts a cell that
// has no sprite.
void CTileGameEngine::TurnBackNow(int col, int row)
{
    IWispString* old = FindSprite(col, row);
    if (old)
    {
        ReleaseSprite(old);
        SetSprite(col, row, nullptr);
    }
    IWispString* tile = CreateImageSprite("/a,p=%d/", m_pBackImage);
    AttachDelegate(tile, EVENT_CLICK, &CTileGameEngine::OnTileClick);
    if (!PlaceSprite(col, row, tile, 0, 0))
        PromptReconnect();
}

// ---- Falling tiles ----

void CTileGameEngine::CollapseAfterClear(int c1, int r1, int c2, int r2)
{
    std::vector<CellPos> cleared;
    if (!CellPos(c1, r1).IsNone())
        cleared.push_back(CellPos(c1, r1));
    if (!CellPos(c2, r2).IsNone())
        cleared.push_back(CellPos(c2, r2));
    ApplyCollapse(cleared);
}

void CTileGameEngine::ApplyCollapse(const std::vector<CellPos>& cleared)
{
    std::vector<TileDrop> drops;
    PlanCollapse(m_boards[2], cleared, drops);
    int lastGroup = 0;
    for (const TileDrop& drop : drops)
        lastGroup = drop.group > lastGroup ? drop.group : lastGroup;
    // The count that decides the in-place falls below: the last column, or
    // for a pair in one column the tiles between its two cells.
    const bool oneColumnPair = cleared.size() == 2 && cleared[0].col == cleared[1].col;
    // For a pair in rows 4 and 7 of one column, upper is 4, and the falling tiles of rows 5 and 6
    // are counted, giving 2. For rows 4 and 5 nothing lies between and the count is 0.
    const int upper = oneColumnPair ? (cleared[0].row < cleared[1].row ? cleared[0].row : cleared[1].row) : 0;
    int lastCount = 0;
    for (const TileDrop& drop : drops)
    {
        const int started = DropTile(drop.col, drop.row, drop.dy);
        if (oneColumnPair ? drop.row > upper : drop.group == lastGroup)
            lastCount += started;
    }
    // With fewer than two counted falls, tiles at the foot of column 0 fall by 0 pixels and land
    // in their own cell. With a count of 1, the bottom tile is enough; with 0, the one above it
    // follows. An empty cell starts nothing.
    if (lastCount < 2)
    {
        const int moved = DropTile(0, BOARD_ROWS - 1, 0);
        if (lastCount + moved < 2)
            DropTile(0, BOARD_ROWS - 2, 0);
    }
    // Nothing fell at all: the change is complete now, not at a landing that never comes.
    if (!IsTilesFalling())
        CompleteChange();
}

// Returns 1 when a fall has started, else 0. The value leaves the board at once and is carried in
// m_falling until OnFallDone writes it to the landing cell, so the board lacks this tile
// meanwhile.
int CTileGameEngine::DropTile(int col, int row, int dy)
{
    CTileBoard& own = m_boards[2];
    const int value = own.GetCell(col, row);
    if (value == TILE_EMPTY)
        return 0;
    if (!RemoveCellSprite(col, row))
        return 0;
    own.SetCell(col, row, TILE_EMPTY);
    IWispString* tile = CreateTileSprite(value);
    const RECT* board = m_pOwnBoard ? m_pOwnBoard->GetRect() : nullptr;
    if (!tile || !board)
    {
        if (tile)
            m_pFactory->ReleaseObject(tile);
        PromptReconnect();
        return 0;
    }
    // The animation is placed in screen coordinates, so the board's corner is added to the cell's
    // offset.
    const int x = board->left + CELL_SIZE * col;
    const int y = board->top + CELL_SIZE * row;
    IWispAnimation* fall = CreateAnimation(x, y, CELL_SIZE, CELL_SIZE);
    if (!fall)
    {
        m_pFactory->ReleaseObject(tile);
        PromptReconnect();
        return 0;
    }
    fall->AddChild(tile->GetId(), 0, 0);
    AttachDelegate(fall, EVENT_MOVEEND, &CTileGameEngine::OnFallDone);
    // The landing cell is kept with the tile: the board may rise meanwhile.
    m_falling.push_back({fall, value, CellPos(col, row + dy / CELL_SIZE)});
    // The entry is in m_falling before the move starts, so the end event can find it. A tile from
    // row 5 with dy of two cells lands in row 7.
    fall->MoveTo(x, y + dy, 2, 0);
    return 1;
}

int CTileGameEngine::OnFallDone(IWispBase* animation, int)
{
    size_t index = 0;
    while (index < m_falling.size() && static_cast<IWispBase*>(m_falling[index].animation) != animation)
        ++index;
    // An animation that is not in the list, such as one dropped by ClearFalling, has nothing to
    // land.
    if (index == m_falling.size())
        return 0;
    // This must be a copy, since erase invalidates a reference into the vector.
    const Falling fall = m_falling[index];
    m_falling.erase(m_falling.begin() + static_cast<long>(index));
    fall.animation->RemoveAll(1);
    m_pFactory->ReleaseObject(fall.animation);
    if (fall.value != TILE_EMPTY)
    {
        m_boards[2].SetCell(fall.target.col, fall.target.row, fall.value);
        // The tile inside the animation was removed with it, so the board gets a fresh sprite.
        IWispString* tile = CreateTileSprite(fall.value);
        if (!PlaceSprite(fall.target.col, fall.target.row, tile, 0, 0))
        {
            PromptReconnect();
            return 0;
        }
    }
    // Only the last landing completes the change, so the board is not sent with tiles still in the
    // air.
    if (!IsTilesFalling())
        CompleteChange();
    return 0;
}

void CTileGameEngine::CompleteChange()
{
    // This must run before the flag is cleared below, as the flag tells that the change came from
    // a cyclone.
    if (m_bCyclonePending && m_pTimeBar)
        m_pTimeBar->ResumeZoom();
    SendBoardChanges();
    m_bCyclonePending = FALSE;
    m_bCycloneStarted = FALSE;
    RunPendingRise();
}

void CTileGameEngine::ShowScorePopup(int col, int row, int value)
{
    if (col < 0 || col >= BOARD_COLS || row < 0)
        return;
    // Rows WINDOW_ROWS apart share one popup. The remainder also keeps the index in range, so row
    // needs no upper check.
    CNumberImage& popup = m_popups[col][row % WINDOW_ROWS];
    IWispAnimation* animation = popup.m_pAnimation;
    const RECT* board = m_pOwnBoard ? m_pOwnBoard->GetRect() : nullptr;
    if (!animation || !board)
        return;
    popup.SetValue(value);
    const int x = board->left + CELL_SIZE * col;
    const int y = board->top + CELL_SIZE * row;
    // The popup is set on the cell and shown without delay, then rises 10 pixels while it fades
    // out. Without the first move, a reused popup would start from its last place.
    popup.MoveTo(x, y, 0);
    animation->Fade(TRUE, 0);
    popup.MoveTo(x, y - 10, 8);
    animation->Fade(FALSE, 8);
}

int CTileGameEngine::OnScorePopupFaded(IWispBase* popup, int)
{
    for (auto& column : m_popups)
    {
        for (CNumberImage& number : column)
        {
            IWispAnimation* animation = number.m_pAnimation;
            // The popup is known only by its animation, so the search goes through the whole grid
            // and ends at the match.
            if (!animation || static_cast<IWispBase*>(animation) != popup)
                continue;
            // The end of a fade that a newer score has already restarted
            // arrives after it: the newer digits stay.
            if (!(animation->GetRunningFlags() & ANIM_RUNNING_FADE))
                animation->RemoveAll(1);
            return 0;
        }
    }
    return 0;
}
