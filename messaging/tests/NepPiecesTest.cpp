/*
 * Cuts buffers into pieces and joins them again, checking the entry layout between the two. Each
 * entry is a 4-byte length followed by that many bytes, 4000 at most. A join returns the number of
 * pieces, or 0 with one log line when an entry is bad; the fixture catches such lines through the
 * log's observer.
 */
#include "NepPieces.h"

#include "NepByteBuffer.h"
#include "NepFrame.h"
#include "NepLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Global because the observer is a plain function; the text is copied, so it stays readable after
// the log call returns.
std::vector<std::string> g_logged;
void Record(const char* text) { g_logged.push_back(text); }

class NepPiecesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_logged.clear();
        NepLogSetObserver(Record);
        NepLogInit("PiecesTest", 0x1);     // no file: the observer sees every line
    }
    // The observer is set for the whole process and would go on recording after this fixture is
    // done.
    void TearDown() override { NepLogSetObserver(nullptr); }

    static void Fill(CNepByteBuffer& buffer, int n)
    {
        buffer.Clear();
        for (int i = 0; i < n; ++i)
        {
            // Without i / 256 the pattern would repeat every 256 bytes, and some misplaced blocks
            // would go unnoticed.
            BYTE b = static_cast<BYTE>(i * 31 + i / 256);
            buffer.Append(&b, 1);
        }
    }
    // The length written and the number of bytes that follow are separate, so that an entry can
    // lie about its size.
    static void AppendEntry(CNepByteBuffer& pieces, int32_t n, int bytes)
    {
        BYTE length[4];
        NepWriteInt32(length, n);
        pieces.Append(length, 4);
        std::vector<BYTE> body(static_cast<size_t>(bytes), 0x11);
        pieces.Append(body.data(), bytes);
    }
};

TEST_F(NepPiecesTest, SplitCutsFullPiecesAndOneRest)
{
    struct Case { int size; std::vector<int> lengths; };
    // An exact multiple such as 8000 must not produce an empty last piece. 8001 gives entries of
    // 4004, 4004 and 5 bytes.
    const Case cases[] = {
        {0, {}}, {1, {1}}, {3999, {3999}}, {4000, {4000}}, {4001, {4000, 1}}, {8000, {4000, 4000}},
        {8001, {4000, 4000, 1}}, {100000, std::vector<int>(25, 4000)},
    };
    for (const Case& test : cases)
    {
        CNepByteBuffer source, pieces;
        Fill(source, test.size);
        EXPECT_EQ(static_cast<int>(test.lengths.size()), NepSplitPieces(source, pieces)) << test.size;
        // Splitting uses up its source, which is why the original is filled again below for the
        // comparison.
        EXPECT_EQ(0, source.Size());
        int at = 0;
        for (int length : test.lengths)
        {
            ASSERT_LE(at + 4, pieces.Size());
            EXPECT_EQ(length, NepReadInt32(pieces.At(at))) << test.size;
            at += 4 + length;
        }
        // The walk must end exactly at the buffer's end, with nothing after the last entry.
        EXPECT_EQ(at, pieces.Size());

        CNepByteBuffer joined, original;
        Fill(original, test.size);
        EXPECT_EQ(static_cast<int>(test.lengths.size()), NepJoinPieces(pieces, joined));
        ASSERT_EQ(original.Size(), joined.Size());
        // With no bytes there is nothing to compare, and At(0) is not asked of an empty buffer.
        EXPECT_EQ(0, test.size ? std::memcmp(original.At(0), joined.At(0), static_cast<size_t>(test.size)) : 0);
    }
}

TEST_F(NepPiecesTest, JoinIgnoresUpToFourStrayBytes)
{
    for (int stray = 1; stray <= 4; ++stray)
    {
        CNepByteBuffer pieces, out;
        AppendEntry(pieces, 10, 10);
        // Four bytes of 0xFF would read as a length of -1. That no line is logged shows that a
        // tail of four bytes is not taken as an entry.
        std::vector<BYTE> tail(static_cast<size_t>(stray), 0xFF);
        pieces.Append(tail.data(), stray);
        EXPECT_EQ(1, NepJoinPieces(pieces, out)) << stray;
        EXPECT_EQ(10, out.Size());
    }
    EXPECT_TRUE(g_logged.empty());
}

TEST_F(NepPiecesTest, JoinRefusesBadLengthsAndLogsThem)
{
    struct Case { const char* name; int32_t n; int bytes; const char* line; };
    // 4001 has all its bytes present, so only the limit can refuse it. 100 is within the limit but
    // has only 50 bytes behind it, which gives the other log line.
    const Case cases[] = {
        {"too long", 4001, 4001, "packet length error! len = 4001"},
        {"negative", -5, 10, "packet length error! len = -5"},
        {"more than is there", 100, 50, "packet decompose error! len = 100"},
    };
    for (const Case& test : cases)
    {
        g_logged.clear();
        CNepByteBuffer pieces, out;
        // A good entry comes first: one bad entry makes the whole join return 0, not the count so
        // far.
        AppendEntry(pieces, 10, 10);
        AppendEntry(pieces, test.n, test.bytes);
        EXPECT_EQ(0, NepJoinPieces(pieces, out)) << test.name;
        ASSERT_EQ(1u, g_logged.size()) << test.name;
        EXPECT_EQ(test.line, g_logged[0]) << test.name;
    }
}

TEST_F(NepPiecesTest, JoinOfNothingJoinsNoPiece)
{
    CNepByteBuffer pieces, out;
    EXPECT_EQ(0, NepJoinPieces(pieces, out));
    // The size is passed explicitly because the bytes are zeros; three cannot hold a length.
    pieces.Append("\0\0\0", 3);
    EXPECT_EQ(0, NepJoinPieces(pieces, out));
}
}
