#pragma once
#include <afxwin.h>

#include "WaitBarBands.h"

// CWaitBar: the wait dialog's moving bar, six colour bands over the base
// colour whose darkest band travels from left to right while it runs.
class CWaitBar : public CStatic
{
public:
    CWaitBar() = default;

    // Recomputes the bands from the peak (band 3) and base colours.
    void SetColors(COLORREF peak, COLORREF base);
    // The bands move one place every milliseconds until Stop.
    void Start(UINT milliseconds);
    void Stop();
    // Draws the bar now, in a client DC.
    void Redraw();
    // Draws the bar into dc over the client rectangle.
    void Draw(CDC* dc);
    const CWaitBarBands& GetBands() const { return m_bands; }

protected:
    void OnTimer(UINT_PTR nIDEvent);
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void RecreateBrushes();

    CWaitBarBands m_bands;
    CBrush m_brushes[WAIT_BAR_BAND_COUNT];
};
