/*
 * Turns notification codes into calls on a targets object. Dispatch picks a method by code; the
 * method has its payload read into a typed value, logs and drops it on a fault, and otherwise acts
 * through Targets(). Notices that set a mark carry a seat, which the app maps to a screen view
 * first. A resync has no payload to read, and unknown codes go to the base class.
 */
#include "TileGameHandler.h"

#include "GameMessages.h"
#include "NepLog.h"
#include "TileGameApp.h"
#include "TileGameTargets.h"

#include <cstdio>
#include <string>

namespace
{
// The arguments of Format must follow this order: colour number, then name.
const char READY_LINE[] = "[<c=%d>%s</c>]准备好了\r\n";
const int READY_NAME_COLOUR = 255;
const char LEFT_TEXT[] = "%s 已经离开，游戏结束。";
const int LEFT_MESSAGE_SECONDS = 10;
const size_t LEFT_TEXT_SIZE = 512;

void LogDropped(int code, NoticeFault fault, int length)
{
    NepLog("game notice %d of %d bytes dropped: %s", code, length, NoticeFaultText(fault));
}

// A view of the screen for a seat, or -1 when there is none (no main frame
// yet, or a seat the mapping refuses).
int ViewOfSeat(int seat)
{
    CTileGameApp* app = GetTileGameApp();
    return app ? app->SeatToViewIndex(seat) : -1;
}
}

// The handler's own targets exist from the start, so Targets() has something to return before
// SetTargets is ever called.
CTileGameHandler::CTileGameHandler() : m_pOwnTargets(new CTileGameTargets), m_pTargets(nullptr)
{
}

CTileGameHandler::~CTileGameHandler()
{
    // Only the handler's own targets are deleted; those set from outside belong to the caller.
    delete m_pOwnTargets;
}

void CTileGameHandler::SetTargets(ITileGameTargets* targets)
{
    m_pTargets = targets;
}

// Chosen anew on each call, so SetTargets takes effect at once and a null brings the handler's own
// targets back.
ITileGameTargets& CTileGameHandler::Targets()
{
    return m_pTargets ? *m_pTargets : *m_pOwnTargets;
}

// The codes listed here do not reach the base dispatcher. A method that also wants the framework's
// handling has to call the base method itself, as OnPlayerLeft does.
void CTileGameHandler::Dispatch(int code, const void* data, int length)
{
    switch (code)
    {
    case GM_READY:
        OnReady(data, length);
        break;
    case GM_PLAYER_LEFT:
        OnPlayerLeft(data, length);
        break;
    case GM_PLAYER_SCORES:
        OnPlayerScores(data, length);
        break;
    case GM_GAME_START:
        OnGameStart(data, length);
        break;
    case GM_GAME_END:
        OnGameEnd(data, length);
        break;
    case GM_BOARD_UPDATE:
        OnBoardUpdate(data, length);
        break;
    case GM_PLAYER_OUT:
        OnPlayerOut(data, length);
        break;
    case GM_RESYNC:
        OnResync();
        break;
    default:
        CGameNotifyHandler::Dispatch(code, data, length);
        break;
    }
}

void CTileGameHandler::OnPlayerScores(const void* data, int length)
{
    CGameNotifyHandler::OnPlayerScores(data, length);
}

void CTileGameHandler::OnReady(const void* data, int length)
{
    int seat = -1;
    NoticeFault fault = ReadNoticeSeat(data, length, &seat);
    if (fault != NOTICE_OK)
    {
        LogDropped(GM_READY, fault, length);
        return;
    }
    CTileGameApp* app = GetTileGameApp();
    CString line;
    // The name goes into a line of chat tags, so it passes through ChatPlainText first. Without an
    // app the line still appears, with an empty name.
    std::string name = ChatPlainText(app ? static_cast<LPCSTR>(app->GetSeatUserName(seat)) : "");
    line.Format(READY_LINE, READY_NAME_COLOUR, name.c_str());
    Targets().AppendChatText(line);
    int view = ViewOfSeat(seat);
    // A seat without a view loses only the mark; the chat line is already written.
    if (view >= 0)
        Targets().ShowReadyMark(view, TRUE);
}

void CTileGameHandler::OnGameStart(const void* data, int length)
{
    GameStartData start;
    NoticeFault fault = ReadGameStart(data, length, &start);
    if (fault != NOTICE_OK)
    {
        LogDropped(GM_GAME_START, fault, length);
        return;
    }
    // Only the chat line depends on the pane; the round starts on the board either way.
    if (Targets().HasGameChatView())
        Targets().ShowRoundLine(start.round, start.baseScore);
    Targets().StartRound(start);
}

void CTileGameHandler::OnGameEnd(const void* data, int length)
{
    GameEndData end;
    NoticeFault fault = ReadGameEnd(data, length, &end);
    if (fault != NOTICE_OK)
    {
        LogDropped(GM_GAME_END, fault, length);
        return;
    }
    // The window is maximized before the results are filled in: player list, then board, then
    // chat.
    Targets().ShowMainWindow(SW_SHOWMAXIMIZED);
    Targets().ApplyGameResult(end);
    Targets().EndRound(end);
    Targets().ShowResultBlock(end);
}

void CTileGameHandler::OnBoardUpdate(const void* data, int length)
{
    BoardUpdate update;
    NoticeFault fault = ReadBoardUpdate(data, length, &update);
    if (fault != NOTICE_OK)
    {
        LogDropped(GM_BOARD_UPDATE, fault, length);
        return;
    }
    Targets().ApplyBoardUpdate(update);
}

void CTileGameHandler::OnPlayerOut(const void* data, int length)
{
    int seat = -1;
    NoticeFault fault = ReadNoticeSeat(data, length, &seat);
    if (fault != NOTICE_OK)
    {
        LogDropped(GM_PLAYER_OUT, fault, length);
        return;
    }
    int view = ViewOfSeat(seat);
    if (view >= 0)
        Targets().ShowOutMark(view, TRUE);
}

void CTileGameHandler::OnResync()
{
    // A resync is answered with the reconnect prompt; nothing is repaired in place.
    Targets().PromptReconnect();
}

void CTileGameHandler::OnPlayerLeft(const void* data, int length)
{
    PlayerLeftData left;
    NoticeFault fault = ReadPlayerLeft(data, length, &left);
    if (fault != NOTICE_OK)
    {
        LogDropped(GM_PLAYER_LEFT, fault, length);
        return;
    }
    // The base class gets the raw payload, so it is called only after the layout check has passed.
    CGameNotifyHandler::OnPlayerLeft(data, length);
    Targets().BringMainWindowToFront();

    CTileGameApp* app = GetTileGameApp();
    CString name = app ? app->GetSeatDisplayName(left.seat) : CString();
    // Stays empty when the player's own seat leaves unforced, and then no message is shown.
    char text[LEFT_TEXT_SIZE] = "";
    // A forced leave is tested first, so its text with the silver and score changes appears even
    // for the player's own seat.
    if (left.forced)
        FormatForcedLeaveText(text, sizeof(text), name, left.silverChange, left.scoreChange);
    else if (!app || left.seat != app->GetSeat())
        std::snprintf(text, sizeof(text), LEFT_TEXT, static_cast<LPCSTR>(name));
    if (text[0])
        Targets().ShowMessage(text, LEFT_MESSAGE_SECONDS);
    // Runs for every valid notice, with or without a message: a leave ends the game for this
    // window.
    Targets().PostCloseToMainWindow();
}
