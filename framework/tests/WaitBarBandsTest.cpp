/*
 * Checks the colours, the movement and the geometry of a bar of six bands. Compute derives one
 * step per channel from a peak and a base colour and lays the bands out around the peak at band 3.
 * Rotate then moves those colours along the bands without changing them, and BandRect divides a
 * client area on its own, without any colour state.
 */
#include "WaitBarBands.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Plain signed ints, because the same type also holds the steps, which are negative when the peak
// is darker than the base.
struct Rgb
{
    int r, g, b;
};

COLORREF ToColor(const Rgb& rgb)
{
    return RGB(rgb.r, rgb.g, rgb.b);
}

// Turns a colour into text, so that a failed comparison prints its three channels instead of one
// packed number.
std::string Show(COLORREF color)
{
    return "RGB(" + std::to_string(GetRValue(color)) + ", " + std::to_string(GetGValue(color)) + ", " +
           std::to_string(GetBValue(color)) + ")";
}

struct BandCase
{
    const char* name;
    Rgb peak;
    Rgb base;
    Rgb steps;
    Rgb bands[WAIT_BAR_BAND_COUNT];
};

TEST(WaitBarBands, BandsStepFromThePeakTowardTheBase)
{
    // A step is a third of the way from base to peak, truncated toward zero: for the default red
    // (46 - 115) / 3 = -23. Band 3 is the peak and each band away from it takes one step back, so
    // band 0 has red 46 + 69 = 115. In blue, -40 / 3 gives -13, and band 0 ends at 26 + 39 = 65,
    // one short of the base's 66. Bands 4 and 5 mirror 2 and 1.
    const BandCase cases[] = {
        {"the default colours",
         {46, 70, 26},
         {115, 148, 66},
         {-23, -26, -13},
         {{115, 148, 65}, {92, 122, 52}, {69, 96, 39}, {46, 70, 26}, {69, 96, 39}, {92, 122, 52}}},
        {"equal colours", {10, 20, 30}, {10, 20, 30}, {0, 0, 0},
         {{10, 20, 30}, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}}},
        {"a peak lighter than the base, steps truncated toward zero",
         {200, 100, 50},
         {100, 99, 40},
         {33, 0, 3},
         {{101, 100, 41}, {134, 100, 44}, {167, 100, 47}, {200, 100, 50}, {167, 100, 47}, {134, 100, 44}}},
        {"small distances, one channel without a step", {0, 255, 9}, {1, 250, 0}, {0, 1, 3},
         {{0, 252, 0}, {0, 253, 3}, {0, 254, 6}, {0, 255, 9}, {0, 254, 6}, {0, 253, 3}}},
        {"black to white", {0, 0, 0}, {255, 255, 255}, {-85, -85, -85},
         {{255, 255, 255}, {170, 170, 170}, {85, 85, 85}, {0, 0, 0}, {85, 85, 85}, {170, 170, 170}}},
    };
    for (const BandCase& test : cases)
    {
        CWaitBarBands bands;
        bands.Compute(ToColor(test.peak), ToColor(test.base));
        EXPECT_EQ(test.steps.r, bands.Step(0)) << test.name;
        EXPECT_EQ(test.steps.g, bands.Step(1)) << test.name;
        EXPECT_EQ(test.steps.b, bands.Step(2)) << test.name;
        for (int band = 0; band < WAIT_BAR_BAND_COUNT; ++band)
            EXPECT_EQ(Show(ToColor(test.bands[band])), Show(bands.Color(band))) << test.name << ", band " << band;
        // Peak and Base return the colours as given, even where truncation keeps band 0 from
        // reaching the base.
        EXPECT_EQ(ToColor(test.peak), bands.Peak());
        EXPECT_EQ(ToColor(test.base), bands.Base());
    }
}

// A bar that has not been computed yet already has defined colours.
TEST(WaitBarBands, StartsWhite)
{
    CWaitBarBands bands;
    for (int band = 0; band < WAIT_BAR_BAND_COUNT; ++band)
        EXPECT_EQ(RGB(255, 255, 255), bands.Color(band));
    EXPECT_EQ(RGB(255, 255, 255), bands.Base());
}

TEST(WaitBarBands, TheDarkestBandTravelsRightAndStartsAgainAtTheLeft)
{
    CWaitBarBands bands;
    bands.Compute(RGB(46, 70, 26), RGB(115, 148, 66));
    std::vector<COLORREF> before;
    for (int band = 0; band < WAIT_BAR_BAND_COUNT; ++band)
        before.push_back(bands.Color(band));
    bands.Rotate();
    // After one turn a band shows what its left neighbour had. Adding the count less one avoids a
    // negative index: band 0 reads entry (0 + 5) % 6 = 5.
    for (int band = 0; band < WAIT_BAR_BAND_COUNT; ++band)
        EXPECT_EQ(before[(band + WAIT_BAR_BAND_COUNT - 1) % WAIT_BAR_BAND_COUNT], bands.Color(band)) << band;
    EXPECT_EQ(RGB(46, 70, 26), bands.Color(4));
    // The peak is at band 4 by now; two more turns take it over band 5 to band 0.
    bands.Rotate();
    bands.Rotate();
    EXPECT_EQ(RGB(46, 70, 26), bands.Color(0)) << "after band 5 comes band 0";
    // Three turns on top of the three already made complete the round of six.
    for (int turn = 0; turn < 3; ++turn)
        bands.Rotate();
    for (int band = 0; band < WAIT_BAR_BAND_COUNT; ++band)
        EXPECT_EQ(before[band], bands.Color(band)) << "six turns make a round";
}

TEST(WaitBarBands, BandsSplitTheBarBySixthsOfItsRightEdge)
{
    struct Case
    {
        RECT client;
        int band;
        RECT expected;
    };
    // A band is a whole sixth wide, 394 / 6 = 65, counted from the left edge, and the last one
    // runs to the right edge: 325 to 394, four pixels wider than the others. A bar 5 wide has a
    // sixth of 0, so band 0 is empty and band 5 covers it all. With left edge 2, band 1 starts at
    // 2 + 10 = 12.
    const Case cases[] = {
        {{0, 0, 394, 15}, 0, {0, 0, 65, 15}},   {{0, 0, 394, 15}, 1, {65, 0, 130, 15}},
        {{0, 0, 394, 15}, 4, {260, 0, 325, 15}}, {{0, 0, 394, 15}, 5, {325, 0, 394, 15}},
        {{0, 0, 5, 3}, 0, {0, 0, 0, 3}},         {{0, 0, 5, 3}, 5, {0, 0, 5, 3}},
        {{2, 1, 62, 9}, 1, {12, 1, 22, 9}},
    };
    for (const Case& test : cases)
    {
        RECT rect = CWaitBarBands::BandRect(test.client, test.band);
        EXPECT_EQ(test.expected.left, rect.left) << "band " << test.band << " of " << test.client.right;
        EXPECT_EQ(test.expected.right, rect.right) << "band " << test.band << " of " << test.client.right;
        EXPECT_EQ(test.expected.top, rect.top);
        EXPECT_EQ(test.expected.bottom, rect.bottom);
    }
}
}
