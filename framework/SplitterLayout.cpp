/*
 * Shares out a splitter's length in one pass from first to last, with left as the room still
 * unassigned. Tracks are given their wished sizes first, then cut, hidden or widened as that room
 * runs out.
 */
#include "SplitterLayout.h"

namespace
{
const int TAKES_THE_REST = 2147483647;
// The border around a pane, which a hidden neighbour's room does not need twice.
const int PANE_BORDERS = 2;
}

void LayoutSplitterTracks(SplitterTrack* tracks, int count, int available, int gap)
{
    if (!tracks || count <= 0)
        return;
    int left = available < 0 ? 0 : available;
    for (int i = 0; i < count - 1; ++i)
    {
        if (tracks[i].idealSize < tracks[i].minSize)
            tracks[i].idealSize = 0;
        tracks[i].curSize = tracks[i].idealSize;
    }
    tracks[count - 1].curSize = TAKES_THE_REST;

    for (int i = 0; i < count; ++i)
    {
        SplitterTrack& track = tracks[i];
        if (left == 0)
        {
            track.curSize = 0;
            continue;
        }
        // The first track has no neighbour to give its room to, so it is cut instead. Example:
        // ideal 100, gap 7, available 110 leaves 3; a second track of minimum 10 is hidden and the
        // first becomes 105.
        if (left < track.minSize && i > 0)
        {
            track.curSize = 0;
            tracks[i - 1].curSize += left + PANE_BORDERS;
            left = 0;
        }
        else if (track.curSize > left)
        {
            track.curSize = left;
            left = 0;
        }
        else
        {
            left -= track.curSize;
        }

        if (i == count - 1)
            continue;
        if (left > gap)
        {
            left -= gap;
        }
        else
        {
            track.curSize += left;
            if (track.curSize > gap - PANE_BORDERS)
                track.curSize -= gap - PANE_BORDERS;
            left = 0;
        }
    }
}
