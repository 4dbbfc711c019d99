#include "Base64.h"

int CBase64::Encode(const CByteArray& bytes, CString& text)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    text.Empty();
    int size = bytes.GetSize();
    for (int at = 0; at < size; at += 3)
    {
        int count = size - at < 3 ? size - at : 3;
        unsigned group = static_cast<unsigned>(bytes[at]) << 16;
        if (count > 1)
            group |= static_cast<unsigned>(bytes[at + 1]) << 8;
        if (count > 2)
            group |= bytes[at + 2];
        char quad[5] = {alphabet[(group >> 18) & 63], alphabet[(group >> 12) & 63],
                        count > 1 ? alphabet[(group >> 6) & 63] : '=', count > 2 ? alphabet[group & 63] : '=', 0};
        text += quad;
    }
    return 1;
}
