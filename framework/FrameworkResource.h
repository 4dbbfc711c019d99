#pragma once
// Resources of the framework, which the program's resource script includes
// (Framework.rc).

// The skin menu: one popup holding one item, replaced when the menu is built.
#define IDR_SKIN_MENU 131
#define ID_SKIN_MORE_SKINS 32781
