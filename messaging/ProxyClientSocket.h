#pragma once
#include "ProxySocket.h"

// A proxy socket with a blocking connect for the UI thread: it pumps the
// thread's messages until the tunnel is open, the negotiation fails or the
// time-out passes.
class CProxyClientSocket : public CProxySocket
{
public:
    CProxyClientSocket();
    ~CProxyClientSocket() override;

    void OnSend(int errorCode) override;
    void OnProxyError(int operation) override;
    void OnProxyBound(DWORD, UINT) override {}
    // TRUE once the tunnel to host and port is open. A user (even an empty
    // one) sends credentials to SOCKS5 and HTTP proxies. A WM_QUIT that
    // arrives meanwhile ends the wait and is put back in the queue.
    virtual BOOL ConnectBlocking(LPCSTR host, int port, int proxyType, LPCSTR proxyHost, int proxyPort, LPCSTR user,
                                 LPCSTR password, int timeoutSeconds, int unused = 0);

private:
    HANDLE m_hTunnelEvent;
    int m_nSendNotifications = 0;
    bool m_bFailed = false;
};
