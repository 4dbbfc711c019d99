/*
 * Passes the game's form template to the framework's player list.
 */
#include "PlayerView.h"

#include "GameResource.h"

IMPLEMENT_DYNCREATE(CPlayerView, CGamePlayerView)

CPlayerView::CPlayerView() : CGamePlayerView(IDD_PLAYER_FORM)
{
}
