/*
 * Wraps Winsock sockets in objects whose events arrive as window messages. WSAAsyncSelect posts
 * each event to a hidden window of the calling thread, and the window procedure looks the handle
 * up in that thread's map and calls the matching virtual handler. Create and Attach enter a socket
 * in the map, Close and Detach take it out, so these calls belong on one thread, and that thread
 * must pump messages for handlers to run. AfxSocketInit has to succeed before the first socket is
 * made.
 */
#include "AsyncSocket.h"
#include "ThreadLocal.h"

#include <cstdlib>
#include <map>
#include <vector>

namespace
{
const char SOCKET_WINDOW_CLASS[] = "Mfc Socket Window";
const UINT WM_SOCKET_NOTIFY = WM_USER + 0x373;

// Each thread's sockets and the hidden window that receives their notifications.
struct SocketThreadState
{
    HWND window = nullptr;
    // Does not own the objects; an entry lasts from Create or Attach until Close or Detach.
    std::map<SOCKET, CAsyncSocket*> sockets;
};
SocketThreadState& ThreadSockets()
{
    static CThreadLocal<SocketThreadState> state;
    return *state.GetData();
}

LRESULT CALLBACK SocketWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SOCKET_NOTIFY)
    {
        // Winsock passes the socket handle in wParam, the event in the low word of lParam and the
        // error code in the high word.
        CAsyncSocket::DispatchNotification(static_cast<SOCKET>(wParam), WSAGETSELECTEVENT(lParam),
                                           WSAGETSELECTERROR(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND SocketWindow()
{
    // Created on first use. If creation fails the member stays null, so the next call tries again.
    if (!ThreadSockets().window)
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = SocketWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = SOCKET_WINDOW_CLASS;
        RegisterClassA(&windowClass);   // fails harmlessly once registered
        // HWND_MESSAGE makes a message-only window: it is never shown and receives no broadcasts,
        // but still needs the thread's message loop.
        ThreadSockets().window = CreateWindowExA(0, SOCKET_WINDOW_CLASS, "", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                         GetModuleHandleA(nullptr), nullptr);
    }
    return ThreadSockets().window;
}

// Notifications already queued for a socket that leaves this thread are
// dropped: a socket created next may get the same handle value, and an old
// FD_READ or FD_CONNECT would reach it as its own.
void DropQueuedNotifications(SOCKET socket)
{
    HWND window = ThreadSockets().window;
    if (!window)
        return;
    // The other sockets' messages are held back until the queue is empty; posting them inside the
    // loop would make PeekMessageA find them again and never finish. They keep their order among
    // themselves.
    std::vector<MSG> others;
    MSG message;
    while (PeekMessageA(&message, window, WM_SOCKET_NOTIFY, WM_SOCKET_NOTIFY, PM_REMOVE))
    {
        if (static_cast<SOCKET>(message.wParam) != socket)
            others.push_back(message);
    }
    for (const MSG& kept : others)
        PostMessageA(window, WM_SOCKET_NOTIFY, kept.wParam, kept.lParam);
}

bool ResolveHost(LPCSTR host, in_addr& address)
{
    address.s_addr = inet_addr(host ? host : "");
    if (address.s_addr != INADDR_NONE)
        return true;
    hostent* entry = host ? gethostbyname(host) : nullptr;
    if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list[0])
        return false;
    address = *reinterpret_cast<in_addr*>(entry->h_addr_list[0]);
    return true;
}
}

CAsyncSocket::~CAsyncSocket()
{
    // The qualified call names this class's own Close, since the derived part of the object is
    // already gone here.
    if (m_hSocket != INVALID_SOCKET)
        CAsyncSocket::Close();
}

BOOL CAsyncSocket::Create(UINT socketPort, int socketType, long events, LPCSTR socketAddress)
{
    m_hSocket = socket(AF_INET, socketType, 0);
    if (m_hSocket == INVALID_SOCKET)
        return FALSE;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(socketPort));
    address.sin_addr.s_addr = socketAddress ? inet_addr(socketAddress) : htonl(INADDR_ANY);
    // Entered before bind and AsyncSelect, so that Close undoes the same things on either failure
    // path.
    ThreadSockets().sockets[m_hSocket] = this;
    // With port 0 and no address the bind is skipped and the socket stays unbound. Either one
    // alone is enough to bind, with INADDR_ANY standing in for a missing address.
    if ((socketPort != 0 || socketAddress) &&
        bind(m_hSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        Close();
        return FALSE;
    }
    if (!AsyncSelect(events))
    {
        Close();
        return FALSE;
    }
    return TRUE;
}

BOOL CAsyncSocket::AsyncSelect(long events)
{
    // Remembered because Accept hands the same event mask to the sockets it accepts.
    m_nEvents = events;
    // This also makes the socket nonblocking, so later calls may fail with WSAEWOULDBLOCK and
    // finish through a notification.
    return WSAAsyncSelect(m_hSocket, SocketWindow(), WM_SOCKET_NOTIFY, events) == 0;
}

void CAsyncSocket::Close()
{
    if (m_hSocket == INVALID_SOCKET)
        return;
    ThreadSockets().sockets.erase(m_hSocket);
    closesocket(m_hSocket);
    // Purged only after closesocket, when no new notification can be posted for the handle. The
    // member still holds the handle's value at this point.
    DropQueuedNotifications(m_hSocket);
    m_hSocket = INVALID_SOCKET;
}

// Takes over an existing handle. When AsyncSelect fails the object still holds the socket, so the
// caller must Close or Detach it.
BOOL CAsyncSocket::Attach(SOCKET socket, long events)
{
    if (socket == INVALID_SOCKET)
        return FALSE;
    m_hSocket = socket;
    ThreadSockets().sockets[m_hSocket] = this;
    return AsyncSelect(events);
}

SOCKET CAsyncSocket::Detach()
{
    SOCKET socket = m_hSocket;
    if (socket == INVALID_SOCKET)
        return socket;
    // An event mask of 0 stops further notifications before the queued ones are dropped. The
    // socket stays open and nonblocking, and the caller now owns it.
    WSAAsyncSelect(socket, SocketWindow(), 0, 0);
    ThreadSockets().sockets.erase(socket);
    DropQueuedNotifications(socket);
    m_hSocket = INVALID_SOCKET;
    return socket;
}

BOOL CAsyncSocket::Connect(LPCSTR hostAddress, UINT hostPort)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(hostPort));
    if (!ResolveHost(hostAddress, address.sin_addr))
    {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    return Connect(reinterpret_cast<SOCKADDR*>(&address), sizeof(address));
}

BOOL CAsyncSocket::Connect(const SOCKADDR* address, int addressLength)
{
    // On a nonblocking socket FALSE with WSAEWOULDBLOCK means the attempt is under way; OnConnect
    // later gets the result, with error 0 for success.
    return connect(m_hSocket, address, addressLength) == 0;
}

int CAsyncSocket::Receive(void* buffer, int length, int flags)
{
    // Returns the byte count, 0 once the peer has closed in an orderly way, or SOCKET_ERROR.
    return recv(m_hSocket, static_cast<char*>(buffer), length, flags);
}

int CAsyncSocket::Send(const void* buffer, int length, int flags)
{
    // May accept fewer bytes than asked, so the caller must send the rest itself.
    return send(m_hSocket, static_cast<const char*>(buffer), length, flags);
}

BOOL CAsyncSocket::GetPeerName(SOCKADDR* address, int* addressLength)
{
    return getpeername(m_hSocket, address, addressLength) == 0;
}

BOOL CAsyncSocket::GetSockName(SOCKADDR* address, int* addressLength)
{
    return getsockname(m_hSocket, address, addressLength) == 0;
}

BOOL CAsyncSocket::Listen(int connectionBacklog)
{
    return listen(m_hSocket, connectionBacklog) == 0;
}

BOOL CAsyncSocket::Accept(CAsyncSocket& connectedSocket, SOCKADDR* address, int* addressLength)
{
    // The target must be empty: attaching over a live handle would leak it and leave its map entry
    // behind.
    if (connectedSocket.m_hSocket != INVALID_SOCKET)
    {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    SOCKET accepted = accept(m_hSocket, address, addressLength);
    if (accepted == INVALID_SOCKET)
        return FALSE;
    if (!connectedSocket.Attach(accepted, m_nEvents))
    {
        // Attach has already stored the handle, so this closes the accepted connection and removes
        // its entry.
        connectedSocket.Close();
        return FALSE;
    }
    return TRUE;
}

void CAsyncSocket::OnReceive(int) {}
void CAsyncSocket::OnSend(int) {}
void CAsyncSocket::OnOutOfBandData(int) {}
void CAsyncSocket::OnAccept(int) {}
void CAsyncSocket::OnConnect(int) {}
void CAsyncSocket::OnClose(int) {}

bool CAsyncSocket::DispatchNotification(SOCKET socket, long event, int errorCode)
{
    auto it = ThreadSockets().sockets.find(socket);
    // A handle without an entry in this thread's map is ignored.
    if (it == ThreadSockets().sockets.end())
        return false;
    // The object is not touched after its handler returns, so a handler may close the socket.
    CAsyncSocket* target = it->second;
    switch (event)
    {
    case FD_READ: target->OnReceive(errorCode); break;
    case FD_WRITE: target->OnSend(errorCode); break;
    case FD_OOB: target->OnOutOfBandData(errorCode); break;
    case FD_ACCEPT: target->OnAccept(errorCode); break;
    case FD_CONNECT: target->OnConnect(errorCode); break;
    case FD_CLOSE: target->OnClose(errorCode); break;
    default: break;
    }
    return true;
}

namespace
{
void CleanUpSockets()
{
    WSACleanup();
}
}

BOOL AfxSocketInit(WSADATA* lpwsaData)
{
    static bool s_started = false;
    if (s_started)
        return TRUE;
    WSADATA data;
    // Asks for Winsock 1.1. The caller's structure is filled only by the call that does the
    // startup; later calls return early.
    if (WSAStartup(MAKEWORD(1, 1), lpwsaData ? lpwsaData : &data) != 0)
        return FALSE;
    s_started = true;
    // Registered once, after success, so that the one WSAStartup is matched by one WSACleanup at
    // exit.
    std::atexit(CleanUpSockets);
    return TRUE;
}
