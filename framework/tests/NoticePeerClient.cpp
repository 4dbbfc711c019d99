/*
 * Talks to a loopback HTTP server whose host and port stand in a state file. Each call reads that
 * file again and keeps nothing, so a server that has moved is found on the next call. Get opens
 * one blocking connection per request, and Seen reads the body that Get returns as a number.
 */
#include "NoticePeerClient.h"

#include <winsock2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace
{
bool ReadAddress(std::string& host, int& port)
{
    const char* folder = std::getenv("RUVO_PEER_DIR");
    if (!folder)
        return false;
    std::ifstream state(std::string(folder) + "\\noticepeer.state");
    return static_cast<bool>(state >> host >> port);
}
}

std::string CNoticePeerClient::HostAndPort()
{
    std::string host;
    int port = 0;
    if (!ReadAddress(host, port))
        return std::string();
    return host + ":" + std::to_string(port);
}

std::string CNoticePeerClient::Get(const std::string& path)
{
    std::string host;
    int port = 0;
    if (!ReadAddress(host, port))
        return "?";
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = inet_addr(host.c_str());
    DWORD timeout = 10000;
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    std::string answer;
    if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
    {
        std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\n\r\n";
        send(sock, request.data(), static_cast<int>(request.size()), 0);
        char buffer[1024];
        int got;
        // The request is HTTP/1.0 without keep-alive, so the answer ends when the server closes
        // and recv returns 0. A time-out or error gives a negative value, which ends the loop too.
        while ((got = recv(sock, buffer, sizeof(buffer), 0)) > 0)
            answer.append(buffer, static_cast<size_t>(got));
    }
    closesocket(sock);
    WSACleanup();
    size_t body = answer.find("\r\n\r\n");
    return body == std::string::npos ? "?" : answer.substr(body + 4);
}

int CNoticePeerClient::Seen(int gameId)
{
    // atoi makes 0 of "?", so a failed request counts as nothing seen.
    return std::atoi(Get("/seen/" + std::to_string(gameId)).c_str());
}
