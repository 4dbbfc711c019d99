#pragma once
#include <afxtempl.h>
#include <WispUI.h>

#include "BoardChange.h"
#include "CellPos.h"
#include "DigitDisplay.h"
#include "GameState.h"
#include "NumberImage.h"
#include "TileBoard.h"
#include "TilePlayRules.h"

#include <vector>

class CTileEngineHost;

// Board window timers.
enum BoardTimer
{
    TIMER_UNUSED = 10001,
    TIMER_KEEPALIVE = 10002,    // on the game pane's window
    TIMER_CLEAR = 10003,        // equal pair, or the cyclone after its flips
    TIMER_REVEAL_END = 10004,
    TIMER_GAMEOVER_STEP = 10005,
    TIMER_RESULTS = 10006,
    TIMER_TURNBACK = 10007,
    TIMER_CYCLONE_STEP = 10008,
    TIMER_WARN_BLINK = 10009,
    TIMER_ADDROW_HINT = 10010,
};

// Private messages of the board window.
const UINT WM_BOARD_COMMAND = WM_USER + 2;
const UINT WM_BOARD_RESERVED = WM_USER + 3;

// Sample indexes of the sound manager's table.
enum GameSound
{
    SOUND_START = 0,
    SOUND_READY = 1,
    SOUND_OVER = 2,
    SOUND_WIN = 3,
    SOUND_FLIP1 = 4,
    SOUND_FLIP2 = 5,
    SOUND_TURNBACK = 6,
    SOUND_OVERANI = 7,
    SOUND_ERASE1 = 8,
    SOUND_WARN = 13,
    SOUND_CYCLONE = 14,
    SOUND_ADDROW = 15,
    SOUND_REVERSE = 16,
    SOUND_REVERSEBACK = 17,
    SOUND_GAMEOVER = 18,
};

const int BOARD_WND_WIDTH = 770;
const int BOARD_WND_HEIGHT = 708;
const int NORMAL_KINDS = 4;

// CTileGameEngine: the game on the board window. It owns the window, the
// three boards by view (2 the own one), every graphics object of the board
// (the library keeps them until the application releases them all), the
// board's timers and the round's state. One per process, set up by the game
// pane; callbacks reach it through Instance(). UI thread only.
class CTileGameEngine : public wisp_ui::IWispDelegateTarget
{
public:
    // host supplies the application's side; it must outlive the engine.
    explicit CTileGameEngine(CTileEngineHost* host);
    virtual ~CTileGameEngine();

    static CTileGameEngine* Instance();

    // ---- Window, graphics and timers ----
    // Creates the board window on the pane and everything on it; a second
    // call (another refresh) keeps what stands.
    BOOL CreateBoardWindow(HWND gamePane);
    // Centres the window in a pane of cx x cy, higher on a small screen.
    void PlaceBoardWindow(int cx, int cy, BOOL repaint);
    void ShowPlayerNames();
    BOOL LoadResources();
    void RebuildOwnSprites();
    void PlayBackgroundMusic(int on);
    void StopBackgroundMusic();
    void KillAllTimers();
    // Program folder, a backslash and relative, in a buffer the next call
    // overwrites; null when the path does not fit in MAX_PATH.
    static const char* DataPath(const char* relative);

    LRESULT OnBoardMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    BOOL IsTimerRunning(UINT id) const;

    // ---- Tile play ----
    BOOL CanClick(wisp_ui::IWispBase* sprite);
    int OnTileClick(wisp_ui::IWispBase* sprite, int parameter);
    int OnFlipDone(wisp_ui::IWispBase* flip, int parameter);
    void ComparePair();
    void ClearPair();
    int OnBombDone(wisp_ui::IWispBase* bomb, int parameter);
    void CollapseAfterClear(int c1, int r1, int c2, int r2);
    int DropTile(int col, int row, int dy);
    int OnFallDone(wisp_ui::IWispBase* animation, int parameter);
    void TurnBackFailedPair();
    int OnTurnBackDone(wisp_ui::IWispBase* sprite, int parameter);
    void ShowScorePopup(int col, int row, int value);
    // A pop-up that has faded out lets go of its digits: hidden, they would
    // hold a string with a surface of its own each, in every one of the
    // board's pop-ups, for the rest of the session.
    int OnScorePopupFaded(wisp_ui::IWispBase* popup, int parameter);
    void TurnBackNow(int col, int row);
    wisp_ui::IWispString* FindSprite(int col, int row) const;
    void SetSprite(int col, int row, wisp_ui::IWispString* sprite);
    void ResetPicks();
    void ResetRoundState();

    wisp_ui::IWispString* CreateTileSprite(int value);
    wisp_ui::IWispString* CreateFaceSprite(int value);
    wisp_ui::IWispString* CreateFlipSprite(int value);
    wisp_ui::IWispString* CreateTurnBackSprite(int value);
    wisp_ui::IWispString* CreateBombSprite();

    // ---- Special tiles ----
    int OnReverseClick(wisp_ui::IWispBase* sprite, int parameter);
    int OnCycloneClick(wisp_ui::IWispBase* sprite, int parameter);
    void StartReveal();
    int OnRevealFlipDone(wisp_ui::IWispBase* flip, int parameter);
    void EndReveal();
    int OnRevealTurnBackDone(wisp_ui::IWispBase* sprite, int parameter);
    void StartCyclone();
    void CycloneStep();

    // ---- Board exchange ----
    void SendBoardChanges();
    void ComputeOwnWindow(int32_t out[BOARD_COLS][WINDOW_ROWS]);
    void ApplyBoardUpdate(const void* data, int length);
    void RebuildSmallBoard(int view);

    // ---- Rising rows and danger ----
    void StartTimeBar();
    void SetTimeBarImage(BOOL red);
    int OnTimeBarFull(wisp_ui::IWispBase* bar, int parameter);
    void AddRow();
    int OnBoardRiseDone(wisp_ui::IWispBase* board, int parameter);
    void UpdateProgress(int value);

    // ---- Round flow ----
    void StartRound(const void* data, int length);
    void EndRound(const void* data, int length);
    // FALSE (nothing changes) without a live round in the snapshot.
    BOOL RestoreSnapshot();
    void ReadyRestart();
    void PromptReconnect();
    void ShowReadyMark(int view, BOOL show);
    void ShowOutMark(int view, BOOL out);
    void LayoutPopups();
    // Puts each shown popup that lies below the main window back on top of
    // the window stack, without activating it.
    void KeepPopupsAbove();
    // The round's popups; a dialog that cannot be made leaves its handle null.
    void CreateStartDialog();
    void CreateAddRowDialog();
    void CreateResultDialog();
    void ShowResults(BOOL show);
    void BuildResultTexts();
    void SetResultBackground(BOOL won);
    void StartGameOverAnimation();
    void GameOverStep();

    // ---- State that the pane, the handlers and the tests read ----
    HWND GetBoardWindow() const { return m_hBoardWnd; }
    HWND GetGamePane() const { return m_hGamePane; }
    CTileBoard& GetBoard(int view) { return m_boards[view >= 0 && view < 3 ? view : 2]; }
    int GetProgress() const { return m_ownProgress.m_nValue; }
    int GetAddRowCount() const { return m_addRowCount.GetValue(); }
    int GetCountdown() const { return m_countdown.GetValue(); }
    int GetCombo() const { return m_nCombo; }
    CellPos GetFirstPick() const { return m_firstPick; }
    CellPos GetSecondPick() const { return m_secondPick; }
    BOOL IsRising() const { return m_bRising; }
    BOOL IsRevealActive() const { return m_bRevealActive; }
    BOOL IsCyclonePending() const { return m_bCyclonePending; }
    BOOL IsDanger() const { return m_bDanger; }
    BOOL IsOwnBoardOut() const { return m_bOwnBoardOut; }
    int GetFallingCount() const { return static_cast<int>(m_falling.size()); }
    wisp_ui::IWispAnimation* GetFallingAnimation(int index) const
    {
        return index >= 0 && index < GetFallingCount() ? m_falling[static_cast<size_t>(index)].animation : nullptr;
    }
    wisp_ui::IWispString* GetBombSprite(int index) const
    {
        return index >= 0 && index < GetBombCount() ? m_bombs[static_cast<size_t>(index)].sprite : nullptr;
    }
    wisp_ui::IWispAnimation* GetBackgroundAnimation() const { return m_pBackground; }
    int GetBombCount() const { return static_cast<int>(m_bombs.size()); }
    int GetSpriteCount() const;
    const std::vector<CellPos>& GetCycloneHits() const { return m_cycloneHits; }
    wisp_ui::IWispAnimation* GetOwnBoardAnimation() const { return m_pOwnBoard; }
    wisp_ui::IWispAnimation* GetTimeBar() const { return m_pTimeBar; }
    wisp_ui::IWispAnimation* GetPopupAnimation(int col, int row) const;
    int GetFixedObjectCount() const { return m_nFixedObjects; }
    BOOL IsReconnectPrompted() const { return m_bReconnectPrompted; }
    HWND GetStartDialog() const { return m_hStartDlg; }
    HWND GetAddRowDialog() const { return m_hAddRowDlg; }
    wisp_ui::IWispString* GetStartButton() const { return m_pStartButton; }
    wisp_ui::IWispString* GetAddRowButton() const { return m_pAddRowButton; }
    wisp_ui::IWispAnimation* GetProgressColumn() const { return m_pColumn; }
    wisp_ui::IWispAnimation* GetOverlay() const { return m_pOverlay; }
    wisp_ui::IWispAnimation* GetWarning() const { return m_pWarning; }
    wisp_ui::IWispAnimation* GetArrow() const { return m_pArrow; }
    wisp_ui::IWispAnimation* GetSmallBoard(int view) const { return view == 0 || view == 1 ? m_pSmallBoards[view] : nullptr; }
    int GetSmallProgress(int view) const { return view == 0 || view == 1 ? m_smallProgress[view].m_nValue : 0; }
    int GetWinnerSeat() const { return m_nWinnerSeat; }
    size_t GetFramesLeft() const { return m_framesToDraw.size(); }
    int GetOwnTop();

private:
    struct Falling
    {
        wisp_ui::IWispAnimation* animation;
        int value;
        CellPos target;
    };
    struct Bomb
    {
        wisp_ui::IWispString* sprite;
        CellPos cell;
    };

    static LRESULT CALLBACK BoardWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK RoundDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    HWND CreateRoundDialog(int templateId);
    // The popups go with the engine; the graphics objects stay the library's.
    void DestroyRoundDialogs();
    void InitRoundDialog(HWND dialog, int templateId);
    void PaintRoundDialog(HWND dialog, HDC dc);
    wisp_ui::IWispWndEffect* AttachDialogLook(HWND dialog, const char* background, BOOL drag);
    wisp_ui::IWispString* CreateButtonSprite(const char* relative, int (CTileGameEngine::*handler)(wisp_ui::IWispBase*, int));
    int OnStartButton(wisp_ui::IWispBase* sprite, int parameter);
    int OnAddRowButton(wisp_ui::IWispBase* sprite, int parameter);
    int OnContinueButton(wisp_ui::IWispBase* sprite, int parameter);
    int OnExitButton(wisp_ui::IWispBase* sprite, int parameter);
    BOOL CanReportDanger() const;

    wisp_ui::IWispUI* Factory() const { return m_pFactory; }
    wisp_ui::IWispImage* LoadImage(const char* relative);
    wisp_ui::IWispImage* LoadGif(const char* relative, int frameDelay);
    wisp_ui::IWispAnimation* CreateAnimation(int x, int y, int width, int height);
    wisp_ui::IWispAnimation* CreateImageAnimation(wisp_ui::IWispImage* image, int x, int y, int width, int height);
    wisp_ui::IWispString* CreateImageSprite(LPCSTR format, wisp_ui::IWispImage* image);
    wisp_ui::IWispImage* NextCopy(wisp_ui::IWispImage* const* copies, int count, int& counter);
    void ReleaseSprite(wisp_ui::IWispString* sprite);
    // Puts sprite on the own board at pixel offset (x, y) and into the sprite map.
    BOOL PlaceSprite(int col, int row, wisp_ui::IWispString* sprite, int dx, int dy);
    // Replaces the sprite of a cell; FALSE (after PromptReconnect) when the cell has none.
    BOOL RemoveCellSprite(int col, int row);
    BOOL FindCellOf(wisp_ui::IWispBase* sprite, CellPos& cell) const;
    wisp_ui::IWispString* TurnFlipToFace(wisp_ui::IWispBase* flip, CellPos& cell);
    BOOL StartTimer(UINT id, UINT milliseconds);
    void StopTimer(UINT id);
    void AttachDelegate(wisp_ui::IWispBase* object, int event, int (CTileGameEngine::*handler)(wisp_ui::IWispBase*, int));
    void ApplyCollapse(const std::vector<CellPos>& cleared);
    void CompleteChange();
    BOOL CanRise() const;
    void Rise();
    void RunPendingRise();
    void RestartTimeBar();
    void ClearBombs();
    void ClearFalling();
    void RunDangerTest(BOOL wasDanger, const CellPos& top);
    void OnWarningBlink();
    void OnHintTimer();
    BOOL IsTilesFalling() const { return !m_falling.empty(); }

    CTileEngineHost* m_pHost;
    wisp_ui::IWispUI* m_pFactory = nullptr;

    HWND m_hBoardWnd = nullptr;
    HWND m_hGamePane = nullptr;

    CellPos m_firstPick;
    CellPos m_secondPick;
    wisp_ui::IWispString* m_pFirstFace = nullptr;
    wisp_ui::IWispString* m_pSecondFace = nullptr;
    CellPos m_failedFirst;
    CellPos m_failedSecond;
    int m_nCombo = 0;

    CTileBoard m_boards[3];

    // Images of the data folder.
    wisp_ui::IWispImage* m_pFrameImage = nullptr;
    wisp_ui::IWispImage* m_pBackImage = nullptr;
    wisp_ui::IWispImage* m_pSmallBackImage = nullptr;
    wisp_ui::IWispImage* m_pFacesImage = nullptr;
    wisp_ui::IWispImage* m_pReverseImages[4] = {};
    wisp_ui::IWispImage* m_pCycloneImages[4] = {};
    wisp_ui::IWispImage* m_pOverImages[2] = {};
    wisp_ui::IWispImage* m_pBombImages[2] = {};
    wisp_ui::IWispImage* m_pFlipImages[NORMAL_KINDS] = {};
    wisp_ui::IWispImage* m_pTurnBackImages[NORMAL_KINDS] = {};
    wisp_ui::IWispImage* m_pBackgroundImage = nullptr;
    wisp_ui::IWispImage* m_pProgressImage = nullptr;
    wisp_ui::IWispImage* m_pRedProgressImage = nullptr;
    wisp_ui::IWispImage* m_pColumnImage = nullptr;
    wisp_ui::IWispImage* m_pScoreImage = nullptr;
    wisp_ui::IWispImage* m_pSmallScoreImage = nullptr;
    wisp_ui::IWispImage* m_pPlusImage = nullptr;
    wisp_ui::IWispImage* m_pNumImage = nullptr;
    wisp_ui::IWispImage* m_pNum2Image = nullptr;
    wisp_ui::IWispImage* m_pOverFrameImage = nullptr;
    wisp_ui::IWispImage* m_pReadyImage = nullptr;
    wisp_ui::IWispImage* m_pSmallReadyImage = nullptr;
    wisp_ui::IWispImage* m_pGameOverImage = nullptr;
    wisp_ui::IWispImage* m_pSmallGameOverImage = nullptr;
    wisp_ui::IWispImage* m_pWarnImage = nullptr;
    wisp_ui::IWispImage* m_pArrowImage = nullptr;

    // Animations on the board window.
    wisp_ui::IWispAnimation* m_pFrame = nullptr;
    wisp_ui::IWispAnimation* m_pOwnBoard = nullptr;
    wisp_ui::IWispAnimation* m_pBackground = nullptr;
    wisp_ui::IWispAnimation* m_pColumn = nullptr;
    wisp_ui::IWispAnimation* m_pTimeBar = nullptr;
    wisp_ui::IWispAnimation* m_pSmallBoards[2] = {};
    wisp_ui::IWispAnimation* m_pOverlay = nullptr;
    wisp_ui::IWispAnimation* m_pReadyMark = nullptr;
    wisp_ui::IWispAnimation* m_pSmallReadyMarks[2] = {};
    wisp_ui::IWispAnimation* m_pOutMark = nullptr;
    wisp_ui::IWispAnimation* m_pSmallOutMarks[2] = {};
    wisp_ui::IWispAnimation* m_pWarning = nullptr;
    wisp_ui::IWispAnimation* m_pArrow = nullptr;
    std::vector<wisp_ui::IWispString*> m_nameSprites;

    CMap<int, int, wisp_ui::IWispString*, wisp_ui::IWispString*> m_spriteMap;
    std::vector<Falling> m_falling;
    CMap<int, int, wisp_ui::IWispString*, wisp_ui::IWispString*> m_smallSpriteMaps[2];
    std::vector<Bomb> m_bombs;

    UINT_PTR m_nClearTimer = 0;
    UINT_PTR m_nTurnBackTimer = 0;
    UINT_PTR m_nRevealTimer = 0;
    DWORD m_dwRunningTimers = 0;    // bit (id - 10001) of each board timer started and not yet stopped

    CNumberImage m_ownProgress;
    CNumberImage m_smallProgress[2];
    CNumberImage m_popups[BOARD_COLS][WINDOW_ROWS];
    CDigitDisplay m_addRowCount;
    CDigitDisplay m_countdown;

    BOOL m_bRising = FALSE;
    BOOL m_bRevealActive = FALSE;
    BOOL m_bCyclonePending = FALSE;
    BOOL m_bDanger = FALSE;
    BOOL m_bOwnBoardOut = FALSE;
    BOOL m_bRisePending = FALSE;        // a full bar came while tiles fell or a pair was pending
    BOOL m_bCycloneStarted = FALSE;     // the destruction began: a late flip does not start it again

    CellPos m_reverseCell;
    int m_nRevealFlips = 0;
    int m_nRevealTurnBacks = 0;         // turn-backs started by the reveal's end, to wait for

    std::vector<CellPos> m_cycloneHits;
    std::vector<CellPos> m_cycloneCollapse;

    std::vector<CellPos> m_framesToDraw;
    std::vector<CellPos> m_framedCells;

    DWORD m_dwRoundStart = 0;
    int m_nWinnerSeat = -1;
    int m_nResultBackground = 0;

    int m_nDelay1 = 35;
    int m_nDelay2 = 40;
    int m_nFixedObjects = 0;            // objects made once with the window
    BOOL m_bReconnectPrompted = FALSE;

    // The start and add-row popups; their buttons are made once per process.
    HWND m_hStartDlg = nullptr;
    HWND m_hAddRowDlg = nullptr;
    wisp_ui::IWispWndEffect* m_pStartEffect = nullptr;
    wisp_ui::IWispWndEffect* m_pAddRowEffect = nullptr;
    wisp_ui::IWispString* m_pStartButton = nullptr;
    wisp_ui::IWispString* m_pAddRowButton = nullptr;
    int m_nCreatingDialog = 0;          // template of the dialog being created
    BOOL m_bWindowCreated = FALSE;
    WNDPROC m_pfnOldProc = nullptr;
};
