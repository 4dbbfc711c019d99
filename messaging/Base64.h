#pragma once
#include <afx.h>

// Base64 of RFC 4648 (standard alphabet, "=" padding, no line breaks).
class CBase64
{
public:
    // The bytes as base64 text (replacing what text held): 1.
    static int Encode(const CByteArray& bytes, CString& text);
    // The same characters, one byte each, into a byte array: 1.
    static int Encode(const CByteArray& bytes, CByteArray& text);
    // Base64 text back to its bytes: 1, or 0 with bytes left empty for text
    // that is not canonical base64: a length that is not a multiple of four,
    // a character outside the alphabet (line breaks and blanks included), "="
    // anywhere but at the end of the last group, or padding bits that are not 0.
    static int Decode(const CString& text, CByteArray& bytes);
    static int Decode(const CByteArray& text, CByteArray& bytes);
};
