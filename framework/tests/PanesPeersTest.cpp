// The chat pane and the player list of a hidden test frame at a real table:
// the framework's own connection to the loopback table server, a second
// connection that plays another seat (the table passes chat lines and calls
// on to every other client), and the test lobby, whose log shows what the
// client asked of it.
#include "PanesTestSupport.h"

#include "FrameworkMessages.h"
#include "FrameworkResource.h"
#include "GameNotifyHandler.h"
#include "DeliveryRecorder.h"
#include "GameServerControl.h"
#include "NepMessage.h"
#include "RichEditLoader.h"
#include "TableProtocol.h"
#include "TestDesktop.h"
#include "TestHex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The client reads this key from the ini file and the server gets it in the Listen line; SetUp
// writes both from this one constant, so the two ends agree.
const char KEY_HEX[] = "2b7e151628aed2a6abf7158809cf4f3c";
const char MACHINE[] = "00163e5a7f01c0ffee";
const int ALICE = 1001;     // the local player, seat 0 of the "full" table data
const int CAROL = 1003;     // the other client, seat 2
const int BOB = 1002;       // a seat of the table data that no client holds
const int DAVE = 2001;      // a spectator of the table data, watching seat 1
const int ERIN = 2002;      // another spectator, portrait 0 like dave's
const DWORD WAIT_MS = 10000;
const COLORREF RED = RGB(255, 0, 0);
const COLORREF BLUE = RGB(0, 0, 255);

// The folder of the test program with its closing backslash, so that callers can append a name
// directly: "C:\t\a.exe" gives "C:\t\".
std::string ProgramFolder()
{
    char exe[MAX_PATH];
    DWORD length = ::GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string folder(exe, length);
    return folder.erase(folder.find_last_of('\\') + 1);
}

// Takes two digits for each byte, so "0aff" gives 0x0A and 0xFF. An odd last digit is left out,
// and a pair such as "zz" makes std::stoi throw.
std::vector<BYTE> FromHex(const std::string& hex)
{
    std::vector<BYTE> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Reads the file as pairs of words, a name and its hex bytes, and stops at the first name that
// matches. An unknown name and a file that cannot be opened both give an empty vector, which SetUp
// checks for.
std::vector<BYTE> TableCase(const std::string& wanted)
{
    std::ifstream file(TABLE_CASES_FILE);
    std::string name, hex;
    while (file >> name >> hex)
    {
        if (name == wanted)
            return FromHex(hex);
    }
    return {};
}

// The application a game builds, with the framework's own connection and
// dispatcher; alert sounds are recorded instead of played.
class CPeerTestApp : public CGameApp
{
public:
    // The name is also that of the ini file which SetUp writes into the program folder.
    CPeerTestApp() : CGameApp("PanesPeerTest", 21325, 3, 1) {}
    CGameConnection* GetConnection() override { return &m_connection; }
    CGameNotifyHandler* GetNotifyHandler() override { return &m_handler; }
    void PlayAlertSound(UINT soundId, BOOL) override { m_alerts.push_back(soundId); }

    CGameConnection m_connection{nullptr, 0, 0, 0};
    CGameNotifyHandler m_handler;
    std::vector<UINT> m_alerts;
};

// Another player's client at the table: the framework's connection, entering
// with that player's record and sending with that player's header.
class CSecondSeat : public CGameConnection
{
public:
    CSecondSeat(const UserRecord& user, int roomId, int table)
        : CGameConnection(nullptr, 0, 0, 0), m_user(user), m_nRoomId(roomId), m_nTable(table)
    {
    }

    // The base class fills the whole record first; then the fields that say who is entering are
    // overwritten with this player's. Everything else, the machine id included, stays as the
    // framework set it.
    BOOL FillEnterRecord(EnterTableRequest* record) override
    {
        if (!CGameConnection::FillEnterRecord(record))
            return FALSE;
        record->userId = m_user.userId;
        record->userFlags = m_user.userFlags;
        record->seat = m_user.seat;
        record->spectator = m_user.spectator ? 1 : 0;
        record->score = m_user.score;
        record->silver = m_user.silver;
        record->recordValue = m_user.recordValue;
        // Copied out of the record, not into it: Say has to send the same machine id that the
        // entry carried. Until an entry has filled the record, m_machineId is all zero.
        std::memcpy(m_machineId, record->machineId, sizeof(m_machineId));
        return TRUE;
    }

    // Sends the text as it stands, tags and line breaks included, so a test can see what the
    // receiving pane makes of them.
    BOOL Say(const char* text)
    {
        ChatRequest request = {};
        request.header = Header();
        std::memcpy(request.machineId, m_machineId, sizeof(request.machineId));
        // The request starts zeroed and snprintf always terminates, so a text that is too long is
        // cut and the bytes behind a short one stay zero.
        std::snprintf(request.text, sizeof(request.text), "%s", text);
        return Send(GM_CHAT, &request, sizeof(request));
    }

    BOOL Call(int calleeId, int calleeSeat)
    {
        CallUserRequest request = {};
        request.header = Header();
        request.calleeId = calleeId;
        request.calleeSeat = calleeSeat;
        return Send(GM_CALL_USER, &request, sizeof(request));
    }

private:
    // User, room, table and seat, in the order in which the call test builds its expected header.
    RequestHeader Header() const { return RequestHeader{m_user.userId, m_nRoomId, m_nTable, m_user.seat}; }
    // The error text, result and reply are dropped; callers learn only whether SendRequest
    // succeeded. The length goes by address, which is why the parameter's own copy is handed on.
    BOOL Send(int code, void* data, int length)
    {
        CString error;
        int result = 0;
        void* reply = nullptr;
        return SendRequest(error, code, &length, data, &result, &reply, FALSE);
    }

    // A copy, so this client keeps its identity after the application has freed the user's record,
    // as happens when dave leaves.
    UserRecord m_user;
    int m_nRoomId;
    int m_nTable;
    char m_machineId[TABLE_MACHINE_ID_SIZE] = {};
};

// The test lobby in a process of its own, its control lines on a pipe; what
// it receives is read back from its log.
class CTestLobby
{
public:
    ~CTestLobby() { Stop(); }

    // Launches the lobby, then waits for its "ready" line, which carries the window handle that
    // the client is to address. If a step after the launch fails, the process handle is already
    // stored, so Stop can still end the process.
    bool Start(const std::string& logPath)
    {
        // A log left by an earlier run is deleted first, or WaitFor could find an old "ready" line
        // with a dead window.
        m_log = logPath;
        ::DeleteFileA(m_log.c_str());
        // Lets the child inherit the handles made with it. The pipe's write end is taken out again
        // below: if the child held a copy of it, closing ours would not end its input.
        SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
        HANDLE readEnd = nullptr;
        if (!::CreatePipe(&readEnd, &m_hInput, &inherit, 0))
            return false;
        ::SetHandleInformation(m_hInput, HANDLE_FLAG_INHERIT, 0);
        HANDLE nul = ::CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                   0, nullptr);
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        // On the test's own desktop, where the pane's window is.
        std::vector<char> desktop(CTestDesktop::Name(), CTestDesktop::Name() + std::strlen(CTestDesktop::Name()) + 1);
        startup.lpDesktop = desktop.data();
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = readEnd;
        startup.hStdOutput = nul;
        startup.hStdError = nul;
        // Both paths are quoted because they may contain blanks. The lobby's own program also
        // serves as the client it is given.
        std::string line = std::string("\"") + TEST_LOBBY_EXE + "\" --log \"" + m_log + "\" --client \"" +
                           TEST_LOBBY_EXE + "\"";
        // CreateProcess takes the command line as a writable buffer, so the text is copied and
        // terminated here.
        std::vector<char> commandLine(line.begin(), line.end());
        commandLine.push_back('\0');
        PROCESS_INFORMATION process = {};
        // Handle inheritance must be on, since the three standard handles in startup reach the
        // child only that way.
        BOOL started = ::CreateProcessA(TEST_LOBBY_EXE, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
        ::CloseHandle(readEnd);
        ::CloseHandle(nul);
        if (!started)
            return false;
        ::CloseHandle(process.hThread);
        m_hProcess = process.hProcess;
        std::string ready = WaitFor("ready ");
        size_t at = ready.find("window=");
        if (at == std::string::npos)
            return false;
        // The handle stands in the line as a decimal number; 7 is the length of "window=", so
        // strtol starts at its first digit.
        m_hWnd = reinterpret_cast<HWND>(static_cast<INT_PTR>(std::strtol(ready.c_str() + at + 7, nullptr, 10)));
        return ::IsWindow(m_hWnd) != FALSE;
    }

    HWND Window() const { return m_hWnd; }

    // The first line of the log after the stamp that starts with prefix,
    // waiting for it at most timeoutMs; empty on time-out.
    std::string WaitFor(const std::string& prefix, DWORD timeoutMs = WAIT_MS)
    {
        // The whole log is read again every 20 ms, so lines written before the call count too, and
        // waiting twice for one prefix returns the same line. The unsigned tick difference stays
        // right when the counter wraps.
        DWORD start = ::GetTickCount();
        for (;;)
        {
            std::ifstream log(m_log);
            for (std::string line; std::getline(log, line);)
            {
                // Each line is a stamp, a blank and the text: "17 ready window=5" matches the
                // prefix "ready " and comes back as "ready window=5". A line without a blank is
                // passed over.
                size_t space = line.find(' ');
                if (space != std::string::npos && line.compare(space + 1, prefix.size(), prefix) == 0)
                    return line.substr(space + 1);
            }
            if (::GetTickCount() - start > timeoutMs)
                return std::string();
            ::Sleep(20);
        }
    }

    // Asks the lobby to quit, closes its input and waits, ending it by force after WAIT_MS. The
    // log is deleted last, when its writer has gone. Handles are cleared as they are closed, so
    // the destructor may call this again after TearDown.
    void Stop()
    {
        if (m_hInput)
        {
            DWORD written = 0;
            ::WriteFile(m_hInput, "quit\n", 5, &written, nullptr);
            ::CloseHandle(m_hInput);
            m_hInput = nullptr;
        }
        if (m_hProcess)
        {
            if (::WaitForSingleObject(m_hProcess, WAIT_MS) != WAIT_OBJECT_0)
                ::TerminateProcess(m_hProcess, 1);
            ::CloseHandle(m_hProcess);
            m_hProcess = nullptr;
        }
        ::DeleteFileA(m_log.c_str());
    }

private:
    std::string m_log;
    HANDLE m_hInput = nullptr;
    HANDLE m_hProcess = nullptr;
    HWND m_hWnd = nullptr;
};

// Builds a new table for each test: files on disk, lobby and server processes, alice's application
// and frame, and carol's connection. Alice's notices arrive in the test's own message queue and
// wait there until RunUntil takes them; carol's go to a recorder with a thread of its own.
class PanesPeersTest : public ::testing::Test
{
protected:
    PanesPeersTest() : m_server("tableserver.state") {}

    // The order matters: the lobby's window and the server's port go into the command line, the
    // table data must be loaded before carol's record can be looked up, and the panes are
    // refreshed only when both clients are at the table.
    void SetUp() override
    {
        ASSERT_TRUE(LoadRichEdit());
        // The test's name is part of the folder, so tests do not share files.
        m_folder = ProgramFolder() + "PanesPeersTest_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + "\\";
        ::CreateDirectoryA(m_folder.c_str(), nullptr);
        // Each of these streams is a temporary that closes at the end of its statement, so the
        // file is complete before the application reads it.
        std::ofstream(m_folder + "PanesPeerTest.ini") << "[KEYS]\r\nServer=" << KEY_HEX << "\r\n";
        std::ofstream(m_folder + "vemo.ini") << "[SYSTEM]\r\nExePath=" << m_folder << "Plaza.exe\r\nUniqueID="
                                             << MACHINE << "\r\n";
        // Portrait 3 (alice's) is red, portrait 0 (everyone else's) blue.
        m_portraits = m_folder + "Share\\Image\\portrait\\";
        // CreateDirectory makes one level at a time, so the parents come first.
        for (const std::string& folder : {m_folder + "Share", m_folder + "Share\\Image", m_portraits})
            ::CreateDirectoryA(folder.c_str(), nullptr);
        std::ofstream(m_portraits + "3_0.bmp", std::ios::binary) << SolidBitmap(32, 32, RED);
        std::ofstream(m_portraits + "0_0.bmp", std::ios::binary) << SolidBitmap(32, 32, BLUE);
        m_app.GetPaths().SetProgramFolderForTest(m_folder.c_str());
        m_app.GetPaths().SetSystemFolderForTest(m_folder.c_str());
        ASSERT_TRUE(m_lobby.Start(m_folder + "lobby.log")) << "the test lobby";
        // Game 7, room 3 and table 2 have to match the command line below; port 0 means that the
        // server did not start.
        m_port = m_server.Listen(std::string(KEY_HEX) + " game=7 room=3 table=2");
        ASSERT_NE(0, m_port) << "the table server";

        // The lobby's window handle is written in decimal and the server's port comes last. Room 3
        // and table 2 return in the header that the call test expects.
        std::string line = "7|127.0.0.1|3|" +
                           std::to_string(static_cast<long>(reinterpret_cast<INT_PTR>(m_lobby.Window()))) + "|5|" +
                           std::to_string(ALICE) + "|2|0|0|0|Title|" + std::to_string(m_port);
        ASSERT_TRUE(m_app.ParseLobbyCommandLine(line.c_str()));
        std::vector<BYTE> table = TableCase("full");
        ASSERT_FALSE(table.empty());
        ASSERT_TRUE(m_app.SetTableEntryData(table.data(), static_cast<int>(table.size())));

        m_pFrame = new CTestFrame;
        ASSERT_TRUE(m_pFrame->Make());
        m_app.m_pMainWnd = m_pFrame;

        // Alice: the application's connection; its notices come to this
        // thread, as the communication thread would pass them to the frame.
        CGameConnection& connection = m_app.m_connection;
        connection.ReadProxySettings(m_app.GetLobbyIniPath());
        connection.SetCipherKey();
        // Notices are posted to the thread, not to a window. They reach a pane only through
        // RunUntil, so a test decides when alice's side reacts.
        connection.SetNotifyThread(::GetCurrentThreadId());
        int proxyFailed = 0;
        ASSERT_TRUE(connection.Connect("", "127.0.0.1", m_port, &proxyFailed));
        CString error;
        ASSERT_TRUE(connection.EnterTable(error)) << static_cast<LPCSTR>(error);

        // Carol: the other client, with a connection of her own.
        m_pCarol = new CSecondSeat(*m_app.FindUser(CAROL), m_app.GetRoomId(), m_app.GetTable());
        m_pCarol->SetCipherKey();
        m_pCarol->SetNotifyThread(m_carolSees.ThreadId());
        ASSERT_TRUE(m_pCarol->Connect("", "127.0.0.1", m_port, &proxyFailed));
        ASSERT_TRUE(m_pCarol->EnterTable(error)) << static_cast<LPCSTR>(error);
        // Entered, by the server's own account: the line carries carol's id 1003 and seat 2.
        // Without this wait a test could send before the table counts her as present.
        ASSERT_NE("", m_server.WaitFor("entered 2 1003 2 0 200500"));

        m_pFrame->m_pChat->SendMessage(WM_GAME_REFRESH);
        m_pFrame->m_pPlayers->SendMessage(WM_GAME_REFRESH);
    }

    // Both connections are closed first so that no further notice is posted, then the queued ones
    // are freed, and only then does the window go. The pointer checks cover a SetUp that stopped
    // at a failed assertion.
    void TearDown() override
    {
        if (m_pCarol)
            m_pCarol->Disconnect();
        delete m_pCarol;
        m_app.m_connection.Disconnect();
        DropServerMessages();
        m_app.m_pMainWnd = nullptr;
        if (m_pFrame && m_pFrame->m_hWnd)
            m_pFrame->DestroyWindow();
        PumpPending();
        m_lobby.Stop();
        // RemoveDirectory takes only empty folders, so the files go first and then the folders
        // from the innermost outwards.
        for (const char* name : {"3_0.bmp", "0_0.bmp"})
            ::DeleteFileA((m_portraits + name).c_str());
        for (const std::string& folder : {m_portraits, m_folder + "Share\\Image", m_folder + "Share"})
            ::RemoveDirectoryA(folder.c_str());
        for (const char* name : {"PanesPeerTest.ini", "vemo.ini"})
            ::DeleteFileA((m_folder + name).c_str());
        ::RemoveDirectoryA(m_folder.c_str());
    }

    // Runs the thread's messages, handing each server notice to the
    // application's dispatcher as the frame does, until done() holds.
    bool RunUntil(const std::function<bool()>& done, DWORD timeoutMs = WAIT_MS)
    {
        DWORD start = ::GetTickCount();
        // The condition is tested before the time limit, and again after each emptying of the
        // queue. One pass may dispatch several notices, so done() must not count on seeing every
        // state in between.
        while (!done())
        {
            if (::GetTickCount() - start > timeoutMs)
                return false;
            MSG message;
            while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            {
                // A message without a window would be lost in DispatchMessage, so notices are
                // picked out here.
                if (message.message == WM_SERVER_MESSAGE && !message.hwnd)
                    DispatchServerMessage(message.wParam, message.lParam, true);
                else
                {
                    ::TranslateMessage(&message);
                    ::DispatchMessageA(&message);
                }
            }
            ::Sleep(1);
        }
        return true;
    }

    // Owns both objects behind the message parameters and frees them whether or not the notice is
    // dispatched. The data is released first, because NepFreeMessageData still needs the message.
    void DispatchServerMessage(WPARAM wParam, LPARAM lParam, bool dispatch)
    {
        NepMessageInfo* info = reinterpret_cast<NepMessageInfo*>(wParam);
        NepMessage* message = reinterpret_cast<NepMessage*>(lParam);
        const int code = message->header.code;
        // Closed and error notices are freed without being dispatched, so a test that loses its
        // connection ends in a time-out of RunUntil.
        if (dispatch && code != NEP_MSG_CLOSED && code != NEP_MSG_ERROR)
            m_app.GetNotifyHandler()->Dispatch(code, message->data, message->length);
        NepFreeMessageData(message);
        delete message;
        delete info;
    }

    // Removes what is still queued by the same path, with dispatching off, so that the objects are
    // freed but no pane is touched.
    void DropServerMessages()
    {
        MSG message;
        while (::PeekMessageA(&message, nullptr, WM_SERVER_MESSAGE, WM_SERVER_MESSAGE, PM_REMOVE))
        {
            if (!message.hwnd)
                DispatchServerMessage(message.wParam, message.lParam, false);
        }
    }

    // The lines the chat pane was given, from the first on.
    bool Appended(const std::string& line) const
    {
        // The whole line must be equal, tags and line ending included; a part of it is not enough.
        const auto& appended = m_pFrame->m_pChat->m_appended;
        return std::find(appended.begin(), appended.end(), line) != appended.end();
    }

    std::string OutputText()
    {
        // The control counts characters, not bytes: a buffer of its own size
        // would cut the double-byte text short.
        std::vector<char> text(8192, '\0');
        ::GetWindowTextA(m_pFrame->m_pChat->GetOutput().m_hWnd, text.data(), static_cast<int>(text.size()));
        return text.data();
    }

    // The text of a chat notice that carol's client received.
    static std::string ChatText(const CDeliveryRecorder::Delivery& delivery)
    {
        // A notice of another size gives a text such as "(12 bytes)", so the comparison fails with
        // a readable reason and nothing is read at a wrong offset.
        if (delivery.data.size() != sizeof(ChatRequest))
            return "(" + std::to_string(delivery.data.size()) + " bytes)";
        return std::string(delivery.data.c_str() + offsetof(ChatRequest, text));
    }

    // Picks out one code and keeps the order of arrival, so that the first line sent is at index
    // 0.
    std::vector<CDeliveryRecorder::Delivery> CarolGot(int32_t code)
    {
        std::vector<CDeliveryRecorder::Delivery> got;
        for (const auto& delivery : m_carolSees.Deliveries())
            if (delivery.code == code)
                got.push_back(delivery);
        return got;
    }

    // Waits until carol's client got count notices of code.
    bool CarolWaitsFor(int32_t code, size_t count)
    {
        DWORD start = ::GetTickCount();
        while (CarolGot(code).size() < count)
        {
            if (::GetTickCount() - start > WAIT_MS)
                return false;
            // Waits for one more delivery of whatever code, at most 100 ms, then counts again.
            // Other notices therefore wake the loop without satisfying it.
            m_carolSees.WaitForCount(m_carolSees.Deliveries().size() + 1, 100);
        }
        return true;
    }

    // An empty answer means that no such line was found. The first wait leaves 300 ms for a late
    // complaint; the second needs no time of its own after that.
    void ExpectNoFault()
    {
        EXPECT_EQ("", m_server.WaitFor("bad ", 300));
        EXPECT_EQ("", m_server.WaitFor("error ", 0));
    }

    CPeerTestApp m_app;
    CTestFrame* m_pFrame = nullptr;
    CGameServerControl m_server;
    CDeliveryRecorder m_carolSees;
    // Owned here and deleted in TearDown, after its Disconnect.
    CSecondSeat* m_pCarol = nullptr;
    CTestLobby m_lobby;
    std::string m_folder;
    std::string m_portraits;
    int m_port = 0;
};

// The chat pane's clock in the first test: it stands still unless the test moves it.
DWORD g_now = 0;
DWORD TestTick()
{
    return g_now;
}

// Follows a line and a face from alice to carol and two lines back, checking at each end both the
// bytes passed on and the text shown.
TEST_F(PanesPeersTest, ChatLinesAndFacesGoBothWaysThroughTheTable)
{
    CGameChatView::SetTickSource(TestTick);
    g_now = 500000;
    CTestChatView* chat = m_pFrame->m_pChat;
    EXPECT_NE(std::string::npos, OutputText().find("Room Seven")) << "the welcome line: " << OutputText();

    // Alice types a line and picks a face 2 seconds later: carol's client
    // gets both as the table passes them on.
    chat->GetInputBox().SetWindowText("hello carol");
    chat->SendMessage(WM_COMMAND, IDOK);
    // Exactly the interval that the pane demands between two sends; one millisecond less and the
    // face would be dropped.
    g_now += CGameChatView::SEND_INTERVAL_MS;
    chat->SendMessage(WM_CHAT_FACE, 7);
    ASSERT_TRUE(CarolWaitsFor(GM_CHAT, 2));
    std::vector<CDeliveryRecorder::Delivery> lines = CarolGot(GM_CHAT);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("hello carol", ChatText(lines[0]));
    EXPECT_EQ("<><z=7>", ChatText(lines[1]));
    // The request starts with its header, whose first four bytes are the user id.
    EXPECT_EQ(ALICE, *reinterpret_cast<const int32_t*>(lines[0].data.data())) << "alice's header";
    // The two echoes differ in more than their content: the typed line has an ASCII colon and ends
    // in CR LF, the face has a full-width colon and ends in LF alone.
    EXPECT_TRUE(Appended(" 我说: <c=8421440>hello carol<>\r\n"));
    EXPECT_TRUE(Appended(" 我说：<><z=7>\n"));

    // Carol's lines reach alice's pane, her tags kept within the line and a
    // forged line break taken out.
    ASSERT_TRUE(m_pCarol->Say("hi <c=255>alice"));
    // Shown with its line break, the second half would look like a line of alice's own. The pane
    // must make one line of it, "one 我说: two".
    ASSERT_TRUE(m_pCarol->Say("one\r\n 我说: two"));
    const std::string first = " carol[Cz]说: <c=8421440>hi <c=255>alice<>\n";
    const std::string second = " carol[Cz]说: <c=8421440>one 我说: two<>\n";
    ASSERT_TRUE(RunUntil([&] { return Appended(first) && Appended(second); }))
        << "appended: " << chat->m_appended.size() << " lines";
    // In the control itself the tags have become formatting, so "hi <c=255>alice" reads "hi
    // alice".
    std::string shown = OutputText();
    EXPECT_NE(std::string::npos, shown.find("carol[Cz]说: hi alice")) << shown;
    EXPECT_NE(std::string::npos, shown.find("carol[Cz]说: one 我说: two")) << shown;
    EXPECT_EQ(2u, CarolGot(GM_CHAT).size()) << "nothing comes back to its sender";
    ExpectNoFault();
    // The tick source outlives the test, so the real clock is put back for the tests that follow.
    CGameChatView::SetTickSource(nullptr);
}

TEST_F(PanesPeersTest, TheCallReachesTheCalleeAndTheCalleeSeesItsCaller)
{
    // Alice calls carol from the player list's menu.
    CTestPlayerView* players = m_pFrame->m_pPlayers;
    int carolRow = players->GetList().FindItemByData(CAROL);
    ASSERT_LE(0, carolRow);
    players->GetList().SetItemState(carolRow, LVIS_SELECTED, LVIS_SELECTED);
    // The position -1,-1 is what Windows sends for the menu key, so the menu belongs to the
    // selected row and no pointer is needed.
    players->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(players->GetList().m_hWnd), MAKELPARAM(-1, -1));
    ASSERT_EQ(CAROL, players->GetMenuUser());
    EXPECT_EQ(BLUE, players->m_shownPortrait) << "carol's portrait in the menu";
    players->SendMessage(WM_COMMAND, ID_PLAYER_CALL);
    ASSERT_TRUE(CarolWaitsFor(GM_CALL_USER, 1));
    std::vector<CDeliveryRecorder::Delivery> calls = CarolGot(GM_CALL_USER);
    ASSERT_EQ(1u, calls.size());
    // Zeroed first, because the whole record is compared byte for byte with what carol received.
    CallUserRequest expected = {};
    expected.header = RequestHeader{ALICE, 3, 2, 0};
    expected.calleeId = CAROL;
    expected.calleeSeat = 2;
    EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(&expected), sizeof(expected))), Hex(calls[0].data));
    EXPECT_TRUE(Appended(" alice[Al]呼叫 <c=32768>carol[Cz]\n"));

    // Carol calls alice, and calls bob: alice's pane shows both, and only
    // the call of alice herself rings.
    ASSERT_TRUE(m_pCarol->Call(ALICE, 0));
    ASSERT_TRUE(m_pCarol->Call(BOB, 1));
    const std::string aliceCalled = " carol[Cz]呼叫 <c=32768>alice[Al]\n";
    const std::string bobCalled = " carol[Cz]呼叫 <c=32768>bob\n";
    ASSERT_TRUE(RunUntil([&] { return Appended(aliceCalled) && Appended(bobCalled); }));
    // One ring for two calls. Both lines are already in the pane, so the call of bob has been
    // handled and rang nothing.
    EXPECT_EQ(std::vector<UINT>{29012}, m_app.m_alerts);
    ExpectNoFault();
}

TEST_F(PanesPeersTest, ShowingAUserAsksTheLobby)
{
    CTestPlayerView* players = m_pFrame->m_pPlayers;
    int carolRow = players->GetList().FindItemByData(CAROL);
    ASSERT_LE(0, carolRow);
    // In decimal, as the lobby writes its parameters to the log.
    const std::string frame = std::to_string(static_cast<long>(reinterpret_cast<INT_PTR>(m_pFrame->m_hWnd)));

    // A double click on carol's row.
    players->GetList().SetItemState(carolRow, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    // The list sends its double click to the pane as a notification, so a filled-in one stands for
    // the mouse.
    NMITEMACTIVATE click = {};
    click.hdr.hwndFrom = players->GetList().m_hWnd;
    click.hdr.idFrom = CGamePlayerView::LIST_ID;
    click.hdr.code = NM_DBLCLK;
    click.iItem = carolRow;
    players->SendMessage(WM_NOTIFY, CGamePlayerView::LIST_ID, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ("show_user wparam=" + frame + " lparam=" + std::to_string(CAROL), m_lobby.WaitFor("show_user "));

    // The menu's details command on alice's own row.
    int aliceRow = players->GetList().FindItemByData(ALICE);
    // Carol's row is deselected first, since the menu takes its user from the selection.
    players->GetList().SetItemState(carolRow, 0, LVIS_FOCUSED | LVIS_SELECTED);
    players->GetList().SetItemState(aliceRow, LVIS_SELECTED, LVIS_SELECTED);
    players->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(players->GetList().m_hWnd), MAKELPARAM(-1, -1));
    ASSERT_EQ(ALICE, players->GetMenuUser());
    players->SendMessage(WM_COMMAND, ID_PLAYER_DETAILS);
    // The wait names the full line: carol's request is still in the log, and the short prefix
    // would find that one again.
    EXPECT_EQ("show_user wparam=" + frame + " lparam=" + std::to_string(ALICE),
              m_lobby.WaitFor("show_user wparam=" + frame + " lparam=" + std::to_string(ALICE)));
}

TEST_F(PanesPeersTest, TheListShowsTheTablesPeopleWithPortraitsAndFollowsItsScores)
{
    CTestPlayerView* players = m_pFrame->m_pPlayers;
    // The room's flags have bit 2: silver before level.
    const char* name = "用户名";
    const char* silver = "银子";
    const char* level = "级别";
    const char* score = "积分";
    const char* watching = "旁观对象";
    // Images 0 to 2 belong to the seats in order, though bob and carol have the same portrait.
    // Spectators come after them, and dave and erin share image 3 because their portraits are
    // equal.
    const struct
    {
        int user;
        const char* name;
        int image;
        COLORREF colour;
        const char* watching;
    } rows[] = {
        {ALICE, "alice", 0, RED, ""},   {BOB, "bob", 1, BLUE, ""},    {CAROL, "carol", 2, BLUE, ""},
        {DAVE, "dave", 3, BLUE, "bob"}, {ERIN, "erin", 3, BLUE, "carol"},
    };
    ASSERT_EQ(5, players->GetList().GetItemCount());
    for (int row = 0; row < 5; ++row)
    {
        SCOPED_TRACE(rows[row].name);
        EXPECT_EQ(rows[row].user, static_cast<int>(players->GetList().GetItemData(row)));
        EXPECT_STREQ(rows[row].name, players->GetCell(row, name));
        EXPECT_STREQ(rows[row].watching, players->GetCell(row, watching));
        EXPECT_EQ(rows[row].image, RowImage(players, row));
        EXPECT_EQ(rows[row].colour, ImageCentre(m_app.GetPortraits(), rows[row].image));
    }
    EXPECT_STREQ("500", players->GetCell(0, silver));
    EXPECT_STREQ("120", players->GetCell(0, score));

    // The table sends the seated players' figures: carol's row changes.
    ASSERT_TRUE(m_server.Command("user 1003 score=4321 silver=99 level=Expert"));
    // Sent to seat 0, which is alice; the figures set for carol in the command before travel in
    // it.
    ASSERT_TRUE(m_server.Command("scores seat:0"));
    ASSERT_TRUE(RunUntil([&] { return std::string(players->GetCell(2, score)) == "4321"; }))
        << "carol's score: " << static_cast<LPCSTR>(players->GetCell(2, score));
    EXPECT_STREQ("99", players->GetCell(2, silver));
    EXPECT_STREQ("Expert", players->GetCell(2, level));
    // The application's record has to follow as well as the row, since later refreshes read it.
    EXPECT_EQ(4321, m_app.FindUser(CAROL)->score);

    // Dave comes to watch with a client of his own and goes again: the table
    // tells the others, alice's pane shows his leave and the list drops him.
    CSecondSeat dave(*m_app.FindUser(DAVE), m_app.GetRoomId(), m_app.GetTable());
    CDeliveryRecorder daveSees;
    dave.SetCipherKey();
    dave.SetNotifyThread(daveSees.ThreadId());
    int proxyFailed = 0;
    CString error;
    ASSERT_TRUE(dave.Connect("", "127.0.0.1", m_port, &proxyFailed));
    ASSERT_TRUE(dave.EnterTable(error)) << static_cast<LPCSTR>(error);
    // The table must know dave before he leaves, or there would be no departure to report.
    ASSERT_NE("", m_server.WaitFor("entered 3 2001 1 1 200500"));
    dave.Disconnect();
    ASSERT_TRUE(RunUntil([&] { return players->GetList().FindItemByData(DAVE) < 0; }));
    EXPECT_TRUE(Appended(" <c=2906200>dave[D]退出旁观 \n"));
    EXPECT_EQ(nullptr, m_app.FindUser(DAVE)) << "his record is free";
    EXPECT_EQ(4, players->GetList().GetItemCount());
    // Erin keeps image 3 although dave, who shared it, is gone: a leaving spectator takes no image
    // away.
    EXPECT_EQ(3, RowImage(players, players->GetList().FindItemByData(ERIN)));
    ExpectNoFault();
}
}
