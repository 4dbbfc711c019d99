#pragma once
#include <WinTypes.h>

// Outside addresses the program opens in a browser: only http:// and https://
// (scheme in any case), 1 to 259 characters, without control characters or
// double quotes, so that the address always stays one argument.
bool IsOpenableUrl(const char* url);

#ifdef _WIN32
// Opens url in the browser on a short-lived thread, so the caller never
// blocks; refuses (and logs) what IsOpenableUrl refuses. FALSE when refused or
// when the thread could not start.
BOOL LaunchBrowser(const char* url);

// Test seam: what opens the browser, given the address as one quoted argument
// (ShellExecute of the browser unless replaced; null restores it). It runs on
// the launch thread.
typedef void (*UrlOpenerFn)(const char* quotedArgument);
void SetUrlOpener(UrlOpenerFn opener);
#endif
