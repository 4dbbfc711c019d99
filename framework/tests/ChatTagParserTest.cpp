/*
 * Checks how CChatTagParser cuts chat text into pieces and reads the tag at the front of a piece.
 * Most of the input comes from the file named by CHAT_TAG_CASES_FILE: LoadCases turns its lines
 * into expected pieces, CutAll runs the parser until it has no more, and the first test compares
 * the two lists and then passes each tag to ReadTag. The other tests use short literals for the
 * edges: null or empty text, a length shorter than the text, number limits and tags without keys.
 * Pieces point into the text they were cut from, so the text has to outlive them.
 */
#include "ChatTagParser.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// What the second reader (tools/chattags.py) expects of one piece.
struct ExpectedPiece
{
    std::string tag;
    std::string text;
    // False when the case file has "-" for the tag; the format fields below are then not compared.
    bool hasTag = false;
    int size = 0;
    // Wide enough for any unsigned 32-bit value to be read as a number; it is narrowed to COLORREF
    // only for the comparison.
    long long colour = 0;
    std::string face;
    int effects = 0;
    bool picture = false;
    // Stays 0 without a picture and is compared even then, so ReadTag has to leave nPicture at 0.
    int pictureNumber = 0;
};

struct TagCase
{
    std::string name;
    int maxSize = 0;
    BOOL links = FALSE;
    std::string text;
    std::vector<ExpectedPiece> pieces;
};

// Two digits make one byte, so "3c63" becomes "<c". A lone "-" stands for no bytes, because an
// empty word could not be read back with >>.
std::string FromHex(const std::string& hex)
{
    if (hex == "-")
        return std::string();
    std::string bytes;
    for (size_t at = 0; at + 1 < hex.size(); at += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    return bytes;
}

std::string ToHex(const std::string& bytes)
{
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex;
    // Unsigned, so that a byte such as 0xE9 gives the indexes 14 and 9 ("e9"); a negative char
    // would index before the table.
    for (unsigned char byte : bytes)
    {
        hex += DIGITS[byte >> 4];
        hex += DIGITS[byte & 0xF];
    }
    return hex.empty() ? "-" : hex;
}

// Each line belongs to what came before it: a "piece" line to the last case, a "format" line to
// that case's last piece. Lines of other kinds are passed over, and a file that can't be opened
// gives an empty list.
std::vector<TagCase> LoadCases()
{
    std::vector<TagCase> cases;
    std::ifstream file(CHAT_TAG_CASES_FILE);
    std::string line;
    while (std::getline(file, line))
    {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "case")
        {
            TagCase test;
            std::string text;
            words >> test.name >> test.maxSize >> test.links >> text;
            test.text = FromHex(text);
            cases.push_back(test);
        }
        else if (kind == "piece" && !cases.empty())
        {
            ExpectedPiece piece;
            std::string tag, text;
            words >> tag >> text;
            // Decided on the raw word, since after decoding only an empty string would be left.
            piece.hasTag = tag != "-";
            piece.tag = FromHex(tag);
            piece.text = FromHex(text);
            cases.back().pieces.push_back(piece);
        }
        else if (kind == "format" && !cases.empty() && !cases.back().pieces.empty())
        {
            ExpectedPiece& piece = cases.back().pieces.back();
            std::string face, picture;
            words >> piece.size >> piece.colour >> face >> piece.effects >> picture;
            piece.face = FromHex(face);
            piece.picture = picture != "-";
            piece.pictureNumber = piece.picture ? std::stoi(picture) : 0;
        }
    }
    return cases;
}

std::vector<ChatPiece> CutAll(const char* text, size_t length)
{
    std::vector<ChatPiece> pieces;
    CChatTagParser parser(text, static_cast<int>(length));
    // One piece serves all the calls, so a tag that NextPiece failed to clear would show up in the
    // following piece.
    ChatPiece piece = {};
    while (parser.NextPiece(piece))
        pieces.push_back(piece);
    return pieces;
}

TEST(ChatTagParser, AgreesWithTheSecondReaderOnEveryCase)
{
    std::vector<TagCase> cases = LoadCases();
    // Without this, a missing or cut-off case file would let the loop below pass with little or
    // nothing checked.
    ASSERT_GT(cases.size(), 1000u) << "cases from " << CHAT_TAG_CASES_FILE;
    for (const TagCase& test : cases)
    {
        SCOPED_TRACE(test.name + " text " + ToHex(test.text));
        // A heap copy of exactly the text's bytes, without a terminator, so that
        // the sanitizer sees any read past its end.
        std::vector<char> bytes(test.text.begin(), test.text.end());
        std::vector<ChatPiece> pieces = CutAll(bytes.data(), bytes.size());
        // Has to stop the test on a mismatch, because the loop uses one index for both lists.
        ASSERT_EQ(test.pieces.size(), pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            const ExpectedPiece& expected = test.pieces[i];
            const ChatPiece& piece = pieces[i];
            SCOPED_TRACE("piece " + std::to_string(i));
            EXPECT_EQ(expected.hasTag, piece.nTagLength > 0);
            // A piece without a tag may have a null pszTag, from which std::string must not be
            // built.
            EXPECT_EQ(ToHex(expected.tag), ToHex(std::string(piece.pszTag ? piece.pszTag : "", piece.nTagLength)));
            EXPECT_EQ(ToHex(expected.text), ToHex(std::string(piece.pszText, piece.nTextLength)));
            if (!expected.hasTag)
                continue;
            ChatTagFormat format = {};
            CChatTagParser::ReadTag(piece.pszTag, piece.nTagLength, test.maxSize, test.links, format);
            EXPECT_EQ(expected.size, format.nSize);
            EXPECT_EQ(static_cast<COLORREF>(expected.colour), format.crColour);
            EXPECT_EQ(ToHex(expected.face), ToHex(format.szFace));
            EXPECT_EQ(static_cast<DWORD>(expected.effects), format.dwEffects);
            EXPECT_EQ(expected.picture, format.bPicture != FALSE);
            EXPECT_EQ(expected.pictureNumber, format.nPicture);
        }
    }
}

// Tag and text of all pieces, joined in order, give back the 13 bytes of input. A '<' that meets
// another '<' or the end before any '>' is plain text.
TEST(ChatTagParser, PiecesPointIntoTheTextAndCoverIt)
{
    const std::string text = "a<c=1>b<<>c<d";
    std::vector<ChatPiece> pieces = CutAll(text.data(), text.size());
    // "a", "<c=1>b", "<", "<>c", "<d"
    ASSERT_EQ(5u, pieces.size());
    std::string joined;
    for (const ChatPiece& piece : pieces)
    {
        if (piece.pszTag)
            joined.append(piece.pszTag, piece.nTagLength);
        joined.append(piece.pszText, piece.nTextLength);
    }
    EXPECT_EQ(text, joined);
    // EXPECT_EQ on char pointers compares addresses, so this shows that the tag was not copied:
    // its '<' is at offset 1.
    EXPECT_EQ(text.data() + 1, pieces[1].pszTag);
    EXPECT_EQ(0, pieces[2].nTagLength);
    EXPECT_EQ(2, pieces[3].nTagLength);
}

TEST(ChatTagParser, EmptyAndNullTextsHaveNoPieces)
{
    ChatPiece piece = {};
    CChatTagParser empty("");
    EXPECT_FALSE(empty.NextPiece(piece));
    CChatTagParser none(nullptr);
    EXPECT_FALSE(none.NextPiece(piece));
    // The length given decides, not the terminator three bytes further on.
    CChatTagParser zeroLength("abc", 0);
    EXPECT_FALSE(zeroLength.NextPiece(piece));
}

TEST(ChatTagParser, TextLengthBoundsTheCut)
{
    // Only the first four bytes belong to the text: the '>' behind them is not its.
    const char text[] = "x<c=9>y";
    std::vector<ChatPiece> pieces;
    // Four bytes are "x<c=", so the tag is never closed and comes out as text in a piece of its
    // own.
    CChatTagParser parser(text, 4);
    ChatPiece piece = {};
    while (parser.NextPiece(piece))
        pieces.push_back(piece);
    ASSERT_EQ(2u, pieces.size());
    EXPECT_EQ(0, pieces[1].nTagLength);
    EXPECT_EQ("<c=", std::string(pieces[1].pszText, pieces[1].nTextLength));
}

struct NumberCase
{
    const char* name;
    const char* text;
    // Bytes ReadNumber may look at: fewer than the text holds in some cases, and zero or negative
    // in others.
    int length;
    int expected;
};

TEST(ChatTagParser, ReadNumberReadsAsAtoiWithinItsBytes)
{
    // Blanks, then at most one sign, then digits up to the first other byte. Values out of range
    // are clamped, for which atoi gives no guarantee. In "blanks and sign" the length of 8 takes
    // in the terminator, which ends the number like any other non-digit.
    const NumberCase cases[] = {
        {"digits", "123", 3, 123},
        {"stops at other", "12x3", 4, 12},
        {"blanks and sign", " \t\r\n-45", 8, -45},
        {"plus", "+7", 2, 7},
        {"sign alone", "-", 1, 0},
        {"no digits", "abc", 3, 0},
        {"two signs", "--5", 3, 0},
        {"blank after sign", "- 5", 3, 0},
        {"bounded", "12345", 3, 123},
        {"zero length", "9", 0, 0},
        {"negative length", "9", -1, 0},
        {"overflow", "99999999999", 11, INT_MAX},
        {"underflow", "-99999999999", 12, INT_MIN},
        {"int max", "2147483647", 10, INT_MAX},
        {"int min", "-2147483648", 11, INT_MIN},
        {"long run of digits", "00000000000000000000000000000000000000042", 41, 42},
    };
    for (const NumberCase& test : cases)
        EXPECT_EQ(test.expected, CChatTagParser::ReadNumber(test.text, test.length)) << test.name;
    EXPECT_EQ(0, CChatTagParser::ReadNumber(nullptr, 4));
}

TEST(ChatTagParser, ReadTagWithoutKeysGivesThePlainLook)
{
    for (const char* tag : {"<>", "<b>", "</c>", "<notify>"})
    {
        ChatTagFormat format = {};
        // Set beforehand to show that ReadTag resets the effects itself instead of adding to what
        // the caller passed.
        format.dwEffects = CHAT_EFFECT_BOLD;
        CChatTagParser::ReadTag(tag, static_cast<int>(std::strlen(tag)), 300, TRUE, format);
        EXPECT_EQ(CHAT_DEFAULT_SIZE, format.nSize) << tag;
        EXPECT_EQ(CHAT_DEFAULT_COLOUR, format.crColour) << tag;
        EXPECT_STREQ(CHAT_DEFAULT_FACE, format.szFace) << tag;
        EXPECT_EQ(0u, format.dwEffects) << tag;
        EXPECT_FALSE(format.bPicture) << tag;
    }
    ChatTagFormat none = {};
    CChatTagParser::ReadTag(nullptr, 5, 300, TRUE, none);
    EXPECT_EQ(CHAT_DEFAULT_SIZE, none.nSize);
    EXPECT_STREQ(CHAT_DEFAULT_FACE, none.szFace);
    CChatTagParser::ReadTag("<s=200>", 0, 300, TRUE, none);
    EXPECT_EQ(CHAT_DEFAULT_SIZE, none.nSize) << "no bytes, no keys";
}
}
