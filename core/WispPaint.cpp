/*
 * Composes child images, strings and nested paints into one rectangle of a host window, either
 * straight onto the target DC or through a surface of its own. Changes to the child list run
 * through AutoSize and Invalidate, so the rectangle follows its contents. Both draw calls meet in
 * DrawInto, which places the rectangle, works out what shows and picks the direct or the surface
 * path; either path ends in DrawChildren. Children are held as plain integers and may die
 * elsewhere, so entries are checked again before their objects are used. Create must come first,
 * and Destroy takes the object back to its blank state.
 */
#include "WispPaint.h"

#include "PixelOps.h"
#include "WispFactory.h"
#include "WispPaintHooks.h"

#include <algorithm>

using wisp_ui::ChildEntry;
using wisp_ui::IWispBase;
using wisp_ui::IWispImage;
using wisp_ui::IWispPaint;
using wisp_ui::IWispString;

namespace
{
// Turns an item back into the pointer that TWispObject::GetId gave out. Nothing is checked here,
// so the result may be dangling until IsValidObject has accepted it.
IWispBase* ObjectOf(int item)
{
    return reinterpret_cast<IWispBase*>(static_cast<INT_PTR>(item));
}

int RectWidth(const RECT& rect)
{
    return rect.right - rect.left;
}

int RectHeight(const RECT& rect)
{
    return rect.bottom - rect.top;
}

// The static casts rely on the type word being right; a type not listed counts as 0 by 0.
SIZE ChildSize(IWispBase* child)
{
    SIZE size = {0, 0};
    switch (child->GetType())
    {
    case wisp_ui::OBJTYPE_IMAGE:
        size.cx = static_cast<IWispImage*>(child)->GetWidth();
        size.cy = static_cast<IWispImage*>(child)->GetHeight();
        break;
    case wisp_ui::OBJTYPE_STRING:
        size.cx = static_cast<IWispString*>(child)->GetWidth();
        size.cy = static_cast<IWispString*>(child)->GetHeight();
        break;
    case wisp_ui::OBJTYPE_PAINT:
        size.cx = static_cast<IWispPaint*>(child)->GetWidth();
        size.cy = static_cast<IWispPaint*>(child)->GetHeight();
        break;
    default:
        break;
    }
    return size;
}

// Images have no visibility of their own in this switch, so for them only the flag in the list
// entry decides whether they are drawn.
void SetChildShown(IWispBase* child, int show, int redraw)
{
    if (child->GetType() == wisp_ui::OBJTYPE_STRING)
        static_cast<IWispString*>(child)->SetVisible(show, redraw);
    else if (child->GetType() == wisp_ui::OBJTYPE_PAINT)
        static_cast<IWispPaint*>(child)->SetVisible(show, redraw);
}
}

CWispPaint::CWispPaint() : TWispObject(wisp_ui::OBJTYPE_PAINT) {}

CWispPaint::~CWispPaint()
{
    Destroy();
}

int CWispPaint::IsCreated()
{
    return m_bCreated ? 1 : 0;
}

void CWispPaint::Destroy()
{
    if (!m_bCreated)
        return;
    // RemoveAll and Invalidate both refuse to work once m_bCreated is cleared, and Invalidate also
    // needs the host window, so they run before the detaching and resetting below.
    RemoveAll(1);
    Invalidate();
    m_surface.Free();
    m_children.clear();
    CWispUI::Instance().DetachFromWindow(this);
    Reset();
    ClearState();
}

// Leaves the child list and the surface alone; Destroy empties those itself before calling this.
void CWispPaint::ClearState()
{
    SetRectEmpty(&m_rect);
    SetRectEmpty(&m_visibleRect);
    m_bHasSurface = FALSE;
    m_bCreated = FALSE;
    m_bAutoWidth = FALSE;
    m_bAutoHeight = FALSE;
    m_bVisible = FALSE;
    m_context = wisp_ui::PaintContext();
}

BOOL CWispPaint::IsAcceptableChild(int item)
{
    // The pointer is only compared at first: IsValidObject must accept it before IsCreated or
    // GetType may be called through it.
    IWispBase* child = ObjectOf(item);
    if (!CWispUI::Instance().IsValidObject(child) || !child->IsCreated())
        return FALSE;
    const int type = child->GetType();
    return type == wisp_ui::OBJTYPE_STRING || type == wisp_ui::OBJTYPE_IMAGE || type == wisp_ui::OBJTYPE_PAINT;
}

// A paint among its own children, however deep, would draw itself for ever.
BOOL CWispPaint::HoldsPaint(const IWispBase* paint) const
{
    for (const ChildEntry& entry : m_children)
    {
        // Stale entries stay in the list until something prunes them, so they have to be skipped
        // before the cast.
        if (!IsAcceptableChild(entry.item))
            continue;
        IWispBase* child = ObjectOf(entry.item);
        if (child == paint)
            return TRUE;
        const CWispPaint* inner = child->GetType() == wisp_ui::OBJTYPE_PAINT ? dynamic_cast<CWispPaint*>(child) : nullptr;
        if (inner && inner->HoldsPaint(paint))
            return TRUE;
    }
    return FALSE;
}

// Expects an item that IsAcceptableChild has passed, since it calls GetType on it. Example: A
// already holds B and B is asked to take A; A is not B, but A.HoldsPaint(B) is true, so B refuses.
BOOL CWispPaint::WouldHoldItself(int item) const
{
    IWispBase* child = ObjectOf(item);
    if (child == static_cast<const IWispBase*>(this))
        return TRUE;
    const CWispPaint* paint = child->GetType() == wisp_ui::OBJTYPE_PAINT ? dynamic_cast<CWispPaint*>(child) : nullptr;
    return paint && paint->HoldsPaint(this);
}

int CWispPaint::AddChild(int item, int x, int y)
{
    // Declared first so that it outlives the Invalidate call further down and is destroyed only
    // when the method returns.
    CInvalidationBatch batch;
    if (!m_bCreated || !IsAcceptableChild(item) || WouldHoldItself(item))
        return 0;
    // New entries go to the end and drawing follows list order, so the newest child lies on top.
    // The same item may be added more than once.
    m_children.push_back(ChildEntry{item, x, y, 1});
    AutoSize();
    Invalidate();
    return 1;
}

// With byIndex set the first argument is a position, otherwise an item. Release decides whether
// the child object is released too or merely taken off the list.
int CWispPaint::RemoveChild(int itemOrIndex, int byIndex, int release)
{
    CInvalidationBatch batch;
    if (!m_bCreated)
        return 0;
    if (byIndex)
    {
        if (itemOrIndex < 0 || static_cast<size_t>(itemOrIndex) >= m_children.size())
            return 0;
        const size_t index = static_cast<size_t>(itemOrIndex);
        // A dead entry has no object to release, so only the entry itself is erased.
        if (!IsAcceptableChild(m_children[index].item))
        {
            m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
            return 1;
        }
        return RemoveEntry(index, release);
    }
    if (!IsAcceptableChild(itemOrIndex))
        return 0;
    // Walking from the end keeps the indexes still to be visited valid while dead entries are
    // erased on the way. It also means that an item added twice loses its latest entry first.
    for (size_t index = m_children.size(); index-- > 0;)
    {
        if (!IsAcceptableChild(m_children[index].item))
            m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
        else if (m_children[index].item == itemOrIndex)
            return RemoveEntry(index, release);
    }
    return 0;
}

int CWispPaint::RemoveEntry(size_t index, int release)
{
    IWispBase* child = ObjectOf(m_children[index].item);
    // The pointer is taken before the erase, because afterwards the index names another entry.
    // Erasing before the release keeps AutoSize from measuring a child that is going away.
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
    if (child->GetType() == wisp_ui::OBJTYPE_STRING)
        static_cast<IWispString*>(child)->AnimateGifs(0);
    if (release)
        CWispUI::Instance().ReleaseObject(child);
    AutoSize();
    Invalidate();
    return 1;
}

// Moves an entry and sets its flag without calling the child; a hidden entry keeps its place in
// the order.
int CWispPaint::SetChild(int itemOrIndex, int x, int y, int visible, int byIndex)
{
    CInvalidationBatch batch;
    ChildEntry* entry = FindChild(itemOrIndex, byIndex);
    if (!entry)
        return 0;
    entry->x = x;
    entry->y = y;
    entry->visible = visible;
    AutoSize();
    Invalidate();
    return 1;
}

int CWispPaint::RemoveAll(int release)
{
    CInvalidationBatch batch;
    if (!m_bCreated)
        return 0;
    // Ends because RemoveChild at index 0 takes an entry off on every call, whether its object is
    // alive or not.
    while (!m_children.empty())
        RemoveChild(0, 1, release);
    return 1;
}

int CWispPaint::GetChildCount()
{
    return m_bCreated ? static_cast<int>(m_children.size()) : 0;
}

// The result points into the vector and is good only until the list next changes. By index, the
// entry comes back even if its object is dead. By item, the first match wins, whereas RemoveChild
// takes the last: with an item at positions 0 and 2, this finds 0 and RemoveChild erases 2.
ChildEntry* CWispPaint::FindChild(int itemOrIndex, int byIndex)
{
    if (!m_bCreated)
        return nullptr;
    if (byIndex)
    {
        if (itemOrIndex < 0 || static_cast<size_t>(itemOrIndex) >= m_children.size())
            return nullptr;
        return &m_children[static_cast<size_t>(itemOrIndex)];
    }
    if (!IsAcceptableChild(itemOrIndex))
        return nullptr;
    for (ChildEntry& entry : m_children)
    {
        if (entry.item == itemOrIndex)
            return &entry;
    }
    return nullptr;
}

int CWispPaint::SetChildVisible(int show, int redraw, int itemOrIndex, int byIndex)
{
    CInvalidationBatch batch;
    ChildEntry* entry = FindChild(itemOrIndex, byIndex);
    if (!entry)
        return 0;
    // The pointer is copied out of the entry before the child is called, since that call can move
    // the vector's storage.
    IWispBase* child = ObjectOf(entry->item);
    if (CWispUI::Instance().IsValidObject(child))
        SetChildShown(child, show, redraw);
    // The child may have changed the list: find the entry again.
    entry = FindChild(itemOrIndex, byIndex);
    if (entry)
        entry->visible = show;
    return 1;
}

// A size of 0 hands that dimension over to AutoSize. With left 10, width 0 and height 20, right
// becomes 10 until the children are measured, while bottom is fixed at top + 20.
void CWispPaint::SetSizeRules(int width, int height)
{
    m_bAutoWidth = width == 0;
    m_rect.right = m_rect.left + width;
    m_bAutoHeight = height == 0;
    m_rect.bottom = m_rect.top + height;
}

int CWispPaint::Create(int withSurface, int width, int height, HWND host)
{
    if (m_bCreated)
        Destroy();
    SetSizeRules(width, height);
    if (withSurface)
    {
        // Compatible with the screen, as with a DC of the desktop window, but
        // without asking the window manager for one at every string's first draw.
        m_bHasSurface = m_surface.Create(NULL, width ? width : 1, height ? height : 1);
    }
    m_bCreated = TRUE;
    m_bVisible = TRUE;
    SetHostWindow(host);
    return 1;
}

int CWispPaint::SetSize(int width, int height)
{
    if (!m_bCreated)
        return 0;
    SetSizeRules(width, height);
    // AutoSize brings the surface to the new size itself, so the direct resize is needed only when
    // both dimensions are fixed.
    if (m_bAutoWidth || m_bAutoHeight)
        AutoSize();
    else if (m_bHasSurface)
        ResizeSurface(width, height);
    return 1;
}

void CWispPaint::ResizeSurface(int width, int height)
{
    // An empty paint may measure 0, but its surface never goes below 1 by 1; GetWidth and
    // GetHeight still report the rectangle, not the surface.
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (m_surface.IsCreated() && m_surface.GetWidth() == width && m_surface.GetHeight() == height)
        return;     // a resize would drop the background kept under the paint
    m_surface.Resize(width, height);
}

// Each automatic dimension becomes the furthest right or bottom edge of the live children, hidden
// ones included. A child 30 wide at x 5 and one 20 wide at x 40 reach 35 and 60, so the width is
// 60. Starting from 0 gives an empty list no size and keeps children at negative positions from
// making it negative.
void CWispPaint::AutoSize()
{
    if (!m_bAutoWidth && !m_bAutoHeight)
        return;
    int width = 0;
    int height = 0;
    for (const ChildEntry& entry : m_children)
    {
        if (!IsAcceptableChild(entry.item))
            continue;
        const SIZE size = ChildSize(ObjectOf(entry.item));
        width = std::max(width, static_cast<int>(size.cx) + entry.x);
        height = std::max(height, static_cast<int>(size.cy) + entry.y);
    }
    if (m_bAutoWidth)
        m_rect.right = m_rect.left + width;
    if (m_bAutoHeight)
        m_rect.bottom = m_rect.top + height;
    if (m_bHasSurface)
        ResizeSurface(GetWidth(), GetHeight());
}

int CWispPaint::Draw(HDC dc, int x, int y, HWND host, const RECT* clip, int alpha)
{
    return DrawInto(dc, x, y, host, clip, alpha, FALSE);
}

int CWispPaint::DrawFull(HDC dc, int x, int y, HWND host, const RECT* clip, int alpha)
{
    return DrawInto(dc, x, y, host, clip, alpha, TRUE);
}

// x and y are positions on dc, while m_rect is kept in window coordinates. They differ when dc is
// a parent's surface: clip is then the parent's rectangle, whose corner is the dc's origin. The
// rectangles are updated even if nothing has to be drawn afterwards.
int CWispPaint::DrawInto(HDC dc, int x, int y, HWND host, const RECT* clip, int alpha, BOOL full)
{
    if (!m_bCreated || !dc)
        return 0;
    // The host is settled once: the window behind dc comes first, and the argument serves only
    // where dc has none, as with a memory DC.
    if (!GetHostWindow())
    {
        HWND found = WindowFromDC(dc);
        SetHostWindow(found ? found : host);
    }
    host = GetHostWindow();
    if (!host || !m_bVisible)
        return 0;

    // Moves the rectangle without changing its size. With x 5 and clip->left 100, left becomes
    // 105.
    OffsetRect(&m_rect, x - m_rect.left, y - m_rect.top);
    if (clip)
        OffsetRect(&m_rect, clip->left, clip->top);
    RECT bounds = {};
    if (clip)
        bounds = *clip;
    else
        CWispPaintHooks::RealGetClientRect(host, &bounds);
    IntersectRect(&m_visibleRect, &m_rect, &bounds);
    RECT region;
    RECT touched;
    // While the window is being painted, a paint wholly outside the region is skipped, and its
    // EVENT_PAINT delegate is not called either.
    if (CWispPaintHooks::GetPaintRegion(host, &region) && !IntersectRect(&touched, &m_rect, &region))
        return 0;
    if (!m_bHasSurface || !m_surface.IsCreated())
    {
        DrawChildren(dc, x, y, host, clip);
        return 1;
    }
    return DrawThroughSurface(dc, x, y, host, alpha, full);
}

// The surface always has the paint's size, its (0, 0) at the paint's corner,
// which lies at (x, y) on dc; only the part that shows goes onto dc.
int CWispPaint::DrawThroughSurface(HDC dc, int x, int y, HWND host, int alpha, BOOL full)
{
    const int width = RectWidth(m_rect);
    const int height = RectHeight(m_rect);
    // Shifted to surface coordinates next: with m_rect.left 105 and the visible part starting at
    // 110, shown.left is 5, and the copy goes to x + 5 on dc.
    RECT shown = full ? m_rect : m_visibleRect;
    OffsetRect(&shown, -m_rect.left, -m_rect.top);
    if (width <= 0 || height <= 0 || IsRectEmpty(&shown))
        return 0;
    // Must come before the backup is looked at, because a change of size discards it and the
    // background then has to be taken from dc again.
    ResizeSurface(width, height);
    if (!m_surface.IsCreated())
        return 0;
    // Alpha carries three cases. Negative means a plain copy; 0 to 0xFFFF blends by each pixel's
    // own alpha, scaled by the low byte; anything higher uses the low byte alone. So 0xFF blends
    // per pixel at full strength, and 0x10080 blends the whole surface evenly at 128 of 255.
    const BOOL perPixel = alpha >= 0 && (alpha >> 16) == 0;
    if (m_surface.HasBackup())
    {
        m_surface.RestoreBackup();
    }
    else
    {
        BitBlt(m_surface.GetMemoryDC(), 0, 0, width, height, dc, x, y, SRCCOPY);
        if (perPixel)
        {
            // Blended back over itself, the background must come out as it was.
            GdiFlush();
            MakeBlendNeutral(m_surface.GetPixels(), m_surface.GetByteSize());
        }
        // Saved after the pixels were adjusted and before any child is drawn, so later draws start
        // from a background that needs no further work.
        m_surface.SaveBackup();
    }
    // The surface's origin is the paint's corner, so children start at 0, 0 and m_rect goes along
    // as clip to let them find their window coordinates.
    DrawChildren(m_surface.GetMemoryDC(), 0, 0, host, &m_rect);
    const int shownWidth = RectWidth(shown);
    const int shownHeight = RectHeight(shown);
    if (alpha < 0)
    {
        BitBlt(dc, x + shown.left, y + shown.top, shownWidth, shownHeight, m_surface.GetMemoryDC(), shown.left,
               shown.top, SRCCOPY);
    }
    else
    {
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(alpha & 0xFF), perPixel ? BYTE(AC_SRC_ALPHA) : BYTE(0)};
        AlphaBlend(dc, x + shown.left, y + shown.top, shownWidth, shownHeight, m_surface.GetMemoryDC(), shown.left,
                   shown.top, shownWidth, shownHeight, blend);
    }
    return 1;
}

void CWispPaint::DrawChildren(HDC dc, int x, int y, HWND host, const RECT* clip)
{
    // A child's drawing may release children: walk a copy.
    const std::vector<ChildEntry> children = m_children;
    for (const ChildEntry& entry : children)
    {
        // Checked at each step, since drawing an earlier child may have released this one.
        if (!entry.visible || !IsAcceptableChild(entry.item))
            continue;
        IWispBase* child = ObjectOf(entry.item);
        switch (child->GetType())
        {
        case wisp_ui::OBJTYPE_IMAGE:
            DrawImageChild(dc, static_cast<IWispImage*>(child), x + entry.x, y + entry.y, clip);
            break;
        case wisp_ui::OBJTYPE_STRING:
            static_cast<IWispString*>(child)->Draw(dc, x + entry.x, y + entry.y, host, clip);
            break;
        case wisp_ui::OBJTYPE_PAINT:
            // An alpha of -1 makes a nested paint with a surface copy its result instead of
            // blending it.
            static_cast<IWispPaint*>(child)->Draw(dc, x + entry.x, y + entry.y, host, clip, -1);
            break;
        default:
            break;
        }
    }
    // The context is valid only during the notification: GetPaintContext hands it out while its dc
    // is set, so clearing dc afterwards closes it.
    m_context.dc = dc;
    m_context.x = x;
    m_context.y = y;
    m_context.host = host;
    if (clip)
        m_context.clip = *clip;
    else
        CWispPaintHooks::RealGetClientRect(host, &m_context.clip);
    Notify(wisp_ui::EVENT_PAINT, 1);
    m_context.dc = nullptr;
}

// During a paint of the window only the part of the image inside the region
// being painted is drawn; otherwise all of it.
void CWispPaint::DrawImageChild(HDC dc, IWispImage* image, int x, int y, const RECT* clip)
{
    const RECT placed = {x, y, x + image->GetWidth(), y + image->GetHeight()};
    RECT part = placed;
    RECT region;
    if (CWispPaintHooks::GetPaintRegion(GetHostWindow(), &region))
    {
        if (clip)
        {
            IntersectRect(&region, &region, clip);
            // The region arrives in window coordinates and is brought to those of dc. With clip at
            // (100, 50), a region from (110, 60) to (150, 90) becomes (10, 10) to (50, 40).
            OffsetRect(&region, -clip->left, -clip->top);
        }
        if (!IntersectRect(&part, &region, &placed))
            return;
    }
    // The clip is given in the image's own coordinates. An image placed at x 10 whose part starts
    // at 30 gets a clip starting at 20 and is drawn at x 30.
    OffsetRect(&part, -placed.left, -placed.top);
    wisp_ui::ImageDrawParams params = {};
    params.flags = wisp_ui::DRAW_CLIP;
    params.clip = part;
    image->Draw(dc, placed.left + part.left, placed.top + part.top, &params);
}

int CWispPaint::SetVisible(int show, int redraw)
{
    CInvalidationBatch batch;
    // Compared as truth values, so any nonzero show counts as the same state as TRUE.
    if (!m_bCreated || (show != 0) == (m_bVisible != 0))
        return 0;
    for (size_t index = m_children.size(); index-- > 0;)
    {
        if (!IsAcceptableChild(m_children[index].item))
            m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
    }
    // The children are called from a copy because their SetVisible may change the list. The flags
    // are set beforehand on the real entries, overwriting whatever each child had been given
    // singly.
    const std::vector<ChildEntry> children = m_children;
    for (ChildEntry& entry : m_children)
        entry.visible = show;
    for (const ChildEntry& entry : children)
    {
        IWispBase* child = ObjectOf(entry.item);
        if (CWispUI::Instance().IsValidObject(child))
            SetChildShown(child, show, redraw);
    }
    if (redraw)
        Invalidate();
    m_bVisible = show ? TRUE : FALSE;
    return 1;
}

int CWispPaint::IsVisible()
{
    return m_bVisible ? 1 : 0;
}

// Uses the rectangle from the last draw or size change. It does not look at m_bVisible, so hiding
// a paint can still have its area redrawn.
int CWispPaint::Invalidate()
{
    if (!m_bCreated || !GetHostWindow())
        return 0;
    return CWispUI::Instance().InvalidateObject(this, &m_rect, TRUE);
}

int CWispPaint::GetWidth()
{
    return RectWidth(m_rect);
}

int CWispPaint::GetHeight()
{
    return RectHeight(m_rect);
}

HDC CWispPaint::GetDC()
{
    return m_surface.IsCreated() ? m_surface.GetMemoryDC() : nullptr;
}

DWORD* CWispPaint::GetBits()
{
    return m_surface.IsCreated() ? m_surface.GetPixels() : nullptr;
}

int CWispPaint::GetByteSize()
{
    return m_surface.IsCreated() ? m_surface.GetByteSize() : 0;
}

HBITMAP CWispPaint::GetBitmap()
{
    return m_surface.IsCreated() ? m_surface.GetBitmap() : nullptr;
}

int CWispPaint::Fill(DWORD value)
{
    if (!m_surface.IsCreated())
        return 0;
    m_surface.Fill(value);
    return 1;
}

RECT* CWispPaint::GetRect()
{
    return m_bCreated ? &m_rect : nullptr;
}

// NULL except while the EVENT_PAINT delegate is running.
wisp_ui::PaintContext* CWispPaint::GetPaintContext()
{
    return m_context.dc ? &m_context : nullptr;
}

RECT* CWispPaint::GetVisibleRect()
{
    return m_bCreated ? &m_visibleRect : nullptr;
}

int CWispPaint::SaveBackground()
{
    return m_surface.SaveBackup();
}

int CWispPaint::RestoreBackground()
{
    return m_surface.RestoreBackup();
}

int CWispPaint::FreeBackup()
{
    return m_surface.FreeBackup();
}

int CWispPaint::HasBackup()
{
    return m_surface.HasBackup();
}

// Both paints end up listing the same child objects; the children are not duplicated. The host
// window is not taken over from the source.
int CWispPaint::CopyFrom(IWispPaint* source)
{
    CWispPaint* from = CWispUI::Instance().IsValidObject(source) ? dynamic_cast<CWispPaint*>(source) : nullptr;
    if (!from || from == this)
        return 0;
    // Checked before Destroy, so a refused copy leaves this paint as it was.
    for (const ChildEntry& entry : from->m_children)
    {
        if (IsAcceptableChild(entry.item) && WouldHoldItself(entry.item))
            return 0;
    }
    if (m_bCreated)
        Destroy();
    m_rect = from->m_rect;
    if (from->m_bHasSurface && from->m_surface.IsCreated())
        m_bHasSurface = m_surface.Create(from->m_surface.GetMemoryDC(), from->m_surface.GetWidth(),
                                         from->m_surface.GetHeight());
    m_children = from->m_children;
    m_bAutoWidth = from->m_bAutoWidth;
    m_bAutoHeight = from->m_bAutoHeight;
    m_bVisible = from->m_bVisible;
    m_bCreated = TRUE;
    return 1;
}
