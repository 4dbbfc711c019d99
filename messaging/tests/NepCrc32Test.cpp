/*
 * Checks the CRC-32 class against known values, against its own bytewise Update and against zlib.
 * Compute takes a whole run and gives the finished value, while Update works on a raw register
 * that the caller starts at all ones and inverts at the end. The parameterised tests repeat the
 * zlib comparison with the carry-less multiply path switched off and on, so both paths must give
 * the same results at the lengths and alignments tried.
 */
#include "NepCrc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
struct KnownCrc
{
    const char* name;
    std::vector<BYTE> data;
    DWORD crc;
};

// The terminating zero is left out, and text with a zero inside would be cut there, so the rows of
// zero bytes build their vectors directly.
std::vector<BYTE> Bytes(const char* text)
{
    return std::vector<BYTE>(text, text + std::strlen(text));
}

TEST(NepCrc32, KnownValues)
{
    // "123456789" is the usual check input for CRC-32. The zero-byte rows have nonzero results
    // because the register starts at all ones, which makes the number of leading zeros count.
    const KnownCrc rows[] = {
        {"check value", Bytes("123456789"), 0xCBF43926},
        {"one zero byte", std::vector<BYTE>(1, 0), 0xD202EF8D},
        {"32 zero bytes", std::vector<BYTE>(32, 0), 0x190A55AD},
        {"32 0xFF bytes", std::vector<BYTE>(32, 0xFF), 0xFF6CAB0B},
        {"single a", Bytes("a"), 0xE8B7BE43},
        {"quick brown fox", Bytes("The quick brown fox jumps over the lazy dog"), 0x414FA339},
    };
    // One object serves all rows, so a result that depended on an earlier call would show up as a
    // mismatch.
    CNepCrc32 crc32;
    for (const KnownCrc& row : rows)
    {
        const DWORD actual = crc32.Compute(row.data.data(), DWORD(row.data.size()));
        EXPECT_EQ(row.crc, actual) << row.name << ": expected " << std::hex << row.crc << ", got " << actual;
    }
}

TEST(NepCrc32, NothingToComputeGivesZero)
{
    const BYTE byte = 0x31;
    CNepCrc32 crc32;
    EXPECT_EQ(0u, crc32.Compute(nullptr, 0));
    // The length is not zero here, so the null pointer itself has to be checked before any byte is
    // read.
    EXPECT_EQ(0u, crc32.Compute(nullptr, 9)) << "null data";
    EXPECT_EQ(0u, crc32.Compute(&byte, 0)) << "length 0";
}

TEST(NepCrc32, UpdateRunsOneByteAStep)
{
    CNepCrc32 crc32;
    const std::vector<BYTE> data = Bytes("123456789");
    DWORD crc = 0xFFFFFFFF;
    // Four bytes, then five with the same register: the split must not change the result, which
    // after inversion equals the check value above.
    crc32.Update(data.data(), 4, crc);
    crc32.Update(data.data() + 4, 5, crc);
    EXPECT_EQ(0xCBF43926u, ~crc) << "expected cbf43926, got " << std::hex << ~crc;

    DWORD untouched = 0x12345678;
    crc32.Update(data.data(), 0, untouched);
    EXPECT_EQ(0x12345678u, untouched);
}

TEST(NepCrc32, ComputeAgreesWithUpdateAtManyLengthsAndAlignments)
{
    std::vector<DWORD> lengths;
    for (DWORD length = 0; length <= 100; ++length)
        lengths.push_back(length);
    for (DWORD length : {255u, 1000u, 4096u, 4099u, 65537u})
        lengths.push_back(length);

    // The fixed seed gives the same bytes on each run, so a reported offset and length can be
    // reproduced.
    std::mt19937 random(20240611);
    // The largest offset is 7, so the longest run ends at 65544, inside the 65545 bytes.
    std::vector<BYTE> buffer(65537 + 8);
    for (BYTE& b : buffer)
        b = BYTE(random());

    CNepCrc32 crc32;
    for (DWORD offset = 0; offset < 8; ++offset)
    {
        for (DWORD length : lengths)
        {
            const BYTE* data = buffer.data() + offset;
            DWORD expected = 0xFFFFFFFF;
            crc32.Update(data, length, expected);
            // At length 0 the register is still all ones and inverts to 0, which is also what
            // Compute returns for an empty run.
            expected = ~expected;
            const DWORD actual = crc32.Compute(data, length);
            EXPECT_EQ(expected, actual) << "offset " << offset << ", length " << length << ": expected "
                                        << std::hex << expected << ", got " << actual;
        }
    }
}

// Both paths against zlib's crc32 at every length up to a few folding steps
// past the minimum and every alignment of a 16-byte block, then long runs.
class NepCrc32Paths : public ::testing::TestWithParam<BOOL>
{
protected:
    void SetUp() override
    {
        m_crc.UseCarrylessMultiply(GetParam());
        // Without this the TRUE run would test the tables a second time on such a processor and
        // report it as folding.
        if (GetParam() && !m_crc.UsesCarrylessMultiply())
            GTEST_SKIP() << "this processor has no carry-less multiply";
    }

    CNepCrc32 m_crc;
};

TEST_P(NepCrc32Paths, AgreeWithZlibAtEveryLengthAndAlignment)
{
    std::vector<DWORD> lengths;
    for (DWORD length = 0; length <= 600; ++length)
        lengths.push_back(length);
    for (DWORD length : {1023u, 1024u, 1025u, 4056u, 4060u, 4096u, 4099u, 65536u, 65537u})
        lengths.push_back(length);

    std::mt19937 random(20250119);
    // Offsets go up to 15, so 65537 bytes from there still fit.
    std::vector<BYTE> buffer(65537 + 16);
    for (BYTE& b : buffer)
        b = BYTE(random());

    int mismatches = 0;
    for (DWORD offset = 0; offset < 16; ++offset)
    {
        for (DWORD length : lengths)
        {
            const BYTE* data = buffer.data() + offset;
            // An empty run is expected to give 0 without asking zlib.
            const DWORD expected = length ? DWORD(crc32(0, data, length)) : 0;
            const DWORD actual = m_crc.Compute(data, length);
            // Counts each mismatch but prints no more than ten. There are 16 offsets and 610
            // lengths, so a broken path could otherwise flood the output with up to 9760 failures.
            if (expected != actual && ++mismatches <= 10)
                ADD_FAILURE() << "offset " << offset << ", length " << length << ": expected " << std::hex
                              << expected << ", got " << actual;
        }
    }
    EXPECT_EQ(0, mismatches);
}

TEST_P(NepCrc32Paths, AgreeWithZlibOnRunsThatFoldBadly)
{
    // All ones and all zeros make every product of a fold all ones or zero;
    // a single set bit in the last byte reaches only the final reduction.
    struct Row
    {
        const char* name;
        std::vector<BYTE> data;
    };
    std::vector<BYTE> lastBit(4096, 0);
    // This CRC takes the bits of a byte from the lowest up, so 0x80 in the last byte is the very
    // last bit of the run.
    lastBit.back() = 0x80;
    const Row rows[] = {
        {"4096 zero bytes", std::vector<BYTE>(4096, 0)},
        {"4096 0xFF bytes", std::vector<BYTE>(4096, 0xFF)},
        {"one bit in the last byte", lastBit},
        {"64 0xFF bytes", std::vector<BYTE>(64, 0xFF)},
    };
    for (const Row& row : rows)
    {
        const DWORD expected = DWORD(crc32(0, row.data.data(), uInt(row.data.size())));
        const DWORD actual = m_crc.Compute(row.data.data(), DWORD(row.data.size()));
        EXPECT_EQ(expected, actual) << row.name << ": expected " << std::hex << expected << ", got " << actual;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, NepCrc32Paths, ::testing::Values(FALSE, TRUE),
                         [](const ::testing::TestParamInfo<BOOL>& info) {
                             // Names the two runs in the test output; the parameter TRUE asks for
                             // folding.
                             return std::string(info.param ? "Folding" : "Tables");
                         });

TEST(NepCrc32, TablesOnlyWhenAskedOff)
{
    CNepCrc32 crc;
    crc.UseCarrylessMultiply(FALSE);
    EXPECT_FALSE(crc.UsesCarrylessMultiply());
    crc.UseCarrylessMultiply(TRUE);
    CNepCrc32 fresh;
    // Compared with a new object and not with TRUE, because a processor without the instruction
    // stays on the tables in both.
    EXPECT_EQ(fresh.UsesCarrylessMultiply(), crc.UsesCarrylessMultiply())
        << "asked on again, the object takes the path a new one takes";
}
}
