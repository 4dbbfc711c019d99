#pragma once
#include <afx.h>

// Copies source to destination; count -1 copies the whole text with its
// terminator, any other count at most count characters, strncpy style.
void CopyString(char* destination, const char* source, int count);
// Appends two lower-case hexadecimal digits per byte to text.
void BytesToHex(const BYTE* bytes, int count, CString& text);
