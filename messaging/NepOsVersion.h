#pragma once
#include <WinTypes.h>

// Bits of the operating-system flag word (several may be set).
enum : DWORD
{
    NEP_OS_WIN32S = 0x1,
    NEP_OS_WIN95 = 0x2,             // Windows 95 family, 4.0 or lower
    NEP_OS_WIN98 = 0x4,
    NEP_OS_WINME = 0x8,
    NEP_OS_NT4 = 0x10,              // NT family, major version 4 or lower
    NEP_OS_NT50 = 0x20,
    NEP_OS_NT51 = 0x40,
    NEP_OS_NT60 = 0x80,
    NEP_OS_NT61 = 0x100,
    NEP_OS_NT_LATER = 0x10000000,   // NT family, major version above 6
    NEP_OS_WORKSTATION = 0x20000,
    NEP_OS_DOMAIN_CONTROLLER = 0x80000,
    NEP_OS_SERVER = 0x40000,
    NEP_OS_REG_WINNT = 0x10000,
};

// Flag words of 0x10 or more describe an NT-family system.
const DWORD NEP_OS_NT_FAMILY_MIN = 0x10;

// What the system reports of its version.
struct NepOsVersion
{
    DWORD platformId = 0;           // 0 Win32s, 1 Windows 95 family, 2 NT
    DWORD major = 0;
    DWORD minor = 0;
    bool hasProductType = false;    // the extended version structure was read
    BYTE productType = 0;           // 1 workstation, 2 domain controller, 3 server
    const char* registryProductType = nullptr;  // "ProductType" value when there is no product type
};

DWORD NepComputeOsFlags(const NepOsVersion& version);
