/*
 * Converts byte arrays to base64 text and back. The public overloads adapt containers around two
 * shared workers: encoding goes through EncodeBytes, decoding through Decoded. Decoded lets
 * DecodeChars fill a scratch array and hands it over only on success, so a failure found halfway
 * leaves an empty result. No state survives a call.
 */
#include "Base64.h"

#include <string>

namespace
{
const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char PAD = '=';

std::string EncodeBytes(const CByteArray& bytes)
{
    std::string text;
    int size = bytes.GetSize();
    text.reserve(static_cast<size_t>((size + 2) / 3) * 4);
    for (int at = 0; at < size; at += 3)
    {
        int count = size - at < 3 ? size - at : 3;
        // Three bytes form 24 bits, cut into four sextets from the top. With two bytes left, 4D 61
        // gives the group 4D6100, sextets 19, 22 and 4, hence "TWE=".
        unsigned group = static_cast<unsigned>(bytes[at]) << 16;
        if (count > 1)
            group |= static_cast<unsigned>(bytes[at + 1]) << 8;
        if (count > 2)
            group |= bytes[at + 2];
        text += ALPHABET[(group >> 18) & 63];
        text += ALPHABET[(group >> 12) & 63];
        text += count > 1 ? ALPHABET[(group >> 6) & 63] : PAD;
        text += count > 2 ? ALPHABET[group & 63] : PAD;
    }
    return text;
}

int SextetOf(BYTE ch)
{
    if (ch >= 'A' && ch <= 'Z')
        return ch - 'A';
    if (ch >= 'a' && ch <= 'z')
        return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9')
        return ch - '0' + 52;
    if (ch == '+')
        return 62;
    if (ch == '/')
        return 63;
    return -1;
}

// Decodes into bytes, which the caller has emptied; false at the first fault.
bool DecodeChars(const BYTE* text, int length, CByteArray& bytes)
{
    if (length % 4 != 0)
        return false;
    for (int at = 0; at < length; at += 4)
    {
        bool lastGroup = at + 4 == length;
        int padding = 0;
        // A "=" counts as padding only at the end of the last group. In "A=B=" the padding is 1,
        // so the inner "=" reaches SextetOf and fails.
        if (lastGroup)
            padding = text[at + 3] != PAD ? 0 : text[at + 2] != PAD ? 1 : 2;
        unsigned group = 0;
        for (int i = 0; i < 4 - padding; ++i)
        {
            int sextet = SextetOf(text[at + i]);
            if (sextet < 0)
                return false;
            group = group << 6 | static_cast<unsigned>(sextet);
        }
        group <<= 6 * padding;
        // Bits that no byte takes must be 0, or two texts would give one result.
        if (padding == 1 && (group & 0xFF) != 0)
            return false;
        // "TQ==" shifts up to 4D0000 and passes; "TR==" gives 4D1000, whose low 16 bits are not 0,
        // and is refused.
        if (padding == 2 && (group & 0xFFFF) != 0)
            return false;
        bytes.Add(static_cast<BYTE>(group >> 16));
        if (padding < 2)
            bytes.Add(static_cast<BYTE>(group >> 8));
        if (padding < 1)
            bytes.Add(static_cast<BYTE>(group));
    }
    return true;
}

// Text and bytes may be one array.
int Decoded(const BYTE* text, int length, CByteArray& bytes)
{
    // Decoding straight into bytes would overwrite the text still being read when the two are one
    // array, so bytes is emptied only after DecodeChars is done.
    CByteArray decoded;
    bool ok = DecodeChars(text, length, decoded);
    bytes.RemoveAll();
    if (!ok)
        return 0;
    bytes = decoded;
    return 1;
}
}

int CBase64::Encode(const CByteArray& bytes, CString& text)
{
    std::string encoded = EncodeBytes(bytes);
    text = encoded.c_str();
    return 1;
}

int CBase64::Encode(const CByteArray& bytes, CByteArray& text)
{
    std::string encoded = EncodeBytes(bytes);
    text.RemoveAll();
    for (char ch : encoded)
        text.Add(static_cast<BYTE>(ch));
    return 1;
}

int CBase64::Decode(const CString& text, CByteArray& bytes)
{
    return Decoded(reinterpret_cast<const BYTE*>(static_cast<LPCSTR>(text)), text.GetLength(), bytes);
}

int CBase64::Decode(const CByteArray& text, CByteArray& bytes)
{
    return Decoded(text.GetData(), text.GetSize(), bytes);
}
