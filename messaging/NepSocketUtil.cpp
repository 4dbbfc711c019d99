/*
 * Resolves IPv4 addresses and asks Windows how long a socket has been connected. Looking up a host
 * name needs Winsock to have been started by the caller.
 */
#include "NepSocketUtil.h"

#include "NepOsVersion.h"
#include "NepSystem.h"

#include <cstring>

#ifndef SO_CONNECT_TIME
#define SO_CONNECT_TIME 0x700C
#endif

namespace
{
const size_t MAX_HOST = 127;
}

BOOL ResolveAddress(const char* host, int port, sockaddr_in& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    if (host && std::strlen(host) > MAX_HOST)
    {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    if (!host || !*host)
    {
        address.sin_addr.s_addr = htonl(INADDR_ANY);
    }
    else
    {
        // INADDR_NONE means the text was not taken as a dotted address, so it is looked up as a
        // name.
        unsigned long dotted = inet_addr(host);
        if (dotted == INADDR_NONE)
        {
            hostent* entry = gethostbyname(host);
            if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list || !entry->h_addr_list[0])
            {
                WSASetLastError(WSAEINVAL);
                return FALSE;
            }
            // Only the first address of the entry is used, even when the name has several.
            std::memcpy(&address.sin_addr, entry->h_addr_list[0], sizeof(address.sin_addr));
        }
        else
        {
            address.sin_addr.s_addr = dotted;
        }
    }
    address.sin_port = htons(static_cast<u_short>(port));
    return TRUE;
}

int GetSocketConnectSeconds(SOCKET socket)
{
    if (socket == INVALID_SOCKET || socket == 0)
        return -1;
    DWORD flags = 0;
    // The answer 1 makes IsSocketAlive report TRUE on these systems without asking about the
    // socket.
    if (!GetOsFlags(flags) || flags < NEP_OS_NT_FAMILY_MIN)
        return 1;
    // The option itself yields 0xFFFFFFFF for an unconnected socket, which reads as -1 here and so
    // matches the failure value.
    int seconds = -1;
    int size = sizeof(seconds);
    if (getsockopt(socket, SOL_SOCKET, SO_CONNECT_TIME, reinterpret_cast<char*>(&seconds), &size) != 0)
        return -1;
    return seconds;
}

BOOL IsSocketAlive(SOCKET socket)
{
    return GetSocketConnectSeconds(socket) != -1;
}
