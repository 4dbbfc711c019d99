#pragma once
#include <WispUI.h>

// A digit strip: one image holding the frames 0 to 9 (and a sign frame after
// the 9 in an 11-frame strip) side by side, each shown by a mark-up string
// cut to its frame.
struct DigitStrip
{
    wisp_ui::IWispImage* image = nullptr;
    int frameWidth = 0;
    int frameHeight = 0;

    // frames: 10, or 11 with a sign frame.
    void Take(wisp_ui::IWispImage* strip, int frames);
    // Replaces animation's children with the digits of value from x0 on;
    // returns the number of characters value has written as "%d".
    int ShowNumber(wisp_ui::IWispAnimation* animation, int value, int x0) const;
    // One frame of the strip as a child of animation at (x, 0).
    void AddFrame(wisp_ui::IWispAnimation* animation, int frame, int x) const;
};

const int SIGN_FRAME = 10;
