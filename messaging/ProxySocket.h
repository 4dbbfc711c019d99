#pragma once
#include <afxsock.h>

#include "ProxyProtocol.h"

#include <string>

// Why the last negotiation failed.
enum
{
    PROXY_ERROR_NONE = 0,
    PROXY_ERROR_CONNECT = 1,            // the proxy could not be reached
    PROXY_ERROR_NEGOTIATION = 2,
    PROXY_ERROR_SOCKS5_VERSION = 3,
    PROXY_ERROR_SOCKS5_METHOD = 4,      // none of the offered methods accepted
    PROXY_ERROR_SOCKS5_LOGIN = 5,       // the credentials were refused
    PROXY_ERROR_SOCKS5_NO_LOGIN = 6,    // credentials demanded, none set
    PROXY_ERROR_SOCKS4_NAME = 7,        // a SOCKS4 target name that does not resolve
};

// A socket that reaches its target through a SOCKS4, SOCKS4A, SOCKS5 or HTTP
// CONNECT proxy, negotiating inside its notifications; once the tunnel is
// open (OnSend(0) with IsTunnelOpen) it is the plain connected socket. It can
// also have a SOCKS proxy listen for one incoming connection (BIND):
// OnProxyBound names the address the proxy listens on, OnAccept(0) says that
// the connection came, and AcceptViaProxy hands it over. While a negotiation
// runs, Send and Receive fail with WSAEWOULDBLOCK.
class CProxySocket : public CAsyncSocket
{
public:
    CProxySocket() = default;
    ~CProxySocket() override;

    void UseProxyType(int type);
    void UseProxy(int type, LPCSTR proxyHost, int proxyPort);
    void UseProxyWithLogin(int type, LPCSTR proxyHost, int proxyPort, LPCSTR user, LPCSTR password);

    void Close() override;
    int Receive(void* buffer, int length, int flags = 0) override;
    int Send(const void* buffer, int length, int flags = 0) override;
    void OnReceive(int errorCode) override;
    void OnConnect(int errorCode) override;
    // A proxy that closes while the negotiation runs fails it, after what it
    // sent before closing has been read.
    void OnClose(int errorCode) override;

    // Non-blocking: FALSE with WSAEWOULDBLOCK counts as started.
    virtual BOOL Connect(const SOCKADDR* address, int addressLength);
    virtual BOOL Connect(LPCSTR host, UINT port);
    // After OnAccept: the incoming connection into connectedSocket (which must
    // hold no socket), its address into address when given. Through a proxy
    // the connection is this socket's own, which moves over and leaves this
    // object closed; without one it is CAsyncSocket::Accept. FALSE with
    // WSAEWOULDBLOCK while the connection has not come yet.
    virtual BOOL AcceptViaProxy(CAsyncSocket& connectedSocket, SOCKADDR* address = nullptr,
                                int* addressLength = nullptr);
    // Has the SOCKS proxy listen for one connection from peerHost (null or
    // empty: from any host) and peerPort (0: any); TRUE once started.
    // Without a proxy the socket itself listens. HTTP proxies cannot listen
    // (WSAEOPNOTSUPP); a SOCKS4 peer name that does not resolve fails at once.
    virtual BOOL ListenViaProxy(LPCSTR peerHost, UINT peerPort);
    // CAsyncSocket::Listen without a proxy; through one, ListenViaProxy for a
    // connection from any host.
    virtual BOOL Listen(int connectionBacklog = 5);
    // A negotiation failed and the socket was closed.
    virtual void OnProxyError(int operation) = 0;
    // The proxy listens for the incoming connection on address (network
    // order) and port (host order): the peer is to connect there.
    virtual void OnProxyBound(DWORD address, UINT port) = 0;

    int GetProxyError() const { return m_nLastError; }
    BOOL IsTunnelOpen() const { return m_bTunnelOpen; }

private:
    enum Gathered { GATHER_WAIT, GATHER_DONE, GATHER_FAILED };

    void SendOpeningRequest();
    bool SendRequest(const std::string& request);
    Gathered Gather(size_t size);
    Gathered GatherSocks5Reply(bool checkVersion);
    void OnSocks4Reply();
    void OnSocks5Reply();
    void OnListening(DWORD address, WORD port);
    void OnIncoming(DWORD address, WORD port);
    void SendSocks5Request();
    void OnHttpResponse();
    void Succeed();
    void Fail(int reason);
    BOOL ConnectToProxy();

    int m_nProxyType = PROXY_KIND_NONE;
    CString m_strProxyHost;
    int m_nProxyPort = 0;
    CString m_strUser;
    CString m_strPassword;
    bool m_bUseCredentials = false;

    CString m_strTargetHost;        // empty when the target was given as an address
    WORD m_wTargetPort = 0;         // network order
    DWORD m_dwTargetAddress = 0;    // network order; 0: the proxy resolves the name
    std::string m_reply;            // the proxy's current reply, or its HTTP response
    int m_nStep = 0;
    int m_nOperation = 0;           // 1 while a connect negotiation runs, 2 while a listen
    int m_nLastError = PROXY_ERROR_NONE;
    bool m_bDirect = false;         // connecting without a proxy
    BOOL m_bTunnelOpen = FALSE;
    bool m_bIncoming = false;       // a listen's connection came and was not taken yet
    DWORD m_dwIncomingAddress = 0;  // its address and port, network order
    WORD m_wIncomingPort = 0;
};
