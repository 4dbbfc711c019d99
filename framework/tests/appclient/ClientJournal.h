#pragma once

// The test client's journal: lines appended to the file that
// RUVO_APPCLIENT_JOURNAL names (nothing without it), each opened, written
// and closed, so that a relaunched instance adds to the same file.
void ClientJournal(const char* format, ...)
#ifdef __GNUC__
    __attribute__((format(gnu_printf, 1, 2)))
#endif
    ;
// Lowercase hex of a text, "-" when empty.
const char* ClientHex(const char* text);
