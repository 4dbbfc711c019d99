#include <afxsock.h>

#include <gtest/gtest.h>

namespace
{
class CCountingSocket : public CAsyncSocket
{
public:
    int m_nReceives = 0;
    int m_nAccepts = 0;
    void OnReceive(int) override { ++m_nReceives; }
    void OnAccept(int) override { ++m_nAccepts; }
};

void DispatchQueued()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

// Runs the thread's notifications until done() holds, 5 seconds at most.
template <typename Done> bool PumpUntil(Done done)
{
    DWORD start = GetTickCount();
    for (DispatchQueued(); !done(); DispatchQueued())
    {
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= 5000)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000 - elapsed, QS_ALLINPUT);
    }
    return true;
}

class AsyncSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(1, 1), &data));
    }
    void TearDown() override { WSACleanup(); }

    // A listening socket of the test's own on a loopback port.
    CCountingSocket m_listener;
    sockaddr_in m_address = {};

    void OpenListener()
    {
        ASSERT_TRUE(m_listener.Create(0, SOCK_STREAM, FD_ACCEPT | FD_READ, "127.0.0.1"));
        ASSERT_TRUE(m_listener.Listen());
        int size = sizeof(m_address);
        ASSERT_TRUE(m_listener.GetSockName(reinterpret_cast<SOCKADDR*>(&m_address), &size));
    }
};

TEST_F(AsyncSocketTest, AcceptHandsTheConnectionToAnotherObject)
{
    OpenListener();
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_EQ(0, connect(client, reinterpret_cast<sockaddr*>(&m_address), sizeof(m_address)));
    ASSERT_TRUE(PumpUntil([&] { return m_listener.m_nAccepts == 1; }));
    CCountingSocket accepted;
    sockaddr_in peer = {};
    int size = sizeof(peer);
    ASSERT_TRUE(m_listener.Accept(accepted, reinterpret_cast<SOCKADDR*>(&peer), &size));
    sockaddr_in clientAddress = {};
    int clientSize = sizeof(clientAddress);
    getsockname(client, reinterpret_cast<sockaddr*>(&clientAddress), &clientSize);
    EXPECT_EQ(clientAddress.sin_port, peer.sin_port);
    ASSERT_EQ(2, send(client, "hi", 2, 0));
    EXPECT_TRUE(PumpUntil([&] { return accepted.m_nReceives == 1; }))
        << "the accepted socket gets the listener's notifications";
    char bytes[4] = {};
    EXPECT_EQ(2, accepted.Receive(bytes, sizeof(bytes)));
    EXPECT_STREQ("hi", bytes);
    EXPECT_FALSE(m_listener.Accept(accepted)) << "a socket that holds one already";
    EXPECT_EQ(WSAEINVAL, WSAGetLastError());
    closesocket(client);
}

// A notification queued for a socket that was closed must not reach the next
// socket, which the system may give the same handle value.
TEST_F(AsyncSocketTest, AClosedSocketsQueuedNotificationsReachNoOtherSocket)
{
    OpenListener();
    for (bool detach : {false, true})
    {
        SCOPED_TRACE(detach ? "detached" : "closed");
        CCountingSocket first;
        ASSERT_TRUE(first.Create());
        int accepts = m_listener.m_nAccepts;
        first.Connect(reinterpret_cast<SOCKADDR*>(&m_address), sizeof(m_address));
        ASSERT_TRUE(PumpUntil([&] { return m_listener.m_nAccepts > accepts; }));
        CAsyncSocket server;
        ASSERT_TRUE(m_listener.Accept(server));
        ASSERT_EQ(4, server.Send("data", 4));
        ASSERT_TRUE(PumpUntil([&] { return first.m_nReceives == 1; }));
        // Selecting again posts the read notification once more, as the data
        // is still unread; it waits in the queue while the socket goes.
        ASSERT_TRUE(first.AsyncSelect(FD_READ));
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_POSTMESSAGE);
        SOCKET old = first.m_hSocket;
        if (detach)
            closesocket(first.Detach());    // its new owner is done with it at once
        else
            first.Close();
        CCountingSocket next;
        ASSERT_TRUE(next.Create());
        DispatchQueued();
        EXPECT_EQ(0, next.m_nReceives) << (next.m_hSocket == old ? "same handle value" : "another handle value");
        EXPECT_EQ(1, first.m_nReceives);
    }
}
}
