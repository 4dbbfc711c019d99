#pragma once
#include <afx.h>

#include "NepConnection.h"

// CGameConnection: the client's one road to the game server, over the
// transport's connection. These are the operations that the application's
// start-up and shutdown call, in their slot order; the requests of the table
// and the connection's own state come with the connection itself.
class CGameConnection : public CNepConnection
{
public:
    // The four values go to the transport, with the CRC on.
    CGameConnection(const BYTE* key, int keyBits, DWORD cipherFlags, DWORD compressFlags)
        : CNepConnection(key, keyBits, cipherFlags, compressFlags, TRUE)
    {
    }

    // AES-128 under the server's key, no compression.
    virtual void SetCipherKey() = 0;
    // Closes the proxy socket, then the connection.
    virtual void Disconnect() = 0;
    // Connects directly or through the lobby's proxy and greets the server;
    // *proxyFailed is set to 1 when the proxy could not be passed.
    virtual BOOL Connect(const char* name, const char* host, int port, int* proxyFailed) = 0;
    virtual CString GetProxyHost() = 0;
    // The thread that receives WM_SERVER_MESSAGE.
    virtual void SetNotifyThread(DWORD threadId) = 0;
    // [PROXY] of the lobby's settings file.
    virtual void ReadProxySettings(const char* iniPath) = 0;
    // Compares the server's version with the client's: FALSE with error set
    // when they do not go together; the server's version goes to the outputs
    // when it is the newer one.
    virtual BOOL CheckVersion(CString& error, int* serverMajor, int* serverMinor) = 0;
    // Reports the leave of the user at seat, without waiting.
    virtual BOOL LeaveTable(int userId, int seat) = 0;
    // A chat line to the table (at most 61 bytes of it), without waiting.
    virtual BOOL SendChat(const char* text) = 0;
    // Calls the user, without waiting.
    virtual BOOL SendCall(int userId) = 0;
};
