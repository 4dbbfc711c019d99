/*
 * Builds menus whose items carry text and a picture in an IconMenuItem record, handed to Windows
 * as the item data of an owner-drawn item. LoadMenu reads a template, BuildMenu makes a CIconMenu
 * for each popup in it, and appending and inserting both end in AddItemRecord. m_arrItems must
 * stay in the order of the Windows menu, because one position indexes both. m_arrPopups lists the
 * popups that this menu deletes. Calls that name a command search the popups too, then act by
 * position in the menu that holds the item.
 */
#include "IconMenu.h"

#include <cstddef>
#include <string>
#include <vector>

IMPLEMENT_DYNAMIC(CIconMenu, CMenu)

namespace
{
// The toolbar resource type of the resource compiler.
const LPCSTR RT_TOOLBAR_TYPE = MAKEINTRESOURCEA(241);
const WORD MENU_TEMPLATE_END = 0x80;   // last item of its level (MF_END)

// 0: Windows 95 family before 4.0, 1: Windows 95 family, 2: NT before 4.0,
// 3: NT 4.0 and later. Types 1 and 3 have the new shell's look.
int ComputeShellType()
{
    // The top bit of GetVersion is set on the Windows 95 family, and the low byte is the major
    // version: Windows 98 (4.10) gives 1, Windows NT 5.1 gives 3.
    DWORD version = ::GetVersion();
    if (version & 0x80000000)
        return LOBYTE(LOWORD(version)) >= 4 ? 1 : 0;
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!::GetVersionExA(&info))
        return 2;
    return info.dwMajorVersion >= 4 ? 3 : 2;
}
// Worked out once, when the module's statics are initialised; IsNewShell only reads it.
const int g_nShellType = ComputeShellType();

std::wstring Widen(LPCSTR text)
{
    if (!text || !*text)
        return std::wstring();
    // With a length of -1 the count includes the terminator: "ab" gives 3, so the buffer takes
    // three units and is then cut to two. A result of 1 or less means no text or a failed
    // conversion.
    int length = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 1)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

std::string Narrow(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    // The length is passed explicitly, so no terminator is counted and the result needs no
    // trimming, unlike in Widen. A failed conversion gives an empty string.
    int length = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
    std::string narrow(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &narrow[0], length, nullptr,
                              nullptr);
    return narrow;
}

int TextWidth(HDC dc, const std::wstring& text)
{
    // Starts at zero, so a failed measurement counts as no width.
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// Reads a MENU template without ever going past its end.
class CMenuTemplateReader
{
public:
    CMenuTemplateReader(const BYTE* data, DWORD size) : m_pNext(data), m_pEnd(data + size) {}

    bool ReadWord(WORD& value)
    {
        // The remaining length is compared before the pointer moves, so the pointer never passes
        // m_pEnd. On failure both value and position stay as they were.
        if (m_pEnd - m_pNext < 2)
            return false;
        // Joined byte by byte, low byte first, so the data needs no alignment: 0x34, 0x12 gives
        // 0x1234.
        value = static_cast<WORD>(m_pNext[0] | m_pNext[1] << 8);
        m_pNext += 2;
        return true;
    }
    bool Skip(DWORD bytes)
    {
        if (static_cast<DWORD>(m_pEnd - m_pNext) < bytes)
            return false;
        m_pNext += bytes;
        return true;
    }
    // Reads up to and including a zero word. False means the data ended before the terminator;
    // text then holds the part read so far.
    bool ReadText(std::wstring& text)
    {
        text.clear();
        for (WORD unit = 0; ReadWord(unit);)
        {
            if (!unit)
                return true;
            text += static_cast<wchar_t>(unit);
        }
        return false;
    }

private:
    const BYTE* m_pNext;
    const BYTE* m_pEnd;
};

// Returns null with size 0 when any step fails, so a reader built on the result simply finds
// nothing. The memory belongs to the module and is not freed by the caller.
const BYTE* LockNamedResource(HINSTANCE module, LPCSTR name, LPCSTR type, DWORD& size)
{
    HRSRC resource = ::FindResourceA(module, name, type);
    HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    const BYTE* data = loaded ? static_cast<const BYTE*>(::LockResource(loaded)) : nullptr;
    size = data ? ::SizeofResource(module, resource) : 0;
    return data;
}

// The image of the command among the toolbar's buttons (separators have
// none), 0 when the command is not on it.
int ToolbarImageIndex(HINSTANCE module, LPCSTR name, UINT_PTR id)
{
    DWORD size = 0;
    const BYTE* data = LockNamedResource(module, name, RT_TOOLBAR_TYPE, size);
    CMenuTemplateReader reader(data, size);
    // A toolbar resource starts with these four words, followed by one command id per button.
    // Width and height are read only to get to the count.
    WORD version = 0, width = 0, height = 0, count = 0;
    if (!data || !reader.ReadWord(version) || !reader.ReadWord(width) || !reader.ReadWord(height) ||
        !reader.ReadWord(count))
        return 0;
    int image = 0;
    for (WORD button = 0, i = 0; i < count && reader.ReadWord(button); ++i)
    {
        // Separators are stored as id 0 and have no picture in the bitmap. For the ids 101, 0, 102
        // the command 102 therefore has image 1, not 2.
        if (!button)
            continue;
        if (button == id)
            return image;
        ++image;
    }
    return 0;
}

// A 16-colour bitmap gets the system colours for its black, greys and white.
BOOL LoadButtonBitmap(HINSTANCE module, int id, CBitmap& bitmap)
{
    LPCSTR name = MAKEINTRESOURCEA(id);
    DWORD size = 0;
    const BYTE* data = LockNamedResource(module, name, reinterpret_cast<LPCSTR>(RT_BITMAP), size);
    // The header is read below, so the resource must be at least that long.
    if (!data || size < sizeof(BITMAPINFOHEADER))
        return FALSE;
    const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(data);
    if (header->biBitCount == 4)
        return bitmap.Attach(::CreateMappedBitmap(module, id, 0, nullptr, 0));
    return bitmap.Attach(::LoadBitmapA(module, name));
}
}

CIconMenu::~CIconMenu()
{
    // Must be this class's DestroyMenu: the base destructor knows only the menu handle, not the
    // records and popup objects.
    DestroyMenu();
}

BOOL CIconMenu::IsNewShell()
{
    return g_nShellType == 1 || g_nShellType == 3;
}

BOOL CIconMenu::CreateMenuFont(CFont& font, BOOL bold)
{
    // The structure as every version knows it.
    NONCLIENTMETRICSA metrics = {};
    // The size stops after lfMessageFont and leaves out the padded border field added later,
    // because Windows versions that don't know that field refuse the larger size.
    metrics.cbSize = offsetof(NONCLIENTMETRICSA, lfMessageFont) + sizeof(metrics.lfMessageFont);
    ::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
    if (bold)
        metrics.lfMenuFont.lfWeight = FW_BOLD;
    return font.CreateFontIndirect(&metrics.lfMenuFont);
}

CIconMenu* CIconMenu::GetSubMenu(int nPos) const
{
    CMenu* popup = CMenu::GetSubMenu(nPos);
    // For a handle without a CIconMenu object MFC hands out a temporary CMenu, so the class is
    // checked before the cast.
    return popup && popup->IsKindOf(RUNTIME_CLASS(CIconMenu)) ? static_cast<CIconMenu*>(popup) : nullptr;
}

CIconMenu* CIconMenu::PopupOf(const IconMenuItem* record) const
{
    // For a popup m_nID holds the menu handle, for other items the command id. The flag must be
    // tested before the value is used as a handle.
    if (!(record->m_nFlags & MF_POPUP))
        return nullptr;
    CMenu* popup = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(record->m_nID));
    return popup && popup->IsKindOf(RUNTIME_CLASS(CIconMenu)) ? static_cast<CIconMenu*>(popup) : nullptr;
}

BOOL CIconMenu::LoadMenu(UINT nIDResource)
{
    return LoadMenu(MAKEINTRESOURCEA(LOWORD(nIDResource)));
}

BOOL CIconMenu::LoadMenu(LPCSTR lpszResourceName)
{
    LPCSTR type = reinterpret_cast<LPCSTR>(RT_MENU);
    HINSTANCE module = AfxFindResourceHandle(lpszResourceName, type);
    DWORD size = 0;
    const BYTE* data = LockNamedResource(module, lpszResourceName, type, size);
    if (!data)
        return FALSE;
    HMENU menu = ::CreateMenu();
    if (!Attach(menu))
    {
        // A menu that could not be attached has no owner yet and is destroyed by hand.
        if (menu)
            ::DestroyMenu(menu);
        return FALSE;
    }
    if (!BuildMenu(data, size))
    {
        // Also frees the popups and records that were added before the template turned out to be
        // unusable.
        DestroyMenu();
        return FALSE;
    }
    MakeTopLevelStrings();
    return TRUE;
}

// Fills this menu from a template, using a stack of open menus instead of recursion. Each popup is
// appended to its parent first and filled afterwards, so its items go to the menu on top of the
// stack. FALSE leaves a partly built menu for LoadMenu to destroy.
BOOL CIconMenu::BuildMenu(const BYTE* data, DWORD size)
{
    CMenuTemplateReader reader(data, size);
    WORD version = 0, headerSize = 0;
    if (!reader.ReadWord(version) || !reader.ReadWord(headerSize) || !reader.Skip(headerSize))
        return FALSE;
    // The menus being filled, and whether each level ends after its open popup.
    std::vector<CIconMenu*> menus(1, this);
    std::vector<bool> levelEnds(1, false);
    while (!menus.empty())
    {
        WORD flags = 0, id = 0;
        std::wstring text;
        // A popup entry has no id word in the template; reading one would take the first character
        // of its text.
        if (!reader.ReadWord(flags) || (!(flags & MF_POPUP) && !reader.ReadWord(id)) || !reader.ReadText(text))
            return FALSE;
        // The end mark is a template matter only: in AppendMenu's flags the same bit means a
        // highlighted item.
        UINT itemFlags = flags & ~MENU_TEMPLATE_END;
        CIconMenu* current = menus.back();
        if (flags & MF_POPUP)
        {
            // The parent's level can't be closed yet, since the popup's items come next in the
            // data. The mark is kept and acted on once the popup is complete.
            if (flags & MENU_TEMPLATE_END)
                levelEnds.back() = true;
            CIconMenu* popup = new CIconMenu;
            if (!popup->CreatePopupMenu() ||
                !current->AppendIconItemW(text.c_str(), itemFlags, reinterpret_cast<UINT_PTR>(popup->m_hMenu), -1))
            {
                // A failed append has not listed the popup in m_arrPopups, so nobody else would
                // delete it.
                delete popup;
                return FALSE;
            }
            menus.push_back(popup);
            levelEnds.push_back(false);
            continue;
        }
        if (!current->AppendIconItemW(text.c_str(), itemFlags, id, -1))
            return FALSE;
        if (flags & MENU_TEMPLATE_END)
            levelEnds.back() = true;
        // One last item can close several levels. With a single popup that is the last entry of
        // the bar, its last item closes the popup, then the bar marked earlier, and the empty
        // stack ends the reading.
        while (!menus.empty() && levelEnds.back())
        {
            menus.back()->AlignShortcuts();
            menus.pop_back();
            levelEnds.pop_back();
        }
    }
    return TRUE;
}

// Turns this menu's own items from owner-drawn into plain strings, while popups deeper down stay
// owner-drawn. The records remain, with their flags changed to match.
void CIconMenu::MakeTopLevelStrings()
{
    for (int i = 0; i < m_arrItems.GetSize(); ++i)
    {
        IconMenuItem* record = m_arrItems[i];
        UINT flags = (record->m_nFlags & MF_POPUP) ? MF_BYPOSITION | MF_POPUP : MF_BYPOSITION;
        ModifyMenu(static_cast<UINT>(i), flags, record->m_nID, Narrow(record->m_strText).c_str());
        record->m_nFlags = flags;
    }
}

// Pads the labels before the tab with spaces so that the shortcuts of one menu start at about the
// same place. It runs once the level is complete, because the widest label has to be known first.
void CIconMenu::AlignShortcuts()
{
    CFont font;
    CreateMenuFont(font, FALSE);
    CClientDC dc(AfxGetMainWnd());
    CFont* oldFont = dc.SelectObject(&font);
    int widest = 0;
    for (int i = 0; i < m_arrItems.GetSize(); ++i)
    {
        const std::wstring& text = m_arrItems[i]->m_strText;
        // The added space keeps a gap after the widest label. At 7 pixels a character "Save As"
        // sets widest to 56, and "Open", 28 wide, gets four spaces. A label without a tab counts
        // for the width but is not padded.
        int width = TextWidth(dc, text.substr(0, text.find(L'\t')) + L' ');
        if (width > widest)
            widest = width;
    }
    for (int i = 0; i < m_arrItems.GetSize(); ++i)
    {
        std::wstring& text = m_arrItems[i]->m_strText;
        size_t tab = text.find(L'\t');
        if (tab == std::wstring::npos)
            continue;
        std::wstring label = text.substr(0, tab);
        for (int width = TextWidth(dc, label); width < widest;)
        {
            label += L' ';
            int wider = TextWidth(dc, label);
            if (wider <= width)
                break;      // a font whose space has no width
            width = wider;
        }
        text = label + text.substr(tab);
    }
    if (oldFont)
        dc.SelectObject(oldFont);
}

BOOL CIconMenu::DestroyMenu()
{
    // Popup objects go before the menu itself: Windows destroys submenus along with their parent,
    // which would leave those objects with dead handles. Each deleted popup frees its own tree in
    // the same way. A second call finds empty arrays.
    for (int i = m_arrPopups.GetSize() - 1; i >= 0; --i)
    {
        CMenu* popup = CMenu::FromHandlePermanent(m_arrPopups[i]);
        if (popup && popup->IsKindOf(RUNTIME_CLASS(CIconMenu)))
            delete popup;
    }
    m_arrPopups.RemoveAll();
    for (int i = 0; i < m_arrItems.GetSize(); ++i)
        delete m_arrItems[i];
    m_arrItems.RemoveAll();
    return CMenu::DestroyMenu();
}

BOOL CIconMenu::AppendIconItem(LPCSTR lpszText, UINT nFlags, UINT_PTR nID, int nImageSource)
{
    return AppendIconItemW(Widen(lpszText).c_str(), nFlags, nID, nImageSource);
}

BOOL CIconMenu::AppendIconItemW(LPCWSTR lpszText, UINT nFlags, UINT_PTR nID, int nImageSource)
{
    // An id of 0 means a separator and drops the other flags. A popup is not affected, as its id
    // is a menu handle.
    if (nID == 0)
        nFlags = (nFlags & MF_BYPOSITION) | MF_SEPARATOR | MF_OWNERDRAW;
    else
        nFlags |= MF_OWNERDRAW;
    return AddItemRecord(-1, lpszText, nFlags, nID, nImageSource);
}

BOOL CIconMenu::InsertIconItem(UINT nPosition, UINT nFlags, UINT_PTR nID, LPCSTR lpszText, int nImageSource)
{
    return InsertIconItemW(nPosition, nFlags, nID, Widen(lpszText).c_str(), nImageSource);
}

BOOL CIconMenu::InsertIconItemW(UINT nPosition, UINT nFlags, UINT_PTR nID, LPCWSTR lpszText, int nImageSource)
{
    if (!(nFlags & MF_BYPOSITION))
    {
        CIconMenu* holder = nullptr;
        int position = 0;
        // The command may sit in a popup, so the insertion is repeated on the menu that holds it,
        // by position. The new item goes before the one found.
        if (!FindCommand(nPosition, holder, position))
            return FALSE;
        return holder->InsertIconItemW(static_cast<UINT>(position), nFlags | MF_BYPOSITION, nID, lpszText,
                                       nImageSource);
    }
    if (nID == 0)
        nFlags = MF_BYPOSITION | MF_SEPARATOR | MF_OWNERDRAW;
    else
        nFlags |= MF_OWNERDRAW;
    int count = m_arrItems.GetSize();
    // A position past the end appends: with 3 items, 7 becomes 3. Without the limit the array
    // index and the menu position would differ.
    int index = nPosition >= static_cast<UINT>(count) ? count : static_cast<int>(nPosition);
    return AddItemRecord(index, lpszText, nFlags, nID, nImageSource);
}

// index -1 appends; the record goes to the same index as the item.
BOOL CIconMenu::AddItemRecord(int index, LPCWSTR text, UINT flags, UINT_PTR id, int imageSource)
{
    IconMenuItem* record = new IconMenuItem;
    record->m_strText = text ? text : L"";
    record->m_nFlags = flags;
    record->m_nID = id;
    // A negative source means an item without a toolbar picture, as for all items read from a
    // template.
    if (imageSource >= 0)
    {
        record->m_nImageSource = imageSource;
        LoadToolbarPicture(*record);
    }
    // The record's address is the item data, so the record must live as long as the item does.
    LPCSTR data = reinterpret_cast<LPCSTR>(record);
    BOOL added = index < 0 ? AppendMenu(flags, id, data)
                           : InsertMenu(static_cast<UINT>(index), flags | MF_BYPOSITION, id, data);
    if (!added)
    {
        // Windows did not take the item, so the record is still ours and in no array.
        delete record;
        return FALSE;
    }
    if (index < 0)
        index = m_arrItems.GetSize();
    m_arrItems.InsertAt(index, record);
    if (flags & MF_POPUP)
    {
        HMENU popup = reinterpret_cast<HMENU>(id);
        // This array holds popups only, so the item's index is limited to its size: item 5 with
        // two popups listed goes in at 2. Later uses go by handle or walk the whole array, so its
        // order need not match the items.
        m_arrPopups.InsertAt(index < m_arrPopups.GetSize() ? index : m_arrPopups.GetSize(), popup);
    }
    return TRUE;
}

void CIconMenu::LoadToolbarPicture(IconMenuItem& record)
{
    LPCSTR name = MAKEINTRESOURCEA(record.m_nImageSource);
    HINSTANCE module = AfxFindResourceHandle(name, RT_TOOLBAR_TYPE);
    // The button's place in the toolbar resource is also its image in the bitmap of the same id,
    // since Add cuts the bitmap into images of m_nImageWidth.
    record.m_nImageIndex = ToolbarImageIndex(module, name, record.m_nID);
    CBitmap bitmap;
    CImageList* list = new CImageList;
    if (LoadButtonBitmap(module, record.m_nImageSource, bitmap) &&
        list->Create(m_nImageWidth, m_nImageHeight, ILC_COLORDDB | ILC_MASK, 1, 1) &&
        list->Add(&bitmap, ::GetSysColor(COLOR_BTNFACE)) != -1)
    {
        record.m_pImageList = list;
        return;
    }
    delete list;
    // Both fields go back to -1, which marks an item without a picture. The item itself is still
    // added.
    record.m_nImageSource = -1;
    record.m_nImageIndex = -1;
}

// Searches depth first and stops at the first match; holder and position are set only when it
// returns TRUE. A popup's m_nID is never compared with id, because it is a handle that could equal
// a command by chance.
BOOL CIconMenu::FindCommand(UINT_PTR id, CIconMenu*& holder, int& position)
{
    for (int i = 0; i < m_arrItems.GetSize(); ++i)
    {
        const IconMenuItem* record = m_arrItems[i];
        if (record->m_nFlags & MF_POPUP)
        {
            CIconMenu* popup = PopupOf(record);
            if (popup && popup->FindCommand(id, holder, position))
                return TRUE;
        }
        else if (record->m_nID == id)
        {
            holder = this;
            position = i;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CIconMenu::SetItemText(UINT nItem, LPCSTR lpszText, UINT nFlags)
{
    std::wstring text = Widen(lpszText);
    return SetItemTextW(nItem, lpszText ? text.c_str() : nullptr, nFlags);
}

BOOL CIconMenu::SetItemTextW(UINT nItem, LPCWSTR lpszText, UINT nFlags)
{
    if (nFlags & MF_BYPOSITION)
    {
        if (nItem >= static_cast<UINT>(m_arrItems.GetSize()))
            return FALSE;
        // The new text goes into the record, from which MeasureItem takes the width. Null counts
        // as empty text.
        m_arrItems[static_cast<int>(nItem)]->m_strText = lpszText ? lpszText : L"";
        return TRUE;
    }
    CIconMenu* holder = nullptr;
    int position = 0;
    if (!FindCommand(nItem, holder, position))
        return FALSE;
    return holder->SetItemTextW(static_cast<UINT>(position), lpszText, MF_BYPOSITION);
}

BOOL CIconMenu::SetItemIcon(LPCSTR lpszText, UINT nID, CImageList* pImageList, int nImage)
{
    std::wstring text = Widen(lpszText);
    // Null must stay null here: it means the item keeps its text, while an empty string would
    // erase it.
    return SetItemIconW(lpszText ? text.c_str() : nullptr, nID, pImageList, nImage);
}

BOOL CIconMenu::SetItemIconW(LPCWSTR lpszText, UINT nID, CImageList* pImageList, int nImage)
{
    BOOL found = FALSE;
    SetIconOfCommand(lpszText, nID, pImageList, nImage, found);
    return found;
}

// Unlike FindCommand it does not stop at the first match, but changes each item of the command in
// this menu and its CIconMenu popups. found is only ever set to TRUE, so the caller has to clear
// it first.
void CIconMenu::SetIconOfCommand(LPCWSTR text, UINT id, CImageList* list, int image, BOOL& found)
{
    for (int i = 0; i < m_arrItems.GetSize(); ++i)
    {
        IconMenuItem* record = m_arrItems[i];
        if (CIconMenu* popup = PopupOf(record))
        {
            popup->SetIconOfCommand(text, id, list, image, found);
            continue;
        }
        // A popup that is no CIconMenu gets past the branch above and is skipped here, since its
        // m_nID is a handle.
        if ((record->m_nFlags & MF_POPUP) || record->m_nID != id)
            continue;
        if (text)
            record->m_strText = text;
        CopyPicture(*record, list, image);
        // An item that MakeTopLevelStrings made a plain string becomes owner-drawn again, as its
        // picture needs. The position flag belongs to the call, not to the record.
        record->m_nFlags = (record->m_nFlags & ~MF_BYPOSITION) | MF_OWNERDRAW;
        // Each item keeps its own record as item data, also when several
        // menus of the tree hold the command.
        ModifyMenu(static_cast<UINT>(i), record->m_nFlags | MF_BYPOSITION, record->m_nID,
                   reinterpret_cast<LPCSTR>(record));
        found = TRUE;
    }
}

// The record's picture becomes a copy of image of list, in a list of its
// own with the source's image size; no list removes the picture.
void CIconMenu::CopyPicture(IconMenuItem& record, CImageList* list, int image)
{
    // The old picture goes first, so a source that yields no image also leaves the record without
    // one.
    delete record.m_pImageList;
    record.m_pImageList = nullptr;
    record.m_nImageIndex = -1;
    record.m_nImageSource = -1;
    int width = 0, height = 0;
    if (!list || !list->m_hImageList || !::ImageList_GetIconSize(list->m_hImageList, &width, &height))
        return;
    // The icon carries the image together with its mask. It belongs to this method, and the new
    // list takes a copy, so it is destroyed on both outcomes below.
    HICON icon = list->ExtractIcon(image);
    if (!icon)
        return;
    CImageList* copy = new CImageList;
    // The copy is the only image of a new list, so its index has to be 0.
    if (copy->Create(width, height, ILC_COLORDDB | ILC_MASK, 1, 1) && copy->Add(icon) == 0)
    {
        record.m_pImageList = copy;
        record.m_nImageIndex = 0;
        record.m_nImageSource = 0;
    }
    else
    {
        delete copy;
    }
    ::DestroyIcon(icon);
}

BOOL CIconMenu::RemoveItem(UINT nItem, UINT nFlags)
{
    if (!(nFlags & MF_BYPOSITION))
    {
        CIconMenu* holder = nullptr;
        int position = 0;
        if (FindCommand(nItem, holder, position))
            return holder->RemoveItem(static_cast<UINT>(position), MF_BYPOSITION);
        // No record has this command, so only Windows is asked to remove it.
        return RemoveMenu(nItem, nFlags);
    }
    if (nItem < static_cast<UINT>(m_arrItems.GetSize()))
    {
        // The record at the item's own index: another item of the same
        // command keeps its record.
        int index = static_cast<int>(nItem);
        IconMenuItem* record = m_arrItems[index];
        // Must come before the record is deleted, because the popup's handle is read from it.
        if (record->m_nFlags & MF_POPUP)
            RemovePopupOf(record);
        m_arrItems.RemoveAt(index);
        delete record;
    }
    // RemoveMenu takes the item out without destroying a submenu, so a popup is dealt with
    // separately above. A position beyond the records goes straight to this call.
    return RemoveMenu(nItem, nFlags);
}

// Empties the popup behind the record and deletes it if this menu lists it as its own. The handle
// leaves m_arrPopups first, so DestroyMenu will not look it up again.
void CIconMenu::RemovePopupOf(const IconMenuItem* record)
{
    HMENU handle = reinterpret_cast<HMENU>(record->m_nID);
    bool owned = false;
    for (int i = 0; i < m_arrPopups.GetSize(); ++i)
    {
        if (m_arrPopups[i] == handle)
        {
            m_arrPopups.RemoveAt(i);
            owned = true;
            break;
        }
    }
    CIconMenu* popup = PopupOf(record);
    if (!popup)
        return;
    // Runs from the last item down, so removing one does not shift those still to come. Nested
    // popups are emptied the same way through RemoveItem.
    for (int i = popup->m_arrItems.GetSize() - 1; i >= 0; --i)
        popup->RemoveItem(static_cast<UINT>(i), MF_BYPOSITION);
    if (owned)
        delete popup;
}

void CIconMenu::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    const IconMenuItem* record = reinterpret_cast<const IconMenuItem*>(lpMeasureItemStruct->itemData);
    // A separator takes half the height of a menu line and asks for no width of its own.
    if (record && (record->m_nFlags & MF_SEPARATOR))
    {
        lpMeasureItemStruct->itemWidth = 0;
        lpMeasureItemStruct->itemHeight = static_cast<UINT>(::GetSystemMetrics(SM_CYMENU) / 2);
        return;
    }
    CFont font;
    CreateMenuFont(font, FALSE);
    CClientDC dc(AfxGetMainWnd());
    // The menu font is selected only with the new shell's look; otherwise the width is measured in
    // the device context's own font. The old font is put back before font is destroyed.
    CFont* oldFont = IsNewShell() ? dc.SelectObject(&font) : nullptr;
    int width = record ? TextWidth(dc, record->m_strText) : 0;
    if (oldFont)
        dc.SelectObject(oldFont);
    int height = ::GetSystemMetrics(SM_CYMENU);
    // Leaves 4 pixels around the picture: an image height of 16 needs at least 20, even when the
    // system's menu line is 19.
    if (height < m_nImageHeight + 4)
        height = m_nImageHeight + 4;
    // Room for two image widths and one pixel is added to the text: text of 60 with images 16 wide
    // gives 93.
    lpMeasureItemStruct->itemWidth = static_cast<UINT>(width + 2 * m_nImageWidth + 1);
    lpMeasureItemStruct->itemHeight = static_cast<UINT>(height);
}

COLORREF CIconMenu::BlendTowardWhite(COLORREF colour, double factor)
{
    // Outside the range above 0 up to 1 the colour comes back unchanged. Within it no channel can
    // pass 255.
    if (factor <= 0 || factor > 1)
        return colour;
    // The small bias keeps products that are whole numbers from truncating
    // one below.
    auto blend = [factor](BYTE c) { return static_cast<BYTE>(c + static_cast<int>((255 - c) * factor + 1e-9)); };
    // Each channel moves by the given share of its distance to 255: at 0.5 a channel of 55 gains
    // 100 and becomes 155, while 255 stays. At 1 the result is white.
    return RGB(blend(GetRValue(colour)), blend(GetGValue(colour)), blend(GetBValue(colour)));
}
