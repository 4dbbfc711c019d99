#pragma once
#include "MarkupSegment.h"

#include <WinTypes.h>

#include <string>
#include <vector>

struct MarkupSparkle
{
    BOOL enabled = FALSE;
    COLORREF colors[3] = {};
    int interval = 0;       // library timer units
    int timeout = 0;        // 0: endless
};

struct MarkupFade
{
    BOOL enabled = FALSE;
    int max = 0;            // alpha values
    int min = 0;
    int current = 0;
    int speed = 0;
};

struct MarkupNumber
{
    BOOL enabled = FALSE;
    int from = 0;
    int to = 0;
    int frames = 0;
};

// What the keywords write once for the whole string; the last writer wins.
struct MarkupSettings
{
    int linkCount = 0;
    std::string url;
    BOOL clickOpensLink = FALSE;    // an "a" with a value was seen
    int linkUnderline = 0;          // 0 never, 1 hovered or pressed, 2 always
    std::string tooltip;
    int linkCursor = 1;
    int linkHoverColor = -1;        // a COLORREF; -1 keeps the segments' own colour
    int buttonType = 0;
    int lineWidth = 0;
    int singleLine = 0;
    int align = 0;
    int animation = 0;
    int brOffset = 0;
    MarkupSparkle sparkle;
    MarkupFade fade;
    int lineSpace = 0;
    BOOL passMessages = FALSE;
    MarkupNumber number;
    BOOL initNormal = FALSE;
};

// A parsed mark-up string.
struct MarkupDocument
{
    std::vector<MarkupSegment> segments;
    MarkupSegment defaultStyle;     // flags 0 until a "global" segment
    std::string plainText;          // the texts of the text segments, concatenated
    MarkupSettings settings;
};
