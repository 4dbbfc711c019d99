#pragma once
#include "GamePlayerView.h"

// CPlayerView: the framework's player list with the game's form.
class CPlayerView : public CGamePlayerView
{
    DECLARE_DYNCREATE(CPlayerView)

public:
    CPlayerView();
};
