/*
 * Checks the bytes of SOCKS and HTTP CONNECT requests and the reading of proxy replies, without
 * opening a connection. The SOCKS builders put a request into a string and answer whether it could
 * be built; comparing it as hex shows zero bytes and byte order. They take port and address in
 * network order, while HttpConnect takes the port as a plain number. The reply tests cover the
 * length of a SOCKS5 reply and the state of an HTTP response that may still be arriving.
 */
#include "ProxyProtocol.h"

#include "TestHex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// 127.0.0.1:21325 in network order.
const WORD PORT = 0x4D53;           // 21325 = 0x534D
// In little-endian memory this lies as 7F 00 00 01 and PORT as 53 4D, so both can be copied to the
// wire as they are.
const DWORD ADDRESS = 0x0100007F;

TEST(ProxyProtocol, SocksRequestBytes)
{
    struct Case { const char* name; int kind; bool byName; const char* expected; };
    const Case cases[] = {
        {"socks4, address", PROXY_KIND_SOCKS4, false, "0401534d7f00000100"},
        {"socks4a, name", PROXY_KIND_SOCKS4A, true, "0401534d0000000100" "67616d652e74657374" "00"},
        {"socks5, address", PROXY_KIND_SOCKS5, false, "050100017f000001534d"},
        {"socks5, name", PROXY_KIND_SOCKS5, true, "05010003096761 6d652e74657374534d"},
    };
    for (const Case& test : cases)
    {
        std::string request;
        // The host name is passed in each case, but it is used only when the address is 0.
        DWORD address = test.byName ? 0 : ADDRESS;
        bool built = test.kind == PROXY_KIND_SOCKS5
                         ? ProxyProtocol::Socks5Request(PROXY_COMMAND_CONNECT, PORT, address, "game.test", request)
                         : ProxyProtocol::Socks4Request(PROXY_COMMAND_CONNECT, PORT, address, "game.test", request);
        ASSERT_TRUE(built) << test.name;
        // One expected string contains a blank, which has to go before the comparison.
        std::string expected = test.expected;
        expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
        EXPECT_EQ(expected, Hex(request)) << test.name;
    }
}

TEST(ProxyProtocol, ListenRequestBytes)
{
    struct Case { const char* name; bool socks5; DWORD address; const char* host; const char* expected; };
    // For a bind, address 0 with an empty host is valid and goes out as four zero bytes; the same
    // pair is refused for a connect at the end of this test.
    const Case cases[] = {
        {"socks4, for an address", false, ADDRESS, "", "0402534d7f00000100"},
        {"socks4, for any host", false, 0, "", "0402534d0000000000"},
        {"socks4a, for a name", false, 0, "game.test", "0402534d0000000100" "67616d652e74657374" "00"},
        {"socks5, for an address", true, ADDRESS, "", "050200017f000001534d"},
        {"socks5, for any host", true, 0, "", "0502000100000000534d"},
        {"socks5, for a name", true, 0, "game.test", "05020003096761" "6d652e74657374534d"},
    };
    for (const Case& test : cases)
    {
        std::string request;
        bool built = test.socks5 ? ProxyProtocol::Socks5Request(PROXY_COMMAND_BIND, PORT, test.address, test.host, request)
                                 : ProxyProtocol::Socks4Request(PROXY_COMMAND_BIND, PORT, test.address, test.host, request);
        ASSERT_TRUE(built) << test.name;
        EXPECT_EQ(test.expected, Hex(request)) << test.name;
    }
    std::string request;
    EXPECT_FALSE(ProxyProtocol::Socks4Request(PROXY_COMMAND_CONNECT, PORT, 0, "", request))
        << "a connect names its target";
}

TEST(ProxyProtocol, Socks5GreetingAndCredentials)
{
    EXPECT_EQ("050100", Hex(ProxyProtocol::Socks5Greeting(false)));
    // After the version comes the number of methods offered: with credentials two, 02 for user and
    // password and 00 for none.
    EXPECT_EQ("05020200", Hex(ProxyProtocol::Socks5Greeting(true)));
    std::string request;
    ASSERT_TRUE(ProxyProtocol::Socks5Credentials("ruvo", "s3cret", request));
    EXPECT_EQ("0104" + Hex("ruvo") + "06" + Hex("s3cret"), Hex(request));
    // Empty fields are still sent, each as a length byte of 0, after the version byte 01.
    ASSERT_TRUE(ProxyProtocol::Socks5Credentials("", "", request));
    EXPECT_EQ("010000", Hex(request));
}

TEST(ProxyProtocol, FieldsLongerThanTheirLengthByteAreRefused)
{
    CString longest(std::string(255, 'a').c_str());
    CString tooLong(std::string(256, 'a').c_str());
    std::string request;
    EXPECT_TRUE(ProxyProtocol::Socks5Credentials(longest, longest, request));
    EXPECT_FALSE(ProxyProtocol::Socks5Credentials(tooLong, "p", request));
    EXPECT_FALSE(ProxyProtocol::Socks5Credentials("u", tooLong, request));
    EXPECT_TRUE(ProxyProtocol::Socks5Request(PROXY_COMMAND_CONNECT, PORT, 0, longest, request));
    // Four bytes in front, the length byte, 255 bytes of name and two of port.
    EXPECT_EQ(7u + 255u, request.size());
    EXPECT_FALSE(ProxyProtocol::Socks5Request(PROXY_COMMAND_CONNECT, PORT, 0, tooLong, request));
    // A SOCKS4a name ends with a zero and has no length byte, yet 256 characters are refused here
    // too.
    EXPECT_FALSE(ProxyProtocol::Socks4Request(PROXY_COMMAND_CONNECT, PORT, 0, tooLong, request));
    EXPECT_FALSE(ProxyProtocol::Socks5Request(PROXY_COMMAND_CONNECT, PORT, 0, "", request));
}

TEST(ProxyProtocol, HttpConnectWithAndWithoutCredentials)
{
    EXPECT_EQ("CONNECT game.test:21325 HTTP/1.1\r\nHost: game.test:21325\r\n\r\n",
              ProxyProtocol::HttpConnect("game.test", 21325, false, "", ""));
    // The credentials are the Base64 form of user, colon and password, here test:123, and go out
    // under both header names.
    EXPECT_EQ("CONNECT 10.0.0.5:80 HTTP/1.1\r\nHost: 10.0.0.5:80\r\n"
              "Authorization: Basic dGVzdDoxMjM=\r\nProxy-Authorization: Basic dGVzdDoxMjM=\r\n\r\n",
              ProxyProtocol::HttpConnect("10.0.0.5", 80, true, "test", "123"));
    EXPECT_EQ("CONNECT h:1 HTTP/1.1\r\nHost: h:1\r\nAuthorization: Basic Og==\r\nProxy-Authorization: Basic Og==\r\n\r\n",
              ProxyProtocol::HttpConnect("h", 1, true, "", "")) << "empty user and password: the colon alone";
}

TEST(ProxyProtocol, Socks5ReplyLengthByAddressType)
{
    struct Case { BYTE type; BYTE nameLength; int length; };
    // The length is 4 bytes in front, the address and 2 bytes of port: 4 + 4 + 2 = 10 for type 1,
    // 4 + 1 + 9 + 2 = 16 for a name of 9, and 4 + 16 + 2 = 22 for type 4. Other types give -1.
    const Case cases[] = {{1, 0, 10}, {3, 9, 16}, {3, 0, 7}, {4, 0, 22}, {0, 0, -1}, {2, 0, -1}, {5, 0, -1}};
    for (const Case& test : cases)
    {
        // Five bytes are enough to know the length, because the fifth is the length of the name
        // when the type is 3.
        const BYTE front[5] = {5, 0, 0, test.type, test.nameLength};
        EXPECT_EQ(test.length, ProxyProtocol::Socks5ReplyLength(front)) << int(test.type);
    }
}

TEST(ProxyProtocol, HttpResponseStates)
{
    using namespace ProxyProtocol;
    struct Case { std::string response; HttpState state; };
    // A refusal is known as soon as the status line is complete, but a 200 counts as open only
    // after the blank line that ends the headers. "HTTP/1.1 2" may still become 200 and so stays
    // incomplete, while "SOCKS" can no longer become an HTTP status line. The last row shows that
    // headers without an end are refused once they grow too long, so a caller does not wait for
    // ever.
    const Case cases[] = {
        {"H", HTTP_INCOMPLETE},
        {"HTTP/1.1 200 Connection established\r\n", HTTP_INCOMPLETE},
        {"HTTP/1.1 200 Connection established\r\n\r\n", HTTP_OPEN},
        {"HTTP/1.0 200 OK\r\nProxy-agent: x\r\n\r\n", HTTP_OPEN},
        {"HTTP/1.1 407 Proxy Authentication Required\r\n", HTTP_REFUSED},
        {"HTTP/1.1 401 Unauthorized\r\n", HTTP_REFUSED},
        {"SOCKS", HTTP_REFUSED},
        {"HTTP/1.1\r\n", HTTP_REFUSED},
        {"HTTP/1.1 2", HTTP_INCOMPLETE},
        {"HTTP/1.1 200 OK\r\n" + std::string(9000, 'x'), HTTP_REFUSED},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.state, CheckHttpResponse(test.response)) << test.response.substr(0, 40);
}
}
