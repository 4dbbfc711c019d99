#pragma once
// Resources of the game program (Ruvo.rc), besides the framework's
// (FrameworkResource.h), which the same script includes.

// The chat pane's face button.
#define IDI_FACE_BUTTON 152
// The game pane's pointer.
#define IDC_BOARD_CURSOR 266
// The click of the user-information popup's links ("sound" resource).
#define IDR_SOUND_LINK 29010

// The round's dialogs: result, add row and start, each with an OK and a
// Cancel button; their look is drawn over them.
#define IDD_RESULT 271
#define IDD_ADD_ROW 272
#define IDD_START 273

// The main window's forms and bar.
#define IDD_TABLE_FORM 140
#define IDD_MAIN_DIALOG_BAR 141
#define IDD_PLAYER_FORM 144
#define IDD_CHAT_FORM 147
#define IDD_OPERATE_FORM 257
#define IDD_EMPTY_FORM 259
// The chat form's output.
#define IDC_CHAT_OUTPUT 1000
// The operate strip's buttons: rules page, settings, a spare one (hidden), quit.
#define IDC_OPERATE_RULES 1001
#define IDC_OPERATE_SETTINGS 1002
#define IDC_OPERATE_SPARE 1003
#define IDC_OPERATE_QUIT 1004

// The settings box.
#define IDD_SETTINGS 145
#define IDC_SETTINGS_SOUND 1032
#define IDC_SETTINGS_BG_SOUND 1070

// The user-information popup.
#define IDD_USER_INFO 146
#define IDC_USER_PORTRAIT 1033
#define IDC_USER_CLOSE 1034
#define IDC_USER_REFRESH 1035
#define IDC_USER_NAME 1040
#define IDC_USER_NICKNAME 1042
#define IDC_USER_WEALTH 1043
#define IDC_USER_SILVER 1044
#define IDC_USER_EXPERIENCE 1045
#define IDC_USER_SPEED 1046
#define IDC_USER_LEVEL 1047
#define IDC_USER_DISCONNECT_RATE 1048
#define IDC_USER_SCORE 1049
#define IDC_USER_WON 1050
#define IDC_USER_LOST 1051
#define IDC_USER_DRAWN 1052
#define IDC_USER_WIN_RATE 1053
#define IDC_USER_FRIEND 1054
#define IDC_USER_UNWELCOME 1055
#define IDC_USER_WATCHING 1056
