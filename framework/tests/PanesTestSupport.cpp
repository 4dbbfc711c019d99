/*
 * Builds the windows and data the pane tests run on and records what the panes are asked to do.
 * CTestFrame::Make creates a frame and its panes, whose test classes note chat messages, size
 * results and context menus. The menu capture spans two methods: OnContextMenuBuilt keeps the menu
 * handle and posts a message, and WindowProc reads the menu when that message arrives and then
 * closes it. The free functions make user records, table bytes, a lobby line and bitmap files, run
 * the message queue and read back drawn pixels.
 */
#include "PanesTestSupport.h"

#include "FrameworkMessages.h"
#include "FrameworkResource.h"
#include "PanesTestResource.h"

#include <cstdio>
#include <cstring>
#include <fstream>

IMPLEMENT_DYNCREATE(CTestChatView, CGameChatView)
IMPLEMENT_DYNCREATE(CTestPlayerView, CGamePlayerView)
IMPLEMENT_DYNCREATE(CTestTableView, CGameTableView)
IMPLEMENT_DYNCREATE(CTestFormView, CGameFormView)

BEGIN_MESSAGE_MAP(CTestFormView, CGameFormView)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CTestChatView::CTestChatView() : CGameChatView(IDD_TEST_CHAT_FORM, IDC_TEST_CHAT_OUTPUT) {}

LRESULT CTestChatView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The text is copied before the base class handles the message, so the record does not depend
    // on what the handler does with the pointer. A message with a null wParam is not recorded but
    // still passed on.
    if (message == WM_CHAT_APPEND && wParam)
        m_appended.push_back(reinterpret_cast<LPCSTR>(wParam));
    if (message == WM_CHAT_LINK && wParam)
        m_links.push_back(reinterpret_cast<LPCSTR>(wParam));
    return CGameChatView::WindowProc(message, wParam, lParam);
}

CTestPlayerView::CTestPlayerView() : CGamePlayerView(IDD_TEST_PLAYER_FORM) {}

const UINT WM_TEST_READ_MENU = WM_APP + 77;

// The menu is read from inside its own loop: a posted message reaches the
// pane while the popup is open.
void CTestPlayerView::OnContextMenuBuilt(CIconMenu* menu, int)
{
    // Only the handle is kept, not the menu object, so it is good for reading just as long as the
    // popup exists.
    m_hShownMenu = menu->m_hMenu;
    // A sent message would be handled before this method returned, and its EndMenu would come too
    // early to close the popup.
    PostMessage(WM_TEST_READ_MENU);
}

LRESULT CTestPlayerView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_TEST_READ_MENU)
        return CGamePlayerView::WindowProc(message, wParam, lParam);
    // The items and portrait describe the latest menu only, while m_nMenusShown keeps counting
    // across menus.
    m_shownMenu.clear();
    m_shownPortrait = CLR_NONE;
    MENUITEMINFOA first = {};
    first.cbSize = sizeof(first);
    first.fMask = MIIM_DATA;
    // TRUE looks the item up by position. Its item data is read as an IconMenuItem pointer;
    // without data, an image list or an index of at least 0 the portrait stays CLR_NONE.
    if (::GetMenuItemInfoA(m_hShownMenu, 0, TRUE, &first) && first.dwItemData)
    {
        const IconMenuItem* item = reinterpret_cast<const IconMenuItem*>(first.dwItemData);
        if (item->m_pImageList && item->m_nImageIndex >= 0)
            m_shownPortrait = ImageCentre(*item->m_pImageList, item->m_nImageIndex);
    }
    int count = ::GetMenuItemCount(m_hShownMenu);
    for (int i = 0; i < count; ++i)
    {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE;
        ::GetMenuItemInfoA(m_hShownMenu, static_cast<UINT>(i), TRUE, &info);
        MenuItem item = {info.wID, "", info.fState};
        // Text beyond 127 characters is cut to fit, and an item without text is recorded with an
        // empty string.
        char text[128] = {};
        ::GetMenuStringA(m_hShownMenu, static_cast<UINT>(i), text, sizeof(text), MF_BYPOSITION);
        item.text = text;
        m_shownMenu.push_back(item);
    }
    // The count rises after the items are stored, so a test that waits for it finds the list
    // complete. EndMenu then ends the popup's modal loop, which would otherwise wait for user
    // input.
    ++m_nMenusShown;
    ::EndMenu();
    return 0;
}

CTestTableView::CTestTableView() : CGameTableView(IDD_TEST_TABLE_FORM) {}

CTestFormView::CTestFormView() : CGameFormView(IDD_TEST_EMPTY_FORM) {}

void CTestFormView::OnSize(UINT nType, int cx, int cy)
{
    m_sizeResults.push_back(HandleSize(nType, cx, cy));
}

// CreateView makes the pane from its runtime class, so every class passed here needs DYNCREATE
// support. It does not send WM_INITIALUPDATE itself, hence the message sent here.
CWnd* CTestFrame::MakePane(CRuntimeClass* paneClass, UINT id)
{
    CCreateContext context;
    context.m_pNewViewClass = paneClass;
    CWnd* pane = CreateView(&context, id);
    if (pane)
        pane->SendMessage(WM_INITIALUPDATE);
    return pane;
}

// Returns FALSE when the frame or any pane cannot be created. Each static_cast relies on naming
// the same class as the RUNTIME_CLASS beside it, and each pane needs its own id.
BOOL CTestFrame::Make()
{
    if (!Create(nullptr, "panes", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)))
        return FALSE;
    m_pTable = static_cast<CTestTableView*>(MakePane(RUNTIME_CLASS(CTestTableView), AFX_IDW_PANE_FIRST + 1));
    m_pPlayers = static_cast<CTestPlayerView*>(MakePane(RUNTIME_CLASS(CTestPlayerView), AFX_IDW_PANE_FIRST + 2));
    m_pChat = static_cast<CTestChatView*>(MakePane(RUNTIME_CLASS(CTestChatView), AFX_IDW_PANE_FIRST + 3));
    m_pForm = static_cast<CTestFormView*>(MakePane(RUNTIME_CLASS(CTestFormView), AFX_IDW_PANE_FIRST + 4));
    return m_pTable && m_pPlayers && m_pChat && m_pForm;
}

// Numbers are derived from the user id so that tests can predict them: id 1001 gives level text
// "L1", score 10010, silver 100100 and portrait 1001. Names too long for their fields are cut and
// still terminated.
UserRecord MakeUser(int userId, const char* name, const char* nickname, int seat, BOOL spectator)
{
    UserRecord record = {};
    record.userId = userId;
    std::snprintf(record.userName, sizeof(record.userName), "%s", name);
    std::snprintf(record.nickname, sizeof(record.nickname), "%s", nickname);
    std::snprintf(record.levelText, sizeof(record.levelText), "L%d", userId % 100);
    record.score = userId * 10;
    record.silver = userId * 100;
    record.seat = seat;
    record.spectator = spectator;
    record.portrait = userId;
    return record;
}

// The bytes are RoomInfo, TableInfo, the seated records and then the spectators, with nothing in
// between. Two seated and one spectator give counts 2 and 1 and three records; only the counts
// tell where the spectators start.
std::vector<BYTE> MakeTableData(int roomFlags, const std::vector<UserRecord>& seated,
                                const std::vector<UserRecord>& spectators)
{
    RoomInfo room = {};
    room.roomFlags = roomFlags;
    // The names are GBK bytes written as escapes, so they do not depend on the encoding of the
    // source file.
    std::snprintf(room.roomName, sizeof(room.roomName), "%s", "\xC7\xE0\xC4\xEA\xB7\xBF");  // 青年房
    std::snprintf(room.location, sizeof(room.location), "%s", "\xB1\xB1\xBE\xA9");         // 北京
    room.noticePeriod = 600;
    TableInfo table = {};
    table.seatedCount = static_cast<int32_t>(seated.size());
    table.spectatorCount = static_cast<int32_t>(spectators.size());
    std::vector<BYTE> data(sizeof(room) + sizeof(table));
    std::memcpy(data.data(), &room, sizeof(room));
    std::memcpy(data.data() + sizeof(room), &table, sizeof(table));
    for (const auto* list : {&seated, &spectators})
        for (const UserRecord& record : *list)
        {
            const BYTE* bytes = reinterpret_cast<const BYTE*>(&record);
            data.insert(data.end(), bytes, bytes + sizeof(record));
        }
    return data;
}

// User 1001 at seat 2, not a spectator and without a lobby, gives the middle fields
// 3|0|0|1001|4|2|0|0. The window handle is written as a decimal int.
std::string LobbyLine(int userId, int seat, BOOL spectator, HWND lobby)
{
    char line[256];
    std::snprintf(line, sizeof(line), "7|127.0.0.1|3|%d|0|%d|4|%d|%d|0|title|21325",
                  static_cast<int>(reinterpret_cast<INT_PTR>(lobby)), userId, seat, spectator ? 1 : 0);
    return line;
}

// Messages posted by the handlers during the loop are handled too; it returns once the queue is
// empty.
void PumpPending()
{
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
}

// The condition is tested before any message is handled, so one that already holds returns true at
// once.
bool PumpMessagesUntil(bool (*done)(void*), void* context, DWORD timeoutMs)
{
    DWORD start = ::GetTickCount();
    while (!done(context))
    {
        // The unsigned difference stays right when the tick count wraps round to 0.
        if (::GetTickCount() - start > timeoutMs)
            return false;
        PumpPending();
        ::Sleep(1);
    }
    return true;
}

std::string SolidBitmap(int width, int height, COLORREF colour)
{
    // Bitmap rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16.
    int stride = (width * 3 + 3) & ~3;
    std::string bytes;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    bytes.append(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    std::string row(static_cast<size_t>(stride), '\0');
    for (int x = 0; x < width; ++x)
    {
        row[x * 3] = static_cast<char>(GetBValue(colour));
        row[x * 3 + 1] = static_cast<char>(GetGValue(colour));
        row[x * 3 + 2] = static_cast<char>(GetRValue(colour));
    }
    // All rows are equal, so the bottom-up row order of the format does not matter here.
    for (int y = 0; y < height; ++y)
        bytes += row;
    return bytes;
}

int RowImage(CGamePlayerView* view, int row)
{
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    view->GetList().GetItem(&item);
    return item.iImage;
}

COLORREF ImageCentre(CImageList& list, int image)
{
    int cx = 0, cy = 0;
    ImageList_GetIconSize(list, &cx, &cy);
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // The bitmap is made for the screen DC, because one made for a new memory DC would be
    // monochrome.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, cx, cy);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    RECT all = {0, 0, cx, cy};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ImageList_Draw(list, image, dc, 0, 0, ILD_NORMAL);
    COLORREF pixel = ::GetPixel(dc, cx / 2, cy / 2);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return pixel;
}
