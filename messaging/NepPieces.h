#pragma once
#include <WinTypes.h>

class CNepByteBuffer;

// Cuts source into a piece stream (entries of an int32 n and n bytes, every
// piece 4000 bytes but the last): the number of pieces; source ends empty.
int NepSplitPieces(CNepByteBuffer& source, CNepByteBuffer& pieces);
// Joins a piece stream into out: the number of pieces joined, 0 on failure (a
// length outside 0..4000 or longer than the bytes left, logged). Four or fewer
// stray bytes at the end are ignored.
int NepJoinPieces(CNepByteBuffer& pieces, CNepByteBuffer& out);
