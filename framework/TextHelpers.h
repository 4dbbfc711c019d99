#pragma once
#include <afx.h>

// Text helpers over GB code page 936 texts. Wherever they cut a text they keep
// double-byte characters whole.

// Room a wealth title needs, terminator included.
const int WEALTH_TITLE_SIZE = 16;

// Removes blanks (the space character only, tabs stay) at both ends, in place.
// Returns text; null gives null.
char* TrimSpaces(char* text);

// Cuts text in place at each '|' into at most max fields and returns how many
// were found (0 for a null text or max <= 0). When it stopped at a '|' after
// the max-th field, *rest points behind that '|'; otherwise *rest is null
// (rest may be null). A text ending in '|' has a last, empty field; entries
// past the count are not written.
int SplitFields(char* text, char** fields, int max, char** rest);

// The title of a player owning that much silver (static text).
const char* WealthTitle(int silver);
// Copies the title into out, which holds at least WEALTH_TITLE_SIZE bytes.
void GetWealthTitle(int silver, char* out);

// "red green blue" separated by blanks; a missing component repeats the last
// number read, each is taken as a byte. Empty or null text gives defaultColour.
COLORREF ParseColor(const char* text, COLORREF defaultColour);

CString IntToString(int value);

// Copies at most size - 1 bytes of text into out, never splitting a
// double-byte character, and terminates it (nothing is written when size <= 0;
// a null text copies as empty).
void CopyTextCut(char* out, const char* text, int size);
