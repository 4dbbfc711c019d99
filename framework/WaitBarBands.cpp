/*
 * Computes the wait bar's colours and band rectangles without drawing. Compute stores base and
 * steps first, since StepTowardBase reads both, then works outward from the peak band; Rotate
 * afterwards only moves the finished colours.
 */
#include "WaitBarBands.h"

namespace
{
const COLORREF WHITE = RGB(255, 255, 255);

int Channel(COLORREF color, int channel)
{
    return static_cast<int>((color >> (8 * channel)) & 0xFF);
}

int StepChannel(int value, int step, int base)
{
    // A negative step means the base is brighter than the peak, so subtracting it raises the
    // value.
    int next = value - step;
    if ((step < 0 && next > base) || (step > 0 && next < base))
        return base;
    return next;
}
}

CWaitBarBands::CWaitBarBands() : m_peak(WHITE), m_base(WHITE), m_steps{0, 0, 0}
{
    for (COLORREF& color : m_colors)
        color = WHITE;
}

void CWaitBarBands::Compute(COLORREF peak, COLORREF base)
{
    m_peak = peak;
    m_base = base;
    // Peak 255 and base 100 give step 51: bands 0 to 5 become 102, 153, 204, 255, 204, 153.
    for (int channel = 0; channel < 3; ++channel)
        m_steps[channel] = (Channel(peak, channel) - Channel(base, channel)) / 3;
    m_colors[WAIT_BAR_PEAK_BAND] = peak;
    for (int band = WAIT_BAR_PEAK_BAND - 1; band >= 0; --band)
        m_colors[band] = StepTowardBase(m_colors[band + 1]);
    for (int band = WAIT_BAR_PEAK_BAND + 1; band < WAIT_BAR_BAND_COUNT; ++band)
        m_colors[band] = StepTowardBase(m_colors[band - 1]);
}

COLORREF CWaitBarBands::StepTowardBase(COLORREF color) const
{
    COLORREF stepped = 0;
    for (int channel = 0; channel < 3; ++channel)
    {
        int value = StepChannel(Channel(color, channel), m_steps[channel], Channel(m_base, channel));
        stepped |= static_cast<COLORREF>(value) << (8 * channel);
    }
    return stepped;
}

void CWaitBarBands::Rotate()
{
    COLORREF last = m_colors[WAIT_BAR_BAND_COUNT - 1];
    // Going from right to left reads each colour before it is overwritten.
    for (int band = WAIT_BAR_BAND_COUNT - 1; band > 0; --band)
        m_colors[band] = m_colors[band - 1];
    m_colors[0] = last;
}

RECT CWaitBarBands::BandRect(const RECT& client, int band)
{
    int width = client.right / WAIT_BAR_BAND_COUNT;
    RECT rect;
    rect.left = client.left + width * band;
    // The last band takes the division's remainder: at width 200 the bands are 33 wide, but band 5
    // runs from 165 to 200.
    rect.right = band == WAIT_BAR_BAND_COUNT - 1 ? client.right : client.left + width * (band + 1);
    rect.top = client.top;
    rect.bottom = client.bottom;
    return rect;
}
