#pragma once
#include <afxext.h>

// A dialog bar that paints its own background: a colour (or a bitmap placed
// by one of 13 modes) over the bar, with a 2-pixel strip of the face colour
// along the bottom, then whatever DrawBarExtras adds. Subclasses get
// OnInitDialogBar once, after the bar's window and controls exist and after
// the code that created the bar has returned.
class CBackgroundDialogBar : public CDialogBar
{
    DECLARE_DYNAMIC(CBackgroundDialogBar)

public:
    // Where the background bitmap goes.
    enum BitmapMode : BYTE
    {
        BITMAP_TILE = 0,
        BITMAP_CENTER,
        BITMAP_STRETCH,
        BITMAP_TILE_TOP,
        BITMAP_TILE_BOTTOM,
        BITMAP_TILE_LEFT,
        BITMAP_TILE_RIGHT,
        BITMAP_TOP_LEFT,
        BITMAP_TOP_RIGHT,
        BITMAP_TOP_CENTER,
        BITMAP_BOTTOM_LEFT,
        BITMAP_BOTTOM_RIGHT,
        BITMAP_BOTTOM_CENTER,
        BITMAP_MODE_LAST = BITMAP_BOTTOM_CENTER
    };
    // What SetBitmapMode answers.
    static const int MODE_SET = 0;
    static const int MODE_INVALID = 2;

    CBackgroundDialogBar();
    ~CBackgroundDialogBar() override;

    // Repaints (erasing) only when redraw is exactly 1.
    void SetBkColor(COLORREF colour, int redraw);
    // MODE_INVALID, and nothing changes, for a mode above BITMAP_MODE_LAST;
    // repaints only when redraw is exactly 1.
    int SetBitmapMode(BYTE mode, int redraw);
    // The bar takes the bitmap (and deletes the one it had); null goes back to the colour.
    void SetBkBitmap(HBITMAP bitmap, int redraw);

    COLORREF GetBkColor() const { return m_clrBackground; }
    BYTE GetBitmapMode() const { return m_nBitmapMode; }

    virtual void OnInitDialogBar() {}
    // Called at the end of every background erase with the DC that was painted.
    virtual void DrawBarExtras(CDC*) {}

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    BOOL OnEraseBkgnd(CDC* pDC);
    LRESULT OnDialogBarInit(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    COLORREF m_clrBackground;
    HBITMAP m_hBackground = nullptr;
    int m_nBitmapWidth = 0;
    int m_nBitmapHeight = 0;
    BYTE m_nBitmapMode = BITMAP_TILE;

private:
    void Repaint(int redraw);
    void PaintBitmap(CDC* pDC, const CRect& client);
    void PlaceBitmap(HDC target, HDC source, int clientWidth, int clientHeight) const;
    static void DrawFaceStrip(CDC* pDC, const CRect& client);
};
