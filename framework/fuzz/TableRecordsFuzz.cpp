// The lobby's table entry data stored as the client's records, then read
// back through every lookup. The local user is taken from the payload's own
// records in turn (as the command line would name one of them), so that
// consistent payloads get stored.
#include "TableRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
int32_t RecordWord(const uint8_t* data, size_t size, int index, size_t offset)
{
    size_t at = TABLE_RECORDS_OFFSET + static_cast<size_t>(index) * sizeof(UserRecord) + offset;
    if (at + 4 > size)
        return 0;
    int32_t value;
    std::memcpy(&value, data + at, sizeof(value));
    return value;
}

void ReadBack(const CTableRecords& records, int32_t userId)
{
    records.FindUser(userId);
    records.GetUserSeat(userId);
    records.IsFriend(userId);
    records.IsUnwelcomeUser(userId);
    records.IsKnownUser(userId);
    records.IsSpecialUser(userId);
    records.IsUserSpectating(userId);
    records.GetUserName(userId);
    records.GetUserDisplayName(userId);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const int length = static_cast<int>(size);
    const int candidates = TABLE_MAX_SEATED + TABLE_MAX_SPECTATORS;
    CTableRecords records;
    for (int i = 0; i < candidates; ++i)
    {
        int32_t userId = RecordWord(data, size, i, offsetof(UserRecord, userId));
        int32_t seat = RecordWord(data, size, i, offsetof(UserRecord, seat));
        BOOL spectator = RecordWord(data, size, i, offsetof(UserRecord, spectator)) != 0;
        if (records.SetTableEntryData(data, length, userId, seat, spectator))
            break;
    }
    for (int i = 0; i < candidates; ++i)
        ReadBack(records, RecordWord(data, size, i, offsetof(UserRecord, userId)));
    ReadBack(records, 0);
    for (int seat = -1; seat <= TABLE_MAX_SEATED; ++seat)
    {
        records.GetSeatUserName(seat);
        records.GetSeatDisplayName(seat);
        records.SeatedRecord(seat);
    }
    for (int index = -1; index <= TABLE_MAX_SPECTATORS; ++index)
        records.SpectatorRecord(index);
    records.GetRoomName();
    records.GetLocation();
    records.GetNotifyHost();
    records.GetAdvertHost();
    records.IsQuitForbidden();
    return 0;
}
