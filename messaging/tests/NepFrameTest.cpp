/*
 * Builds frames from a fixed header and a byte pattern, then checks their layout, their CRC and
 * the sizes the checker accepts. A full frame is a 4-byte length L, a 52-byte header, a 4-byte
 * piece length and the piece, so a piece of n bytes gives L = 56 + n and a size of n + 60. Build
 * returns the finished bytes, and the tests read or damage words in them by offset: 12 for the CRC
 * flag, 16 for the CRC.
 */
#include "NepFrame.h"

#include "NepByteBuffer.h"
#include "NepCrc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
NepFrameHeader MakeHeader()
{
    NepFrameHeader header;
    std::memset(&header, 0x5A, sizeof(header));     // reserved words must not leak onto the wire
    header.type = NEP_FRAME_MESSAGE;
    header.sequence = 7;
    header.crcFlag = 0;
    header.crc = 0;
    header.messageId = 3;
    header.pieceIndex = 2;
    header.lastPiece = 1;
    header.replyExpected = 1;
    return header;
}

// Returns an empty vector when the builder refuses the piece, so a test can tell refusal from a
// frame by size alone.
std::vector<BYTE> Build(int n, BOOL protect)
{
    // For n of 0 or less one byte is still allocated, so the builder gets a real pointer and can
    // refuse only because of n.
    std::vector<BYTE> piece(static_cast<size_t>(n > 0 ? n : 1));
    for (size_t i = 0; i < piece.size(); ++i)
        piece[i] = static_cast<BYTE>(i * 13);
    CNepByteBuffer out;
    CNepCrc32 crc;
    if (!NepBuildFrame(out, MakeHeader(), piece.data(), n, protect, crc))
        return {};
    return std::vector<BYTE>(out.At(0), out.At(0) + out.Size());
}

TEST(NepFrame, LayoutOfAnUnprotectedFrame)
{
    std::vector<BYTE> frame = Build(5, FALSE);
    ASSERT_EQ(65u, frame.size());
    // Word 0 is L = 56 + 5 = 61 and word 14 the piece length. Words 5, 6, 10, 12 and 13 held 0x5A
    // bytes in the header and must come out as 0.
    const int32_t expected[] = {61, 1, 7, 0, 0, 0, 0, 3, 2, 1, 0, 1, 0, 0, 5};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(expected[i], NepReadInt32(&frame[static_cast<size_t>(4 * i)])) << "word " << i;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(static_cast<BYTE>(i * 13), frame[static_cast<size_t>(60 + i)]);
}

TEST(NepFrame, ProtectedFrameCarriesTheCrcOfItsZeroedSelf)
{
    std::vector<BYTE> frame = Build(4000, TRUE);
    ASSERT_EQ(4060u, frame.size());
    EXPECT_EQ(4056, NepReadInt32(&frame[0]));
    EXPECT_EQ(1, NepReadInt32(&frame[12]));
    uint32_t stored = static_cast<uint32_t>(NepReadInt32(&frame[16]));
    // The CRC covers the whole frame, length word included, with flag and CRC taken as 0. Both are
    // therefore cleared in a copy before computing.
    std::vector<BYTE> zeroed = frame;
    NepWriteInt32(&zeroed[12], 0);
    NepWriteInt32(&zeroed[16], 0);
    CNepCrc32 crc;
    EXPECT_EQ(crc.Compute(zeroed.data(), static_cast<DWORD>(zeroed.size())), stored);
    EXPECT_TRUE(NepCheckFrame(frame.data(), static_cast<int>(frame.size()), crc));
}

TEST(NepFrame, PieceLengthMustBeOneTo4000)
{
    for (int n : {0, -1, 4001})
        EXPECT_TRUE(Build(n, FALSE).empty()) << n;
    EXPECT_EQ(61u, Build(1, FALSE).size());
}

TEST(NepFrame, ValidLengths)
{
    struct Case { int32_t length; bool valid; };
    // Accepted are 24, a bare header unit, and 57 to 4056, which is 56 plus a piece of 1 to 4000
    // bytes. Nothing between 24 and 57 is valid.
    const Case cases[] = {{24, true}, {57, true}, {4056, true}, {1000, true}, {56, false}, {4057, false},
                          {0, false}, {-1, false}, {23, false}, {25, false}, {0x7FFFFFFF, false}};
    for (const Case& test : cases)
        EXPECT_EQ(test.valid, NepIsValidFrameLength(test.length) != FALSE) << test.length;
}

TEST(NepFrame, CheckLooksAtTheCrcOnlyWhenFlagged)
{
    CNepCrc32 crc;
    std::vector<BYTE> plain = Build(100, FALSE);
    NepWriteInt32(&plain[16], 0x12345678);
    EXPECT_TRUE(NepCheckFrame(plain.data(), static_cast<int>(plain.size()), crc)) << "flag 0: CRC not tested";

    std::vector<BYTE> bad = Build(100, TRUE);
    NepWriteInt32(&bad[16], NepReadInt32(&bad[16]) ^ 1);
    EXPECT_FALSE(NepCheckFrame(bad.data(), static_cast<int>(bad.size()), crc));

    std::vector<BYTE> flipped = Build(100, TRUE);
    // Byte 100 is piece byte 40, as the piece starts at 60; damage to the data must show as well
    // as damage to the CRC.
    flipped[100] ^= 0x80;
    EXPECT_FALSE(NepCheckFrame(flipped.data(), static_cast<int>(flipped.size()), crc));
}

TEST(NepFrame, CheckNeedsTheWholeFrameAndNothingMore)
{
    CNepCrc32 crc;
    std::vector<BYTE> frame = Build(10, TRUE);
    // The frame has 70 bytes and L = 66, so 69 and 71 both fail. A size of 3 cannot even hold the
    // length word.
    EXPECT_FALSE(NepCheckFrame(frame.data(), static_cast<int>(frame.size()) - 1, crc));
    frame.push_back(0);
    EXPECT_FALSE(NepCheckFrame(frame.data(), static_cast<int>(frame.size()), crc)) << "size must be L + 4";
    EXPECT_FALSE(NepCheckFrame(frame.data(), 3, crc));
}

TEST(NepFrame, ShortHeaderUnitIsCheckedOverItsOwn28Bytes)
{
    // Heap block of exactly 28 bytes: the sanitizers catch any read past it.
    std::vector<BYTE> unit(28, 0);
    NepWriteInt32(&unit[0], 24);
    NepWriteInt32(&unit[4], NEP_FRAME_MESSAGE);
    NepWriteInt32(&unit[8], 9);
    CNepCrc32 crc;
    EXPECT_TRUE(NepCheckFrame(unit.data(), 28, crc));
    // Computed while words 12 and 16 are still 0, which is the state the CRC is defined over; the
    // flag and value go in afterwards.
    uint32_t value = crc.Compute(unit.data(), 28);
    NepWriteInt32(&unit[12], 1);
    NepWriteInt32(&unit[16], static_cast<int32_t>(value));
    EXPECT_TRUE(NepCheckFrame(unit.data(), 28, crc));
    NepWriteInt32(&unit[12], 1);
    NepWriteInt32(&unit[16], static_cast<int32_t>(value + 1));
    EXPECT_FALSE(NepCheckFrame(unit.data(), 28, crc));
}
}
