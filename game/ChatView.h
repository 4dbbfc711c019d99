#pragma once
#include "GameChatView.h"
#include "GameMessages.h"

// CChatView: the framework's chat pane with the game's form and face button,
// and the game's lines: the start of a round and the block of its results.
class CChatView : public CGameChatView
{
    DECLARE_DYNCREATE(CChatView)

public:
    CChatView();

    void OnInitialUpdate() override;
    // "【第n局】基础分:m分", through the pane's own append message.
    void ShowRoundStart(const GameStartData& data);
    // The result block: a heading, one line a seat with its points, a rule.
    void ShowGameResult(const GameEndData& data);
};
