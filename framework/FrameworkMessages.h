#pragma once
#include <WinTypes.h>

// Window and thread messages of the framework, and the lobby's. The numbers
// are fixed: the lobby listens for its own, and the game posts the others.

// To the communication thread (thread messages).
const UINT WM_COMM_QUIT = 0x903C;           // ends the thread
const UINT WM_COMM_SET_TARGET = 0x903D;     // wParam: the window that gets the server's messages
const UINT WM_COMM_STATUS = 0x9051;         // wParam: a new[] status text, or 0 to hide; lParam: seconds

// To the wait dialog (wParam: a new[] copy of a skin ini path) and to the frame.
const UINT WM_SKIN_CHANGE = 0x816C;
// To the main window when a page has been handed to the browser.
const UINT WM_BROWSER_DONE = 0x9056;        // wParam: the BrowserDoneBlock

// To the frame from a notice download's thread when it is through.
const UINT WM_NOTICE_DOWNLOADED = 0x9054;   // wParam: the NoticeDownloadJob

// To the lobby's window.
const UINT WM_LOBBY_GAME_WINDOW = 0x9105;   // wParam: the game's main window; lParam: the table
const UINT WM_LOBBY_RELAY = 0x9107;         // wParam: the game's main window; lParam: the relayed word
const UINT WM_LOBBY_SHOW_USER = 0x9108;     // wParam: the game's main window; lParam: a user id

// WM_COPYDATA types from the lobby; its payloads are enciphered.
const ULONG_PTR COPYDATA_ENTER_TABLE = 1;
const ULONG_PTR COPYDATA_SPECTATOR_JOINED = 4;
const ULONG_PTR COPYDATA_PLAYER_QUIT = 6;
const ULONG_PTR COPYDATA_SHOW_USER = 7;

// To every pane when the table has been entered.
const UINT WM_GAME_REFRESH = 0x8164;
// To the chat pane: wParam a text in the chat tag language to append (for
// the call only), a text for the input box, a face number, a link's text.
const UINT WM_CHAT_APPEND = 0x81C8;
const UINT WM_CHAT_SET_INPUT = 0x81C9;
const UINT WM_CHAT_FACE = 0x81CA;
const UINT WM_CHAT_LINK = 0x81CB;
// To the chat pane: empties the output.
const UINT WM_CHAT_CLEAR = 0x816A;
// To the frame: wParam a UserRecord whose information is to be shown.
const UINT WM_SHOW_USER_INFO = 0x822D;
// A background dialog bar's own start-up call, posted to itself once its
// window and controls exist (a dialog's WM_USER + 1 would be DM_SETDEFID).
const UINT WM_DIALOGBAR_INIT = 0x9070;
