// CFlatButton: drawing in the flat and the classic look.
#include "FlatButton.h"

namespace
{
const COLORREF BLACK = RGB(0, 0, 0);
const COLORREF WHITE = RGB(255, 255, 255);
// Pattern where the source is black, destination where it is white.
const DWORD ROP_PATTERN_WHERE_BLACK = 0x00B8074A;
// The classic frame takes two pixels on each side, or three around a default button, so an inset
// of 3 keeps the focus rectangle just inside the frame in both cases.
const int FOCUS_INSET = 3;

// The item's device context as a CDC for the length of one drawing.
class CBorrowedDC : public CDC
{
public:
    explicit CBorrowedDC(HDC dc) { Attach(dc); }
    // The handle belongs to whoever sent the draw request. Without Detach, the CDC destructor
    // would delete it.
    ~CBorrowedDC() override { Detach(); }
};

// Paints the black part of mask, placed at (x, y), with colour.
void PaintMaskShape(CDC* dc, int x, int y, int width, int height, CDC* mask, COLORREF colour)
{
    // Relies on the caller having set black text and white background on dc: the one-bit mask is
    // expanded with these two colours, and the raster operation tells shape from surroundings by
    // them.
    CBrush brush(colour);
    CBrush* oldBrush = dc->SelectObject(&brush);
    dc->BitBlt(x, y, width, height, mask, 0, 0, ROP_PATTERN_WHERE_BLACK);
    dc->SelectObject(oldBrush);
}
}

// Paints from back to front: background, frame or border, image, caption, focus rectangle. The
// image must come before the caption, because placing it cuts its share out of captionRect, which
// PaintCaption then centres the text in.
void CFlatButton::DrawItem(LPDRAWITEMSTRUCT drawItem)
{
    CBorrowedDC dc(drawItem->hDC);
    m_pressed = (drawItem->itemState & ODS_SELECTED) != 0;
    m_focused = (drawItem->itemState & ODS_FOCUS) != 0;
    m_disabled = (drawItem->itemState & ODS_DISABLED) != 0;
    // A checked check box and a button whose menu is open look held down even though the system
    // does not report them as selected. This also gives them the hover colours and the pressed
    // offset.
    if ((m_checkBox && m_checked) || m_menuShown)
        m_pressed = TRUE;
    CRect item(drawItem->rcItem);
    // Everything the paint methods change in the device context, such as text colours and
    // background mode, is undone by RestoreDC at the end, since the context is only borrowed.
    int saved = dc.SaveDC();
    dc.SetBkMode(TRANSPARENT);

    PaintBackground(&dc, item);
    // PaintFrame shrinks this copy, so image and caption are laid out inside the 3D border. In the
    // flat look it stays the whole item, and PaintBorder takes no room from it.
    CRect inside = item;
    if (!m_flat)
        PaintFrame(&dc, inside, m_pressed);
    else if ((m_pressed || m_hovering) && m_drawBorder)
        PaintBorder(&dc, item);

    CString caption;
    GetWindowText(caption);
    CRect captionRect = inside;
    if (m_icons[0].icon)
        PaintImage(&dc, !caption.IsEmpty(), inside, captionRect, m_pressed, m_disabled);
    else if (m_bitmaps[0].image.m_hObject)
        PaintBitmap(&dc, !caption.IsEmpty(), inside, captionRect, m_pressed, m_disabled);
    if (!caption.IsEmpty())
        PaintCaption(&dc, caption, inside, captionRect, m_pressed, m_disabled);

    if (!m_flat && m_focused)
    {
        CRect focus = item;
        focus.DeflateRect(FOCUS_INSET, FOCUS_INSET);
        dc.DrawFocusRect(&focus);
    }
    dc.RestoreDC(saved);
}

DWORD CFlatButton::PaintBackground(CDC* dc, const CRect& rect)
{
    // When the parent's pixels cannot be had, the button falls through to a solid colour instead
    // of staying unpainted. Hovered or pressed wins over focused, so a focused button still reacts
    // to the mouse.
    if (m_transparent && PaintParentBackground(dc, rect))
        return 0;
    COLORREF colour = m_colours[BACK_NORMAL];
    if (m_hovering || m_pressed)
        colour = m_colours[BACK_HOVER];
    else if (m_focused)
        colour = m_colours[BACK_FOCUS];
    dc->FillSolidRect(&rect, colour);
    return 0;
}

// Draws nothing by itself; it is the place for a derived class to add a border. DrawItem calls it
// in the flat look only, and ignores the result.
DWORD CFlatButton::PaintBorder(CDC*, const CRect&)
{
    return 0;
}

// The classic look: a black frame around a default button, then a raised
// 3D border, sunk while pressed; rect shrinks to what is inside.
void CFlatButton::PaintFrame(CDC* dc, CRect& rect, BOOL pressed)
{
    if (m_defaultButton)
    {
        CBrush black(BLACK);
        dc->FrameRect(&rect, &black);
        rect.DeflateRect(1, 1);
    }
    COLORREF highlight = ::GetSysColor(COLOR_3DHILIGHT);
    COLORREF light = ::GetSysColor(COLOR_3DLIGHT);
    COLORREF shadow = ::GetSysColor(COLOR_3DSHADOW);
    COLORREF darkShadow = ::GetSysColor(COLOR_3DDKSHADOW);
    if (pressed)
        dc->Draw3dRect(&rect, darkShadow, highlight);
    else
        dc->Draw3dRect(&rect, highlight, darkShadow);
    rect.DeflateRect(1, 1);
    if (pressed)
        dc->Draw3dRect(&rect, shadow, light);
    else
        dc->Draw3dRect(&rect, light, shadow);
    // Each deflation takes two pixels off width and height: an item of 100 by 30 leaves 96 by 26
    // for the content, or 94 by 24 when the default button's black frame comes first.
    rect.DeflateRect(1, 1);
}

BOOL CFlatButton::PaintParentBackground(CDC* dc, const CRect& rect)
{
    BITMAP size = {};
    // The kept copy is reused only while it has exactly the size of the item; a missing,
    // unreadable or differently sized one is taken again before drawing.
    if (!m_background.m_hObject || !m_background.GetBitmap(&size) || size.bmWidth != rect.Width() ||
        size.bmHeight != rect.Height())
        CopyParentBackground(rect.Width(), rect.Height());
    CDC copy;
    // The copy may have failed just above, which leaves no bitmap; FALSE then makes
    // PaintBackground use a colour.
    if (!m_background.m_hObject || !copy.CreateCompatibleDC(nullptr))
        return FALSE;
    CBitmap* old = copy.SelectObject(&m_background);
    dc->BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &copy, 0, 0, SRCCOPY);
    copy.SelectObject(old);
    return TRUE;
}

// Taken at the first drawing, while the pixels under the button are still
// the parent's (the button erases nothing), and kept: later they are the
// button's own. DrawTransparent and a new size take it again.
void CFlatButton::CopyParentBackground(int width, int height)
{
    // The old copy goes first, so that each early return below leaves no bitmap rather than an
    // outdated one, and the object is empty when the new bitmap is attached to it.
    m_background.DeleteObject();
    HWND parent = ::GetParent(m_hWnd);
    if (!parent || width <= 0 || height <= 0)
        return;
    // The parent's device context counts from the parent's client corner, so the button's own
    // corner is converted: a button at (20, 10) in the parent copies from (20, 10).
    POINT origin = {0, 0};
    ::MapWindowPoints(m_hWnd, parent, &origin, 1);
    CClientDC parentDc(CWnd::FromHandle(parent));
    CDC copy;
    // The bitmap is made compatible with the parent's context, not with the new memory context,
    // which starts with a monochrome bitmap and would yield a copy without colours.
    if (!copy.CreateCompatibleDC(nullptr) || !m_background.CreateCompatibleBitmap(&parentDc, width, height))
        return;
    CBitmap* old = copy.SelectObject(&m_background);
    copy.BitBlt(0, 0, width, height, &parentDc, origin.x, origin.y, SRCCOPY);
    copy.SelectObject(old);
}

// Where an image of the given size goes: centred without a caption, else at
// the image origin on the side of the alignment, the caption taking the rest.
CRect CFlatButton::PlaceImage(BOOL hasCaption, const CRect& itemRect, CRect& captionRect, int width, int height,
                              BOOL pressed) const
{
    // In an item of 100 by 30 at (0, 0), a 16 by 16 image is centred at (42, 7). An alignment
    // below replaces only one of the two coordinates; the other stays centred.
    int x = itemRect.left + (itemRect.Width() - width) / 2;
    int y = itemRect.top + (itemRect.Height() - height) / 2;
    if (hasCaption)
    {
        switch (m_imageAlign)
        {
        case IMAGE_RIGHT:
            // With an image origin of (3, 3), the same image goes to x = 100 - 3 - 16 = 81 and the
            // caption ends at 78, so the margin is kept on both sides of the image.
            x = itemRect.right - m_imageOrigin.x - width;
            captionRect.right = x - m_imageOrigin.x;
            break;
        case IMAGE_TOP:
            y = itemRect.top + m_imageOrigin.y;
            captionRect.top = y + height + m_imageOrigin.y;
            break;
        case IMAGE_BOTTOM:
            y = itemRect.bottom - m_imageOrigin.y - height;
            captionRect.bottom = y - m_imageOrigin.y;
            break;
        default:
            x = itemRect.left + m_imageOrigin.x;
            captionRect.left = x + width + m_imageOrigin.x;
            break;
        }
    }
    // Moved only after captionRect has been set from the resting position: PaintCaption adds the
    // offset itself, and the caption would otherwise move twice.
    if (pressed)
    {
        x += m_pressedOffset.x;
        y += m_pressedOffset.y;
    }
    return CRect(x, y, x + width, y + height);
}

void CFlatButton::PaintImage(CDC* dc, BOOL hasCaption, const CRect& itemRect, CRect& captionRect, BOOL pressed,
                             BOOL disabled)
{
    // The second icon shows only while the pointer is away and the button is up; without one the
    // first serves for both. The caption's room follows the chosen icon's size, so icons of
    // different sizes shift the caption on hover.
    const IconSlot& slot = IsAway(pressed) && m_icons[1].icon ? m_icons[1] : m_icons[0];
    int width = static_cast<int>(slot.width);
    int height = static_cast<int>(slot.height);
    CRect place = PlaceImage(hasCaption, itemRect, captionRect, width, height, pressed);
    UINT flags = DST_ICON | (disabled ? DSS_DISABLED : DSS_NORMAL);
    ::DrawStateA(dc->m_hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(slot.icon), 0, place.left, place.top, width,
                 height, flags);
}

void CFlatButton::PaintBitmap(CDC* dc, BOOL hasCaption, const CRect& itemRect, CRect& captionRect, BOOL pressed,
                              BOOL disabled)
{
    BitmapSlot& slot = IsAway(pressed) && m_bitmaps[1].image.m_hObject ? m_bitmaps[1] : m_bitmaps[0];
    int width = static_cast<int>(slot.width);
    int height = static_cast<int>(slot.height);
    CRect place = PlaceImage(hasCaption, itemRect, captionRect, width, height, pressed);
    CDC source;
    if (!source.CreateCompatibleDC(nullptr))
        return;
    // Drawing a one-bit mask on a colour context turns its 0 bits into the text colour and its 1
    // bits into the background colour. Black and white are needed for the raster operations below
    // to work.
    COLORREF oldBack = dc->SetBkColor(WHITE);
    COLORREF oldText = dc->SetTextColor(BLACK);
    CBitmap* old = source.SelectObject(&slot.mask);
    // A disabled bitmap is drawn from its mask alone; its colours are not used.
    if (disabled)
    {
        // Embossed: the shape in the highlight colour, and over it, one
        // pixel up and left, in the shadow colour.
        PaintMaskShape(dc, place.left + 1, place.top + 1, width, height, &source, ::GetSysColor(COLOR_3DHILIGHT));
        PaintMaskShape(dc, place.left, place.top, width, height, &source, ::GetSysColor(COLOR_3DSHADOW));
    }
    else
    {
        // The mask first blackens the image's shape and leaves the rest of the background. The
        // image is then merged in with OR: its transparent pixels are black and change nothing,
        // the others land on black and keep their colours.
        dc->BitBlt(place.left, place.top, width, height, &source, 0, 0, SRCAND);
        source.SelectObject(&slot.image);
        dc->BitBlt(place.left, place.top, width, height, &source, 0, 0, SRCPAINT);
    }
    // The slot's bitmap must leave the context before that is destroyed, so it can be selected
    // again at the next drawing and deleted by ReleaseImages.
    source.SelectObject(old);
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldText);
}

void CFlatButton::PaintCaption(CDC* dc, LPCSTR caption, const CRect&, CRect& captionRect, BOOL pressed,
                               BOOL disabled)
{
    if (!caption || !*caption)
        return;
    if (pressed)
        captionRect.OffsetRect(m_pressedOffset.x, m_pressedOffset.y);
    // DrawText centres vertically only for single lines, so a caption that may wrap is measured
    // first and its rectangle is centred by hand.
    CRect measured = captionRect;
    ::DrawTextA(dc->m_hDC, caption, -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    // Text measuring 60 by 16 in a room of 100 by 30 moves by (20, 7). A word wider than the room
    // widens the measured rectangle, and the negative offset lets it stick out equally on both
    // sides.
    measured.OffsetRect(captionRect.left - measured.left + (captionRect.Width() - measured.Width()) / 2,
                        captionRect.top - measured.top + (captionRect.Height() - measured.Height()) / 2);
    if (disabled)
    {
        // The highlight copy lies one pixel down and right and is drawn first, so that the shadow
        // copy covers it and the text looks engraved. The button's own text colours play no part
        // here.
        CRect raised = measured;
        raised.OffsetRect(1, 1);
        dc->SetTextColor(::GetSysColor(COLOR_BTNHIGHLIGHT));
        ::DrawTextA(dc->m_hDC, caption, -1, &raised, DT_WORDBREAK | DT_CENTER);
        dc->SetTextColor(::GetSysColor(COLOR_BTNSHADOW));
        ::DrawTextA(dc->m_hDC, caption, -1, &measured, DT_WORDBREAK | DT_CENTER);
        return;
    }
    BOOL hot = m_hovering || pressed;
    dc->SetTextColor(m_colours[hot ? TEXT_HOVER : TEXT_NORMAL]);
    dc->SetBkColor(m_colours[hot ? BACK_HOVER : BACK_NORMAL]);
    ::DrawTextA(dc->m_hDC, caption, -1, &measured, DT_WORDBREAK | DT_CENTER);
}
