#pragma once
#include <windows.h>

// The skin library Sheen.dll: it paints the process's window frames, dialogs
// and controls from the current skin (a skin.ini and its bitmaps). The
// program imports the first five by ordinal, the skinpp ones by name.
#ifdef SHEEN_BUILDING
#define SHEEN_API
#else
#define SHEEN_API __declspec(dllimport)
#endif

extern "C" {

// Ordinal 3. Loads the skin of skinIni (flags 1); 1 when it is loaded, 0 when
// there is no such skin.
SHEEN_API int WINAPI SheenLoadSkin(LPCSTR skinIni, int flags);
// Ordinal 2. Removes the loaded skin with its bitmaps.
SHEEN_API int WINAPI SheenRemoveSkin();
// Ordinal 5. The skin of skinIni (flags 1) replaces the current one while
// the program runs; 1 when it did.
SHEEN_API int WINAPI SheenSwitchSkin(LPCSTR skinIni, int flags);
// Ordinal 12. Prepares the main frame window (flags 128), once after its creation.
SHEEN_API int WINAPI SheenInitFrame(HWND frame, int flags);
// Ordinal 39. Called just before a pane window is hidden.
SHEEN_API int WINAPI SheenBeforeHide(HWND pane);

// The bitmap of that name in the current skin, or null. The library owns it
// until the skin is removed or switched: callers never delete it.
SHEEN_API HBITMAP WINAPI skinppGetBitmapRes(LPCSTR name);
// The context the window painted its off-screen image into becomes its background.
SHEEN_API BOOL WINAPI skinppSetBackgroundDC(HWND window, HDC dc);
// The library erases the dialog's background from the skin when erase is TRUE.
SHEEN_API BOOL WINAPI skinppSetDialogEraseBkgnd(HWND dialog, BOOL erase);

} // extern "C"
