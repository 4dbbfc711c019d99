/*
 * Exercises the zlib buffer functions in both directions and the two stream classes.
 * NepDeflateBuffer and NepInflateBuffer hand back an array and a length, which the Deflate and
 * Inflate helpers take over and copy, so the tests deal in vectors. The zlib library is called
 * directly where the result needs an outside judge: to read a stream that was never finished and
 * to make one that was. The stream tests call the interface methods on objects that live on the
 * stack.
 */
#include "NepZlib.h"

#include "NepStreamSink.h"
#include "NepStreamSource.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::vector<BYTE> Text(size_t n)
{
    std::string words = "tiles rise row by row; pairs clear; reverse and cyclone ";
    std::vector<BYTE> bytes(n);
    // Steps through the sentence by 7 and shifts by one more every 91 bytes, so the text
    // compresses well without being one short pattern repeated.
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<BYTE>(words[(i * 7 + i / 91) % words.size()]);
    return bytes;
}

std::vector<BYTE> Deflate(const std::vector<BYTE>& input)
{
    BYTE* out = nullptr;
    int length = 0;
    // An empty vector means failure. It cannot be mistaken for a result, since a zlib stream has
    // at least its two header bytes.
    if (!NepDeflateBuffer(input.data(), static_cast<int>(input.size()), out, length))
        return {};
    // Takes ownership before the copy, so the array is deleted even if building the vector throws.
    std::unique_ptr<BYTE[]> owner(out);
    return std::vector<BYTE>(out, out + length);
}

bool Inflate(const std::vector<BYTE>& input, std::vector<BYTE>& result)
{
    BYTE* out = nullptr;
    int length = 0;
    if (!NepInflateBuffer(input.data(), static_cast<int>(input.size()), out, length))
        return false;
    std::unique_ptr<BYTE[]> owner(out);
    // The caller's vector is changed only on success.
    result.assign(out, out + length);
    return true;
}

TEST(NepZlib, RoundTripsManySizes)
{
    // 32768 is zlib's largest window, so the sizes from there on make it slide.
    for (size_t size : {1u, 15u, 16u, 4000u, 32768u, 32769u, 100000u, 300000u})
    {
        std::vector<BYTE> input = Text(size);
        std::vector<BYTE> deflated = Deflate(input);
        ASSERT_FALSE(deflated.empty()) << size;
        std::vector<BYTE> inflated;
        ASSERT_TRUE(Inflate(deflated, inflated)) << size;
        EXPECT_TRUE(inflated == input) << size;
    }
}

TEST(NepZlib, DeflateIsSyncFlushedAndNeverFinished)
{
    std::vector<BYTE> deflated = Deflate(Text(1000));
    // Two header bytes and the four marker bytes are the least there can be, and the access at
    // size - 4 below relies on it.
    ASSERT_GE(deflated.size(), 6u);
    EXPECT_EQ(0x78, deflated[0]) << "zlib header";
    const BYTE flushMarker[] = {0x00, 0x00, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(flushMarker, &deflated[deflated.size() - 4], 4)) << "ends with an empty stored block";

    // zlib itself sees a stream that has not ended.
    z_stream stream = {};
    ASSERT_EQ(Z_OK, inflateInit(&stream));
    std::vector<BYTE> out(2000);
    stream.next_in = deflated.data();
    stream.avail_in = static_cast<uInt>(deflated.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // Z_OK and not Z_STREAM_END shows that no final block was seen, although all 1000 bytes have
    // already come out.
    EXPECT_EQ(Z_OK, inflate(&stream, Z_SYNC_FLUSH));
    EXPECT_EQ(1000u, stream.total_out);
    inflateEnd(&stream);
}

TEST(NepZlib, InflateKeepsTheOutputOfAFinishedStream)
{
    for (size_t size : {5u, 100u, 70000u})
    {
        std::vector<BYTE> input = Text(size);
        // compressBound gives the worst case. compress then lowers length to the size really used,
        // and the vector is cut to it.
        uLongf length = compressBound(static_cast<uLong>(size));
        std::vector<BYTE> finished(length);
        ASSERT_EQ(Z_OK, compress(finished.data(), &length, input.data(), static_cast<uLong>(size)));
        finished.resize(length);
        finished.push_back(0xAB);   // bytes after the end are not part of the stream
        std::vector<BYTE> inflated;
        ASSERT_TRUE(Inflate(finished, inflated)) << size;
        EXPECT_TRUE(inflated == input) << size;
    }
}

TEST(NepZlib, InflateFailsOnCorruptData)
{
    std::vector<BYTE> deflated = Deflate(Text(5000));
    std::vector<BYTE> inflated;
    std::vector<BYTE> badHeader = deflated;
    // The low four bits of the first byte name the method, 8 for deflate as in 0x78. 0x00 names
    // method 0 and the 0xFF bytes below name 15, so both fail at the header.
    badHeader[0] = 0x00;
    EXPECT_FALSE(Inflate(badHeader, inflated));
    std::vector<BYTE> garbage(200, 0xFF);
    EXPECT_FALSE(Inflate(garbage, inflated));
    std::vector<BYTE> empty;
    EXPECT_FALSE(Inflate(empty, inflated));
}

TEST(NepZlib, InflatedOutputIsCapped)
{
    // One byte above the limit must fail and the limit itself must pass. Zeros shrink so far that
    // the small input gives no hint of the output size.
    std::vector<BYTE> zeros(static_cast<size_t>(NEP_MAX_INFLATED) + 1, 0);
    std::vector<BYTE> bomb = Deflate(zeros);
    ASSERT_FALSE(bomb.empty());
    EXPECT_LT(bomb.size(), 64u * 1024u);
    std::vector<BYTE> inflated;
    EXPECT_FALSE(Inflate(bomb, inflated));

    zeros.resize(static_cast<size_t>(NEP_MAX_INFLATED));
    EXPECT_TRUE(Inflate(Deflate(zeros), inflated));
    EXPECT_EQ(zeros.size(), inflated.size());
}

TEST(NepStreams, SourceReadsAndRefusesWrites)
{
    const BYTE data[] = {1, 2, 3, 4, 5};
    CNepStreamSource source(data, 5);
    BYTE out[8] = {};
    ULONG count = 99;
    EXPECT_EQ(S_OK, source.Read(out, 3, &count));
    EXPECT_EQ(3u, count);
    // Without a count pointer the result is S_FALSE, yet byte 4 is consumed. That is why the next
    // read, though it asks for 8, gets one byte with the value 5.
    EXPECT_EQ(S_FALSE, source.Read(out, 1, nullptr)) << "no count pointer";
    EXPECT_EQ(S_OK, source.Read(out, 8, &count));
    EXPECT_EQ(1u, count);
    EXPECT_EQ(5, out[0]);
    EXPECT_EQ(S_OK, source.Read(out, 8, &count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(E_ACCESSDENIED, source.Write(data, 1, &count));

    void* object = nullptr;
    EXPECT_EQ(S_OK, source.QueryInterface(IID_ISequentialStream, &object));
    EXPECT_EQ(static_cast<ISequentialStream*>(&source), object);
    // One flipped bit makes an interface id the source does not know; the output pointer must then
    // be set to null and not keep its earlier value.
    IID other = IID_ISequentialStream;
    other.Data1 ^= 1;
    EXPECT_EQ(E_NOINTERFACE, source.QueryInterface(other, &object));
    EXPECT_EQ(nullptr, object);
    // Both calls answer 1: the object is on the stack, so Release must not delete it.
    EXPECT_EQ(1u, source.AddRef());
    EXPECT_EQ(1u, source.Release());
}

TEST(NepStreams, SinkGrowsUpToItsLimitAndRefusesReads)
{
    CNepStreamSink sink(10);
    ULONG count = 0;
    EXPECT_EQ(S_OK, sink.Write("abcdef", 6, &count));
    EXPECT_EQ(6u, count);
    EXPECT_EQ(S_OK, sink.Write("ghij", 4, nullptr));
    // 6 + 4 bytes fill the limit of 10 exactly. The eleventh is refused, the count is set to 0 and
    // the earlier bytes stay.
    EXPECT_NE(S_OK, sink.Write("k", 1, &count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(10u, sink.Bytes().size());
    BYTE out[4];
    EXPECT_EQ(E_ACCESSDENIED, sink.Read(out, 4, &count));
}
}
