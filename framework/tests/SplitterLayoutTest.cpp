/*
 * Checks how LayoutSplitterTracks shares a length among panes with a gap between them. A table of
 * cases gives the room, the gap and the tracks; the function writes its results into the tracks,
 * and these are then compared with the expected sizes and, where listed, the expected ideals.
 */
#include "SplitterLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct LayoutCase
{
    const char* name;
    int available;
    int gap;
    std::vector<SplitterTrack> tracks;      // minimum and ideal; current as laid out before
    std::vector<int> expected;
    std::vector<int> expectedIdeal;         // empty: unchanged
};

std::vector<LayoutCase> LayoutCases()
{
    // In the plain case 300 - 100 - 5 leaves 195 for the last pane. Where the next pane gets no
    // room, the pane before it ends at the remaining room less the gap plus 2: 300 - 5 + 2 = 297,
    // and for the rows that run out 200 - 65 - 5 = 130, then 130 - 5 + 2 = 127. A hidden middle
    // pane still costs its gap: 300 - 100 - 5 - 5 = 190.
    return {
        {"first ideal, second the rest", 300, 5, {{0, 100, 0}, {0, 999, 0}}, {100, 195}, {}},
        {"second below its minimum: the first takes the rest and the border", 300, 5,
         {{0, 290, 0}, {50, 0, 0}}, {297, 0}, {}},
        {"ideal below the minimum hides the pane and clears the ideal", 300, 5, {{80, 50, 0}, {0, 0, 0}},
         {0, 295}, {0, 0}},
        {"negative room", -20, 5, {{0, 100, 0}, {0, 0, 0}}, {0, 0}, {}},
        {"one pane takes everything", 250, 5, {{0, 10, 0}}, {250}, {}},
        {"no room left for the gap", 103, 5, {{0, 100, 0}, {0, 0, 0}}, {100, 0}, {}},
        {"ideal wider than the room", 300, 5, {{0, 400, 0}, {0, 0, 0}}, {297, 0}, {}},
        {"four rows of a 768-pixel screen", 700, 5, {{0, 65, 0}, {0, 128, 0}, {0, 128, 0}, {0, 0, 0}},
         {65, 128, 128, 364}, {}},
        {"the rows run out before the last", 200, 5, {{0, 65, 0}, {0, 128, 0}, {0, 128, 0}, {0, 0, 0}},
         {65, 127, 0, 0}, {}},
        {"a hidden middle pane passes its room on", 300, 5, {{0, 100, 0}, {0, 0, 0}, {0, 0, 0}},
         {100, 0, 190}, {}},
    };
}
}

TEST(SplitterLayout, RowAndColumnSizesFromTheRoom)
{
    // Each case is copied because the call changes its tracks.
    for (LayoutCase test : LayoutCases())
    {
        LayoutSplitterTracks(test.tracks.data(), static_cast<int>(test.tracks.size()), test.available, test.gap);
        std::vector<int> sizes;
        std::vector<int> ideals;
        for (const SplitterTrack& track : test.tracks)
        {
            sizes.push_back(track.curSize);
            ideals.push_back(track.idealSize);
        }
        EXPECT_EQ(test.expected, sizes) << test.name;
        if (!test.expectedIdeal.empty())
        {
            ideals.back() = 0;  // the last entry's ideal plays no part
            EXPECT_EQ(test.expectedIdeal, ideals) << test.name;
        }
    }
}

TEST(SplitterLayout, NothingToLayOut)
{
    // A null array must be left alone even with a positive count, and a count of 0 must leave the
    // track's old size of 7.
    LayoutSplitterTracks(nullptr, 3, 100, 5);
    SplitterTrack track = {0, 10, 7};
    LayoutSplitterTracks(&track, 0, 100, 5);
    EXPECT_EQ(7, track.curSize);
}
