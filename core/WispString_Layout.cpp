// CWispString: laying the segments out into lines, and drawing them.
#include "WispString.h"

#include "WispFactory.h"

#include <algorithm>

using wisp_ui::IWispBase;
using wisp_ui::IWispImage;
using wisp_ui::IWispPaint;
using wisp_ui::PaintContext;

namespace
{
const UINT GBK_CODE_PAGE = 936;
const int EXTRA_SEGMENT_HEIGHT = 2;
const char CUT_MARK[] = "...";

enum PlaceResult
{
    PLACE_FAILED,
    PLACE_DONE,
    PLACE_NEXT_LINE,
};

int RectWidth(const RECT& rect)
{
    return rect.right - rect.left;
}

int RectHeight(const RECT& rect)
{
    return rect.bottom - rect.top;
}

BOOL IsImageSegment(const MarkupSegment& segment)
{
    return (segment.flags & SEGMENT_IMAGE) != 0;
}


// A segment's own font, selected while the scope lasts and deleted after it;
// nothing without "font".
class CSegmentFontScope
{
public:
    CSegmentFontScope(HDC dc, const SegmentFont& font) : m_dc(dc)
    {
        if (!font.enabled)
            return;
        m_font = CreateFontA(-font.height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic ? TRUE : FALSE,
                             FALSE, font.strikeout ? TRUE : FALSE, GB2312_CHARSET, 0, 0, DRAFT_QUALITY, 0, font.face);
        if (m_font)
            m_old = SelectObject(dc, m_font);
    }
    ~CSegmentFontScope()
    {
        if (!m_font)
            return;
        SelectObject(m_dc, m_old);
        DeleteObject(m_font);
    }
    CSegmentFontScope(const CSegmentFontScope&) = delete;
    CSegmentFontScope& operator=(const CSegmentFontScope&) = delete;

private:
    HDC m_dc;
    HFONT m_font = nullptr;
    HGDIOBJ m_old = nullptr;
};

// How GDI lays a text out in the DC's font: where each character ends in the
// text's bytes, and how far the pen has gone after it. Drawing places every
// character at these advances, so the text draws exactly as wide as it was
// measured, whatever the face (a bitmap face may draw wider than it
// measures); the last character's ink past its advance counts too.
struct CTextRun
{
    CTextRun(HDC dc, const std::string& text)
    {
        for (size_t at = 0; at < text.size();)
        {
            const bool pair = IsDBCSLeadByteEx(GBK_CODE_PAGE, static_cast<BYTE>(text[at])) && at + 1 < text.size();
            const int length = pair ? 2 : 1;
            WCHAR character[2] = {};
            if (MultiByteToWideChar(GBK_CODE_PAGE, 0, text.data() + at, length, character, 2) != 1)
                character[0] = L'?';
            wide += character[0];
            at += static_cast<size_t>(length);
            byteEnds.push_back(at);
        }
        SIZE size = {0, 0};
        if (wide.empty())
        {
            GetTextExtentPoint32A(dc, " ", 1, &size);
            height = size.cy;
            return;
        }
        advances.resize(wide.size());
        GetTextExtentExPointW(dc, wide.c_str(), static_cast<int>(wide.size()), 0, nullptr, advances.data(), &size);
        height = size.cy;
        ABC abc = {};
        if (GetCharABCWidthsW(dc, wide.back(), wide.back(), &abc) && abc.abcC < 0)
            overhang = -abc.abcC;
    }
    int Width() const { return advances.empty() ? 0 : advances.back() + overhang; }
    // The bytes of the text, whole characters only, that fit in width pixels.
    size_t FittingBytes(int width) const
    {
        size_t fitting = 0;
        for (size_t i = 0; i < advances.size() && advances[i] <= width; ++i)
            fitting = byteEnds[i];
        return fitting;
    }
    // Each character's own advance, as ExtTextOutW takes them.
    std::vector<INT> Spacing() const
    {
        std::vector<INT> spacing(advances.size());
        for (size_t i = 0; i < advances.size(); ++i)
            spacing[i] = advances[i] - (i ? advances[i - 1] : 0);
        return spacing;
    }

    std::wstring wide;
    std::vector<size_t> byteEnds;
    std::vector<INT> advances;
    int height = 0;
    int overhang = 0;
};

// An empty text still takes a line: it is as high as a blank, 0 wide.
SIZE MeasureText(HDC dc, const std::string& text)
{
    const CTextRun run(dc, text);
    SIZE size = {run.Width(), run.height};
    return size;
}

// The pen of a link's underline, deleted with the scope.
class CPenScope
{
public:
    CPenScope(HDC dc, COLORREF color) : m_dc(dc), m_pen(CreatePen(PS_SOLID, 1, color))
    {
        m_old = m_pen ? SelectObject(dc, m_pen) : nullptr;
    }
    ~CPenScope()
    {
        if (!m_pen)
            return;
        SelectObject(m_dc, m_old);
        DeleteObject(m_pen);
    }
    CPenScope(const CPenScope&) = delete;
    CPenScope& operator=(const CPenScope&) = delete;

private:
    HDC m_dc;
    HPEN m_pen;
    HGDIOBJ m_old;
};
}

// Where the walk over the segments stands.
struct CWispString::LayoutState
{
    int x = 0;
    int y = 0;              // top of the current line
    int right = 0;
    int bottom = 0;
    int shift = 0;          // lines added by wrapping so far
    int line = 1;
    int lineStartX = 0;
    int nextLineX = 0;
    std::vector<int> lineHeights;
};

BOOL CWispString::Layout(HDC dc)
{
    std::vector<MarkupSegment>& segments = m_doc.segments;
    const MarkupSettings& settings = m_doc.settings;
    LayoutState state;
    for (size_t index = 0; index < segments.size();)
    {
        segments[index].line += state.shift;
        int placed = PLACE_NEXT_LINE;
        BOOL dropped = FALSE;
        while (placed == PLACE_NEXT_LINE)
        {
            MarkupSegment& segment = segments[index];
            if (segment.line > state.line)
            {
                state.lineHeights.push_back(state.bottom - state.y);
                if (settings.singleLine)
                {
                    segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(index));
                    dropped = TRUE;
                    break;
                }
                state.line = segment.line;
                state.x = state.nextLineX;
                state.lineStartX = state.x;
                state.y = state.bottom + settings.lineSpace;
                state.nextLineX = 0;
            }
            if (IsImageSegment(segment))
                placed = PlaceImage(index, state);
            else
                placed = PlaceText(dc, index, state) ? PLACE_DONE : PLACE_FAILED;
            if (placed == PLACE_FAILED)
                return FALSE;
        }
        if (dropped)
            continue;
        RECT& rect = segments[index].rect;
        rect.bottom += EXTRA_SEGMENT_HEIGHT;
        state.x += RectWidth(rect);
        state.right = std::max(state.right, static_cast<int>(rect.right));
        state.bottom = std::max(state.bottom, static_cast<int>(rect.bottom));
        ++index;
    }
    state.lineHeights.push_back(state.bottom - state.y);
    AlignSegments(state.lineHeights);
    SetRect(&m_rect, 0, 0, state.right, state.bottom);
    return TRUE;
}

// A text that does not fit in the line width keeps what fits; a copy takes
// the rest to the next line, which starts at br_offset.
BOOL CWispString::PlaceText(HDC dc, size_t index, LayoutState& state)
{
    MarkupSettings& settings = m_doc.settings;
    MarkupSegment& segment = m_doc.segments[index];
    CSegmentFontScope font(dc, segment.font);
    SIZE size = MeasureText(dc, segment.text);
    BOOL wrapped = FALSE;
    MarkupSegment rest;
    if (settings.lineWidth)
    {
        const size_t fitting = CTextRun(dc, segment.text).FittingBytes(settings.lineWidth - state.x);
        if (fitting < segment.text.size())
        {
            if (state.x == settings.brOffset && fitting == 0)
                return FALSE;
            state.nextLineX = settings.brOffset;
            rest = segment;
            rest.text = segment.text.substr(fitting);
            rest.line = segment.line - state.shift;
            segment.text.resize(fitting);
            if (settings.singleLine == 2)
            {
                segment.text += CUT_MARK;
                settings.tooltip = m_doc.plainText;
            }
            size = MeasureText(dc, segment.text);
            wrapped = TRUE;
        }
    }
    SetRect(&segment.rect, state.x, state.y, state.x + size.cx, state.y + size.cy);
    if (wrapped)
    {
        m_doc.segments.insert(m_doc.segments.begin() + static_cast<std::ptrdiff_t>(index) + 1, rest);
        ++state.shift;
    }
    return TRUE;
}

// An image given as normal, hover and pressed look at once is a strip of
// three states: only its first third takes room.
int CWispString::PlaceImage(size_t index, LayoutState& state)
{
    const MarkupSettings& settings = m_doc.settings;
    MarkupSegment& segment = m_doc.segments[index];
    IWispImage* image = LiveImage(segment.normalImage);
    if (!image)
    {
        SetRect(&segment.rect, state.x, state.y, state.x, state.y);
        return PLACE_DONE;
    }
    if (segment.normalImage == segment.hoverImage && segment.hoverImage == segment.pressedImage)
    {
        segment.draw.flags |= wisp_ui::DRAW_CLIP;
        SetRect(&segment.draw.clip, 0, 0, image->GetWidth() / 3, image->GetHeight());
    }
    image->GetDrawRect(&segment.rect, state.x, state.y, &segment.draw, nullptr);
    if (!settings.lineWidth)
        return PLACE_DONE;
    if (RectWidth(segment.rect) > settings.lineWidth - settings.brOffset)
        return PLACE_FAILED;
    if (segment.rect.right <= settings.lineWidth)
        return PLACE_DONE;
    // Only a negative br_offset lets an image miss at a line's start: it
    // would move on for ever.
    if (state.x == state.lineStartX)
        return PLACE_FAILED;
    ++segment.line;
    ++state.shift;
    return PLACE_NEXT_LINE;
}

void CWispString::AlignSegments(const std::vector<int>& lineHeights)
{
    const int align = m_doc.settings.align;
    if (!align)
        return;
    for (MarkupSegment& segment : m_doc.segments)
    {
        if (m_doc.settings.singleLine && segment.line > 1)
            break;
        const int entry = segment.line - 1;
        if (entry < 0 || static_cast<size_t>(entry) >= lineHeights.size())
            continue;
        const int room = lineHeights[static_cast<size_t>(entry)] - RectHeight(segment.rect);
        int down = 0;
        if (align == 1)
            down = room / 2;
        else if (align == 2)
            down = room;
        OffsetRect(&segment.rect, 0, down);
    }
}

int CWispString::DrawAlpha() const
{
    if (!m_doc.settings.fade.enabled)
        return 255;
    return std::min(std::max(m_doc.settings.fade.current, 0), 255);
}

// The frame paint's paint event: the images on the target, then the text
// layer over them.
int CWispString::OnPaintImages(IWispBase* sender, int parameter)
{
    (void)sender;
    (void)parameter;
    IWispPaint* frame = FramePaint();
    PaintContext* context = frame ? frame->GetPaintContext() : nullptr;
    if (!context)
        return 0;
    RenderImages(context->dc, context->x, context->y);
    // Blending a layer that holds no text leaves every pixel as it was.
    if (!HasTextSegments())
        return 1;
    if (IWispPaint* layer = TextLayer())
        layer->Draw(context->dc, context->x, context->y, context->host, &context->clip, DrawAlpha());
    return 1;
}

void CWispString::RenderImages(HDC dc, int x, int y)
{
    for (const MarkupSegment& segment : m_doc.segments)
    {
        if (!IsImageSegment(segment))
            continue;
        if (m_doc.settings.fade.enabled)
        {
            DrawImageSegment(dc, x, y, segment, m_nState, DrawAlpha());
        }
        else if (m_nCrossfadeAlpha == -1)
        {
            DrawImageSegment(dc, x, y, segment, m_nState, -1);
        }
        else if (m_nState == STATE_HOVER && m_nPreviousState == STATE_NORMAL)
        {
            DrawImageSegment(dc, x, y, segment, STATE_NORMAL, -1);
            DrawImageSegment(dc, x, y, segment, STATE_HOVER, m_nCrossfadeAlpha);
        }
        else if (m_nState == STATE_NORMAL)
        {
            DrawImageSegment(dc, x, y, segment, STATE_NORMAL, -1);
            DrawImageSegment(dc, x, y, segment, STATE_HOVER, 255 - m_nCrossfadeAlpha);
        }
        else
        {
            DrawImageSegment(dc, x, y, segment, m_nState, -1);
        }
    }
}

// A state without an image of its own shows the normal one; the normal image
// named again for a state is a strip whose thirds are the states.
void CWispString::DrawImageSegment(HDC dc, int x, int y, const MarkupSegment& segment, int state, int alpha)
{
    int id = segment.normalImage;
    BOOL strip = segment.hoverImage == segment.normalImage;
    int third = 0;
    if (state == STATE_HOVER || state == STATE_PRESSED)
    {
        const int own = state == STATE_HOVER ? segment.hoverImage : segment.pressedImage;
        strip = own && own == segment.normalImage;
        third = state;
        if (own)
            id = own;
    }
    IWispImage* image = LiveImage(id);
    if (!image)
        return;
    wisp_ui::ImageDrawParams params = segment.draw;
    if (strip)
    {
        const int width = image->GetWidth();
        params.flags |= wisp_ui::DRAW_CLIP;
        SetRect(&params.clip, third * width / 3, 0, (third + 1) * width / 3, image->GetHeight());
    }
    if (alpha != -1)
    {
        params.flags |= wisp_ui::DRAW_ALPHA;
        params.alpha = static_cast<BYTE>(alpha);
    }
    else
    {
        params.flags &= ~static_cast<DWORD>(wisp_ui::DRAW_ALPHA);
    }
    image->Draw(dc, x + segment.rect.left, y + segment.rect.top, &params);
}

// The text layer's paint event. GDI text output clears the alpha byte of the
// pixels it writes: those become opaque, everything else transparent.
int CWispString::RenderText(IWispBase* sender, int parameter)
{
    (void)sender;
    (void)parameter;
    IWispPaint* layer = TextLayer();
    PaintContext* context = layer ? layer->GetPaintContext() : nullptr;
    if (!context)
        return 0;
    HDC dc = context->dc;
    DWORD* pixels = layer->GetBits();
    const int count = layer->GetByteSize() / static_cast<int>(sizeof(DWORD));
    if (pixels)
    {
        GdiFlush();
        for (int i = 0; i < count; ++i)
            pixels[i] |= 0x01000000;
    }
    HGDIOBJ oldFont = SelectObject(dc, CWispUI::Instance().GetDefaultFont());
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const BOOL underlined = IsUnderlined();
    for (const MarkupSegment& segment : m_doc.segments)
    {
        if (IsImageSegment(segment))
            continue;
        DrawTextSegment(dc, context->x, context->y, segment);
        if ((segment.flags & SEGMENT_LINK) && underlined)
            DrawLinkUnderline(dc, context->x, context->y, segment);
    }
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    if (pixels)
    {
        GdiFlush();
        for (int i = 0; i < count; ++i)
            pixels[i] = (pixels[i] & 0xFF000000) == 0 ? pixels[i] | 0xFF000000 : 0;
    }
    return 1;
}

BOOL CWispString::IsUnderlined() const
{
    const int mode = m_doc.settings.linkUnderline;
    return mode == 2 || (mode == 1 && m_nState != STATE_NORMAL);
}

void CWispString::DrawTextSegment(HDC dc, int x, int y, const MarkupSegment& segment)
{
    COLORREF color = SegmentColor(segment);
    const MarkupSparkle& sparkle = m_doc.settings.sparkle;
    if (sparkle.enabled && m_bSparkleActive)
        color = sparkle.colors[m_nSparkleIndex];
    SetTextColor(dc, color);
    CSegmentFontScope font(dc, segment.font);
    const CTextRun run(dc, segment.text);
    if (run.wide.empty())
        return;
    std::vector<INT> spacing = run.Spacing();
    ExtTextOutW(dc, x + segment.rect.left, y + segment.rect.top, 0, nullptr, run.wide.c_str(),
                static_cast<UINT>(run.wide.size()), spacing.data());
}

void CWispString::DrawLinkUnderline(HDC dc, int x, int y, const MarkupSegment& segment)
{
    CPenScope pen(dc, SegmentColor(segment));
    const int lineY = y + segment.rect.bottom - 1;
    MoveToEx(dc, x + segment.rect.left, lineY, nullptr);
    LineTo(dc, x + segment.rect.right, lineY);
}

COLORREF CWispString::SegmentColor(const MarkupSegment& segment) const
{
    const int hoverColor = m_doc.settings.linkHoverColor;
    if ((segment.flags & SEGMENT_LINK) && m_nState != STATE_NORMAL && hoverColor != -1)
        return static_cast<COLORREF>(hoverColor);
    return segment.color;
}
