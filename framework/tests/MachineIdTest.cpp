/*
 * Checks where GetMachineId takes its id from, with the adapter reader and the UUID source
 * replaced so that the hardware of the machine plays no part. Adapter bytes come first, then the
 * id stored in the settings file, and last a newly made id that is written to that file. Each test
 * works on a settings file of its own, and the replaced functions are withdrawn after it.
 */
#include "MachineId.h"

#include "NepSystem.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <string>

namespace
{
// Writes the bytes 01 to 10 in hex. They make 32 digits, one more than the id takes, so the
// expected text ends in the 1 of the last byte.
int SixteenAddressBytes(BYTE* output, int capacity)
{
    for (int i = 0; i < 16 && i < capacity; ++i)
        output[i] = static_cast<BYTE>(i + 1);
    return 1;
}

// Reports success after writing a single byte, so the zeros expected behind "ab" depend on the
// caller having cleared its buffer.
int OneAddressByte(BYTE* output, int)
{
    output[0] = 0xAB;
    return 1;
}

// A negative result and the 0 of NoEthernetAdapter must both lead to the stored id.
int NoAdapterList(BYTE*, int)
{
    return -1;
}

int NoEthernetAdapter(BYTE*, int)
{
    return 0;
}

RPC_STATUS RPC_ENTRY NoUuid(UUID*)
{
    return RPC_S_UUID_NO_ADDRESS;
}

class MachineIdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char exe[MAX_PATH];
        DWORD length = GetModuleFileNameA(nullptr, exe, MAX_PATH);
        ASSERT_GT(length, 0u);
        std::string folder(exe, length);
        folder.erase(folder.find_last_of('\\') + 1);
        // A full path is needed because the profile functions look for a bare file name in the
        // Windows directory.
        m_path = folder + "MachineIdTest_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
        DeleteFileA(m_path.c_str());
    }

    // Runs even when a fatal assertion ended the test early, so neither the replaced functions nor
    // the file reach the next test.
    void TearDown() override
    {
        SetAdapterReader(nullptr);
        NepSetUuidCreate(nullptr);
        DeleteFileA(m_path.c_str());
    }

    void WriteSettings(const char* text) const
    {
        // Binary mode keeps the "\r\n" of the texts from becoming "\r\r\n".
        std::ofstream file(m_path, std::ios::binary);
        file << text;
    }

    // A missing file and a missing key both give an empty string; SettingsExist tells them apart.
    std::string StoredId() const
    {
        char stored[MAX_PATH] = "";
        GetPrivateProfileStringA("SYSTEM", "UniqueID", "", stored, sizeof(stored), m_path.c_str());
        return stored;
    }

    bool SettingsExist() const { return GetFileAttributesA(m_path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    std::string m_path;
};

bool IsLowerHex(const std::string& text)
{
    for (char ch : text)
    {
        if (!std::isxdigit(static_cast<unsigned char>(ch)) || std::isupper(static_cast<unsigned char>(ch)))
            return false;
    }
    return true;
}

TEST_F(MachineIdTest, AdaptersGiveTheFirst31HexDigitsOfTheWholeBuffer)
{
    SetAdapterReader(SixteenAddressBytes);
    char id[MACHINE_ID_SIZE];
    GetMachineId(id, m_path.c_str());
    EXPECT_STREQ("0102030405060708090a0b0c0d0e0f1", id);
    EXPECT_FALSE(SettingsExist()) << "an id of the adapters is not stored";
}

TEST_F(MachineIdTest, UnusedBufferBytesCountAsZeros)
{
    SetAdapterReader(OneAddressByte);
    char id[MACHINE_ID_SIZE];
    GetMachineId(id, m_path.c_str());
    EXPECT_STREQ("ab00000000000000000000000000000", id);
}

struct StoredCase
{
    const char* name;
    AdapterReaderFn reader;
    const char* settings;
    const char* expected;
};

TEST_F(MachineIdTest, WithoutAdaptersTheStoredIdIsTrimmed)
{
    const StoredCase cases[] = {
        {"no adapter list", NoAdapterList, "[SYSTEM]\r\nUniqueID= abc \r\n", "abc"},
        {"no Ethernet adapter", NoEthernetAdapter, "[SYSTEM]\r\nUniqueID= abc \r\n", "abc"},
        {"long id cut to 31", NoAdapterList, "[SYSTEM]\r\nUniqueID=0123456789abcdef0123456789abcdefXYZ\r\n",
         "0123456789abcdef0123456789abcde"},
    };
    for (const StoredCase& test : cases)
    {
        SetAdapterReader(test.reader);
        // Opening the file truncates it, so no row sees the id of the row before.
        WriteSettings(test.settings);
        char id[MACHINE_ID_SIZE];
        GetMachineId(id, m_path.c_str());
        EXPECT_STREQ(test.expected, id) << test.name;
    }
}

TEST_F(MachineIdTest, WithoutAdaptersOrStoredIdANewIdIsMadeAndStored)
{
    SetAdapterReader(NoAdapterList);
    // A value of blanks only counts as no id, and the new one replaces it.
    WriteSettings("[SYSTEM]\r\nUniqueID=   \r\n");
    char id[MACHINE_ID_SIZE];
    GetMachineId(id, m_path.c_str());
    EXPECT_EQ(30u, std::strlen(id));
    EXPECT_TRUE(IsLowerHex(id)) << id;
    EXPECT_EQ(std::string(id), StoredId());

    char again[MACHINE_ID_SIZE];
    GetMachineId(again, m_path.c_str());
    EXPECT_STREQ(id, again) << "the stored id is used from then on";
}

TEST_F(MachineIdTest, WithoutSettingsFileANewIdIsStoredInIt)
{
    SetAdapterReader(NoAdapterList);
    char id[MACHINE_ID_SIZE];
    GetMachineId(id, m_path.c_str());
    ASSERT_EQ(30u, std::strlen(id));
    EXPECT_EQ(std::string(id), StoredId());
}

TEST_F(MachineIdTest, WithoutRandomBytesTheIdStaysEmptyAndNothingIsStored)
{
    SetAdapterReader(NoAdapterList);
    NepSetUuidCreate(NoUuid);
    char id[MACHINE_ID_SIZE];
    // Filled with a letter so that an empty result proves the function wrote the terminating zero
    // itself.
    std::memset(id, 'z', sizeof(id));
    GetMachineId(id, m_path.c_str());
    EXPECT_STREQ("", id);
    EXPECT_FALSE(SettingsExist());
}
}
