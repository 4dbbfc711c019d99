// A proxy that listens for one incoming connection (SOCKS BIND): against the
// scripted proxy for every reply it can give, and against the real danted.
#include "ProxySocket.h"

#include "GameServerControl.h"
#include "ProxySettings.h"
#include "TestHex.h"
#include "TestSockets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Default limit for PumpUntil and the overall limit in ReceiveSome.
const DWORD WAIT_MS = 10000;
// On a little-endian host this lies in memory as 7f 00 00 01, so it goes into s_addr and compares
// with the reported bound address without htonl.
const DWORD LOOPBACK = 0x0100007F;      // 127.0.0.1 in network order

// Records what a listen through a proxy reports.
class CListeningSocket : public CProxySocket
{
public:
    bool m_bBound = false;
    DWORD m_dwBoundAddress = 0;
    UINT m_nBoundPort = 0;
    bool m_bAccepted = false;
    // Starts at -1, so a 0 here proves that OnAccept ran and reported success.
    int m_nAcceptError = -1;
    bool m_bFailed = false;
    int m_nFailedOperation = 0;

    // The address arrives in network order and the port in host order; the tests compare them with
    // LOOPBACK and with a plain port number.
    void OnProxyBound(DWORD address, UINT port) override
    {
        m_bBound = true;
        m_dwBoundAddress = address;
        m_nBoundPort = port;
    }
    // Only notes the event. The connection is left waiting, so the test itself takes it with
    // AcceptViaProxy after PumpUntil returns.
    void OnAccept(int errorCode) override
    {
        m_bAccepted = true;
        m_nAcceptError = errorCode;
    }
    void OnProxyError(int operation) override
    {
        m_bFailed = true;
        m_nFailedOperation = operation;
    }
};

// Runs the thread's socket notifications until done() holds or the time-out.
template <typename Done> bool PumpUntil(Done done, DWORD timeoutMs = WAIT_MS)
{
    // Unsigned tick arithmetic survives the counter's wrap: from 0xFFFFFF00 to 0x00000100 the
    // difference is still 512 ms.
    DWORD start = GetTickCount();
    while (!done())
    {
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return false;
        MSG message;
        // CAsyncSocket reports its events through window messages on this thread, so no callback
        // runs unless they are dispatched here. The queue is emptied before the wait, because
        // MsgWaitForMultipleObjects wakes for new input and not for messages an earlier peek
        // already saw.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        // The dispatch above may have fulfilled the condition. Without this second test the thread
        // could sleep for the rest of the time-out, as no further message need come.
        if (!done())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs - elapsed, QS_ALLINPUT);
    }
    return true;
}

// A plain blocking connection to 127.0.0.1:port, the peer that the listen waits for.
SOCKET ConnectPeer(int port, sockaddr_in& local)
{
    SOCKET peer = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = LOOPBACK;
    address.sin_port = htons(static_cast<u_short>(port));
    // The system completes the handshake from the listener's backlog, so this blocking call
    // returns before anyone accepts. That lets one thread play both peer and listener. On failure
    // the caller gets INVALID_SOCKET and local stays untouched.
    if (connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        closesocket(peer);
        return INVALID_SOCKET;
    }
    int size = sizeof(local);
    // Reads back the port that the system picked for this end; ExpectTunnel compares it with the
    // one the proxy reports. The caller has to close the returned socket.
    getsockname(peer, reinterpret_cast<sockaddr*>(&local), &size);
    return peer;
}

// Up to count bytes that arrive within the time-out.
std::string ReceiveSome(SOCKET socket, size_t count)
{
    std::string bytes;
    DWORD start = GetTickCount();
    while (bytes.size() < count && GetTickCount() - start < WAIT_MS)
    {
        // select overwrites the set with its result, so it is rebuilt on each pass.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket, &readable);
        // Waiting in slices of one second lets the loop look at its deadline again, so a silent
        // peer costs WAIT_MS plus at most about a second.
        timeval wait = {1, 0};
        if (select(0, &readable, nullptr, nullptr, &wait) != 1)
            continue;
        char chunk[256];
        // Asks for no more than is still missing: with count 6 and 2 bytes in hand it asks for 4.
        // Whatever follows stays in the socket for the next call.
        int got = recv(socket, chunk, static_cast<int>(count - bytes.size() < sizeof(chunk) ? count - bytes.size()
                                                                                            : sizeof(chunk)), 0);
        // A closed or broken connection ends the wait early; the caller then sees a short string
        // and its comparison fails.
        if (got <= 0)
            break;
        bytes.append(chunk, static_cast<size_t>(got));
    }
    return bytes;
}

// The accepted connection carries bytes both ways; first are the bytes the
// proxy sent right behind its second reply.
void ExpectTunnel(CListeningSocket& listening, SOCKET peer, const sockaddr_in* peerAddress,
                  const std::string& firstBytes)
{
    CAsyncSocket connection;
    sockaddr_in address = {};
    int size = sizeof(address);
    // Needs OnAccept to have come first; before that the same call fails with WSAEWOULDBLOCK.
    ASSERT_TRUE(listening.AcceptViaProxy(connection, reinterpret_cast<SOCKADDR*>(&address), &size));
    // With a proxy the connection to the proxy itself becomes the accepted one, so a listening
    // socket serves one peer and has no handle left afterwards. A direct listen keeps its handle.
    EXPECT_EQ(INVALID_SOCKET, listening.m_hSocket) << "the connection moved over";
    EXPECT_EQ(static_cast<int>(sizeof(address)), size);
    // Null when the script made up its own second reply, which cannot name the real peer.
    if (peerAddress)
    {
        EXPECT_EQ(peerAddress->sin_addr.s_addr, address.sin_addr.s_addr);
        EXPECT_EQ(ntohs(peerAddress->sin_port), ntohs(address.sin_port)) << "the incoming connection's port";
    }
    // Takes the raw handle out of the object, so the plain socket calls below work on it and its
    // destructor does not close it. The closesocket at the end does that instead.
    SOCKET handle = connection.Detach();
    ASSERT_NE(INVALID_SOCKET, handle);
    ASSERT_EQ(4, send(peer, "ping", 4, 0));
    // The early bytes must come out ahead of the peer's: with firstBytes "hi" this reads six
    // bytes, "hiping". A negotiation that read past its reply would lose the "hi".
    EXPECT_EQ(firstBytes + "ping", ReceiveSome(handle, firstBytes.size() + 4));
    ASSERT_EQ(4, send(handle, "pong", 4, 0));
    EXPECT_EQ("pong", ReceiveSome(peer, 4));
    closesocket(handle);
}

// Tells which callbacks a row expects: REFUSED only OnProxyError, BOUND first OnProxyBound and
// then OnProxyError, ACCEPTED first OnProxyBound and then OnAccept.
enum Outcome
{
    REFUSED,        // fails before the proxy listens
    BOUND,          // the proxy listens, then the incoming connection fails
    ACCEPTED,
};

// One scripted listen: how the socket is set up, what the proxy is told to do, and what the client
// must send and report.
struct ListenRow
{
    const char* name;
    int kind;
    const char* peerHost;           // null: Listen(), a connection from any host
    // Used only together with a peerHost.
    int peerPort;
    const char* user;               // null: no credentials
    // Sent to the scripted proxy behind the word "script"; first= and second= replace the two
    // replies a listen gets.
    std::string script;
    // The client's messages in hex, one string for each message, in the order they are sent.
    std::vector<std::string> requests;
    Outcome outcome;
    int error;                      // the last error of a failure
    bool boundNamesTheListener;     // OnProxyBound names 127.0.0.1 and the listener's port
    std::string firstBytes;         // tunnel bytes right behind the second reply
};

// Each row runs in two stages, because a proxy answers a listen twice: once when it has a
// listening port and again when the peer has connected. The test pumps until the first answer,
// connects a peer to the port, pumps until the second, and then checks either the tunnel or the
// closed socket.
TEST(ProxySocketListen, ListensWithAScriptedProxy)
{
    // Port 0 and address 0, which the client sends when the listen names no peer.
    const std::string anyPeer = "0000" "00000000";
    // What a socks5 client without a login sends first. Rows with a login expect 05020200 instead,
    // followed by the login message.
    const std::string greeting = "050100";
    const ListenRow rows[] = {
        {"socks4 for any host", PROXY_KIND_SOCKS4, nullptr, 0, nullptr, "socks4",
         {"0402" + anyPeer + "00"}, ACCEPTED, 0, true, ""},
        {"socks4 for a named peer", PROXY_KIND_SOCKS4, "127.0.0.1", 5000, nullptr, "socks4",
         {"0402" "1388" "7f000001" "00"}, ACCEPTED, 0, true, ""},
        {"socks4 listening on address 0 means the proxy's own", PROXY_KIND_SOCKS4, nullptr, 0, nullptr,
         "socks4 anyaddr", {"0402" + anyPeer + "00"}, ACCEPTED, 0, true, ""},
        {"socks4 dribbled, tunnel bytes behind the second reply", PROXY_KIND_SOCKS4, nullptr, 0, nullptr,
         "socks4 dribble after=" + Hex("hi"), {"0402" + anyPeer + "00"}, ACCEPTED, 0, true, "hi"},
        {"socks4 refuses to listen", PROXY_KIND_SOCKS4, nullptr, 0, nullptr, "socks4 first=005b000000000000",
         {"0402" + anyPeer + "00"}, REFUSED, PROXY_ERROR_NEGOTIATION, false, ""},
        {"socks4 refuses the incoming connection", PROXY_KIND_SOCKS4, nullptr, 0, nullptr,
         "socks4 second=005b000000000000", {"0402" + anyPeer + "00"}, BOUND, PROXY_ERROR_NEGOTIATION, true, ""},
        {"socks4 closes halfway through the second reply", PROXY_KIND_SOCKS4, nullptr, 0, nullptr,
         "socks4 closeafter=11", {"0402" + anyPeer + "00"}, BOUND, PROXY_ERROR_NEGOTIATION, true, ""},
        {"socks4a sends a peer name that does not resolve", PROXY_KIND_SOCKS4A, "peer.invalid", 21, nullptr,
         "socks4", {"0402" "0015" "00000001" "00" + Hex("peer.invalid") + "00"}, ACCEPTED, 0, true, ""},
        {"socks5 for any host", PROXY_KIND_SOCKS5, nullptr, 0, nullptr, "socks5",
         {greeting, "05020001" "00000000" "0000"}, ACCEPTED, 0, true, ""},
        {"socks5 with a login", PROXY_KIND_SOCKS5, "127.0.0.1", 80, "u", "socks5 method=0502",
         {"05020200", "0101750170", "05020001" "7f000001" "0050"}, ACCEPTED, 0, true, ""},
        {"socks5 sends a peer name that does not resolve", PROXY_KIND_SOCKS5, "peer.invalid", 21, nullptr, "socks5",
         {greeting, "050200030c" + Hex("peer.invalid") + "0015"}, ACCEPTED, 0, true, ""},
        {"socks5 dribbled", PROXY_KIND_SOCKS5, nullptr, 0, nullptr, "socks5 dribble",
         {greeting, "05020001" "00000000" "0000"}, ACCEPTED, 0, true, ""},
        {"socks5 second reply naming a host: all of it is read, the tunnel bytes stay whole", PROXY_KIND_SOCKS5,
         nullptr, 0, nullptr, "socks5 second=0500000309" + Hex("peer.test") + "0050 after=" + Hex("hi"),
         {greeting, "05020001" "00000000" "0000"}, ACCEPTED, 0, true, "hi"},
        {"socks5 refuses to listen", PROXY_KIND_SOCKS5, nullptr, 0, nullptr, "socks5 first=05020001000000000000",
         {greeting, "05020001" "00000000" "0000"}, REFUSED, PROXY_ERROR_NEGOTIATION, false, ""},
        {"socks5 listening on an IPv6 address that cannot be named", PROXY_KIND_SOCKS5, nullptr, 0, nullptr,
         "socks5 first=05000004" + std::string(32, '0') + "1f90", {greeting, "05020001" "00000000" "0000"}, REFUSED,
         PROXY_ERROR_NEGOTIATION, false, ""},
        {"socks5 refuses the incoming connection", PROXY_KIND_SOCKS5, nullptr, 0, nullptr,
         "socks5 second=05050001000000000000", {greeting, "05020001" "00000000" "0000"}, BOUND,
         PROXY_ERROR_NEGOTIATION, true, ""},
        {"socks5 accepts no method", PROXY_KIND_SOCKS5, nullptr, 0, nullptr, "socks5 method=05ff", {greeting},
         REFUSED, PROXY_ERROR_SOCKS5_METHOD, false, ""},
        {"socks5 wrong version", PROXY_KIND_SOCKS5, nullptr, 0, nullptr, "socks5 method=0400", {greeting}, REFUSED,
         PROXY_ERROR_SOCKS5_VERSION, false, ""},
        {"socks5 refuses the login", PROXY_KIND_SOCKS5, nullptr, 0, "u", "socks5 method=0502 auth=0101",
         {"05020200", "0101750170"}, REFUSED, PROXY_ERROR_SOCKS5_LOGIN, false, ""},
        {"socks5 demands a login that is not set", PROXY_KIND_SOCKS5, nullptr, 0, nullptr, "socks5 method=0502",
         {greeting}, REFUSED, PROXY_ERROR_SOCKS5_NO_LOGIN, false, ""},
    };
    for (const ListenRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new scripted proxy for each row, so that no row reads lines logged for an earlier one.
        CGameServerControl proxy("scriptproxy.state");
        int proxyPort = proxy.Listen("");
        ASSERT_NE(0, proxyPort);
        // The script must be in place before the socket starts its listen below, as that is when
        // the proxy gets its first request.
        ASSERT_TRUE(proxy.Command("script " + row.script));
        CListeningSocket listening;
        if (row.user)
            listening.UseProxyWithLogin(row.kind, "127.0.0.1", proxyPort, row.user, "p");
        else
            listening.UseProxy(row.kind, "127.0.0.1", proxyPort);
        ASSERT_TRUE(listening.Create());
        // Success means only that the negotiation has begun; its result comes through the
        // callbacks. Listen() goes through the proxy too once one is set.
        ASSERT_TRUE(row.peerHost ? listening.ListenViaProxy(row.peerHost, static_cast<UINT>(row.peerPort))
                                 : listening.Listen());

        // The result is not needed: after a time-out both flags are false, and the checks on
        // m_bBound and m_bFailed report it.
        PumpUntil([&] { return listening.m_bBound || listening.m_bFailed; });
        EXPECT_EQ(row.outcome != REFUSED, listening.m_bBound);
        int listenerPort = 0;
        if (listening.m_bBound)
        {
            std::string bound = proxy.WaitFor("bound ", 5000);
            ASSERT_FALSE(bound.empty());
            // Skips the six characters of "bound ", so "bound 5000" gives 5000. This is the
            // proxy's own word on its port, independent of what the client made of the reply.
            listenerPort = std::atoi(bound.c_str() + 6);
            if (row.boundNamesTheListener)
            {
                // Holds for the anyaddr row as well: there the reply names address 0, and the
                // socket must put in the address at which it reached the proxy.
                EXPECT_EQ(LOOPBACK, listening.m_dwBoundAddress);
                EXPECT_EQ(static_cast<UINT>(listenerPort), listening.m_nBoundPort);
            }
            EXPECT_FALSE(listening.m_bAccepted);
            // Asking too early must fail without harm, since the same listen goes on below and
            // still has to accept.
            CAsyncSocket early;
            EXPECT_FALSE(listening.AcceptViaProxy(early));
            EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError()) << "no connection yet";
            char byte = 0;
            // Until the second reply the connection carries the negotiation, so a byte sent now
            // would end up in it and a byte read now could be part of a reply.
            EXPECT_EQ(SOCKET_ERROR, listening.Send("x", 1));
            EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError()) << "still negotiating";
            EXPECT_EQ(SOCKET_ERROR, listening.Receive(&byte, 1));
            EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
        }
        SOCKET peer = INVALID_SOCKET;
        sockaddr_in peerAddress = {};
        // A refused listen has no port to connect to, so peer stays INVALID_SOCKET and the
        // clean-up at the end passes it by.
        if (listening.m_bBound)
        {
            peer = ConnectPeer(listenerPort, peerAddress);
            ASSERT_NE(INVALID_SOCKET, peer);
            PumpUntil([&] { return listening.m_bAccepted || listening.m_bFailed; });
        }
        // Compares in order, one logged line for each expected request. Checking at the end is
        // possible because WaitFor finds lines that were logged earlier.
        for (const std::string& request : row.requests)
            EXPECT_EQ("request " + request, proxy.WaitFor("request ", 5000));
        EXPECT_EQ(row.outcome == ACCEPTED, listening.m_bAccepted);
        if (row.outcome == ACCEPTED)
        {
            EXPECT_EQ(0, listening.m_nAcceptError);
            EXPECT_FALSE(listening.m_bFailed);
            EXPECT_EQ(PROXY_ERROR_NONE, listening.GetProxyError());
            // A second= script sends a fixed reply, such as peer.test with port 0050, so only the
            // other rows can be held to the peer's real address.
            bool namedPeer = row.script.find("second=") == std::string::npos;
            ExpectTunnel(listening, peer, namedPeer ? &peerAddress : nullptr, row.firstBytes);
        }
        else
        {
            EXPECT_TRUE(listening.m_bFailed);
            EXPECT_EQ(2, listening.m_nFailedOperation) << "the listen";
            EXPECT_EQ(row.error, listening.GetProxyError());
            EXPECT_EQ(INVALID_SOCKET, listening.m_hSocket) << "closed";
        }
        if (peer != INVALID_SOCKET)
            closesocket(peer);
    }
}

// These listens fail in the call itself, with the reason in WSAGetLastError, so the test pumps no
// messages.
TEST(ProxySocketListen, WhatCannotListenFailsAtOnce)
{
    struct Case { const char* name; int kind; const char* peerHost; int lastError; int wsaError; };
    // Socks4 has no field for a name, so one that does not resolve ends the listen here, while the
    // socks4a and socks5 rows above pass it on to the proxy. For http only the Windows error is
    // set and the proxy error stays PROXY_ERROR_NONE.
    const Case cases[] = {
        {"a socks4 peer name that does not resolve", PROXY_KIND_SOCKS4, "peer.invalid", PROXY_ERROR_SOCKS4_NAME,
         WSAEINVAL},
        {"an http proxy has no listen", PROXY_KIND_HTTP, "127.0.0.1", PROXY_ERROR_NONE, WSAEOPNOTSUPP},
        {"an http proxy, any host", PROXY_KIND_HTTP, nullptr, PROXY_ERROR_NONE, WSAEOPNOTSUPP},
    };
    for (const Case& test : cases)
    {
        CListeningSocket listening;
        listening.UseProxy(test.kind, "127.0.0.1", ClosedPort());
        ASSERT_TRUE(listening.Create());
        BOOL started = test.peerHost ? listening.ListenViaProxy(test.peerHost, 21) : listening.Listen();
        EXPECT_FALSE(started) << test.name;
        EXPECT_EQ(test.wsaError, WSAGetLastError()) << test.name;
        EXPECT_EQ(test.lastError, listening.GetProxyError()) << test.name;
    }
}

// Unlike the cases above, Listen succeeds here, because the connection to the proxy is still under
// way; its failure arrives later through OnProxyError.
TEST(ProxySocketListen, AnUnreachableProxyFailsTheListen)
{
    CListeningSocket listening;
    listening.UseProxy(PROXY_KIND_SOCKS5, "127.0.0.1", ClosedPort());
    ASSERT_TRUE(listening.Create());
    ASSERT_TRUE(listening.Listen());
    EXPECT_TRUE(PumpUntil([&] { return listening.m_bFailed; }));
    EXPECT_EQ(2, listening.m_nFailedOperation);
    EXPECT_EQ(PROXY_ERROR_CONNECT, listening.GetProxyError());
    EXPECT_FALSE(listening.m_bBound);
}

TEST(ProxySocketListen, WithoutAProxyTheSocketListensItself)
{
    CListeningSocket listening;
    listening.UseProxyType(PROXY_KIND_NONE);
    // Port 0 lets the system pick a free port, which GetSockName reads back below. FD_ACCEPT has
    // to be among the events, or OnAccept would not be called.
    ASSERT_TRUE(listening.Create(0, SOCK_STREAM, FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE,
                                 "127.0.0.1"));
    ASSERT_TRUE(listening.Listen());
    sockaddr_in local = {};
    int size = sizeof(local);
    ASSERT_TRUE(listening.GetSockName(reinterpret_cast<SOCKADDR*>(&local), &size));
    sockaddr_in peerAddress = {};
    SOCKET peer = ConnectPeer(ntohs(local.sin_port), peerAddress);
    ASSERT_NE(INVALID_SOCKET, peer);
    ASSERT_TRUE(PumpUntil([&] { return listening.m_bAccepted; })) << "the socket's own accept notification";
    EXPECT_FALSE(listening.m_bBound) << "no proxy bound anything";
    CAsyncSocket connection;
    sockaddr_in address = {};
    size = sizeof(address);
    ASSERT_TRUE(listening.AcceptViaProxy(connection, reinterpret_cast<SOCKADDR*>(&address), &size));
    // The opposite of a listen through a proxy: accepting creates a second socket and leaves this
    // one in place.
    EXPECT_NE(INVALID_SOCKET, listening.m_hSocket) << "still listening";
    // Both ports are in network order, so they compare without conversion.
    EXPECT_EQ(peerAddress.sin_port, address.sin_port);
    SOCKET handle = connection.Detach();
    ASSERT_EQ(4, send(peer, "ping", 4, 0));
    EXPECT_EQ("ping", ReceiveSome(handle, 4));
    closesocket(handle);
    closesocket(peer);
}

// danted listens for real: the peer connects to the address that the proxy
// named, from the host the listen named (or from any host).
TEST(ProxySocketListen, DantedListensAndRelaysTheIncomingConnection)
{
    std::map<std::string, std::string> settings = ProxySettings();
    // An unreadable state file fails the test here and not later with a misleading port error.
    ASSERT_FALSE(settings.empty()) << "the proxies' state file";
    // portName is a key in the state file, not a port.
    struct Case { const char* name; int kind; const char* portName; bool login; const char* peerHost; };
    const Case cases[] = {
        {"socks4, for the peer's host", PROXY_KIND_SOCKS4, "DANTE_PORT", false, "127.0.0.1"},
        {"socks4, for any host", PROXY_KIND_SOCKS4, "DANTE_PORT", false, nullptr},
        {"socks5, for the peer's host", PROXY_KIND_SOCKS5, "DANTE_PORT", false, "127.0.0.1"},
        {"socks5, for any host", PROXY_KIND_SOCKS5, "DANTE_PORT", false, nullptr},
        {"socks5 with a login", PROXY_KIND_SOCKS5, "DANTE_AUTH_PORT", true, "127.0.0.1"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        CListeningSocket listening;
        // A missing name gives an empty string and so port 0, which the next line catches.
        int proxyPort = std::atoi(settings[test.portName].c_str());
        ASSERT_NE(0, proxyPort);
        if (test.login)
            listening.UseProxyWithLogin(test.kind, "127.0.0.1", proxyPort, settings["PROXY_USER"].c_str(),
                                        settings["PROXY_PASSWORD"].c_str());
        else
            listening.UseProxy(test.kind, "127.0.0.1", proxyPort);
        ASSERT_TRUE(listening.Create());
        // The peer gets its port from the system only when it connects, so the listen names the
        // host and leaves the port at 0.
        ASSERT_TRUE(test.peerHost ? listening.ListenViaProxy(test.peerHost, 0) : listening.Listen());
        ASSERT_TRUE(PumpUntil([&] { return listening.m_bBound || listening.m_bFailed; }));
        ASSERT_TRUE(listening.m_bBound) << "last error " << listening.GetProxyError();
        EXPECT_EQ(LOOPBACK, listening.m_dwBoundAddress);
        sockaddr_in peerAddress = {};
        // No control channel tells the port here: the one taken from the proxy's reply is the only
        // way to reach its listener, so a wrong reading fails the connection.
        SOCKET peer = ConnectPeer(static_cast<int>(listening.m_nBoundPort), peerAddress);
        ASSERT_NE(INVALID_SOCKET, peer);
        ASSERT_TRUE(PumpUntil([&] { return listening.m_bAccepted || listening.m_bFailed; }));
        EXPECT_TRUE(listening.m_bAccepted) << "last error " << listening.GetProxyError();
        if (listening.m_bAccepted)
            ExpectTunnel(listening, peer, &peerAddress, "");
        closesocket(peer);
    }
}

TEST(ProxySocketListen, DantedRefusesWhatItsRulesDoNotAllow)
{
    std::map<std::string, std::string> settings = ProxySettings();
    ASSERT_FALSE(settings.empty());
    struct Case
    {
        const char* name;
        int kind;
        const char* portName;
        const char* peerHost;
        // Whether the proxy agrees to listen before it refuses; if so, the test must connect a
        // peer to bring about the refusal.
        bool bound;
        int error;
    };
    const Case cases[] = {
        {"socks4: a connection from another host than the listen named", PROXY_KIND_SOCKS4, "DANTE_PORT",
         "10.1.2.3", true, PROXY_ERROR_NEGOTIATION},
        {"socks5: a connection from another host than the listen named", PROXY_KIND_SOCKS5, "DANTE_PORT",
         "10.1.2.3", true, PROXY_ERROR_NEGOTIATION},
        {"socks4 where only a socks5 login is taken", PROXY_KIND_SOCKS4, "DANTE_AUTH_PORT", "127.0.0.1", false,
         PROXY_ERROR_NEGOTIATION},
        {"socks5 without the login it demands", PROXY_KIND_SOCKS5, "DANTE_AUTH_PORT", "127.0.0.1", false,
         PROXY_ERROR_SOCKS5_METHOD},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        CListeningSocket listening;
        listening.UseProxy(test.kind, "127.0.0.1", std::atoi(settings[test.portName].c_str()));
        ASSERT_TRUE(listening.Create());
        ASSERT_TRUE(listening.ListenViaProxy(test.peerHost, 0));
        ASSERT_TRUE(PumpUntil([&] { return listening.m_bBound || listening.m_bFailed; }));
        EXPECT_EQ(test.bound, listening.m_bBound);
        SOCKET peer = INVALID_SOCKET;
        if (listening.m_bBound)
        {
            sockaddr_in peerAddress = {};
            peer = ConnectPeer(static_cast<int>(listening.m_nBoundPort), peerAddress);
            ASSERT_NE(INVALID_SOCKET, peer);
            // The peer's own connect has succeeded by now; the refusal shows only in the proxy's
            // second reply to the listening socket.
            ASSERT_TRUE(PumpUntil([&] { return listening.m_bAccepted || listening.m_bFailed; }));
        }
        EXPECT_FALSE(listening.m_bAccepted);
        EXPECT_TRUE(listening.m_bFailed);
        EXPECT_EQ(test.error, listening.GetProxyError());
        if (peer != INVALID_SOCKET)
            closesocket(peer);
    }
}
}
