/*
 * Runs the text helpers over tables of inputs and compares what they return or write with literal
 * bytes. The helpers write into the caller's memory, so the tests hand them writable copies or
 * local buffers. Output buffers are filled with 'z' beforehand, and pointer results start at the
 * address of a sentinel, so a write beyond the agreed range shows up as a changed filler.
 * Double-byte characters are spelled as escapes, which lets a test place a cut or a separator byte
 * exactly inside one.
 */
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The titles as GB code page 936 bytes, independent of the compiler's charset.
const char DEBT[] = "\xB8\xBA\xD5\xAE";                           // 负债
const char JOBLESS[] = "\xB4\xFD\xD2\xB5";                        // 待业
const char TEMP_WORKER[] = "\xC1\xD9\xCA\xB1\xB9\xA4";            // 临时工
const char CONTRACT_WORKER[] = "\xBA\xCF\xCD\xAC\xB9\xA4";        // 合同工
const char REGULAR_WORKER[] = "\xD5\xFD\xCA\xBD\xB9\xA4";         // 正式工
const char DEPUTY_SUPERVISOR[] = "\xB8\xB1\xD6\xF7\xB9\xDC";      // 副主管
const char SUPERVISOR[] = "\xD6\xF7\xB9\xDC";                     // 主管
const char DEPUTY_MANAGER[] = "\xB8\xB1\xBE\xAD\xC0\xED";         // 副经理
const char MANAGER[] = "\xBE\xAD\xC0\xED";                        // 经理
const char DEPUTY_GM[] = "\xB8\xB1\xD7\xDC\xBE\xAD\xC0\xED";      // 副总经理
const char GENERAL_MANAGER[] = "\xD7\xDC\xBE\xAD\xC0\xED";        // 总经理
const char VICE_PRESIDENT[] = "\xB8\xB1\xD7\xDC\xB2\xC3";         // 副总裁
const char PRESIDENT[] = "\xD7\xDC\xB2\xC3";                      // 总裁
const char DIRECTOR[] = "\xB6\xAD\xCA\xC2";                       // 董事
const char VICE_CHAIRMAN[] = "\xB8\xB1\xB6\xAD\xCA\xC2\xB3\xA4";  // 副董事长
const char CHAIRMAN[] = "\xB6\xAD\xCA\xC2\xB3\xA4";               // 董事长
const char RICH[] = "\xB8\xBB\xBA\xC0";                           // 富豪
const char VERY_RICH[] = "\xB4\xF3\xB8\xBB\xBA\xC0";              // 大富豪
const char SUPER_RICH[] = "\xB3\xAC\xBC\xB6\xB8\xBB\xBA\xC0";     // 超级富豪
const char SUPER_VERY_RICH[] = "\xB3\xAC\xBC\xB6\xB4\xF3\xB8\xBB\xBA\xC0"; // 超级大富豪
const char RICHEST[] = "\xCA\xC0\xBD\xE7\xCA\xD7\xB8\xBB";        // 世界首富

struct WealthCase
{
    int silver;
    const char* title;
};

// Pairs of rows give the first and the last amount of a title, so a limit moved by one fails on
// one side. From 100 on the limits double: 199 is the last amount of one title, 200 the first of
// the next, and so on up to 26214400. The lowest and highest int close the open ends of the first
// and last range.
const WealthCase WEALTH_CASES[] = {
    {INT_MIN, DEBT}, {-1, DEBT}, {0, JOBLESS}, {99, JOBLESS},
    {100, TEMP_WORKER}, {199, TEMP_WORKER}, {200, CONTRACT_WORKER}, {399, CONTRACT_WORKER},
    {400, REGULAR_WORKER}, {799, REGULAR_WORKER}, {800, DEPUTY_SUPERVISOR}, {1599, DEPUTY_SUPERVISOR},
    {1600, SUPERVISOR}, {3199, SUPERVISOR}, {3200, DEPUTY_MANAGER}, {6399, DEPUTY_MANAGER},
    {6400, MANAGER}, {12799, MANAGER}, {12800, DEPUTY_GM}, {25599, DEPUTY_GM},
    {25600, GENERAL_MANAGER}, {51199, GENERAL_MANAGER}, {51200, VICE_PRESIDENT}, {102399, VICE_PRESIDENT},
    {102400, PRESIDENT}, {204799, PRESIDENT}, {204800, DIRECTOR}, {409599, DIRECTOR},
    {409600, VICE_CHAIRMAN}, {819199, VICE_CHAIRMAN}, {819200, CHAIRMAN}, {1638399, CHAIRMAN},
    {1638400, RICH}, {3276799, RICH}, {3276800, VERY_RICH}, {6553599, VERY_RICH},
    {6553600, SUPER_RICH}, {13107199, SUPER_RICH}, {13107200, SUPER_VERY_RICH}, {26214399, SUPER_VERY_RICH},
    {26214400, RICHEST}, {INT_MAX, RICHEST},
};

TEST(TextHelpers, WealthTitleAtEveryBoundary)
{
    // Both ways of getting a title are held to the same table: the returned string and the one
    // written to a buffer.
    for (const WealthCase& test : WEALTH_CASES)
    {
        EXPECT_STREQ(test.title, WealthTitle(test.silver)) << "silver " << test.silver;

        // The four bytes past WEALTH_TITLE_SIZE are a guard zone that GetWealthTitle must not
        // touch.
        char out[WEALTH_TITLE_SIZE + 4];
        std::memset(out, 'z', sizeof(out));
        GetWealthTitle(test.silver, out);
        EXPECT_STREQ(test.title, out) << "silver " << test.silver;
        // Only the guard zone is checked for the filler; bytes inside the size, even those behind
        // the terminator, may change. A failure here ends the test at the first damaged byte.
        for (size_t i = WEALTH_TITLE_SIZE; i < sizeof(out); ++i)
            ASSERT_EQ('z', out[i]) << "byte " << i << " written for silver " << test.silver;
    }
}

// Packs red into the lowest byte, then green, then blue: 12, 34, 56 gives 0x38220C. The components
// are not masked, so they must lie in 0 to 255 or they would spill into their neighbours.
COLORREF Rgb(int red, int green, int blue)
{
    return static_cast<COLORREF>(red | green << 8 | blue << 16);
}

struct ColorCase
{
    const char* name;
    const char* text;
    COLORREF expected;
};

TEST(TextHelpers, ParseColor)
{
    // No parsed row expects this colour, so getting it back proves that the fallback was taken.
    const COLORREF fallback = Rgb(1, 2, 3);
    // Components keep their low eight bits: 300 becomes 300 - 256 = 44, and -1 becomes 255. A
    // missing component takes the value of the one before it, and only empty or null text gives
    // the fallback.
    const ColorCase cases[] = {
        {"three components", "12 34 56", Rgb(12, 34, 56)},
        {"one component repeats", "12", Rgb(12, 12, 12)},
        {"two components repeat the last", "12 34", Rgb(12, 34, 34)},
        {"components are bytes", "300 0 0", Rgb(44, 0, 0)},
        {"negative component as a byte", "-1 0 0", Rgb(255, 0, 0)},
        {"runs of blanks between components", "7   8  9", Rgb(7, 8, 9)},
        // A leading blank is the first separator: red and green both read the 7.
        {"leading and trailing blanks", "  7   8  9 ", Rgb(7, 7, 8)},
        {"empty text", "", fallback},
        {"null text", nullptr, fallback},
    };
    for (const ColorCase& test : cases)
    {
        // A std::string must not be built from a null pointer, so the null row gets an empty copy
        // that is not compared later.
        std::string before = test.text ? test.text : "";
        // The hex manipulator applies to the expected colour streamed after it, which then reads
        // as blue, green, red from left to right.
        EXPECT_EQ(test.expected, ParseColor(test.text, fallback)) << test.name << std::hex << ": expected 0x"
                                                                   << test.expected;
        if (test.text)
        {
            EXPECT_EQ(before, test.text) << test.name << ": the text is left alone";
        }
    }
}

// In rest, null means that the text was used up, while an empty string means that a separator
// followed the last field taken, with nothing behind it.
struct SplitCase
{
    const char* name;
    const char* text;
    int max;
    std::vector<std::string> fields;
    const char* rest;
};

// The brackets keep empty fields visible and countable: a, empty, b gives "[a][][b]", while no
// fields at all give an empty string.
std::string Joined(const std::vector<std::string>& fields)
{
    std::string text;
    for (const std::string& field : fields)
        text += "[" + field + "]";
    return text;
}

TEST(TextHelpers, SplitFields)
{
    // The byte 0x7C is also the separator '|', so after the lead byte 0x81 it must be read as the
    // second half of a character and not cut. With a max of 2, "a|b|" leaves an empty rest but
    // "a|b" leaves none, since no separator follows the b.
    const SplitCase cases[] = {
        {"one field", "abc", 4, {"abc"}, nullptr},
        {"empty text is one empty field", "", 4, {""}, nullptr},
        {"adjacent separators give an empty field", "a||b", 4, {"a", "", "b"}, nullptr},
        {"trailing separator gives an empty last field", "a|b|", 4, {"a", "b", ""}, nullptr},
        {"max reached with rest", "a|b|c|d", 2, {"a", "b"}, "c|d"},
        {"max reached before a trailing separator", "a|b|", 2, {"a", "b"}, ""},
        {"max reached exactly at the end", "a|b", 2, {"a", "b"}, nullptr},
        {"trail byte 0x7C stays in its character", "\x81\x7C|x", 4, {"\x81\x7C", "x"}, nullptr},
        {"double-byte characters around separators", "\xD6\xF7|\xB9\xDC", 4, {"\xD6\xF7", "\xB9\xDC"}, nullptr},
        {"lone lead byte at the end", "a|\x81", 4, {"a", "\x81"}, nullptr},
        {"max zero", "a|b", 0, {}, nullptr},
        {"negative max", "a|b", -1, {}, nullptr},
    };
    for (const SplitCase& test : cases)
    {
        // SplitFields cuts the text in place, so it gets a writable copy, with the terminator
        // included by the + 1.
        std::vector<char> text(test.text, test.text + std::strlen(test.text) + 1);
        char sentinel = 0;
        // Eight entries are more than the largest max in the table, 4, which leaves spare ones to
        // show a write past the count.
        char* fields[8];
        for (char*& field : fields)
            field = &sentinel;
        // Starting from the sentinel tells a rest that was set to null from one that was never
        // set.
        char* rest = &sentinel;
        int count = SplitFields(text.data(), fields, test.max, &rest);

        // A negative count is taken as zero, because it would otherwise form a range that ends
        // before it begins.
        std::vector<std::string> actual(fields, fields + (count > 0 ? count : 0));
        EXPECT_EQ(Joined(test.fields), Joined(actual)) << test.name;
        for (int i = count > 0 ? count : 0; i < 8; ++i)
            EXPECT_EQ(&sentinel, fields[i]) << test.name << ": entry " << i << " written";
        if (test.rest)
        {
            // These two checks must stop the test: the lines below read through rest and the byte
            // before it, which is valid only if rest points into the text behind a cut separator.
            ASSERT_NE(nullptr, rest) << test.name;
            ASSERT_NE(&sentinel, rest) << test.name;
            EXPECT_STREQ(test.rest, rest) << test.name;
            EXPECT_EQ('\0', rest[-1]) << test.name << ": the separator before the rest is cut";
        }
        else
        {
            EXPECT_EQ(nullptr, rest) << test.name;
        }
    }
}

TEST(TextHelpers, SplitFieldsOfNullText)
{
    // Null text must still set rest to null, replacing the sentinel, and report zero fields.
    char* fields[2] = {nullptr, nullptr};
    char sentinel = 0;
    char* rest = &sentinel;
    EXPECT_EQ(0, SplitFields(nullptr, fields, 2, &rest));
    EXPECT_EQ(nullptr, rest);
    // An array and not a pointer to the literal, since the split writes terminators into it.
    char text[] = "a|b";
    EXPECT_EQ(2, SplitFields(text, fields, 2, nullptr)) << "rest is optional";
}

struct TrimCase
{
    const char* name;
    const char* text;
    const char* expected;
};

TEST(TextHelpers, TrimSpaces)
{
    // Only the space character counts as a blank. In " \t a \t " trimming stops at the tabs, so
    // the blanks between the tabs and the a stay.
    const TrimCase cases[] = {
        {"blanks at both ends", "  ab  ", "ab"},
        {"inner blanks kept", " a b ", "a b"},
        {"tabs are not blanks", "\tab\t", "\tab\t"},
        {"blanks inside tabs", " \t a \t ", "\t a \t"},
        {"all blank", "   ", ""},
        {"empty", "", ""},
        {"nothing to trim", "ab", "ab"},
        {"double-byte text", " \xD6\xF7\xB9\xDC ", "\xD6\xF7\xB9\xDC"},
    };
    for (const TrimCase& test : cases)
    {
        std::vector<char> text(test.text, test.text + std::strlen(test.text) + 1);
        // The result must be the address passed in, so leading blanks have to go by moving the
        // text to the front, not by returning a later address.
        EXPECT_EQ(text.data(), TrimSpaces(text.data())) << test.name;
        EXPECT_STREQ(test.expected, text.data()) << test.name;
    }
    EXPECT_EQ(nullptr, TrimSpaces(nullptr));
}

// The size counts the terminator: size 4 leaves room for three bytes of text.
struct CutCase
{
    const char* name;
    const char* text;
    int size;
    const char* expected;
};

TEST(TextHelpers, CopyTextCutNeverSplitsADoubleByteCharacter)
{
    // With "ab" and a two-byte character, size 4 has one byte left, which would hold only the lead
    // byte, so the whole character is dropped; size 5 keeps it. A lead byte that ends the source
    // has no partner to lose and is copied as it is.
    const CutCase cases[] = {
        {"fits", "abc", 8, "abc"},
        {"fits exactly", "abc", 4, "abc"},
        {"cut", "abcdef", 4, "abc"},
        {"cut before a character that does not fit", "ab\xD6\xF7", 4, "ab"},
        {"character fits exactly", "ab\xD6\xF7", 5, "ab\xD6\xF7"},
        {"trail byte 0x7C", "\x81\x7Cz", 2, ""},
        {"trail byte 0x7C kept whole", "\x81\x7Cz", 3, "\x81\x7C"},
        {"lone lead byte at the end", "a\x81", 8, "a\x81"},
        {"room for the terminator only", "abc", 1, ""},
        {"null text", nullptr, 4, ""},
    };
    for (const CutCase& test : cases)
    {
        // Larger than the largest size in the table, 8, so each row leaves filler to check from
        // its size onward.
        char out[12];
        std::memset(out, 'z', sizeof(out));
        CopyTextCut(out, test.text, test.size);
        EXPECT_STREQ(test.expected, out) << test.name;
        for (size_t i = static_cast<size_t>(test.size); i < sizeof(out); ++i)
            ASSERT_EQ('z', out[i]) << test.name << ": byte " << i << " written";
    }
}

TEST(TextHelpers, CopyTextCutWithoutRoomWritesNothing)
{
    // The array has no terminator, as even that must not be written when the size is zero or
    // negative; hence the comparison by memcmp. The call with a null destination only has to
    // return.
    char out[4] = {'z', 'z', 'z', 'z'};
    CopyTextCut(out, "abc", 0);
    CopyTextCut(out, "abc", -2);
    CopyTextCut(nullptr, "abc", 4);
    EXPECT_EQ(0, std::memcmp(out, "zzzz", 4));
}

TEST(TextHelpers, IntToString)
{
    struct Case
    {
        int value;
        const char* expected;
    };
    // The lowest int has no positive counterpart, so a conversion that negates first and then
    // collects digits would overflow on it.
    const Case cases[] = {{0, "0"}, {42, "42"}, {-1, "-1"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
    for (const Case& test : cases)
        EXPECT_STREQ(test.expected, IntToString(test.value)) << test.value;
}
}
