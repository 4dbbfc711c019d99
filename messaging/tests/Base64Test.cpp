/*
 * Checks CBase64 in both its forms, text in a CString and characters in a CByteArray, against
 * fixed pairs, generated inputs and malformed text. The helpers Bytes and Text convert between
 * std::string and the byte arrays, so that expected and actual values compare as strings. Success
 * is a return value of 1 and refusal 0. Several tests put a stray character into the output first,
 * to show that a call replaces what was there.
 */
#include "Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Goes by the string's length, so zero bytes are carried over; Text does the same on the way back.
CByteArray Bytes(const std::string& text)
{
    CByteArray bytes;
    for (char ch : text)
        bytes.Add(static_cast<BYTE>(ch));
    return bytes;
}

std::string Text(const CByteArray& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), static_cast<size_t>(bytes.GetSize()));
}

std::string Encode(const std::string& text)
{
    CByteArray bytes = Bytes(text);
    CString encoded;
    EXPECT_EQ(1, CBase64::Encode(bytes, encoded));
    return std::string(encoded);
}

// RFC 4648 section 10, and a few more with every padding length.
struct Vector { std::string text; const char* encoded; };
// The single zero byte needs the counted constructor, since a literal would end at it and give an
// empty string. The pair with 0xfb 0xff yields both characters beyond letters and digits, + and /.
const Vector VECTORS[] = {
    {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"}, {"test:123", "dGVzdDoxMjM="}, {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
    {":", "Og=="}, {"\xff\xfe\xfd", "//79"}, {"\xfb\xff", "+/8="}, {std::string(1, '\0'), "AA=="},
};

TEST(Base64, StandardExamples)
{
    struct Case { const char* text; const char* encoded; };
    const Case cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {"test:123", "dGVzdDoxMjM="}, {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
        {":", "Og=="}, {"\xff\xfe\xfd", "//79"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.encoded, Encode(test.text)) << test.text;
}

TEST(Base64, TheByteArrayEncoderWritesTheSameCharacters)
{
    for (const Vector& vector : VECTORS)
    {
        CByteArray encoded;
        encoded.Add('x');   // replaced, not appended to
        EXPECT_EQ(1, CBase64::Encode(Bytes(vector.text), encoded));
        EXPECT_EQ(vector.encoded, Text(encoded));
    }
}

TEST(Base64, BothDecodersGiveTheBytesBack)
{
    for (const Vector& vector : VECTORS)
    {
        const std::string& expected = vector.text;
        CByteArray fromText, fromBytes;
        fromText.Add('x');
        EXPECT_EQ(1, CBase64::Decode(CString(vector.encoded), fromText)) << vector.encoded;
        EXPECT_EQ(expected, Text(fromText)) << vector.encoded;
        EXPECT_EQ(1, CBase64::Decode(Bytes(vector.encoded), fromBytes)) << vector.encoded;
        EXPECT_EQ(expected, Text(fromBytes)) << vector.encoded;
    }
}

TEST(Base64, EveryByteValueAndLengthRoundTrips)
{
    std::string all;
    for (int value = 0; value < 256; ++value)
        all += static_cast<char>(value);
    // Lengths 0 to 8 one by one, then in steps of 31, which end exactly at 256, where every byte
    // value is included.
    for (size_t length = 0; length <= all.size(); length += length < 8 ? 1 : 31)
    {
        // Taken from the end, so the short inputs consist of the highest byte values.
        std::string original = all.substr(all.size() - length);
        CByteArray encoded, decoded;
        CBase64::Encode(Bytes(original), encoded);
        // Each started group of three bytes gives four characters: 4 bytes make (4 + 2) / 3 * 4 =
        // 8.
        EXPECT_EQ((original.size() + 2) / 3 * 4, static_cast<size_t>(encoded.GetSize()));
        ASSERT_EQ(1, CBase64::Decode(encoded, decoded)) << length;
        EXPECT_EQ(original, Text(decoded)) << length;
    }
}

TEST(Base64, TextThatIsNotCanonicalBase64IsRefused)
{
    struct Case { const char* name; std::string text; };
    // In the last two cases the bits that padding leaves over are not zero. 9 stands for 61,
    // binary 111101, whose low two bits one pad discards; the accepted form is Zm8=. Likewise h is
    // 33, with a low bit set among the four that two pads discard.
    const Case cases[] = {
        {"length not a multiple of four", "Zm9vY"},
        {"a lone character", "Z"},
        {"padding missing", "Zg"},
        {"a character outside the alphabet", "Zm9v*mFy"},
        {"the URL-safe alphabet", "-_8="},
        {"a line break", "Zm9v\r\nYm"},
        {"a blank", "Zm9v YmE"},
        {"a zero byte", std::string("Zm9v\0mFy", 8)},
        {"a byte above 127", "Zm9v\xc3mFy"},
        {"padding in the middle", "Zg==Zm9v"},
        {"padding before a character", "Zm=v"},
        {"three padding characters", "Z==="},
        {"four padding characters", "===="},
        {"padding bits set, one pad", "Zm9="},
        {"padding bits set, two pads", "Zh=="},
    };
    for (const Case& test : cases)
    {
        CByteArray fromText, fromBytes;
        // Refused text has to leave the output empty, not as it was.
        fromText.Add('x');
        fromBytes.Add('x');
        // Built character by character, because construction from a C string would stop at the
        // zero byte in one of the cases.
        CString text;
        for (char ch : test.text)
            text += ch;
        EXPECT_EQ(0, CBase64::Decode(text, fromText)) << test.name;
        EXPECT_EQ(0, fromText.GetSize()) << test.name;
        EXPECT_EQ(0, CBase64::Decode(Bytes(test.text), fromBytes)) << test.name;
        EXPECT_EQ(0, fromBytes.GetSize()) << test.name;
    }
}

// Input and output are the same array, so Decode must not empty or overwrite characters it has yet
// to read. Here 28 characters become 19 bytes.
TEST(Base64, DecodingInPlace)
{
    CByteArray bytes = Bytes("QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    ASSERT_EQ(1, CBase64::Decode(bytes, bytes));
    EXPECT_EQ("Aladdin:open sesame", Text(bytes));
}
}
