#pragma once
#include <WinTypes.h>

// Outside addresses the program opens in a browser: only http:// and https://
// (scheme in any case), 1 to 259 characters, without control characters or
// double quotes, so that the address always stays one argument.
bool IsOpenableUrl(const char* url);

#ifdef _WIN32
// Room of the address in a BrowserDoneBlock, terminator included.
const int BROWSER_URL_SIZE = 260;

// What LaunchBrowser posts back to its notify window once the browser has the
// address, as the wParam of the message; the receiver frees it with delete.
struct BrowserDoneBlock
{
    HWND window;                    // the window it was posted to
    char url[BROWSER_URL_SIZE];
};
static_assert(sizeof(BrowserDoneBlock) == 4 + BROWSER_URL_SIZE, "a 264-byte block");

// Opens url in the browser on a short-lived thread, so the caller never
// blocks; refuses (and logs) what IsOpenableUrl refuses. With a notify
// window, a new BrowserDoneBlock goes to it as message's wParam after the
// browser was asked (and is freed when it cannot be posted). FALSE when
// refused or when the thread could not start; nothing is posted then.
BOOL LaunchBrowser(const char* url, HWND notifyWindow = nullptr, UINT message = 0);

// TRUE, once, for a block that LaunchBrowser posted: the caller owns it from
// now on and frees it. Anything else in the message is not to be touched.
BOOL TakeBrowserDoneBlock(const BrowserDoneBlock* block);

// Test seam: what opens the browser, given the address as one quoted argument
// (ShellExecute of the browser unless replaced; null restores it). It runs on
// the launch thread.
typedef void (*UrlOpenerFn)(const char* quotedArgument);
void SetUrlOpener(UrlOpenerFn opener);
#endif
