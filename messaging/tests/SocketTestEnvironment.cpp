// Windows sockets and the socket window class for the whole test program.
#include "NepConnection.h"

#include <gtest/gtest.h>

namespace
{
class CSocketTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        WSADATA data;
        WSAStartup(MAKEWORD(1, 1), &data);
        NepRegisterWindowClass();
    }
    void TearDown() override
    {
        NepUnregisterWindowClass();
        WSACleanup();
    }
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new CSocketTestEnvironment);
}
