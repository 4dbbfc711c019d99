/*
 * Runs one TCP connection that carries framed messages. Open prepares the events, the socket and
 * the peer, then starts a socket thread whose hidden window receives Winsock notifications.
 * Callers send from their own threads: Transact encodes a request, splits it, sends it piece by
 * piece and sleeps on the peer's reply event until a reply with its message id is stored. The stop
 * event, the peers' closing counts and the link-change counter tell the threads about each other.
 * Close signals stop, ends the thread, closes the socket, and then gives running calls time to
 * leave before it frees events and peers.
 */
#include "NepConnection.h"

#include "NepByteBuffer.h"
#include "NepCrc32.h"
#include "NepFrame.h"
#include "NepLayerFlags.h"
#include "NepLockGuard.h"
#include "NepLog.h"
#include "NepMessage.h"
#include "NepPeer.h"
#include "NepPieces.h"
#include "NepSocketUtil.h"
#include "NepTransform.h"

#include <process.h>

namespace
{
const char SOCKET_WINDOW_CLASS[] = "Nep Socket Window";
const DWORD THREAD_QUIT_WAIT_MS = 200;
// Together with the wait above this bounds StopSocketThread: once WM_QUIT is posted, at most 26
// waits of 200 ms, about 5.2 seconds.
const DWORD THREAD_QUIT_GRACE_MS = 5000;
const DWORD WRITABLE_WAIT_MS = 1000;
const int PING_ATTEMPTS = 500;
const DWORD PING_INTERVAL_MS = 10;

// Counts a Transact for Close, which waits until none is under way.
class CCallGuard
{
public:
    // Counting in the constructor and destructor covers each return path of Transact, early
    // failures included.
    explicit CCallGuard(volatile LONG& count) : m_count(count) { InterlockedIncrement(&m_count); }
    ~CCallGuard() { InterlockedDecrement(&m_count); }
    CCallGuard(const CCallGuard&) = delete;
    CCallGuard& operator=(const CCallGuard&) = delete;

private:
    volatile LONG& m_count;
};

// Takes the handle by reference and nulls it, so closing twice does nothing the second time.
void CloseEvent(HANDLE& event)
{
    if (event)
        CloseHandle(event);
    event = nullptr;
}
}

BOOL NepRegisterWindowClass()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = SOCKET_WINDOW_CLASS;
    return RegisterClassA(&windowClass) != 0;
}

void NepUnregisterWindowClass()
{
    UnregisterClassA(SOCKET_WINDOW_CLASS, GetModuleHandleA(nullptr));
}

// One counter serves all connections in the process. Ids start at 1; Close sets 0 to mark a
// connection that is not open.
LONG NextConnectionId()
{
    static volatile LONG s_nLastId = 0;
    return InterlockedIncrement(&s_nLastId);
}

// The key is kept as a pointer, not copied: its bytes must stay valid while requests are encoded
// with it.
CNepConnection::CNepConnection(const BYTE* key, int keyBits, DWORD cipherFlags, DWORD compressFlags,
                               BOOL crcDefault)
    : m_pKey(key), m_nKeyBits(keyBits), m_dwCipherFlags(cipherFlags), m_dwCompressFlags(compressFlags),
      m_bCrcDefault(crcDefault)
{
    InitializeCriticalSection(&m_peerLock);
}

// Neither stops the thread nor closes the socket, so Close must come first. Peers are left alone
// while a thread handle remains, because that thread may still use them.
CNepConnection::~CNepConnection()
{
    if (!m_hThread)
        RemoveAllPeers();
    DeleteCriticalSection(&m_peerLock);
}

BOOL CNepConnection::ConnectTo(LPCSTR host, int port, int connectTimeout, HWND notifyWnd, DWORD notifyThreadId,
                               int mode, const BYTE* greeting, int greetingLength, DWORD waitMs)
{
    return Open(CreateSocket(), notifyWnd, notifyThreadId, mode, greeting, greetingLength, waitMs, host, port,
                connectTimeout, FALSE);
}

// Takes over a socket that is already connected. Host and port then serve to name the peer, and a
// failed open closes the socket too.
BOOL CNepConnection::AttachSocket(SOCKET socket, HWND notifyWnd, DWORD notifyThreadId, int mode,
                                  const BYTE* greeting, int greetingLength, DWORD waitMs, LPCSTR host, int port,
                                  int connectTimeout)
{
    return Open(socket, notifyWnd, notifyThreadId, mode, greeting, greetingLength, waitMs, host, port,
                connectTimeout, TRUE);
}

// Each step runs only if the one before it succeeded. The first failure sets a reason, and Close
// then undoes whatever had been set up, so a failed Open leaves nothing for the caller to release.
BOOL CNepConnection::Open(SOCKET socket, HWND notifyWnd, DWORD notifyThreadId, int mode, const BYTE* greeting,
                          int greetingLength, DWORD waitMs, LPCSTR host, int port, int connectTimeout,
                          BOOL alreadyConnected)
{
    m_hNotifyWnd = notifyWnd;
    m_dwNotifyThreadId = notifyThreadId;
    m_nMode = mode;
    // Stop is a manual-reset event because several waiters must see it and it has to stay set. The
    // writable event resets itself, so one notification releases one wait.
    m_hStopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_hWritableEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_hAliveEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_socket = socket;
    // Makes an earlier "connected" answer stale before the new socket is used.
    NoteLinkChange();
    SetConnId(NextConnectionId());

    const char* failure = nullptr;
    if (m_socket == INVALID_SOCKET)
        failure = "no socket";
    else if (!ConnectSocket(host, port, connectTimeout, alreadyConnected))
        failure = "connect";
    else if (!AddPeer(host, port))
        failure = "peer";
    else if (mode == NEP_MODE_GREET && !SendRaw(greeting, greetingLength, host, port))
        failure = "greeting";
    else
    {
        // The thread starts last, when the peer it may deliver to exists and the greeting is out.
        // Its WSAAsyncSelect call also turns the socket non-blocking, which later sends have to
        // cope with.
        unsigned threadId = 0;
        m_hThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, NepSocketThreadProc, this, 0, &threadId));
        m_dwThreadId = threadId;
        if (!m_hThread)
            failure = "socket thread";
        else if (!WaitThreadReady(threadId))
            failure = "socket thread start";
        else if (mode == NEP_MODE_AWAIT && !WaitPeerSignal(waitMs, host, port))
            failure = "first data";
    }
    if (!failure)
        return TRUE;
    NepLog("connection to %s:%d failed: %s", host ? host : "", port, failure);
    Close();
    return FALSE;
}

// Must not run on the socket thread itself, which would wait for its own end until the time limit.
void CNepConnection::StopSocketThread()
{
    if (!m_hThread)
        return;
    // The quit message goes to the socket thread's own queue, never to the caller's.
    DWORD waited = 0;
    DWORD result = WAIT_TIMEOUT;
    bool posted = false;
    while (result == WAIT_TIMEOUT && waited < THREAD_QUIT_WAIT_MS + THREAD_QUIT_GRACE_MS)
    {
        // Posting fails as long as the thread has no message queue, so it is retried every 10 ms.
        // After one success the loop only waits.
        if (!posted)
            posted = PostThreadMessageA(m_dwThreadId, WM_QUIT, 0, 0) != FALSE;
        result = WaitForSingleObject(m_hThread, posted ? THREAD_QUIT_WAIT_MS : 10);
        waited += posted ? THREAD_QUIT_WAIT_MS : 10;
    }
    // On a time-out the handle is kept: it tells Close and the destructor not to free the peers,
    // and lets a later Close try again.
    if (result != WAIT_OBJECT_0)
        NepLog("socket thread %lu did not end", static_cast<unsigned long>(m_dwThreadId));
    else
    {
        CloseHandle(m_hThread);
        m_hThread = nullptr;
        m_dwThreadId = 0;
    }
}

void CNepConnection::CloseEvents()
{
    CloseEvent(m_hWritableEvent);
    CloseEvent(m_hStopEvent);
    CloseEvent(m_hAliveEvent);
}

void CNepConnection::Close()
{
    // Comes first so that threads waiting for a reply, for room to send or for the thread's start
    // wake at once instead of running out their time-outs.
    if (m_hStopEvent)
        SetEvent(m_hStopEvent);
    StopSocketThread();
    if (m_socket != INVALID_SOCKET)
    {
        closesocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
    // From here on new calls are turned away: the cached link state is stale, the id is 0, and
    // OpenPeer returns null for a closing peer.
    NoteLinkChange();
    SetConnId(0);
    MarkPeersClosing();
    // Gives calls under way up to 3 seconds (30 times 100 ms) to leave before the events they wait
    // on are closed.
    for (int i = 0; i < 30 && m_nCallsInFlight > 0; ++i)
        Sleep(100);
    CloseEvents();
    m_nBytesReceived = 0;
    m_nReadNotifications = 0;
    // A socket thread that would not end may still touch its peers: they stay.
    if (!m_hThread)
        RemoveAllPeers();
    m_nCallsInFlight = 0;
}

LONG CNepConnection::GetConnId() const
{
    // Exchanging 0 for 0 changes nothing; it is an atomic read with a full memory barrier. The
    // same idiom reads the link counters below.
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_nConnId), 0, 0);
}

void CNepConnection::SetConnId(LONG id)
{
    InterlockedExchange(&m_nConnId, id);
}

BOOL CNepConnection::IsConnected() const
{
    return IsSocketAlive(m_socket);
}

// Asking the system whether the socket is connected is a call into it (under
// Wine a round trip to its server, as long as a send): once the answer was
// yes, it is asked again only after the socket thread heard of a close or an
// error, or after the connection was opened or closed. A socket that breaks
// unannounced in between fails the send itself.
BOOL CNepConnection::IsSocketReady()
{
    if (m_socket == INVALID_SOCKET || m_socket == 0)
        return FALSE;
    // Read before the system is asked. If the count goes from 5 to 6 during the question, 5 is
    // stored as checked, and the next call sees the difference and asks again.
    const LONG changes = InterlockedCompareExchange(&m_nLinkChanges, 0, 0);
    if (InterlockedCompareExchange(&m_nLinkCheckedAt, 0, 0) == changes)
        return TRUE;
    // A "no" is not remembered, so the next call asks again.
    if (!IsConnected())
        return FALSE;
    InterlockedExchange(&m_nLinkCheckedAt, changes);
    return TRUE;
}

// Replaces the defaults that Transact uses when its own flags are 0. As in the constructor, the
// key bytes stay the caller's.
int CNepConnection::SetTransform(const BYTE* key, int keyBits, DWORD cipherFlags, DWORD compressFlags)
{
    m_pKey = key;
    m_nKeyBits = keyBits;
    m_dwCipherFlags = cipherFlags;
    m_dwCompressFlags = compressFlags;
    return 1;
}

CString CNepConnection::MakePeerKey(LPCSTR host, int port)
{
    CString key;
    // At most 31 characters of the host go into the key, so longer names that agree that far and
    // share a port mean the same peer. A null host and an empty one also give the same key.
    key.Format("%.31s:%d", host ? host : "", port);
    return key;
}

void CNepConnection::FreePeer(NepPeer* peer)
{
    delete peer;
}

// The event is made before the map is touched, so a failure leaves an existing peer in place. On
// success a peer with the same key is replaced.
BOOL CNepConnection::AddPeer(LPCSTR host, int port)
{
    NepPeer* peer = new NepPeer;
    // Auto reset: the one thread that waits for a reply takes the signal with
    // the wait itself, so no request pays for a reset of its own.
    peer->replyEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!peer->replyEvent)
    {
        FreePeer(peer);
        return FALSE;
    }
    CString key;
    if (NepPeer* old = FindPeer(host, port, key))
        FreePeer(old);
    SetPeer(host, port, peer);
    return TRUE;
}

// The lock covers the lookup, not the use of the returned peer. The pointer holds only until the
// peer is replaced or removed. The key is filled in even when nothing is found.
NepPeer* CNepConnection::FindPeer(LPCSTR host, int port, CString& key)
{
    key = MakePeerKey(host, port);
    CNepLockGuard guard(m_peerLock);
    void* peer = nullptr;
    return m_peers.Lookup(key, peer) ? static_cast<NepPeer*>(peer) : nullptr;
}

// First in the map's own hash order, not in order of insertion; with a single peer that is simply
// the peer.
NepPeer* CNepConnection::GetFirstPeer(CString& key)
{
    CNepLockGuard guard(m_peerLock);
    POSITION position = m_peers.GetStartPosition();
    if (!position)
        return nullptr;
    void* peer = nullptr;
    m_peers.GetNextAssoc(position, key, peer);
    return static_cast<NepPeer*>(peer);
}

void CNepConnection::SetPeer(LPCSTR host, int port, NepPeer* peer)
{
    CString key = MakePeerKey(host, port);
    CNepLockGuard guard(m_peerLock);
    m_peers.SetAt(key, peer);
}

void CNepConnection::MarkPeersClosing()
{
    CNepLockGuard guard(m_peerLock);
    for (POSITION position = m_peers.GetStartPosition(); position;)
    {
        CString key;
        void* peer = nullptr;
        m_peers.GetNextAssoc(position, key, peer);
        // A count rather than a flag: BreakStream and Close may both mark a peer, and OpenPeer
        // refuses any value above 0.
        InterlockedIncrement(&static_cast<NepPeer*>(peer)->closing);
    }
}

void CNepConnection::RemoveAllPeers()
{
    CNepLockGuard guard(m_peerLock);
    for (POSITION position = m_peers.GetStartPosition(); position;)
    {
        CString key;
        void* peer = nullptr;
        m_peers.GetNextAssoc(position, key, peer);
        FreePeer(static_cast<NepPeer*>(peer));
    }
    // The entries still hold deleted pointers at this point, so the map is emptied before the lock
    // is let go.
    m_peers.RemoveAll();
}

SOCKET CNepConnection::CreateSocket()
{
    return socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
}

BOOL CNepConnection::ConnectSocket(LPCSTR host, int port, int connectTimeout, BOOL alreadyConnected)
{
    if (alreadyConnected)
        return TRUE;
    sockaddr_in address;
    if (!ResolveAddress(host, port, address))
        return FALSE;
    // Non-blocking, so that the time-out holds and a refusal is seen.
    u_long nonBlocking = 1;
    ioctlsocket(m_socket, FIONBIO, &nonBlocking);
    BOOL connected = FALSE;
    if (connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        connected = TRUE;
    else if (WSAGetLastError() == WSAEWOULDBLOCK)
    {
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(m_socket, &writable);
        FD_SET(m_socket, &failed);
        // Whole seconds; a zero or negative time-out becomes a single poll without waiting.
        timeval timeout = {connectTimeout > 0 ? connectTimeout : 0, 0};
        int error = 0;
        int size = sizeof(error);
        // Winsock reports a refused connection in the exception set, not as writable. SO_ERROR is
        // read as well, so connected means writable, not failed and without a pending error.
        connected = select(0, nullptr, &writable, &failed, &timeout) > 0 && FD_ISSET(m_socket, &writable) &&
                    !FD_ISSET(m_socket, &failed) &&
                    getsockopt(m_socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0 &&
                    error == 0;
    }
    // Back to blocking on success and failure alike, so the greeting can be sent before the thread
    // and its writable notifications exist.
    nonBlocking = 0;
    ioctlsocket(m_socket, FIONBIO, &nonBlocking);
    return connected;
}

BOOL CNepConnection::BindSocket(LPCSTR host, int port)
{
    sockaddr_in address;
    if (!ResolveAddress(host, port, address))
        return FALSE;
    return bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
}

HWND CNepConnection::CreateNotifyWindow()
{
    // Message-only: the window only takes the socket's notifications, and a
    // top-level one would cost each new socket thread its own link to the
    // display (under Wine some 50 ms an open).
    return CreateWindowExA(0, SOCKET_WINDOW_CLASS, "", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

BOOL CNepConnection::WaitThreadReady(DWORD threadId)
{
    // The new thread has a queue once it made its window: ask at once, then
    // every 10 ms, for about five seconds.
    for (int attempts = 0;; ++attempts)
    {
        if (WaitForSingleObject(m_hStopEvent, 0) == WAIT_OBJECT_0)
            return FALSE;
        // Posting succeeds only once the target has a message queue, which is what makes the later
        // WM_QUIT deliverable. The short wait then gives the thread time to answer, but its
        // outcome does not change the result.
        if (PostThreadMessageA(threadId, WM_NEP_PING, 0, 0))
        {
            WaitForSingleObject(m_hAliveEvent, 100);
            return TRUE;
        }
        if (attempts >= PING_ATTEMPTS)
            return FALSE;
        WaitForSingleObject(m_hStopEvent, PING_INTERVAL_MS);
    }
}

unsigned __stdcall CNepConnection::NepSocketThreadProc(void* connection)
{
    return static_cast<CNepConnection*>(connection)->ThreadMain();
}

unsigned CNepConnection::ThreadMain()
{
    // The window has to be created here, because Windows delivers a window's messages to the
    // thread that made it.
    HWND window = CreateNotifyWindow();
    if (!window)
    {
        NepLog("socket window: error %lu", GetLastError());
        return 1;
    }
    m_hSocketWnd = window;
    if (WSAAsyncSelect(m_socket, window, WM_NEP_SOCKET, FD_READ | FD_WRITE | FD_CLOSE) != 0)
    {
        NepLog("socket notifications: error %d", WSAGetLastError());
        DestroyWindow(window);
        m_hSocketWnd = nullptr;
        return 1;
    }
    MSG message;
    // GetMessage returns 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
    {
        // A ping is a thread message without a window, so DispatchMessage could not deliver it.
        // Socket messages are handled here too, since the window's procedure is just
        // DefWindowProc.
        if (message.message == WM_NEP_PING)
        {
            SetEvent(m_hAliveEvent);
        }
        else if (message.message == WM_NEP_SOCKET)
        {
            if (WSAGETSELECTERROR(message.lParam))
            {
                // Forces the next sender to ask the system again whether the socket is connected.
                NoteLinkChange();
                NotifyError();
            }
            else if (WSAGETSELECTEVENT(message.lParam) == FD_READ)
            {
                if (!OnReadable())
                    NotifyError();
            }
            else if (WSAGETSELECTEVENT(message.lParam) == FD_WRITE)
                OnWritable();
            else if (WSAGETSELECTEVENT(message.lParam) == FD_CLOSE)
            {
                NoteLinkChange();
                // What arrived before the close is delivered before it.
                if (!OnReadable())
                    NotifyError();
                NotifyClosed();
            }
        }
        else
        {
            DispatchMessageA(&message);
        }
    }
    DestroyWindow(window);
    m_hSocketWnd = nullptr;
    return 0;
}

// Sends one request and, if a reply is expected, blocks the calling thread for it. timedOut is set
// to 0 once a peer is found; failures in encoding or sending leave it at 0.
BOOL CNepConnection::Transact(const NepMessageInfo& info, const NepMessage& request, NepMessage& reply,
                              int& timedOut, DWORD timeoutMs, DWORD cipherFlags, DWORD compressFlags, BOOL crcFlag,
                              LPCSTR host, int port)
{
    CCallGuard guard(m_nCallsInFlight);
    NepPeer* peer = OpenPeer(host, port);
    if (!peer)
        return FALSE;
    timedOut = 0;

    CNepByteBuffer buffer;
    NepLayOutPlainMessage(request.header, request.data, request.length, buffer);
    // Flags of 0 mean the connection's defaults, so a call cannot use 0 to switch a layer off.
    CNepTransform transform(m_pKey, m_nKeyBits, cipherFlags ? cipherFlags : m_dwCipherFlags,
                            compressFlags ? compressFlags : m_dwCompressFlags);
    if (!transform.Apply(buffer, NEP_XF_ENCODE))
        return FALSE;
    CNepByteBuffer pieces;
    NepSplitPieces(buffer, pieces);

    // A signal left from a late reply needs no reset here: the wait below
    // takes it, finds the stored reply is not this request's, and waits on.
    int32_t messageId = 0;
    if (!SendMessagePieces(pieces, info.replyExpected, crcFlag, host, port, messageId))
        return FALSE;
    if (!info.replyExpected)
        return TRUE;
    if (WaitForOwnReply(peer, messageId, reply, timeoutMs))
        return TRUE;
    timedOut = 1;
    return FALSE;
}

// The peer of host and port, else the first one; null when there is none or
// it is closing.
NepPeer* CNepConnection::OpenPeer(LPCSTR host, int port)
{
    CString key;
    NepPeer* peer = FindPeer(host, port, key);
    if (!peer)
        peer = GetFirstPeer(key);
    return peer && peer->closing <= 0 ? peer : nullptr;
}

BOOL CNepConnection::WaitForOwnReply(NepPeer* peer, int32_t messageId, NepMessage& reply, DWORD timeoutMs)
{
    // Tick counts are unsigned, so the difference survives their wrap: from FFFFFFF0 to 10 (hex)
    // is 32 ms.
    DWORD start = GetTickCount();
    // Stop stands first because the wait reports the lowest signalled index: if both are set,
    // stopping wins over a reply.
    HANDLE events[2] = {m_hStopEvent, peer->replyEvent};
    for (;;)
    {
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return FALSE;
        // Waits only for what is left of the time, so late replies to older requests cannot
        // stretch the total. With 1000 ms allowed and 300 used, the next wait is 700.
        if (WaitForMultipleObjects(2, events, FALSE, timeoutMs - elapsed) != WAIT_OBJECT_0 + 1)
            return FALSE;
        // Held over both the comparison and the copy, so that the id and the message belong
        // together.
        CNepLockGuard lock(peer->replyLock);
        // A late reply to an earlier request is stored under its own id: not ours.
        if (peer->storedReplyId == messageId)
        {
            NepCopyMessage(reply, peer->storedReply);
            NepFreeMessageData(&peer->storedReply);
            peer->storedReplyId = 0;
            return TRUE;
        }
    }
}

// For callers that do not need the message id.
BOOL CNepConnection::SendPieces(CNepByteBuffer& pieces, int replyExpected, BOOL crcFlag, LPCSTR host, int port)
{
    int32_t messageId = 0;
    return SendMessagePieces(pieces, replyExpected, crcFlag, host, port, messageId);
}

// Expects pieces as a row of 4-byte lengths, each followed by that many bytes. A failure partway
// returns FALSE although earlier frames may already be out.
BOOL CNepConnection::SendMessagePieces(CNepByteBuffer& pieces, int replyExpected, BOOL crcFlag, LPCSTR host,
                                       int port, int32_t& messageId)
{
    NepPeer* peer = OpenPeer(host, port);
    if (!peer)
        return FALSE;
    if (!IsSocketReady())
        return FALSE;

    NepFrameHeader header = {};
    header.type = NEP_FRAME_MESSAGE;
    header.replyExpected = replyExpected;
    header.messageId = InterlockedIncrement(&peer->messageCounter);
    messageId = header.messageId;
    // Set up before the first frame leaves; otherwise a fast reply could arrive while the peer
    // still expects an older id.
    if (replyExpected)
        ExpectReply(header.messageId, peer);
    int at = 0;
    while (at + 4 <= pieces.Size())
    {
        int32_t n = NepReadInt32(pieces.At(at));
        // The comparison subtracts instead of adding to n, so a huge length cannot overflow. Empty
        // pieces are refused as well.
        if (n < 1 || n > pieces.Size() - at - 4)
            return FALSE;
        // The sequence runs on across all messages of the peer, while pieceIndex starts at 1 for
        // each message.
        header.sequence = InterlockedIncrement(&peer->frameCounter);
        header.pieceIndex += 1;
        // For pieces of 1000 and 200 bytes the size is 1208: the first ends at 1004 and is not
        // last, the second ends at 1208 and is.
        header.lastPiece = at + 4 + n == pieces.Size();
        if (!SendFrame(pieces.At(at + 4), n, header, crcFlag, host, port))
            return FALSE;
        at += 4 + n;
    }
    return TRUE;
}

BOOL CNepConnection::SendFrame(const BYTE* piece, int n, const NepFrameHeader& header, BOOL crcFlag, LPCSTR host,
                               int port)
{
    // Asked again per frame because the link may drop between two pieces; while nothing has
    // changed it costs two atomic reads.
    if (!IsSocketReady())
        return FALSE;
    return WriteFrame(piece, n, header, crcFlag, host, port);
}

BOOL CNepConnection::WriteFrame(const BYTE* piece, int n, const NepFrameHeader& header, BOOL crcFlag, LPCSTR host,
                                int port)
{
    CNepByteBuffer frame;
    CNepCrc32 crc;
    // A crcFlag of 1 turns the checksum on for this frame; 0 does not turn off a connection
    // default.
    if (!NepBuildFrame(frame, header, piece, n, crcFlag == 1 || m_bCrcDefault, crc))
        return FALSE;
    // Taken beforehand because SendAll empties the buffer as it sends.
    int size = frame.Size();
    return SendAll(frame, host, port) == size;
}

// Sends a 4-byte length and then the bytes, with no frame header, peer check or transform. Open
// uses it for the greeting: 5 bytes go out as 9.
BOOL CNepConnection::SendRaw(const BYTE* bytes, int length, LPCSTR host, int port)
{
    if (m_socket == INVALID_SOCKET || m_socket == 0 || length < 0 || (length > 0 && !bytes))
        return FALSE;
    CNepByteBuffer buffer;
    BYTE front[4];
    NepWriteInt32(front, length);
    buffer.Append(front, 4);
    buffer.Append(bytes, length);
    return SendAll(buffer, host, port) == length + 4;
}

int CNepConnection::Send(SOCKET socket, const char* bytes, int length, LPCSTR, int)
{
    return send(socket, bytes, length, 0);
}

// Returns how many bytes went out; callers compare that with the full size. The buffer loses what
// was sent, so a retry goes on at the first unsent byte.
int CNepConnection::SendAll(CNepByteBuffer& buffer, LPCSTR host, int port)
{
    int size = buffer.Size();
    int total = 0;
    while (buffer.Size() > 0)
    {
        int sent = Send(m_socket, reinterpret_cast<const char*>(buffer.At(0)), buffer.Size(), host, port);
        if (sent > 0)
        {
            buffer.DropFront(sent);
            total += sent;
            continue;
        }
        // The socket's send buffer is full. Winsock posts FD_WRITE when there is room again, and
        // OnWritable then sets the event. A signal left from earlier merely costs one more
        // attempt; a stop or a second without room ends the send.
        if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
        {
            HANDLE events[2] = {m_hStopEvent, m_hWritableEvent};
            if (WaitForMultipleObjects(2, events, FALSE, WRITABLE_WAIT_MS) == WAIT_OBJECT_0 + 1)
                continue;
        }
        break;
    }
    // After a partial frame the receiver would take the next frame's start for the rest of this
    // one. If nothing went out, the stream is still at a frame boundary and stays usable.
    if (total > 0 && total < size)
        BreakStream("a frame was written in part");
    return total;
}

// The stream can no longer be read or written frame by frame: nothing more is
// sent or read, and the receiver hears of it as an error.
void CNepConnection::BreakStream(const char* why)
{
    BreakStreamQuietly(why);
    NotifyError();
}

// The same, for the socket thread, whose caller reports the error.
void CNepConnection::BreakStreamQuietly(const char* why)
{
    NepLog("connection %ld ended: %s", static_cast<long>(GetConnId()), why);
    // Ends traffic in both directions but keeps the socket handle, which Close releases later.
    shutdown(m_socket, SD_BOTH);
    MarkPeersClosing();
}

int CNepConnection::OnWritable()
{
    SetEvent(m_hWritableEvent);
    return 1;
}

// A peer has one expectation at a time: a new request discards the partly collected reply to the
// one before and starts counting pieces afresh.
void CNepConnection::ExpectReply(int32_t messageId, NepPeer* peer)
{
    CNepLockGuard guard(peer->expectationLock);
    peer->replyBuffer.Clear();
    peer->expectedReplyId = messageId;
    peer->lastReplyPiece = 0;
}

// Open uses the reply event here as the sign of first data in await mode. An unknown peer fails at
// once, without waiting.
BOOL CNepConnection::WaitPeerSignal(DWORD milliseconds, LPCSTR host, int port)
{
    CString key;
    NepPeer* peer = FindPeer(host, port, key);
    // The successful wait has reset the (auto-reset) event.
    return peer && WaitForSingleObject(peer->replyEvent, milliseconds) == WAIT_OBJECT_0;
}
