#pragma once
#include <afx.h>

#include "NepReassembly.h"
#include "NepWire.h"

#include <windows.h>

class CNepByteBuffer;
struct NepPeer;

// Delivery of a message or a transport event: wParam a NepMessageInfo*,
// lParam a NepMessage*, both made with new; the last receiver frees them.
#define WM_SERVER_MESSAGE (WM_USER + 1001)
// Messages of the socket thread.
const UINT WM_NEP_SOCKET = 0x2B11;      // WSAAsyncSelect notification
const UINT WM_NEP_PING = 0x2B12;        // asks a new socket thread to show that its loop runs

// Who speaks first.
const int NEP_MODE_GREET = 0;           // the client sends its greeting
const int NEP_MODE_AWAIT = 1;           // the client waits for the peer's first data

// The hidden window class of the socket threads; registered once at start-up.
BOOL NepRegisterWindowClass();
void NepUnregisterWindowClass();
// Process-wide connection ids, from 1.
LONG NextConnectionId();

// One TCP connection to one server: greeting, framed and layered messages,
// requests that wait for their replies, and a socket thread that receives
// (NepConnection_Receive.cpp) and delivers WM_SERVER_MESSAGE to one receiver,
// a window or a thread. One thread at a time sends on a connection.
class CNepConnection
{
public:
    CNepConnection(const BYTE* key, int keyBits, DWORD cipherFlags, DWORD compressFlags, BOOL crcDefault);
    CNepConnection(const CNepConnection&) = delete;
    CNepConnection& operator=(const CNepConnection&) = delete;
    // The owner calls Close first.
    virtual ~CNepConnection();

    virtual BOOL ConnectTo(LPCSTR host, int port, int connectTimeout, HWND notifyWnd, DWORD notifyThreadId, int mode,
                           const BYTE* greeting, int greetingLength, DWORD waitMs);
    // Safe in any state, from any thread but the socket thread, and more than once.
    virtual void Close();
    // Takes over a socket that is connected already (a proxy tunnel).
    virtual BOOL AttachSocket(SOCKET socket, HWND notifyWnd, DWORD notifyThreadId, int mode, const BYTE* greeting,
                              int greetingLength, DWORD waitMs, LPCSTR host, int port, int connectTimeout);
    // Sends request and, when info.replyExpected, waits for its own reply: on
    // success reply holds a new data block (free with NepFreeMessageData).
    // Flags 0 mean the connection's own.
    virtual BOOL Transact(const NepMessageInfo& info, const NepMessage& request, NepMessage& reply, int& timedOut,
                          DWORD timeoutMs, DWORD cipherFlags, DWORD compressFlags, BOOL crcFlag, LPCSTR host,
                          int port);
    virtual SOCKET GetSocket() const { return m_socket; }
    virtual LONG GetConnId() const;
    virtual void SetConnId(LONG id);
    virtual BOOL IsConnected() const;
    virtual int SetTransform(const BYTE* key, int keyBits, DWORD cipherFlags, DWORD compressFlags);
    virtual BOOL Open(SOCKET socket, HWND notifyWnd, DWORD notifyThreadId, int mode, const BYTE* greeting,
                      int greetingLength, DWORD waitMs, LPCSTR host, int port, int connectTimeout,
                      BOOL alreadyConnected);

    virtual void MarkPeersClosing();
    virtual void RemoveAllPeers();
    virtual BOOL AddPeer(LPCSTR host, int port);
    virtual NepPeer* FindPeer(LPCSTR host, int port, CString& key);
    virtual NepPeer* GetFirstPeer(CString& key);
    virtual void SetPeer(LPCSTR host, int port, NepPeer* peer);

    virtual SOCKET CreateSocket();
    virtual BOOL ConnectSocket(LPCSTR host, int port, int connectTimeout, BOOL alreadyConnected);
    virtual BOOL BindSocket(LPCSTR host, int port);
    virtual HWND CreateNotifyWindow();
    virtual BOOL WaitThreadReady(DWORD threadId);
    virtual unsigned ThreadMain();

    // The receive path, on the socket thread.
    virtual BOOL ValidateFrame(BYTE* frame, int32_t length, NepPeer* peer);
    virtual BOOL OnFrame(const BYTE* frame, int32_t length, NepPeer* peer);
    virtual BOOL OnMessageComplete(const BYTE* bytes, int size, NepPeer* peer);
    virtual BOOL OnReplyComplete(const BYTE* bytes, int size, NepPeer* peer);
    virtual int NotifyError();
    virtual int NotifyClosed();
    virtual BOOL OnReadable();
    virtual int OnWritable();

    virtual BOOL SendPieces(CNepByteBuffer& pieces, int replyExpected, BOOL crcFlag, LPCSTR host, int port);
    virtual BOOL SendFrame(const BYTE* piece, int n, const NepFrameHeader& header, BOOL crcFlag, LPCSTR host,
                           int port);
    virtual BOOL SendRaw(const BYTE* bytes, int length, LPCSTR host, int port);
    virtual int Recv(SOCKET socket, char* buffer, int length, LPCSTR host, int port);
    virtual int Send(SOCKET socket, const char* bytes, int length, LPCSTR host, int port);
    virtual int ReadAvailable(CMapStringToPtr& peers);
    virtual int SendAll(CNepByteBuffer& buffer, LPCSTR host, int port);
    virtual void ExpectReply(int32_t messageId, NepPeer* peer);
    virtual void GetExpectedReply(int32_t& messageId, int32_t& lastPiece, NepPeer* peer);
    virtual void AppendPiece(CNepByteBuffer& buffer, const NepFrameHeader& header, const BYTE* frame);
    virtual BOOL WaitPeerSignal(DWORD milliseconds, LPCSTR host, int port);
    virtual BOOL SignalPeer(NepPeer* peer);

    // Test seams: how many transport events were delivered, and the id of the
    // running socket thread (0 when there is none).
    LONG GetDeliveredEvents() const { return m_nDeliveredEvents; }
    DWORD GetSocketThreadId() const { return m_dwThreadId; }

private:
    static unsigned __stdcall NepSocketThreadProc(void* connection);
    static CString MakePeerKey(LPCSTR host, int port);
    static void FreePeer(NepPeer* peer);

    NepPeer* OpenPeer(LPCSTR host, int port);
    BOOL SendMessagePieces(CNepByteBuffer& pieces, int replyExpected, BOOL crcFlag, LPCSTR host, int port,
                           int32_t& messageId);
    BOOL WaitForOwnReply(NepPeer* peer, int32_t messageId, NepMessage& reply, DWORD timeoutMs);
    void BreakStream(const char* why);
    void BreakStreamQuietly(const char* why);
    int Deliver(NepMessageInfo* info, NepMessage* message);
    int DeliverEvent(int32_t code);
    BOOL TakeFrames(NepPeer* peer);
    BOOL OnMessageFrame(const NepFrameHeader& header, const BYTE* frame, NepPeer* peer);
    BOOL OnReplyFrame(const NepFrameHeader& header, const BYTE* frame, NepPeer* peer);
    void StopSocketThread();
    void CloseEvents();

    SOCKET m_socket = INVALID_SOCKET;
    volatile LONG m_nConnId = 0;
    const BYTE* m_pKey;
    int m_nKeyBits;
    DWORD m_dwCipherFlags;
    DWORD m_dwCompressFlags;
    BOOL m_bCrcDefault;
    int m_nMode = NEP_MODE_GREET;
    HWND m_hNotifyWnd = nullptr;
    DWORD m_dwNotifyThreadId = 0;
    HANDLE m_hThread = nullptr;
    DWORD m_dwThreadId = 0;
    HANDLE m_hStopEvent = nullptr;
    HANDLE m_hWritableEvent = nullptr;
    HWND m_hSocketWnd = nullptr;
    HANDLE m_hAliveEvent = nullptr;
    int m_nBytesReceived = 0;
    int m_nReadNotifications = 0;
    CRITICAL_SECTION m_peerLock;
    CMapStringToPtr m_peers;
    volatile LONG m_nCallsInFlight = 0;
    volatile LONG m_nDeliveredEvents = 0;
};
