/*
 * Pins down the behaviour of CString, CArray, CPtrArray, CMap and CMapStringToPtr that callers can
 * depend on. The string tests look at double-byte text, whose second byte may equal an ASCII
 * character, and at edits made through a raw buffer. The collection tests build up small contents
 * step by step, so each expectation depends on the calls before it.
 */
#include <afxtempl.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
TEST(CString, DoubleByteTextIsSearchedByCharacters)
{
    // "中|文" with a trail byte equal to '|' in the first character (0x81 0x7C).
    CString text("\x81\x7C|\xD6\xD0");
    // Two bytes for the first character, one for the bar and two for the last character make 5.
    EXPECT_EQ(5, text.GetLength()) << "lengths count bytes";
    EXPECT_EQ(2, text.Find('|')) << "the trail byte 0x7C is not a '|'";
    EXPECT_EQ(2, text.ReverseFind('|'));
    CString upper("ab\xD6\xD0" "cd");
    upper.MakeUpper();
    EXPECT_STREQ("AB\xD6\xD0" "CD", upper) << "double-byte characters are left alone";
    EXPECT_EQ(0, CString("Abc").CompareNoCase("aBC"));
    // 0x81 0x41 and 0x81 0x61 are two characters: their trail bytes are not letters.
    EXPECT_NE(0, CString("\x81\x41").CompareNoCase("\x81\x61"));
    EXPECT_EQ(0, CString("C:\\\xC6\xA4\xB7\xF4\\Skin.INI").CompareNoCase("c:\\\xC6\xA4\xB7\xF4\\skin.ini"));
    // Without regard to case "ab" is the beginning of "AbC", so the shorter text sorts first and
    // the result is negative.
    EXPECT_GT(0, CString("ab").CompareNoCase("AbC"));
}

TEST(CString, FormatTrimAndSlices)
{
    CString text;
    text.Format("%s:%d", "座位", 3);
    EXPECT_STREQ("座位:3", text);
    text.AppendFormat("/%02x", 10);
    EXPECT_STREQ("座位:3/0a", text);
    CString padded("  both  ");
    padded.Trim();
    EXPECT_STREQ("both", padded);
    CString word("abcdef");
    EXPECT_STREQ("ab", word.Left(2));
    EXPECT_STREQ("cd", word.Mid(2, 2));
    EXPECT_STREQ("ef", word.Right(2));
    // A start beyond the six characters gives an empty string, not an error.
    EXPECT_STREQ("", word.Mid(10));
    EXPECT_EQ(1, word.Replace("c", "CC"));
    EXPECT_STREQ("abCCdef", word);
    // The caller may write into the buffer directly until ReleaseBuffer, which takes the new
    // length from the terminating null: "abCCdef" becomes "X".
    LPSTR buffer = word.GetBuffer(20);
    buffer[0] = 'X';
    buffer[1] = '\0';
    word.ReleaseBuffer();
    EXPECT_STREQ("X", word);
}

TEST(CArray, GrowsShrinksAndRefusesBadIndexes)
{
    CArray<int, int> array;
    EXPECT_EQ(0, array.Add(5));
    EXPECT_EQ(1, array.Add(7));
    array.InsertAt(1, 6);
    // The array holds 5, 6, 7 here. Setting index 5 grows it to six elements and fills the gap at
    // 3 and 4 with zeros.
    array.SetAtGrow(5, 9);
    ASSERT_EQ(6, array.GetSize());
    EXPECT_EQ(6, array[1]);
    EXPECT_EQ(0, array[4]);
    // Takes out the two zeros at 3 and 4, which leaves 5, 6, 7, 9.
    array.RemoveAt(3, 2);
    EXPECT_EQ(4, array.GetSize());
    EXPECT_EQ(9, array.GetAt(3));
    // Changes at a bad index are ignored and leave the size alone, whereas reading at one throws,
    // as the GetAt below shows.
    array.SetAt(10, 1);
    array.RemoveAt(-1);
    EXPECT_EQ(4, array.GetSize());
    EXPECT_THROW(array.GetAt(4), std::out_of_range);

    CPtrArray pointers;
    int value = 3;
    pointers.Add(&value);
    EXPECT_EQ(&value, pointers[0]);
}

TEST(CMap, LookupsAndIteration)
{
    CMap<int, int, CString, LPCSTR> map;
    map.SetAt(3, "三");
    map.SetAt(1, "一");
    map[2] = "二";
    CString value;
    EXPECT_TRUE(map.Lookup(2, value));
    EXPECT_STREQ("二", value);
    EXPECT_FALSE(map.Lookup(4, value));
    EXPECT_TRUE(map.RemoveKey(3));
    EXPECT_FALSE(map.RemoveKey(3));
    std::set<int> keys;
    // GetNextAssoc moves the position on and makes it null after the last pair, which ends the
    // loop. The keys go into a set because the order of a map's pairs is not part of the check.
    for (POSITION position = map.GetStartPosition(); position;)
    {
        int key = 0;
        map.GetNextAssoc(position, key, value);
        keys.insert(key);
    }
    EXPECT_EQ((std::set<int>{1, 2}), keys);

    CMapStringToPtr names;
    int one = 1;
    names.SetAt("甲", &one);
    void* found = nullptr;
    EXPECT_TRUE(names.Lookup("甲", found));
    EXPECT_EQ(&one, found);
    EXPECT_FALSE(names.Lookup("乙", found));
}
}
