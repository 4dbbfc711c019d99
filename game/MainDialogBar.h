#pragma once
#include "BackgroundDialogBar.h"

// CMainDialogBar: the main window's top bar, dark green.
class CMainDialogBar : public CBackgroundDialogBar
{
    DECLARE_DYNAMIC(CMainDialogBar)

public:
    static constexpr COLORREF BAR_COLOR = RGB(0, 64, 0);

    void OnInitDialogBar() override;
};
