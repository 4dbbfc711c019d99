/*
 * Takes a digit strip, sizes an animation for five places from its frames, and redraws that
 * animation for each new value.
 */
#include "NumberImage.h"

namespace
{
const int NUMBER_PLACES = 5;
}

void CNumberImage::Create(HWND host, wisp_ui::IWispImage* strip, INT_PTR sign)
{
    m_bSign = sign;
    m_strip.Take(strip, sign ? 11 : 10);
    wisp_ui::IWispUI* factory = GetWispUI();
    m_pAnimation = factory ? factory->CreateAnimation() : nullptr;
    if (m_pAnimation)
        m_pAnimation->Create(host, 0, 0, NUMBER_PLACES * m_strip.frameWidth, m_strip.frameHeight);
}

void CNumberImage::MoveTo(int x, int y, int steps)
{
    if (m_pAnimation)
        m_pAnimation->MoveTo(x, y, steps, 0);
}

void CNumberImage::SetValue(int value)
{
    m_nValue = value;
    // With a sign the digits start one frame width in, leaving the first place to the sign frame.
    m_strip.ShowNumber(m_pAnimation, value, m_bSign ? m_strip.frameWidth : 0);
    if (m_bSign && m_pAnimation)
        m_strip.AddFrame(m_pAnimation, SIGN_FRAME, 0);
}
