/*
 * Feeds made-up version data to NepComputeOsFlags and compares the whole flag word, so an extra
 * bit fails as surely as a missing one. Low bits, and 0x10000000 for version 10, tell the version;
 * bits from 0x10000 to 0x80000 tell the product type. No call asks the running system, so the
 * results do not depend on the machine.
 */
#include "NepOsVersion.h"

#include <gtest/gtest.h>

namespace
{
struct OsCase
{
    const char* name;
    DWORD platform, major, minor;
    // When false, the product type has to come from the registry text instead; in the table one
    // source at most is filled in.
    bool hasProductType;
    BYTE productType;
    const char* registryType;
    DWORD expected;
};

TEST(NepOsVersion, FlagWordForEachKindOfSystem)
{
    // On platform 1 the minor number must match exactly from major 4 on: 4.3 gives 0, while 3.95
    // counts as 0x2. On platform 2 the two parts are independent: 5.2 and 6.2 keep their product
    // bit without a version bit, and an unknown registry text keeps 0x10 alone. An unknown
    // platform gives 0 whatever else is set.
    const OsCase cases[] = {
        {"win32s", 0, 3, 10, false, 0, nullptr, 0x1},
        {"windows 95", 1, 4, 0, false, 0, nullptr, 0x2},
        {"windows 3.x family below 4", 1, 3, 95, false, 0, nullptr, 0x2},
        {"windows 98", 1, 4, 10, false, 0, nullptr, 0x4},
        {"windows me", 1, 4, 90, false, 0, nullptr, 0x8},
        {"windows 95 family, other minor", 1, 4, 3, false, 0, nullptr, 0},
        {"nt 4 workstation", 2, 4, 0, true, 1, nullptr, 0x10 | 0x20000},
        {"nt 3.51 from the registry", 2, 3, 51, false, 0, "WinNT", 0x10 | 0x10000},
        {"nt 4 server from the registry", 2, 4, 0, false, 0, "SERVERNT", 0x10 | 0x40000},
        {"nt 4, unknown registry type", 2, 4, 0, false, 0, "LANMANNT", 0x10},
        {"2000 server", 2, 5, 0, true, 3, nullptr, 0x20 | 0x40000},
        {"xp", 2, 5, 1, true, 1, nullptr, 0x40 | 0x20000},
        {"2003 workstation: no version bit", 2, 5, 2, true, 1, nullptr, 0x20000},
        {"vista", 2, 6, 0, true, 1, nullptr, 0x80 | 0x20000},
        {"7", 2, 6, 1, true, 1, nullptr, 0x100 | 0x20000},
        {"2008 r2 domain controller", 2, 6, 1, true, 2, nullptr, 0x100 | 0x80000},
        {"8: no version bit", 2, 6, 2, true, 1, nullptr, 0x20000},
        {"10", 2, 10, 0, true, 1, nullptr, 0x10000000 | 0x20000},
        {"unknown platform", 3, 10, 0, true, 1, nullptr, 0},
    };
    for (const OsCase& test : cases)
    {
        NepOsVersion version;
        version.platformId = test.platform;
        version.major = test.major;
        version.minor = test.minor;
        version.hasProductType = test.hasProductType;
        version.productType = test.productType;
        version.registryProductType = test.registryType;
        EXPECT_EQ(test.expected, NepComputeOsFlags(version)) << test.name;
    }
}
}
