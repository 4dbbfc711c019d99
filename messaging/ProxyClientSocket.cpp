/*
 * Turns the event-driven proxy negotiation into one blocking call. ConnectBlocking starts the
 * connect and then dispatches the thread's messages, because CAsyncSocket delivers its
 * notifications as window messages. OnSend and OnProxyError run inside that loop and signal the
 * event that ends the wait. Other handlers of the thread run there too, so the socket object must
 * outlive the call.
 */
#include "ProxyClientSocket.h"

#include <afxwin.h>

CProxyClientSocket::CProxyClientSocket()
{
    m_hTunnelEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

CProxyClientSocket::~CProxyClientSocket()
{
    CloseHandle(m_hTunnelEvent);
}

void CProxyClientSocket::OnSend(int errorCode)
{
    CAsyncSocket::OnSend(errorCode);
    ++m_nSendNotifications;
    if (IsTunnelOpen())
        SetEvent(m_hTunnelEvent);
}

void CProxyClientSocket::OnProxyError(int)
{
    m_bFailed = true;
    SetEvent(m_hTunnelEvent);
}

BOOL CProxyClientSocket::ConnectBlocking(LPCSTR host, int port, int proxyType, LPCSTR proxyHost, int proxyPort,
                                         LPCSTR user, LPCSTR password, int timeoutSeconds, int)
{
    switch (proxyType)
    {
    case PROXY_KIND_NONE: UseProxyType(proxyType); break;
    case PROXY_KIND_SOCKS4:
    case PROXY_KIND_SOCKS4A: UseProxy(proxyType, proxyHost, proxyPort); break;
    case PROXY_KIND_SOCKS5:
    case PROXY_KIND_HTTP:
        if (user)
            UseProxyWithLogin(proxyType, proxyHost, proxyPort, user, password ? password : "");
        else
            UseProxy(proxyType, proxyHost, proxyPort);
        break;
    default: return FALSE;
    }
    if (!Create())
        return FALSE;
    ResetEvent(m_hTunnelEvent);
    m_nSendNotifications = 0;
    m_bFailed = false;
    if (!Connect(host, static_cast<UINT>(port)) && WSAGetLastError() != WSAEWOULDBLOCK)
    {
        Close();
        return FALSE;
    }

    // One deadline for the whole negotiation, whatever traffic comes meanwhile.
    DWORD deadline = GetTickCount() + static_cast<DWORD>(timeoutSeconds) * 1000;
    for (;;)
    {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
            if (message.message == WM_QUIT)
            {
                Close();
                PostQuitMessage(static_cast<int>(message.wParam));
                return FALSE;
            }
            // Thread messages and PreTranslateMessage work here as in any pump.
            if (!AfxPreTranslateMessage(&message))
            {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
        if (IsTunnelOpen() && !m_bFailed)
            return TRUE;
        // Fail closes the socket before it calls OnProxyError, so no Close is needed here.
        if (m_bFailed)
            return FALSE;
        // The signed difference stays right when the tick count wraps: with the deadline at 0x100
        // and the clock at 0xFFFFFF00, 0x200 or 512 ms remain.
        LONG remaining = static_cast<LONG>(deadline - GetTickCount());
        if (remaining <= 0)
        {
            Close();
            return FALSE;
        }
        // Wakes for the event or for new input. The result is not needed, since the loop checks
        // the queue, both flags and the deadline again.
        MsgWaitForMultipleObjects(1, &m_hTunnelEvent, FALSE, static_cast<DWORD>(remaining), QS_ALLINPUT);
    }
}
