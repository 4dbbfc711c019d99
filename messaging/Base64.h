#pragma once
#include <afx.h>

// Base64 of RFC 4648 (standard alphabet, "=" padding, no line breaks).
class CBase64
{
public:
    static int Encode(const CByteArray& bytes, CString& text);
};
