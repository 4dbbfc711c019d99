/*
 * Manages the life of a text object from mark-up to host window and back. SetText formats, parses
 * and lays out the source, then makes the frame paint; the first Draw with a usable window
 * attaches the string, starts its effects and makes the text layer. Detach undoes the attachment
 * but keeps the parsed text, while Destroy also releases the paints and clears the state. The
 * non-empty source text is what marks the string as created, so it must be cleared last.
 */
#include "WispString.h"

#include "MarkupParser.h"
#include "WispFactory.h"

#include <cstdio>

using wisp_ui::IWispBase;
using wisp_ui::IWispImage;
using wisp_ui::IWispPaint;

namespace
{
// The images that "p", "ph" and "pc" may name: live image objects.
class CLiveImageLookup : public IMarkupImageLookup
{
public:
    BOOL IsLiveImage(int id) override { return CWispString::LiveImage(id) != nullptr; }
    int GetFrameCount(int id) override
    {
        IWispImage* image = CWispString::LiveImage(id);
        // An id whose image is gone counts as having no frames.
        return image ? image->GetFrameCount() : 0;
    }
};
}

CWispString::CWispString() : TWispObject(wisp_ui::OBJTYPE_STRING) {}

CWispString::~CWispString()
{
    Destroy();
}

// Mark-up with a parse error still counts as created, since only the source text is tested.
int CWispString::IsCreated()
{
    return m_strSource.empty() ? 0 : 1;
}

void CWispString::Destroy()
{
    if (!IsCreated())
        return;
    // Hiding and detaching both need the frame paint or the source text, so they run before either
    // is dropped.
    SetVisible(0, 0);
    Detach();
    ReleasePaint(m_pFramePaint);
    ReleasePaint(m_pTextLayer);
    CWispUI::Instance().HideTooltip(this);
    Reset();
    ClearState();
}

// Only forgets the paint pointers without releasing them, so Destroy calls ReleasePaint first.
void CWispString::ClearState()
{
    m_strSource.clear();
    m_doc = MarkupDocument();
    m_bToggled = 0;
    m_nCrossfadeAlpha = -1;
    m_nSparkleIndex = 0;
    m_nSparkleElapsed = 0;
    m_bSparkleActive = 0;
    m_bFadeIn = 0;
    m_nNumberFrame = 0;
    m_nAnimatedImages = 0;
    m_nState = STATE_NORMAL;
    m_nPreviousState = STATE_NORMAL;
    SetRectEmpty(&m_rect);
    m_pFramePaint = nullptr;
    m_pTextLayer = nullptr;
}

// Returns 0 for empty text, a failed layout or a parse error. After a parse error the string stays
// created and can be drawn with what the parser produced; after a failed layout it is destroyed.
int CWispString::SetText(LPCSTR format, ...)
{
    char text[TEXT_LIMIT] = "";
    if (format)
    {
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        text[sizeof(text) - 1] = '\0';
    }
    // Comes after the formatting because an argument may point into the old source, as in
    // SetText("%s", s->GetText()).
    Destroy();
    m_strSource = text;
    if (m_strSource.empty())
        return 0;
    // The error is kept for the result and does not stop the layout.
    const int error = ParseMarkup();
    if (!LayoutWithDefaultFont())
    {
        Destroy();
        return 0;
    }
    CreateFramePaint();
    return error == MARKUP_ERR_NONE ? 1 : 0;
}

// Adds to the animated image count without resetting it, relying on the zero that ClearState
// leaves.
int CWispString::ParseMarkup()
{
    CLiveImageLookup images;
    CMarkupParser parser;
    const int error = parser.Parse(m_strSource.c_str(), images, m_doc);
    for (const MarkupSegment& segment : m_doc.segments)
    {
        if ((segment.flags & SEGMENT_IMAGE) && segment.animated)
            ++m_nAnimatedImages;
    }
    if (m_doc.settings.clickOpensLink)
        SetDelegateEntry(wisp_ui::EVENT_CLICK, 0, reinterpret_cast<wisp_ui::IWispDelegateTarget*>(this),
                         reinterpret_cast<wisp_ui::WispDelegateFn>(&CWispString::OpenLink));
    return error;
}

BOOL CWispString::HasTextSegments() const
{
    for (const MarkupSegment& segment : m_doc.segments)
    {
        if (!(segment.flags & SEGMENT_IMAGE))
            return TRUE;
    }
    return FALSE;
}

BOOL CWispString::LayoutWithDefaultFont()
{
    // Images are measured without GDI: only text needs the DC, and a board
    // of picture strings would ask the window manager for one per string.
    if (!HasTextSegments())
        return Layout(nullptr);
    HWND hidden = CWispUI::Instance().GetHiddenWindow();
    HDC dc = ::GetDC(hidden);
    if (!dc)
        return FALSE;
    HGDIOBJ oldFont = SelectObject(dc, CWispUI::Instance().GetDefaultFont());
    const BOOL laidOut = Layout(dc);
    // Done for a failed layout too: the shared default font must leave the DC before the DC is
    // given back.
    SelectObject(dc, oldFont);
    ReleaseDC(hidden, dc);
    return laidOut;
}

// Takes its size from m_rect, so it must follow the layout.
void CWispString::CreateFramePaint()
{
    m_pFramePaint = CWispUI::Instance().CreatePaint();
    m_pFramePaint->Create(0, GetWidth(), GetHeight(), nullptr);
    wisp_ui::WispSetDelegate(m_pFramePaint, wisp_ui::EVENT_PAINT, 0, this, &CWispString::OnPaintImages);
}

// Replaces any earlier layer. The transparent mode keeps GDI from filling the background behind
// the glyphs.
void CWispString::CreateTextLayer()
{
    ReleasePaint(m_pTextLayer);
    m_pTextLayer = CWispUI::Instance().CreatePaint();
    m_pTextLayer->Create(1, GetWidth(), GetHeight(), nullptr);
    if (HDC dc = m_pTextLayer->GetDC())
    {
        SetBkMode(dc, TRANSPARENT);
        SelectObject(dc, CWispUI::Instance().GetDefaultFont());
    }
    wisp_ui::WispSetDelegate(m_pTextLayer, wisp_ui::EVENT_PAINT, 0, this, &CWispString::RenderText);
}

// The paints are the factory's objects: one released behind the string's
// back (ReleaseAll) is never touched again.
IWispPaint* CWispString::FramePaint() const
{
    return CWispUI::Instance().IsValidObject(m_pFramePaint) ? m_pFramePaint : nullptr;
}

IWispPaint* CWispString::TextLayer() const
{
    return CWispUI::Instance().IsValidObject(m_pTextLayer) ? m_pTextLayer : nullptr;
}

// The id is an object's address held as an integer. The factory has to confirm it before GetType
// is called, or a stale id would be dereferenced.
IWispImage* CWispString::LiveImage(int id)
{
    IWispBase* object = reinterpret_cast<IWispBase*>(static_cast<INT_PTR>(id));
    if (!id || !CWispUI::Instance().IsValidObject(object) || object->GetType() != wisp_ui::OBJTYPE_IMAGE)
        return nullptr;
    return static_cast<IWispImage*>(object);
}

// Takes the pointer by reference so that the caller's member is null afterwards.
void CWispString::ReleasePaint(IWispPaint*& paint)
{
    if (paint)
        CWispUI::Instance().ReleaseObject(paint);
    paint = nullptr;
}

int CWispString::Draw(HDC dc, int x, int y, HWND host, const RECT* clip)
{
    IWispPaint* frame = FramePaint();
    if (!IsCreated() || !frame)
        return 0;
    // Without a host the window comes from the DC. A memory DC has none, so AttachHost returns
    // early and the string stays without a text layer and running effects.
    if (!GetHostWindow())
        AttachHost(host ? host : WindowFromDC(dc));
    if (x != m_rect.left || y != m_rect.top)
        CWispUI::Instance().HideTooltip(this);
    frame->DrawFull(dc, x, y, host, clip, -1);
    // Hit testing subtracts this corner from the mouse position, so it must follow the place of
    // the last draw.
    if (const RECT* placed = frame->GetRect())
        m_rect = *placed;
    return 1;
}

// Does nothing when the string already has a host. Each effect call returns at once when the
// mark-up did not enable that effect; the initNormal setting holds back those three but not the
// animated images.
void CWispString::AttachHost(HWND window)
{
    if (GetHostWindow() || !IsCreated() || !window || !IsWindow(window))
        return;
    SetHostWindow(window);
    if (!m_doc.settings.initNormal)
    {
        Sparkle(1);
        Fadeout(1);
        AnimateNumber(1);
    }
    if (m_nAnimatedImages > 0)
        AnimateGifs(1);
    CreateTextLayer();
    CWispUI::Instance().AttachToWindow(window, this);
}

int CWispString::Detach()
{
    if (!IsCreated() || !GetHostWindow())
        return 0;
    // What the mouse over it gave the window goes with it: the hand cursor,
    // the capture, the tooltip.
    SetStatus(STATE_NORMAL);
    CWispUI& factory = CWispUI::Instance();
    if (factory.GetCaptureObject() == this)
        factory.ReleaseCaptureObject();
    factory.HideTooltip(this);
    factory.DetachFromWindow(this);
    // Cleared only after SetStatus, which needs the window to take back the link cursor.
    SetHostWindow(nullptr);
    // The next Draw attaches again and makes a new layer.
    ReleasePaint(m_pTextLayer);
    return 1;
}

int CWispString::GetHeight()
{
    return m_rect.bottom - m_rect.top;
}

int CWispString::GetWidth()
{
    return m_rect.right - m_rect.left;
}

LPCSTR CWispString::GetText()
{
    return m_strSource.c_str();
}

// Returns 0 when there is no frame paint or the visibility would not change; any nonzero value of
// show means visible.
int CWispString::SetVisible(int show, int redraw)
{
    IWispPaint* frame = FramePaint();
    if (!frame || (show != 0) == (IsVisible() != 0))
        return 0;
    frame->SetVisible(show, redraw);
    if (!show)
    {
        // A hidden string ignores host messages and would never see the mouse leave, so the hover
        // state, tooltip and capture are given up here.
        SetStatus(STATE_NORMAL);
        CWispUI& factory = CWispUI::Instance();
        factory.HideTooltip(this);
        if (factory.GetCaptureObject() == this)
            factory.ReleaseCaptureObject();
    }
    return 1;
}

int CWispString::IsVisible()
{
    IWispPaint* frame = FramePaint();
    return IsCreated() && frame && frame->IsVisible() ? 1 : 0;
}

int CWispString::Redraw()
{
    IWispPaint* frame = FramePaint();
    return IsCreated() && frame ? frame->Invalidate() : 0;
}

RECT* CWispString::GetRect()
{
    IWispPaint* frame = FramePaint();
    return IsCreated() && frame ? frame->GetRect() : nullptr;
}

// Returns the string's own copy of its place, so unlike GetRect it does not depend on the frame
// paint still being alive.
const RECT* CWispString::GetHostRect()
{
    return IsCreated() ? &m_rect : nullptr;
}
