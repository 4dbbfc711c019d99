#pragma once
// What the pane tests share: an application with a recording connection,
// a hidden test frame that holds one pane of each kind, and table data.
#include <afxwin.h>

#include "GameApp.h"
#include "GameChatView.h"
#include "GameConnection.h"
#include "GameFrameWnd.h"
#include "GamePlayerView.h"
#include "GameTableView.h"
#include "TableData.h"

#include <string>
#include <vector>

// Records the chat lines and calls it is asked to send.
class CRecordingConnection : public CGameConnection
{
public:
    CRecordingConnection() : CGameConnection(nullptr, 0, 0, 0) {}

    void SetCipherKey() override {}
    void Disconnect() override {}
    BOOL Connect(const char*, const char*, int, int*) override { return FALSE; }
    CString GetProxyHost() override { return CString(); }
    void SetNotifyThread(DWORD) override {}
    void ReadProxySettings(const char*) override {}
    BOOL CheckVersion(CString&, int*, int*) override { return TRUE; }
    BOOL LeaveTable(int, int) override { return TRUE; }
    BOOL SendChat(const char* text) override
    {
        m_chats.push_back(text);
        return m_bSendSucceeds;
    }
    BOOL SendCall(int userId) override
    {
        m_calls.push_back(userId);
        return m_bSendSucceeds;
    }

    std::vector<std::string> m_chats;
    std::vector<int> m_calls;
    BOOL m_bSendSucceeds = TRUE;
};

class CPanesTestApp : public CGameApp
{
public:
    CPanesTestApp() : CGameApp("PanesTest", 21325, 3, 1) {}
    CGameConnection* GetConnection() override { return &m_connection; }
    CRecordingConnection m_connection;
};

// The panes with the test templates.
class CTestChatView : public CGameChatView
{
    DECLARE_DYNCREATE(CTestChatView)

public:
    CTestChatView();
    // The texts the pane was asked to append, as they came.
    std::vector<std::string> m_appended;
    std::vector<std::string> m_links;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CTestPlayerView : public CGamePlayerView
{
    DECLARE_DYNCREATE(CTestPlayerView)

public:
    CTestPlayerView();
    // What the context menu held when it was shown: each item's id, text and state.
    struct MenuItem
    {
        UINT id;
        std::string text;
        UINT state;
    };
    std::vector<MenuItem> m_shownMenu;
    int m_nMenusShown = 0;
    // The centre pixel of the first item's picture, CLR_NONE without one.
    COLORREF m_shownPortrait = CLR_NONE;

protected:
    void OnContextMenuBuilt(CIconMenu* menu, int row) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HMENU m_hShownMenu = nullptr;
};

class CTestTableView : public CGameTableView
{
    DECLARE_DYNCREATE(CTestTableView)

public:
    CTestTableView();
    using CGameTableView::HandleSize;
};

class CTestFormView : public CGameFormView
{
    DECLARE_DYNCREATE(CTestFormView)

public:
    CTestFormView();
    std::vector<int> m_sizeResults;

protected:
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};

// A hidden frame with the four panes as its children.
class CTestFrame : public CGameFrameWnd
{
public:
    BOOL Make();
    CGameTableView* GetTableView() override { return m_pTable; }
    CGameChatView* GetChatView() override { return m_pChat; }
    CGamePlayerView* GetPlayerView() override { return m_pPlayers; }

    CTestChatView* m_pChat = nullptr;
    CTestPlayerView* m_pPlayers = nullptr;
    CTestTableView* m_pTable = nullptr;
    CTestFormView* m_pForm = nullptr;
    BOOL m_bWithoutChat = FALSE;

private:
    CWnd* MakePane(CRuntimeClass* paneClass, UINT id);
};

// A person at the table.
UserRecord MakeUser(int userId, const char* name, const char* nickname, int seat, BOOL spectator);

// Table data of a room with flags, the seated records (in seat order, free
// seats with user id 0) and the spectators.
std::vector<BYTE> MakeTableData(int roomFlags, const std::vector<UserRecord>& seated,
                                const std::vector<UserRecord>& spectators);

// The lobby's field line for user at seat.
std::string LobbyLine(int userId, int seat, BOOL spectator, HWND lobby = nullptr);

// Runs this thread's messages until done() holds or timeoutMs passes.
bool PumpMessagesUntil(bool (*done)(void*), void* context, DWORD timeoutMs = 5000);
void PumpPending();

// A 24-bit bitmap file of one colour.
std::string SolidBitmap(int width, int height, COLORREF colour);

// The image index of a row of the player list.
int RowImage(CGamePlayerView* view, int row);

// The centre pixel of an image of a list, drawn on white.
COLORREF ImageCentre(CImageList& list, int image);
