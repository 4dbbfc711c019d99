#include "SinCosTable.h"

#include <cmath>

void BuildSinCosTable(SinCosEntry (&table)[SIN_COS_ENTRIES])
{
    // The table's own value of pi: its entries are part of how rotated pictures come out.
    const double pi = 3.14159265;
    for (int degree = 0; degree < SIN_COS_ENTRIES; ++degree)
    {
        double radians = degree * pi / 180;
        table[degree].sine = static_cast<int32_t>(std::lround(std::sin(radians) * 1024));
        table[degree].cosine = static_cast<int32_t>(std::lround(std::cos(radians) * 1024));
    }
}
