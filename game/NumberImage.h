#pragma once
#include "DigitStrip.h"

// A number drawn from a digit strip, left-aligned, with the strip's sign
// frame in front of it when the strip has one. The board engine moves,
// fades and shows its animation.
class CNumberImage
{
public:
    CNumberImage() = default;
    virtual ~CNumberImage() = default;

    // sign: the strip has 11 frames, and the eleventh goes in front.
    void Create(HWND host, wisp_ui::IWispImage* strip, INT_PTR sign);
    void MoveTo(int x, int y, int steps);
    void SetValue(int value);

    int m_nValue = 0;
    wisp_ui::IWispAnimation* m_pAnimation = nullptr;

private:
    DigitStrip m_strip;
    INT_PTR m_bSign = 0;
};
