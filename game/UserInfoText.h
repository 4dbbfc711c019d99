#pragma once
#include <WinTypes.h>

#include <cstddef>

// The figures of the user-information popup as it shows them.

// "%.2f%%" of 100 x part / games, computed in floating point; noGames
// itself when games is 0 (or less). out holds size bytes and is always
// terminated.
void FormatRate(int part, int games, const char* noGames, char* out, size_t size);
// Games played: won + lost + drawn, without overflowing on odd counts.
int GamesPlayed(int won, int lost, int drawn);
// A text field of a record, which need not be terminated, as a terminated
// copy of at most fieldSize bytes in out (outSize bytes, at least fieldSize + 1).
void CopyRecordText(const char* field, size_t fieldSize, char* out, size_t outSize);
// The portrait bitmap's path: folder, number, "_0.bmp"; FALSE (and out
// empty) when it does not fit into size bytes.
BOOL FormatPortraitPath(const char* folder, int number, char* out, size_t size);
