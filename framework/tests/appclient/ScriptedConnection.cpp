/*
 * Plays the part of a game connection from a script of key=value entries separated by semicolons.
 * Connect, CheckVersion and GetProxyHost look up their entries through Value at the time of the
 * call, while other requests are journalled and succeed or return nothing.
 */
#include "ScriptedConnection.h"

#include "ClientJournal.h"

#include <cstdlib>

namespace
{
const DWORD GATE_WAIT_MS = 30000;
const char TOO_OLD[] = "您的游戏程序太旧了,必须下载新的程序才能玩游戏。";
const char NEEDS_UPDATE[] = "您的游戏程序需要更新。";
}

// The added semicolons give the first and last entries the same shape as the rest: "connect=ok" is
// kept as ";connect=ok;".
CScriptedConnection::CScriptedConnection(const std::string& script)
    : CGameConnection(nullptr, 0, 0, 0), m_script(";" + script + ";")
{
}

CScriptedConnection::~CScriptedConnection()
{
    // Called here, virtual calls made by Close still reach this class's overrides; from the base
    // destructor they would not.
    Close();
}

std::string CScriptedConnection::Value(const char* key) const
{
    // The leading semicolon ties the match to a whole key, so "gate" is not found inside
    // "xgate=1". The first of several equal keys wins, and an absent key looks the same as an
    // empty value.
    std::string wanted = std::string(";") + key + "=";
    size_t at = m_script.find(wanted);
    if (at == std::string::npos)
        return std::string();
    at += wanted.size();
    return m_script.substr(at, m_script.find(';', at) - at);
}

void CScriptedConnection::SetCipherKey()
{
    ClientJournal("SetCipherKey");
}

void CScriptedConnection::Disconnect()
{
    ClientJournal("Disconnect");
}

BOOL CScriptedConnection::Connect(const char* name, const char* host, int port, int* proxyFailed)
{
    ClientJournal("Connect name=%s host=%s port=%d", ClientHex(name), ClientHex(host), port);
    std::string gate = Value("gate");
    // A gate holds the connection attempt until someone else signals the event of that name, for
    // at most 30 seconds. CreateEventA opens the event if it already exists. After a timeout the
    // attempt goes on just as after a signal.
    if (!gate.empty())
    {
        HANDLE event = CreateEventA(nullptr, TRUE, FALSE, gate.c_str());
        DWORD waited = WaitForSingleObject(event, GATE_WAIT_MS);
        ClientJournal("gate %s", waited == WAIT_OBJECT_0 ? "opened" : "timed out");
        CloseHandle(event);
    }
    std::string outcome = Value("connect");
    if (outcome == "ok")
        return TRUE;
    // Any outcome but "ok" fails, including an absent one; "proxy" also puts the blame on the
    // proxy if the caller asked for that.
    if (outcome == "proxy" && proxyFailed)
        *proxyFailed = 1;
    return FALSE;
}

CString CScriptedConnection::GetProxyHost()
{
    return CString(Value("proxy").c_str());
}

void CScriptedConnection::SetNotifyThread(DWORD threadId)
{
    // The thread id differs from run to run, so only its presence is written.
    ClientJournal("SetNotifyThread %s", threadId ? "set" : "none");
}

void CScriptedConnection::ReadProxySettings(const char* iniPath)
{
    ClientJournal("ReadProxySettings %s", ClientHex(iniPath));
}

BOOL CScriptedConnection::CheckVersion(CString& error, int* serverMajor, int* serverMinor)
{
    std::string outcome = Value("version");
    ClientJournal("CheckVersion %s", outcome.c_str());
    // Both prefixes are six characters long and the number follows: "major:4" reports server
    // version 4. Only the number that the outcome names is written. Any other outcome, including
    // none, passes the check.
    if (outcome.compare(0, 6, "major:") == 0)
    {
        *serverMajor = std::atoi(outcome.c_str() + 6);
        error = TOO_OLD;
        return FALSE;
    }
    if (outcome.compare(0, 6, "minor:") == 0)
    {
        *serverMinor = std::atoi(outcome.c_str() + 6);
        error = NEEDS_UPDATE;
        return FALSE;
    }
    return TRUE;
}

BOOL CScriptedConnection::LeaveTable(int userId, int seat)
{
    // The arguments only go to the journal; the script cannot make this request fail.
    ClientJournal("LeaveTable user=%d seat=%d", userId, seat);
    return TRUE;
}

BOOL CScriptedConnection::SendChat(const char* text)
{
    ClientJournal("SendChat text=%s", ClientHex(text));
    return TRUE;
}

BOOL CScriptedConnection::SendCall(int userId)
{
    ClientJournal("SendCall user=%d", userId);
    return TRUE;
}
