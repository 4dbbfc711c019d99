#pragma once
#include <afxwin.h>
#include <afxcmn.h>

// An owner-drawn push button drawn flat: its background follows the mouse
// (hovered or pressed, focused, otherwise), with a centred icon and an
// optional tooltip. The parent still receives BN_CLICKED.
//
// Options: an icon (or a grey copy of the first) shown while the pointer is
// away, bitmaps with a transparent colour instead of icons, the classic 3D
// look, the parent's background instead of a colour, check-box behaviour, a
// cursor, a popup menu or a web address opened on click, hover and click
// sounds, the image's place beside the caption and the pressed offset.
// The button owns every icon, bitmap, cursor and menu it is given, also
// those that a setter refuses.
class CFlatButton : public CButton
{
public:
    enum Result
    {
        RESULT_OK = 0,
        RESULT_BAD_ICON = 1,        // an icon or cursor that cannot be read
        RESULT_BAD_BITMAP = 2,
        RESULT_BAD_INDEX = 3,       // colour index above 5
        RESULT_BAD_MENU = 4,        // no such menu, or one without a popup
        RESULT_BAD_OFFSET = 5,      // colour offset outside -255..255
        RESULT_BAD_VALUE = 6,       // alignment, pressed style or address out of range
    };
    enum ColourIndex
    {
        BACK_HOVER = 0,
        TEXT_HOVER = 1,
        BACK_NORMAL = 2,
        TEXT_NORMAL = 3,
        BACK_FOCUS = 4,
        TEXT_FOCUS = 5,
        COLOUR_COUNT = 6,
    };
    // Where the image sits when there is a caption (without one it is centred).
    enum ImageAlign
    {
        IMAGE_LEFT = 0,             // left of the caption
        IMAGE_RIGHT = 1,
        IMAGE_TOP = 2,              // above the caption
        IMAGE_BOTTOM = 3,
    };
    // How far image and caption move while the button is down.
    enum PressedStyle
    {
        PRESSED_RIGHT_DOWN = 0,     // (1, 1)
        PRESSED_DOWN = 1,           // (0, 2)
    };
    // As the second icon of SetButtonIcon: a grey copy of the first.
    static const HICON GREY_ICON;
    // The longest web address SetURL takes, in bytes.
    static const int MAX_URL_LENGTH = 259;

    CFlatButton();
    ~CFlatButton() override;

    // Icons from the program's resources at their natural size; a second id
    // of 0 means none.
    DWORD SetButtonIcon(UINT iconId, UINT awayIconId);
    // awayIcon (shown while the pointer is away) may be null or GREY_ICON.
    DWORD SetButtonIcon(HICON icon, HICON awayIcon);
    // Bitmaps drawn instead of icons; their pixels of the transparent colour
    // show the background. A second id of 0 or a null second bitmap means none.
    DWORD SetBitmaps(UINT bitmapId, COLORREF transparent, UINT awayBitmapId = 0, COLORREF awayTransparent = 0);
    DWORD SetBitmaps(HBITMAP bitmap, COLORREF transparent, HBITMAP awayBitmap = nullptr,
                     COLORREF awayTransparent = 0);

    DWORD SetStateColor(BYTE index, COLORREF colour, BOOL repaint = TRUE);
    DWORD ShiftStateColor(BYTE index, short offset, BOOL repaint = TRUE);
    DWORD ResetColors(BOOL repaint = TRUE);
    COLORREF GetStateColor(int index) const { return m_colours[index]; }

    // FALSE: the classic look, a 3D border and a focus rectangle.
    DWORD SetFlat(BOOL flat, BOOL repaint = TRUE);
    // Whether PaintBorder is called while the flat button is hovered or pressed.
    DWORD DrawBorder(BOOL enable, BOOL repaint = TRUE);
    // FALSE: hover is shown only while a window of the program is active.
    DWORD SetAlwaysTrack(BOOL always);
    // TRUE: the background is the parent's, copied from under the button at
    // its next drawing (the parent first repaints there, unless repaint is
    // FALSE); call it again when the parent's background changes.
    DWORD DrawTransparent(BOOL transparent, BOOL repaint = TRUE);
    DWORD SetAlign(BYTE align, BOOL repaint = TRUE);
    DWORD SetPressedStyle(BYTE style, BOOL repaint = TRUE);

    // The cursor over the button, from the program's resources; 0: the default.
    DWORD SetBtnCursor(UINT cursorId);
    HCURSOR GetBtnCursor() const { return m_cursor; }
    // A click shows the first popup of the menu resource under the button and
    // posts the chosen command as WM_COMMAND to owner (null: the parent); 0: no menu.
    DWORD SetPopupMenu(UINT menuId, HWND owner);
    // A click opens the address in the browser when it is http:// or https://;
    // null or empty: none.
    DWORD SetURL(LPCSTR url);
    // "sound" resources played when the pointer comes over the button and on
    // a click; 0: none.
    DWORD SetSounds(UINT hoverSoundId, UINT clickSoundId);

    void SetTipText(LPCSTR text, BOOL activate = TRUE);
    BOOL IsHovering() const { return m_hovering; }
    CToolTipCtrl* GetToolTip() { return m_toolTip.m_hWnd ? &m_toolTip : nullptr; }

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

    virtual DWORD PaintBackground(CDC* dc, const CRect& rect);
    virtual DWORD PaintBorder(CDC* dc, const CRect& rect);
    virtual void PaintImage(CDC* dc, BOOL hasCaption, const CRect& itemRect, CRect& captionRect, BOOL pressed,
                            BOOL disabled);
    virtual void PaintBitmap(CDC* dc, BOOL hasCaption, const CRect& itemRect, CRect& captionRect, BOOL pressed,
                             BOOL disabled);
    virtual void PaintCaption(CDC* dc, LPCSTR caption, const CRect& itemRect, CRect& captionRect, BOOL pressed,
                              BOOL disabled);

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    BOOL OnClicked();

    DECLARE_MESSAGE_MAP()

private:
    struct IconSlot
    {
        HICON icon;
        DWORD width;
        DWORD height;
    };
    struct BitmapSlot
    {
        CBitmap image;              // its transparent pixels made black
        CBitmap mask;               // white where transparent
        DWORD width = 0;
        DWORD height = 0;
    };

    void OnMouseMove(WPARAM wParam, LPARAM lParam);
    void CancelHover();
    void OnKillFocus(HWND newFocus);
    void OnEnable(BOOL enable);
    void HandOffFocus();
    LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetStyle(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetCheck(WPARAM check);
    void TrackButtonMenu();
    void EnsureToolTip();

    void ReleaseImages();
    static BOOL ReadIconSize(HICON icon, IconSlot& slot);
    static BOOL ReadBitmap(HBITMAP bitmap, COLORREF transparent, BitmapSlot& slot);
    static HICON MakeGreyIcon(HICON icon);
    void ReleaseCursor();
    void RepaintIf(BOOL repaint);

    BOOL IsAway(BOOL pressed) const { return !m_hovering && !pressed; }
    CRect PlaceImage(BOOL hasCaption, const CRect& itemRect, CRect& captionRect, int width, int height,
                     BOOL pressed) const;
    void PaintFrame(CDC* dc, CRect& rect, BOOL pressed);
    BOOL PaintParentBackground(CDC* dc, const CRect& rect);
    void CopyParentBackground(int width, int height);

    BOOL m_flat;
    BOOL m_drawBorder;
    BOOL m_trackWhenInactive;
    BOOL m_hovering;
    BOOL m_pressed;
    BOOL m_focused;
    BOOL m_disabled;
    BOOL m_defaultButton;
    BOOL m_checkBox;
    BOOL m_checked;
    BOOL m_transparent;
    BOOL m_menuShown;
    BOOL m_focusTakenByDisabling;
    UINT m_buttonType;
    COLORREF m_colours[COLOUR_COUNT];
    CPoint m_pressedOffset;
    BYTE m_imageAlign;
    CPoint m_imageOrigin;
    IconSlot m_icons[2];
    BitmapSlot m_bitmaps[2];
    CBitmap m_background;           // the parent's pixels under the button
    HCURSOR m_cursor;
    CMenu m_menu;
    HWND m_menuOwner;
    CString m_url;
    UINT m_hoverSound;
    UINT m_clickSound;
    CToolTipCtrl m_toolTip;
};
