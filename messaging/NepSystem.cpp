/*
 * Gathers facts and random bytes from Windows: the version flags, UUID-based identifiers and
 * Ethernet hardware addresses. FillRandomId builds on GenerateRandomBytes, which calls through a
 * replaceable function pointer. GetEthernetAddresses reads the adapter list and leaves the
 * filtering and packing to AppendEthernetAddresses.
 */
#include "NepSystem.h"

#include "NepOsVersion.h"
#include "NepText.h"

#include <cstring>
#include <vector>

namespace
{
// Shared by the whole process and not locked, so replace it only while no other thread is
// generating bytes.
NepUuidCreateFn g_pfnUuidCreate = UuidCreate;

bool ReadRegistryProductType(char* type, DWORD size)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD kind = 0;
    LONG result = RegQueryValueExA(key, "ProductType", nullptr, &kind, reinterpret_cast<BYTE*>(type), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && kind == REG_SZ;
}
}

void NepSetUuidCreate(NepUuidCreateFn create)
{
    g_pfnUuidCreate = create ? create : UuidCreate;
}

BOOL GetOsFlags(DWORD& flags)
{
    flags = 0;
    NepOsVersion version;
    OSVERSIONINFOEXA info;
    std::memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    // The larger structure is tried first because it carries the product type; systems that reject
    // it get the smaller one below.
    if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)))
    {
        version.hasProductType = true;
        version.productType = info.wProductType;
    }
    else
    {
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)))
            return FALSE;
    }
    version.platformId = info.dwPlatformId;
    version.major = info.dwMajorVersion;
    version.minor = info.dwMinorVersion;
    char registryType[64] = "";
    // The registry is asked only when the version call gave no product type. Passing one byte less
    // than the zeroed array's size keeps a terminator after the text.
    if (version.platformId == VER_PLATFORM_WIN32_NT && !version.hasProductType &&
        ReadRegistryProductType(registryType, sizeof(registryType) - 1))
        version.registryProductType = registryType;
    flags = NepComputeOsFlags(version);
    return TRUE;
}

BOOL GenerateRandomBytes(BYTE* output, int count)
{
    if (!output || count < 0)
        return FALSE;
    // Each UUID supplies 16 bytes: a count of 40 takes three, with only 8 bytes used from the
    // last.
    for (int filled = 0; filled < count; filled += 16)
    {
        UUID uuid;
        // Other results, such as a UUID unique only to this computer, are accepted.
        if (g_pfnUuidCreate(&uuid) == RPC_S_UUID_NO_ADDRESS)
            return FALSE;
        int take = count - filled < 16 ? count - filled : 16;
        std::memcpy(output + filled, &uuid, static_cast<size_t>(take));
    }
    return TRUE;
}

BOOL FillRandomId(char* id)
{
    const int ID_DIGITS = 30;
    if (!id || id[0] != '\0')
        return FALSE;
    BYTE random[32];
    if (!GenerateRandomBytes(random, sizeof(random)))
    {
        // Only the first character was known to be zero, so the whole identifier is cleared.
        std::memset(id, 0, ID_DIGITS + 1);
        return FALSE;
    }
    CString hex;
    BytesToHex(random, sizeof(random), hex);
    // The 32 random bytes give 64 digits, of which the first 30 are used.
    std::memcpy(id, static_cast<LPCSTR>(hex), ID_DIGITS);
    id[ID_DIGITS] = '\0';
    return TRUE;
}

int AppendEthernetAddresses(const IP_ADAPTER_INFO* adapters, BYTE* output, int capacity)
{
    int count = 0;
    int used = 0;
    for (const IP_ADAPTER_INFO* adapter = adapters; adapter; adapter = adapter->Next)
    {
        if (adapter->Type != MIB_IF_TYPE_ETHERNET)
            continue;
        int length = static_cast<int>(adapter->AddressLength);
        if (length > MAX_ADAPTER_ADDRESS_LENGTH)
            length = MAX_ADAPTER_ADDRESS_LENGTH;
        // The first address that does not fit ends the walk. With a capacity of 10 and two
        // six-byte addresses, one is stored and the result is 1.
        if (!output || used + length > capacity)
            break;
        std::memcpy(output + used, adapter->Address, static_cast<size_t>(length));
        used += length;
        ++count;
    }
    return count;
}

int GetEthernetAddresses(BYTE* output, int capacity)
{
    ULONG size = 0;
    // The first call passes no buffer and is expected to fail with the size needed; success here
    // would mean there is nothing to list.
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0)
        return -1;
    std::vector<BYTE> block(size);
    // The entries link to each other inside this block, so it must stay alive until the addresses
    // have been copied.
    IP_ADAPTER_INFO* adapters = reinterpret_cast<IP_ADAPTER_INFO*>(block.data());
    if (GetAdaptersInfo(adapters, &size) != ERROR_SUCCESS)
        return -1;
    return AppendEthernetAddresses(adapters, output, capacity);
}
