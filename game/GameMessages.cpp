/*
 * Turns received bytes into structures after checking them, and builds the payloads to send.
 * Readers copy the fixed part, apply the checks their layout has and return the first fault found;
 * the caller's output is written only on success. Builders copy the packed structures byte for
 * byte, so a changed field order or size changes what travels. Two helpers prepare names and
 * amounts for display.
 */
#include "GameMessages.h"

#include <cstdio>
#include <cstring>

namespace
{
// The arguments are the name, then silver, then score; %lld needs both amounts as long long.
const char FORCED_LEAVE_FORMAT[] = "%s 已经强行退出，游戏结束。(扣除%lld两,%lld分)";

bool IsSeat(int32_t seat)
{
    return seat >= 0 && seat < GAME_SEATS;
}

// Copies sizeof(T) bytes and ignores any beyond them. memcpy lets data have any alignment, and the
// cast to int keeps the comparison signed, so a negative length is refused.
template <typename T>
bool CopyFixed(const void* data, int length, T* out)
{
    if (!data || length < static_cast<int>(sizeof(T)))
        return false;
    std::memcpy(out, data, sizeof(T));
    return true;
}

void AppendBytes(std::vector<BYTE>& bytes, const void* data, size_t size)
{
    const BYTE* from = static_cast<const BYTE*>(data);
    bytes.insert(bytes.end(), from, from + size);
}
}

const char* NoticeFaultText(NoticeFault fault)
{
    switch (fault)
    {
    case NOTICE_OK:
        return "ok";
    case NOTICE_SHORT:
        return "shorter than its layout";
    case NOTICE_BAD_LENGTH:
        return "length is not 28 + 12n";
    case NOTICE_BAD_COUNT:
        return "count outside its layout";
    case NOTICE_BAD_SEAT:
        return "seat outside the table";
    }
    // Reached only by a value outside the enumeration.
    return "unknown fault";
}

NoticeFault ReadNoticeSeat(const void* data, int length, int* seat)
{
    RequestHeader header;
    if (!CopyFixed(data, length, &header))
        return NOTICE_SHORT;
    if (!IsSeat(header.seat))
        return NOTICE_BAD_SEAT;
    *seat = header.seat;
    return NOTICE_OK;
}

// Only the length is checked: round, base score and seed are passed on as received.
NoticeFault ReadGameStart(const void* data, int length, GameStartData* out)
{
    return CopyFixed(data, length, out) ? NOTICE_OK : NOTICE_SHORT;
}

NoticeFault ReadGameEnd(const void* data, int length, GameEndData* out)
{
    // Checked in a local copy, so a refused notice leaves *out untouched.
    GameEndData end;
    if (!CopyFixed(data, length, &end))
        return NOTICE_SHORT;
    // The limit is the 3 seats of the table, although the per-seat arrays have 8 slots.
    if (end.playerCount < 0 || end.playerCount > GAME_SEATS)
        return NOTICE_BAD_COUNT;
    // -1: a round without a winner.
    if (end.winnerSeat != -1 && !IsSeat(end.winnerSeat))
        return NOTICE_BAD_SEAT;
    // All three records must be valid, even when playerCount is lower.
    for (const ResultRecord& record : end.results)
    {
        if (!IsSeat(record.seat) || record.place < 0 || record.place >= GAME_SEATS)
            return NOTICE_BAD_SEAT;
    }
    // Level texts are shown as text: each keeps its terminating zero.
    for (auto& level : end.levelText)
        level[GAME_LEVEL_TEXT_SIZE - 1] = '\0';
    *out = end;
    return NOTICE_OK;
}

NoticeFault ReadPlayerLeft(const void* data, int length, PlayerLeftData* out)
{
    PlayerLeftData left;
    if (!CopyFixed(data, length, &left))
        return NOTICE_SHORT;
    if (!IsSeat(left.seat))
        return NOTICE_BAD_SEAT;
    *out = left;
    return NOTICE_OK;
}

NoticeFault ReadBoardUpdate(const void* data, int length, BoardUpdate* out)
{
    BoardUpdateHead head;
    // From here on length is at least 28, so the subtractions below cannot go negative.
    if (!CopyFixed(data, length, &head))
        return NOTICE_SHORT;
    const int headSize = static_cast<int>(sizeof(BoardUpdateHead));
    const int changeSize = static_cast<int>(sizeof(BoardChange));
    // 52 bytes leave 24 after the head, which is two changes; 50 leave 22 and are refused.
    if ((length - headSize) % changeSize != 0)
        return NOTICE_BAD_LENGTH;
    const int changes = (length - headSize) / changeSize;
    // The count sent must equal the count worked out from the length. A bare head of 28 bytes
    // gives 0 changes and is refused too.
    if (head.count < 1 || head.count > MAX_BOARD_CHANGES || head.count != changes)
        return NOTICE_BAD_COUNT;
    if (!IsSeat(head.header.seat))
        return NOTICE_BAD_SEAT;
    out->head = head;
    out->changes.resize(static_cast<size_t>(changes));
    // The copy size comes from the number of entries received, which the checks above hold to
    // 1..56. Their columns, rows and values are not checked here.
    std::memcpy(out->changes.data(), static_cast<const BYTE*>(data) + headSize,
                static_cast<size_t>(changes) * sizeof(BoardChange));
    return NOTICE_OK;
}

std::vector<BYTE> BuildReadyRequest(const RequestHeader& header)
{
    PlainTableRequest request;
    // Clears the whole request, so that everything after the header goes out as zero.
    std::memset(&request, 0, sizeof(request));
    request.header = header;
    std::vector<BYTE> bytes;
    AppendBytes(bytes, &request, sizeof(request));
    return bytes;
}

std::vector<BYTE> BuildHeaderRequest(const RequestHeader& header)
{
    std::vector<BYTE> bytes;
    AppendBytes(bytes, &header, sizeof(header));
    return bytes;
}

// Writes the head and then the changes without a gap: two changes make 28 + 24 = 52 bytes. The
// header, progress and offset are not checked.
std::vector<BYTE> BuildBoardUpdate(const RequestHeader& header, const BoardChange* changes, int count,
                                   int progress, int offset)
{
    std::vector<BYTE> bytes;
    if (!changes || count < 1 || count > MAX_BOARD_CHANGES)
        return bytes;
    BoardUpdateHead head;
    head.header = header;
    head.count = count;
    head.progress = progress;
    head.offset = offset;
    bytes.reserve(sizeof(head) + sizeof(BoardChange) * static_cast<size_t>(count));
    AppendBytes(bytes, &head, sizeof(head));
    AppendBytes(bytes, changes, sizeof(BoardChange) * static_cast<size_t>(count));
    return bytes;
}

// Turns the sign round for display: a change of -500 reads 500, while a gain of 20 would read -20.
// Text too long for size is cut; a null name becomes empty.
void FormatForcedLeaveText(char* out, size_t size, const char* displayName, int silverChange, int scoreChange)
{
    // Negated in 64 bits: the most negative int32 has no int32 opposite.
    std::snprintf(out, size, FORCED_LEAVE_FORMAT, displayName ? displayName : "",
                  -static_cast<long long>(silverChange), -static_cast<long long>(scoreChange));
}

// Replaces the brackets byte by byte and copies the rest as it is, so "A<b>" becomes "A＜b＞" and
// the result can be longer than the input. Null gives an empty string.
std::string ChatPlainText(const char* text)
{
    std::string plain;
    for (const char* at = text ? text : ""; *at; ++at)
    {
        if (*at == '<')
            plain += "＜";
        else if (*at == '>')
            plain += "＞";
        else
            plain += *at;
    }
    return plain;
}
