#pragma once
#include <WinTypes.h>

// Sine and cosine of every whole degree 0..360, times 1024, rounded half
// away from zero: what image rotation turns pictures with.
struct SinCosEntry
{
    int32_t sine;
    int32_t cosine;
};

const int SIN_COS_ENTRIES = 361;

void BuildSinCosTable(SinCosEntry (&table)[SIN_COS_ENTRIES]);
