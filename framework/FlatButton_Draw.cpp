#include "FlatButton.h"

void CFlatButton::DrawItem(LPDRAWITEMSTRUCT drawItem)
{
    CDC* dc = CDC::FromHandle(drawItem->hDC);
    m_pressed = (drawItem->itemState & ODS_SELECTED) != 0;
    m_focused = (drawItem->itemState & ODS_FOCUS) != 0;
    m_disabled = (drawItem->itemState & ODS_DISABLED) != 0;
    if (m_checkBox && m_checked)
        m_pressed = TRUE;
    CRect item(drawItem->rcItem);
    dc->SetBkMode(TRANSPARENT);

    PaintBackground(dc, item);
    if ((m_pressed || m_hovering) && m_drawBorder)
        PaintBorder(dc, item);

    CString caption;
    GetWindowText(caption);
    CRect captionRect = item;
    if (m_icons[0].icon)
        PaintImage(dc, !caption.IsEmpty(), item, captionRect, m_pressed, m_disabled);
    if (!caption.IsEmpty())
        PaintCaption(dc, caption, item, captionRect, m_pressed, m_disabled);
}

DWORD CFlatButton::PaintBackground(CDC* dc, const CRect& rect)
{
    COLORREF colour = m_colours[BACK_NORMAL];
    if (m_hovering || m_pressed)
        colour = m_colours[BACK_HOVER];
    else if (m_focused)
        colour = m_colours[BACK_FOCUS];
    dc->FillSolidRect(&rect, colour);
    return 0;
}

DWORD CFlatButton::PaintBorder(CDC*, const CRect&)
{
    return 0;
}

void CFlatButton::PaintImage(CDC* dc, BOOL hasCaption, const CRect& itemRect, CRect& captionRect, BOOL pressed,
                             BOOL disabled)
{
    const IconSlot& slot = (!m_hovering && !pressed && m_icons[1].icon) ? m_icons[1] : m_icons[0];
    int width = static_cast<int>(slot.width);
    int height = static_cast<int>(slot.height);
    int x = itemRect.left + (itemRect.Width() - width) / 2;
    int y = itemRect.top + (itemRect.Height() - height) / 2;
    if (hasCaption)
    {
        x = itemRect.left + m_imageOrigin.x;
        captionRect.left = x + width + m_imageOrigin.x;
    }
    if (pressed)
    {
        x += m_pressedOffset.x;
        y += m_pressedOffset.y;
    }
    UINT flags = DST_ICON | (disabled ? DSS_DISABLED : DSS_NORMAL);
    ::DrawStateA(dc->m_hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(slot.icon), 0, x, y, width, height, flags);
}

void CFlatButton::PaintBitmap(CDC*, BOOL, const CRect&, CRect&, BOOL, BOOL)
{
}

void CFlatButton::PaintCaption(CDC* dc, LPCSTR caption, const CRect&, CRect& captionRect, BOOL pressed,
                               BOOL disabled)
{
    if (!caption || !*caption)
        return;
    if (pressed)
        captionRect.OffsetRect(m_pressedOffset.x, m_pressedOffset.y);
    CRect measured = captionRect;
    ::DrawTextA(dc->m_hDC, caption, -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    measured.OffsetRect(captionRect.left - measured.left + (captionRect.Width() - measured.Width()) / 2,
                        captionRect.top - measured.top + (captionRect.Height() - measured.Height()) / 2);
    if (disabled)
    {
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
