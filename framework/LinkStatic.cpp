/*
 * Turns a static control into a link that reacts to the pointer, by answering its own colour,
 * mouse, capture and click messages. Attachment in PreSubclassWindow settles the text, font, size
 * and tooltip, so the options those steps read have to be set before it. After that two flags,
 * hovering and visited, choose the text colour: a change repaints the window, and the repaint asks
 * CtlColor again. Mouse capture is what lets the control notice that the pointer has left.
 */
#include "LinkStatic.h"

#include "UrlLauncher.h"

BEGIN_MESSAGE_MAP(CLinkStatic, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_MOUSEMOVE()
    ON_WM_SETCURSOR()
    ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChangedMessage)
    ON_CONTROL_REFLECT_EX(STN_CLICKED, OnClicked)
END_MESSAGE_MAP()

namespace
{
const COLORREF LINK_COLOUR = RGB(0, 0, 238);
const COLORREF VISITED_COLOUR = RGB(85, 26, 139);
const char LINK_FONT_FACE[] = "宋体";
// Negative, so it asks for characters 12 units high rather than a line cell of that height.
const int LINK_FONT_HEIGHT = -12;
const UINT REDRAW_FLAGS = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE;
}

CLinkStatic::CLinkStatic()
    : m_clrLink(LINK_COLOUR), m_clrVisited(VISITED_COLOUR), m_clrHover(::GetSysColor(COLOR_HIGHLIGHT))
{
}

CLinkStatic::~CLinkStatic()
{
    m_font.DeleteObject();
    if (m_toolTip.m_hWnd)
        m_toolTip.DestroyWindow();
}

void CLinkStatic::SetVisited(BOOL visited)
{
    // Before attachment there is nothing to repaint; the flag is kept and the first CtlColor reads
    // it.
    m_bVisited = visited;
    if (m_hWnd)
        Redraw();
}

void CLinkStatic::PreSubclassWindow()
{
    // SS_NOTIFY: clicks reach the parent as STN_CLICKED.
    ModifyStyle(0, SS_NOTIFY);
    // Text set earlier wins over the window's own. It is read once, so a later SetWindowText
    // changes neither the tooltip nor the size.
    if (m_strLinkText.IsEmpty())
        GetWindowText(m_strLinkText);
    // Has to come before SizeToText, which measures the text with this font.
    CreateLinkFont();
    if (m_bAutoSize)
        SizeToText();
    // The system's hand, rather than one borrowed from another program's file.
    m_hHandCursor = ::LoadCursor(nullptr, IDC_HAND);
    if (m_toolTip.Create(this))
    {
        CRect client;
        GetClientRect(client);
        m_toolTip.AddTool(this, m_strLinkText, &client, TOOL_ID);
    }
    CStatic::PreSubclassWindow();
}

void CLinkStatic::CreateLinkFont()
{
    LOGFONTA font = {};
    font.lfHeight = LINK_FONT_HEIGHT;
    font.lfWeight = FW_NORMAL;
    font.lfUnderline = m_bUnderline ? TRUE : FALSE;
    font.lfCharSet = GB2312_CHARSET;
    font.lfOutPrecision = OUT_STROKE_PRECIS;
    font.lfClipPrecision = CLIP_STROKE_PRECIS;
    font.lfQuality = DRAFT_QUALITY;
    font.lfPitchAndFamily = VARIABLE_PITCH;
    lstrcpynA(font.lfFaceName, LINK_FONT_FACE, LF_FACESIZE);
    // A CFont can hold one handle only, so an earlier font goes before the new one is attached.
    m_font.DeleteObject();
    // The control uses the font without owning it, so m_font must last as long as the control
    // draws with it.
    if (m_font.CreateFontIndirect(&font))
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.m_hObject), TRUE);
}

void CLinkStatic::SizeToText()
{
    HWND parent = ::GetParent(m_hWnd);
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    HGDIOBJ old = ::SelectObject(dc, m_font.m_hObject ? m_font.m_hObject : ::GetStockObject(SYSTEM_FONT));
    SIZE text = {};
    ::GetTextExtentPoint32A(dc, m_strLinkText, m_strLinkText.GetLength(), &text);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);

    CRect rect;
    // This gives screen coordinates, while SetWindowPos places a child in its parent's, hence the
    // mapping that follows.
    GetWindowRect(rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&rect), 2);
    DWORD style = GetStyle();
    // Shrinking keeps the text where its alignment had it: a centred control at left 10, 100 wide,
    // with text 40 wide, moves to 10 + (100 - 40) / 2 = 40.
    int x = rect.left;
    DWORD align = style & SS_TYPEMASK;
    if (align == SS_CENTER)
        x = rect.left + (rect.Width() - text.cx) / 2;
    else if (align == SS_RIGHT)
        x = rect.right - text.cx;
    int y = (style & SS_CENTERIMAGE) ? rect.top + (rect.Height() - text.cy) / 2 : rect.top;
    ::SetWindowPos(m_hWnd, nullptr, x, y, text.cx, text.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CLinkStatic::PreTranslateMessage(MSG* pMsg)
{
    // The tooltip learns of mouse messages only through this relay.
    if (m_toolTip.m_hWnd)
        m_toolTip.RelayEvent(pMsg);
    return CStatic::PreTranslateMessage(pMsg);
}

HBRUSH CLinkStatic::CtlColor(CDC* pDC, UINT)
{
    COLORREF text = m_bHovering ? m_clrHover : (m_bVisited ? m_clrVisited : m_clrLink);
    pDC->SetTextColor(text);
    pDC->SetBkMode(TRANSPARENT);
    // With the transparent text mode, the null brush leaves the background unfilled, so what is
    // already there stays behind the text.
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void CLinkStatic::Redraw()
{
    ::RedrawWindow(m_hWnd, nullptr, nullptr, REDRAW_FLAGS);
}

void CLinkStatic::OnMouseMove(UINT, CPoint point)
{
    Default();
    if (!m_bHovering)
    {
        // Set before Redraw, which paints at once and has CtlColor read the flag.
        m_bHovering = TRUE;
        Redraw();
        ::SetCapture(m_hWnd);
        return;
    }
    // Under capture, moves outside the control arrive here too, with a point beyond the client
    // rectangle.
    CRect client;
    GetClientRect(client);
    if (!client.PtInRect(point))
    {
        // The flag is cleared before the capture is let go: ReleaseCapture sends
        // WM_CAPTURECHANGED, whose handler calls EndHover again and then finds nothing to do.
        EndHover();
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
    }
}

void CLinkStatic::EndHover()
{
    if (!m_bHovering)
        return;
    m_bHovering = FALSE;
    Redraw();
}

LRESULT CLinkStatic::OnCaptureChangedMessage(WPARAM, LPARAM)
{
    // Whoever took the capture, the pointer's leaving would go unseen now.
    EndHover();
    return Default();
}

BOOL CLinkStatic::OnSetCursor(CWnd*, UINT, UINT)
{
    if (!m_hHandCursor)
        return FALSE;
    ::SetCursor(m_hHandCursor);
    return TRUE;
}

BOOL CLinkStatic::OnClicked()
{
    // The link counts as visited only when the browser launch reports success.
    if (!m_strUrl.IsEmpty() && LaunchBrowser(m_strUrl))
        SetVisited(TRUE);
    return FALSE;       // the parent handles the click too
}
