#pragma once
#include "GameFormView.h"

// CChatView2: the empty pane that takes the chat pane's place when that
// cannot be created.
class CChatView2 : public CGameFormView
{
    DECLARE_DYNCREATE(CChatView2)

public:
    CChatView2();
};
