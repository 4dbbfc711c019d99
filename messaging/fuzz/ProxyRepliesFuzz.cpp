// A proxy's replies as the proxy socket reads them. The first byte chooses:
// 0 a SOCKS5 request reply (its length from its first five bytes, then
// gathered to that length), otherwise an HTTP CONNECT response taken byte by
// byte until it is refused or open.
#include "ProxyProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void ReadSocks5Reply(const BYTE* reply, size_t size)
{
    if (size < 5)
        return;
    int length = ProxyProtocol::Socks5ReplyLength(reply);
    // The socket gathers this many bytes and reads the port from the last two.
    if (length >= 0 && length < 7)
        std::abort();
}

void ReadHttpResponse(const BYTE* response, size_t size)
{
    std::string read;
    for (size_t i = 0; i < size; ++i)
    {
        read += static_cast<char>(response[i]);
        ProxyProtocol::HttpState state = ProxyProtocol::CheckHttpResponse(read);
        if (state != ProxyProtocol::HTTP_INCOMPLETE)
            return;
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] == 0)
        ReadSocks5Reply(data + 1, size - 1);
    else
        ReadHttpResponse(data + 1, size - 1);
    return 0;
}
