#pragma once
#include <cstddef>
#include <string>

// The test lobby's log: every line is stamped "t=MS " (milliseconds since
// the log was opened), appended to the log file and handed to the echo.
typedef void (*LobbyEchoFn)(const std::string& line);
void LobbyLogOpen(const char* path, LobbyEchoFn echo);
void LobbyLogClose();
// The clock of the stamps, read now.
long long LobbyLogNow();
void LobbyLog(const char* format, ...)
#ifdef __GNUC__
    __attribute__((format(gnu_printf, 1, 2)))
#endif
    ;
// Lowercase hex of bytes ("-" for none), so that any text fits on a line.
std::string LobbyHex(const void* bytes, size_t size);
