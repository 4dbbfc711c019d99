/*
 * Formats printf-style messages into stamped lines and passes them to an append-mode file and a
 * callback, skipping whichever is null. LobbyLogOpen must run first, because it sets the start and
 * the divisor behind each stamp.
 */
#include "TestLobbyLog.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace
{
FILE* g_file = nullptr;
LobbyEchoFn g_echo = nullptr;
LARGE_INTEGER g_start;
LARGE_INTEGER g_frequency;
}

void LobbyLogOpen(const char* path, LobbyEchoFn echo)
{
    QueryPerformanceFrequency(&g_frequency);
    QueryPerformanceCounter(&g_start);
    g_file = std::fopen(path, "ab");
    g_echo = echo;
}

void LobbyLogClose()
{
    // Null after a failed open or an earlier close. The echo stays set, so later lines still reach
    // it.
    if (g_file)
        std::fclose(g_file);
    g_file = nullptr;
}

long long LobbyLogNow()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Multiplying first keeps the fraction: 5000 ticks at 10000 per second give 500, not 0.
    return (now.QuadPart - g_start.QuadPart) * 1000 / g_frequency.QuadPart;
}

void LobbyLog(const char* format, ...)
{
    long long elapsed = LobbyLogNow();
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // One extra byte holds the terminator; a failed or empty format leaves just the stamp.
    std::vector<char> text(length > 0 ? length + 1 : 1, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    std::string line = "t=" + std::to_string(elapsed) + " " + text.data();
    if (g_file)
    {
        std::fprintf(g_file, "%s\n", line.c_str());
        std::fflush(g_file);
    }
    if (g_echo)
        g_echo(line);
}

std::string LobbyHex(const void* bytes, size_t size)
{
    if (!bytes || size == 0)
        return "-";
    static const char DIGITS[] = "0123456789abcdef";
    const unsigned char* begin = static_cast<const unsigned char*>(bytes);
    std::string hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i)
    {
        // High nibble first: 0x4F becomes "4f".
        hex += DIGITS[begin[i] >> 4];
        hex += DIGITS[begin[i] & 0xF];
    }
    return hex;
}
