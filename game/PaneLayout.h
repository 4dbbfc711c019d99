#pragma once
#include <WinTypes.h>

// Where the main window's panes and the operate buttons go, from the screen
// and the skin's sizes. Integer arithmetic throughout: divisions truncate
// toward zero, so a pane smaller than its buttons gives negative places.

// Width of the table pane's column: 800 on a screen at most 800 wide, else
// three quarters of the screen and 20 pixels.
int TablePaneWidth(int screenWidth);
// Height of the advert pane: a sixth of the screen.
int AdvertPaneHeight(int screenHeight);
// Height of the player list: a sixth of the screen, 15 less on a small screen.
int PlayerPaneHeight(int screenHeight, BOOL smallScreen);

// Places of the rules, settings and quit buttons (w x h each) in an operate
// pane of cx x cy: their x and their common y.
struct OperateButtonPlaces
{
    int x[3];
    int y;
};
OperateButtonPlaces LayoutOperateButtons(int cx, int cy, int buttonWidth, int buttonHeight);
