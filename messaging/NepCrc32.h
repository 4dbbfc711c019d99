#pragma once
#include <WinTypes.h>

// The standard CRC-32 of zlib, gzip and PNG (reflected 0xEDB88320, initial
// value 0xFFFFFFFF, final complement) that protects each frame.
class CNepCrc32
{
public:
    CNepCrc32();

    // CRC-32 of the bytes; 0 for null data or length 0. Where the processor
    // multiplies carry-less, runs of 64 bytes and more are folded 16 bytes a
    // step; otherwise, and for the rest, the tables run. Both give the same value.
    DWORD Compute(const void* data, DWORD length) const;
    // Runs the table over the bytes, one byte a step, on a running value that
    // starts at 0xFFFFFFFF and is complemented at the end by the caller.
    void Update(const void* data, DWORD length, DWORD& crc) const;

    // Test seam: FALSE keeps this object on the tables; TRUE folds again
    // where the processor can.
    void UseCarrylessMultiply(BOOL use);
    BOOL UsesCarrylessMultiply() const { return m_bFolding; }

private:
    DWORD ComputeWithTables(const BYTE* p, DWORD length, DWORD crc) const;

    const DWORD* m_table;   // eight 256-entry tables, the standard one first
                            // (shared, built once per process)
    BOOL m_bFolding;        // the carry-less multiply path is taken
};
