/*
 * Runs the chat pane: a rich text output above an input box and a face button, with a face picker
 * made on first use. Lines for the output, whether local echoes, server messages or notices, are
 * built in the tag language and pass through AppendLocal, which sends WM_CHAT_APPEND to the view
 * itself. Typed text and faces leave through the connection's SendChat and share one send
 * interval, kept in m_bSentBefore and m_dwLastSendTick. The child windows exist only from
 * OnInitialUpdate on, while sizes and messages can come earlier, hence the many tests of window
 * handles.
 */
#include "GameChatView.h"

#include "DrawHelpers.h"
#include "FrameworkMessages.h"
#include "GameApp.h"
#include "GameConnection.h"
#include "GameFrameWnd.h"
#include "TextHelpers.h"

#include <cstdio>
#include <cstring>
#include <string>

IMPLEMENT_DYNAMIC(CGameChatView, CGameFormView)

BEGIN_MESSAGE_MAP(CGameChatView, CGameFormView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_COMMAND(IDOK, OnSendTyped)
    ON_COMMAND(CGameChatView::FACE_BUTTON_ID, OnFaceButton)
    ON_MESSAGE(WM_CHAT_APPEND, OnChatAppend)
    ON_MESSAGE(WM_CHAT_SET_INPUT, OnChatSetInput)
    ON_MESSAGE(WM_CHAT_FACE, OnChatFace)
    ON_MESSAGE(WM_CHAT_LINK, OnChatLink)
    ON_MESSAGE(WM_CHAT_CLEAR, OnChatClear)
    ON_MESSAGE(WM_GAME_REFRESH, OnGameRefresh)
END_MESSAGE_MAP()

namespace
{
// There is no WS_VISIBLE here: the box stays hidden until Layout or OnGameRefresh shows it.
const DWORD INPUT_STYLE = WS_CHILD | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_NOINTEGRALHEIGHT;
// The input box's window spans its drop-down list too: the combo box keeps
// that height for the list and shows only its edit field.
const int INPUT_DROPPED_HEIGHT = 200;
// The caps are in twips, twentieths of a point: 300 holds chat to 15 points, and 3000 lets a
// notice reach 150.
const int NORMAL_SIZE_CAP = 300;
const int NOTICE_SIZE_CAP = 3000;
const char SPECIAL_USER_TAG[] = "<c=255,e=b,s=300>";
const char SEND_FAILED_LINE[] = " <c=255>消息没有发出去，与服务器的连接可能已经断开。<>\r\n";

DWORD SystemTick()
{
    return ::GetTickCount();
}

// One tick source serves all chat views; replacing it changes the send interval's clock for each
// of them.
CGameChatView::TickFn g_tick = SystemTick;

// Copies the bytes because a message field need not be aligned for an int. The caller must have
// checked that four bytes are there.
int ReadInt32(const void* data, int offset)
{
    int32_t value;
    std::memcpy(&value, static_cast<const BYTE*>(data) + offset, sizeof(value));
    return value;
}

// A received text: what its field holds up to the terminator, cut to the
// field less its terminator without splitting a character, without line
// breaks (a sender could otherwise start lines that look like others').
CString ReceivedText(const BYTE* field, int available, int fieldSize)
{
    int size = available < fieldSize ? available : fieldSize;
    // A message that ends before its text field gives zero or a negative size; the text is then
    // empty.
    if (size <= 0)
        return CString();
    std::string raw(reinterpret_cast<const char*>(field), static_cast<size_t>(size));
    // Drops whatever follows the first terminator. A field without one is fine as well, since the
    // string adds its own.
    raw = raw.c_str();
    std::string kept;
    // Testing single bytes cannot damage a double-byte Chinese character, whose second byte is
    // never as low as a line break.
    for (char c : raw)
        if (c != '\r' && c != '\n')
            kept += c;
    std::string cut(static_cast<size_t>(fieldSize), '\0');
    CopyTextCut(&cut[0], kept.c_str(), fieldSize);
    return CString(cut.c_str());
}
}

void CGameChatView::SetTickSource(TickFn source)
{
    g_tick = source ? source : SystemTick;
}

CGameChatView::CGameChatView(UINT nIDTemplate, int outputControlId)
    : CGameFormView(nIDTemplate), m_nOutputId(outputControlId)
{
}

void CGameChatView::DoDataExchange(CDataExchange* pDX)
{
    CGameFormView::DoDataExchange(pDX);
    DDX_Control(pDX, m_nOutputId, m_output);
}

int CGameChatView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CFormView::OnCreate(lpcs) == -1)
        return -1;
    return 0;
}

void CGameChatView::OnInitialUpdate()
{
    // The base's UpdateData call runs DoDataExchange, which attaches m_output; the set-up of the
    // output below depends on it.
    CFormView::OnInitialUpdate();
    // A total size of zero keeps scroll bars away; Layout fits the children to the client area
    // instead.
    SetScrollSizes(MM_TEXT, CSize(0, 0));

    // The font and both controls must exist before the WM_SETFONT messages below.
    CreateChatFont();
    CreateFaceButton();
    CreateInputBox();
    m_facePicker.SetOwner(this);

    if (m_output.m_hWnd)
    {
        m_output.SendMessage(EM_SETREADONLY, TRUE);
        m_output.SetMaxSize(NORMAL_SIZE_CAP);
        m_output.SetChatFont();
        // Links stay off for ordinary chat; ShowNotice turns them on for its own text only.
        m_output.SetLinksAllowed(FALSE);
    }
    m_inputBox.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_chatFont.m_hObject), TRUE);
    m_faceButton.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_chatFont.m_hObject), TRUE);
    m_inputBox.SetFocus();

    CString folder;
    CGameApp* app = GetApp();
    // The lobby's folder already ends in a backslash: "C:\Lobby\" gives
    // "C:\Lobby\Share\Image\face\". The temporary string lives until Format returns.
    folder.Format("%sShare\\Image\\face\\", app ? static_cast<LPCSTR>(app->GetLobbyFolder()) : "");
    SetFaceFolder(folder);
}

void CGameChatView::CreateChatFont()
{
    LOGFONTA font = {};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    // A CFont that still holds a font cannot take another, so the old one goes first and the
    // method can be called again.
    m_chatFont.DeleteObject();
    m_chatFont.CreateFontIndirect(&font);
}

void CGameChatView::CreateInputBox()
{
    if (!m_inputBox.m_hWnd)
        m_inputBox.Create(INPUT_STYLE, CRect(0, 0, 0, INPUT_DROPPED_HEIGHT), this, INPUT_ID);
}

void CGameChatView::CreateFaceButton()
{
    if (!m_faceButton.m_hWnd)
        m_faceButton.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, FACE_BUTTON_ID);
}

void CGameChatView::OnSize(UINT nType, int cx, int cy)
{
    if (!HandleSize(nType, cx, cy))
        return;
    Layout(cx, cy);
}

void CGameChatView::Layout(int cx, int cy)
{
    if (m_output.m_hWnd)
        m_output.MoveWindow(0, 0, cx, cy - INPUT_HEIGHT);
    bool haveInput = m_inputBox.m_hWnd != nullptr;
    if (haveInput)
    {
        // Both controls are hidden while they move and shown again at the end, so they do not
        // appear at places in between.
        m_inputBox.ShowWindow(SW_HIDE);
        m_faceButton.ShowWindow(SW_HIDE);
    }
    int top = cy - INPUT_HEIGHT;
    if (m_bFaceButtonShown)
    {
        if (haveInput)
            m_inputBox.MoveWindow(0, top, cx - FACE_BUTTON_SIZE, INPUT_DROPPED_HEIGHT);
        if (m_faceButton.m_hWnd)
            m_faceButton.MoveWindow(cx - FACE_BUTTON_SIZE, top, FACE_BUTTON_SIZE, FACE_BUTTON_SIZE);
    }
    else
    {
        if (haveInput)
            m_inputBox.MoveWindow(0, top, cx, INPUT_DROPPED_HEIGHT);
        // The button is shrunk to nothing in the corner, so the SW_SHOW below does not bring it
        // back into view.
        if (m_faceButton.m_hWnd)
            m_faceButton.MoveWindow(cx, cy, 0, 0);
    }
    if (haveInput)
    {
        m_inputBox.ShowWindow(SW_SHOW);
        m_faceButton.ShowWindow(SW_SHOW);
    }
}

void CGameChatView::ShowFaceButton(BOOL show)
{
    m_bFaceButtonShown = show;
    CRect client;
    GetClientRect(&client);
    // The pane's own size has not changed, so no WM_SIZE will come to rearrange the controls.
    Layout(client.Width(), client.Height());
}

BOOL CGameChatView::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    TileBitmap(pDC, &client, nullptr, RGB(255, 255, 255));
    return TRUE;
}

BOOL CGameChatView::CanSendNow() const
{
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // is 512 ms. m_bSentBefore lets the first message through whatever the tick is.
    return !m_bSentBefore || g_tick() - m_dwLastSendTick >= SEND_INTERVAL_MS;
}

void CGameChatView::AppendLocal(LPCSTR text)
{
    // SendMessage returns only after the text has been appended, so callers may pass local
    // buffers. Posting would leave the handler with a dead pointer.
    SendMessage(WM_CHAT_APPEND, reinterpret_cast<WPARAM>(text), 0);
}

// Gives the opening tag only; a caller that adds more text closes it with "<>".
CString CGameChatView::ChatTag(int userId)
{
    CGameApp* app = GetApp();
    if (app && app->IsSpecialUser(userId))
        return SPECIAL_USER_TAG;
    CString tag;
    tag.Format("<c=%d>", static_cast<int>(CHAT_COLOR));
    return tag;
}

void CGameChatView::SendTypedText()
{
    if (!m_inputBox.m_hWnd)
        return;
    CString typed;
    m_inputBox.GetWindowText(typed);
    // A cut never splits a double-byte character.
    char text[MAX_LINE_BYTES + 1];
    CopyTextCut(text, typed, sizeof(text));
    // A line entered before the interval is over is not sent, and it stays in the box for another
    // try.
    if (text[0] == '\0' || !CanSendNow())
        return;

    CGameApp* app = GetApp();
    CGameConnection* connection = app ? app->GetConnection() : nullptr;
    // A null app also gives a null connection, so app can be used without a test below. A failed
    // send leaves the typed text in place and does not start the interval.
    if (!connection || !connection->SendChat(text))
    {
        AppendLocal(SEND_FAILED_LINE);
        return;
    }
    CString echo;
    // The echo shows the cut text, which is what was sent, and not all that was typed.
    echo.Format(" 我说: %s%s<>\r\n", static_cast<LPCSTR>(ChatTag(app->GetUserId())), text);
    AppendLocal(echo);
    m_inputBox.SetWindowText("");
    m_inputBox.AddString(text);
    m_dwLastSendTick = g_tick();
    m_bSentBefore = TRUE;
}

void CGameChatView::SendFace(int faceId)
{
    if (!CanSendNow())
        return;
    char text[32];
    // The longest result, with an 11-character negative number, is 17 characters and fits.
    std::snprintf(text, sizeof(text), "<><z=%d>", faceId);
    CGameApp* app = GetApp();
    CGameConnection* connection = app ? app->GetConnection() : nullptr;
    if (!connection || !connection->SendChat(text))
    {
        AppendLocal(SEND_FAILED_LINE);
        return;
    }
    CString echo;
    echo.Format(" 我说：%s\n", text);
    AppendLocal(echo);
    m_dwLastSendTick = g_tick();
    m_bSentBefore = TRUE;
}

void CGameChatView::ShowNotice(LPCSTR text)
{
    // The larger cap and the links hold for this one text. That works because AppendLocal is
    // synchronous: a posted append would run after both had been set back.
    SetMaxFontSize(NOTICE_SIZE_CAP);
    EnableLinks(TRUE);
    AppendLocal(text);
    EnableLinks(FALSE);
    SetMaxFontSize(NORMAL_SIZE_CAP);
}

void CGameChatView::ShowSpectatorJoined(const UserRecord& record)
{
    CGameApp* app = GetApp();
    // Special users come and go without a line in the chat; ShowSpectatorLeft keeps the same rule.
    if (!app || app->IsSpecialUser(record.userId))
        return;
    CString line;
    line.Format(" <c=%d>%s进入旁观 \n", static_cast<int>(SPECTATOR_COLOR),
                static_cast<LPCSTR>(app->GetUserDisplayName(record.userId)));
    AppendLocal(line);
}

void CGameChatView::ShowSpectatorLeft(const UserRecord& record)
{
    CGameApp* app = GetApp();
    if (!app || app->IsSpecialUser(record.userId))
        return;
    CString line;
    line.Format(" <c=%d>%s退出旁观 \n", static_cast<int>(SPECTATOR_COLOR),
                static_cast<LPCSTR>(app->GetUserDisplayName(record.userId)));
    AppendLocal(line);
}

// The sender's tags take effect within the line; the closing "<>" keeps
// them from reaching past it.
void CGameChatView::ShowUserSays(const void* data, int length)
{
    CGameApp* app = GetApp();
    // The id alone is enough to go on; a message without text still gives a line with the
    // speaker's name.
    if (!app || !data || length < static_cast<int>(sizeof(int32_t)))
        return;
    int userId = ReadInt32(data, 0);
    CString text = ReceivedText(static_cast<const BYTE*>(data) + CHAT_TEXT_OFFSET, length - CHAT_TEXT_OFFSET,
                                CHAT_TEXT_SIZE);
    CString line;
    // Received text is passed as an argument and not as the format, so percent signs in it stay
    // plain characters.
    line.Format(" %s说: %s%s<>\n", static_cast<LPCSTR>(app->GetUserDisplayName(userId)),
                static_cast<LPCSTR>(ChatTag(userId)), static_cast<LPCSTR>(text));
    AppendLocal(line);
}

void CGameChatView::ShowCall(const void* data, int length)
{
    CGameApp* app = GetApp();
    // Reaching the end of the callee's id also covers the caller's id at offset 0.
    if (!app || !data || length < CALL_CALLEE_OFFSET + static_cast<int>(sizeof(int32_t)))
        return;
    CString line;
    line.Format(" %s呼叫 <c=%d>%s\n", static_cast<LPCSTR>(app->GetUserDisplayName(ReadInt32(data, 0))),
                static_cast<int>(CALLEE_COLOR),
                static_cast<LPCSTR>(app->GetUserDisplayName(ReadInt32(data, CALL_CALLEE_OFFSET))));
    AppendLocal(line);
}

void CGameChatView::SetMaxFontSize(int twips)
{
    m_output.SetMaxSize(twips);
}

void CGameChatView::SetFaceButtonIcon(UINT iconId)
{
    m_faceButton.SetButtonIcon(iconId, 0);
}

void CGameChatView::SetFaceFolder(LPCSTR folder)
{
    // The picker and the output get the same folder, so both take their faces from one set of
    // files.
    m_facePicker.SetFolder(folder);
    m_output.SetFaceFolder(folder);
}

void CGameChatView::LoadPhrases(LPCSTR path)
{
    // A null path or a file that cannot be opened adds no phrases and shows no message.
    std::FILE* file = path ? std::fopen(path, "r") : nullptr;
    if (!file)
        return;
    // A line longer than the buffer goes in as several entries.
    char line[1024];
    while (std::fgets(line, sizeof(line), file))
    {
        size_t length = std::strlen(line);
        // Removes a stray carriage return as well as the line feed; a last line without a break
        // passes unchanged.
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            line[--length] = '\0';
        TrimSpaces(line);
        // Phrases are lost when the input box does not exist yet, so loading belongs after
        // OnInitialUpdate.
        if (line[0] != '\0' && m_inputBox.m_hWnd)
            m_inputBox.AddString(line);
    }
    std::fclose(file);
}

void CGameChatView::EnableLinks(BOOL enable)
{
    // This setting is passed on even before the output has a window; the window messages below
    // need one.
    m_output.SetLinksAllowed(enable);
    if (!m_output.m_hWnd)
        return;
    // Without ENM_LINK the control sends no EN_LINK and OnNotify never sees a click. The present
    // mask is kept, so other notifications go on.
    m_output.SetEventMask(m_output.GetEventMask() | ENM_LINK);
    m_output.EnableAutoUrl(enable);
}

// Only a link notification of the output is read as one; every other
// notification keeps its own layout.
BOOL CGameChatView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header || static_cast<int>(header->idFrom) != m_nOutputId || header->hwndFrom != m_output.m_hWnd)
        return CGameFormView::OnNotify(wParam, lParam, pResult);
    *pResult = 0;
    if (header->code != EN_LINK)
        return CGameFormView::OnNotify(wParam, lParam, pResult);
    ENLINK* link = reinterpret_cast<ENLINK*>(lParam);
    if (link->msg == WM_LBUTTONDOWN)
    {
        CHARRANGE kept;
        // The link's text can only be read by selecting it, so the user's selection is saved here
        // and put back afterwards.
        m_output.GetSel(kept);
        CHARRANGE range = link->chrg;
        m_output.SetSel(range);
        CString text = m_output.GetSelText();
        m_output.SetSel(kept);
        // The text is sent, not posted, because it is a local string. A result of 1 then keeps the
        // control from handling the click itself.
        SendMessage(WM_CHAT_LINK, reinterpret_cast<WPARAM>(static_cast<LPCSTR>(text)), 0);
        *pResult = 1;
        return TRUE;
    }
    if (link->msg == WM_LBUTTONUP)
        *pResult = 1;
    return CGameFormView::OnNotify(wParam, lParam, pResult);
}

void CGameChatView::ShowFacePicker()
{
    // The picker is made at the first use and kept; its size is zero until GetPickerSize gives the
    // real one below.
    if (!m_facePicker.m_hWnd)
    {
        CWaitCursor wait;
        m_facePicker.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUPWINDOW | WS_CHILD, 0, 0, 0, 0, m_hWnd,
                              nullptr);
    }
    if (!m_facePicker.m_hWnd || !m_faceButton.m_hWnd)
        return;
    int width = 0;
    int height = 0;
    m_facePicker.GetPickerSize(&width, &height);
    CRect button;
    m_faceButton.GetWindowRect(&button);
    // The picker sits on top of the button with the right edges in line: a button with right 800
    // and top 600 puts a 300 by 200 picker at 500, 400.
    m_facePicker.SetWindowPos(nullptr, button.right - width, button.top - height, width, height,
                              SWP_NOZORDER | SWP_NOACTIVATE);
    m_facePicker.ShowWindow(SW_SHOW);
}

LRESULT CGameChatView::OnChatAppend(WPARAM wParam, LPARAM)
{
    LPCSTR text = reinterpret_cast<LPCSTR>(wParam);
    // Text that arrives before the output has a window is dropped, not kept for later.
    if (text && m_output.m_hWnd)
        m_output.AppendMarkup(text);
    return 0;
}

LRESULT CGameChatView::OnChatSetInput(WPARAM wParam, LPARAM)
{
    LPCSTR text = reinterpret_cast<LPCSTR>(wParam);
    if (m_inputBox.m_hWnd)
        m_inputBox.SetWindowText(text ? text : "");
    return 0;
}

LRESULT CGameChatView::OnChatFace(WPARAM wParam, LPARAM)
{
    SendFace(static_cast<int>(wParam));
    return 0;
}

LRESULT CGameChatView::OnChatLink(WPARAM wParam, LPARAM)
{
    LPCSTR text = reinterpret_cast<LPCSTR>(wParam);
    CGameApp* app = GetApp();
    if (text && app)
        app->OpenUrl(text);
    return 0;
}

LRESULT CGameChatView::OnChatClear(WPARAM, LPARAM)
{
    if (!m_output.m_hWnd)
        return 0;
    // A read-only control refuses to delete text, so the protection is lifted for the clearing and
    // must be put back afterwards.
    m_output.SetReadOnly(FALSE);
    m_output.SetSel(0, -1);
    m_output.Clear();
    m_output.SetReadOnly(TRUE);
    return 0;
}

LRESULT CGameChatView::OnGameRefresh(WPARAM, LPARAM)
{
    if (m_inputBox.m_hWnd)
        m_inputBox.ShowWindow(SW_SHOW);
    CGameApp* app = GetApp();
    if (!app)
        return 0;
    CString welcome;
    // Tables are counted from 0 but shown from 1, so table 0 reads as 1.
    welcome.Format(" 欢迎来到<s=180,c=%d,e=b>%s\n<> 您的位置： %s 第%d桌\r\n", static_cast<int>(ROOM_COLOR),
                   static_cast<LPCSTR>(app->GetRoomName()), static_cast<LPCSTR>(app->GetLocation()),
                   app->GetTable() + 1);
    AppendLocal(welcome);
    CGameFrameWnd* frame = GetGameFrame();
    // Without the game's frame the welcome line still appears, but no notice is fetched.
    if (frame)
        frame->StartNoticeDownload();
    return 0;
}
