#include "FlatButton.h"

#include <algorithm>

namespace
{
const DWORD BUTTON_TYPE_BITS = 0x1F;
const DWORD CHECK_BOX_BIT = 0x2;
const int TIP_WIDTH = 400;
const UINT_PTR TIP_TOOL_ID = 1;
const HICON GREY_COPY = reinterpret_cast<HICON>(static_cast<INT_PTR>(-2));

COLORREF SystemColour(int index)
{
    return (index == 1 || index == 3 || index == 5) ? ::GetSysColor(COLOR_BTNTEXT) : ::GetSysColor(COLOR_BTNFACE);
}

// The amount all three channels can move together without leaving 0..255.
int CommonShift(COLORREF colour, int offset)
{
    int channels[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    int amount = offset;
    for (int channel : channels)
    {
        if (offset > 0)
            amount = std::min(amount, 255 - channel);
        else
            amount = std::max(amount, -channel);
    }
    return amount;
}
}

BEGIN_MESSAGE_MAP(CFlatButton, CButton)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

CFlatButton::CFlatButton()
    : m_flat(TRUE), m_drawBorder(TRUE), m_trackWhenInactive(TRUE), m_hovering(FALSE), m_pressed(FALSE),
      m_focused(FALSE), m_disabled(FALSE), m_defaultButton(FALSE), m_checkBox(FALSE), m_checked(FALSE),
      m_buttonType(BS_PUSHBUTTON), m_pressedOffset(1, 1), m_imageAlign(0), m_imageOrigin(3, 3), m_icons()
{
    ResetColors(FALSE);
}

CFlatButton::~CFlatButton()
{
    ReleaseIcons();
    if (m_toolTip.m_hWnd)
        m_toolTip.DestroyWindow();
    if (m_hWnd)
        DestroyWindow();
}

void CFlatButton::ReleaseIcons()
{
    for (IconSlot& slot : m_icons)
    {
        if (slot.icon)
            ::DestroyIcon(slot.icon);
        slot = IconSlot();
    }
}

BOOL CFlatButton::ReadIconSize(HICON icon, IconSlot& slot)
{
    ICONINFO info = {};
    if (!::GetIconInfo(icon, &info))
        return FALSE;
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    slot.icon = icon;
    slot.width = info.xHotspot * 2;
    slot.height = info.yHotspot * 2;
    return TRUE;
}

void CFlatButton::RepaintIf(BOOL repaint)
{
    if (repaint && m_hWnd)
        Invalidate();
}

DWORD CFlatButton::SetButtonIcon(UINT iconId, UINT awayIconId)
{
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEA(iconId), RT_GROUP_ICON);
    HICON icon = static_cast<HICON>(::LoadImageA(module, MAKEINTRESOURCEA(iconId), IMAGE_ICON, 0, 0, 0));
    HICON away = nullptr;
    if (awayIconId)
        away = static_cast<HICON>(::LoadImageA(module, MAKEINTRESOURCEA(awayIconId), IMAGE_ICON, 0, 0, 0));
    return SetButtonIcon(icon, away);
}

DWORD CFlatButton::SetButtonIcon(HICON icon, HICON awayIcon)
{
    ReleaseIcons();
    // The grey copy is not built: no caller asks for it.
    if (awayIcon == GREY_COPY)
        awayIcon = nullptr;
    if (!ReadIconSize(icon, m_icons[0]))
    {
        ReleaseIcons();
        return RESULT_BAD_ICON;
    }
    if (awayIcon && !ReadIconSize(awayIcon, m_icons[1]))
    {
        ReleaseIcons();
        return RESULT_BAD_ICON;
    }
    RepaintIf(TRUE);
    return RESULT_OK;
}

DWORD CFlatButton::SetStateColor(BYTE index, COLORREF colour, BOOL repaint)
{
    if (index >= COLOUR_COUNT)
        return RESULT_BAD_INDEX;
    m_colours[index] = colour;
    RepaintIf(repaint);
    return RESULT_OK;
}

DWORD CFlatButton::ShiftStateColor(BYTE index, short offset, BOOL repaint)
{
    if (index >= COLOUR_COUNT)
        return RESULT_BAD_INDEX;
    if (offset < -255 || offset > 255)
        return RESULT_BAD_OFFSET;
    COLORREF colour = m_colours[index];
    int amount = CommonShift(colour, offset);
    m_colours[index] = RGB(GetRValue(colour) + amount, GetGValue(colour) + amount, GetBValue(colour) + amount);
    RepaintIf(repaint);
    return RESULT_OK;
}

DWORD CFlatButton::ResetColors(BOOL repaint)
{
    for (int index = 0; index < COLOUR_COUNT; ++index)
        m_colours[index] = SystemColour(index);
    RepaintIf(repaint);
    return RESULT_OK;
}

void CFlatButton::EnsureToolTip()
{
    if (m_toolTip.m_hWnd || !m_hWnd)
        return;
    m_toolTip.Create(this);
    m_toolTip.Activate(FALSE);
    m_toolTip.SetMaxTipWidth(TIP_WIDTH);
}

void CFlatButton::SetTipText(LPCSTR text, BOOL activate)
{
    if (!text)
        return;
    EnsureToolTip();
    if (!m_toolTip.m_hWnd)
        return;
    if (m_toolTip.GetToolCount() == 0)
    {
        CRect client;
        GetClientRect(&client);
        m_toolTip.AddTool(this, text, &client, TIP_TOOL_ID);
    }
    m_toolTip.UpdateTipText(text, this, TIP_TOOL_ID);
    m_toolTip.Activate(activate);
}

BOOL CFlatButton::PreTranslateMessage(MSG* pMsg)
{
    EnsureToolTip();
    if (m_toolTip.m_hWnd)
        m_toolTip.RelayEvent(pMsg);
    if (pMsg->message == WM_LBUTTONDBLCLK)
        pMsg->message = WM_LBUTTONDOWN;     // a quick second click is a click
    return CButton::PreTranslateMessage(pMsg);
}

void CFlatButton::PreSubclassWindow()
{
    DWORD type = GetStyle() & BUTTON_TYPE_BITS;
    m_buttonType = type;
    m_checkBox = (type & CHECK_BOX_BIT) != 0;
    if (type == BS_DEFPUSHBUTTON)
    {
        m_defaultButton = TRUE;
        m_buttonType = BS_PUSHBUTTON;
    }
    ModifyStyle(BUTTON_TYPE_BITS, BS_OWNERDRAW, SWP_FRAMECHANGED);
    CButton::PreSubclassWindow();
}

BOOL CFlatButton::OnClicked()
{
    SetFocus();
    return FALSE;
}

LRESULT CFlatButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_MOUSEMOVE:
        OnMouseMove(wParam, lParam);
        return 0;
    case WM_MOUSELEAVE:
    case WM_CANCELMODE:
        CancelHover();
        break;
    case WM_KILLFOCUS:
        CancelHover();
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            CancelHover();
        break;
    case WM_ENABLE:
        OnEnable(static_cast<BOOL>(wParam));
        break;
    case WM_GETDLGCODE:
        return OnGetDlgCode(wParam, lParam);
    case BM_SETSTYLE:
        return OnSetStyle(wParam, lParam);
    case BM_SETCHECK:
        if (m_checkBox)
        {
            m_checked = (wParam == BST_CHECKED || wParam == BST_INDETERMINATE);
            Invalidate();
        }
        return 0;
    case BM_GETCHECK:
        return m_checkBox && m_checked ? 1 : 0;
    case WM_CTLCOLORBTN + WM_REFLECT_BASE:
        return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
    case WM_SYSCOLORCHANGE:
    {
        LRESULT result = CButton::WindowProc(message, wParam, lParam);
        ResetColors(TRUE);
        return result;
    }
    default:
        break;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

void CFlatButton::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    CButton::WindowProc(WM_MOUSEMOVE, wParam, lParam);
    POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ClientToScreen(m_hWnd, &point);
    HWND under = ::WindowFromPoint(point);
    if ((wParam & MK_LBUTTON) && !m_hovering)
        return;
    BOOL active = m_trackWhenInactive || ::GetActiveWindow() != nullptr;
    if (under != m_hWnd || !active)
    {
        CancelHover();
        return;
    }
    if (m_hovering)
        return;
    m_hovering = TRUE;
    Invalidate();
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
}

void CFlatButton::CancelHover()
{
    if (!m_hovering)
        return;
    m_hovering = FALSE;
    Invalidate();
}

void CFlatButton::OnEnable(BOOL enable)
{
    if (enable)
        return;
    // A disabled window keeps no focus: hand it on to the next tab item.
    if (::GetFocus() == m_hWnd)
    {
        HWND parent = ::GetParent(m_hWnd);
        HWND next = parent ? ::GetNextDlgTabItem(parent, m_hWnd, FALSE) : nullptr;
        if (next && next != m_hWnd)
            ::SetFocus(next);
        else if (parent)
            ::SetFocus(parent);
    }
    CancelHover();
}

LRESULT CFlatButton::OnGetDlgCode(WPARAM wParam, LPARAM lParam)
{
    LRESULT code = CButton::WindowProc(WM_GETDLGCODE, wParam, lParam);
    return code | (m_defaultButton ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

LRESULT CFlatButton::OnSetStyle(WPARAM wParam, LPARAM lParam)
{
    UINT type = static_cast<UINT>(wParam) & BUTTON_TYPE_BITS;
    if (type == BS_PUSHBUTTON)
        m_defaultButton = FALSE;
    else if (type == BS_DEFPUSHBUTTON)
        m_defaultButton = TRUE;
    WPARAM style = (wParam & ~static_cast<WPARAM>(BUTTON_TYPE_BITS)) | BS_OWNERDRAW;
    return CButton::WindowProc(BM_SETSTYLE, style, lParam);
}
