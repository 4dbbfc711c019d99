#pragma once
#include <winsock2.h>

// Fills address (AF_INET) from host and port: an empty host is "any", a dotted
// address is taken as it is, anything else is looked up. FALSE with
// WSAEINVAL when there is no address or the host is longer than 127 characters.
BOOL ResolveAddress(const char* host, int port, sockaddr_in& address);
// Seconds the socket has been connected; -1 for no socket, for a socket that is
// not connected, or when the system cannot say; 1 on systems older than NT,
// which have no way to ask.
int GetSocketConnectSeconds(SOCKET socket);
BOOL IsSocketAlive(SOCKET socket);
