/*
 * Checks CNepByteBuffer, a byte queue that takes data at both ends and gives it up at the front.
 * The tests pin down how capacity grows in blocks of 1024 and stays when bytes leave, which counts
 * are refused, and that mixed traffic keeps bytes in order. Refusal shows as a result of 0 with
 * contents and capacity unchanged. The two long tests compare the buffer with a plain vector or
 * string that undergoes the same steps.
 */
#include "NepByteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Copies by length, not up to a zero byte, so content with zeros compares in full.
std::string Held(const CNepByteBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.At(0)), static_cast<size_t>(buffer.Size()));
}

// Neighbouring bytes differ and the sequence repeats only after 256, so a lost, doubled or shifted
// byte shows up in a comparison.
std::vector<BYTE> Pattern(int n)
{
    std::vector<BYTE> bytes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<BYTE>(i * 7 + 3);
    return bytes;
}

TEST(NepByteBuffer, CapacityGrowsInStepsOf1024AndNeverShrinks)
{
    CNepByteBuffer buffer;
    EXPECT_EQ(0, buffer.Size());
    EXPECT_EQ(0, buffer.Capacity());
    std::vector<BYTE> bytes = Pattern(1025);
    // Even a single byte brings a whole block of 1024; the append below makes 1025 held bytes,
    // which needs a second block.
    buffer.Append(bytes.data(), 1);
    EXPECT_EQ(1024, buffer.Capacity());
    buffer.Append(bytes.data(), 1024);
    EXPECT_EQ(1025, buffer.Size());
    EXPECT_EQ(2048, buffer.Capacity());
    EXPECT_EQ(1025, buffer.DropFront(1025));
    EXPECT_EQ(0, buffer.Size());
    EXPECT_EQ(2048, buffer.Capacity());
    buffer.Clear();
    EXPECT_EQ(2048, buffer.Capacity());
}

TEST(NepByteBuffer, ReserveReportsTheNewCapacityOnlyWhenItGrows)
{
    struct Case { int have; int ask; int result; int capacity; };
    // Asking for 5000 gives five blocks, 5120. A result of 0 means that nothing grew, whether the
    // room was already there or the request was zero or negative, so a caller cannot read it as
    // failure alone.
    const Case cases[] = {
        {0, 1, 1024, 1024}, {0, 1024, 1024, 1024}, {0, 1025, 2048, 2048}, {1024, 1000, 0, 1024},
        {2048, 2048, 0, 2048}, {1024, 5000, 5120, 5120}, {0, 0, 0, 0}, {0, -5, 0, 0},
    };
    for (const Case& test : cases)
    {
        CNepByteBuffer buffer;
        if (test.have)
            buffer.Reserve(test.have);
        EXPECT_EQ(test.result, buffer.Reserve(test.ask)) << test.have << " asked " << test.ask;
        EXPECT_EQ(test.capacity, buffer.Capacity()) << test.have << " asked " << test.ask;
    }
}

// On a new buffer Clear reserves a block, so it is not free of side effects; a capacity already
// larger stays, as the first test shows.
TEST(NepByteBuffer, ClearMakesTheFirstBlock)
{
    CNepByteBuffer buffer;
    buffer.Clear();
    EXPECT_EQ(1024, buffer.Capacity());
    EXPECT_EQ(0, buffer.Size());
}

TEST(NepByteBuffer, EnsureRoomGrowsOnlyWhenBothSizeAndCapacityFallShort)
{
    CNepByteBuffer buffer;
    // Rounds up like Reserve: 3000 becomes three blocks, 3072.
    buffer.EnsureRoom(3000);
    EXPECT_EQ(3072, buffer.Capacity());
    buffer.EnsureRoom(100);
    EXPECT_EQ(3072, buffer.Capacity());
}

TEST(NepByteBuffer, PrependAndAppendKeepOrder)
{
    CNepByteBuffer buffer;
    EXPECT_EQ(3, buffer.Append("def", 3));
    EXPECT_EQ(3, buffer.Prepend("abc", 3));
    EXPECT_EQ(3, buffer.Append("ghi", 3));
    EXPECT_EQ("abcdefghi", Held(buffer));
    // Zeroed so that the two bytes taken are followed by a terminator for the string comparison.
    char front[4] = {};
    EXPECT_EQ(2, buffer.TakeFront(front, 2));
    EXPECT_STREQ("ab", front);
    EXPECT_EQ(1, buffer.Prepend("X", 1));
    EXPECT_EQ("Xcdefghi", Held(buffer));
    EXPECT_EQ(0, buffer.Append("", 0));
    EXPECT_EQ(0, buffer.Prepend("", 0));
    EXPECT_EQ("Xcdefghi", Held(buffer));
}

// The limit is the capacity, not the bytes held. With 5 held and a capacity of 1024, asking for
// 1024 gives 5, but asking for 1025 gives none and leaves the contents alone.
TEST(NepByteBuffer, TakeFrontTakesWhatIsHeldUpToTheCapacity)
{
    CNepByteBuffer buffer;
    buffer.Append("hello", 5);
    char out[2048] = {};
    EXPECT_EQ(0, buffer.TakeFront(out, 1025)) << "more than the capacity takes nothing";
    EXPECT_EQ("hello", Held(buffer));
    EXPECT_EQ(5, buffer.TakeFront(out, 1024)) << "more than held takes all held";
    EXPECT_STREQ("hello", out);
    EXPECT_EQ(0, buffer.Size());
    EXPECT_EQ(0, buffer.TakeFront(out, 10));
}

TEST(NepByteBuffer, NegativeCountsAreRefused)
{
    CNepByteBuffer buffer;
    buffer.Append("abc", 3);
    char out[4] = {};
    EXPECT_EQ(0, buffer.Append("x", -1));
    EXPECT_EQ(0, buffer.Prepend("x", -1));
    EXPECT_EQ(0, buffer.TakeFront(out, -1));
    EXPECT_EQ(0, buffer.DropFront(-3));
    EXPECT_EQ(0, buffer.Reserve(-1));
    EXPECT_EQ("abc", Held(buffer));
    EXPECT_EQ(1024, buffer.Capacity());
}

// Sizes whose sum with the held bytes passes the largest block (or wraps the
// int it is counted in) are refused before anything is reserved or copied;
// the source is never read, so a small one stands in for the huge count.
TEST(NepByteBuffer, CountsThatWouldOverflowTheBufferAreRefused)
{
    const char source[8] = "1234567";
    struct Case { const char* name; int held; int n; };
    // In the first row 3 + (INT_MAX - 2) passes INT_MAX by one. In the third the sum is MAX_HELD +
    // 1, the smallest that must be refused.
    const Case cases[] = {
        {"sum wraps past INT_MAX", 3, 0x7FFFFFFF - 2},
        {"n alone is INT_MAX", 3, 0x7FFFFFFF},
        {"one byte more than fits", 3, CNepByteBuffer::MAX_HELD - 2},
        {"INT_MAX into an empty buffer", 0, 0x7FFFFFFF},
        {"one past the largest block, empty buffer", 0, CNepByteBuffer::MAX_HELD + 1},
    };
    for (const Case& test : cases)
    {
        for (bool front : {false, true})
        {
            SCOPED_TRACE(std::string(test.name) + (front ? ", prepended" : ", appended"));
            CNepByteBuffer buffer;
            buffer.Append("abc", test.held);
            // Read after the first append, so the check below sees growth caused by the refused
            // call alone.
            int capacity = buffer.Capacity();
            int result = front ? buffer.Prepend(source, test.n) : buffer.Append(source, test.n);
            EXPECT_EQ(0, result);
            EXPECT_EQ(std::string("abc", static_cast<size_t>(test.held)), Held(buffer));
            EXPECT_EQ(capacity, buffer.Capacity()) << "nothing reserved";
        }
    }
}

// A message taken apart piece by piece and built again: what every frame does.
TEST(NepByteBuffer, InterleavedFrontAndBackTrafficKeepsEveryByte)
{
    std::vector<BYTE> source = Pattern(100000);
    CNepByteBuffer buffer;
    std::vector<BYTE> out;
    size_t written = 0;
    int step = 1;
    while (out.size() < source.size())
    {
        // Chunk sizes vary with step, and the minimum stops at the end of the source. In step 1,
        // 38 bytes go in and 2 come out. Once all is written n is 0, and the loop only drains.
        int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(step * 37 % 5000 + 1), source.size() - written));
        if (n > 0)
        {
            buffer.Append(source.data() + written, n);
            written += static_cast<size_t>(n);
        }
        BYTE chunk[4000];
        // Each third step asks for 4000, which takes nothing until the capacity has reached that
        // size. The other requests are at most 97, so chunk is large enough for all of them.
        int taken = buffer.TakeFront(chunk, step % 3 == 0 ? 4000 : 1 + step % 97);
        out.insert(out.end(), chunk, chunk + taken);
        ++step;
        ASSERT_LE(buffer.Size(), buffer.Capacity());
        ASSERT_EQ(0, buffer.Capacity() % 1024);
    }
    EXPECT_TRUE(out == source);
}

// Prepends, drops and appends in turn, with a string as the model. The whole content is compared
// after each step, so a failure names the first step that went wrong.
TEST(NepByteBuffer, RepeatedPrependAfterTakeFront)
{
    CNepByteBuffer buffer;
    std::string expected;
    for (int i = 0; i < 300; ++i)
    {
        char ch = static_cast<char>('a' + i % 26);
        buffer.Prepend(&ch, 1);
        expected.insert(expected.begin(), ch);
        if (i % 5 == 0)
        {
            // In step 0 just one byte is held, so asking for two drops that one; the model's
            // minimum mirrors this.
            buffer.DropFront(2);
            expected.erase(0, std::min<size_t>(2, expected.size()));
        }
        buffer.Append("!", 1);
        expected += '!';
        ASSERT_EQ(expected, Held(buffer)) << "step " << i;
    }
}
}
