/*
 * Draws into a bitmap and copies it to the target in the destructor, so the object's scope decides
 * when the picture appears. The target must outlive it.
 */
#include "MemoryDC.h"

CMemoryDC::CMemoryDC(CDC* pDC, const CRect& rect) : m_pDC(pDC), m_rect(rect), m_bMemDC(!pDC->IsPrinting())
{
    if (!m_bMemDC)
    {
        m_bPrinting = pDC->m_bPrinting;
        m_hDC = pDC->m_hDC;
        return;
    }
    CreateCompatibleDC(pDC);
    m_bitmap.CreateCompatibleBitmap(pDC, rect.Width(), rect.Height());
    m_pOldBitmap = SelectObject(&m_bitmap);
    // Keeps the target's coordinates: with rect at (50, 20), drawing at (50, 20) lands on the
    // bitmap's first pixel.
    SetWindowOrg(rect.left, rect.top);
}

CMemoryDC::~CMemoryDC()
{
    if (!m_bMemDC)
    {
        // The target's handle is only borrowed.
        m_hDC = nullptr;
        return;
    }
    m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
    // A bitmap cannot be deleted while selected, so the old one goes back before m_bitmap is
    // destroyed.
    if (m_pOldBitmap)
        SelectObject(m_pOldBitmap);
    DeleteDC();
}
