/*
 * Exercises the two layers put around a message, compression inside and cipher outside, each with
 * a 20-byte header that holds the algorithm at 0, the input length at 4 and the body length at 16.
 * Apply changes the buffer in place, so the tests keep the plain bytes aside and compare after
 * decoding. Decipher opens the outer layer with CNepAes alone, which lets a test look at the inner
 * one. The file tests hold TransformFile to the bytes that Apply gives and check that a failure
 * leaves the destination as it was.
 */
#include "NepTransform.h"

#include "NepAes.h"
#include "NepByteBuffer.h"
#include "NepFrame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const BYTE KEY[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
const BYTE OTHER_KEY[16] = {1};

std::vector<BYTE> Bytes(size_t n, int salt = 0)
{
    std::vector<BYTE> bytes(n);
    // The bytes depend only on index and salt, so each run sees the same data, and they stay below
    // 64; index 2 with salt 0 gives 262 % 251 % 64 = 11.
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<BYTE>((i * 131 + static_cast<size_t>(salt)) % 251 % 64);
    return bytes;
}

void Load(CNepByteBuffer& buffer, const std::vector<BYTE>& bytes)
{
    // Clearing first makes the buffer hold just these bytes, whatever was in it before.
    buffer.Clear();
    buffer.Append(bytes.data(), static_cast<int>(bytes.size()));
}

std::vector<BYTE> Held(const CNepByteBuffer& buffer)
{
    return std::vector<BYTE>(buffer.At(0), buffer.At(0) + buffer.Size());
}

int32_t Word(const std::vector<BYTE>& bytes, size_t at)
{
    return NepReadInt32(&bytes[at]);
}

std::vector<BYTE> Decipher(const std::vector<BYTE>& body)
{
    CNepAes aes;
    aes.SetKey(KEY, 128);
    // The result keeps one block more than the body and the reported length is not passed on, so a
    // caller has to know which part of it is meaningful.
    std::vector<BYTE> plain(body.size() + 16);
    int length = 0;
    aes.DecryptBuffer(body.data(), static_cast<int>(body.size()), plain.data(), length);
    return plain;
}

TEST(NepTransform, GameMessageIsAnAesLayerAroundAnEmptyCompressionLayer)
{
    std::vector<BYTE> plain = Bytes(28);
    CNepByteBuffer buffer;
    Load(buffer, plain);
    CNepTransform transform(KEY, 128, NEP_XF_AES, 0);
    ASSERT_TRUE(transform.Apply(buffer, NEP_XF_ENCODE));

    std::vector<BYTE> wire = Held(buffer);
    // The 28 bytes and the 20-byte compression header make 48. That is already a multiple of 16,
    // so a whole padding block is added, and the cipher header brings the total to 84.
    ASSERT_EQ(20u + 64u, wire.size()) << "48 bytes of compression layer enciphered into 64";
    EXPECT_EQ(0x100, Word(wire, 0));
    // The length before padding has to be recorded, since padding zeros cannot be told from zeros
    // that belong to the data.
    EXPECT_EQ(48, Word(wire, 4));
    EXPECT_EQ(0, Word(wire, 8));
    EXPECT_EQ(0, Word(wire, 12));
    EXPECT_EQ(64, Word(wire, 16));

    std::vector<BYTE> inner = Decipher(std::vector<BYTE>(wire.begin() + 20, wire.end()));
    // Nothing was compressed, so the inner algorithm is 0, its input and body lengths are both 28,
    // and the message follows the header unchanged.
    EXPECT_EQ(0, Word(inner, 0));
    EXPECT_EQ(28, Word(inner, 4));
    EXPECT_EQ(28, Word(inner, 16));
    EXPECT_EQ(0, std::memcmp(plain.data(), &inner[20], 28));
    for (size_t i = 48; i < 64; ++i)
        EXPECT_EQ(0, inner[i]) << "zero padding block";

    ASSERT_TRUE(transform.Apply(buffer, NEP_XF_DECODE));
    EXPECT_TRUE(Held(buffer) == plain);
}

TEST(NepTransform, CipherBodyLengths)
{
    struct Case { size_t input; int body; };
    // The body is the next multiple of 16 above the input, never the input length itself: 28 gives
    // 32, 32 gives 48, and an empty input still gives one block of 16.
    const Case cases[] = {{28, 32}, {32, 48}, {0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}};
    for (const Case& test : cases)
    {
        CNepByteBuffer buffer;
        Load(buffer, Bytes(test.input));
        CNepTransform transform(KEY, 128, NEP_XF_AES, 0);
        // ApplyCipher runs the outer layer alone, so no compression header is added to the input
        // length first.
        ASSERT_TRUE(transform.ApplyCipher(buffer, NEP_XF_ENCODE)) << test.input;
        std::vector<BYTE> wire = Held(buffer);
        EXPECT_EQ(test.body, Word(wire, 16)) << test.input;
        EXPECT_EQ(static_cast<size_t>(20 + test.body), wire.size()) << test.input;
        // When the input fills its blocks, the last body block is padding only. Enciphering
        // sixteen zeros separately and getting the same block shows both that the padding is zeros
        // and that the block does not depend on those before it.
        if (test.input % 16 == 0)
        {
            CNepAes aes;
            aes.SetKey(KEY, 128);
            BYTE zeros[16] = {}, block[16];
            aes.EncryptBlock(zeros, block);
            EXPECT_EQ(0, std::memcmp(block, &wire[wire.size() - 16], 16)) << "last block enciphers zeros";
        }
    }
}

TEST(NepTransform, RoundTripsEverySizeAndLayerSetting)
{
    // The sizes 0, 1, 15, 16 and 17 lie around the cipher block, where the amount of padding
    // changes.
    const size_t sizes[] = {0, 1, 15, 16, 17, 4000, 4001, 8000, 100000};
    // Each pair is the cipher flags and then the compression flags, in the order the constructor
    // takes them.
    const DWORD settings[][2] = {{NEP_XF_AES, 0}, {NEP_XF_AES, NEP_XF_ZLIB}, {0, NEP_XF_ZLIB}, {0, 0}};
    for (const auto& setting : settings)
    {
        for (size_t size : sizes)
        {
            std::vector<BYTE> plain = Bytes(size, static_cast<int>(size));
            CNepByteBuffer buffer;
            Load(buffer, plain);
            CNepTransform sender(KEY, 128, setting[0], setting[1]);
            ASSERT_TRUE(sender.Apply(buffer, NEP_XF_ENCODE)) << size;
            // The receiver learns the layers from the bytes, not from its own flags.
            CNepTransform receiver(KEY, 128, 0, 0);
            ASSERT_TRUE(receiver.Apply(buffer, NEP_XF_DECODE)) << size << " flags " << setting[0] << "/" << setting[1];
            EXPECT_TRUE(Held(buffer) == plain) << size;
        }
    }
}

TEST(NepTransform, CompressionShrinksRepetitiveMessages)
{
    std::vector<BYTE> plain(10000, 'a');
    CNepByteBuffer buffer;
    Load(buffer, plain);
    CNepTransform transform(KEY, 128, 0, NEP_XF_ZLIB);
    // Only the compression layer runs, so the header at the front is its own: the input length is
    // the full 10000, and the body length must equal what is left of the wire after 20 bytes.
    ASSERT_TRUE(transform.ApplyCompression(buffer, NEP_XF_ENCODE));
    std::vector<BYTE> wire = Held(buffer);
    EXPECT_EQ(0x400, Word(wire, 0));
    EXPECT_EQ(10000, Word(wire, 4));
    EXPECT_EQ(static_cast<int32_t>(wire.size() - 20), Word(wire, 16));
    EXPECT_LT(wire.size(), 200u);
}

TEST(NepTransform, LayerWithFlagsZeroIgnoresItsBodyLength)
{
    // The zero fill leaves the algorithm word at 0, a layer that only wraps its body. The decode
    // must give the five bytes back although the body length claims 999 and the transform itself
    // was built for AES.
    std::vector<BYTE> wire(20 + 5, 0);
    NepWriteInt32(&wire[4], 5);
    NepWriteInt32(&wire[16], 999);
    for (int i = 0; i < 5; ++i)
        wire[static_cast<size_t>(20 + i)] = static_cast<BYTE>('v' + i);
    CNepByteBuffer buffer;
    Load(buffer, wire);
    CNepTransform transform(KEY, 128, NEP_XF_AES, NEP_XF_ZLIB);
    ASSERT_TRUE(transform.ApplyCipher(buffer, NEP_XF_DECODE));
    EXPECT_EQ(5, buffer.Size());
    EXPECT_EQ('v', *buffer.At(0));
}

TEST(NepTransform, DirectionMustBeExactlyEncodeOrDecode)
{
    // The direction is compared as a whole value, so one with extra bits, such as 0x101, is
    // refused and not masked down to a valid one.
    for (DWORD direction : {0u, 3u, 4u, 0x101u})
    {
        CNepByteBuffer buffer;
        Load(buffer, Bytes(10));
        CNepTransform transform(KEY, 128, NEP_XF_AES, 0);
        EXPECT_FALSE(transform.Apply(buffer, direction)) << direction;
    }
}

TEST(NepTransform, UnsupportedKeyLengthFailsTheEncode)
{
    // The length is in bits, and AES takes 128, 192 or 256. 129 and 257 lie one above a valid
    // length, so code that rounded down to whole bytes would let them through.
    for (int bits : {0, 64, 129, 255 + 2})
    {
        CNepByteBuffer buffer;
        Load(buffer, Bytes(10));
        CNepTransform transform(KEY, bits, NEP_XF_AES, 0);
        EXPECT_FALSE(transform.Apply(buffer, NEP_XF_ENCODE)) << bits;
    }
    CNepByteBuffer buffer;
    Load(buffer, Bytes(10));
    // A valid length does not make up for a missing key.
    CNepTransform transform(nullptr, 128, NEP_XF_AES, 0);
    EXPECT_FALSE(transform.Apply(buffer, NEP_XF_ENCODE));
}

// A valid game message, then one field changed.
std::vector<BYTE> GameWire(size_t size)
{
    CNepByteBuffer buffer;
    Load(buffer, Bytes(size));
    CNepTransform transform(KEY, 128, NEP_XF_AES, 0);
    transform.Apply(buffer, NEP_XF_ENCODE);
    return Held(buffer);
}

TEST(NepTransform, ReceivedLengthsAreCheckedBeforeUse)
{
    struct Case { const char* name; size_t offset; int32_t value; size_t cut; };
    // GameWire(30) has an input length of 50 (30 + 20) and a body of 64, 84 bytes in all. So 65 is
    // one above the body, a body of 16 is whole blocks but less than the input length, cutting 7
    // leaves 57 of the 64 body bytes, and cutting 70 leaves 14 bytes, less than a header.
    const Case cases[] = {
        {"body length too long", 16, 1000, 0},
        {"body length too short", 16, 16, 0},
        {"negative body length", 16, -1, 0},
        {"input length above the body", 4, 65, 0},
        {"negative input length", 4, -5, 0},
        {"unknown algorithm", 0, 0x200, 0},
        {"truncated body", 0, 0x100, 7},
        {"header cut short", 0, 0x100, 70},
    };
    for (const Case& test : cases)
    {
        std::vector<BYTE> wire = GameWire(30);
        // The two rows that cut bytes write 0x100 at offset 0, the value already there, so the cut
        // is their only change.
        NepWriteInt32(&wire[test.offset], test.value);
        wire.resize(wire.size() - test.cut);
        CNepByteBuffer buffer;
        Load(buffer, wire);
        CNepTransform transform(KEY, 128, NEP_XF_AES, 0);
        EXPECT_FALSE(transform.Apply(buffer, NEP_XF_DECODE)) << test.name;
    }
}

TEST(NepTransform, CompressionInsideCipherDecodesWithoutOwnCompressFlags)
{
    std::vector<BYTE> plain = Bytes(5000);
    CNepByteBuffer buffer;
    Load(buffer, plain);
    CNepTransform sender(KEY, 128, NEP_XF_AES, NEP_XF_ZLIB);
    ASSERT_TRUE(sender.Apply(buffer, NEP_XF_ENCODE));
    // The cipher flag matches the sender's, but the zlib layer is known only from the inner
    // header, which can be read once the outer layer is off.
    CNepTransform receiver(KEY, 128, NEP_XF_AES, 0);
    ASSERT_TRUE(receiver.Apply(buffer, NEP_XF_DECODE));
    EXPECT_TRUE(Held(buffer) == plain);
}

TEST(NepTransform, WrongKeyNeverGivesTheMessageBack)
{
    for (size_t size : {28u, 100u, 4000u})
    {
        std::vector<BYTE> plain = Bytes(size);
        CNepByteBuffer buffer;
        Load(buffer, plain);
        CNepTransform sender(KEY, 128, NEP_XF_AES, 0);
        ASSERT_TRUE(sender.Apply(buffer, NEP_XF_ENCODE));
        CNepTransform receiver(OTHER_KEY, 128, NEP_XF_AES, 0);
        // Both outcomes are accepted: the garbled inner header may be refused, or it may happen to
        // pass and give other bytes. What must not come out is the original message.
        if (receiver.Apply(buffer, NEP_XF_DECODE))
        {
            EXPECT_FALSE(Held(buffer) == plain) << size;
        }
    }
}

// Files of this test only (test cases run at the same time, in one folder).
std::string TestFile(const char* what)
{
    // The test's name and the role make the path, for example
    // TransformFile_AFileCanBeTransformedInPlace_inplace.bin.
    return std::string("TransformFile_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
           what + ".bin";
}

void WriteFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    // A failed assertion returns from this helper only, which is why it has to be void; the
    // calling test is marked as failed but goes on.
    ASSERT_NE(nullptr, file) << path;
    // With no bytes the file is still created, and fwrite is not handed the pointer of an empty
    // vector, which may be null.
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// The file's bytes; a missing file reads as "missing".
std::vector<BYTE> ReadFile(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    // An empty vector could not serve here, because a message of size 0 really does decode to an
    // empty file.
    if (!file)
        return std::vector<BYTE>({'m', 'i', 's', 's', 'i', 'n', 'g'});
    std::vector<BYTE> bytes;
    BYTE chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return bytes;
}

bool Exists(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file)
        std::fclose(file);
    return file != nullptr;
}

TEST(NepTransformFile, WritesWhatApplyGivesAndDecodesItBack)
{
    const size_t sizes[] = {0, 1, 4001, 100000};
    const DWORD settings[][2] = {{NEP_XF_AES, 0}, {NEP_XF_AES, NEP_XF_ZLIB}, {0, NEP_XF_ZLIB}, {0, 0}};
    const std::string source = TestFile("source"), encoded = TestFile("encoded"), decoded = TestFile("decoded");
    for (const auto& setting : settings)
    {
        for (size_t size : sizes)
        {
            SCOPED_TRACE(std::to_string(size) + " bytes, flags " + std::to_string(setting[0]) + "/" +
                         std::to_string(setting[1]));
            std::vector<BYTE> plain = Bytes(size, 5);
            WriteFile(source, plain);
            CNepTransform transform(KEY, 128, setting[0], setting[1]);
            ASSERT_TRUE(transform.TransformFile(source.c_str(), encoded.c_str(), NEP_XF_ENCODE));
            CNepByteBuffer buffer;
            Load(buffer, plain);
            ASSERT_TRUE(transform.Apply(buffer, NEP_XF_ENCODE));
            // This holds only while encoding is deterministic: the same bytes, key and flags must
            // give the same output on both ways.
            EXPECT_TRUE(ReadFile(encoded) == Held(buffer)) << "the bytes Apply gives";
            CNepTransform receiver(KEY, 128, 0, 0);
            ASSERT_TRUE(receiver.TransformFile(encoded.c_str(), decoded.c_str(), NEP_XF_DECODE));
            EXPECT_TRUE(ReadFile(decoded) == plain);
            // A ".part" file beside the destination must not outlive the call, whether it succeeds
            // here or fails as in the test further down.
            EXPECT_FALSE(Exists(decoded + ".part"));
        }
    }
    std::remove(source.c_str());
    std::remove(encoded.c_str());
    std::remove(decoded.c_str());
}

TEST(NepTransformFile, AFileCanBeTransformedInPlace)
{
    const std::string path = TestFile("inplace");
    std::vector<BYTE> plain = Bytes(9000, 3);
    WriteFile(path, plain);
    CNepTransform transform(KEY, 128, NEP_XF_AES, NEP_XF_ZLIB);
    // Source and destination are one path, so the old content has to be read completely before it
    // is replaced.
    ASSERT_TRUE(transform.TransformFile(path.c_str(), path.c_str(), NEP_XF_ENCODE));
    EXPECT_FALSE(ReadFile(path) == plain);
    ASSERT_TRUE(transform.TransformFile(path.c_str(), path.c_str(), NEP_XF_DECODE));
    EXPECT_TRUE(ReadFile(path) == plain);
    std::remove(path.c_str());
}

// A failure writes nothing: an earlier destination stays as it was.
TEST(NepTransformFile, AFailureLeavesTheDestinationAlone)
{
    const std::string source = TestFile("source"), destination = TestFile("destination");
    const std::string missing = TestFile("missing");
    const std::string noFolder = "no-such-folder-for-transforms/" + TestFile("destination");
    const std::vector<BYTE> earlier = Bytes(100, 9);
    // These start with the bytes 1, 4, 12, 15, which the decode must refuse as a layer header,
    // while an encode takes them like other data.
    const std::vector<BYTE> notLayered = Bytes(100, 1);
    struct Case { const char* name; const char* source; const char* destination; DWORD direction; };
    const Case cases[] = {
        {"no source file", missing.c_str(), destination.c_str(), NEP_XF_ENCODE},
        {"a direction of both", source.c_str(), destination.c_str(), NEP_XF_ENCODE | NEP_XF_DECODE},
        {"a direction of 0", source.c_str(), destination.c_str(), 0},
        {"decoding bytes that carry no layers", source.c_str(), destination.c_str(), NEP_XF_DECODE},
        {"no source path", nullptr, destination.c_str(), NEP_XF_ENCODE},
        {"no destination path", source.c_str(), nullptr, NEP_XF_ENCODE},
    };
    CNepTransform transform(KEY, 128, NEP_XF_AES, 0);
    for (const Case& test : cases)
    {
        // Both files are written anew for each case, so that damage done by one case cannot hide
        // or cause a failure in the next.
        WriteFile(source, notLayered);
        WriteFile(destination, earlier);
        EXPECT_FALSE(transform.TransformFile(test.source, test.destination, test.direction)) << test.name;
        EXPECT_TRUE(ReadFile(destination) == earlier) << test.name;
        EXPECT_FALSE(Exists(destination + ".part")) << test.name;
    }
    // The source exists here and only the output cannot be created; the source has to survive that
    // as well.
    EXPECT_FALSE(transform.TransformFile(source.c_str(), noFolder.c_str(), NEP_XF_ENCODE)) << "no such folder";
    EXPECT_TRUE(ReadFile(source) == notLayered);
    std::remove(source.c_str());
    std::remove(destination.c_str());
}
}
