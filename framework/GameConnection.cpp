/*
 * Carries the game's requests to the table server over one connection, direct or through a proxy.
 * SetCipherKey has to find a valid key before Connect will open anything. The request methods fill
 * a fixed record from the application's state and pass it through SendRequest, which checks the
 * connection, picks the timeout and turns result codes into text. Senders that need an answer go
 * through SendAndWait and own the reply buffer they get; the others only learn whether the request
 * was sent. NotifyClosed raises a flag that makes SendRequest refuse further work until the next
 * Connect.
 */
#include "GameConnection.h"

#include <afxwin.h>

#include "GameApp.h"
#include "MachineId.h"
#include "NepLayerFlags.h"
#include "NepLog.h"
#include "NepMessage.h"
#include "TableData.h"
#include "TextHelpers.h"

#include <cstring>

namespace
{
const char GREETING[] = "Mzkkd! Eqla.";
const int CONNECT_TIMEOUT_SECONDS = 10;
const DWORD GREETING_WAIT_MS = 10000;
const int ATTACH_CONNECT_TIMEOUT_SECONDS = 5;
const int KEY_BITS = 128;
const int KEY_BYTES = KEY_BITS / 8;

const int VERSION_TIMEOUT_SECONDS = 15;
const int QUERY_PLAYING_TIMEOUT_SECONDS = 5;
const int DEFAULT_TIMEOUT_SECONDS = 10;

const char PROXY_SECTION[] = "PROXY";
const int DEFAULT_PROXY_PORT = 1080;
const int DEFAULT_PROXY_TYPE = PROXY_KIND_SOCKS5;

const char DISCONNECTED_TEXT[] = "与服务器连接已经断开。";
const char TIMEOUT_TEXT[] = "请求处理超时。";
const char SEND_FAILED_TEXT[] = "请求发送失败。";
const char SERVER_BUSY_TEXT[] = "服务器繁忙，请稍候再试。";
const char TOO_OLD_TEXT[] = "您的游戏程序太旧了,必须下载新的程序才能玩游戏。";
const char UPDATING_TEXT[] = "服务正在更新中，请稍候再试。";
const char NEEDS_UPDATE_TEXT[] = "您的游戏程序需要更新。";
const char NO_USER_TEXT[] = "对象不存在。";
// An enter-table result without a text of its own still says what came back.
const char ENTER_RESULT_TEXT[] = "进入游戏失败（错误代码%d），请重新开始。";

struct ResultText
{
    int result;
    const char* text;
};

const ResultText RESULT_TEXTS[] = {
    {RC_OBJECT_NOT_FOUND, "对象不存在。"},
    {RC_OBJECT_EXISTS, "对象已存在。"},
    {RC_REQUEST_FAILED, "请求处理失败。"},
    {RC_UNSUPPORTED, "不支持的请求。"},
    {RC_AUTH_FAILED, "用户认证失败。"},
    {RC_NOT_READY, "游戏还没有准备好,请稍候再旁观。"},
    {RC_NO_SPECTATOR_SEAT, "没有空余的旁观位置。"},
    {RC_ENTER_FAILED, "进入游戏失败，请重新开始。"},
    {RC_ENTER_REJECTED, "进入游戏失败，请重新开始。"},
    {RC_TIMEOUT, TIMEOUT_TEXT},
    {RC_DISCONNECTED, DISCONNECTED_TEXT},
};

// The text of a result code, or null when it has none.
const char* FindResultText(int result)
{
    for (const ResultText& entry : RESULT_TEXTS)
    {
        if (entry.result == result)
            return entry.text;
    }
    return nullptr;
}

// Gives -1 for a character that is not a hex digit, which ParseHexKey tests before it combines two
// digits.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Exactly 2 * size hex digits, blanks around them allowed.
BOOL ParseHexKey(const char* text, BYTE* key, int size)
{
    // Works on a copy because the trimming needs a buffer of its own. The key is written byte by
    // byte, so after FALSE it may be partly filled and must not be used.
    char copy[MAX_PATH];
    CopyTextCut(copy, text, sizeof(copy));
    const char* digits = TrimSpaces(copy);
    if (static_cast<int>(std::strlen(digits)) != 2 * size)
        return FALSE;
    for (int i = 0; i < size; ++i)
    {
        int high = HexDigit(digits[2 * i]);
        int low = HexDigit(digits[2 * i + 1]);
        if (high < 0 || low < 0)
            return FALSE;
        // The first digit of a pair is the high half: "aF" gives 10 * 16 + 15 = 175.
        key[i] = static_cast<BYTE>(high * 16 + low);
    }
    return TRUE;
}

// A profile text cut to size bytes without splitting a character.
void ReadProfileText(const char* iniPath, const char* key, char* out, int size)
{
    char value[MAX_PATH] = "";
    ::GetPrivateProfileStringA(PROXY_SECTION, key, "", value, sizeof(value), iniPath);
    CopyTextCut(out, value, size);
}

// The first size bytes of a text, at most, without a split character.
void CopyName(char* out, const char* text, int size)
{
    CopyTextCut(out, text ? text : "", size);
}
}

CGameConnection::CGameConnection(const BYTE* key, int keyBits, DWORD cipherFlags, DWORD compressFlags)
    : CNepConnection(key, keyBits, cipherFlags, compressFlags, TRUE), m_pProxySocket(new CProxyClientSocket)
{
    std::memset(m_szLastName, 0, sizeof(m_szLastName));
    std::memset(m_szLastHost, 0, sizeof(m_szLastHost));
    std::memset(m_szProxyHost, 0, sizeof(m_szProxyHost));
    std::memset(m_szProxyUser, 0, sizeof(m_szProxyUser));
    std::memset(m_szProxyPassword, 0, sizeof(m_szProxyPassword));
    std::memset(m_serverKey, 0, sizeof(m_serverKey));
}

CGameConnection::~CGameConnection()
{
    // The socket thread must not outlive the object it runs on.
    CNepConnection::Close();
    delete m_pProxySocket;
    ::SecureZeroMemory(m_serverKey, sizeof(m_serverKey));
    ::SecureZeroMemory(m_szProxyPassword, sizeof(m_szProxyPassword));
}

// Has to succeed before Connect, which refuses to start while m_bKeyMissing is set. The key must
// be 32 hex digits, two for each of its 16 bytes.
void CGameConnection::SetCipherKey()
{
    char text[MAX_PATH] = "";
    CGameApp* app = GetApp();
    if (app)
        ::GetPrivateProfileStringA("KEYS", "Server", "", text, sizeof(text), app->GetGameIniPath());
    BYTE key[KEY_BYTES];
    if (!ParseHexKey(text, key, KEY_BYTES))
    {
        NepLog("the server key ([KEYS] Server of the game's settings, 32 hex digits) is missing or malformed");
        m_bKeyMissing = TRUE;
        ::SecureZeroMemory(text, sizeof(text));
        return;
    }
    // The transform is given the member rather than the local array, which is wiped just below;
    // the member lasts as long as the object.
    std::memcpy(m_serverKey, key, sizeof(m_serverKey));
    ::SecureZeroMemory(key, sizeof(key));
    ::SecureZeroMemory(text, sizeof(text));
    m_bKeyMissing = FALSE;
    SetTransform(m_serverKey, KEY_BITS, NEP_XF_AES, 0);
}

void CGameConnection::Disconnect()
{
    m_pProxySocket->Close();
    Close();
}

// Drops the present connection first, even if the new attempt then fails. On return *proxyFailed
// is written only when the proxy could not be passed, so the caller must set it to 0 beforehand to
// tell that case from other failures.
BOOL CGameConnection::Connect(const char* name, const char* host, int port, int* proxyFailed)
{
    CWaitCursor cursor;
    Close();
    if (m_bKeyMissing)
    {
        NepLog("no connection to the game server without the server key");
        return FALSE;
    }
    // Cleared after the old connection is closed, so that a mark left by NotifyClosed does not
    // make SendRequest refuse the new one.
    InterlockedExchange(&m_nServerClosed, 0);
    const BYTE* greeting = reinterpret_cast<const BYTE*>(GREETING);
    const int greetingLength = static_cast<int>(sizeof(GREETING));     // with its zero byte
    BOOL connected;
    if (m_bUseProxy)
    {
        m_pProxySocket->Close();
        if (!m_pProxySocket->ConnectBlocking(host, port, m_nProxyType, m_szProxyHost, m_nProxyPort, m_szProxyUser,
                                             m_szProxyPassword, CONNECT_TIMEOUT_SECONDS))
        {
            NepLog("the proxy %s:%d (type %d) could not be passed", m_szProxyHost, m_nProxyPort, m_nProxyType);
            if (proxyFailed)
                *proxyFailed = 1;
            return FALSE;
        }
        // The tunnel's socket belongs to the connection from now on.
        SOCKET tunnel = m_pProxySocket->Detach();
        // The proxy step has already reached the host, so the connection takes over a finished
        // socket here, yet it goes through the same greeting as a direct connection.
        connected = AttachSocket(tunnel, nullptr, m_dwNotifyThread, NEP_MODE_GREET, greeting, greetingLength,
                                 GREETING_WAIT_MS, nullptr, 0, ATTACH_CONNECT_TIMEOUT_SECONDS);
    }
    else
    {
        connected = ConnectTo(host, port, CONNECT_TIMEOUT_SECONDS, nullptr, m_dwNotifyThread, NEP_MODE_GREET, greeting,
                              greetingLength, GREETING_WAIT_MS);
    }
    // Remembered only on success; a failed attempt leaves the name, host and port of the last good
    // connection in place.
    if (connected)
    {
        m_nLastPort = port;
        CopyName(m_szLastName, name, sizeof(m_szLastName));
        CopyName(m_szLastHost, host, sizeof(m_szLastHost));
    }
    return connected;
}

CString CGameConnection::GetProxyHost()
{
    return CString(m_szProxyHost);
}

void CGameConnection::SetNotifyThread(DWORD threadId)
{
    m_dwNotifyThread = threadId;
}

void CGameConnection::ReadProxySettings(const char* iniPath)
{
    // Any nonzero number turns the proxy on. A missing port or type falls back to 1080 and SOCKS5.
    m_bUseProxy = ::GetPrivateProfileIntA(PROXY_SECTION, "Need", 0, iniPath) != 0;
    m_nProxyPort = static_cast<int>(::GetPrivateProfileIntA(PROXY_SECTION, "Port", DEFAULT_PROXY_PORT, iniPath));
    m_nProxyType = static_cast<int>(::GetPrivateProfileIntA(PROXY_SECTION, "Sock", DEFAULT_PROXY_TYPE, iniPath));
    ReadProfileText(iniPath, "Host", m_szProxyHost, sizeof(m_szProxyHost));
    ReadProfileText(iniPath, "User", m_szProxyUser, sizeof(m_szProxyUser));
    ReadProfileText(iniPath, "pwd", m_szProxyPassword, sizeof(m_szProxyPassword));
}

// The return value tells whether the exchange worked, not whether the server agreed: a refusal
// also returns TRUE, with its code in *result. length is both input and output, the request's size
// going in and the reply's size coming out. A buffer handed out through reply belongs to the
// caller.
BOOL CGameConnection::SendRequest(CString& error, int code, int* length, void* data, int* result, void** reply,
                                  BOOL wait)
{
    CWaitCursor cursor;
    // Must be read before *length is cleared below, since the same variable carries the size in
    // and out.
    int requestLength = length ? *length : 0;
    // Whatever happens, no output is left as garbage.
    if (reply)
        *reply = nullptr;
    if (length)
        *length = 0;
    // The compare-exchange of 0 with 0 changes nothing and serves as an atomic read of the flag.
    // Either sign of a lost connection is enough to refuse.
    if (!IsConnected() || InterlockedCompareExchange(&m_nServerClosed, 0, 0) != 0)
    {
        if (result)
            *result = RC_DISCONNECTED;
        error = DISCONNECTED_TEXT;
        return FALSE;
    }
    // A length of 0 with null data is a valid request without a body, as CheckVersion sends it. A
    // negative length, or a positive one without data, is refused before anything is sent.
    if (requestLength < 0 || (requestLength > 0 && !data))
    {
        if (result)
            *result = 0;
        error = SEND_FAILED_TEXT;
        return FALSE;
    }
    NepMessageInfo info = {GetSocket(), 0, wait ? 1 : 0, 0, 0, 0};
    NepMessage request = {};
    request.header.code = code;
    request.length = requestLength;
    request.data = static_cast<BYTE*>(data);
    NepMessage answer = {};
    int timedOut = 0;
    // The table's figures are counts of a unit held in a member. With a unit of 1000 ms the
    // version check's 15 becomes 15000 ms.
    DWORD timeoutMs = static_cast<DWORD>(GetRequestTimeout(code)) * m_dwTimeoutUnitMs;
    if (!Transact(info, request, answer, timedOut, timeoutMs, 0, 0, TRUE, nullptr, 0))
    {
        if (timedOut)
        {
            if (result)
                *result = RC_TIMEOUT;
            error = TIMEOUT_TEXT;
        }
        else
        {
            // A send that failed has no result code.
            if (result)
                *result = 0;
            error = SEND_FAILED_TEXT;
        }
        return FALSE;
    }
    // No answer exists in this case, so *length stays 0 and *reply stays null from the clearing
    // above.
    if (!wait)
    {
        if (result)
            *result = 0;
        return TRUE;
    }
    if (length)
        *length = answer.length;
    if (result)
        *result = answer.header.code;
    // The answer's buffer either passes to the caller or is freed here, never both. An empty
    // answer therefore leaves *reply null, even for a caller that asked for it.
    if (reply && answer.length > 0)
        *reply = answer.data;
    else
        NepFreeMessageData(&answer);
    // A code without a text leaves error as the caller passed it, so a text in error is no proof
    // of failure, nor its absence a proof of success.
    GetErrorText(error, answer.header.code);
    return TRUE;
}

int CGameConnection::GetRequestTimeout(int code)
{
    if (code == GM_CHECK_VERSION)
        return VERSION_TIMEOUT_SECONDS;
    if (code == GM_QUERY_PLAYING)
        return QUERY_PLAYING_TIMEOUT_SECONDS;
    return DEFAULT_TIMEOUT_SECONDS;
}

void CGameConnection::GetErrorText(CString& error, int result)
{
    if (const char* text = FindResultText(result))
        error = text;
}

CGameApp* CGameConnection::GetApp()
{
    return GetGameApp();
}

// For senders that need no answer. The error text is dropped, and TRUE means only that the request
// went out, not that the server acted on it. SendRequest clears the local copy of length, not the
// caller's.
BOOL CGameConnection::SendWithoutWaiting(int code, void* data, int length)
{
    CString error;
    int result = 0;
    return SendRequest(error, code, &length, data, &result, nullptr, FALSE);
}

// *replyLength first carries the request's size into SendRequest and then brings back the reply's.
// All three outputs are set before the call, so callers may pass uninitialised variables and free
// *reply on every path.
BOOL CGameConnection::SendAndWait(int code, void* data, int length, int* result, void** reply, int* replyLength,
                                  CString& error)
{
    *replyLength = length;
    *result = 0;
    *reply = nullptr;
    return SendRequest(error, code, replyLength, data, result, reply, TRUE);
}

// Without an application the header is left untouched, so callers zero the request first to send
// zeros rather than stack contents.
void CGameConnection::FillRequestHeader(RequestHeader& header)
{
    CGameApp* app = GetApp();
    if (!app)
        return;
    header.userId = app->GetUserId();
    header.roomId = app->GetRoomId();
    header.table = app->GetTable();
    header.seat = app->GetSeat();
}

void CGameConnection::FillMachineId(char* machineId)
{
    CGameApp* app = GetApp();
    char id[MACHINE_ID_SIZE] = "";
    if (app)
        GetMachineId(id, app->GetPaths().GetLobbySettingsPath());
    // Copies a fixed number of bytes, so the destination must hold TABLE_MACHINE_ID_SIZE. The last
    // one is then forced to zero, because an id that fills the field would otherwise have no
    // terminator.
    std::memcpy(machineId, id, TABLE_MACHINE_ID_SIZE);
    machineId[TABLE_MACHINE_ID_SIZE - 1] = '\0';
}

// FALSE covers both a server that gives another answer and a request that failed; a caller cannot
// tell the two apart.
BOOL CGameConnection::QueryPlaying()
{
    PlainTableRequest request = {};
    FillRequestHeader(request.header);
    int result, length;
    void* reply;
    CString error;
    BOOL sent = SendAndWait(GM_QUERY_PLAYING, &request, sizeof(request), &result, &reply, &length, error);
    delete[] static_cast<BYTE*>(reply);
    return sent && result == GM_PLAYING;
}

// TRUE only when bytes were really copied into the application's table buffer. A request that
// fails, another result code, an empty reply or a missing buffer all give FALSE and leave the
// buffer as it was.
BOOL CGameConnection::FetchTableData()
{
    PlainTableRequest request = {};
    FillRequestHeader(request.header);
    int result, length;
    void* reply;
    CString error;
    BOOL sent = SendAndWait(GM_GET_TABLE_DATA, &request, sizeof(request), &result, &reply, &length, error);
    BOOL stored = FALSE;
    if (sent && result == RC_TABLE_DATA && reply && length > 0)
    {
        CGameApp* app = GetApp();
        BYTE* buffer = app ? app->GetTableData() : nullptr;
        int size = app ? app->GetTableDataSize() : 0;
        if (buffer && size > 0)
        {
            std::memcpy(buffer, reply, length < size ? length : size);
            stored = TRUE;
        }
    }
    delete[] static_cast<BYTE*>(reply);
    return stored;
}

// Major versions are compared first, and minor ones count only when the majors are equal. Server
// 3.0 against client 2.5 asks for a new program, 2.6 asks for an update, and 2.4 says that the
// service is being updated. *serverMajor is written only in the first case and *serverMinor only
// in the second, so the caller must initialise both.
BOOL CGameConnection::CheckVersion(CString& error, int* serverMajor, int* serverMinor)
{
    CWaitCursor cursor;
    int result, length;
    void* reply;
    CString requestError;
    BOOL sent = SendAndWait(GM_CHECK_VERSION, nullptr, 0, &result, &reply, &length, requestError);
    // A reply too short to hold both version words counts as none.
    if (!sent || !reply || length < VERSION_REPLY_READ)
    {
        delete[] static_cast<BYTE*>(reply);
        // The busy text stands for every failure of the request; the more exact text in
        // requestError is not passed on.
        error = SERVER_BUSY_TEXT;
        return FALSE;
    }
    int32_t major, minor;
    // Copied out byte by byte because the reply is a plain byte buffer; both values must be taken
    // before it is freed.
    std::memcpy(&major, static_cast<BYTE*>(reply) + offsetof(VersionReply, major), sizeof(major));
    std::memcpy(&minor, static_cast<BYTE*>(reply) + offsetof(VersionReply, minor), sizeof(minor));
    delete[] static_cast<BYTE*>(reply);
    CGameApp* app = GetApp();
    int clientMajor = app ? app->GetVersionMajor() : 0;
    int clientMinor = app ? app->GetVersionMinor() : 0;
    if (major > clientMajor)
    {
        error = TOO_OLD_TEXT;
        if (serverMajor)
            *serverMajor = major;
        return FALSE;
    }
    if (major < clientMajor)
    {
        error = UPDATING_TEXT;
        return FALSE;
    }
    if (minor > clientMinor)
    {
        error = NEEDS_UPDATE_TEXT;
        if (serverMinor)
            *serverMinor = minor;
        return FALSE;
    }
    if (minor < clientMinor)
    {
        error = UPDATING_TEXT;
        return FALSE;
    }
    return TRUE;
}

BOOL CGameConnection::EnterTable(CString& error)
{
    EnterTableRequest request;
    std::memset(&request, 0, sizeof(request));
    FillEnterRecord(&request);
    // FillEnterRecord's result is not tested; the record was zeroed, so a user id still 0 shows
    // that the application or its user was not found.
    if (request.userId == 0)
    {
        error = NO_USER_TEXT;
        return FALSE;
    }
    int result, length;
    void* reply;
    // Returning at once leaks nothing, as SendRequest leaves the reply null when it fails, and its
    // error text is already in place.
    if (!SendAndWait(GM_ENTER_TABLE, &request, sizeof(request), &result, &reply, &length, error))
        return FALSE;
    if (result != GM_ENTER_TABLE_OK)
    {
        delete[] static_cast<BYTE*>(reply);
        // SendRequest has already filled error for the codes in the table. Only the others get the
        // general text, with the number in it.
        if (!FindResultText(result))
            error.Format(ENTER_RESULT_TEXT, result);
        NepLog("entering the table was refused with %d", result);
        return FALSE;
    }
    CGameApp* app = GetApp();
    // Table data in the reply means that a game is under way: a player then resumes it, while a
    // spectator does not. An empty reply clears the resume mark.
    if (!reply || length < 1)
    {
        if (app)
            app->SetResumeGame(FALSE);
    }
    else
    {
        if (app)
            app->SetResumeGame(!app->IsSpectator());
        StoreTableData(reply, length);
    }
    delete[] static_cast<BYTE*>(reply);
    return TRUE;
}

// Calls SendRequest directly instead of SendWithoutWaiting, so that the caller gets the text of a
// failed send.
BOOL CGameConnection::SendReady(CString& error)
{
    error.Empty();
    PlainTableRequest request = {};
    FillRequestHeader(request.header);
    int length = sizeof(request);
    int result = 0;
    return SendRequest(error, GM_READY, &length, &request, &result, nullptr, FALSE);
}

// The user who leaves need not be the local one. If the local user is 7 and userId is 9, otherUser
// becomes 1 and localUserId 7, so the request names both. Without an application those fields stay
// 0.
BOOL CGameConnection::LeaveTable(int userId, int seat)
{
    CGameApp* app = GetApp();
    LeaveTableRequest request;
    std::memset(&request, 0, sizeof(request));
    request.userId = userId;
    request.seat = seat;
    if (app)
    {
        request.roomId = app->GetRoomId();
        request.table = app->GetTable();
        request.otherUser = userId != app->GetUserId() ? 1 : 0;
        request.localTable = app->GetTable();
        request.localSeat = app->GetSeat();
        request.localUserId = app->GetUserId();
    }
    FillMachineId(request.machineId);
    return SendWithoutWaiting(GM_LEAVE_TABLE, &request, sizeof(request));
}

BOOL CGameConnection::SendChat(const char* text)
{
    ChatRequest request;
    std::memset(&request, 0, sizeof(request));
    FillRequestHeader(request.header);
    FillMachineId(request.machineId);
    // The field's size includes the terminator, so a longer line is cut, not refused. Null counts
    // as an empty text.
    CopyTextCut(request.text, text ? text : "", sizeof(request.text));
    return SendWithoutWaiting(GM_CHAT, &request, sizeof(request));
}

BOOL CGameConnection::SendCall(int userId)
{
    CallUserRequest request = {};
    FillRequestHeader(request.header);
    request.calleeId = userId;
    CGameApp* app = GetApp();
    // -1 stands for an unknown seat when there is no application to ask.
    request.calleeSeat = app ? app->GetUserSeat(userId) : -1;
    return SendWithoutWaiting(GM_CALL_USER, &request, sizeof(request));
}

BOOL CGameConnection::SendUserRequest(int userId)
{
    UserRequest request = {};
    FillRequestHeader(request.header);
    request.otherUserId = userId;
    return SendWithoutWaiting(GM_USER_REQUEST, &request, sizeof(request));
}

// Every check comes before the first write, so FALSE leaves the record as it was; EnterTable
// depends on that. The caller must zero the record beforehand.
BOOL CGameConnection::FillEnterRecord(EnterTableRequest* record)
{
    CGameApp* app = GetApp();
    if (!app || !record)
        return FALSE;
    const UserRecord* user = app->FindUser(app->GetUserId());
    if (!user)
        return FALSE;
    const RoomInfo& room = app->GetRecords().Room();
    record->userId = user->userId;
    record->userFlags = user->userFlags;
    record->gameId = app->GetGameId();
    record->roomId = app->GetRoomId();
    record->table = app->GetTable();
    record->seat = app->GetSeat();
    FillMachineId(record->machineId);
    record->spectator = app->GetLobbyFields().spectator;
    record->score = user->score;
    record->silver = user->silver;
    record->recordValue = user->recordValue;
    record->extraObject = static_cast<int32_t>(reinterpret_cast<INT_PTR>(app->GetExtraObject()));
    record->roomFlags = room.roomFlags;
    record->room296 = room.echo296;
    record->room292 = room.echo292;
    record->room304 = room.echo304;
    record->room308 = room.echo308;
    record->room312 = room.echo312;
    record->room316 = room.echo316;
    return TRUE;
}

// Copies and keeps no pointer, so the caller still owns data and may free it afterwards.
void CGameConnection::StoreTableData(const void* data, int length)
{
    if (length <= 0 || !data)
        return;
    CGameApp* app = GetApp();
    BYTE* buffer = app ? app->GetTableData() : nullptr;
    int size = app ? app->GetTableDataSize() : 0;
    if (!buffer || size <= 0)
        return;
    if (length > size)
        NepLog("table data of %d bytes cut to the %d bytes of its buffer", length, size);
    // The smaller size wins: 500 bytes for a buffer of 300 store 300, while 200 bytes leave the
    // last 100 of the buffer unchanged.
    std::memcpy(buffer, data, length < size ? length : size);
}

// The flag is raised before the base class handles the closing, so a request made from then on is
// refused. It stays set until the next Connect clears it. The interlocked write pairs with the
// atomic read in SendRequest, which may run on another thread.
int CGameConnection::NotifyClosed()
{
    InterlockedExchange(&m_nServerClosed, 1);
    return CNepConnection::NotifyClosed();
}
