/*
 * Decides whether a download is a notice by comparing its first bytes with a fixed marker, and
 * builds and checks the address it comes from. CNoticeMarker gathers bytes over as many Feed calls
 * as it takes, then stays accepted or refused. End settles a download that stopped too early.
 */
#include "NoticeMarker.h"

#include <cstdio>
#include <cstring>

namespace
{
// Only the downloaded byte is lowered, so letters in NOTICE_MARKER have to be lower case to match.
char LowerAscii(BYTE byte)
{
    return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : static_cast<char>(byte);
}

bool MatchesMarker(const BYTE* bytes)
{
    for (int i = 0; i < NOTICE_MARKER_LENGTH; ++i)
    {
        if (LowerAscii(bytes[i]) != NOTICE_MARKER[i])
            return false;
    }
    return true;
}

bool IsHostChar(char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' ||
           ch == '-' || ch == ':';
}
}

CNoticeMarker::State CNoticeMarker::Feed(const BYTE* data, int length, int* consumed)
{
    if (consumed)
        *consumed = 0;
    if (m_state != UNDECIDED || !data || length <= 0)
        return m_state;
    // Takes no more than the marker still lacks: with 2 bytes missing, a block of 100 gives up 2,
    // and consumed tells the caller to go on at index 2.
    int take = NOTICE_MARKER_LENGTH - m_nHeld;
    if (take > length)
        take = length;
    std::memcpy(m_held + m_nHeld, data, static_cast<size_t>(take));
    m_nHeld += take;
    if (consumed)
        *consumed = take;
    if (m_nHeld == NOTICE_MARKER_LENGTH)
        m_state = MatchesMarker(m_held) ? ACCEPTED : REFUSED;
    return m_state;
}

CNoticeMarker::State CNoticeMarker::End()
{
    // A download shorter than the marker is no notice; a decision already made stands.
    if (m_state == UNDECIDED)
        m_state = REFUSED;
    return m_state;
}

bool IsNoticeHost(const char* host)
{
    if (!host || host[0] == '\0')
        return false;
    size_t length = 0;
    for (; host[length] != '\0'; ++length)
    {
        // A host of 63 characters passes and a 64th is refused.
        if (length >= 63 || !IsHostChar(host[length]))
            return false;
    }
    return host[0] != ':' && host[0] != '.' && host[0] != '-';
}

bool FormatNoticeUrl(const char* host, const char* path, char* url, int size)
{
    if (!url || size <= 0)
        return false;
    int written = std::snprintf(url, static_cast<size_t>(size), "http://%s/%s", host, path);
    // A length equal to size means the last character was lost, so the url is emptied rather than
    // left cut.
    if (written < 0 || written >= size)
    {
        url[0] = '\0';
        return false;
    }
    return true;
}
