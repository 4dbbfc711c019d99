// CIconMenu: drawing the items in the classic and the flat look.
#include "IconMenu.h"

#include <string>
#include <vector>

#include "MemoryDC.h"

// Paints one menu item per call, in a classic or a flat look. DrawItem picks the look, and both
// paths first turn the system's DRAWITEMSTRUCT into a Layout of rectangles and state flags, so the
// helpers agree on positions. Painting then runs back to front: background, picture or check mark,
// text; a separator stops after its line. The menu's image size, bold id and disabled text colour
// are read here but not changed, and system colours are fetched anew for each drawing.
struct CIconMenu::Layout
{
    const IconMenuItem* record;
    UINT id;
    HMENU menu;
    CRect item;
    CRect smallBox;
    CRect largeBox;
    CRect text;
    // Space above the picture box that centres it vertically; never negative.
    int dy;
    BOOL selected;
    BOOL disabled;
    BOOL checked;
    // A picture takes precedence over a check mark: the mark is drawn only when this is false.
    BOOL hasPicture;
    BOOL separator;
    COLORREF face;
};

namespace
{
// The item's device context as a CDC for the length of one drawing.
class CBorrowedDC : public CDC
{
public:
    explicit CBorrowedDC(HDC dc) { Attach(dc); }
    // Detaching keeps the CDC destructor from deleting a device context that belongs to the
    // system.
    ~CBorrowedDC() override { Detach(); }
};

void FrameSolidRect(CDC* dc, const CRect& rect, COLORREF colour)
{
    CBrush brush(colour);
    dc->FrameRect(rect, &brush);
}

// Seven short strokes: down, then up to the right.
void DrawTick(CDC* dc, int x, int y)
{
    // Top of each stroke, left to right. LineTo leaves out its end point, so each stroke is 3
    // pixels high and the whole tick is 7 by 7.
    static const int TOPS[7] = {2, 3, 4, 3, 2, 1, 0};
    CPen pen(PS_SOLID, 1, ::GetSysColor(COLOR_MENUTEXT));
    CPen* oldPen = dc->SelectObject(&pen);
    for (int i = 0; i < 7; ++i)
    {
        dc->MoveTo(x + i, y + TOPS[i]);
        dc->LineTo(x + i, y + TOPS[i] + 3);
    }
    dc->SelectObject(oldPen);
}

void DrawRadioDot(CDC* dc, int x, int y)
{
    COLORREF colour = ::GetSysColor(COLOR_MENUTEXT);
    CPen pen(PS_SOLID, 1, colour);
    CBrush brush(colour);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    // Pen and brush share one colour, so outline and inside merge into a solid dot.
    dc->Ellipse(x, y, x + 6, y + 6);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

// A checked bitmap set on the item makes it a radio item.
BOOL IsRadioItem(HMENU menu, UINT id)
{
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_CHECKMARKS;
    return ::GetMenuItemInfoA(menu, id, FALSE, &info) && info.hbmpChecked;
}

void DrawCheckMark(CDC* dc, const CRect& box, int markLeft, HMENU menu, UINT id)
{
    // When the item can't be queried, IsRadioItem gives FALSE and the tick is drawn.
    if (IsRadioItem(menu, id))
        DrawRadioDot(dc, box.left + 5, box.top + 4);
    else
        DrawTick(dc, box.left + markLeft, box.top + 4);
}

// shape holds rows one after another: with width 16, index 35 is column 3 of row 2. Pixels that
// are not set keep what is already on dc.
void PaintShape(CDC* dc, const std::vector<bool>& shape, int width, int x, int y, COLORREF colour)
{
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i])
            dc->SetPixelV(x + static_cast<int>(i) % width, y + static_cast<int>(i) / width, colour);
}
}

// With the default 16 by 15 image and an item 23 high, dy is (23 - 15 - 4) / 2 = 2. The small box
// is then 18 by 17, the large box surrounds it by one pixel at 20 by 19, and the text starts 25
// pixels from the left edge.
CIconMenu::Layout CIconMenu::MakeLayout(const DRAWITEMSTRUCT& item) const
{
    Layout layout = {};
    layout.record = reinterpret_cast<const IconMenuItem*>(item.itemData);
    layout.id = item.itemID;
    layout.menu = reinterpret_cast<HMENU>(item.hwndItem);
    layout.item = item.rcItem;
    const int L = item.rcItem.left, T = item.rcItem.top, R = item.rcItem.right, B = item.rcItem.bottom;
    const int W = m_nImageWidth, H = m_nImageHeight;
    layout.dy = (B - T - H - 4) / 2;
    // An item lower than the image plus 4 would give a negative offset and move the boxes above
    // the item; they run past its bottom instead.
    if (layout.dy < 0)
        layout.dy = 0;
    const int dy = layout.dy;
    layout.smallBox.SetRect(L + 1, T + dy + 1, L + W + 3, T + dy + H + 3);
    layout.largeBox.SetRect(L, T + dy, L + W + 4, T + dy + H + 4);
    layout.text.SetRect(L + W + 9, T - 1, R, B - 1);
    layout.selected = (item.itemState & ODS_SELECTED) != 0;
    layout.disabled = (item.itemState & ODS_GRAYED) != 0;
    layout.checked = (item.itemState & ODS_CHECKED) != 0;
    // Source 0, a picture copied from a list, counts as well. This being true also guarantees that
    // record is not null, which the picture helpers rely on.
    layout.hasPicture = layout.record && layout.record->m_nImageSource >= 0;
    layout.separator = layout.record && (layout.record->m_nFlags & MF_SEPARATOR);
    layout.face = FaceColour();
    return layout;
}

COLORREF CIconMenu::FaceColour()
{
    return ::GetSysColor(IsNewShell() ? COLOR_3DFACE : COLOR_MENU);
}

void CIconMenu::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (!lpDrawItemStruct)
        return;
    BOOL palette = (::GetDeviceCaps(lpDrawItemStruct->hDC, RASTERCAPS) & RC_PALETTE) != 0;
    // On the older shell FaceColour is COLOR_MENU itself, so the flat look is reached only on the
    // newer one, when its face and menu colours differ and the device has no palette.
    if (!palette && FaceColour() != ::GetSysColor(COLOR_MENU))
        DrawFlatItem(*lpDrawItemStruct);
    else
        DrawClassicItem(*lpDrawItemStruct);
}

void CIconMenu::DrawItemText(CDC* dc, const Layout& layout, const CRect& rect, COLORREF colour)
{
    if (!layout.record || layout.record->m_strText.empty())
        return;
    const std::wstring& text = layout.record->m_strText;
    // For "Copy\tCtrl+C" the label is "Copy" and the shortcut "Ctrl+C". Without a tab, find gives
    // npos and substr returns the whole text. With several tabs, only the parts before the first
    // and after the last are drawn.
    size_t firstTab = text.find(L'\t');
    std::wstring label = text.substr(0, firstTab);
    CRect area = rect;
    // Keeps the right-aligned shortcut one image width away from the item's right edge.
    if (firstTab != std::wstring::npos)
        area.right -= m_nImageWidth;

    CFont font;
    CreateMenuFont(font, m_nBoldID != 0 && layout.id == m_nBoldID);
    CFont* oldFont = dc->SelectObject(&font);
    int oldMode = dc->SetBkMode(TRANSPARENT);
    COLORREF oldColour = dc->SetTextColor(colour);
    ::DrawTextW(*dc, label.c_str(), static_cast<int>(label.size()), area, DT_SINGLELINE | DT_VCENTER);
    if (firstTab != std::wstring::npos)
    {
        std::wstring shortcut = text.substr(text.rfind(L'\t') + 1);
        ::DrawTextW(*dc, shortcut.c_str(), static_cast<int>(shortcut.size()), area,
                    DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    }
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    // The old font must be back in dc before the local CFont is destroyed, since a font should not
    // be deleted while selected. A null oldFont means that nothing was selected.
    if (oldFont)
        dc->SelectObject(oldFont);
}

void CIconMenu::DrawPicture(CDC* dc, const Layout& layout, int x, int y)
{
    const IconMenuItem* record = layout.record;
    // An item can have an image source and yet no list; it then shows an empty box.
    if (record->m_pImageList)
        ::ImageList_Draw(record->m_pImageList->m_hImageList, record->m_nImageIndex, *dc, x, y, ILD_TRANSPARENT);
}

// The picture's shape, embossed: a highlight one pixel right and down under
// a shadow, on a box of the background colour.
void CIconMenu::DrawDisabledPicture(CDC* dc, const Layout& layout, int x, int y, COLORREF background)
{
    const IconMenuItem* record = layout.record;
    if (!record->m_pImageList)
        return;
    // ExtractIcon creates a new icon that the caller owns, hence the DestroyIcon once its pixels
    // have been read.
    HICON icon = record->m_pImageList->ExtractIcon(record->m_nImageIndex);
    if (!icon)
        return;
    const int W = m_nImageWidth, H = m_nImageHeight;
    CDC picture;
    CBitmap bitmap;
    // If the memory bitmap can't be created, the shape stays empty and only the background box is
    // painted.
    std::vector<bool> shape(static_cast<size_t>(W * H), false);
    if (picture.CreateCompatibleDC(dc) && bitmap.CreateCompatibleBitmap(dc, W, H))
    {
        CBitmap* oldBitmap = picture.SelectObject(&bitmap);
        picture.FillSolidRect(0, 0, W, H, ::GetSysColor(COLOR_MENU));
        ::DrawIconEx(picture, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
        const COLORREF face = ::GetSysColor(COLOR_BTNFACE), highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
        for (int j = 0; j < H; ++j)
            for (int i = 0; i < W; ++i)
            {
                COLORREF pixel = picture.GetPixel(i, j);
                shape[static_cast<size_t>(j * W + i)] = pixel != face && pixel != highlight;
            }
        // Deselects the bitmap before the locals go: it is destroyed ahead of the memory DC and
        // can't be deleted while selected.
        picture.SelectObject(oldBitmap);
    }
    ::DestroyIcon(icon);
    dc->FillSolidRect(x, y, W, H, background);
    // The highlight has to come first, so that the shadow shape covers it where they overlap. Its
    // offset takes it one pixel beyond the filled box at the right and bottom.
    PaintShape(dc, shape, W, x + 1, y + 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    PaintShape(dc, shape, W, x, y, ::GetSysColor(COLOR_BTNSHADOW));
}

void CIconMenu::DrawClassicItem(const DRAWITEMSTRUCT& item)
{
    CBorrowedDC dc(item.hDC);
    const Layout layout = MakeLayout(item);
    const COLORREF F = layout.face;
    const int L = layout.item.left, T = layout.item.top, B = layout.item.bottom;
    const int W = m_nImageWidth, H = m_nImageHeight, dy = layout.dy;
    if (layout.separator)
    {
        dc.FillSolidRect(layout.item, F);
        CRect edge = layout.item;
        edge.top = T + (B - T) / 2;
        // Only the top edge is drawn, which makes a single etched line at half the item's height.
        dc.DrawEdge(edge, EDGE_ETCHED, BF_TOP);
        return;
    }

    if (!layout.selected)
    {
        dc.FillSolidRect(layout.item, F);
        FrameSolidRect(&dc, layout.item, F);
    }
    else
    {
        CRect fill = layout.item;
        // The highlight starts to the right of the picture or check mark, one pixel past the large
        // box; an item with neither is highlighted over its full width.
        if (layout.hasPicture || layout.checked)
            fill.left = L + W + 5;
        dc.FillSolidRect(fill, ::GetSysColor(COLOR_HIGHLIGHT));
    }
    FrameSolidRect(&dc, layout.smallBox, F);

    if (layout.hasPicture)
    {
        DrawClassicPicture(&dc, layout);
    }
    else if (layout.checked)
    {
        CRect box(L + 1, T + dy + 2, L + W + 1, T + dy + H + 2);
        dc.FillSolidRect(box, ::GetSysColor(layout.selected || !IsNewShell() ? COLOR_MENU : COLOR_3DLIGHT));
        if (IsNewShell())
            dc.DrawEdge(box, BDR_SUNKENOUTER, BF_RECT);
        DrawCheckMark(&dc, box, 4, layout.menu, layout.id);
    }

    // Embossed text: a highlight copy one pixel right and down, then the grey text over it. A
    // selected disabled item gets a single pass in the face colour, as it stands on the highlight
    // background.
    if (layout.disabled && !layout.selected)
    {
        CRect raised = layout.text;
        raised.OffsetRect(1, 1);
        DrawItemText(&dc, layout, raised, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawItemText(&dc, layout, layout.text, m_crDisabledText);
    }
    else
    {
        COLORREF colour = layout.disabled   ? F
                          : layout.selected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT)
                                            : ::GetSysColor(COLOR_MENUTEXT);
        DrawItemText(&dc, layout, layout.text, colour);
    }
}

void CIconMenu::DrawClassicPicture(CDC* dc, const Layout& layout)
{
    const COLORREF F = layout.face;
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW), highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const int x = layout.item.left + 2, y = layout.item.top + layout.dy + 2;
    // Tested before the selection, so a disabled picture gets no raised or sunken border.
    if (layout.disabled)
    {
        FrameSolidRect(dc, layout.largeBox, F);
        DrawDisabledPicture(dc, layout, x, y, F);
        return;
    }
    if (layout.selected)
    {
        dc->FillSolidRect(layout.smallBox, F);
        if (IsNewShell())
        {
            if (layout.checked)
                dc->Draw3dRect(layout.largeBox, shadow, highlight);
            else
                dc->Draw3dRect(layout.largeBox, highlight, shadow);
        }
    }
    else if (layout.checked)
    {
        dc->FillSolidRect(layout.smallBox, ::GetSysColor(COLOR_3DLIGHT));
        if (IsNewShell())
            dc->Draw3dRect(layout.largeBox, shadow, highlight);
    }
    else
    {
        dc->FillSolidRect(layout.smallBox, F);
        FrameSolidRect(dc, layout.largeBox, F);
    }
    DrawPicture(dc, layout, x, y);
}

void CIconMenu::DrawFlatItem(const DRAWITEMSTRUCT& item)
{
    CBorrowedDC screen(item.hDC);
    Layout layout = MakeLayout(item);
    if (!layout.disabled)
    {
        DrawFlatContent(&screen, layout);
        return;
    }
    // A disabled item is never shown selected and is drawn off-screen.
    layout.selected = FALSE;
    // Declared after screen and so destroyed before it, while the item's device context is still
    // attached. The layout keeps the item's own coordinates for both targets.
    CMemoryDC offscreen(&screen, layout.item);
    DrawFlatContent(&offscreen, layout);
}

void CIconMenu::DrawFlatContent(CDC* dc, const Layout& layout)
{
    const COLORREF F = layout.face, M = ::GetSysColor(COLOR_MENU), highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    // The checked fill is the paler of the two: a channel of 55 becomes about 195 for the
    // selection and about 225 for the checked fill.
    const COLORREF selection = BlendTowardWhite(highlight, 0.7), checkedFill = BlendTowardWhite(highlight, 0.85);
    const int L = layout.item.left, T = layout.item.top, R = layout.item.right, B = layout.item.bottom;
    const int W = m_nImageWidth, H = m_nImageHeight, dy = layout.dy;
    // The picture column, 21 pixels wide for a 16-pixel image. It has the face colour, the rest of
    // the item the menu colour; a selected item is filled across both.
    const CRect column(L, T, L + W + 5, B);
    if (layout.separator)
    {
        dc->FillSolidRect(layout.item, M);
        dc->FillSolidRect(column, F);
        FrameSolidRect(dc, column, F);
        // The line starts where the texts do, leaving the picture column unbroken.
        CRect edge(L + W + 9, T + (B - T) / 2, R, B);
        dc->DrawEdge(edge, EDGE_ETCHED, BF_TOP);
        return;
    }

    if (!layout.selected)
    {
        dc->FillSolidRect(layout.item, M);
        dc->FillSolidRect(column, F);
        FrameSolidRect(dc, layout.item, M);
        FrameSolidRect(dc, column, F);
    }
    else
    {
        dc->FillSolidRect(layout.item, selection);
        FrameSolidRect(dc, layout.item, highlight);
    }
    FrameSolidRect(dc, layout.smallBox, F);

    if (layout.hasPicture)
    {
        DrawFlatPicture(dc, layout, selection, checkedFill);
    }
    else if (layout.checked)
    {
        CRect box(L + 2, T + dy + 2, L + W + 2, T + dy + H + 3);
        dc->FillSolidRect(box, checkedFill);
        FrameSolidRect(dc, box, highlight);
        DrawCheckMark(dc, box, 5, layout.menu, layout.id);
    }
    DrawItemText(dc, layout, layout.text, layout.disabled ? m_crDisabledText : ::GetSysColor(COLOR_MENUTEXT));
}

void CIconMenu::DrawFlatPicture(CDC* dc, const Layout& layout, COLORREF selection, COLORREF checkedFill)
{
    const COLORREF F = layout.face, highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    const int L = layout.item.left, T = layout.item.top, B = layout.item.bottom;
    const int W = m_nImageWidth, y = T + layout.dy + 2;
    if (layout.disabled)
    {
        FrameSolidRect(dc, layout.largeBox, F);
        DrawDisabledPicture(dc, layout, L + 2, y, F);
        return;
    }
    if (layout.selected)
    {
        // Also covers the face-coloured frame that DrawFlatContent has just put around this box,
        // which would otherwise stand out against the selection.
        dc->FillSolidRect(layout.smallBox, selection);
        if (IsNewShell() && layout.checked)
            FrameSolidRect(dc, CRect(L, T, L + W + 4, B), highlight);
    }
    else if (layout.checked)
    {
        // Spans nearly the full item height rather than just the picture's, so it ignores dy.
        CRect box(L + 1, T, L + W + 4, B - 1);
        dc->FillSolidRect(box, checkedFill);
        FrameSolidRect(dc, box, highlight);
    }
    else
    {
        dc->FillSolidRect(layout.smallBox, F);
        FrameSolidRect(dc, layout.largeBox, F);
    }
    // One pixel further right than in the classic look and than a disabled picture, which both
    // start at L + 2.
    DrawPicture(dc, layout, L + 3, y);
}
