#pragma once
#include <WinTypes.h>

// The room's notice file is taken only when it begins with this marker, in
// any letter case; the marker stays in the text that is shown.
const char NOTICE_MARKER[] = "<notify>";
const int NOTICE_MARKER_LENGTH = 8;

// CNoticeMarker: decides from the first bytes of a download whether it is a
// notice. The bytes may come in pieces of any size (a reply can split the
// marker across reads), so it holds them until eight bytes or the end have
// been seen. Pure code.
class CNoticeMarker
{
public:
    enum State
    {
        UNDECIDED,      // fewer than eight bytes so far
        ACCEPTED,
        REFUSED,
    };

    // Takes bytes of the next piece while undecided; *consumed (may be null)
    // tells how many. When it turns ACCEPTED, the caller writes
    // GetHeldBytes(), then the rest of the piece and every later piece.
    State Feed(const BYTE* data, int length, int* consumed = nullptr);
    // The end of the download: a text shorter than the marker is refused.
    State End();
    State GetState() const { return m_state; }

    // The bytes held back while undecided (the start of the text).
    const BYTE* GetHeldBytes() const { return m_held; }
    int GetHeldLength() const { return m_nHeld; }

private:
    BYTE m_held[NOTICE_MARKER_LENGTH] = {};
    int m_nHeld = 0;
    State m_state = UNDECIDED;
};

// Whether host may stand in the notice address as its host part: letters,
// digits, '.', '-' and a ':' before a port, 1 to 63 characters. The host
// comes from the lobby's table data, so nothing in it may reach the path.
bool IsNoticeHost(const char* host);

// Room of a notice address and of the notice file's path, terminator included.
const int NOTICE_PATH_SIZE = 260;

// The request address "http://host/path"; the path begins with its own
// slash, so the request path begins with two. FALSE when it does not fit.
bool FormatNoticeUrl(const char* host, const char* path, char* url, int size);
