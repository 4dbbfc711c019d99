/*
 * Maps reported version numbers to a flag word. The platform picks the family; for NT, one version
 * bit and one product bit are worked out separately and joined, so either can be missing. An
 * unknown platform gives 0.
 */
#include "NepOsVersion.h"

#include <strings.h>

namespace
{
const DWORD PLATFORM_WIN32S = 0;
const DWORD PLATFORM_WINDOWS = 1;
const DWORD PLATFORM_NT = 2;

DWORD Windows95FamilyFlags(DWORD major, DWORD minor)
{
    // Version 4.0 stops here; 4.10 and 4.90 go on to the tests of the minor number, which do not
    // look at major again.
    if (major < 4 || (major == 4 && minor == 0))
        return NEP_OS_WIN95;
    if (minor == 10)
        return NEP_OS_WIN98;
    if (minor == 90)
        return NEP_OS_WINME;
    return 0;
}

DWORD NtVersionFlags(DWORD major, DWORD minor)
{
    if (major <= 4)
        return NEP_OS_NT4;
    // Other minor numbers, such as 5.2, set no version bit, though a product bit may still be
    // added.
    if (major == 5)
        return minor == 0 ? DWORD(NEP_OS_NT50) : minor == 1 ? DWORD(NEP_OS_NT51) : 0;
    if (major == 6)
        return minor == 0 ? DWORD(NEP_OS_NT60) : minor == 1 ? DWORD(NEP_OS_NT61) : 0;
    return NEP_OS_NT_LATER;
}

DWORD NtProductFlags(const NepOsVersion& version)
{
    // Once a product type was read it decides alone: an unknown value gives 0 and the registry
    // string is not consulted.
    if (version.hasProductType)
    {
        switch (version.productType)
        {
        case 1: return NEP_OS_WORKSTATION;
        case 2: return NEP_OS_DOMAIN_CONTROLLER;
        case 3: return NEP_OS_SERVER;
        default: return 0;
        }
    }
    const char* type = version.registryProductType;
    if (!type)
        return 0;
    if (strcasecmp(type, "WINNT") == 0)
        return NEP_OS_REG_WINNT;
    if (strcasecmp(type, "SERVERNT") == 0)
        return NEP_OS_SERVER;
    return 0;
}
}

DWORD NepComputeOsFlags(const NepOsVersion& version)
{
    switch (version.platformId)
    {
    case PLATFORM_WIN32S:
        return NEP_OS_WIN32S;
    case PLATFORM_WINDOWS:
        return Windows95FamilyFlags(version.major, version.minor);
    case PLATFORM_NT:
        return NtVersionFlags(version.major, version.minor) | NtProductFlags(version);
    default:
        return 0;
    }
}
