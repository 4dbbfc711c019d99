#pragma once
#include <WinTypes.h>

const int WAIT_BAR_BAND_COUNT = 6;
const int WAIT_BAR_PEAK_BAND = 3;

// The colours of the wait bar's six bands: the peak colour in band 3 and,
// on either side, one step a band toward the base colour, each channel's step
// a third of its distance (truncated toward zero) and never past the base.
// Rotating moves every colour one band to the right, the last to band 0.
class CWaitBarBands
{
public:
    // All white.
    CWaitBarBands();

    void Compute(COLORREF peak, COLORREF base);
    void Rotate();

    COLORREF Color(int band) const { return m_colors[band]; }
    COLORREF Peak() const { return m_peak; }
    COLORREF Base() const { return m_base; }
    // The step of channel 0 (red), 1 (green) or 2 (blue): peak minus base, over 3.
    int Step(int channel) const { return m_steps[channel]; }

    // Band band's part of the bar's client rectangle: bands of a sixth of
    // client.right side by side over the full height, the last to the right edge.
    static RECT BandRect(const RECT& client, int band);

private:
    COLORREF StepTowardBase(COLORREF color) const;

    COLORREF m_colors[WAIT_BAR_BAND_COUNT];
    COLORREF m_peak;
    COLORREF m_base;
    int m_steps[3];
};
