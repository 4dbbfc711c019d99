/*
 * Checks address resolution and the socket state calls against real Winsock. The connection test
 * plays both ends in one thread, over the loopback address. Winsock is started and released around
 * each test, since the calls fail without it.
 */
#include "NepSocketUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class NepSocketUtilTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(1, 1), &data));
    }
    void TearDown() override { WSACleanup(); }
};

TEST_F(NepSocketUtilTest, ResolvesEmptyDottedAndNamedHosts)
{
    sockaddr_in address;
    // An empty host succeeds with address 0, which is INADDR_ANY. Port and address are stored in
    // network byte order, hence htons in the comparisons.
    ASSERT_TRUE(ResolveAddress("", 21325, address));
    EXPECT_EQ(AF_INET, address.sin_family);
    EXPECT_EQ(0u, address.sin_addr.s_addr);
    EXPECT_EQ(htons(21325), address.sin_port);

    ASSERT_TRUE(ResolveAddress("10.1.2.3", 80, address));
    EXPECT_EQ(inet_addr("10.1.2.3"), address.sin_addr.s_addr);
    EXPECT_EQ(htons(80), address.sin_port);

    ASSERT_TRUE(ResolveAddress("localhost", 1, address));
    EXPECT_EQ(htonl(INADDR_LOOPBACK), address.sin_addr.s_addr);
}

TEST_F(NepSocketUtilTest, RefusesUnknownAndOverlongHosts)
{
    sockaddr_in address;
    // Cleared first, so that the error read afterwards comes from this call and not from an
    // earlier one.
    WSASetLastError(0);
    // The top-level name "invalid" is reserved and does not resolve.
    EXPECT_FALSE(ResolveAddress("no-such-host.invalid", 80, address));
    EXPECT_EQ(WSAEINVAL, WSAGetLastError());

    WSASetLastError(0);
    // 128 characters are refused with the same error code as an unknown name.
    std::string longHost(128, 'a');
    EXPECT_FALSE(ResolveAddress(longHost.c_str(), 80, address));
    EXPECT_EQ(WSAEINVAL, WSAGetLastError());
}

TEST_F(NepSocketUtilTest, ConnectTimeTellsConnectedSocketsApart)
{
    EXPECT_EQ(-1, GetSocketConnectSeconds(INVALID_SOCKET));
    EXPECT_EQ(-1, GetSocketConnectSeconds(0));

    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(INVALID_SOCKET, listener);
    // The port stays 0, so the system picks a free one; getsockname then puts it into the address
    // that the client connects to.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, listen(listener, 1));
    int size = sizeof(address);
    ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size));

    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(INVALID_SOCKET, client);
    // A socket that exists but is not connected gives -1, the same as an invalid handle.
    EXPECT_EQ(-1, GetSocketConnectSeconds(client)) << "not connected yet";
    EXPECT_FALSE(IsSocketAlive(client));

    // The listener's backlog completes the connection, so connect returns before accept is called
    // and one thread is enough.
    ASSERT_EQ(0, connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    SOCKET server = accept(listener, nullptr, nullptr);
    ASSERT_NE(INVALID_SOCKET, server);
    // A connection just made may be 0 seconds old, so 0 counts as connected and only negative
    // values do not.
    EXPECT_GE(GetSocketConnectSeconds(client), 0);
    EXPECT_TRUE(IsSocketAlive(client));

    closesocket(server);
    closesocket(client);
    closesocket(listener);
}
}
