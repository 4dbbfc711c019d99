#pragma once
#include <afxwin.h>
#include <afxcmn.h>

// An owner-drawn push button drawn flat: its background follows the mouse
// (hovered or pressed, focused, otherwise), with a centred icon and an
// optional tooltip. The parent still receives BN_CLICKED.
class CFlatButton : public CButton
{
public:
    enum Result
    {
        RESULT_OK = 0,
        RESULT_BAD_ICON = 1,
        RESULT_BAD_INDEX = 3,
        RESULT_BAD_OFFSET = 5,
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

    CFlatButton();
    ~CFlatButton() override;

    DWORD SetButtonIcon(UINT iconId, UINT awayIconId);
    DWORD SetButtonIcon(HICON icon, HICON awayIcon);
    DWORD SetStateColor(BYTE index, COLORREF colour, BOOL repaint = TRUE);
    DWORD ShiftStateColor(BYTE index, short offset, BOOL repaint = TRUE);
    DWORD ResetColors(BOOL repaint = TRUE);
    void SetTipText(LPCSTR text, BOOL activate = TRUE);

    COLORREF GetStateColor(int index) const { return m_colours[index]; }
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
    BOOL OnClicked();

    DECLARE_MESSAGE_MAP()

private:
    struct IconSlot
    {
        HICON icon;
        DWORD width;
        DWORD height;
    };

    void OnMouseMove(WPARAM wParam, LPARAM lParam);
    void CancelHover();
    void OnEnable(BOOL enable);
    LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetStyle(WPARAM wParam, LPARAM lParam);
    void EnsureToolTip();
    void ReleaseIcons();
    static BOOL ReadIconSize(HICON icon, IconSlot& slot);
    void RepaintIf(BOOL repaint);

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
    UINT m_buttonType;
    COLORREF m_colours[COLOUR_COUNT];
    CPoint m_pressedOffset;
    BYTE m_imageAlign;
    CPoint m_imageOrigin;
    IconSlot m_icons[2];
    CToolTipCtrl m_toolTip;
};
