#pragma once
#include <afx.h>

#include <string>

// Proxy kinds.
const int PROXY_KIND_NONE = 0;
const int PROXY_KIND_SOCKS4 = 1;
const int PROXY_KIND_SOCKS4A = 2;
const int PROXY_KIND_SOCKS5 = 3;
const int PROXY_KIND_HTTP = 4;

// Proxy commands.
const BYTE PROXY_COMMAND_CONNECT = 1;
const BYTE PROXY_COMMAND_BIND = 2;

// The requests and replies of the proxy negotiations, as bytes; no socket.
// Ports and addresses are in network order. Builders return false for a name,
// user or password too long for its one-byte length field. A listen (BIND)
// with neither an address nor a host asks for a connection from any host:
// it names address 0.
namespace ProxyProtocol
{
const size_t MAX_FIELD = 255;

// SOCKS4 with an address; SOCKS4A with address 0 and the host name after it.
bool Socks4Request(BYTE command, WORD port, DWORD address, const CString& host, std::string& request);
// The method offer: none, or user/password and none.
std::string Socks5Greeting(bool useCredentials);
bool Socks5Credentials(const CString& user, const CString& password, std::string& request);
bool Socks5Request(BYTE command, WORD port, DWORD address, const CString& host, std::string& request);
// Length of a SOCKS5 request reply from its first five bytes; -1 for an
// address type that is not IPv4 (1), a name (3) or IPv6 (4).
int Socks5ReplyLength(const BYTE* front);
std::string HttpConnect(const CString& host, int port, bool useCredentials, const CString& user,
                        const CString& password);

// Where an HTTP proxy's response stands, read so far.
enum HttpState
{
    HTTP_INCOMPLETE,
    HTTP_REFUSED,       // not HTTP, not a 2xx status, or a header too long
    HTTP_OPEN,          // a 2xx status and the empty line that ends the header
};
const size_t MAX_HTTP_RESPONSE = 8192;
HttpState CheckHttpResponse(const std::string& response);
}
