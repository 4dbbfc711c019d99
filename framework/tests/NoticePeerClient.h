#pragma once
#include <string>

// The test's side of the loopback notice web server (tools/noticepeer.py):
// its address from the state file in the folder that RUVO_PEER_DIR names,
// and its control requests over a plain socket.
class CNoticePeerClient
{
public:
    // "127.0.0.1:PORT", empty when the server's state file cannot be read.
    static std::string HostAndPort();
    // GET path; the body of the answer, or "?" when there was none.
    static std::string Get(const std::string& path);
    static void Hold(int gameId) { Get("/hold/" + std::to_string(gameId)); }
    static void Release(int gameId) { Get("/release/" + std::to_string(gameId)); }
    static int Seen(int gameId);
};
