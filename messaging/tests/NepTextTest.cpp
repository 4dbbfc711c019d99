/*
 * Checks that BytesToHex appends to the text it is given and ignores a null pointer or a count of
 * zero or less, and that CopyString follows strncpy for a given count while -1 copies the text
 * with its terminator.
 */
#include "NepText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TEST(NepText, BytesToHexAppendsLowerCaseDigits)
{
    const BYTE bytes[] = {0x00, 0x0f, 0xa5, 0xff, 0x10};
    CString text("id:");
    BytesToHex(bytes, 5, text);
    EXPECT_STREQ("id:000fa5ff10", text);
    BytesToHex(bytes, 0, text);
    BytesToHex(bytes, -3, text);
    BytesToHex(nullptr, 4, text);
    EXPECT_STREQ("id:000fa5ff10", text);
}

TEST(NepText, CopyStringCountRules)
{
    char out[8];
    std::memset(out, 'z', sizeof(out));
    CopyString(out, "abc", -1);
    EXPECT_STREQ("abc", out);

    std::memset(out, 'z', sizeof(out));
    CopyString(out, "abcdef", 3);
    EXPECT_EQ(0, std::memcmp(out, "abcz", 4)) << "a text as long as count gets no terminator";

    std::memset(out, 'z', sizeof(out));
    CopyString(out, "ab", 5);
    EXPECT_EQ(0, std::memcmp(out, "ab\0\0\0z", 6)) << "strncpy pads with zeros";

    // A null on either side must leave the buffer as the previous copy left it.
    CopyString(nullptr, "ab", -1);
    CopyString(out, nullptr, -1);
    EXPECT_EQ(0, std::memcmp(out, "ab\0\0\0z", 6));
}
}
