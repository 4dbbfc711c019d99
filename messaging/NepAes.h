#pragma once
#include <WinTypes.h>

// Builds the shared AES lookup tables once per process; safe to call from
// any thread, and called by every CNepAes before its first key schedule.
void NepAesBuildTables();

// AES (FIPS-197) with one expanded key; ECB over buffers, zero-padded.
class CNepAes
{
public:
    CNepAes();
    virtual ~CNepAes() = default;

    // Key schedule for Nk = (bits + 31) / 32 words: 97..128 bits is AES-128,
    // 161..192 AES-192, 225..256 AES-256. FALSE for any other length, and the
    // object then enciphers nothing.
    virtual BOOL SetKey(const BYTE* key, int bits);
    virtual void EncryptBlock(const BYTE in[16], BYTE out[16]) const;
    virtual void DecryptBlock(const BYTE in[16], BYTE out[16]) const;

    // Output length is length - length % 16 + 16; with a null output only the
    // length is reported. Full blocks are processed on their own (ECB); the
    // rest is zero-padded to one more block. EncryptBuffer always adds that
    // block, so input of a multiple of 16 ends in an enciphered zero block.
    // FALSE without a key or for a negative length.
    BOOL EncryptBuffer(const BYTE* input, int length, BYTE* output, int& outputLength) const;
    BOOL DecryptBuffer(const BYTE* input, int length, BYTE* output, int& outputLength) const;

    BOOL HasKey() const { return m_rounds != 0; }
    // Test seam: FALSE turns the processor's AES instructions off for this object.
    void UseAesInstructions(BOOL use);
    BOOL UsesAesInstructions() const { return m_bHardware; }

private:
    typedef void (CNepAes::*BlockFunction)(const BYTE in[16], BYTE out[16]) const;
    // The buffer functions' work: whole blocks, then the zero-padded rest,
    // which padAlways turns into a block even when it is empty.
    BOOL CipherBuffer(BlockFunction cipher, BOOL padAlways, const BYTE* input, int length, BYTE* output,
        int& outputLength) const;

    // Column words, row 0 in the low byte; the decryption key is that of the
    // equivalent inverse cipher. Both paths share them, so switching paths
    // after SetKey needs no new schedule.
    alignas(16) DWORD m_encryptKey[60];
    alignas(16) DWORD m_decryptKey[60];
    int m_rounds = 0;       // 10, 12 or 14; 0 without a key
    BOOL m_bHardware = FALSE;
};
