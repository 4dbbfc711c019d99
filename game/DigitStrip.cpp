/*
 * Cuts a one-row image into equal frames and shows a number as one mark-up string for each digit.
 * Take must run first, since its sizes set both the clipping and the spacing.
 */
#include "DigitStrip.h"

#include <cstdio>

void DigitStrip::Take(wisp_ui::IWispImage* strip, int frames)
{
    image = strip;
    // Whole pixels only: 205 over 10 frames gives 20, leaving 5 unused. frames must not be 0.
    frameWidth = strip ? strip->GetWidth() / frames : 0;
    frameHeight = strip ? strip->GetHeight() : 0;
}

int DigitStrip::ShowNumber(wisp_ui::IWispAnimation* animation, int value, int x0) const
{
    char digits[16];
    const int length = std::snprintf(digits, sizeof(digits), "%d", value);
    // The length is returned even without an animation, so callers can still measure the number.
    if (!animation)
        return length;
    animation->RemoveAll(1);
    for (int i = 0; i < length; ++i)
    {
        // A minus sign has no frame of its own: its place stays empty.
        if (digits[i] >= '0' && digits[i] <= '9')
            AddFrame(animation, digits[i] - '0', x0 + i * frameWidth);
    }
    return length;
}

void DigitStrip::AddFrame(wisp_ui::IWispAnimation* animation, int frame, int x) const
{
    wisp_ui::IWispUI* factory = image ? GetWispUI() : nullptr;
    wisp_ui::IWispString* text = factory ? factory->CreateString() : nullptr;
    if (!text)
        return;
    // Clips by left, top, right and bottom: frame 3 at width 20 covers x 60 to 80.
    text->SetText("/p=%d,pClip=%d|%d|%d|%d/", image->GetId(), frame * frameWidth, 0, (frame + 1) * frameWidth,
                  frameHeight);
    // A string the animation did not take is released here, as nothing else holds it.
    if (!animation->AddChild(text->GetId(), x, 0))
        factory->ReleaseObject(text);
}
