#include "NepCrc32.h"

#include <gtest/gtest.h>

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

std::vector<BYTE> Bytes(const char* text)
{
    return std::vector<BYTE>(text, text + std::strlen(text));
}

TEST(NepCrc32, KnownValues)
{
    const KnownCrc rows[] = {
        {"check value", Bytes("123456789"), 0xCBF43926},
        {"one zero byte", std::vector<BYTE>(1, 0), 0xD202EF8D},
        {"32 zero bytes", std::vector<BYTE>(32, 0), 0x190A55AD},
        {"32 0xFF bytes", std::vector<BYTE>(32, 0xFF), 0xFF6CAB0B},
        {"single a", Bytes("a"), 0xE8B7BE43},
        {"quick brown fox", Bytes("The quick brown fox jumps over the lazy dog"), 0x414FA339},
    };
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
    EXPECT_EQ(0u, crc32.Compute(nullptr, 9)) << "null data";
    EXPECT_EQ(0u, crc32.Compute(&byte, 0)) << "length 0";
}

TEST(NepCrc32, UpdateRunsOneByteAStep)
{
    CNepCrc32 crc32;
    const std::vector<BYTE> data = Bytes("123456789");
    DWORD crc = 0xFFFFFFFF;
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

    std::mt19937 random(20240611);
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
            expected = ~expected;
            const DWORD actual = crc32.Compute(data, length);
            EXPECT_EQ(expected, actual) << "offset " << offset << ", length " << length << ": expected "
                                        << std::hex << expected << ", got " << actual;
        }
    }
}
}
