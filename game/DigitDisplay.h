#pragma once
#include "DigitStrip.h"

// A number drawn from a 10-frame digit strip, kept centred on a point.
class CDigitDisplay
{
public:
    CDigitDisplay() = default;
    virtual ~CDigitDisplay() = default;

    // An animation on host at (0, 0), capacity digits wide.
    void Create(HWND host, wisp_ui::IWispImage* strip, int capacity);
    void SetPosition(int cx, int cy);
    void SetValue(int value);

    int GetValue() const { return m_nValue; }
    wisp_ui::IWispAnimation* GetAnimation() const { return m_pAnimation; }

private:
    int m_nValue = 0;
    wisp_ui::IWispAnimation* m_pAnimation = nullptr;
    DigitStrip m_strip;
    int m_nCapacity = 0;
    int m_nCentreX = 0;
    int m_nCentreY = 0;
};
