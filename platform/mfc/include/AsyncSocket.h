#pragma once
#include <afx.h>

#include <winsock2.h>

// CAsyncSocket: a socket whose notifications arrive as virtual calls on the
// thread that created it, through that thread's hidden socket window.
class CAsyncSocket
{
public:
    CAsyncSocket() = default;
    CAsyncSocket(const CAsyncSocket&) = delete;
    CAsyncSocket& operator=(const CAsyncSocket&) = delete;
    virtual ~CAsyncSocket();

    BOOL Create(UINT socketPort = 0, int socketType = SOCK_STREAM,
                long events = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE,
                LPCSTR socketAddress = nullptr);
    virtual void Close();
    // Takes a socket handle over, its notifications included.
    BOOL Attach(SOCKET socket, long events = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE);
    // Gives the handle away: no more notifications, and Close no longer closes it.
    SOCKET Detach();
    BOOL AsyncSelect(long events = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE);

    BOOL Connect(LPCSTR hostAddress, UINT hostPort);
    BOOL Connect(const SOCKADDR* address, int addressLength);
    virtual int Receive(void* buffer, int length, int flags = 0);
    virtual int Send(const void* buffer, int length, int flags = 0);
    BOOL GetPeerName(SOCKADDR* address, int* addressLength);
    BOOL GetSockName(SOCKADDR* address, int* addressLength);
    BOOL Listen(int connectionBacklog = 5);
    // The waiting connection into connectedSocket (which must hold no socket),
    // with the notifications of this socket.
    virtual BOOL Accept(CAsyncSocket& connectedSocket, SOCKADDR* address = nullptr, int* addressLength = nullptr);

    static int GetLastError() { return WSAGetLastError(); }
    operator SOCKET() const { return m_hSocket; }

    SOCKET m_hSocket = INVALID_SOCKET;

    virtual void OnReceive(int errorCode);
    virtual void OnSend(int errorCode);
    virtual void OnOutOfBandData(int errorCode);
    virtual void OnAccept(int errorCode);
    virtual void OnConnect(int errorCode);
    virtual void OnClose(int errorCode);

    // Routes one notification of the socket window; false when the socket is
    // not one of this thread's.
    static bool DispatchNotification(SOCKET socket, long event, int errorCode);

private:
    long m_nEvents = 0;
};

// Starts Windows Sockets 1.1 for the process (once; it is cleaned up when the
// process ends). FALSE when the socket library cannot be started.
BOOL AfxSocketInit(WSADATA* lpwsaData = nullptr);
