/*
 * Gives the top bar its fill colour and tiled bitmap mode.
 */
#include "MainDialogBar.h"

IMPLEMENT_DYNAMIC(CMainDialogBar, CBackgroundDialogBar)

void CMainDialogBar::OnInitDialogBar()
{
    SetBkColor(BAR_COLOR, 1);
    SetBitmapMode(BITMAP_TILE, 0);
}
