/*
 * Drives a test peer over a TCP connection that carries text lines in both directions. Listen has
 * to come first: it reads the peer's address from a file, connects, and asks for a game port.
 * After that Command sends a line and reads until its answer, while WaitFor looks for an event by
 * prefix. Both read through ReadLine and put lines they were not looking for into m_events, so an
 * event that arrives ahead of an answer is still there for a later WaitFor.
 */
#include "GameServerControl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Expects the host and the port separated by white space; fewer than two fields counts as failure.
// The width 63 leaves room for the terminator in the caller's 64-byte array.
bool ReadPeerAddress(const std::string& state, char* host, int& port)
{
    FILE* file = std::fopen(state.c_str(), "r");
    if (!file)
        return false;
    bool ok = std::fscanf(file, "%63s %d", host, &port) == 2;
    std::fclose(file);
    return ok;
}
}

std::string CGameServerControl::PeerFile(const char* name)
{
    const char* folder = std::getenv("RUVO_PEER_DIR");
    return std::string(folder ? folder : ".") + "\\" + name;
}

CGameServerControl::~CGameServerControl()
{
    if (m_socket != INVALID_SOCKET)
        closesocket(m_socket);
}

int CGameServerControl::Listen(const std::string& arguments)
{
    char host[64];
    int port = 0;
    const std::string state = PeerFile(m_pszStateFile);
    if (!ReadPeerAddress(state, host, port))
    {
        std::fprintf(stderr, "control: no peer address in %s\n", state.c_str());
        return 0;
    }
    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr(host);
    address.sin_port = htons(static_cast<u_short>(port));
    if (connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        std::fprintf(stderr, "control: connecting to %s %d failed: %d\n", host, port, WSAGetLastError());
        return 0;
    }
    if (!SendLine(arguments.empty() ? std::string("listen") : "listen " + arguments))
        return 0;
    std::string answer = WaitFor("port ");
    // Skips the five characters of the prefix: "port 5000" gives 5000. An empty answer or text
    // that is no number gives 0, which is reported as failure below.
    m_nGamePort = answer.empty() ? 0 : std::atoi(answer.c_str() + 5);
    if (!m_nGamePort)
    {
        std::fprintf(stderr, "control: %s %d gave no port;", host, port);
        // Lines that came instead of the port were queued by WaitFor, so they show what the peer
        // said.
        for (const std::string& line : m_events)
            std::fprintf(stderr, " [%s]", line.c_str());
        std::fprintf(stderr, "\n");
    }
    return m_nGamePort;
}

bool CGameServerControl::Command(const std::string& line, DWORD timeoutMs)
{
    if (!SendLine(line))
        return false;
    DWORD start = GetTickCount();
    std::string answer;
    while (GetTickCount() - start < timeoutMs && ReadLine(answer, timeoutMs - (GetTickCount() - start)))
    {
        if (answer == "ok")
            return true;
        if (answer.compare(0, 5, "fail ") == 0)
            return false;
        // Neither answer, so it is an event that overtook the answer; dropping it would make a
        // later WaitFor time out.
        m_events.push_back(answer);
    }
    return false;
}

std::string CGameServerControl::WaitFor(const std::string& prefix, DWORD timeoutMs)
{
    // Earlier events are searched first, oldest first, and the match is removed so that the next
    // wait for the same prefix finds the next event.
    for (auto it = m_events.begin(); it != m_events.end(); ++it)
    {
        if (it->compare(0, prefix.size(), prefix) == 0)
        {
            std::string line = *it;
            m_events.erase(it);
            return line;
        }
    }
    DWORD start = GetTickCount();
    std::string line;
    while (GetTickCount() - start < timeoutMs && ReadLine(line, timeoutMs - (GetTickCount() - start)))
    {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return line;
        m_events.push_back(line);
    }
    return std::string();
}

bool CGameServerControl::SendLine(const std::string& line)
{
    std::string bytes = line + "\n";
    size_t sent = 0;
    // send may accept only part of the bytes, so the rest is offered again until all are gone.
    while (sent < bytes.size())
    {
        int n = send(m_socket, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool CGameServerControl::ReadLine(std::string& line, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;)
    {
        // One recv may bring several lines or part of one. Whole lines are served from m_pending
        // before the socket is touched, and an unfinished line stays there for the next call, even
        // after a time-out.
        size_t end = m_pending.find('\n');
        if (end != std::string::npos)
        {
            line = m_pending.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            m_pending.erase(0, end + 1);
            return true;
        }
        DWORD elapsed = GetTickCount() - start;
        if (m_socket == INVALID_SOCKET || elapsed >= timeoutMs)
            return false;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_socket, &readable);
        DWORD left = timeoutMs - elapsed;
        // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000.
        timeval timeout = {static_cast<long>(left / 1000), static_cast<long>(left % 1000) * 1000};
        // Winsock ignores the first argument. The wait keeps recv from blocking past the time-out.
        if (select(0, &readable, nullptr, nullptr, &timeout) <= 0)
            return false;
        char chunk[4096];
        // Zero means that the peer closed the connection, so no further line can come.
        int n = recv(m_socket, chunk, sizeof(chunk), 0);
        if (n <= 0)
            return false;
        m_pending.append(chunk, static_cast<size_t>(n));
    }
}
