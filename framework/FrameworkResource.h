#pragma once
// Resources of the framework, which the program's resource script includes
// (Framework.rc).

// The skin menu: one popup holding one item, replaced when the menu is built.
#define IDR_SKIN_MENU 131
#define ID_SKIN_MORE_SKINS 32781

// The communication thread's wait dialog: a status line over the wait bar.
#define IDD_GAME_WAIT 142
#define IDC_WAIT_BAR 1008
#define IDC_WAIT_TEXT 1009

// The timed message dialog.
#define IDD_GAME_MESSAGE 143
#define IDC_MESSAGE_TEXT 1010
#define IDC_MESSAGE_COUNTDOWN 1011
#define IDC_MESSAGE_ICON 1012

// Resources the program's own script supplies: the main frame's resources,
// the picture of a player without a portrait, and the sounds of the timed
// dialog and of a call from another user ("sound" resources).
#define IDR_MAINFRAME 128
#define IDI_NO_PORTRAIT 151
#define IDR_SOUND_CALLED 29012
#define IDR_SOUND_MESSAGE 29014

// The player list's context menu: one popup with the user's name, details,
// level, score, silver and the call.
#define IDR_PLAYER_MENU 130
#define ID_PLAYER_NAME_TO_CHAT 1900
#define ID_PLAYER_DETAILS 1901
#define ID_PLAYER_LEVEL 1902
#define ID_PLAYER_SCORE 1903
#define ID_PLAYER_SILVER 1904
#define ID_PLAYER_CALL 1905

// The advert pane's form: one static control whose place the browser takes.
#define IDD_ADVERT_FORM 132
#define IDC_ADVERT_BROWSER 135
