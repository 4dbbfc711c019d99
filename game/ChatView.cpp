/*
 * Gives the framework's chat pane this game's form and face icon, and writes the lines about a
 * round. The start line goes through the pane's window message, the results through the
 * application's AppendChatText, one call for each line.
 */
#include "ChatView.h"

#include "FrameworkMessages.h"
#include "GameApp.h"
#include "GameResource.h"

IMPLEMENT_DYNCREATE(CChatView, CGameChatView)

namespace
{
const int RESULT_NAME_COLOR = 255;
}

CChatView::CChatView() : CGameChatView(IDD_CHAT_FORM, IDC_CHAT_OUTPUT)
{
}

void CChatView::OnInitialUpdate()
{
    CGameChatView::OnInitialUpdate();
    SetFaceButtonIcon(IDI_FACE_BUTTON);
}

void CChatView::ShowRoundStart(const GameStartData& data)
{
    CString line;
    line.Format("【第%d局】基础分:%d分\r\n", static_cast<int>(data.round), static_cast<int>(data.baseScore));
    // SendMessage returns only after the message is handled, so the local string outlives the
    // pointer passed.
    SendMessage(WM_CHAT_APPEND, reinterpret_cast<WPARAM>(static_cast<LPCSTR>(line)), 0);
}

void CChatView::ShowGameResult(const GameEndData& data)
{
    CGameApp* app = GetGameApp();
    if (!app)
        return;
    app->AppendChatText("\r\n---游戏结果---\r\n");
    for (int seat = 0; seat < GAME_SEATS; ++seat)
    {
        CString line;
        // The seat number picks both the name and the result record, so the records must be in
        // seat order.
        line.Format("[<c=%d>%s</c>]得%d分\r\n", RESULT_NAME_COLOR, static_cast<LPCSTR>(app->GetSeatUserName(seat)),
                    static_cast<int>(data.results[seat].points));
        app->AppendChatText(line);
    }
    app->AppendChatText("---------------\r\n\r\n");
}
