/*
 * Setters store the colour, the mode or the bitmap with its size, and the erase handler reads that
 * state when the window is next erased. With a usable bitmap, the erase composes the picture on an
 * off-screen canvas and copies it to the window in one step; otherwise it fills with the colour.
 * The face strip and the subclass's extras are then drawn straight onto the window. Creation posts
 * the bar a message, and its handler fills the controls before it calls the subclass hook.
 */
#include "BackgroundDialogBar.h"

#include "FrameworkMessages.h"

IMPLEMENT_DYNAMIC(CBackgroundDialogBar, CDialogBar)

BEGIN_MESSAGE_MAP(CBackgroundDialogBar, CDialogBar)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_DIALOGBAR_INIT, OnDialogBarInit)
END_MESSAGE_MAP()

namespace
{
const int FACE_STRIP = 2;

// A DC and the object selected into it, put back and deleted at the end of the scope.
class CSelectedDC
{
public:
    CSelectedDC(HDC compatible, HGDIOBJ object) : m_hDC(::CreateCompatibleDC(compatible))
    {
        // When no DC could be made nothing is selected, and Dc() stays null for PaintBitmap to
        // test.
        if (m_hDC)
            m_hOld = ::SelectObject(m_hDC, object);
    }
    ~CSelectedDC()
    {
        // GDI does not delete a bitmap that is still selected into a DC, so the old object goes
        // back first. The selected object itself is left to its owner.
        if (!m_hDC)
            return;
        ::SelectObject(m_hDC, m_hOld);
        ::DeleteDC(m_hDC);
    }
    // A copy would delete the same DC twice.
    CSelectedDC(const CSelectedDC&) = delete;
    CSelectedDC& operator=(const CSelectedDC&) = delete;
    HDC Dc() const { return m_hDC; }

private:
    HDC m_hDC;
    HGDIOBJ m_hOld = nullptr;
};

// Whole tiles are drawn, so the last column or row may run past right or bottom and is cut by the
// target's edge: a 100-pixel tile over 250 pixels lands at 0, 100 and 200. Width and height must
// be above 0 or the loops would not end; OnEraseBkgnd checks this before painting.
void TileArea(HDC target, HDC source, int width, int height, int left, int top, int right, int bottom)
{
    for (int y = top; y < bottom; y += height)
        for (int x = left; x < right; x += width)
            ::BitBlt(target, x, y, width, height, source, 0, 0, SRCCOPY);
}
}

CBackgroundDialogBar::CBackgroundDialogBar() : m_clrBackground(::GetSysColor(COLOR_BTNFACE)) {}

CBackgroundDialogBar::~CBackgroundDialogBar()
{
    if (m_hBackground)
        ::DeleteObject(m_hBackground);
}

void CBackgroundDialogBar::Repaint(int redraw)
{
    // Before the window exists the setters only store their values, and the first erase picks them
    // up.
    if (redraw == 1 && m_hWnd)
        Invalidate(TRUE);
}

void CBackgroundDialogBar::SetBkColor(COLORREF colour, int redraw)
{
    m_clrBackground = colour;
    Repaint(redraw);
}

int CBackgroundDialogBar::SetBitmapMode(BYTE mode, int redraw)
{
    if (mode > BITMAP_MODE_LAST)
        return MODE_INVALID;
    m_nBitmapMode = mode;
    Repaint(redraw);
    return MODE_SET;
}

void CBackgroundDialogBar::SetBkBitmap(HBITMAP bitmap, int redraw)
{
    // Passing the handle already held must not delete it; its size is just read again.
    if (m_hBackground && m_hBackground != bitmap)
        ::DeleteObject(m_hBackground);
    m_hBackground = bitmap;
    // The size stays 0 for null or for a handle that GetObject rejects, which sends OnEraseBkgnd
    // to the colour branch.
    m_nBitmapWidth = m_nBitmapHeight = 0;
    BITMAP info = {};
    if (bitmap && ::GetObjectA(bitmap, sizeof(info), &info))
    {
        m_nBitmapWidth = info.bmWidth;
        m_nBitmapHeight = info.bmHeight;
    }
    Repaint(redraw);
}

int CBackgroundDialogBar::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CDialogBar::OnCreate(lpcs) == -1)
        return -1;
    // WM_CREATE arrives before the dialog's controls are made, so the handler has to wait in the
    // queue.
    PostMessage(WM_DIALOGBAR_INIT);
    return 0;
}

LRESULT CBackgroundDialogBar::OnDialogBarInit(WPARAM, LPARAM)
{
    UpdateData(FALSE);
    OnInitDialogBar();
    return 0;
}

void CBackgroundDialogBar::DrawFaceStrip(CDC* pDC, const CRect& client)
{
    pDC->FillSolidRect(client.left, client.bottom - FACE_STRIP, client.Width(), FACE_STRIP,
                       ::GetSysColor(COLOR_BTNFACE));
}

BOOL CBackgroundDialogBar::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(client);
    if (m_hBackground && m_nBitmapWidth > 0 && m_nBitmapHeight > 0)
    {
        PaintBitmap(pDC, client);
    }
    else
    {
        // The fill stops 2 pixels short because DrawFaceStrip paints the rest; a bitmap covers the
        // full height and the strip is drawn over it.
        pDC->FillSolidRect(client.left, client.top, client.Width(), client.Height() - FACE_STRIP, m_clrBackground);
        DrawFaceStrip(pDC, client);
    }
    DrawBarExtras(pDC);
    // TRUE tells Windows that the background is done, so it is not erased again.
    return TRUE;
}

void CBackgroundDialogBar::PaintBitmap(CDC* pDC, const CRect& client)
{
    int width = client.Width();
    int height = client.Height();
    if (width <= 0 || height <= 0)
        return;
    HBITMAP canvas = ::CreateCompatibleBitmap(pDC->m_hDC, width, height);
    if (!canvas)
        return;
    {
        // The inner scope ends both selections before the canvas is deleted below.
        CSelectedDC offscreen(pDC->m_hDC, canvas);
        CSelectedDC picture(pDC->m_hDC, m_hBackground);
        if (offscreen.Dc() && picture.Dc())
        {
            RECT all = {0, 0, width, height};
            // ExtTextOut without text serves as a plain fill here. It gives the parts that the
            // bitmap leaves uncovered, as in the centre mode, the window DC's background colour.
            COLORREF back = ::SetBkColor(offscreen.Dc(), ::GetBkColor(pDC->m_hDC));
            ::ExtTextOutA(offscreen.Dc(), 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
            ::SetBkColor(offscreen.Dc(), back);
            PlaceBitmap(offscreen.Dc(), picture.Dc(), width, height);
            ::BitBlt(pDC->m_hDC, client.left, client.top, width, height, offscreen.Dc(), 0, 0, SRCCOPY);
        }
    }
    ::DeleteObject(canvas);
    DrawFaceStrip(pDC, client);
}

void CBackgroundDialogBar::PlaceBitmap(HDC target, HDC source, int clientWidth, int clientHeight) const
{
    const int w = m_nBitmapWidth;
    const int h = m_nBitmapHeight;
    // A bitmap larger than the client gets a negative offset and is cropped: centred, 160 pixels
    // in 100 start at -30 and lose 30 on each side.
    auto once = [&](int x, int y) { ::BitBlt(target, x, y, w, h, source, 0, 0, SRCCOPY); };
    switch (m_nBitmapMode)
    {
    case BITMAP_TILE:
        TileArea(target, source, w, h, 0, 0, clientWidth, clientHeight);
        break;
    case BITMAP_CENTER:
        once((clientWidth - w) / 2, (clientHeight - h) / 2);
        break;
    case BITMAP_STRETCH:
        ::SetStretchBltMode(target, COLORONCOLOR);
        ::StretchBlt(target, 0, 0, clientWidth, clientHeight, source, 0, 0, w, h, SRCCOPY);
        break;
    case BITMAP_TILE_TOP:
        TileArea(target, source, w, h, 0, 0, clientWidth, h);
        break;
    case BITMAP_TILE_BOTTOM:
        // Starting one bitmap height above the bottom edge gives exactly one row, flush with that
        // edge.
        TileArea(target, source, w, h, 0, clientHeight - h, clientWidth, clientHeight);
        break;
    case BITMAP_TILE_LEFT:
        TileArea(target, source, w, h, 0, 0, w, clientHeight);
        break;
    case BITMAP_TILE_RIGHT:
        TileArea(target, source, w, h, clientWidth - w, 0, clientWidth, clientHeight);
        break;
    case BITMAP_TOP_LEFT:
        once(0, 0);
        break;
    case BITMAP_TOP_RIGHT:
        once(clientWidth - w, 0);
        break;
    case BITMAP_TOP_CENTER:
        once((clientWidth - w) / 2, 0);
        break;
    case BITMAP_BOTTOM_LEFT:
        once(0, clientHeight - h);
        break;
    case BITMAP_BOTTOM_RIGHT:
        once(clientWidth - w, clientHeight - h);
        break;
    case BITMAP_BOTTOM_CENTER:
        once((clientWidth - w) / 2, clientHeight - h);
        break;
    }
}
