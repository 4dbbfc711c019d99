#include "SinCosTable.h"

#include <gtest/gtest.h>

namespace
{
TEST(SinCosTable, EntriesAreTimes1024RoundedHalfAwayFromZero)
{
    SinCosEntry table[SIN_COS_ENTRIES];
    BuildSinCosTable(table);
    struct Case
    {
        int degree;
        int sine;
        int cosine;
    };
    // sin 30 = 0.49999999 x 1024 = 511.99999 and cos 60 likewise: 512. The
    // table's pi falls short of the true one, so sin 180 is a hair above 0
    // and cos 90 too.
    const Case cases[] = {
        {0, 0, 1024},   {1, 18, 1024},  {30, 512, 887},  {45, 724, 724},   {60, 887, 512},
        {90, 1024, 0},  {180, 0, -1024}, {270, -1024, 0}, {300, -887, 512}, {360, 0, 1024},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.sine, table[c.degree].sine) << c.degree;
        EXPECT_EQ(c.cosine, table[c.degree].cosine) << c.degree;
    }
}
}
