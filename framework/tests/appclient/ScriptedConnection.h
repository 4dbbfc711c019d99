#pragma once
#include "GameConnection.h"

#include <string>

// The test client's game-server connection: it does what the script in
// RUVO_APPCLIENT_SCRIPT says and journals every call. The script is a list
// of key=value separated by ';':
//   connect=ok|refuse|proxy   the outcome of Connect (proxy: the proxy failed)
//   proxy=HOST                what GetProxyHost answers
//   version=ok|major:M|minor:m   the outcome of CheckVersion: a newer server
//                             version M.x or 3.m and its text
//   gate=NAME                 Connect waits (at most 30 s) for the named
//                             event, so that the test sees what shows meanwhile
class CScriptedConnection : public CGameConnection
{
public:
    explicit CScriptedConnection(const std::string& script);
    ~CScriptedConnection() override;

    void SetCipherKey() override;
    void Disconnect() override;
    BOOL Connect(const char* name, const char* host, int port, int* proxyFailed) override;
    CString GetProxyHost() override;
    void SetNotifyThread(DWORD threadId) override;
    void ReadProxySettings(const char* iniPath) override;
    BOOL CheckVersion(CString& error, int* serverMajor, int* serverMinor) override;
    BOOL LeaveTable(int userId, int seat) override;
    BOOL SendChat(const char* text) override;
    BOOL SendCall(int userId) override;

private:
    std::string Value(const char* key) const;

    std::string m_script;
};
