#pragma once
#include <windows.h>

#include <string>

// The journal that a stand-in library writes every call to: the file named
// by an environment variable, one line per call, on disk before the call
// returns. Without the variable nothing is written.
class CStandInJournal
{
public:
    explicit CStandInJournal(const char* variable) : m_variable(variable) {}

    __attribute__((format(gnu_printf, 2, 3))) void Record(const char* format, ...) const;

    // The variable's value, empty when it is unset or too long.
    static std::string EnvironmentValue(const char* name);

private:
    const char* m_variable;
};
