#pragma once
#include <winsock2.h>

#include <deque>
#include <string>

// The test's side of a test peer's control connection (the loopback game
// server, the scripted proxy): one session with its own listener. The peer's
// address is in its state file in the folder that RUVO_PEER_DIR names. Every
// wait has a time-out.
class CGameServerControl
{
public:
    explicit CGameServerControl(const char* stateFile = "gameserver.state") : m_pszStateFile(stateFile) {}
    ~CGameServerControl();
    CGameServerControl(const CGameServerControl&) = delete;
    CGameServerControl& operator=(const CGameServerControl&) = delete;

    // The path of a file in the peers' folder.
    static std::string PeerFile(const char* name);
    // Connects to the peer and opens its listener ("listen ARGUMENTS"): the
    // listener's port, or 0.
    int Listen(const std::string& arguments);
    int Listen(const char* mode, const char* keyHex, const char* crc)
    {
        return Listen(std::string(mode) + " " + keyHex + " " + crc);
    }
    // Sends one command and waits for its "ok".
    bool Command(const std::string& line, DWORD timeoutMs = 10000);
    // The first event line starting with prefix, seen before or arriving within
    // the time-out; other events are kept for later waits. Empty on time-out.
    std::string WaitFor(const std::string& prefix, DWORD timeoutMs = 10000);
    int GamePort() const { return m_nGamePort; }

private:
    bool SendLine(const std::string& line);
    bool ReadLine(std::string& line, DWORD timeoutMs);

    const char* m_pszStateFile;
    SOCKET m_socket = INVALID_SOCKET;
    std::string m_pending;             // bytes received, not yet a whole line
    std::deque<std::string> m_events;  // event lines not yet waited for
    int m_nGamePort = 0;
};
