/*
 * Runs the behaviour of an owner-drawn push button or check box: colours, hover, tooltip, popup
 * menu, link and sounds. PreSubclassWindow replaces the button's type with BS_OWNERDRAW, so
 * Windows no longer tracks the default and checked states; the class keeps them in members, and
 * WindowProc answers the messages that ask about or change them. Mouse, focus and enable messages
 * meet in m_hovering, which OnMouseMove sets and CancelHover clears. A click passes through
 * OnClicked and then goes on to the parent.
 */
#include "FlatButton.h"

#include <algorithm>
#include <cstring>

#include "ResourceSound.h"
#include "UrlLauncher.h"

namespace
{
const DWORD BUTTON_TYPE_BITS = 0x1F;
const DWORD CHECK_BOX_BIT = 0x2;
const int TIP_WIDTH = 400;
const UINT_PTR TIP_TOOL_ID = 1;
const UINT MENU_FLAGS = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_VERTICAL;

COLORREF SystemColour(int index)
{
    return (index == 1 || index == 3 || index == 5) ? ::GetSysColor(COLOR_BTNTEXT) : ::GetSysColor(COLOR_BTNFACE);
}

// The amount all three channels can move together without leaving 0..255.
int CommonShift(COLORREF colour, int offset)
{
    // Limiting all channels by the tightest one keeps their differences. For RGB(200, 100, 50) an
    // offset of 100 is cut to 255 - 200 = 55, giving (255, 155, 105); an offset of -100 is cut to
    // -50, giving (150, 50, 0).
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

const HICON CFlatButton::GREY_ICON = reinterpret_cast<HICON>(static_cast<INT_PTR>(-2));

BEGIN_MESSAGE_MAP(CFlatButton, CButton)
    ON_WM_CTLCOLOR_REFLECT()
    ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

CFlatButton::CFlatButton()
    : m_flat(TRUE), m_drawBorder(TRUE), m_trackWhenInactive(TRUE), m_hovering(FALSE), m_pressed(FALSE),
      m_focused(FALSE), m_disabled(FALSE), m_defaultButton(FALSE), m_checkBox(FALSE), m_checked(FALSE),
      m_transparent(FALSE), m_menuShown(FALSE), m_focusTakenByDisabling(FALSE), m_buttonType(BS_PUSHBUTTON),
      m_pressedOffset(1, 1), m_imageAlign(IMAGE_LEFT), m_imageOrigin(3, 3), m_icons(), m_cursor(nullptr),
      m_menuOwner(nullptr), m_hoverSound(0), m_clickSound(0)
{
    ResetColors(FALSE);
}

CFlatButton::~CFlatButton()
{
    ReleaseImages();
    ReleaseCursor();
    // The windows go while this class's members and WindowProc are still in place, the tooltip
    // before the button it serves.
    if (m_toolTip.m_hWnd)
        m_toolTip.DestroyWindow();
    if (m_hWnd)
        DestroyWindow();
}

void CFlatButton::RepaintIf(BOOL repaint)
{
    if (repaint && m_hWnd)
        Invalidate();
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
    // RGB keeps the low byte of each sum; CommonShift's limit is what stops a channel wrapping
    // round.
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

DWORD CFlatButton::SetFlat(BOOL flat, BOOL repaint)
{
    m_flat = flat;
    RepaintIf(repaint);
    return RESULT_OK;
}

DWORD CFlatButton::DrawBorder(BOOL enable, BOOL repaint)
{
    m_drawBorder = enable;
    RepaintIf(repaint);
    return RESULT_OK;
}

DWORD CFlatButton::SetAlwaysTrack(BOOL always)
{
    m_trackWhenInactive = always;
    return RESULT_OK;
}

DWORD CFlatButton::DrawTransparent(BOOL transparent, BOOL repaint)
{
    m_transparent = transparent;
    m_background.DeleteObject();        // copied afresh at the next drawing
    HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    if (repaint && parent)
    {
        // The parent paints under the button first, so that the copy is its own.
        CRect place;
        GetWindowRect(&place);
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
        ::RedrawWindow(parent, &place, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    else
    {
        RepaintIf(repaint);
    }
    return RESULT_OK;
}

DWORD CFlatButton::SetAlign(BYTE align, BOOL repaint)
{
    if (align > IMAGE_BOTTOM)
        return RESULT_BAD_VALUE;
    m_imageAlign = align;
    RepaintIf(repaint);
    return RESULT_OK;
}

DWORD CFlatButton::SetPressedStyle(BYTE style, BOOL repaint)
{
    if (style > PRESSED_DOWN)
        return RESULT_BAD_VALUE;
    m_pressedOffset = style == PRESSED_DOWN ? CPoint(0, 2) : CPoint(1, 1);
    RepaintIf(repaint);
    return RESULT_OK;
}

DWORD CFlatButton::SetPopupMenu(UINT menuId, HWND owner)
{
    if (!menuId)
    {
        m_menu.DestroyMenu();
        m_menuOwner = nullptr;
        return RESULT_OK;
    }
    // The new menu is loaded and checked first, so a bad id leaves the old menu and owner in use.
    // It needs a first submenu, which is the part TrackButtonMenu shows.
    CMenu loaded;
    if (!loaded.LoadMenu(menuId) || !::GetSubMenu(loaded.m_hMenu, 0))
        return RESULT_BAD_MENU;
    m_menu.DestroyMenu();
    // Detach keeps loaded's destructor from destroying the menu that m_menu now owns.
    m_menu.Attach(loaded.Detach());
    m_menuOwner = owner;
    return RESULT_OK;
}

DWORD CFlatButton::SetURL(LPCSTR url)
{
    // An address that is too long is refused and the old one stays; null clears it.
    if (url && std::strlen(url) > static_cast<size_t>(MAX_URL_LENGTH))
        return RESULT_BAD_VALUE;
    m_url = url ? url : "";
    return RESULT_OK;
}

DWORD CFlatButton::SetSounds(UINT hoverSoundId, UINT clickSoundId)
{
    m_hoverSound = hoverSoundId;
    m_clickSound = clickSoundId;
    return RESULT_OK;
}

void CFlatButton::EnsureToolTip()
{
    // The tooltip needs the button's window, so it is made on first use; it stays inactive until
    // SetTipText activates it.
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
    // Read before ModifyStyle overwrites the type bits.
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

HBRUSH CFlatButton::CtlColor(CDC*, UINT)
{
    // The button paints all of itself: erasing first would only flicker.
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

BOOL CFlatButton::OnClicked()
{
    SetFocus();
    if (m_checkBox)
    {
        m_checked = !m_checked;
        Invalidate();
    }
    if (m_clickSound)
        PlaySoundResource(m_clickSound);
    // The menu runs its own message loop, so the address opens and the parent hears of the click
    // after the menu has closed.
    if (m_menu.m_hMenu)
        TrackButtonMenu();
    if (!m_url.IsEmpty())
        LaunchBrowser(m_url);
    return FALSE;       // the parent gets BN_CLICKED too
}

void CFlatButton::TrackButtonMenu()
{
    HMENU popup = ::GetSubMenu(m_menu.m_hMenu, 0);
    // The stored handle may have outlived its window, so it is checked; with no usable owner the
    // parent takes the menu's command.
    HWND owner = m_menuOwner && ::IsWindow(m_menuOwner) ? m_menuOwner : ::GetParent(m_hWnd);
    if (!popup || !owner)
        return;
    CRect button;
    GetWindowRect(&button);
    TPMPARAMS params = {sizeof(params), button};

    // The button looks down while its menu is open.
    m_menuShown = TRUE;
    Invalidate();
    UINT command = static_cast<UINT>(
        ::TrackPopupMenuEx(popup, MENU_FLAGS, button.left, button.bottom, owner, &params));
    m_menuShown = FALSE;
    // The window may be destroyed while the menu is open. The object must still exist, since its
    // members are used here.
    if (m_hWnd)
        Invalidate();
    // 0 means nothing was chosen. Notification code 0 and a null lParam make the message look like
    // an ordinary menu command.
    if (command)
        ::PostMessageA(owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

LRESULT CFlatButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Cases that break go on to the base class after this class's handling. OnMouseMove calls the
    // base itself, so WM_MOUSEMOVE returns at once to avoid handling the message twice.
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
        OnKillFocus(reinterpret_cast<HWND>(wParam));
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            CancelHover();
        break;
    case WM_ENABLE:
        OnEnable(static_cast<BOOL>(wParam));
        break;
    case WM_SETCURSOR:
        return OnSetCursor(wParam, lParam);
    case WM_GETDLGCODE:
        return OnGetDlgCode(wParam, lParam);
    case BM_SETSTYLE:
        return OnSetStyle(wParam, lParam);
    case BM_SETCHECK:
        return OnSetCheck(wParam);
    case BM_GETCHECK:
        return m_checkBox && m_checked ? 1 : 0;
    case WM_SYSCOLORCHANGE:
    {
        LRESULT result = CButton::WindowProc(message, wParam, lParam);
        // This replaces colours set through SetStateColor or ShiftStateColor as well.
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
    // The casts keep the sign: with the mouse captured, x may be 0xFFFB, which is -5 and not
    // 65531.
    POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ClientToScreen(m_hWnd, &point);
    HWND under = ::WindowFromPoint(point);
    // With the left button held, hovering can go on or end but not start, so a drag passing over
    // does not light the button.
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
    // A tracking request is spent once WM_MOUSELEAVE arrives, so each new hover makes its own;
    // that message then ends the hover through CancelHover.
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
    if (m_hoverSound)
        PlaySoundResource(m_hoverSound);
}

void CFlatButton::CancelHover()
{
    if (!m_hovering)
        return;
    m_hovering = FALSE;
    Invalidate();
}

void CFlatButton::OnKillFocus(HWND newFocus)
{
    // Disabling a window takes its focus away before WM_ENABLE arrives.
    if (!newFocus && !::IsWindowEnabled(m_hWnd))
        m_focusTakenByDisabling = TRUE;
    CancelHover();
}

void CFlatButton::OnEnable(BOOL enable)
{
    // When a focused button is disabled, OnKillFocus has already set the flag; GetFocus no longer
    // finds the button here, and the flag alone makes hadFocus true. Clearing it at once keeps it
    // from affecting a later WM_ENABLE.
    BOOL hadFocus = ::GetFocus() == m_hWnd || m_focusTakenByDisabling;
    m_focusTakenByDisabling = FALSE;
    if (enable)
        return;
    // The focus the button had goes on to the next tab item, not nowhere;
    // a focus elsewhere stays where it is.
    if (hadFocus)
        HandOffFocus();
    CancelHover();
}

void CFlatButton::HandOffFocus()
{
    HWND parent = ::GetParent(m_hWnd);
    if (!parent)
        return;
    // With no other tab stop the search can come back to this button, which is disabled; the
    // parent takes the focus then.
    HWND next = ::GetNextDlgTabItem(parent, m_hWnd, FALSE);
    ::SetFocus(next && next != m_hWnd ? next : parent);
}

LRESULT CFlatButton::OnSetCursor(WPARAM wParam, LPARAM lParam)
{
    if (!m_cursor)
        return CButton::WindowProc(WM_SETCURSOR, wParam, lParam);
    ::SetCursor(m_cursor);
    return TRUE;
}

LRESULT CFlatButton::OnGetDlgCode(WPARAM wParam, LPARAM lParam)
{
    LRESULT code = CButton::WindowProc(WM_GETDLGCODE, wParam, lParam);
    // The owner-draw style hides that this is a push button. These codes let the dialog manager
    // move the default state, which it does with BM_SETSTYLE, handled in OnSetStyle.
    return code | (m_defaultButton ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

LRESULT CFlatButton::OnSetStyle(WPARAM wParam, LPARAM lParam)
{
    UINT type = static_cast<UINT>(wParam) & BUTTON_TYPE_BITS;
    if (type == BS_PUSHBUTTON)
        m_defaultButton = FALSE;
    else if (type == BS_DEFPUSHBUTTON)
        m_defaultButton = TRUE;
    // The type is forced back to BS_OWNERDRAW, or the button would lose its own drawing when the
    // default button changes: BS_DEFPUSHBUTTON, 1, sets the flag and is passed on as 0xB.
    WPARAM style = (wParam & ~static_cast<WPARAM>(BUTTON_TYPE_BITS)) | BS_OWNERDRAW;
    return CButton::WindowProc(BM_SETSTYLE, style, lParam);
}

LRESULT CFlatButton::OnSetCheck(WPARAM check)
{
    if (!m_checkBox)
        return 0;
    // There is no third state: an indeterminate check is kept as checked, and BM_GETCHECK then
    // returns 1.
    BOOL checked = check == BST_CHECKED || check == BST_INDETERMINATE;
    if (checked != m_checked)
    {
        m_checked = checked;
        Invalidate();
    }
    return 0;
}
