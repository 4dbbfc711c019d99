/*
 * Checks outgoing connections through SOCKS4, SOCKS4a, SOCKS5 and HTTP proxies, and one without a
 * proxy. A scripted proxy covers the single replies, and real proxies show that a whole game
 * connection gets through. With the scripted proxy a test calls Listen for a port, sends the
 * script with Command, connects, and then reads with WaitFor what the proxy saw; the script has to
 * come before the connection. ConnectBlocking returns once the tunnel is open or has failed, while
 * the test that watches a running negotiation uses CProxySocket and pumps the messages itself.
 */
#include "ProxyClientSocket.h"

#include "DeliveryRecorder.h"
#include "GameServerControl.h"
#include "NepConnection.h"
#include "NepLayerFlags.h"
#include "NepMessage.h"
#include "ProxySettings.h"
#include "TestHex.h"
#include "TestSockets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// The same key as KEY_HEX: the connection takes the bytes and the game server the text, so the two
// must change together.
const BYTE KEY[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const char KEY_HEX[] = "000102030405060708090a0b0c0d0e0f";
// Twelve characters and the closing zero make the 13 bytes that are sent and compared below.
const BYTE GREETING[] = "Mzkkd! Eqla.";
// Far longer than a local proxy needs to answer, so a result within half of it shows that the
// answer ended the wait.
const int TIMEOUT_SECONDS = 10;

// Four hex digits, high byte first, as the port stands in a SOCKS request: 21325 gives 534d and 80
// would give 0050.
std::string PortHex(int port)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%04x", port);
    return text;
}

// How one negotiation with the scripted proxy goes.
struct ScriptRow
{
    const char* name;
    int kind;
    const char* target;
    const char* user;           // null: no credentials
    std::string script;
    // Sent to the scripted proxy behind the word "script"; reply= holds the bytes of its final
    // answer in hex.
    std::vector<std::string> requests;
    // Whether ConnectBlocking must succeed; if so, the test also sends bytes through the tunnel.
    bool opens;
};

TEST(ProxySocket, NegotiationsWithAScriptedProxy)
{
    // The test starts no server on this port. It only has to appear in the requests, as the
    // scripted proxy plays the far end too.
    const int port = 21325;
    const std::string portHex = PortHex(port);
    const std::string grant4 = "005a000000000000";
    const std::string reply5 = "050000017f000001" + portHex;
    // Ends without the blank line that closes an HTTP request; each row adds either 0d0a or the
    // login headers, which bring their own.
    const std::string http = Hex("CONNECT 127.0.0.1:21325 HTTP/1.1\r\nHost: 127.0.0.1:21325\r\n");
    // dTpw is the Base64 form of "u:p", the login of these rows. The client sends it in both
    // headers.
    const std::string basic = Hex("Authorization: Basic dTpw\r\nProxy-Authorization: Basic dTpw\r\n\r\n");
    // Socks4a sends localhost as 7f000001 because it resolves, but game.invalid as 00000001 with
    // the name behind it. Socks5 puts the length 0c before the 12 characters of that name. The
    // IPv6 reply has 4 + 16 + 2 = 22 bytes, and all must be read before the tunnel starts. The
    // dribble rows show that a reply may arrive in pieces.
    const ScriptRow rows[] = {
        {"socks4 granted", PROXY_KIND_SOCKS4, "127.0.0.1", nullptr, "socks4 reply=" + grant4,
         {"0401" + portHex + "7f00000100"}, true},
        {"socks4 refused", PROXY_KIND_SOCKS4, "127.0.0.1", nullptr, "socks4 reply=005b000000000000",
         {"0401" + portHex + "7f00000100"}, false},
        {"socks4a sends a name that does not resolve", PROXY_KIND_SOCKS4A, "game.invalid", nullptr,
         "socks4 reply=" + grant4, {"0401" + portHex + "0000000100" + Hex("game.invalid") + "00"}, true},
        {"socks4a sends a resolved name as its address", PROXY_KIND_SOCKS4A, "localhost", nullptr,
         "socks4 reply=" + grant4, {"0401" + portHex + "7f00000100"}, true},
        {"socks5 without a login", PROXY_KIND_SOCKS5, "127.0.0.1", nullptr, "socks5 method=0500 reply=" + reply5,
         {"050100", "050100017f000001" + portHex}, true},
        {"socks5 with a login", PROXY_KIND_SOCKS5, "127.0.0.1", "u", "socks5 method=0502 auth=0100 reply=" + reply5,
         {"05020200", "010175" "0170", "050100017f000001" + portHex}, true},
        {"socks5 refuses the login", PROXY_KIND_SOCKS5, "127.0.0.1", "u", "socks5 method=0502 auth=0101",
         {"05020200", "0101750170"}, false},
        {"socks5 accepts no method", PROXY_KIND_SOCKS5, "127.0.0.1", nullptr, "socks5 method=05ff", {"050100"}, false},
        {"socks5 demands a login that is not set", PROXY_KIND_SOCKS5, "127.0.0.1", nullptr, "socks5 method=0502",
         {"050100"}, false},
        {"socks5 wrong version", PROXY_KIND_SOCKS5, "127.0.0.1", nullptr, "socks5 method=0400", {"050100"}, false},
        {"socks5 name to the proxy, name in the reply", PROXY_KIND_SOCKS5, "game.invalid", nullptr,
         "socks5 method=0500 reply=050000030c" + Hex("game.invalid") + portHex,
         {"050100", "050100030c" + Hex("game.invalid") + portHex}, true},
        {"socks5 IPv6 reply of 22 bytes", PROXY_KIND_SOCKS5, "127.0.0.1", nullptr,
         "socks5 method=0500 reply=05000004" + std::string(32, '0') + "1f90", {"050100", "050100017f000001" + portHex},
         true},
        {"socks5 unknown address type", PROXY_KIND_SOCKS5, "127.0.0.1", nullptr,
         "socks5 method=0500 reply=0500000500000000000000", {"050100", "050100017f000001" + portHex}, false},
        {"socks5 refused request", PROXY_KIND_SOCKS5, "127.0.0.1", nullptr, "socks5 method=0500 reply=050500017f0000010000",
         {"050100", "050100017f000001" + portHex}, false},
        {"http 200", PROXY_KIND_HTTP, "127.0.0.1", nullptr,
         "http reply=" + Hex("HTTP/1.1 200 Connection established\r\n\r\n"), {http + "0d0a"}, true},
        {"http with basic login", PROXY_KIND_HTTP, "127.0.0.1", "u",
         "http reply=" + Hex("HTTP/1.0 200 OK\r\nProxy-agent: test\r\n\r\n"), {http + basic}, true},
        {"http 407", PROXY_KIND_HTTP, "127.0.0.1", "u",
         "http reply=" + Hex("HTTP/1.1 407 Proxy Authentication Required\r\n\r\n"), {http + basic}, false},
        {"http dribbled", PROXY_KIND_HTTP, "127.0.0.1", nullptr,
         "http dribble reply=" + Hex("HTTP/1.1 200 OK\r\n\r\n"), {http + "0d0a"}, true},
        {"http closes halfway", PROXY_KIND_HTTP, "127.0.0.1", nullptr,
         "http closeafter=10 reply=" + Hex("HTTP/1.1 200 OK\r\n\r\n"), {http + "0d0a"}, false},
        {"socks5 dribbled", PROXY_KIND_SOCKS5, "127.0.0.1", nullptr, "socks5 dribble method=0500 reply=" + reply5,
         {"050100", "050100017f000001" + portHex}, true},
    };
    for (const ScriptRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new proxy for each row keeps the logged requests of one row out of the next.
        CGameServerControl proxy("scriptproxy.state");
        int proxyPort = proxy.Listen("");
        ASSERT_NE(0, proxyPort);
        ASSERT_TRUE(proxy.Command("script " + row.script));
        CProxyClientSocket socket;
        DWORD start = GetTickCount();
        BOOL opened = socket.ConnectBlocking(row.target, port, row.kind, "127.0.0.1", proxyPort, row.user,
                                             row.user ? "p" : nullptr, TIMEOUT_SECONDS);
        DWORD elapsed = GetTickCount() - start;
        EXPECT_EQ(row.opens, opened != FALSE);
        // Half of ten seconds, so 5000 ms. A refusal that was noticed only at the time-out would
        // return the right result and still fail here.
        EXPECT_LT(elapsed, TIMEOUT_SECONDS * 1000u / 2) << "known at the proxy's answer, not at the time-out";
        for (const std::string& request : row.requests)
            EXPECT_EQ("request " + request, proxy.WaitFor("request ", 5000));
        if (opened)
        {
            // An open result alone could come from a misread reply, so the proxy has to log these
            // bytes as tunnel data.
            EXPECT_EQ(5, socket.Send("after", 5));
            EXPECT_EQ("data " + Hex("after"), proxy.WaitFor("data ", 5000)) << "the tunnel carries bytes";
        }
    }
}

TEST(ProxySocket, BytesBehindTheReplyStayForTheConnection)
{
    CGameServerControl proxy("scriptproxy.state");
    int proxyPort = proxy.Listen("");
    ASSERT_NE(0, proxyPort);
    // Puts the tunnel bytes directly behind the reply, so the client can receive both together.
    ASSERT_TRUE(proxy.Command("script http reply=" + Hex("HTTP/1.1 200 OK\r\n\r\n") + " after=" + Hex("tunnel!")));
    CProxyClientSocket socket;
    ASSERT_TRUE(socket.ConnectBlocking("127.0.0.1", 80, PROXY_KIND_HTTP, "127.0.0.1", proxyPort, nullptr, nullptr,
                                       TIMEOUT_SECONDS));
    // Reading from the raw handle shows that the bytes are still in the socket itself. The
    // negotiation must stop at the blank line, because whoever takes over the handle sees nothing
    // that was read beyond it.
    SOCKET handle = socket.Detach();
    ASSERT_NE(INVALID_SOCKET, handle);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(handle, &readable);
    timeval wait = {5, 0};
    ASSERT_EQ(1, select(0, &readable, nullptr, nullptr, &wait));
    // Zeroed and longer than the 7 expected bytes, so the text is terminated for the string
    // comparison.
    char bytes[16] = {};
    EXPECT_EQ(7, recv(handle, bytes, sizeof(bytes), 0));
    EXPECT_STREQ("tunnel!", bytes);
    closesocket(handle);
}

// Nothing is scripted here: the connection to the proxy itself fails, and that must end the wait
// well before the time-out.
TEST(ProxySocket, UnreachableProxyFailsAtOnce)
{
    CProxyClientSocket socket;
    DWORD start = GetTickCount();
    EXPECT_FALSE(socket.ConnectBlocking("127.0.0.1", 21325, PROXY_KIND_SOCKS5, "127.0.0.1", ClosedPort(), nullptr,
                                        nullptr, TIMEOUT_SECONDS));
    EXPECT_LT(GetTickCount() - start, TIMEOUT_SECONDS * 1000u / 2);
    EXPECT_EQ(PROXY_ERROR_CONNECT, socket.GetProxyError());
}

TEST(ProxySocket, AQuitWhileConnectingIsPutBack)
{
    CGameServerControl proxy("scriptproxy.state");
    int proxyPort = proxy.Listen("");
    ASSERT_NE(0, proxyPort);
    // The late reply keeps the negotiation open while the quit message is already in the queue.
    ASSERT_TRUE(proxy.Command("script socks4 delay=3000 reply=005a000000000000"));
    PostQuitMessage(42);
    CProxyClientSocket socket;
    // The call pumps messages while it waits, so it comes across the quit. It must give up and
    // post the message again; otherwise the program's main loop would never learn that it should
    // end.
    EXPECT_FALSE(socket.ConnectBlocking("127.0.0.1", 21325, PROXY_KIND_SOCKS4, "127.0.0.1", proxyPort, nullptr,
                                        nullptr, TIMEOUT_SECONDS));
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // The exit code has to survive as well, not just the message.
    EXPECT_EQ(42u, message.wParam);
}

// Keeps the socket's own view while its negotiation runs.
class CWatchedProxySocket : public CProxySocket
{
public:
    bool m_bFailed = false;
    void OnProxyError(int) override { m_bFailed = true; }
    void OnProxyBound(DWORD, UINT) override {}
};

TEST(ProxySocket, NothingElseTouchesTheSocketWhileItNegotiates)
{
    CGameServerControl proxy("scriptproxy.state");
    int proxyPort = proxy.Listen("");
    ASSERT_NE(0, proxyPort);
    // The half second before the proxy's answer is the time in which the calls below must find the
    // tunnel still closed.
    ASSERT_TRUE(proxy.Command("script socks5 delay=500 method=0500 reply=050000017f0000010050"));
    CWatchedProxySocket socket;
    socket.UseProxy(PROXY_KIND_SOCKS5, "127.0.0.1", proxyPort);
    ASSERT_TRUE(socket.Create());
    // The result is not checked, since a connect on a non-blocking socket normally returns FALSE
    // with WSAEWOULDBLOCK while it is under way.
    socket.Connect("127.0.0.1", 80);
    char byte = 0;
    // A byte let through now would mix with the SOCKS messages, and a read could take part of a
    // reply. Both calls therefore report "try again later", as a busy socket does.
    EXPECT_EQ(SOCKET_ERROR, socket.Send("x", 1));
    EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
    EXPECT_EQ(SOCKET_ERROR, socket.Receive(&byte, 1));
    EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
    DWORD start = GetTickCount();
    // Ends on success, failure or after ten seconds; the check behind the loop tells these apart.
    while (!socket.IsTunnelOpen() && !socket.m_bFailed && GetTickCount() - start < 10000)
    {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        // Wakes at least every 100 ms so that the loop sees its own time limit even when no
        // message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    EXPECT_TRUE(socket.IsTunnelOpen());
    EXPECT_EQ(1, socket.Send("x", 1));
}

TEST(ProxySocket, WithoutAProxyTheSocketConnectsDirectly)
{
    CGameServerControl server;
    int port = server.Listen("greet", KEY_HEX, "crc");
    ASSERT_NE(0, port);
    CProxyClientSocket socket;
    // Without a proxy its host may be null and its port 0.
    EXPECT_TRUE(socket.ConnectBlocking("127.0.0.1", port, PROXY_KIND_NONE, nullptr, 0, nullptr, nullptr,
                                       TIMEOUT_SECONDS));
    // The server's own log confirms that the connection reached it directly.
    EXPECT_FALSE(server.WaitFor("connected").empty());
}

// Through each real proxy to the loopback game server, handed over to the
// connection: greeting and one request with its reply.
TEST(ProxySocket, RealProxiesCarryAGameConnection)
{
    std::map<std::string, std::string> settings = ProxySettings();
    // An empty map means that the state file could not be read; the test fails instead of passing
    // without a proxy.
    ASSERT_FALSE(settings.empty()) << "the proxies' state file";
    const std::string user = settings["PROXY_USER"];
    const std::string password = settings["PROXY_PASSWORD"];
    struct Case { const char* name; int kind; const char* portName; bool login; };
    const Case cases[] = {
        {"danted socks4", PROXY_KIND_SOCKS4, "DANTE_PORT", false},
        {"danted socks5", PROXY_KIND_SOCKS5, "DANTE_PORT", false},
        {"danted socks5 with a login", PROXY_KIND_SOCKS5, "DANTE_AUTH_PORT", true},
        {"microsocks socks5 with a login", PROXY_KIND_SOCKS5, "MICROSOCKS_PORT", true},
        {"tinyproxy http with a login", PROXY_KIND_HTTP, "TINYPROXY_AUTH_PORT", true},
        {"tinyproxy http", PROXY_KIND_HTTP, "TINYPROXY_PORT", false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Server and recorder are new for each proxy, so a delivery counted below belongs to this
        // case.
        CGameServerControl server;
        CDeliveryRecorder recorder;
        int port = server.Listen("greet", KEY_HEX, "crc");
        ASSERT_NE(0, port);
        int proxyPort = std::atoi(settings[test.portName].c_str());
        ASSERT_NE(0, proxyPort);
        CProxyClientSocket socket;
        ASSERT_TRUE(socket.ConnectBlocking("127.0.0.1", port, test.kind, "127.0.0.1", proxyPort,
                                           test.login ? user.c_str() : nullptr,
                                           test.login ? password.c_str() : nullptr, TIMEOUT_SECONDS));
        // The length is in bits: 128 for the 16 bytes of KEY.
        CNepConnection connection(KEY, 128, NEP_XF_AES, 0, TRUE);
        // Detach hands the open tunnel to the connection, which then talks to the server as if it
        // were connected directly.
        ASSERT_TRUE(connection.AttachSocket(socket.Detach(), nullptr, recorder.ThreadId(), NEP_MODE_GREET, GREETING,
                                            13, 5000, nullptr, 0, 5));
        socket.Close();     // the handle has one owner now: this closes nothing
        // Shows the direction from client to server, including the closing zero of the greeting;
        // the notification below shows the way back.
        EXPECT_EQ("greeting " + Hex(std::string(reinterpret_cast<const char*>(GREETING), 13)),
                  server.WaitFor("greeting "));
        ASSERT_TRUE(server.Command("notify 0,211030,0,0,0,0 " + Hex("scores")));
        ASSERT_TRUE(recorder.WaitForCount(1));
        EXPECT_EQ("scores", recorder.Deliveries()[0].data);
        connection.Close();
    }
}

// Uses the right user name with a wrong password, so that the proxy has to check the login itself.
// As with the scripted refusals, the failure must come from its answer and not from the time-out.
TEST(ProxySocket, RealProxiesRefuseAWrongLogin)
{
    std::map<std::string, std::string> settings = ProxySettings();
    ASSERT_FALSE(settings.empty());
    struct Case { const char* name; int kind; const char* portName; };
    const Case cases[] = {{"danted", PROXY_KIND_SOCKS5, "DANTE_AUTH_PORT"},
                          {"microsocks", PROXY_KIND_SOCKS5, "MICROSOCKS_PORT"},
                          {"tinyproxy", PROXY_KIND_HTTP, "TINYPROXY_AUTH_PORT"}};
    for (const Case& test : cases)
    {
        CProxyClientSocket socket;
        DWORD start = GetTickCount();
        EXPECT_FALSE(socket.ConnectBlocking("127.0.0.1", 21325, test.kind, "127.0.0.1",
                                            std::atoi(settings[test.portName].c_str()), settings["PROXY_USER"].c_str(),
                                            "wrong", TIMEOUT_SECONDS))
            << test.name;
        EXPECT_LT(GetTickCount() - start, TIMEOUT_SECONDS * 1000u / 2) << test.name;
    }
}
}
