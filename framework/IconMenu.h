#pragma once
#include <afxwin.h>

#include <string>

// One item of a CIconMenu; its address is the item data that comes back in
// WM_MEASUREITEM and WM_DRAWITEM. Owned by the menu whose list holds it.
struct IconMenuItem
{
    IconMenuItem() = default;
    IconMenuItem(const IconMenuItem&) = delete;
    IconMenuItem& operator=(const IconMenuItem&) = delete;
    ~IconMenuItem() { delete m_pImageList; }

    std::wstring m_strText;             // label, then optionally a tab and the shortcut
    int m_nImageIndex = -1;             // in m_pImageList; -1: none
    int m_nImageSource = -1;            // toolbar id of the picture, 0: copied from a list, -1: none
    UINT m_nFlags = 0;                  // the MF_ flags the item was last given
    UINT_PTR m_nID = 0;                 // command id, or the submenu's handle for a popup
    CImageList* m_pImageList = nullptr; // owned
};

// CIconMenu: an owner-drawn popup menu. Every item of its popups is drawn
// here: an optional picture in a left column, a bold default entry, check
// marks and radio dots, grey disabled entries and right-aligned shortcuts,
// in a classic raised look or a flat one. Popups made by LoadMenu are
// CIconMenu objects owned by their parent; GetSubMenu gives them back.
// Narrow texts are in the ANSI code page.
class CIconMenu : public CMenu
{
    DECLARE_DYNAMIC(CIconMenu)

public:
    CIconMenu() = default;
    ~CIconMenu() override;

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

    // Builds this menu and its popups from a MENU resource; the top-level
    // items become plain string items. FALSE (nothing attached) when the
    // resource is missing or malformed, or this object already holds a menu.
    virtual BOOL LoadMenu(UINT nIDResource);
    virtual BOOL LoadMenu(LPCSTR lpszResourceName);
    // Frees the items and the popup objects, then destroys the menu.
    virtual BOOL DestroyMenu();

    // Id 0 appends a separator; with MF_POPUP the id is the popup's handle,
    // whose bound CIconMenu this menu then owns. nImageSource: a toolbar
    // resource whose button picture of the command is shown, -1 for none.
    BOOL AppendIconItem(LPCSTR lpszText, UINT nFlags, UINT_PTR nID, int nImageSource = -1);
    BOOL AppendIconItemW(LPCWSTR lpszText, UINT nFlags, UINT_PTR nID, int nImageSource = -1);
    // With MF_BYPOSITION before position (-1: at the end), otherwise before
    // the command position in this menu or a popup below it (FALSE when none
    // holds it).
    BOOL InsertIconItem(UINT nPosition, UINT nFlags, UINT_PTR nID, LPCSTR lpszText = nullptr, int nImageSource = -1);
    BOOL InsertIconItemW(UINT nPosition, UINT nFlags, UINT_PTR nID, LPCWSTR lpszText, int nImageSource = -1);
    // Every item of the command in the tree gets the text (unless null) and a
    // copy of image nImage of pImageList, or no picture when pImageList is
    // null. FALSE when no item has the command.
    BOOL SetItemIcon(LPCSTR lpszText, UINT nID, CImageList* pImageList, int nImage);
    BOOL SetItemIconW(LPCWSTR lpszText, UINT nID, CImageList* pImageList, int nImage);
    // Changes the text that the next drawing shows: by position, or by
    // command anywhere in the tree. FALSE when there is no such item.
    BOOL SetItemText(UINT nItem, LPCSTR lpszText, UINT nFlags);
    BOOL SetItemTextW(UINT nItem, LPCWSTR lpszText, UINT nFlags);
    // Removes an item with its record (a popup with its items and object);
    // by command anywhere in the tree, else the system's removal here.
    BOOL RemoveItem(UINT nItem, UINT nFlags);
    // The command drawn in bold (0: none).
    void SetBoldItem(UINT nID) { m_nBoldID = nID; }

    // The popup at position when it is a CIconMenu, else null.
    CIconMenu* GetSubMenu(int nPos) const;

    // Each of red, green and blue moved toward 255 by factor (0 < factor <= 1).
    static COLORREF BlendTowardWhite(COLORREF colour, double factor);

protected:
    // The two looks; DrawItem chooses one for the item's device context.
    void DrawClassicItem(const DRAWITEMSTRUCT& item);
    void DrawFlatItem(const DRAWITEMSTRUCT& item);

private:
    struct Layout;

    // Windows 95 family 4.0 or NT 4.0 and later, decided once at start-up.
    static BOOL IsNewShell();
    static BOOL CreateMenuFont(CFont& font, BOOL bold);
    // The face colour F of both looks.
    static COLORREF FaceColour();

    BOOL AddItemRecord(int index, LPCWSTR text, UINT flags, UINT_PTR id, int imageSource);
    void LoadToolbarPicture(IconMenuItem& record);
    void CopyPicture(IconMenuItem& record, CImageList* list, int image);
    BOOL BuildMenu(const BYTE* data, DWORD size);
    void AlignShortcuts();
    void MakeTopLevelStrings();
    // The CIconMenu and position that hold the command, depth first.
    BOOL FindCommand(UINT_PTR id, CIconMenu*& holder, int& position);
    CIconMenu* PopupOf(const IconMenuItem* record) const;
    void SetIconOfCommand(LPCWSTR text, UINT id, CImageList* list, int image, BOOL& found);
    void RemovePopupOf(const IconMenuItem* record);

    Layout MakeLayout(const DRAWITEMSTRUCT& item) const;
    void DrawItemText(CDC* dc, const Layout& layout, const CRect& rect, COLORREF colour);
    void DrawPicture(CDC* dc, const Layout& layout, int x, int y);
    void DrawDisabledPicture(CDC* dc, const Layout& layout, int x, int y, COLORREF background);
    void DrawClassicPicture(CDC* dc, const Layout& layout);
    void DrawFlatContent(CDC* dc, const Layout& layout);
    void DrawFlatPicture(CDC* dc, const Layout& layout, COLORREF selection, COLORREF checkedFill);

    CArray<IconMenuItem*, IconMenuItem*> m_arrItems;   // one per position, owned
    CArray<HMENU, HMENU> m_arrPopups;                   // popups whose objects this menu owns
    int m_nImageWidth = 16;
    int m_nImageHeight = 15;
    UINT m_nBoldID = 0;
    COLORREF m_crDisabledText = RGB(128, 128, 128);
};
