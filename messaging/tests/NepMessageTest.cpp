/*
 * Checks how messages are copied, freed and turned into bytes and back. The plain form is six
 * 4-byte header words, a 4-byte length and then the data, so the data starts at byte 28. Copying
 * and reading give the message a data block of its own, which the tests release with
 * NepFreeMessageData.
 */
#include "NepMessage.h"

#include "NepByteBuffer.h"
#include "NepFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Six consecutive values, so that a word stored in the wrong place shows up by its number.
NepMessageHeader Words(int32_t base)
{
    return NepMessageHeader{base, base + 1, base + 2, base + 3, base + 4, base + 5};
}

TEST(NepMessage, CopyOfAnEmptyMessageHasNoData)
{
    NepMessage source = {Words(1), 0, nullptr};
    NepMessage copy;
    // The copy starts as garbage, so a null data pointer afterwards must have been written by the
    // copy itself.
    std::memset(&copy, 0x77, sizeof(copy));
    EXPECT_EQ(0, NepCopyMessage(copy, source));
    EXPECT_EQ(nullptr, copy.data);
    EXPECT_EQ(2, copy.header.code);
}

TEST(NepMessage, CopyMakesItsOwnBlockAndFreeClearsIt)
{
    BYTE data[] = {1, 2, 3};
    NepMessage source = {Words(10), 3, data};
    NepMessage copy = {};
    EXPECT_EQ(3, NepCopyMessage(copy, source));
    ASSERT_NE(nullptr, copy.data);
    EXPECT_NE(data, copy.data);
    EXPECT_EQ(0, std::memcmp(data, copy.data, 3));
    NepFreeMessageData(&copy);
    EXPECT_EQ(nullptr, copy.data);
    // Freeing set the pointer to null, so a second call has nothing to release; a null message is
    // accepted too.
    NepFreeMessageData(&copy);
    NepFreeMessageData(nullptr);
}

TEST(NepMessage, PlainMessageRoundTrip)
{
    const BYTE data[] = "payload";
    CNepByteBuffer buffer;
    NepLayOutPlainMessage(Words(200110), data, 7, buffer);
    // 24 header bytes + 4 length bytes + 7 data bytes; the string's terminator is not part of the
    // message.
    ASSERT_EQ(35, buffer.Size());
    EXPECT_EQ(200111, NepReadInt32(buffer.At(4)));
    EXPECT_EQ(7, NepReadInt32(buffer.At(24)));

    NepMessage message = {};
    ASSERT_TRUE(NepReadPlainMessage(buffer, message));
    EXPECT_EQ(200110, message.header.word0);
    EXPECT_EQ(200115, message.header.word5);
    ASSERT_EQ(7, message.length);
    EXPECT_EQ(0, std::memcmp(data, message.data, 7));
    NepFreeMessageData(&message);

    // The same buffer is used again, and what is read must be the new message, not the earlier
    // payload.
    NepLayOutPlainMessage(Words(1), nullptr, 0, buffer);
    ASSERT_TRUE(NepReadPlainMessage(buffer, message));
    EXPECT_EQ(0, message.length);
    EXPECT_EQ(nullptr, message.data);
}

TEST(NepMessage, ReadRefusesLengthsThatDoNotFit)
{
    struct Case { const char* name; int size; int32_t length; };
    // 27 bytes are one short of the fixed part. 40 bytes leave 12 for data, so 13 is one too many.
    // The last length would overflow an int if 28 were added to it.
    const Case cases[] = {{"short header", 27, 0}, {"negative", 28, -1}, {"more than arrived", 40, 13},
                          {"huge", 28, 0x7FFFFFFF}};
    for (const Case& test : cases)
    {
        CNepByteBuffer buffer;
        std::vector<BYTE> bytes(static_cast<size_t>(test.size), 0);
        if (test.size >= 28)
            NepWriteInt32(&bytes[24], test.length);
        buffer.Append(bytes.data(), test.size);
        // The 9 is a marker: a refused read must leave the message as it was.
        NepMessage message = {Words(5), 9, nullptr};
        EXPECT_FALSE(NepReadPlainMessage(buffer, message)) << test.name;
        EXPECT_EQ(9, message.length) << test.name << ": untouched";
        EXPECT_EQ(test.size, buffer.Size()) << test.name;
    }
}
}
