/*
 * Formats a printf-style line and appends it to the file whose path an environment variable holds.
 * The path is looked up again on each call. When formatting or opening the file fails, the line is
 * dropped and the caller is not told.
 */
#include "StandInJournal.h"

#include <cstdarg>
#include <cstdio>

void CStandInJournal::Record(const char* format, ...) const
{
    std::string journal = EnvironmentValue(m_variable);
    if (journal.empty())
        return;
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up a va_list, so it gets a copy.
    va_copy(copy, args);
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0)
    {
        va_end(args);
        return;
    }
    // The extra byte takes the terminating null, later the newline: "abc" makes 4 bytes.
    std::string line(static_cast<size_t>(length) + 1, '\0');
    vsnprintf(&line[0], line.size(), format, args);
    va_end(args);
    line.back() = '\n';

    // Opened and closed per line: every line is on disk before the call returns.
    HANDLE file = CreateFileA(journal.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

std::string CStandInJournal::EnvironmentValue(const char* name)
{
    char value[MAX_PATH];
    DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
    if (length == 0 || length >= sizeof(value))
        return std::string();
    return std::string(value, length);
}
