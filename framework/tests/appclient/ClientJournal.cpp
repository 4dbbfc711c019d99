/*
 * Appends formatted lines to a file named by the environment and encodes text as hex, so that
 * blanks and line breaks in it cannot break up a line. A missing path or a file that cannot be
 * opened drops the line silently.
 */
#include "ClientJournal.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

void ClientJournal(const char* format, ...)
{
    const char* path = std::getenv("RUVO_APPCLIENT_JOURNAL");
    if (!path || path[0] == '\0')
        return;
    FILE* file = std::fopen(path, "ab");
    if (!file)
        return;
    std::fprintf(file, "pid=%lu ", GetCurrentProcessId());
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fputc('\n', file);
    std::fclose(file);
}

const char* ClientHex(const char* text)
{
    static thread_local char hex[2048];
    if (!text || text[0] == '\0')
        return "-";
    static const char DIGITS[] = "0123456789abcdef";
    size_t length = std::strlen(text);
    // Two digits per byte and a terminator must fit in 2048, so text is cut at 1023 bytes, which
    // give 2046 digits.
    if (length > sizeof(hex) / 2 - 1)
        length = sizeof(hex) / 2 - 1;
    for (size_t i = 0; i < length; ++i)
    {
        // The cast matters for bytes from 0x80 up: as negative chars they would give a negative
        // index.
        hex[2 * i] = DIGITS[static_cast<unsigned char>(text[i]) >> 4];
        hex[2 * i + 1] = DIGITS[static_cast<unsigned char>(text[i]) & 0xF];
    }
    hex[2 * length] = '\0';
    return hex;
}
