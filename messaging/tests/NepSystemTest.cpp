/*
 * Exercises the OS flags, random bytes, random ids and adapter address helpers. Random bytes are
 * drawn through a replaceable UUID creator: FailUuidsAfter installs CountingUuid, which gives
 * recognisable fill bytes and fails after a chosen number of calls, and TearDown passes nullptr so
 * that the replacement does not reach the next test. The two counters are globals because the
 * callback receives nothing but the UUID pointer. Tests that need real UUIDs or real adapters
 * check only ranges and shapes.
 */
#include "NepSystem.h"

#include "NepOsVersion.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <vector>

namespace
{
int g_uuidCalls = 0;
int g_uuidFailAfter = 0;

RPC_STATUS RPC_ENTRY CountingUuid(UUID* uuid)
{
    // With a limit of 1 the first call passes (0 >= 1 is false) and the second fails; the failing
    // call is counted too.
    if (g_uuidCalls++ >= g_uuidFailAfter)
        return RPC_S_UUID_NO_ADDRESS;
    // The counter is already raised here, so the first UUID is sixteen bytes of 0xA1 and the
    // second sixteen of 0xA2; a byte tells which call produced it.
    std::memset(uuid, 0xA0 + g_uuidCalls, sizeof(*uuid));
    return RPC_S_OK;
}

class NepSystemTest : public ::testing::Test
{
protected:
    void TearDown() override { NepSetUuidCreate(nullptr); }

    void FailUuidsAfter(int calls)
    {
        g_uuidCalls = 0;
        g_uuidFailAfter = calls;
        NepSetUuidCreate(CountingUuid);
    }
};

TEST_F(NepSystemTest, OsFlagsDescribeAnNtSystemWithOneProductType)
{
    DWORD flags = 0xDEADBEEF;
    ASSERT_TRUE(GetOsFlags(flags));
    EXPECT_GE(flags, NEP_OS_NT_FAMILY_MIN);
    DWORD product = flags & (NEP_OS_WORKSTATION | NEP_OS_SERVER | NEP_OS_DOMAIN_CONTROLLER);
    EXPECT_TRUE(product == NEP_OS_WORKSTATION || product == NEP_OS_SERVER || product == NEP_OS_DOMAIN_CONTROLLER)
        << std::hex << flags;
}

TEST_F(NepSystemTest, RandomBytesComeSixteenFromEachUuid)
{
    FailUuidsAfter(100);
    BYTE bytes[40];
    std::memset(bytes, 0, sizeof(bytes));
    ASSERT_TRUE(GenerateRandomBytes(bytes, 37));
    // 37 bytes are 16 + 16 + 5, so the third UUID is only partly used.
    EXPECT_EQ(3, g_uuidCalls);
    EXPECT_EQ(0xA1, bytes[0]);
    EXPECT_EQ(0xA2, bytes[16]);
    EXPECT_EQ(0xA3, bytes[36]);
    EXPECT_EQ(0, bytes[37]) << "nothing past the count";
}

TEST_F(NepSystemTest, RandomBytesStopAtTheFirstFailure)
{
    FailUuidsAfter(1);
    BYTE bytes[32];
    std::memset(bytes, 0, sizeof(bytes));
    EXPECT_FALSE(GenerateRandomBytes(bytes, 32));
    EXPECT_EQ(0xA1, bytes[15]) << "the bytes filled so far stay";
    EXPECT_EQ(0, bytes[16]);
}

TEST_F(NepSystemTest, RealRandomBytesDiffer)
{
    BYTE first[32], second[32];
    ASSERT_TRUE(GenerateRandomBytes(first, 32));
    ASSERT_TRUE(GenerateRandomBytes(second, 32));
    EXPECT_NE(0, std::memcmp(first, second, 32));
}

TEST_F(NepSystemTest, FillRandomIdWritesThirtyHexDigitsIntoAnEmptyId)
{
    char id[40];
    std::memset(id, 'z', sizeof(id));
    // Only the first character marks the id as unset. The 'z' behind it shows how far the write
    // reaches: digits up to index 29, the terminator at 30, index 31 untouched.
    id[0] = '\0';
    ASSERT_TRUE(FillRandomId(id));
    ASSERT_EQ(30u, std::strlen(id));
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(id[i])) && !std::isupper(static_cast<unsigned char>(id[i])))
            << id;
    EXPECT_EQ('z', id[31]) << "nothing past the terminator";
}

TEST_F(NepSystemTest, FillRandomIdLeavesAnIdThatIsSet)
{
    char id[31] = "abc";
    EXPECT_FALSE(FillRandomId(id));
    EXPECT_STREQ("abc", id);
}

TEST_F(NepSystemTest, FillRandomIdFailsWhenNoRandomBytesCanBeHad)
{
    // One UUID is not enough for an id, so the failure comes midway, and the whole buffer must
    // then be zeros.
    FailUuidsAfter(1);
    char id[31];
    std::memset(id, 'z', sizeof(id));
    id[0] = '\0';
    EXPECT_FALSE(FillRandomId(id));
    for (char ch : id)
        EXPECT_EQ('\0', ch);
}

IP_ADAPTER_INFO MakeAdapter(UINT type, BYTE length, BYTE first)
{
    IP_ADAPTER_INFO adapter;
    std::memset(&adapter, 0, sizeof(adapter));
    adapter.Type = type;
    adapter.AddressLength = length;
    for (int i = 0; i < MAX_ADAPTER_ADDRESS_LENGTH; ++i)
        adapter.Address[i] = static_cast<BYTE>(first + i);
    return adapter;
}

TEST_F(NepSystemTest, EthernetAddressesAreAppendedInOrderWhileTheyFit)
{
    IP_ADAPTER_INFO adapters[4] = {
        MakeAdapter(MIB_IF_TYPE_ETHERNET, 6, 0x10), MakeAdapter(MIB_IF_TYPE_LOOPBACK, 6, 0x20),
        MakeAdapter(MIB_IF_TYPE_ETHERNET, 6, 0x30), MakeAdapter(MIB_IF_TYPE_ETHERNET, 6, 0x40)};
    // The last Next stays null from the memset in MakeAdapter and ends the list.
    for (int i = 0; i < 3; ++i)
        adapters[i].Next = &adapters[i + 1];

    struct Case { int capacity; int count; };
    // The loopback adapter is skipped, so three addresses need 18 bytes; with 17 the third is left
    // out whole, not cut.
    const Case cases[] = {{128, 3}, {18, 3}, {17, 2}, {12, 2}, {6, 1}, {5, 0}, {0, 0}};
    for (const Case& test : cases)
    {
        BYTE out[140];
        std::memset(out, 0xEE, sizeof(out));
        EXPECT_EQ(test.count, AppendEthernetAddresses(adapters, out, test.capacity)) << "capacity " << test.capacity;
        const BYTE firsts[] = {0x10, 0x30, 0x40};
        for (int a = 0; a < test.count; ++a)
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(firsts[a] + i, out[6 * a + i]);
        for (int i = 6 * test.count; i < 140; ++i)
            ASSERT_EQ(0xEE, out[i]) << "byte " << i << " written with capacity " << test.capacity;
    }
}

TEST_F(NepSystemTest, RealAdapterListNeverWritesPastTheCapacity)
{
    BYTE out[64];
    std::memset(out, 0xEE, sizeof(out));
    int count = GetEthernetAddresses(out, 6);
    EXPECT_GE(count, -1);
    EXPECT_LE(count, 1);
    for (int i = 6; i < 64; ++i)
        ASSERT_EQ(0xEE, out[i]);
}
}
