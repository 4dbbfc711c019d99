#pragma once
#include <afx.h>

#include "NepConnection.h"
#include "ProxyClientSocket.h"
#include "TableProtocol.h"

class CGameApp;

// CGameConnection: the client's one road to the game server, over the
// transport's connection. It connects directly or through the lobby's proxy,
// greets the server and sends every table request through SendRequest, which
// waits for the reply when asked to and turns result codes into texts. The
// game derives its own connection and overrides StoreTableData only. UI
// thread only; replies are matched on the connection's socket thread.
class CGameConnection : public CNepConnection
{
public:
    // The four values go to the transport, with the CRC on; the game passes
    // zeros and the key comes from SetCipherKey.
    CGameConnection(const BYTE* key, int keyBits, DWORD cipherFlags, DWORD compressFlags);
    ~CGameConnection() override;

    // AES-128 under the server key ([KEYS] Server of the game's settings, 32
    // hex digits), no compression. A missing or malformed key is logged and
    // HasCipherKey turns FALSE; Connect then refuses.
    virtual void SetCipherKey();
    // Closes the proxy socket, then the connection.
    virtual void Disconnect();
    // Connects directly or through the lobby's proxy and greets the server;
    // *proxyFailed is set to 1 when the proxy could not be passed.
    virtual BOOL Connect(const char* name, const char* host, int port, int* proxyFailed);
    virtual CString GetProxyHost();
    // The thread that receives WM_SERVER_MESSAGE.
    virtual void SetNotifyThread(DWORD threadId);
    // [PROXY] of the lobby's settings file.
    virtual void ReadProxySettings(const char* iniPath);
    // Sends code with *length bytes of data and, when wait, waits for the
    // reply: then *length, *result and *reply (a new[] block the caller frees
    // with delete[], or null) are the reply's. Without waiting, success is
    // length 0, result 0 and no reply. FALSE with error set (and *result 1031
    // or 1030) when the connection is down, the send fails or no reply came
    // in time. A result code with a text of its own replaces error.
    virtual BOOL SendRequest(CString& error, int code, int* length, void* data, int* result, void** reply, BOOL wait);
    // Seconds a request of code waits for its reply.
    virtual int GetRequestTimeout(int code);
    // error becomes the text of result when result has one.
    virtual void GetErrorText(CString& error, int result);
    virtual CGameApp* GetApp();
    // Whether a game runs at the table.
    virtual BOOL QueryPlaying();
    // Asks for the table data and keeps it in the application's buffer.
    virtual BOOL FetchTableData();
    // Compares the server's version with the client's: FALSE with error set
    // when they do not go together; the server's version goes to the outputs
    // when it is the newer one.
    virtual BOOL CheckVersion(CString& error, int* serverMajor, int* serverMinor);
    // Enters the table with the local user's record; the reply's table data
    // is kept and tells whether a round is to be resumed.
    virtual BOOL EnterTable(CString& error);
    virtual BOOL SendReady(CString& error);
    // Reports the leave of the user at seat, without waiting.
    virtual BOOL LeaveTable(int userId, int seat);
    // At most 61 bytes of text go out, cut before a split character.
    virtual BOOL SendChat(const char* text);
    virtual BOOL SendCall(int userId);
    virtual BOOL SendUserRequest(int userId);
    // FALSE, with record untouched, when the local user has no record.
    virtual BOOL FillEnterRecord(EnterTableRequest* record);
    // Copies table data into the application's table-data buffer, as much
    // as the buffer holds.
    virtual void StoreTableData(const void* data, int length);

    // FALSE once SetCipherKey found no usable server key.
    BOOL HasCipherKey() const { return !m_bKeyMissing; }
    // Where the last successful Connect went.
    int GetLastPort() const { return m_nLastPort; }
    CString GetLastHost() const { return CString(m_szLastHost); }
    CString GetLastName() const { return CString(m_szLastName); }
    BOOL IsProxyUsed() const { return m_bUseProxy; }
    int GetProxyPort() const { return m_nProxyPort; }
    int GetProxyType() const { return m_nProxyType; }
    CString GetProxyUser() const { return CString(m_szProxyUser); }

    // Test seam: how many milliseconds a second of a request's time-out
    // lasts (1000 unless changed), so tests run the time-outs quickly.
    void SetTimeoutUnitForTest(DWORD milliseconds) { m_dwTimeoutUnitMs = milliseconds; }

    // Remembers that the server closed the connection, so that requests
    // fail at once instead of waiting for a reply that cannot come (socket
    // thread).
    int NotifyClosed() override;

private:
    // The local user's header of a table request.
    void FillRequestHeader(RequestHeader& header);
    void FillMachineId(char* machineId);
    BOOL SendWithoutWaiting(int code, void* data, int length);
    BOOL SendAndWait(int code, void* data, int length, int* result, void** reply, int* replyLength,
                     CString& error);

    int m_nLastPort = 0;
    char m_szLastName[32];
    char m_szLastHost[32];
    BOOL m_bUseProxy = FALSE;
    int m_nProxyPort = 0;
    int m_nProxyType = 0;
    char m_szProxyHost[32];
    char m_szProxyUser[32];
    char m_szProxyPassword[32];
    DWORD m_dwNotifyThread = 0;
    CProxyClientSocket* m_pProxySocket;

    BYTE m_serverKey[16];
    BOOL m_bKeyMissing = FALSE;
    volatile LONG m_nServerClosed = 0;
    DWORD m_dwTimeoutUnitMs = 1000;
};
