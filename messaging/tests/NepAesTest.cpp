/*
 * Checks the CNepAes cipher against known vectors, against itself and at the edges of its
 * arguments. The NepAesPath tests run once with the portable code and once with the processor's
 * AES instructions; the plain NepAes tests cover keys, refused lengths, switching between the
 * paths and use on several threads. RunBuffer gives the buffer functions a larger area than they
 * need, filled with a marker byte, so a test sees both the output and what was left alone. Block
 * results then serve as the reference for buffer results. Bytes are compared as hex text, which
 * makes a failure readable.
 */
#include "NepAes.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
typedef std::vector<BYTE> Bytes;

// Two digits make one byte. An odd digit at the end is ignored, and a pair that does not start
// with a hex digit makes std::stoi throw.
Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(BYTE(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string ToHex(const BYTE* data, size_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < length; ++i)
    {
        hex += kDigits[data[i] >> 4];
        hex += kDigits[data[i] & 15];
    }
    return hex;
}

std::string ToHex(const Bytes& bytes)
{
    return ToHex(bytes.data(), bytes.size());
}

// The generator is passed by reference and advances with each call. The tests seed it with fixed
// numbers, so each run gets the same bytes and a failure can be repeated.
Bytes RandomBytes(std::mt19937& random, size_t length)
{
    Bytes bytes(length);
    for (BYTE& b : bytes)
        b = BYTE(random());
    return bytes;
}

// Counts up from zero: KeyBytes(4) would be 00 01 02 03. A shorter key is thus the start of a
// longer one, which KeyLengths uses.
Bytes KeyBytes(int count)
{
    Bytes key;
    for (int i = 0; i < count; ++i)
        key.push_back(BYTE(i));
    return key;
}

// Parentheses matter here: they give sixteen zero bytes, where braces would give a list of the two
// values 16 and 0.
const Bytes kZeroBlock(16, 0);
const char kFipsPlaintext[] = "00112233445566778899aabbccddeeff";
const int kKeySizes[] = {128, 192, 256};

// Carries no key, since the tests derive it from bits with KeyBytes; the plaintext is
// kFipsPlaintext for each row.
struct BlockVector
{
    const char* name;
    int bits;
    const char* ciphertext;
};

const BlockVector kFipsVectors[] = {
    {"AES-128", 128, "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"AES-192", 192, "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"AES-256", 256, "8ea2b7ca516745bfeafc49904b496089"},
};

struct EcbVector
{
    const char* name;
    const char* key;
    const char* ciphertext;
};

// Four blocks, 64 bytes, shared by the rows below; adjacent literals join into one string.
const char kEcbPlaintext[] =
    "6bc1bee22e409f96e93d7e117393172a" "ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef" "f69f2445df4f9b17ad2b417be66c3710";

const EcbVector kEcbVectors[] = {
    {"ECB-AES128", "2b7e151628aed2a6abf7158809cf4f3c",
        "3ad77bb40d7a3660a89ecaf32466ef97" "f5d3d58503b9699de785895a96fdbaaf"
        "43b1cd7f598ece23881b00e3ed030688" "7b0c785e27e8ad3f8223207104725dd4"},
    {"ECB-AES192", "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
        "bd334f1d6e45f25ff712a214571fa5cc" "974104846d0ad3ad7734ecb3ecee4eef"
        "ef7afd2270e2e60adce0ba2face6444e" "9a4b41ba738d6c72fb16691603c18e0e"},
    {"ECB-AES256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
        "f3eed1bdb5d2a03c064b5a7e3db181f8" "591ccb10d410ed26dc5ba74a31362870"
        "b6ed21b99ca6f4f9f153e7b1beafed1d" "23304b7a39f9f3ff067d8d8f9e24ecc7"},
};

Bytes EncryptBlock(const CNepAes& aes, const Bytes& block)
{
    Bytes out(16);
    aes.EncryptBlock(block.data(), out.data());
    return out;
}

Bytes DecryptBlock(const CNepAes& aes, const Bytes& block)
{
    Bytes out(16);
    aes.DecryptBlock(block.data(), out.data());
    return out;
}

// Output of a buffer function into room for outputLength + 16 bytes filled
// with kUntouched; returns the whole area so untouched bytes can be checked.
const BYTE kUntouched = 0xA5;

enum class Direction { Encrypt, Decrypt };

// Runs one buffer function and returns the whole area, marker bytes included. Callers slice out
// the part they check.
Bytes RunBuffer(const CNepAes& aes, Direction direction, const Bytes& input, int& outputLength)
{
    const int length = int(input.size());
    // Encryption's output is the next multiple of 16 above the length, and one more block is left
    // as a guard. For 17 bytes that is 17 - 1 + 32 = 48: 32 of output and 16 of guard. For 16
    // bytes it is also 48, because a whole extra block is added.
    Bytes output(length - length % 16 + 32, kUntouched);
    const BOOL ok = direction == Direction::Encrypt
        ? aes.EncryptBuffer(input.data(), length, output.data(), outputLength)
        : aes.DecryptBuffer(input.data(), length, output.data(), outputLength);
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(ok);
    return output;
}

// The caller must keep offset + length within bytes; nothing is checked here.
Bytes Slice(const Bytes& bytes, size_t offset, size_t length)
{
    return Bytes(bytes.begin() + offset, bytes.begin() + offset + length);
}

// The tests of one cipher path: the portable tables or the AES instructions.
struct CipherPath
{
    const char* name;
    BOOL hardware;
};

// GoogleTest finds this by its name and uses it to show the parameter as text instead of raw
// bytes.
void PrintTo(const CipherPath& path, std::ostream* os)
{
    *os << path.name;
}

// Chooses the cipher path before each test body, so a body only sets keys and compares. GoogleTest
// makes a new fixture for each test, so no key carries over from one to the next.
class NepAesPath : public ::testing::TestWithParam<CipherPath>
{
protected:
    void SetUp() override
    {
        m_aes.UseAesInstructions(GetParam().hardware);
        // The request may not take effect, so the object is asked which path it uses. Without the
        // skip the portable path would be tested twice, once under the name of the other. A skip
        // in SetUp also keeps the body from running.
        if (GetParam().hardware && !m_aes.UsesAesInstructions())
            GTEST_SKIP() << "the processor has no AES instructions";
    }

    CNepAes m_aes;
};

TEST_P(NepAesPath, FipsVectors)
{
    const Bytes plaintext = FromHex(kFipsPlaintext);
    for (const BlockVector& row : kFipsVectors)
    {
        // The key vector is a temporary that is gone after this statement, so the calls below also
        // rely on SetKey having taken in the bytes.
        ASSERT_TRUE(m_aes.SetKey(KeyBytes(row.bits / 8).data(), row.bits)) << row.name;
        const Bytes encrypted = EncryptBlock(m_aes, plaintext);
        EXPECT_EQ(row.ciphertext, ToHex(encrypted)) << row.name << " encrypt";
        // Starts from the vector's ciphertext, not from the block just encrypted, so two errors
        // that cancel out cannot pass.
        const Bytes decrypted = DecryptBlock(m_aes, FromHex(row.ciphertext));
        EXPECT_EQ(kFipsPlaintext, ToHex(decrypted)) << row.name << " decrypt";
    }
}

// Shows how the two directions differ: for 64 bytes both report 80, but encryption writes all 80
// while decryption writes 64.
TEST_P(NepAesPath, EcbVectorsThroughBuffers)
{
    const Bytes plaintext = FromHex(kEcbPlaintext);
    for (const EcbVector& row : kEcbVectors)
    {
        const Bytes key = FromHex(row.key);
        ASSERT_TRUE(m_aes.SetKey(key.data(), int(key.size() * 8))) << row.name;

        int outputLength = 0;
        const Bytes encrypted = RunBuffer(m_aes, Direction::Encrypt, plaintext, outputLength);
        EXPECT_EQ(80, outputLength) << row.name;
        EXPECT_EQ(row.ciphertext, ToHex(Slice(encrypted, 0, 64))) << row.name << " encrypt";
        // An input of whole blocks still gets one more block, made of padding alone; here it
        // starts at byte 64.
        EXPECT_EQ(ToHex(EncryptBlock(m_aes, kZeroBlock)), ToHex(Slice(encrypted, 64, 16)))
            << row.name << ": the last block is the enciphered zero block";

        const Bytes decrypted = RunBuffer(m_aes, Direction::Decrypt, FromHex(row.ciphertext), outputLength);
        EXPECT_EQ(80, outputLength) << row.name;
        EXPECT_EQ(kEcbPlaintext, ToHex(Slice(decrypted, 0, 64))) << row.name << " decrypt";
        // The reported length covers these 16 bytes although decryption leaves them untouched. A
        // caller must not take the reported length for the number of bytes written.
        EXPECT_EQ(ToHex(Bytes(16, kUntouched)), ToHex(Slice(decrypted, 64, 16)))
            << row.name << ": decryption writes only the input's blocks";
    }
}

struct BufferLength
{
    int length;
    int outputLength;
};

// The output length is the first multiple of 16 that is greater than the input length, so 15 gives
// 16 but 16 gives 32. The rows sit on both sides of block borders and include empty input.
const BufferLength kBufferLengths[] = {
    {0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {28, 32}, {32, 48}, {33, 48},
};

// Each output block is the block function of the matching input block, the
// last one zero-padded.
Bytes ExpectedBlocks(const CNepAes& aes, Direction direction, const Bytes& input, int blocks)
{
    Bytes padded = input;
    // Fills a short last block with zeros, or adds a zero block when the input ends on a border.
    // With 17 bytes and two blocks, 15 zeros are added.
    padded.resize(blocks * 16, 0);
    Bytes expected;
    for (int i = 0; i < blocks; ++i)
    {
        const Bytes block = Slice(padded, i * 16, 16);
        const Bytes out = direction == Direction::Encrypt ? EncryptBlock(aes, block) : DecryptBlock(aes, block);
        expected.insert(expected.end(), out.begin(), out.end());
    }
    return expected;
}

TEST_P(NepAesPath, BufferLengths)
{
    std::mt19937 random(7);
    ASSERT_TRUE(m_aes.SetKey(KeyBytes(16).data(), 128));
    for (const BufferLength& row : kBufferLengths)
    {
        const Bytes input = RandomBytes(random, row.length);
        // Starts at a value that no call reports, so a function that leaves it unset is noticed.
        int reported = -1;
        // A null output asks for the length alone, which lets a caller size its buffer first.
        EXPECT_TRUE(m_aes.EncryptBuffer(input.data(), row.length, nullptr, reported));
        EXPECT_EQ(row.outputLength, reported) << "length " << row.length << ", encrypt without output";
        reported = -1;
        EXPECT_TRUE(m_aes.DecryptBuffer(input.data(), row.length, nullptr, reported));
        EXPECT_EQ(row.outputLength, reported) << "length " << row.length << ", decrypt without output";

        int outputLength = 0;
        const Bytes encrypted = RunBuffer(m_aes, Direction::Encrypt, input, outputLength);
        EXPECT_EQ(row.outputLength, outputLength) << "length " << row.length;
        EXPECT_EQ(ToHex(ExpectedBlocks(m_aes, Direction::Encrypt, input, row.outputLength / 16)),
            ToHex(Slice(encrypted, 0, row.outputLength)))
            << "length " << row.length << " encrypt";
        EXPECT_EQ(ToHex(Bytes(16, kUntouched)), ToHex(Slice(encrypted, row.outputLength, 16)))
            << "length " << row.length << ": nothing written past the output";

        // Rounds up to whole blocks without the extra one: 0 stays 0, 16 stays 16 and 17 becomes
        // 32. Decryption is expected to write this much while it reports row.outputLength.
        const int written = (row.length + 15) / 16 * 16;
        const Bytes decrypted = RunBuffer(m_aes, Direction::Decrypt, input, outputLength);
        EXPECT_EQ(row.outputLength, outputLength) << "length " << row.length;
        EXPECT_EQ(ToHex(ExpectedBlocks(m_aes, Direction::Decrypt, input, written / 16)),
            ToHex(Slice(decrypted, 0, written)))
            << "length " << row.length << " decrypt";
        // Covers the rest of the area, the guard as well as the reported but unwritten block. For
        // length 16 that is 48 - 16 = 32 bytes.
        EXPECT_EQ(ToHex(Bytes(decrypted.size() - written, kUntouched)),
            ToHex(Slice(decrypted, written, decrypted.size() - written)))
            << "length " << row.length << ": decryption writes the input's blocks only";
    }
}

// The input's length is not stored in the ciphertext, so a round trip returns the input followed
// by zeros. An input of 20 bytes comes back as 32, the last 12 of them zero.
TEST_P(NepAesPath, DecryptUndoesEncryptFollowedByZeros)
{
    std::mt19937 random(11);
    for (int bits : kKeySizes)
    {
        ASSERT_TRUE(m_aes.SetKey(RandomBytes(random, bits / 8).data(), bits));
        for (int trial = 0; trial < 40; ++trial)
        {
            const Bytes input = RandomBytes(random, random() % 200);
            int encryptedLength = 0;
            Bytes encrypted = RunBuffer(m_aes, Direction::Encrypt, input, encryptedLength);
            // Cuts off the guard block, which would otherwise be decrypted as ciphertext.
            encrypted.resize(encryptedLength);
            int decryptedLength = 0;
            const Bytes decrypted = RunBuffer(m_aes, Direction::Decrypt, encrypted, decryptedLength);

            Bytes expected = input;
            // Padded to the ciphertext's length: for 32 bytes of input that is 48, ending in a
            // whole block of zeros.
            expected.resize(encryptedLength, 0);
            EXPECT_EQ(ToHex(expected), ToHex(Slice(decrypted, 0, encryptedLength)))
                << bits << "-bit key, length " << input.size();
        }
    }
}

// The lambda's result becomes part of each test's name, where GoogleTest allows no spaces or
// dashes; hence the single-word names.
INSTANTIATE_TEST_SUITE_P(NepAes, NepAesPath,
    ::testing::Values(CipherPath{"Portable", FALSE}, CipherPath{"Hardware", TRUE}),
    [](const ::testing::TestParamInfo<CipherPath>& info) { return std::string(info.param.name); });

struct KeyLength
{
    int bits;
    BOOL accepted;
    int sameAsBits;   // the standard size whose key bytes it reads, if accepted
};

// The rows fit one rule: bits rounded up to whole 32-bit words must make 4, 6 or 8 words. 97 gives
// 4 and is read as 128, while 129 gives 5 and is refused. The extreme values are there because
// rounding them up carelessly could overflow.
const KeyLength kKeyLengths[] = {
    {0, FALSE, 0}, {64, FALSE, 0}, {96, FALSE, 0}, {97, TRUE, 128}, {128, TRUE, 128},
    {129, FALSE, 0}, {160, FALSE, 0}, {161, TRUE, 192}, {192, TRUE, 192}, {200, FALSE, 0},
    {224, FALSE, 0}, {225, TRUE, 256}, {256, TRUE, 256}, {257, FALSE, 0}, {-1, FALSE, 0},
    {INT_MAX, FALSE, 0}, {INT_MIN, FALSE, 0},
};

// Describes the state without a key: the buffer functions fail with or without an output area, and
// the area keeps its marker bytes.
void ExpectNoKey(const CNepAes& aes, const std::string& name)
{
    const Bytes input(32, 0x11);
    Bytes output(48, kUntouched);
    int outputLength = -1;
    EXPECT_FALSE(aes.HasKey()) << name;
    EXPECT_FALSE(aes.EncryptBuffer(input.data(), 32, output.data(), outputLength)) << name;
    EXPECT_FALSE(aes.DecryptBuffer(input.data(), 32, output.data(), outputLength)) << name;
    EXPECT_FALSE(aes.EncryptBuffer(input.data(), 32, nullptr, outputLength)) << name;
    EXPECT_EQ(ToHex(Bytes(48, kUntouched)), ToHex(output)) << name << ": nothing written";
    EXPECT_EQ(ToHex(kZeroBlock), ToHex(EncryptBlock(aes, Bytes(16, 0x11)))) << name << ": encrypt gives zeros";
    EXPECT_EQ(ToHex(kZeroBlock), ToHex(DecryptBlock(aes, Bytes(16, 0x11)))) << name << ": decrypt gives zeros";
}

TEST(NepAes, KeyLengths)
{
    const Bytes key = KeyBytes(32);
    const Bytes plaintext = FromHex(kFipsPlaintext);
    for (const KeyLength& row : kKeyLengths)
    {
        const std::string name = std::to_string(row.bits) + " bits";
        CNepAes aes;
        // A key is set first so that a refused length has something to clear: after the refusal
        // the object must hold no key, not the earlier one.
        ASSERT_TRUE(aes.SetKey(key.data(), 128));
        EXPECT_EQ(row.accepted, aes.SetKey(key.data(), row.bits)) << name;
        if (!row.accepted)
        {
            ExpectNoKey(aes, name);
            continue;
        }
        CNepAes standard;
        // Both objects get the same pointer, so equal output shows that an odd length such as 97
        // uses the full 16 bytes. A caller must supply that many, not just the bits it names.
        ASSERT_TRUE(standard.SetKey(key.data(), row.sameAsBits));
        EXPECT_EQ(ToHex(EncryptBlock(standard, plaintext)), ToHex(EncryptBlock(aes, plaintext)))
            << name << " reads the key bytes of " << row.sameAsBits << " bits";
    }
}

TEST(NepAes, NullKeyIsRefused)
{
    CNepAes aes;
    EXPECT_FALSE(aes.SetKey(nullptr, 128));
    ExpectNoKey(aes, "null key");
}

TEST(NepAes, NewObjectHasNoKey)
{
    CNepAes aes;
    ExpectNoKey(aes, "new object");
}

TEST(NepAes, LengthsOutsideTheIntRangeAreRefused)
{
    CNepAes aes;
    ASSERT_TRUE(aes.SetKey(KeyBytes(16).data(), 128));
    const BYTE input[16] = {};
    int outputLength = 0;
    EXPECT_FALSE(aes.EncryptBuffer(input, -1, nullptr, outputLength));
    EXPECT_FALSE(aes.DecryptBuffer(input, -16, nullptr, outputLength));
    // The output would have to be longer than the input, and no int is larger than INT_MAX.
    EXPECT_FALSE(aes.EncryptBuffer(input, INT_MAX, nullptr, outputLength)) << "the output length overflows";
    // INT_MAX - 15 is 2147483632, a multiple of 16, so the extra block would bring it to
    // 2147483648, one past the range.
    EXPECT_FALSE(aes.EncryptBuffer(input, INT_MAX - 15, nullptr, outputLength)) << "the output length overflows";
    // The largest length accepted: 2147483631 rounds up to 2147483632. The output is null, so the
    // length is worked out without reading that much from the 16-byte input.
    EXPECT_TRUE(aes.EncryptBuffer(input, INT_MAX - 16, nullptr, outputLength));
    EXPECT_EQ(INT_MAX - 15, outputLength);
}

TEST(NepAes, PathsGiveTheSameOutput)
{
    // Left as constructed, so the test also relies on a new object choosing the AES instructions
    // where the processor has them.
    CNepAes hardware;
    if (!hardware.UsesAesInstructions())
        GTEST_SKIP() << "the processor has no AES instructions";
    CNepAes portable;
    portable.UseAesInstructions(FALSE);
    ASSERT_FALSE(portable.UsesAesInstructions());

    std::mt19937 random(2024);
    for (int bits : kKeySizes)
    {
        for (int trial = 0; trial < 10; ++trial)
        {
            const Bytes key = RandomBytes(random, bits / 8);
            ASSERT_TRUE(hardware.SetKey(key.data(), bits));
            ASSERT_TRUE(portable.SetKey(key.data(), bits));
            // Lengths run from 16 to 315, so each input holds at least one whole block and many
            // end in a partial one.
            const Bytes input = RandomBytes(random, 16 + random() % 300);
            int length = 0;
            // The key is part of the message so that a failing case can be rebuilt from the log.
            const std::string name = std::to_string(bits) + "-bit key " + ToHex(key);
            EXPECT_EQ(ToHex(RunBuffer(portable, Direction::Encrypt, input, length)),
                ToHex(RunBuffer(hardware, Direction::Encrypt, input, length)))
                << name << " encrypt";
            EXPECT_EQ(ToHex(RunBuffer(portable, Direction::Decrypt, input, length)),
                ToHex(RunBuffer(hardware, Direction::Decrypt, input, length)))
                << name << " decrypt";
        }
    }
}

// The path may change between SetKey and use, so key data prepared under one path has to serve the
// other. Both directions of the switch are tried, with each key size.
TEST(NepAes, SwitchingPathsAfterSetKeyKeepsTheKey)
{
    const Bytes plaintext = FromHex(kFipsPlaintext);
    const BOOL switches[][2] = {{TRUE, FALSE}, {FALSE, TRUE}};
    for (const BOOL* change : switches)
    {
        for (const BlockVector& row : kFipsVectors)
        {
            const std::string name = std::string(row.name) + (change[1] ? ", switched on" : ", switched off");
            CNepAes aes;
            aes.UseAesInstructions(change[0]);
            ASSERT_TRUE(aes.SetKey(KeyBytes(row.bits / 8).data(), row.bits));
            aes.UseAesInstructions(change[1]);
            EXPECT_EQ(row.ciphertext, ToHex(EncryptBlock(aes, plaintext))) << name << " encrypt";
            EXPECT_EQ(kFipsPlaintext, ToHex(DecryptBlock(aes, FromHex(row.ciphertext)))) << name << " decrypt";
        }
    }
}

// Runs the portable path in eight objects at once, which would expose state shared between
// objects. The results are compared after the joins, on the test's own thread.
TEST(NepAes, ObjectsOnManyThreadsAtOnce)
{
    const BlockVector& row = kFipsVectors[0];
    const Bytes plaintext = FromHex(kFipsPlaintext);
    // Sized before the threads start and never resized, since each thread keeps a reference to its
    // own element.
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (std::string& result : results)
    {
        threads.emplace_back([&result, &row, &plaintext]() {
            CNepAes aes;
            aes.UseAesInstructions(FALSE);
            aes.SetKey(KeyBytes(16).data(), row.bits);
            result = ToHex(EncryptBlock(aes, plaintext));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& result : results)
        EXPECT_EQ(row.ciphertext, result);
}
}
