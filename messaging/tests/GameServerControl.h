#pragma once
#include <winsock2.h>

#include <deque>
#include <string>

// The test's side of the loopback game server's control connection: one
// session with its own game listener. Every wait has a time-out.
class CGameServerControl
{
public:
    CGameServerControl() = default;
    ~CGameServerControl();
    CGameServerControl(const CGameServerControl&) = delete;
    CGameServerControl& operator=(const CGameServerControl&) = delete;

    // Connects to the server named by the state file in RUVO_GAME_SERVER_STATE
    // and opens a game listener ("listen MODE KEY CRC"); the game port, or 0.
    int Listen(const char* mode, const char* keyHex, const char* crc);
    // Sends one command and waits for its "ok".
    bool Command(const std::string& line, DWORD timeoutMs = 10000);
    // The first event line starting with prefix, seen before or arriving within
    // the time-out; other events are kept for later waits. Empty on time-out.
    std::string WaitFor(const std::string& prefix, DWORD timeoutMs = 10000);
    int GamePort() const { return m_nGamePort; }

private:
    bool SendLine(const std::string& line);
    bool ReadLine(std::string& line, DWORD timeoutMs);

    SOCKET m_socket = INVALID_SOCKET;
    std::string m_pending;             // bytes received, not yet a whole line
    std::deque<std::string> m_events;  // event lines not yet waited for
    int m_nGamePort = 0;
};
