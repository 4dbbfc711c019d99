#pragma once
#include <afxwin.h>

// CMemoryDC: an off-screen device context over a rectangle of a target,
// drawn in the target's coordinates and copied to it when the object goes
// away. A printing target is drawn on directly.
class CMemoryDC : public CDC
{
public:
    CMemoryDC(CDC* pDC, const CRect& rect);
    ~CMemoryDC() override;

private:
    CDC* m_pDC;                         // the target
    CRect m_rect;                       // what this context covers, in the target's coordinates
    CBitmap m_bitmap;                   // the off-screen picture
    CBitmap* m_pOldBitmap = nullptr;
    BOOL m_bMemDC;                      // drawing goes to m_bitmap
};
