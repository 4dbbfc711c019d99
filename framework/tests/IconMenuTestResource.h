#pragma once
// Resources of the icon menu's tests.
#define IDR_ICON_MENU 300
#define IDR_ICON_TOOLBAR 310
// No resource has this id.
#define IDR_MISSING_MENU 399

#define ID_ICON_VIEW 3001
#define ID_ICON_FIRST 3002
#define ID_ICON_SECOND 3003
#define ID_ICON_FRIEND 3004
#define ID_ICON_LAST 3005
#define ID_ICON_HELP 3006
#define ID_ICON_NAMED 3007

// The toolbar's buttons: a separator lies between the first and the second.
#define ID_TOOL_RED 3101
#define ID_TOOL_BLUE 3102
#define ID_TOOL_GREEN 3103
