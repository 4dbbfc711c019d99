/*
 * Carries a connect or a listen through a SOCKS or HTTP proxy on top of CAsyncSocket's
 * notifications. Connect and ListenViaProxy reach the proxy and record the target and the
 * operation; OnConnect then sends the opening request, and OnReceive hands each answer to the
 * handler for the proxy type. m_nOperation is nonzero while a negotiation runs, m_nStep tells
 * which answer is awaited, and m_reply holds its bytes so far. A negotiation ends in Succeed,
 * OnIncoming or Fail, which clear this state before they call the virtual handlers. Direct
 * connections report through Succeed and Fail as well.
 */
#include "ProxySocket.h"

#include "NepLog.h"

#include <cstring>

namespace
{
const int OPERATION_CONNECT = 1;
const int OPERATION_LISTEN = 2;
const BYTE SOCKS4_GRANTED = 90;
const BYTE SOCKS5_IPV4 = 1;

bool ResolveName(LPCSTR host, DWORD& address)
{
    // inet_addr gives INADDR_NONE for text that is not a dotted address, and that value stays in
    // address when the lookup below fails too. The lookup blocks the calling thread.
    address = inet_addr(host);
    if (address != INADDR_NONE)
        return true;
    hostent* entry = gethostbyname(host);
    if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list[0])
        return false;
    std::memcpy(&address, entry->h_addr_list[0], 4);
    return true;
}
}

CProxySocket::~CProxySocket()
{
    CProxySocket::Close();
}

// Leaves the stored proxy host and port as they are, so it suits PROXY_KIND_NONE. The type is read
// again for each answer and must not change while a negotiation runs.
void CProxySocket::UseProxyType(int type)
{
    m_nProxyType = type;
    m_bUseCredentials = false;
}

void CProxySocket::UseProxy(int type, LPCSTR proxyHost, int proxyPort)
{
    m_nProxyType = type;
    m_strProxyHost = proxyHost;
    m_nProxyPort = proxyPort;
    m_bUseCredentials = false;
}

void CProxySocket::UseProxyWithLogin(int type, LPCSTR proxyHost, int proxyPort, LPCSTR user, LPCSTR password)
{
    // Has to come first, because UseProxy turns the credentials off.
    UseProxy(type, proxyHost, proxyPort);
    m_strUser = user;
    m_strPassword = password;
    m_bUseCredentials = true;
}

// Drops a running negotiation along with the socket. The zero step matters for reuse, since
// OnConnect starts a negotiation from step 0 alone. m_nLastError is kept, so that the reason for a
// failure can still be read afterwards.
void CProxySocket::Close()
{
    m_reply.clear();
    m_nStep = 0;
    m_nOperation = 0;
    m_bIncoming = false;
    CAsyncSocket::Close();
}

int CProxySocket::Receive(void* buffer, int length, int flags)
{
    m_nLastError = PROXY_ERROR_NONE;
    // Until the negotiation ends, the incoming bytes are the proxy's answers, and a caller that
    // took some would break it. The caller sees the usual "try again later" error instead. The
    // negotiation itself calls CAsyncSocket::Receive and so passes this check.
    if (m_nOperation != 0)
    {
        WSASetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    }
    return CAsyncSocket::Receive(buffer, length, flags);
}

int CProxySocket::Send(const void* buffer, int length, int flags)
{
    m_nLastError = PROXY_ERROR_NONE;
    // Data sent now would land in the middle of the negotiation. When a connect completes, Succeed
    // calls OnSend, which is the caller's cue to try again.
    if (m_nOperation != 0)
    {
        WSASetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    }
    return CAsyncSocket::Send(buffer, length, flags);
}

BOOL CProxySocket::ConnectToProxy()
{
    // The socket is non-blocking, so WSAEWOULDBLOCK means that the connect is under way and
    // OnConnect will bring its outcome.
    if (CAsyncSocket::Connect(m_strProxyHost, static_cast<UINT>(m_nProxyPort)) ||
        WSAGetLastError() == WSAEWOULDBLOCK)
        return TRUE;
    m_nLastError = PROXY_ERROR_CONNECT;
    NepLog("proxy %s:%d cannot be reached: error %d", static_cast<LPCSTR>(m_strProxyHost), m_nProxyPort,
           WSAGetLastError());
    return FALSE;
}

// With a proxy, a connect that has begun returns FALSE with WSAEWOULDBLOCK, as a non-blocking
// connect does. The target address and port are kept in network order, the order in which the
// requests send them.
BOOL CProxySocket::Connect(const SOCKADDR* address, int addressLength)
{
    m_nLastError = PROXY_ERROR_NONE;
    m_bTunnelOpen = FALSE;
    if (m_nProxyType == PROXY_KIND_NONE)
    {
        m_bDirect = true;
        return CAsyncSocket::Connect(address, addressLength);
    }
    if (!address || addressLength < static_cast<int>(sizeof(sockaddr_in)))
    {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    m_bDirect = false;
    if (!ConnectToProxy())
        return FALSE;
    const sockaddr_in* target = reinterpret_cast<const sockaddr_in*>(address);
    m_dwTargetAddress = target->sin_addr.s_addr;
    m_wTargetPort = target->sin_port;
    m_strTargetHost.Empty();
    // From here on Send and Receive are held back, and OnConnect will send the opening request.
    // The notification arrives as a window message, so it cannot come before the target is stored.
    m_nOperation = OPERATION_CONNECT;
    WSASetLastError(WSAEWOULDBLOCK);
    return FALSE;
}

// Tries to resolve the name locally first and leaves it to the proxy if that fails, which plain
// SOCKS4 cannot do. In that last case TRUE means that the connect to the proxy has begun, not that
// the tunnel is open.
BOOL CProxySocket::Connect(LPCSTR host, UINT port)
{
    m_nLastError = PROXY_ERROR_NONE;
    m_bTunnelOpen = FALSE;
    if (m_nProxyType == PROXY_KIND_NONE)
    {
        m_bDirect = true;
        return CAsyncSocket::Connect(host, port);
    }
    if (!host || !*host || std::strlen(host) > ProxyProtocol::MAX_FIELD)
    {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    DWORD address = 0;
    if (ResolveName(host, address))
    {
        sockaddr_in target = {};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = address;
        target.sin_port = htons(static_cast<u_short>(port));
        BOOL result = Connect(reinterpret_cast<SOCKADDR*>(&target), sizeof(target));
        // The address overload has just emptied m_strTargetHost, so the name is stored after it.
        // An HTTP proxy is then asked for the name, while the SOCKS requests prefer the nonzero
        // address.
        if (result || WSAGetLastError() == WSAEWOULDBLOCK)
            m_strTargetHost = host;
        return result;
    }
    if (m_nProxyType == PROXY_KIND_SOCKS4)
    {
        m_nLastError = PROXY_ERROR_SOCKS4_NAME;
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    m_bDirect = false;
    if (!ConnectToProxy())
        return FALSE;
    m_wTargetPort = htons(static_cast<u_short>(port));
    m_dwTargetAddress = 0;
    m_strTargetHost = host;
    m_nOperation = OPERATION_CONNECT;
    return TRUE;
}

// Asks a SOCKS proxy to listen for one peer. Without a peer host, address 0 and an empty name go
// into the request. OnProxyBound later tells where the proxy listens, and OnAccept that the peer
// has come. Without a proxy this is a plain listen and the peer is ignored.
BOOL CProxySocket::ListenViaProxy(LPCSTR peerHost, UINT peerPort)
{
    m_nLastError = PROXY_ERROR_NONE;
    m_bTunnelOpen = FALSE;
    m_bIncoming = false;
    if (m_nProxyType == PROXY_KIND_NONE)
        return CAsyncSocket::Listen();
    if (m_nProxyType != PROXY_KIND_SOCKS4 && m_nProxyType != PROXY_KIND_SOCKS4A && m_nProxyType != PROXY_KIND_SOCKS5)
    {
        WSASetLastError(WSAEOPNOTSUPP);
        return FALSE;
    }
    if (peerHost && std::strlen(peerHost) > ProxyProtocol::MAX_FIELD)
    {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    DWORD address = 0;
    bool named = peerHost && *peerHost;
    if (named && !ResolveName(peerHost, address))
    {
        if (m_nProxyType == PROXY_KIND_SOCKS4)
        {
            m_nLastError = PROXY_ERROR_SOCKS4_NAME;
            WSASetLastError(WSAEINVAL);
            return FALSE;
        }
        // ResolveName has left INADDR_NONE here; as a nonzero address it would be sent in place of
        // the name.
        address = 0;    // the proxy resolves the name
    }
    m_bDirect = false;
    if (!ConnectToProxy())
        return FALSE;
    m_dwTargetAddress = address;
    m_wTargetPort = htons(static_cast<u_short>(peerPort));
    m_strTargetHost = named ? peerHost : "";
    m_nOperation = OPERATION_LISTEN;
    return TRUE;
}

BOOL CProxySocket::Listen(int connectionBacklog)
{
    if (m_nProxyType == PROXY_KIND_NONE)
    {
        m_nLastError = PROXY_ERROR_NONE;
        return CAsyncSocket::Listen(connectionBacklog);
    }
    // The proxy's listen takes a single connection, so the backlog has no use here.
    return ListenViaProxy(nullptr, 0);
}

// Hands over a connection that came through the proxy. It runs over this very socket, so the
// handle moves to connectedSocket, which must not have one yet. Afterwards this object has no
// socket and needs a new one before it can listen again.
BOOL CProxySocket::AcceptViaProxy(CAsyncSocket& connectedSocket, SOCKADDR* address, int* addressLength)
{
    if (m_nProxyType == PROXY_KIND_NONE)
        return CAsyncSocket::Accept(connectedSocket, address, addressLength);
    if (connectedSocket.m_hSocket != INVALID_SOCKET)
    {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    if (!m_bIncoming)
    {
        // A listen still waiting for its peer says "try again later"; without a listen the call is
        // invalid.
        WSASetLastError(m_nOperation == OPERATION_LISTEN ? WSAEWOULDBLOCK : WSAEINVAL);
        return FALSE;
    }
    if (address)
    {
        // Checked before the state changes, so that a call with too small a buffer can be repeated
        // without losing the connection.
        if (!addressLength || *addressLength < static_cast<int>(sizeof(sockaddr_in)))
        {
            WSASetLastError(WSAEFAULT);
            return FALSE;
        }
        sockaddr_in peer = {};
        peer.sin_family = AF_INET;
        peer.sin_addr.s_addr = m_dwIncomingAddress;
        peer.sin_port = m_wIncomingPort;
        std::memcpy(address, &peer, sizeof(peer));
        *addressLength = sizeof(peer);
    }
    m_bIncoming = false;
    m_bTunnelOpen = FALSE;
    SOCKET handle = Detach();
    if (connectedSocket.Attach(handle))
        return TRUE;
    // Kept across Close, which may set an error of its own.
    int error = WSAGetLastError();
    connectedSocket.Close();
    WSASetLastError(error);
    return FALSE;
}

void CProxySocket::OnConnect(int errorCode)
{
    m_nLastError = PROXY_ERROR_NONE;
    CAsyncSocket::OnConnect(errorCode);
    // There is nothing to negotiate on a direct connection, so its outcome is reported at once.
    // Code that waits for OnSend or OnProxyError thus works with and without a proxy.
    if (m_bDirect)
    {
        m_bDirect = false;
        if (errorCode)
            Fail(PROXY_ERROR_CONNECT);
        else
            Succeed();
        return;
    }
    if (errorCode)
    {
        // The proxy is not there: said at once rather than left to a time-out.
        if (m_nOperation != 0)
            Fail(PROXY_ERROR_CONNECT);
        return;
    }
    // Starts a negotiation once: a notification without a pending operation, or after the opening
    // request has gone out, is ignored.
    if ((m_nOperation != OPERATION_CONNECT && m_nOperation != OPERATION_LISTEN) || m_nStep != 0)
        return;
    m_reply.clear();
    SendOpeningRequest();
}

// Sends a request whole or fails the negotiation; a partial send is not resumed. After false, Fail
// has already closed the socket and called OnProxyError, so the caller must leave the state alone.
bool CProxySocket::SendRequest(const std::string& request)
{
    int length = static_cast<int>(request.size());
    if (CAsyncSocket::Send(request.data(), length) == length)
        return true;
    Fail(PROXY_ERROR_NEGOTIATION);
    return false;
}

void CProxySocket::SendOpeningRequest()
{
    std::string request;
    bool built = true;
    // The two SOCKS4 kinds and HTTP name the target in this first request. SOCKS5 sends its method
    // offer first, and the target follows in SendSocks5Request.
    BYTE command = m_nOperation == OPERATION_LISTEN ? PROXY_COMMAND_BIND : PROXY_COMMAND_CONNECT;
    switch (m_nProxyType)
    {
    case PROXY_KIND_SOCKS4:
    case PROXY_KIND_SOCKS4A:
        built = ProxyProtocol::Socks4Request(command, m_wTargetPort, m_dwTargetAddress, m_strTargetHost, request);
        break;
    case PROXY_KIND_SOCKS5:
        request = ProxyProtocol::Socks5Greeting(m_bUseCredentials);
        break;
    case PROXY_KIND_HTTP:
    {
        if (m_nOperation != OPERATION_CONNECT)
        {
            built = false;
            break;
        }
        CString host = m_strTargetHost;
        if (host.IsEmpty())
        {
            in_addr address;
            address.s_addr = m_dwTargetAddress;
            // Copied into the CString at once, because inet_ntoa returns a buffer that later calls
            // reuse.
            host = inet_ntoa(address);
        }
        request = ProxyProtocol::HttpConnect(host, ntohs(m_wTargetPort), m_bUseCredentials, m_strUser, m_strPassword);
        break;
    }
    default:
        built = false;
        break;
    }
    if (!built)
    {
        Fail(PROXY_ERROR_NEGOTIATION);
        return;
    }
    // The step moves on only after a successful send. Set after a failure, it would undo the reset
    // in Close, and OnConnect would ignore the next attempt on this object.
    if (SendRequest(request))
        m_nStep = 1;
}

// Reads until m_reply holds size bytes in total, counting those from earlier notifications: with 3
// of 8 bytes held it asks for 5. It never asks for more than is missing, so bytes that follow the
// answer stay in the socket. GATHER_WAIT keeps what has come for the next call. A closed
// connection gives GATHER_FAILED. m_reply must be cleared between answers, or old bytes would
// count for the new one.
CProxySocket::Gathered CProxySocket::Gather(size_t size)
{
    while (m_reply.size() < size)
    {
        char bytes[256];
        size_t wanted = size - m_reply.size() < sizeof(bytes) ? size - m_reply.size() : sizeof(bytes);
        int got = CAsyncSocket::Receive(bytes, static_cast<int>(wanted));
        if (got > 0)
            m_reply.append(bytes, static_cast<size_t>(got));
        else if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
            return GATHER_WAIT;
        else
            return GATHER_FAILED;
    }
    return GATHER_DONE;
}

void CProxySocket::OnReceive(int errorCode)
{
    CAsyncSocket::OnReceive(errorCode);
    // The tunnel's own data is left for a derived class to read.
    if (m_nOperation == 0)
        return;
    // At step 0 no request has been sent yet, so the proxy has nothing to answer.
    if (errorCode || m_nStep == 0)
    {
        Fail(PROXY_ERROR_NEGOTIATION);
        return;
    }
    switch (m_nProxyType)
    {
    case PROXY_KIND_SOCKS4:
    case PROXY_KIND_SOCKS4A: OnSocks4Reply(); break;
    case PROXY_KIND_SOCKS5: OnSocks5Reply(); break;
    case PROXY_KIND_HTTP: OnHttpResponse(); break;
    default: Fail(PROXY_ERROR_NEGOTIATION); break;
    }
}

void CProxySocket::OnClose(int errorCode)
{
    if (m_nOperation == 0)
    {
        CAsyncSocket::OnClose(errorCode);
        return;
    }
    // The close can come before the read notification of the last bytes.
    OnReceive(errorCode);
    // OnReceive may have settled the matter. If the operation is still pending, the answer is
    // incomplete and can no longer be finished. If it succeeded, the close now concerns the tunnel
    // and is passed on. If it failed, the handle is gone and OnProxyError has already been called.
    if (m_nOperation != 0)
        Fail(PROXY_ERROR_NEGOTIATION);
    else if (m_hSocket != INVALID_SOCKET)
        CAsyncSocket::OnClose(errorCode);
}

// The reply to the request; a listen has two: one when the proxy listens
// (step 1), one when the connection came (step 2).
void CProxySocket::OnSocks4Reply()
{
    Gathered gathered = Gather(8);
    if (gathered == GATHER_WAIT)
        return;
    const BYTE* reply = reinterpret_cast<const BYTE*>(m_reply.data());
    // The failure test comes first, because m_reply may then be too short to index.
    if (gathered == GATHER_FAILED || reply[0] != 0 || reply[1] != SOCKS4_GRANTED)
    {
        Fail(PROXY_ERROR_NEGOTIATION);
        return;
    }
    if (m_nOperation == OPERATION_CONNECT)
    {
        Succeed();
        return;
    }
    WORD port;
    DWORD address;
    std::memcpy(&port, reply + 2, 2);
    std::memcpy(&address, reply + 4, 4);
    // In the second reply the address and port are those of the peer that connected.
    if (m_nStep == 2)
    {
        OnIncoming(address, port);
        return;
    }
    if (address == 0)
    {
        // The proxy listens on the address it is reached at.
        sockaddr_in proxy = {};
        int length = sizeof(proxy);
        if (!GetPeerName(reinterpret_cast<SOCKADDR*>(&proxy), &length))
        {
            Fail(PROXY_ERROR_NEGOTIATION);
            return;
        }
        address = proxy.sin_addr.s_addr;
    }
    // Set before OnListening, which calls OnProxyBound. A handler that closes the socket there
    // resets the step, and that reset must not be overwritten.
    m_nStep = 2;
    OnListening(address, port);
}

void CProxySocket::OnListening(DWORD address, WORD port)
{
    // Makes room for the second reply; pointers into m_reply are invalid from here on. The port is
    // passed on in host order, the address in network order.
    m_reply.clear();
    OnProxyBound(address, ntohs(port));
}

void CProxySocket::OnIncoming(DWORD address, WORD port)
{
    m_reply.clear();
    m_nStep = 0;
    m_nOperation = 0;
    m_dwIncomingAddress = address;
    m_wIncomingPort = port;
    m_bIncoming = true;
    m_bTunnelOpen = TRUE;
    // Comes last, with the state complete, so that the handler can call AcceptViaProxy right away.
    // That call takes the handle from this object.
    OnAccept(0);
}

// A SOCKS5 reply: the five bytes that give its length, then the rest.
CProxySocket::Gathered CProxySocket::GatherSocks5Reply(bool checkVersion)
{
    Gathered gathered = Gather(5);
    if (gathered != GATHER_DONE)
        return gathered;
    const BYTE* front = reinterpret_cast<const BYTE*>(m_reply.data());
    int length = ProxyProtocol::Socks5ReplyLength(front);
    // A refusal is reported after five bytes, without waiting for the rest.
    if ((checkVersion && front[0] != 5) || front[1] != 0 || length < 0)
        return GATHER_FAILED;
    // The size is again a total: a front of 05 00 00 03 0B means 18 bytes, so 13 more are read.
    // After a wait the next call finds the first five still there and comes straight back to this
    // point.
    return Gather(static_cast<size_t>(length));
}

void CProxySocket::OnSocks5Reply()
{
    // Step 1 awaits the proxy's choice of method: 05 00 goes straight to the request, 05 02 asks
    // for the login first. Another method, such as FF for "none acceptable", ends the negotiation.
    if (m_nStep == 1)
    {
        Gathered gathered = Gather(2);
        if (gathered == GATHER_WAIT)
            return;
        if (gathered == GATHER_FAILED)
            Fail(PROXY_ERROR_NEGOTIATION);
        else if (m_reply[0] != 5)
            Fail(PROXY_ERROR_SOCKS5_VERSION);
        else if (m_reply[1] == 0)
            SendSocks5Request();
        else if (m_reply[1] != 2)
            Fail(PROXY_ERROR_SOCKS5_METHOD);
        else if (!m_bUseCredentials)
            Fail(PROXY_ERROR_SOCKS5_NO_LOGIN);
        else
        {
            std::string credentials;
            // The two bytes of the method choice must go, or the gathering in step 2 would take
            // them for the login's result.
            m_reply.clear();
            if (!ProxyProtocol::Socks5Credentials(m_strUser, m_strPassword, credentials))
                Fail(PROXY_ERROR_SOCKS5_LOGIN);
            else if (SendRequest(credentials))
                m_nStep = 2;
        }
        return;
    }
    if (m_nStep == 2)
    {
        Gathered gathered = Gather(2);
        if (gathered == GATHER_WAIT)
            return;
        if (gathered == GATHER_FAILED || m_reply[1] != 0)
            Fail(PROXY_ERROR_SOCKS5_LOGIN);
        else
            SendSocks5Request();
        return;
    }
    // Step 3 awaits the request's reply, step 4 a listen's second reply. The
    // second reply is gathered to the length its address type gives, so that
    // none of its bytes are left to pass for the connection's own.
    Gathered gathered = GatherSocks5Reply(m_nStep == 3);
    if (gathered == GATHER_WAIT)
        return;
    if (gathered == GATHER_FAILED)
    {
        Fail(PROXY_ERROR_NEGOTIATION);
        return;
    }
    if (m_nOperation == OPERATION_CONNECT)
    {
        Succeed();
        return;
    }
    const BYTE* reply = reinterpret_cast<const BYTE*>(m_reply.data());
    bool ipv4 = reply[3] == SOCKS5_IPV4;
    WORD port;
    DWORD address = 0;
    // The port is the last two bytes whatever the address type: offset 8 in a 10-byte IPv4 reply,
    // 16 in an 18-byte one with a name. This relies on Gather stopping exactly at the reply's
    // length.
    std::memcpy(&port, reply + m_reply.size() - 2, 2);
    if (ipv4)
        std::memcpy(&address, reply + 4, 4);
    if (m_nStep == 4)
    {
        OnIncoming(address, port);
        return;
    }
    // Where the proxy listens is the one address a peer can be sent to; it
    // has to be one that OnProxyBound can name.
    if (!ipv4)
    {
        Fail(PROXY_ERROR_NEGOTIATION);
        return;
    }
    // Set before the callback for the same reason as in OnSocks4Reply.
    m_nStep = 4;
    OnListening(address, port);
}

// Follows the method choice or the accepted login. Clearing m_reply drops that answer, so that
// step 3 gathers its reply from the first byte.
void CProxySocket::SendSocks5Request()
{
    std::string request;
    m_reply.clear();
    BYTE command = m_nOperation == OPERATION_LISTEN ? PROXY_COMMAND_BIND : PROXY_COMMAND_CONNECT;
    if (!ProxyProtocol::Socks5Request(command, m_wTargetPort, m_dwTargetAddress, m_strTargetHost, request))
        Fail(PROXY_ERROR_NEGOTIATION);
    else if (SendRequest(request))
        m_nStep = 3;
}

// One byte at a time, so that the tunnel's first bytes stay in the socket.
void CProxySocket::OnHttpResponse()
{
    // Reads on until the socket has no more for now, the header ends or the proxy refuses. m_reply
    // keeps the partial header between notifications, and its growth is bounded because
    // CheckHttpResponse refuses more than MAX_HTTP_RESPONSE bytes.
    for (;;)
    {
        char byte;
        int got = CAsyncSocket::Receive(&byte, 1);
        if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
            return;
        if (got != 1)
        {
            Fail(PROXY_ERROR_NEGOTIATION);
            return;
        }
        m_reply += byte;
        ProxyProtocol::HttpState state = ProxyProtocol::CheckHttpResponse(m_reply);
        if (state == ProxyProtocol::HTTP_REFUSED)
        {
            Fail(PROXY_ERROR_NEGOTIATION);
            return;
        }
        if (state == ProxyProtocol::HTTP_OPEN)
        {
            Succeed();
            return;
        }
    }
}

void CProxySocket::Succeed()
{
    m_reply.clear();
    m_nStep = 0;
    m_nOperation = 0;
    m_bTunnelOpen = TRUE;
    // Called by hand, since the socket has usually been writable since the connect and Windows
    // need not announce that again. The operation has to be 0 by now, or a Send from this handler
    // would still be held back.
    OnSend(0);
}

void CProxySocket::Fail(int reason)
{
    // Read before Close sets it to 0, so that OnProxyError can tell a connect from a listen; a
    // direct connection reports 0.
    int operation = m_nOperation;
    m_nLastError = reason;
    NepLog("proxy %s:%d: negotiation failed (%d)", static_cast<LPCSTR>(m_strProxyHost), m_nProxyPort, reason);
    // Closed before the handler runs, so that the handler finds the state reset and can begin a
    // new attempt. Callers return right after Fail, since the negotiation they were in no longer
    // exists.
    Close();
    OnProxyError(operation);
}
