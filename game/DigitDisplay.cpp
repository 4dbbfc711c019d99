/*
 * Shows one number as the children of a single animation and moves that animation to keep the
 * number centred. Create comes first, as it supplies the frame sizes; value and centre are both
 * remembered, so either can change alone.
 */
#include "DigitDisplay.h"

#include <cstdio>

void CDigitDisplay::Create(HWND host, wisp_ui::IWispImage* strip, int capacity)
{
    m_strip.Take(strip, 10);
    m_nCapacity = capacity;
    wisp_ui::IWispUI* factory = GetWispUI();
    m_pAnimation = factory ? factory->CreateAnimation() : nullptr;
    if (m_pAnimation)
        m_pAnimation->Create(host, 0, 0, m_strip.frameWidth * capacity, m_strip.frameHeight);
}

void CDigitDisplay::SetPosition(int cx, int cy)
{
    m_nCentreX = cx;
    m_nCentreY = cy;
    if (!m_pAnimation)
        return;
    char digits[16];
    // Centring uses the characters written, not the capacity: 125 in 20-pixel frames is 60 wide,
    // so x becomes cx - 30.
    const int length = std::snprintf(digits, sizeof(digits), "%d", m_nValue);
    m_pAnimation->MoveTo(cx - m_strip.frameWidth * length / 2, cy - m_strip.frameHeight / 2, 0, 0);
}

void CDigitDisplay::SetValue(int value)
{
    m_nValue = value;
    m_strip.ShowNumber(m_pAnimation, value, 0);
    // A new value may have a different length, so the position is worked out again.
    SetPosition(m_nCentreX, m_nCentreY);
}
