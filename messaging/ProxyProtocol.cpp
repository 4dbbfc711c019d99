/*
 * Builds the request bytes for SOCKS4, SOCKS4A, SOCKS5 and HTTP CONNECT and judges how far a
 * proxy's answer has come. The functions keep no state: the caller passes the target, sends the
 * bytes and hands back what it has read. A request may be partly filled when its builder returns
 * false and must not be sent then.
 */
#include "ProxyProtocol.h"

#include "Base64.h"

#include <cstring>

namespace
{
void AppendPort(std::string& bytes, WORD port)
{
    const BYTE* raw = reinterpret_cast<const BYTE*>(&port);   // already in network order
    bytes += static_cast<char>(raw[0]);
    bytes += static_cast<char>(raw[1]);
}

void AppendAddress(std::string& bytes, DWORD address)
{
    bytes.append(reinterpret_cast<const char*>(&address), 4);
}

// A known address wins over the host name. Address 0 without a name is valid for a bind; for a
// connect the builders go on to the empty host and return false.
bool SendsAddress(BYTE command, DWORD address, const CString& host)
{
    return address != 0 || (command == PROXY_COMMAND_BIND && host.IsEmpty());
}
}

namespace ProxyProtocol
{
bool Socks4Request(BYTE command, WORD port, DWORD address, const CString& host, std::string& request)
{
    request.assign(1, '\x04');
    request += static_cast<char>(command);
    AppendPort(request, port);
    if (SendsAddress(command, address, host))
    {
        AppendAddress(request, address);
        request += '\0';
        return true;
    }
    if (host.IsEmpty() || static_cast<size_t>(host.GetLength()) > MAX_FIELD)
        return false;
    request.append("\0\0\0\x01", 4);
    request += '\0';
    request.append(static_cast<LPCSTR>(host), static_cast<size_t>(host.GetLength()));
    request += '\0';
    return true;
}

std::string Socks5Greeting(bool useCredentials)
{
    return useCredentials ? std::string("\x05\x02\x02\x00", 4) : std::string("\x05\x01\x00", 3);
}

bool Socks5Credentials(const CString& user, const CString& password, std::string& request)
{
    if (static_cast<size_t>(user.GetLength()) > MAX_FIELD || static_cast<size_t>(password.GetLength()) > MAX_FIELD)
        return false;
    request.assign(1, '\x01');
    // A length up to 255 keeps its value as one byte; an empty user or password is sent with
    // length 0.
    request += static_cast<char>(user.GetLength());
    request.append(static_cast<LPCSTR>(user), static_cast<size_t>(user.GetLength()));
    request += static_cast<char>(password.GetLength());
    request.append(static_cast<LPCSTR>(password), static_cast<size_t>(password.GetLength()));
    return true;
}

bool Socks5Request(BYTE command, WORD port, DWORD address, const CString& host, std::string& request)
{
    request.assign("\x05", 1);
    request += static_cast<char>(command);
    request += '\0';
    if (SendsAddress(command, address, host))
    {
        request += '\x01';
        AppendAddress(request, address);
    }
    else
    {
        if (host.IsEmpty() || static_cast<size_t>(host.GetLength()) > MAX_FIELD)
            return false;
        request += '\x03';
        request += static_cast<char>(host.GetLength());
        request.append(static_cast<LPCSTR>(host), static_cast<size_t>(host.GetLength()));
    }
    AppendPort(request, port);
    return true;
}

int Socks5ReplyLength(const BYTE* front)
{
    switch (front[3])
    {
    // Four leading bytes, the address and two port bytes: 4 + 4 + 2 for IPv4, 4 + 16 + 2 for IPv6.
    // A name adds its length byte, so one of 11 bytes gives 4 + 1 + 11 + 2 = 18.
    case 1: return 10;
    case 3: return 7 + front[4];
    case 4: return 22;
    default: return -1;
    }
}

std::string HttpConnect(const CString& host, int port, bool useCredentials, const CString& user,
                        const CString& password)
{
    CString request;
    request.Format("CONNECT %s:%d HTTP/1.1\r\nHost: %s:%d\r\n", static_cast<LPCSTR>(host), port,
                   static_cast<LPCSTR>(host), port);
    if (useCredentials)
    {
        CString pair = user + ":" + password;
        CByteArray bytes;
        for (int i = 0; i < pair.GetLength(); ++i)
            bytes.Add(static_cast<BYTE>(pair[i]));
        CString encoded;
        CBase64::Encode(bytes, encoded);
        request += "Authorization: Basic " + encoded + "\r\n";
        request += "Proxy-Authorization: Basic " + encoded + "\r\n";
    }
    request += "\r\n";
    return std::string(static_cast<LPCSTR>(request), static_cast<size_t>(request.GetLength()));
}

HttpState CheckHttpResponse(const std::string& response)
{
    static const char prefix[] = "HTTP/";
    // Compares no more than has arrived: "HT" is still incomplete, "HX" is refused at once.
    size_t compared = response.size() < 5 ? response.size() : 5;
    if (response.compare(0, compared, prefix, compared) != 0 || response.size() > MAX_HTTP_RESPONSE)
        return HTTP_REFUSED;
    size_t lineEnd = response.find("\r\n");
    if (lineEnd == std::string::npos)
        return HTTP_INCOMPLETE;
    size_t space = response.find(' ');
    if (space == std::string::npos || space > lineEnd || space + 1 >= response.size() || response[space + 1] != '2')
        return HTTP_REFUSED;
    size_t length = response.size();
    // Looks at the last four bytes alone, so the caller must check after each byte it adds; bytes
    // beyond the empty line would hide it.
    if (length >= 4 && response.compare(length - 4, 4, "\r\n\r\n") == 0)
        return HTTP_OPEN;
    return HTTP_INCOMPLETE;
}
}
