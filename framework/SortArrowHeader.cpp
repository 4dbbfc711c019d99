/*
 * Paints the items of a header control and marks the sorted one with a triangle. SetSortColumn
 * stores the column and direction, and DrawItem reads them at each paint, calling DrawArrow only
 * for the item whose index matches. Both drawing methods share the item's device context, which
 * DrawItem saves on entry and restores on exit.
 */
#include "SortArrowHeader.h"

void CSortArrowHeader::SetSortColumn(int column, BOOL ascending)
{
    m_nSortColumn = column;
    m_nSortAscending = ascending;
    // The column can be set before the window exists; the first paint then picks it up.
    if (m_hWnd)
        Invalidate();
}

void CSortArrowHeader::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    CRect item(lpDrawItemStruct->rcItem);
    // The matching RestoreDC undoes the clipping, text colour and background mode set below.
    int saved = ::SaveDC(dc->m_hDC);
    ::IntersectClipRect(dc->m_hDC, item.left, item.top, item.right, item.bottom);
    dc->FillSolidRect(&item, ::GetSysColor(COLOR_BTNFACE));

    char caption[256] = {};
    HDITEMA header = {};
    header.mask = HDI_TEXT | HDI_FORMAT;
    header.pszText = caption;
    header.cchTextMax = sizeof(caption);
    GetItem(static_cast<int>(lpDrawItemStruct->itemID), &header);

    SIZE space = {};
    ::GetTextExtentPoint32A(dc->m_hDC, " ", 1, &space);
    int margin = space.cx * 2;
    BOOL pressed = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
    int offset = pressed ? 1 : 0;
    CRect text(item.left + margin + offset, item.top + (pressed ? 2 : 0), item.right - margin + offset,
               item.bottom + (pressed ? 2 : 0));
    bool sorted = static_cast<int>(lpDrawItemStruct->itemID) == m_nSortColumn;
    // With a space 3 pixels wide, margin is 6 and arrowRoom 17: the caption ends 23 pixels before
    // the item's right edge, clear of the triangle, which starts 16 before it.
    const int arrowRoom = 3 * margin / 2 + 8;
    if (sorted)
        text.right -= arrowRoom;

    UINT format = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    switch (header.fmt & HDF_JUSTIFYMASK)
    {
    case HDF_CENTER: format |= DT_CENTER; break;
    case HDF_RIGHT: format |= DT_RIGHT; break;
    default: format |= DT_LEFT; break;
    }
    ::SetBkMode(dc->m_hDC, TRANSPARENT);
    ::SetTextColor(dc->m_hDC, ::GetSysColor(COLOR_BTNTEXT));
    ::DrawTextA(dc->m_hDC, caption, -1, &text, format);
    if (sorted)
        DrawArrow(dc, item, offset);
    ::RestoreDC(dc->m_hDC, saved);
}

// A triangle of 8 x 7 pixels at the right of the item, lit from the top left.
void CSortArrowHeader::DrawArrow(CDC* dc, const CRect& item, int offset)
{
    int right = item.right - 8 + offset;
    int left = right - 8;
    int middle = (left + right) / 2;
    int top = (item.top + item.bottom) / 2 - 3 + offset;
    int bottom = top + 7;
    HPEN light = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DHILIGHT));
    HPEN shadow = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DSHADOW));
    // The previous pen is kept to be selected again before the deletes, since a pen still selected
    // into a context must not be deleted.
    HGDIOBJ old = ::SelectObject(dc->m_hDC, shadow);
    if (m_nSortAscending)
    {
        ::MoveToEx(dc->m_hDC, middle, top, nullptr);
        ::LineTo(dc->m_hDC, left, bottom);
        ::SelectObject(dc->m_hDC, light);
        ::LineTo(dc->m_hDC, right, bottom);
        ::LineTo(dc->m_hDC, middle, top);
    }
    else
    {
        ::MoveToEx(dc->m_hDC, left, top, nullptr);
        ::LineTo(dc->m_hDC, right, top);
        ::SelectObject(dc->m_hDC, light);
        ::LineTo(dc->m_hDC, middle, bottom);
        ::SelectObject(dc->m_hDC, shadow);
        ::LineTo(dc->m_hDC, left, top);
    }
    ::SelectObject(dc->m_hDC, old);
    ::DeleteObject(light);
    ::DeleteObject(shadow);
}
