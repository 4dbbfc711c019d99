/*
 * Gives the game's tests message counts, a view of the sound library's call log and hex test data.
 * The audio journal names its log file through an environment variable for as long as it lives.
 * Its counts move a line mark forward, so a line is counted at most once.
 */
#include "GameTestSupport.h"

#include <fstream>

int CTestMainWindow::CountReceived(UINT message) const
{
    int count = 0;
    for (const Received& received : m_received)
        count += received.message == message ? 1 : 0;
    return count;
}

CAudioJournal::CAudioJournal(const CTestFolder& folder) : m_path(folder.File("audio.log"))
{
    ::SetEnvironmentVariableA("RUVO_BASS_JOURNAL", m_path.c_str());
}

CAudioJournal::~CAudioJournal()
{
    ::SetEnvironmentVariableA("RUVO_BASS_JOURNAL", nullptr);
}

std::vector<std::string> CAudioJournal::Lines() const
{
    std::vector<std::string> lines;
    std::ifstream journal(m_path);
    for (std::string line; std::getline(journal, line);)
        lines.push_back(line);
    return lines;
}

// Marks all present lines as seen without counting them.
void CAudioJournal::Skip()
{
    m_seen = Lines().size();
}

// Matches by prefix and moves the mark past lines of other calls too, so a second count for
// another call starts after them.
int CAudioJournal::CountNew(const std::string& call)
{
    std::vector<std::string> lines = Lines();
    int count = 0;
    for (size_t i = m_seen; i < lines.size(); ++i)
        count += lines[i].compare(0, call.size(), call) == 0 ? 1 : 0;
    m_seen = lines.size();
    return count;
}

std::vector<BYTE> FromHex(const std::string& hex)
{
    std::vector<BYTE> bytes;
    // An odd last digit is ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string ToHex(const std::vector<BYTE>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (BYTE b : bytes)
    {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// An unknown name or an unreadable file gives an empty vector.
std::vector<BYTE> TableCase(const std::string& wanted)
{
    std::ifstream file(TABLE_CASES_FILE);
    std::string name, hex;
    while (file >> name >> hex)
    {
        if (name == wanted)
            return FromHex(hex);
    }
    return {};
}
