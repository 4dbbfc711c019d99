/*
 * Reads the proxies' state file into a map from which the tests take their ports and login.
 */
#pragma once
#include "GameServerControl.h"

#include <fstream>
#include <map>
#include <string>

// NAME=VALUE lines of the real proxies' state file (ports, the test login).
inline std::map<std::string, std::string> ProxySettings()
{
    std::map<std::string, std::string> settings;
    // A file that does not open yields an empty map.
    std::ifstream file(CGameServerControl::PeerFile("proxies\\proxies.env"));
    std::string line;
    while (std::getline(file, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only the first '=' splits: A=b=c gives b=c.
        size_t equals = line.find('=');
        if (equals != std::string::npos && line[0] != '#')
            settings[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return settings;
}
