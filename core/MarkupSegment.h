#pragma once
#include <WinTypes.h>
#include <WispUI.h>

#include <cstdint>
#include <string>

enum SegmentFlags
{
    SEGMENT_TEXT = 1,
    SEGMENT_IMAGE = 2,
    SEGMENT_LINK = 4,
    SEGMENT_GLOBAL = 8,
    SEGMENT_NUMBER = 0x10,
};

// The font of a text segment; without "font" (enabled 0) the library's
// default font is used and the other fields mean nothing.
struct SegmentFont
{
    int32_t enabled = 0;
    int32_t height = 0;     // character height in pixels
    int32_t italic = 0;
    int32_t bold = 0;
    int32_t strikeout = 0;
    char face[32] = {};
};

// One shown piece of a mark-up string: text (font fields) or an image
// (image fields), in source order.
struct MarkupSegment
{
    DWORD flags = 0;
    int line = 0;           // 1-based
    RECT rect = {};         // set by layout
    std::string text;
    COLORREF color = 0;
    SegmentFont font;
    int normalImage = 0;    // object ids
    int hoverImage = 0;
    int pressedImage = 0;
    wisp_ui::ImageDrawParams draw = {};
    int frame = 0;
    BOOL animated = FALSE;  // the normal image has frames
};
