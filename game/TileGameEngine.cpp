/*
 * Runs the board window: it creates the window, loads the pictures and moves the game on by
 * timers. CreateBoardWindow has to come first, since LoadResources needs both its window and its
 * UI factory. Window messages reach the engine through BoardWndProc and OnBoardMessage, and timer
 * ticks go on to OnTimer, which picks the game step. Boards 0 and 1 are the small ones and board 2
 * is the player's own; its cells are the source from which RebuildOwnSprites makes the sprites.
 * Most drawing objects may be null when loading failed, so code that uses them tests first.
 */
#include "TileGameEngine.h"

#include "GameClock.h"
#include "TileEngineHost.h"

#include <cstdio>
#include <cstring>

using namespace wisp_ui;

namespace
{
// The engine constructed last. A destructor clears it only when it still points at that engine, so
// an older engine's end does not unhook a newer one.
CTileGameEngine* g_pEngine = nullptr;

const int SMALL_SCREEN_HEIGHT = 600;
const int SMALL_SCREEN_LIFT = 20;

// Frame delays of the animated images, in milliseconds.
const int REVERSE_FRAME_DELAY = 250;
const int REVERSE_HELD_FRAME = 8;
const int REVERSE_HELD_DELAY = 1000;
const int CYCLONE_FRAME_DELAY = 150;
const int OVER_FRAME_DELAY = 150;
const int BOMB_FRAME_DELAY = 20;

BOOL IsSmallScreen()
{
    return GetSystemMetrics(SM_CYSCREEN) <= SMALL_SCREEN_HEIGHT;
}

// Maps a timer id to its bit in m_dwRunningTimers: TIMER_UNUSED gives bit 0, the id after it gives
// bit 1 (value 2). An id outside the range gives 0, so it is not recorded and IsTimerRunning
// reports it as stopped.
UINT TimerBit(UINT id)
{
    return id >= TIMER_UNUSED && id <= TIMER_ADDROW_HINT ? 1u << (id - TIMER_UNUSED) : 0;
}
}

// Which copy of the reverse, cyclone and bomb animations goes next.
int g_nReverseCopy = 0;
int g_nCycloneCopy = 0;
int g_nBombCopy = 0;

// The host is kept but not deleted by the destructor, so it has to stay alive for as long as the
// engine calls it.
CTileGameEngine::CTileGameEngine(CTileEngineHost* host) : m_pHost(host)
{
    g_pEngine = this;
    // A CMap's table size has to be set while the map is empty, so this stands before the first
    // sprite is stored.
    m_spriteMap.InitHashTable(17);
    for (CTileBoard& board : m_boards)
        board.Clear();
    ResetPicks();
    ResetRoundState();
}

CTileGameEngine::~CTileGameEngine()
{
    // The window may outlive the engine. With its user data cleared, BoardWndProc finds no engine
    // and gives later messages to the default procedure.
    if (m_hBoardWnd && IsWindow(m_hBoardWnd) && m_pfnOldProc)
        SetWindowLongPtrA(m_hBoardWnd, GWLP_USERDATA, 0);
    // Emptying the map drops the pointers; it does not delete the sprites they point to.
    m_spriteMap.RemoveAll();
    m_smallSpriteMaps[0].RemoveAll();
    m_smallSpriteMaps[1].RemoveAll();
    m_falling.clear();
    m_bombs.clear();
    DestroyRoundDialogs();
    if (g_pEngine == this)
        g_pEngine = nullptr;
}

CTileGameEngine* CTileGameEngine::Instance()
{
    return g_pEngine;
}

// ---- Window ----

BOOL CTileGameEngine::CreateBoardWindow(HWND gamePane)
{
    // A refresh after the first one finds everything in place: the window,
    // its objects and the keep-alive timer are made once.
    if (m_bWindowCreated && m_hBoardWnd && IsWindow(m_hBoardWnd))
        return TRUE;
    m_hGamePane = gamePane;
    m_pFactory = GetWispUI();
    // The window starts with no size; PlaceBoardWindow below gives it its place once the pane has
    // been measured.
    m_hBoardWnd = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, gamePane, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!m_hBoardWnd)
        return FALSE;
    // The engine pointer is stored before the window procedure is exchanged, so the first message
    // that reaches BoardWndProc already finds its engine.
    SetWindowLongPtrA(m_hBoardWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_pfnOldProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(m_hBoardWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CTileGameEngine::BoardWndProc)));
    m_bWindowCreated = TRUE;

    RECT client = {};
    GetClientRect(gamePane, &client);
    PlaceBoardWindow(client.right - client.left, client.bottom - client.top, TRUE);

    LoadResources();
    // This timer is set on the game pane, so its ticks arrive there every ten seconds and not in
    // OnBoardMessage.
    SetTimer(gamePane, TIMER_KEEPALIVE, 10000, nullptr);
    CreateResultDialog();
    CreateAddRowDialog();
    CreateStartDialog();

    ShowReadyMark(0, FALSE);
    ShowReadyMark(1, FALSE);
    ShowReadyMark(2, FALSE);
    ShowOutMark(0, FALSE);
    ShowOutMark(1, FALSE);
    ShowOutMark(2, FALSE);

    // A resumed game keeps the cells its boards hold. Otherwise the boards are reset, their
    // sprites are made anew, and all three are faded out.
    if (!m_pHost->IsResumeGame())
    {
        for (CTileBoard& board : m_boards)
            board.ResetUnknown();
        RebuildOwnSprites();
        RebuildSmallBoard(0);
        RebuildSmallBoard(1);
        if (m_pOwnBoard)
            m_pOwnBoard->Fade(FALSE, 0);
        for (IWispAnimation* small : m_pSmallBoards)
            if (small)
                small->Fade(FALSE, 0);
    }
    PlayBackgroundMusic(m_pHost->IsBgSoundOn());
    return TRUE;
}

void CTileGameEngine::PlaceBoardWindow(int cx, int cy, BOOL repaint)
{
    if (!m_hBoardWnd)
        return;
    // The board is centred. In a pane smaller than the board the result is negative, and the board
    // is cut by about the same amount on both sides.
    const int x = (cx - BOARD_WND_WIDTH) / 2;
    int y = (cy - BOARD_WND_HEIGHT) / 2;
    if (IsSmallScreen())
        y -= SMALL_SCREEN_LIFT;
    MoveWindow(m_hBoardWnd, x, y, BOARD_WND_WIDTH, BOARD_WND_HEIGHT, repaint);
}

LRESULT CALLBACK CTileGameEngine::BoardWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CTileGameEngine* engine = reinterpret_cast<CTileGameEngine*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // User data is null before CreateBoardWindow sets it and after the destructor clears it. The
    // handle comparison also turns away a window that is not this engine's current one.
    if (!engine || engine->m_hBoardWnd != window)
        return DefWindowProcA(window, message, wParam, lParam);
    return engine->OnBoardMessage(message, wParam, lParam);
}

LRESULT CTileGameEngine::OnBoardMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_PAINT:
    {
        // The board is painted where the main window came over a popup.
        KeepPopupsAbove();
        // Nothing is drawn between the two calls, but they mark the area as painted. Without them
        // Windows would go on sending WM_PAINT.
        PAINTSTRUCT ps;
        BeginPaint(m_hBoardWnd, &ps);
        if (!EndPaint(m_hBoardWnd, &ps))
            PromptReconnect();
        return 0;
    }
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_BOARD_COMMAND:
        if (wParam == 0)
            ReadyRestart();
        else if (wParam == 1)
            AddRow();
        return 0;
    case WM_BOARD_RESERVED:
        return 0;
    case WM_DESTROY:
        // The end of the board window ends the thread's message loop, and with it the program. The
        // window can therefore not be destroyed and remade during play.
        PostQuitMessage(0);
        return 0;
    default:
        // What remains goes to the default procedure and not to the button's old one, so the board
        // does not draw or click like a button.
        return DefWindowProcA(m_hBoardWnd, message, wParam, lParam);
    }
}

// ---- Timers ----

BOOL CTileGameEngine::StartTimer(UINT id, UINT milliseconds)
{
    // Setting an id that is already running replaces that timer, so its wait starts again from the
    // beginning.
    UINT_PTR result = m_hBoardWnd ? SetTimer(m_hBoardWnd, id, milliseconds, nullptr) : 0;
    // Without a window (tests of the rules) the timer is only recorded.
    if (!m_hBoardWnd)
        result = id;
    if (!result)
        return FALSE;
    // The timer is recorded only after it was really set. Three ids also keep the timer's value in
    // a member of their own, which StopTimer puts back to 0.
    m_dwRunningTimers |= TimerBit(id);
    if (id == TIMER_CLEAR)
        m_nClearTimer = result;
    else if (id == TIMER_TURNBACK)
        m_nTurnBackTimer = result;
    else if (id == TIMER_REVEAL_END)
        m_nRevealTimer = result;
    return TRUE;
}

void CTileGameEngine::StopTimer(UINT id)
{
    if (m_hBoardWnd)
        KillTimer(m_hBoardWnd, id);
    m_dwRunningTimers &= ~TimerBit(id);
    if (id == TIMER_CLEAR)
        m_nClearTimer = 0;
    else if (id == TIMER_TURNBACK)
        m_nTurnBackTimer = 0;
    else if (id == TIMER_REVEAL_END)
        m_nRevealTimer = 0;
}

BOOL CTileGameEngine::IsTimerRunning(UINT id) const
{
    return (m_dwRunningTimers & TimerBit(id)) != 0;
}

void CTileGameEngine::KillAllTimers()
{
    // The keep-alive timer lives on the game pane and goes on.
    for (UINT id = TIMER_UNUSED; id <= TIMER_ADDROW_HINT; ++id)
        if (id != TIMER_KEEPALIVE)
            StopTimer(id);
}

// Windows timers repeat. Those meant to fire once are stopped before their action, because the
// action may start the same id again and a later stop would kill the new timer. The step, blink
// and hint timers are not stopped here and repeat until StopTimer is called for them.
void CTileGameEngine::OnTimer(UINT_PTR id)
{
    switch (id)
    {
    case TIMER_CLEAR:
        StopTimer(TIMER_CLEAR);
        // One timer serves two endings: a pending cyclone takes the place of the normal clearing
        // of the pair.
        if (m_bCyclonePending)
            StartCyclone();
        else
            ClearPair();
        break;
    case TIMER_REVEAL_END:
        StopTimer(TIMER_REVEAL_END);
        EndReveal();
        break;
    case TIMER_GAMEOVER_STEP:
        GameOverStep();
        break;
    case TIMER_RESULTS:
        StopTimer(TIMER_RESULTS);
        m_pHost->PlayGameSound(m_nWinnerSeat == m_pHost->GetSeat() ? SOUND_WIN : SOUND_OVER);
        ShowResults(TRUE);
        break;
    case TIMER_TURNBACK:
        StopTimer(TIMER_TURNBACK);
        TurnBackFailedPair();
        break;
    case TIMER_CYCLONE_STEP:
        CycloneStep();
        break;
    case TIMER_WARN_BLINK:
        OnWarningBlink();
        break;
    case TIMER_ADDROW_HINT:
        OnHintTimer();
        break;
    default:
        break;
    }
}

// ---- Paths and music ----

const char* CTileGameEngine::DataPath(const char* relative)
{
    // The result points to this one static buffer and the next call overwrites it, so use or copy
    // it before asking for another path. For a program at C:\Game\play.exe, "data\bg.mp3" gives
    // C:\Game\data\bg.mp3.
    static char s_path[MAX_PATH];
    char module[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    // A module path that does not fit is reported with the full buffer size, so a length of
    // MAX_PATH means it was cut off.
    if (length == 0 || length >= MAX_PATH || !relative)
        return nullptr;
    char* slash = std::strrchr(module, '\\');
    if (slash)
        *slash = '\0';
    const int written = std::snprintf(s_path, sizeof(s_path), "%s\\%s", module, relative);
    // snprintf returns the length it needed. A value equal to the buffer size already means that
    // the end of the path was lost.
    if (written < 0 || written >= static_cast<int>(sizeof(s_path)))
        return nullptr;
    return s_path;
}

void CTileGameEngine::PlayBackgroundMusic(int on)
{
    // Off means only that nothing is started; music already playing goes on until
    // StopBackgroundMusic is called.
    if (!on)
        return;
    const char* path = DataPath("data\\bg.mp3");
    if (path)
        m_pHost->PlayMusic(0, path, TRUE, 70);
}

void CTileGameEngine::StopBackgroundMusic()
{
    m_pHost->StopMusic(0);
}

// ---- Graphics ----

IWispImage* CTileGameEngine::LoadImage(const char* relative)
{
    IWispImage* image = m_pFactory ? m_pFactory->CreateImage() : nullptr;
    if (!image)
        return nullptr;
    // The image is counted before its file is loaded, so one that stays empty is in
    // m_nFixedObjects too.
    ++m_nFixedObjects;
    // A file that does not load leaves the image empty.
    const char* path = DataPath(relative);
    if (path)
        image->LoadFile(path);
    return image;
}

IWispImage* CTileGameEngine::LoadGif(const char* relative, int frameDelay)
{
    IWispImage* image = LoadImage(relative);
    if (!image)
        return nullptr;
    const int frames = image->GetFrameCount();
    // All frames get the same delay here. Callers that want one frame to differ have to set it
    // after this call.
    for (int n = 0; n < frames; ++n)
        image->SetFrameDelay(n, frameDelay);
    return image;
}

IWispAnimation* CTileGameEngine::CreateAnimation(int x, int y, int width, int height)
{
    // The new animation is not added to m_nFixedObjects here. CreateImageAnimation does that for
    // its own, and LoadResources for those it creates directly.
    IWispAnimation* animation = m_pFactory ? m_pFactory->CreateAnimation() : nullptr;
    if (!animation)
        return nullptr;
    animation->Create(m_hBoardWnd, x, y, width, height);
    return animation;
}

IWispAnimation* CTileGameEngine::CreateImageAnimation(IWispImage* image, int x, int y, int width, int height)
{
    // A negative size stands for the image's own width or height, and a missing image then gives
    // 0.
    if (width < 0)
        width = image ? image->GetWidth() : 0;
    if (height < 0)
        height = image ? image->GetHeight() : 0;
    IWispAnimation* animation = CreateAnimation(x, y, width, height);
    if (!animation)
        return nullptr;
    ++m_nFixedObjects;
    if (image)
        animation->AddChild(image->GetId(), 0, 0);
    return animation;
}

IWispString* CTileGameEngine::CreateImageSprite(LPCSTR format, IWispImage* image)
{
    if (!image || !m_pFactory)
        return nullptr;
    IWispString* sprite = m_pFactory->CreateString();
    if (!sprite)
        return nullptr;
    // The sprite's text names the image by its id, so the format has to hold one place for a
    // number.
    sprite->SetText(format, image->GetId());
    return sprite;
}

// Hands out the copies in turn and moves the caller's counter on. With three copies and a counter
// of 2 it returns the last one and leaves 0. A counter out of range starts again at 0; count must
// be above 0 because of the remainder.
IWispImage* CTileGameEngine::NextCopy(IWispImage* const* copies, int count, int& counter)
{
    if (counter < 0 || counter >= count)
        counter = 0;
    IWispImage* image = copies[counter];
    counter = (counter + 1) % count;
    return image;
}

BOOL CTileGameEngine::LoadResources()
{
    // This tests whether a path can be formed, not whether the file exists. On FALSE none of the
    // objects below has been made.
    if (!m_pFactory || !DataPath("data\\yellow.png"))
        return FALSE;
    const std::string ini = m_pHost->GetGameIniPath();
    // Delay1 is the time of the first frame in the flip and turn-back animations, Delay2 that of
    // the other frames. Without an ini path the same defaults apply, 35 and 40 ms.
    m_nDelay1 = ini.empty() ? 35 : static_cast<int>(GetPrivateProfileIntA("GAMESET", "Delay1", 35, ini.c_str()));
    m_nDelay2 = ini.empty() ? 40 : static_cast<int>(GetPrivateProfileIntA("GAMESET", "Delay2", 40, ini.c_str()));

    m_pFrameImage = LoadImage("data\\yellow.png");
    if (IWispString* frame = CreateImageSprite("/p=%d/", m_pFrameImage))
    {
        ++m_nFixedObjects;
        m_pFrame = CreateAnimation(264, 148, frame->GetWidth(), frame->GetHeight());
        if (m_pFrame)
        {
            ++m_nFixedObjects;
            m_pFrame->AddChild(frame->GetId(), 0, 0);
        }
    }
    // The own board's animation is as tall as all BOARD_ROWS and starts at START_OFFSET. The end
    // of a move calls OnBoardRiseDone, so later steps can wait for the board to arrive.
    m_pOwnBoard = CreateAnimation(BOARD_LEFT, START_OFFSET, CELL_SIZE * BOARD_COLS, CELL_SIZE * BOARD_ROWS);
    if (m_pOwnBoard)
    {
        ++m_nFixedObjects;
        AttachDelegate(m_pOwnBoard, EVENT_MOVEEND, &CTileGameEngine::OnBoardRiseDone);
    }
    m_pBackImage = LoadImage("data\\back.png");
    m_pSmallBackImage = LoadImage("data\\sback.png");
    m_pFacesImage = LoadImage("data\\chessfg.png");
    for (IWispImage*& image : m_pReverseImages)
    {
        // Each slot loads an image object of its own from the same file; NextCopy can then hand
        // out different ones in turn. Frame 8 is held for 1000 ms, the rest for 250.
        image = LoadGif("data\\reverse.gif", REVERSE_FRAME_DELAY);
        if (image)
            image->SetFrameDelay(REVERSE_HELD_FRAME, REVERSE_HELD_DELAY);
    }
    for (IWispImage*& image : m_pCycloneImages)
        image = LoadGif("data\\cyclone.gif", CYCLONE_FRAME_DELAY);
    for (IWispImage*& image : m_pOverImages)
        image = LoadGif("data\\over.gif", OVER_FRAME_DELAY);
    for (IWispImage*& image : m_pBombImages)
        image = LoadGif("data\\bomb.gif", BOMB_FRAME_DELAY);
    for (int kind = 0; kind < NORMAL_KINDS; ++kind)
    {
        char name[64];
        std::snprintf(name, sizeof(name), "data\\chessgo%d.gif", kind);
        m_pFlipImages[kind] = LoadGif(name, m_nDelay2);
        // LoadGif has just given every frame Delay2, so the first frame's own delay must be set
        // afterwards or it would be overwritten.
        if (m_pFlipImages[kind])
            m_pFlipImages[kind]->SetFrameDelay(0, m_nDelay1);
        std::snprintf(name, sizeof(name), "data\\chessreturn%d.gif", kind);
        m_pTurnBackImages[kind] = LoadGif(name, m_nDelay2);
        if (m_pTurnBackImages[kind])
            m_pTurnBackImages[kind]->SetFrameDelay(0, m_nDelay1);
    }
    m_pBackgroundImage = LoadImage("data\\bg.png");
    m_pBackground = CreateImageAnimation(m_pBackgroundImage, 0, 0, BOARD_WND_WIDTH, BOARD_WND_HEIGHT);
    m_pProgressImage = LoadImage("data\\progress.png");
    m_pRedProgressImage = LoadImage("data\\redpro.png");
    m_pColumnImage = LoadImage("data\\hpro.png");
    m_pColumn = CreateAnimation(720, 239, 16, 336);
    if (m_pColumn)
        ++m_nFixedObjects;

    m_pScoreImage = LoadImage("data\\score.png");
    m_ownProgress.Create(m_hBoardWnd, m_pScoreImage, 0);
    m_ownProgress.MoveTo(480, 105, 0);
    m_ownProgress.SetValue(0);
    m_pSmallScoreImage = LoadImage("data\\smallscore.png");
    const POINT smallScores[2] = {{92, 114}, {92, 464}};
    for (int view = 0; view < 2; ++view)
    {
        m_smallProgress[view].Create(m_hBoardWnd, m_pSmallScoreImage, 0);
        m_smallProgress[view].MoveTo(smallScores[view].x, smallScores[view].y, 0);
        m_smallProgress[view].SetValue(0);
    }
    m_pPlusImage = LoadImage("data\\plus.png");
    for (int c = 0; c < BOARD_COLS; ++c)
    {
        for (int w = 0; w < WINDOW_ROWS; ++w)
        {
            // There is one popup for each column and each visible row, not for each board row.
            // GetPopupAnimation folds board rows onto them.
            m_popups[c][w].Create(m_hBoardWnd, m_pPlusImage, 1);
            if (m_popups[c][w].m_pAnimation)
            {
                m_popups[c][w].m_pAnimation->Fade(FALSE, 0);
                AttachDelegate(m_popups[c][w].m_pAnimation, EVENT_FADEEND, &CTileGameEngine::OnScorePopupFaded);
            }
        }
    }
    m_pNumImage = LoadImage("data\\num.png");
    m_addRowCount.Create(m_hBoardWnd, m_pNumImage, 2);
    m_addRowCount.SetPosition(740, 657);
    m_addRowCount.SetValue(0);
    m_pNum2Image = LoadImage("data\\num2.png");
    m_countdown.Create(m_hBoardWnd, m_pNum2Image, 2);
    m_countdown.SetPosition(739, 166);
    m_countdown.SetValue(100);
    // Each number display is one animation plus its digit strings.
    m_nFixedObjects += 1 + 2 + BOARD_COLS * WINDOW_ROWS + 2;

    const int smallTops[2] = {143, 495};
    for (int view = 0; view < 2; ++view)
    {
        m_pSmallBoards[view] = CreateAnimation(0, 0, SMALL_CELL_SIZE * BOARD_COLS, SMALL_CELL_SIZE * WINDOW_ROWS);
        if (m_pSmallBoards[view])
        {
            ++m_nFixedObjects;
            m_pSmallBoards[view]->MoveTo(41, smallTops[view], 0, 0);
        }
    }
    // The overlay shares the own board's left edge but spans only WINDOW_ROWS, so it covers the
    // visible band and not the whole board.
    m_pOverlay = CreateAnimation(BOARD_LEFT, BAND_TOP, CELL_SIZE * BOARD_COLS, CELL_SIZE * WINDOW_ROWS);
    if (m_pOverlay)
        ++m_nFixedObjects;
    m_pOverFrameImage = LoadImage("data\\overframe.png");
    m_pReadyImage = LoadImage("data\\ready.png");
    m_pReadyMark = CreateImageAnimation(m_pReadyImage, 416, 289, -1, -1);
    m_pSmallReadyImage = LoadImage("data\\sready.png");
    m_pSmallReadyMarks[0] = CreateImageAnimation(m_pSmallReadyImage, 67, 185, 88, 49);
    m_pSmallReadyMarks[1] = CreateImageAnimation(m_pSmallReadyImage, 67, 532, 88, 49);
    m_pGameOverImage = LoadImage("data\\gameover.png");
    m_pOutMark = CreateImageAnimation(m_pGameOverImage, 354, 260, 249, 199);
    m_pSmallGameOverImage = LoadImage("data\\sgameover.png");
    m_pSmallOutMarks[0] = CreateImageAnimation(m_pSmallGameOverImage, 47, 176, 135, 64);
    m_pSmallOutMarks[1] = CreateImageAnimation(m_pSmallGameOverImage, 47, 530, 135, 64);
    m_pWarnImage = LoadImage("data\\warn.png");
    m_pWarning = CreateImageAnimation(m_pWarnImage, 239, 27, -1, -1);
    if (m_pWarning)
        m_pWarning->Fade(FALSE, 0);
    m_pArrowImage = LoadImage("data\\arrow.png");
    m_pArrow = CreateImageAnimation(m_pArrowImage, 0, 0, -1, -1);
    if (m_pArrow)
        m_pArrow->Fade(FALSE, 0);
    return TRUE;
}

void CTileGameEngine::AttachDelegate(IWispBase* object, int event,
                                     int (CTileGameEngine::*handler)(IWispBase*, int))
{
    // The delegate is bound to this engine object, so the events call back into it and need it
    // alive.
    WispSetDelegate(object, event, 0, this, handler);
}

void CTileGameEngine::ShowPlayerNames()
{
    // Names are children of the background animation. Without the background image there is no
    // child yet and nothing is shown.
    if (!m_pBackground || !m_pFactory || m_pBackground->GetChildCount() <= 0)
        return;
    // A refresh replaces the names of the one before.
    for (IWispString* sprite : m_nameSprites)
        m_pBackground->RemoveChild(sprite->GetId(), 0, 1);
    m_nameSprites.clear();
    struct NamePlace
    {
        int view;
        int nameX, nameY, levelX, levelY;
        LPCSTR format;
    };
    const NamePlace places[3] = {
        {0, 75, 58, 75, 73, "/c=%x/%s"},
        {1, 75, 408, 75, 423, "/c=%x/%s"},
        {2, 330, 80, 330, 105, "/c=%x,font,font_height=14/%s"},
    };
    for (const NamePlace& place : places)
    {
        const std::string texts[2] = {m_pHost->GetViewUserName(place.view), m_pHost->GetViewLevelText(place.view)};
        const POINT at[2] = {{place.nameX, place.nameY}, {place.levelX, place.levelY}};
        for (int i = 0; i < 2; ++i)
        {
            IWispString* sprite = m_pFactory->CreateString();
            if (!sprite)
                continue;
            // Names come from other players: a slash would end the text early.
            sprite->SetText(place.format, 0, m_pFactory->FormatText(texts[i].c_str(), 1, nullptr));
            // Only a sprite the background accepted enters the list, because the next refresh
            // removes every listed sprite from the background. One that was refused is released
            // here.
            if (m_pBackground->AddChild(sprite->GetId(), at[i].x, at[i].y))
                m_nameSprites.push_back(sprite);
            else
                m_pFactory->ReleaseObject(sprite);
        }
    }
}

void CTileGameEngine::RebuildOwnSprites()
{
    if (m_pOwnBoard)
        m_pOwnBoard->RemoveAll(1);
    // The map goes together with the sprites just removed from the board; otherwise it would still
    // lead to the old ones.
    m_spriteMap.RemoveAll();
    const CTileBoard& own = m_boards[2];
    for (int c = 0; c < BOARD_COLS; ++c)
    {
        for (int r = 0; r < BOARD_ROWS; ++r)
        {
            const int value = own.GetCell(c, r);
            if (value == TILE_EMPTY)
                continue;
            IWispString* sprite = CreateTileSprite(value);
            // The first sprite that cannot be made or placed ends the rebuild. The board is then
            // only partly drawn and the timers are left as they are.
            if (!sprite || !PlaceSprite(c, r, sprite, 0, 0))
            {
                PromptReconnect();
                return;
            }
        }
    }
    // Timers set before the rebuild would act on sprites that are gone. Any timer needed
    // afterwards has to be started after this call.
    KillAllTimers();
}

int CTileGameEngine::GetSpriteCount() const
{
    int count = 0;
    POSITION position = m_spriteMap.GetStartPosition();
    while (position)
    {
        int key;
        IWispString* sprite;
        m_spriteMap.GetNextAssoc(position, key, sprite);
        // An entry can hold a null pointer, so the number of map entries could be higher than the
        // number of sprites.
        if (sprite)
            ++count;
    }
    return count;
}

IWispAnimation* CTileGameEngine::GetPopupAnimation(int col, int row) const
{
    // A negative row is refused because its remainder would be negative and fall outside the
    // array. Rows that lie WINDOW_ROWS apart share one popup.
    if (col < 0 || col >= BOARD_COLS || row < 0)
        return nullptr;
    return m_popups[col][row % WINDOW_ROWS].m_pAnimation;
}

int CTileGameEngine::GetOwnTop()
{
    const RECT* rect = m_pOwnBoard ? m_pOwnBoard->GetRect() : nullptr;
    // Without an animation or its rectangle the answer is START_OFFSET, the top at which
    // LoadResources creates the board.
    return rect ? rect->top : START_OFFSET;
}
