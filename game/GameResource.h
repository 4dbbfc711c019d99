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
