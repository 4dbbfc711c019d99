/*
 * Computes pane sizes and button places from plain numbers, without touching a window.
 */
#include "PaneLayout.h"

namespace
{
const int SMALL_SCREEN_WIDTH = 800;
const int INFO_PANE_SHARE = 6;
const int SMALL_PLAYER_PANE_CUT = 15;
}

int TablePaneWidth(int screenWidth)
{
    // A screen 1024 wide gives 1024 * 3 / 4 + 20 = 788.
    if (screenWidth <= SMALL_SCREEN_WIDTH)
        return SMALL_SCREEN_WIDTH;
    return screenWidth * 3 / 4 + 20;
}

int AdvertPaneHeight(int screenHeight)
{
    return screenHeight / INFO_PANE_SHARE;
}

int PlayerPaneHeight(int screenHeight, BOOL smallScreen)
{
    int height = screenHeight / INFO_PANE_SHARE;
    return smallScreen ? height - SMALL_PLAYER_PANE_CUT : height;
}

OperateButtonPlaces LayoutOperateButtons(int cx, int cy, int buttonWidth, int buttonHeight)
{
    OperateButtonPlaces places = {};
    places.y = (cy - buttonHeight) / 2;
    // Four equal gaps surround three buttons: cx 220 and width 50 give gap 17 and x = 17, 84, 151.
    const int gap = (cx - 3 * buttonWidth) / 4;
    for (int i = 0; i < 3; ++i)
        places.x[i] = (i + 1) * gap + i * buttonWidth;
    return places;
}
