/*
 * Paints the colour bands and moves them on a timer. CWaitBarBands holds the colours and m_brushes
 * mirrors them, so SetColors and OnTimer call RecreateBrushes after changing the bands. A tick
 * rotates the colours and draws at once, while WM_PAINT draws the same state without moving it.
 * Start and Stop need a created window, since the timer belongs to it.
 */
#include "WaitBar.h"

namespace
{
const UINT_PTR MOVE_TIMER = 1;
}

BEGIN_MESSAGE_MAP(CWaitBar, CStatic)
    ON_WM_TIMER()
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CWaitBar::SetColors(COLORREF peak, COLORREF base)
{
    m_bands.Compute(peak, base);
    RecreateBrushes();
}

void CWaitBar::RecreateBrushes()
{
    for (int band = 0; band < WAIT_BAR_BAND_COUNT; ++band)
    {
        // The old brush must go first, as a CBrush can hold only one GDI handle.
        m_brushes[band].DeleteObject();
        m_brushes[band].CreateSolidBrush(m_bands.Color(band));
    }
}

void CWaitBar::Start(UINT milliseconds)
{
    KillTimer(MOVE_TIMER);
    SetTimer(MOVE_TIMER, milliseconds);
}

void CWaitBar::Stop()
{
    KillTimer(MOVE_TIMER);
}

void CWaitBar::Redraw()
{
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    Draw(&dc);
}

void CWaitBar::Draw(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, m_bands.Base());
    for (int band = 0; band < WAIT_BAR_BAND_COUNT; ++band)
    {
        RECT rect = CWaitBarBands::BandRect(client, band);
        // Until SetColors has run there are no brushes, and the band is filled directly from its
        // colour.
        if (m_brushes[band].GetSafeHandle())
            dc->FillRect(&rect, &m_brushes[band]);
        else
            dc->FillSolidRect(&rect, m_bands.Color(band));
    }
}

void CWaitBar::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != MOVE_TIMER)
    {
        Default();
        return;
    }
    m_bands.Rotate();
    RecreateBrushes();
    Redraw();
}

void CWaitBar::OnPaint()
{
    CPaintDC dc(this);
    Draw(&dc);
}
