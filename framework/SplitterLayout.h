#pragma once

// One row or column of a splitter: its minimum, ideal and current size in pixels.
struct SplitterTrack
{
    int minSize;
    int idealSize;
    int curSize;
};

// Sizes count rows or columns over available pixels with gap pixels between
// neighbours: each but the last gets its ideal size while there is room (an
// ideal below the minimum hides it, and the stored ideal becomes 0), the last
// takes the rest; an entry that no longer reaches its minimum is hidden and
// its room goes to the one before it; where no room is left for a gap, the
// entry before it takes the rest of the room less the gap's border.
void LayoutSplitterTracks(SplitterTrack* tracks, int count, int available, int gap);
