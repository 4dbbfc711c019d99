// The round's three popups (start, add row, result) drawn by window effects
// of the graphics library, and the end of a round up to its results.
#include "TileGameEngine.h"

#include <WispWndEffect.h>

#include "ResultPanel.h"
#include "RoundRules.h"
#include "TileEngineHost.h"

#include <string>

using namespace wisp_ui;

namespace
{
// Each id names a dialog template in the executable's resources and is also what InitRoundDialog
// branches on, through m_nCreatingDialog. A new popup needs a template, an id here and a branch
// there.
const int IDD_RESULT_DIALOG = 271;
const int IDD_ADD_ROW_DIALOG = 272;
const int IDD_START_DIALOG = 273;

const int SMALL_SCREEN_HEIGHT = 600;
const int SMALL_SCREEN_LIFT = 30;

// Positions inside the dialog's client area, handed to Draw by PaintRoundDialog.
const POINT START_BUTTON_AT = {78, 124};
const POINT ADD_ROW_BUTTON_AT = {0, 0};

BOOL IsSmallScreen()
{
    return GetSystemMetrics(SM_CYSCREEN) <= SMALL_SCREEN_HEIGHT;
}

// The name lives in one static string that the next call overwrites, so a caller has to use or
// copy it before asking for another seat. A seat without a view from 0 to 2, or a null context,
// gives an empty name.
const char* SeatUserName(int seat, void* context)
{
    static std::string s_name;
    CTileEngineHost* host = static_cast<CTileEngineHost*>(context);
    const int view = host ? host->SeatToViewIndex(seat) : -1;
    s_name = view >= 0 && view <= 2 ? host->GetViewUserName(view) : std::string();
    return s_name.c_str();
}
}

// ---- Creation and placement ----

HWND CTileGameEngine::CreateRoundDialog(int templateId)
{
    // WM_INITDIALOG arrives before CreateDialogParamA returns, and RoundDialogProc passes this
    // member on to InitRoundDialog. Set after the call, it would come too late and no branch would
    // match.
    m_nCreatingDialog = templateId;
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId), m_pHost->GetMainWindow(),
                                     &CTileGameEngine::RoundDialogProc, reinterpret_cast<LPARAM>(this));
    m_nCreatingDialog = 0;
    return dialog;
}

void CTileGameEngine::DestroyRoundDialogs()
{
    for (HWND* dialog : {&m_hStartDlg, &m_hAddRowDlg})
    {
        // The handle can outlive its window, for instance when the owning main window was
        // destroyed first, hence the IsWindow test.
        if (*dialog && IsWindow(*dialog))
            DestroyWindow(*dialog);
        *dialog = nullptr;
    }
    // InitRoundDialog makes a button only when its pointer is null, so clearing these lets a later
    // dialog get new ones.
    m_pStartEffect = m_pAddRowEffect = nullptr;
    m_pStartButton = m_pAddRowButton = nullptr;
    CResultPanel& panel = CResultPanel::Instance();
    if (panel.m_hDialog && IsWindow(panel.m_hDialog))
        DestroyWindow(panel.m_hDialog);
    panel.Forget();
}

void CTileGameEngine::CreateStartDialog()
{
    if (m_hStartDlg && IsWindow(m_hStartDlg))
        return;
    // InitRoundDialog has already stored this handle during creation. The assignment matters on
    // failure, when it sets the member back to null.
    m_hStartDlg = CreateRoundDialog(IDD_START_DIALOG);
    if (!m_hStartDlg)
        return;
    RECT board = {};
    GetWindowRect(m_hBoardWnd, &board);
    // The offsets count from the board window's corner on the screen: a board at (100, 50) puts
    // the popup at (464, 359). LayoutPopups repeats these numbers, so a change here belongs there
    // too.
    MoveWindow(m_hStartDlg, board.left + 364, board.top + 309, 249, 198, FALSE);
    // Someone who watches never gets ready. None of the popups takes the
    // activation from the main window: a popup that had it would hand it
    // back when it hides, and the main window would come up over its popups
    // where the window system stacks them by activation.
    ShowWindow(m_hStartDlg, m_pHost->IsSpectator() ? SW_HIDE : SW_SHOWNOACTIVATE);
    UpdateWindow(m_hStartDlg);
    KeepPopupsAbove();
}

void CTileGameEngine::CreateAddRowDialog()
{
    if (m_hAddRowDlg && IsWindow(m_hAddRowDlg))
        return;
    m_hAddRowDlg = CreateRoundDialog(IDD_ADD_ROW_DIALOG);
    if (!m_hAddRowDlg)
        return;
    RECT board = {};
    GetWindowRect(m_hBoardWnd, &board);
    MoveWindow(m_hAddRowDlg, board.left + 248, board.top + 651 - (IsSmallScreen() ? SMALL_SCREEN_LIFT : 0), 80, 37,
               FALSE);
    ShowWindow(m_hAddRowDlg, SW_SHOWNA);
    UpdateWindow(m_hAddRowDlg);
    KeepPopupsAbove();
}

// Only creates and places the dialog. ShowResults brings it up, after the texts it paints have
// been built.
void CTileGameEngine::CreateResultDialog()
{
    CResultPanel& panel = CResultPanel::Instance();
    if (panel.m_hDialog && IsWindow(panel.m_hDialog))
        return;
    panel.m_hDialog = CreateRoundDialog(IDD_RESULT_DIALOG);
    if (!panel.m_hDialog)
        return;
    RECT board = {};
    GetWindowRect(m_hBoardWnd, &board);
    MoveWindow(panel.m_hDialog, board.left + 257, board.top + 200, 436, 324, FALSE);
}

// The popups are windows of their own, placed in screen coordinates, so they do not follow the
// board by themselves. This has to run after the board window has moved.
void CTileGameEngine::LayoutPopups()
{
    if (!m_hBoardWnd)
        return;
    RECT board = {};
    GetWindowRect(m_hBoardWnd, &board);
    if (m_hStartDlg)
        MoveWindow(m_hStartDlg, board.left + 364, board.top + 309, 249, 198, TRUE);
    if (m_hAddRowDlg)
    {
        const int top = board.top + 651 - (IsSmallScreen() ? SMALL_SCREEN_LIFT : 0);
        RECT pane = {};
        if (m_hGamePane)
            GetWindowRect(m_hGamePane, &pane);
        // The popup is hidden once its top edge would lie below the pane. With pane.bottom at 700
        // on a large screen, board.top 40 gives 691 and it shows, while board.top 60 gives 711 and
        // it hides.
        ShowWindow(m_hAddRowDlg, top <= pane.bottom ? SW_SHOWNA : SW_HIDE);
        MoveWindow(m_hAddRowDlg, board.left + 248, top, 80, 37, TRUE);
    }
    HWND result = CResultPanel::Instance().m_hDialog;
    if (result)
        MoveWindow(result, board.left + 257, board.top + 200, 438, 324, TRUE);
}

namespace
{
// GW_HWNDPREV steps to the next window higher in the stack, so meeting the owner on the way up
// means the owner covers the popup. Reaching the top without meeting it gives FALSE.
BOOL IsBelow(HWND popup, HWND owner)
{
    for (HWND above = GetWindow(popup, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV))
    {
        if (above == owner)
            return TRUE;
    }
    return FALSE;
}
}

// Where the window system stacks top-level windows by its own rules (X11
// without a window manager, under Wine, raises the main window as it takes
// the focus) the main window can come over its own popups; Windows keeps
// owned windows above their owner, so this finds nothing to do there.
void CTileGameEngine::KeepPopupsAbove()
{
    HWND main = m_pHost->GetMainWindow();
    if (!main)
        return;
    for (HWND popup : {m_hStartDlg, m_hAddRowDlg, CResultPanel::Instance().m_hDialog})
    {
        // Hidden popups are left alone. SWP_NOOWNERZORDER keeps the main window where it is, as
        // otherwise it could be moved along with its popup. When several popups are raised, the
        // last in the list ends on top, which is the result dialog.
        if (popup && IsWindowVisible(popup) && IsBelow(popup, main))
            SetWindowPos(popup, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
}

// ---- The dialogs' look ----

IWispString* CTileGameEngine::CreateButtonSprite(const char* relative, int (CTileGameEngine::*handler)(IWispBase*, int))
{
    // Null when the image or the sprite cannot be made. Callers store that null, and
    // PaintRoundDialog then leaves the start or add-row button out.
    IWispImage* image = LoadImage(relative);
    if (!image)
        return nullptr;
    IWispString* sprite = m_pFactory->CreateString();
    if (!sprite)
        return nullptr;
    const int id = image->GetId();
    sprite->SetText("/a, p=%d, ph=%d, pc=%d/", id, id, id);
    // SetText dropped any delegate: the click is registered after it.
    AttachDelegate(sprite, EVENT_CLICK, handler);
    return sprite;
}

// Gives the dialog its background picture through a new window effect, which the caller keeps. A
// null result leaves the dialog without that look but still usable as a window. Only the result
// dialog passes TRUE for drag.
IWispWndEffect* CTileGameEngine::AttachDialogLook(HWND dialog, const char* background, BOOL drag)
{
    if (!m_pFactory)
        return nullptr;
    IWispWndEffect* effect = m_pFactory->CreateWndEffect();
    if (!effect)
        return nullptr;
    effect->Attach(dialog, TRUE);
    if (IWispImage* image = m_pFactory->CreateImage())
    {
        // The path sits in a buffer shared by all DataPath calls, so it is used at once. When it
        // is null the load is skipped and the effect gets the image without a picture.
        const char* path = DataPath(background);
        if (path)
            image->LoadFile(path);
        effect->SetBackgroundImage(image, static_cast<COLORREF>(-1));
        // The effect keeps a copy.
        m_pFactory->ReleaseObject(image);
    }
    effect->DragByClient(drag);
    return effect;
}

void CTileGameEngine::InitRoundDialog(HWND dialog, int templateId)
{
    if (!m_pFactory)
        return;
    // The handles and buttons come first: the window effect paints the
    // dialog as soon as it has its background, while it is being created.
    if (templateId == IDD_START_DIALOG)
    {
        m_hStartDlg = dialog;
        // Made once and kept: if the dialog is created again, the same button is drawn in the new
        // one.
        if (!m_pStartButton)
            m_pStartButton = CreateButtonSprite("data\\start.png", &CTileGameEngine::OnStartButton);
        m_pStartEffect = AttachDialogLook(dialog, "data\\startdlg.png", FALSE);
    }
    else if (templateId == IDD_ADD_ROW_DIALOG)
    {
        m_hAddRowDlg = dialog;
        if (!m_pAddRowButton)
            m_pAddRowButton = CreateButtonSprite("data\\addrow.png", &CTileGameEngine::OnAddRowButton);
        m_pAddRowEffect = AttachDialogLook(dialog, "data\\addrowdlg.PNG", FALSE);
    }
    else if (templateId == IDD_RESULT_DIALOG)
    {
        CResultPanel& panel = CResultPanel::Instance();
        panel.m_hDialog = dialog;
        if (!panel.m_pMedalImage)
            panel.m_pMedalImage = LoadImage("data\\order.png");
        // Unlike the start and add-row buttons, these two are made anew for each result dialog, so
        // the earlier pair is released before its pointers are overwritten.
        if (panel.m_pContinue)
            m_pFactory->ReleaseObject(panel.m_pContinue);
        if (panel.m_pExit)
            m_pFactory->ReleaseObject(panel.m_pExit);
        panel.m_pContinue = CreateButtonSprite("data\\close.png", &CTileGameEngine::OnContinueButton);
        panel.m_pExit = CreateButtonSprite("data\\exit.png", &CTileGameEngine::OnExitButton);
        char background[32];
        // The buffer holds even the longest int: 18 fixed characters, 11 for the number and the
        // terminator make 30 of 32.
        wsprintfA(background, "data\\resultdlg%d.png", panel.m_nBackground);
        panel.m_pEffect = AttachDialogLook(dialog, background, TRUE);
    }
}

// The dialog is recognised by its stored handle alone. One whose handle is not stored yet paints
// nothing.
void CTileGameEngine::PaintRoundDialog(HWND dialog, HDC dc)
{
    if (dialog == m_hStartDlg)
    {
        if (m_pStartButton)
            m_pStartButton->Draw(dc, START_BUTTON_AT.x, START_BUTTON_AT.y, dialog, nullptr);
    }
    else if (dialog == m_hAddRowDlg)
    {
        if (m_pAddRowButton)
            m_pAddRowButton->Draw(dc, ADD_ROW_BUTTON_AT.x, ADD_ROW_BUTTON_AT.y, dialog, nullptr);
    }
    else if (dialog == CResultPanel::Instance().m_hDialog)
    {
        CResultPanel::Instance().Paint(dc, dialog);
    }
}

INT_PTR CALLBACK CTileGameEngine::RoundDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
    {
        CTileGameEngine* creator = reinterpret_cast<CTileGameEngine*>(lParam);
        // Some messages, such as WM_NCCALCSIZE, can come before this pointer is stored, so code
        // below has to allow for a null engine.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        if (creator)
            creator->InitRoundDialog(dialog, creator->m_nCreatingDialog);
        // No keyboard focus for a popup: focus would activate it.
        return 0;
    }
    CTileGameEngine* engine = reinterpret_cast<CTileGameEngine*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message)
    {
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even without an engine, because they mark the area as
        // painted. Without them the system would keep asking for WM_PAINT.
        HDC dc = BeginPaint(dialog, &ps);
        if (engine)
            engine->PaintRoundDialog(dialog, dc);
        EndPaint(dialog, &ps);
        return 1;
    }
    case WM_NCCALCSIZE:
        // No frame: the whole window is the picture.
        return 1;
    case WM_MOUSEACTIVATE:
        // A click on a popup's button leaves the main window active.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, MA_NOACTIVATE);
        // For a dialog procedure this value only says that the message was handled. The answer the
        // system acts on is the MA_NOACTIVATE stored in DWLP_MSGRESULT.
        return 1;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
        {
            EndDialog(dialog, LOWORD(wParam));
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

int CTileGameEngine::OnStartButton(IWispBase*, int)
{
    ReadyRestart();
    return 0;
}

int CTileGameEngine::OnAddRowButton(IWispBase*, int)
{
    // No test is needed here: AddRow itself ignores the click of a spectator, outside a running
    // game, in danger, or while a rise is not possible.
    AddRow();
    return 0;
}

int CTileGameEngine::OnContinueButton(IWispBase*, int)
{
    ReadyRestart();
    return 0;
}

int CTileGameEngine::OnExitButton(IWispBase*, int)
{
    // Sent rather than posted, so the main window handles the close before this returns. Nothing
    // of the engine is used after the call.
    if (HWND main = m_pHost->GetMainWindow())
        SendMessageA(main, WM_CLOSE, 0, 0);
    return 0;
}

// ---- Results ----

void CTileGameEngine::ShowResults(BOOL show)
{
    CResultPanel& panel = CResultPanel::Instance();
    if (show)
    {
        // Stops the results timer that led here along with the board's other timers, so no round
        // step runs behind the results.
        KillAllTimers();
        BuildResultTexts();
        if (panel.m_hDialog)
        {
            ShowWindow(panel.m_hDialog, SW_SHOWNA);
            KeepPopupsAbove();
            // The dialog may already be visible with older texts, and showing it again would not
            // repaint it. The invalidation forces that, and UpdateWindow paints at once.
            InvalidateRect(panel.m_hDialog, nullptr, TRUE);
            UpdateWindow(panel.m_hDialog);
        }
        return;
    }
    if (!panel.m_hDialog)
        return;
    // The texts last only as long as the dialog is shown; the next ShowResults(TRUE) builds them
    // again.
    panel.ReleaseTexts(m_pFactory);
    ShowWindow(panel.m_hDialog, SW_HIDE);
}

void CTileGameEngine::BuildResultTexts()
{
    // The host travels as a void pointer and SeatUserName casts it back, so exactly a
    // CTileEngineHost pointer has to be passed.
    CResultPanel::Instance().BuildTexts(m_pFactory, &SeatUserName, m_pHost);
}

void CTileGameEngine::SetResultBackground(BOOL won)
{
    CResultPanel& panel = CResultPanel::Instance();
    const int index = won ? 1 : 0;
    // The same outcome as last time keeps the effect that is already attached.
    if (panel.m_nBackground == index)
        return;
    // The background is fixed when an effect is attached, so a new picture means releasing the old
    // effect and attaching another.
    if (panel.m_pEffect && m_pFactory)
        m_pFactory->ReleaseObject(panel.m_pEffect);
    panel.m_pEffect = nullptr;
    char background[32];
    wsprintfA(background, "data\\resultdlg%d.png", index);
    if (panel.m_hDialog)
        panel.m_pEffect = AttachDialogLook(panel.m_hDialog, background, TRUE);
    // Remembered even when there is no dialog yet: InitRoundDialog builds the file name from it,
    // so a win recorded early still opens with resultdlg1.png.
    panel.m_nBackground = index;
}

// Clears the overlay, lists the cells to frame and starts the timer that drives GameOverStep. With
// five cells, frames come at about 100 to 500 ms, the final pictures at 600 and the results at
// 1600.
void CTileGameEngine::StartGameOverAnimation()
{
    if (m_pWarning)
        m_pWarning->Fade(FALSE, 0);
    if (m_pOverlay)
    {
        m_pOverlay->MoveTo(BOARD_LEFT, BAND_TOP, 0, 0);
        m_pOverlay->RemoveAll(1);
        m_pOverlay->Fade(TRUE, 0);
    }
    int32_t window[BOARD_COLS][WINDOW_ROWS];
    ComputeOwnWindow(window);
    m_framesToDraw = ListCellsToFrame(window);
    // GameOverStep empties m_framesToDraw as it goes, so this second list keeps the cells for the
    // final pictures.
    m_framedCells = m_framesToDraw;
    for (int view = 0; view < 3; ++view)
        ShowOutMark(view, FALSE);
    // With nothing to frame there would be no step to lead on to the results, so they are shown
    // directly.
    if (!m_framesToDraw.empty())
        StartTimer(TIMER_GAMEOVER_STEP, 100);
    else
        ShowResults(TRUE);
}

void CTileGameEngine::GameOverStep()
{
    if (!m_framesToDraw.empty())
    {
        const CellPos cell = m_framesToDraw.front();
        m_framesToDraw.erase(m_framesToDraw.begin());
        IWispString* frame = CreateImageSprite("/a,p=%d,key=0xffffff/", m_pOverFrameImage);
        // A sprite that the overlay did not take has no other holder, so it is released here.
        if (frame && !(m_pOverlay && m_pOverlay->AddChild(frame->GetId(), CELL_SIZE * cell.col, CELL_SIZE * cell.row)))
            m_pFactory->ReleaseObject(frame);
        m_pHost->PlayGameSound(SOUND_OVERANI);
        return;
    }
    // All frames are drawn: they are taken away and each framed cell gets a picture instead,
    // alternating by list position, so cells 0, 2 and 4 get the first image and 1 and 3 the
    // second.
    if (m_pOverlay)
        m_pOverlay->RemoveAll(1);
    for (size_t i = 0; i < m_framedCells.size(); ++i)
    {
        const CellPos& cell = m_framedCells[i];
        IWispString* over = CreateImageSprite("/a,p=%d,key=0xffffff/", m_pOverImages[i % 2]);
        if (over && !(m_pOverlay && m_pOverlay->AddChild(over->GetId(), CELL_SIZE * cell.col, CELL_SIZE * cell.row)))
            m_pFactory->ReleaseObject(over);
    }
    m_framedCells.clear();
    // The step timer has to end here, or the next tick would find both lists empty, wipe the
    // pictures and start the results timer again.
    StopTimer(TIMER_GAMEOVER_STEP);
    StartTimer(TIMER_RESULTS, 1000);
}
