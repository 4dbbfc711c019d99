#pragma once
// Form templates of the pane tests: an empty form, the chat form with its
// rich-edit output, and the player-list form.
#define IDD_TEST_EMPTY_FORM 259
#define IDD_TEST_CHAT_FORM 147
#define IDC_TEST_CHAT_OUTPUT 1005
#define IDD_TEST_PLAYER_FORM 144
#define IDD_TEST_TABLE_FORM 140
#define IDI_TEST_FACE_BUTTON 152
