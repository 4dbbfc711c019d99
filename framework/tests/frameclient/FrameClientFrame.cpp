/*
 * Sits in front of the framework frame's window procedure: it journals the messages the tests
 * watch, answers the test commands itself and leaves other messages to the base. A report gathers
 * counters, timer states, spectators and pane contents into one journal line. The texts in it pass
 * through ClientHex, and "-" stands for an empty list.
 */
#include "FrameClientFrame.h"

#include "ClientJournal.h"
#include "FrameClientApp.h"
#include "FrameworkMessages.h"
#include "SkinManager.h"

#include <commctrl.h>


namespace
{
const int LISTED_COLUMNS = 4;

// Returns its own string, so that several encoded texts can be joined.
std::string HexOf(const std::string& text)
{
    return ClientHex(text.c_str());
}
}

LRESULT CFrameClientFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    // Ends here: the base does not get this message, the panes do.
    case WM_GAME_REFRESH:
        ++m_nRefreshes;
        ClientJournal("refresh");
        ForwardRefresh();
        return 0;
    case WM_SHOW_USER_INFO:
        // wParam carries the address of a UserRecord; zero is accepted without a journal entry.
        if (wParam)
            ClientJournal("show_user user=%d", reinterpret_cast<const UserRecord*>(wParam)->userId);
        return 0;
    // Only noted: the break lets the base do the actual resizing.
    case WM_SIZE:
        ClientJournal("size type=%u", static_cast<unsigned>(wParam));
        break;
    case WM_SERVER_MESSAGE:
    {
        // After the frame's own handling: the tests count what reached it.
        LRESULT result = CTestFrame::WindowProc(message, wParam, lParam);
        ClientJournal("server_message");
        return result;
    }
    case WM_CLIENT_REPORT:
        Report();
        return 0;
    case WM_CLIENT_AGE_CONNECTION:
        // The cast holds only while the running application is a CFrameClientApp, as theApp is
        // here.
        static_cast<CFrameClientApp*>(GetGameApp())->GetClientConnection().SetAged(wParam != 0);
        ClientJournal("aged %d", wParam != 0);
        return 0;
    default:
        break;
    }
    return CTestFrame::WindowProc(message, wParam, lParam);
}

void CFrameClientFrame::PauseAfterFailedEntry(DWORD milliseconds)
{
    ClientJournal("pause %lu", milliseconds);
    CTestFrame::PauseAfterFailedEntry(milliseconds);
}

// As the game's frame does: chat, player list, then the table pane.
void CFrameClientFrame::ForwardRefresh()
{
    for (CWnd* pane : {static_cast<CWnd*>(m_pChat), static_cast<CWnd*>(m_pPlayers), static_cast<CWnd*>(m_pTable)})
    {
        // A pane may be absent or its window already destroyed. SendMessage returns after the pane
        // has handled the message, which keeps the refresh order.
        if (pane && ::IsWindow(pane->m_hWnd))
            pane->SendMessage(WM_GAME_REFRESH, 0, 0);
    }
}

// Reads the texts from the list control itself, so the report shows what is displayed. The cells
// of a row are joined by '/', rows by ','.
std::string CFrameClientFrame::PlayerRows()
{
    HWND list = m_pPlayers ? m_pPlayers->GetList().m_hWnd : nullptr;
    if (!list)
        return "-";
    std::string rows;
    int count = ListView_GetItemCount(list);
    for (int row = 0; row < count; ++row)
    {
        std::string texts;
        for (int column = 0; column < LISTED_COLUMNS; ++column)
        {
            // Holds 127 characters and the terminating zero; longer cell text is cut.
            char text[128] = "";
            ListView_GetItemText(list, row, column, text, sizeof(text));
            texts += (column ? "/" : "") + std::string(text);
        }
        // Each row is encoded whole, slashes included; the commas between rows are added outside
        // the encoding.
        rows += (row ? "," : "") + HexOf(texts);
    }
    return rows.empty() ? "-" : rows;
}

// Lists the chat pane's m_appended in order, each entry encoded separately; "-" also covers a
// missing pane.
std::string CFrameClientFrame::AppendedTexts()
{
    if (!m_pChat || m_pChat->m_appended.empty())
        return "-";
    std::string texts;
    for (size_t i = 0; i < m_pChat->m_appended.size(); ++i)
        texts += (i ? "," : "") + HexOf(m_pChat->m_appended[i]);
    return texts;
}

void CFrameClientFrame::Report()
{
    CGameApp* app = GetGameApp();
    int spectators = 0;
    for (int i = 0; i < TABLE_MAX_SPECTATORS; ++i)
    {
        const UserRecord* record = app->GetSpectatorRecord(i);
        // A slot with no record or with user id 0 counts as empty.
        if (record && record->userId != 0)
            ++spectators;
    }
    CString skin = app->GetSkinManager()->GetSkinIni();
    // The strings behind the c_str() pointers are temporaries that live until this whole statement
    // ends, so they must stay inside the call.
    ClientJournal("report refreshes=%d active=%d notice_timer=%d period=%u quit_timer=%d jobs=%d spectators=%d "
                  "iconic=%d skin=%s rows=%s appended=%s",
                  m_nRefreshes, IsTableActive(), GetNoticeTimer() != 0, GetNoticePeriod(), GetQuitTimer() != 0,
                  GetNoticeJobCount(), spectators, IsIconic(), ClientHex(skin), PlayerRows().c_str(),
                  AppendedTexts().c_str());
}
