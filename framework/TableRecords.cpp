/*
 * Holds the lobby's room, table and player records and answers questions about them.
 * SetTableEntryData takes in a payload: IsEntryDataValid checks it before anything is copied, then
 * the seated and spectator arrays are filled, cleared past their counts and their texts
 * terminated. The lookups rest on that: a zero user id marks a free record, and a seat number is
 * an index into m_seated. Getters for a user or seat search through the Find methods or SeatedAt
 * and return a neutral value when nobody is found.
 */
#include "TableRecords.h"

#include <cstring>
#include <exception>

namespace
{
const int USER_RECORD_SIZE = sizeof(UserRecord);

// A payload pointer need not be aligned for int32, so the bytes are copied rather than read
// through a cast.
int32_t ReadInt32(const BYTE* bytes)
{
    int32_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// The seat of record 2 is at byte 620 + 2 * 320 + 144 = 1404. Nothing is checked here; the caller
// must know that the record lies within the data.
int32_t RecordWord(const BYTE* data, int index, size_t offset)
{
    return ReadInt32(data + TABLE_RECORDS_OFFSET + index * USER_RECORD_SIZE + offset);
}

BOOL IsEntryDataValid(const BYTE* data, int length, int32_t localUserId, int32_t localSeat, BOOL localSpectator)
{
    if (data == nullptr || length < TABLE_RECORDS_OFFSET || localUserId == 0)
        return FALSE;
    int32_t seated = ReadInt32(data + TABLE_INFO_OFFSET + offsetof(TableInfo, seatedCount));
    int32_t spectators = ReadInt32(data + TABLE_INFO_OFFSET + offsetof(TableInfo, spectatorCount));
    // The limits also keep the size sum below from overflowing: at most 72 records, or 620 + 72 *
    // 320 = 23660 bytes.
    if (seated < 0 || seated > TABLE_MAX_SEATED || spectators < 0 || spectators > TABLE_MAX_SPECTATORS)
        return FALSE;
    int total = seated + spectators;
    if (length < TABLE_RECORDS_OFFSET + total * USER_RECORD_SIZE)
        return FALSE;
    for (int i = 0; i < seated; ++i)
    {
        if (RecordWord(data, i, offsetof(UserRecord, seat)) != i)
            return FALSE;
    }
    // The first record with the local id decides; a later one with the same id is not looked at.
    // The spectator word is reduced to 0 or 1 before comparing, so any nonzero value counts as
    // set.
    for (int i = 0; i < total; ++i)
    {
        if (RecordWord(data, i, offsetof(UserRecord, userId)) != localUserId)
            continue;
        BOOL spectator = RecordWord(data, i, offsetof(UserRecord, spectator)) != 0;
        return spectator == (localSpectator != FALSE) && RecordWord(data, i, offsetof(UserRecord, seat)) == localSeat;
    }
    return FALSE;
}

// The array reference lets the compiler supply the field's size. A text that fills its field loses
// its last byte.
template <size_t N>
void Terminate(char (&text)[N])
{
    text[N - 1] = '\0';
}

void TerminateRecordTexts(UserRecord& record)
{
    Terminate(record.userName);
    Terminate(record.nickname);
    Terminate(record.levelText);
    Terminate(record.watchingText);
}

// Texts are returned empty when memory runs out rather than throwing.
CString TextOf(const char* text)
{
    try
    {
        return CString(text);
    }
    catch (const std::exception&)
    {
        return CString();
    }
}

CString DisplayNameOf(const UserRecord* user)
{
    if (user == nullptr)
        return CString();
    if (user->nickname[0] == '\0')
        return TextOf(user->userName);
    try
    {
        CString text;
        text.Format("%s[%s]", user->userName, user->nickname);
        return text;
    }
    catch (const std::exception&)
    {
        return CString();
    }
}
}

// With every user id zero, lookups find nobody until a payload has been accepted.
CTableRecords::CTableRecords()
{
    std::memset(&m_room, 0, sizeof(m_room));
    std::memset(&m_table, 0, sizeof(m_table));
    std::memset(m_seated, 0, sizeof(m_seated));
    std::memset(m_spectators, 0, sizeof(m_spectators));
}

BOOL CTableRecords::SetTableEntryData(const BYTE* data, int length, int32_t localUserId, int32_t localSeat,
                                      BOOL localSpectator)
{
    if (!IsEntryDataValid(data, length, localUserId, localSeat, localSpectator))
        return FALSE;
    std::memcpy(&m_room, data + TABLE_ROOM_OFFSET, sizeof(m_room));
    std::memcpy(&m_table, data + TABLE_INFO_OFFSET, sizeof(m_table));
    const BYTE* records = data + TABLE_RECORDS_OFFSET;
    // Both counts come from m_table, so it must be copied first. With 3 seated players the
    // spectators start 960 bytes into the records.
    StoreRecords(m_seated, TABLE_MAX_SEATED, records, m_table.seatedCount);
    StoreRecords(m_spectators, TABLE_MAX_SPECTATORS, records + m_table.seatedCount * USER_RECORD_SIZE,
                 m_table.spectatorCount);
    TerminateTexts();
    return TRUE;
}

// count must lie between 0 and capacity, which the validation ensures; clearing the rest removes
// players of an earlier payload.
void CTableRecords::StoreRecords(UserRecord* records, int capacity, const BYTE* source, int count)
{
    std::memcpy(records, source, count * sizeof(UserRecord));
    std::memset(records + count, 0, (capacity - count) * sizeof(UserRecord));
}

void CTableRecords::TerminateTexts()
{
    Terminate(m_room.roomName);
    Terminate(m_room.advertHost);
    Terminate(m_room.noticeHost);
    Terminate(m_room.location);
    for (UserRecord& record : m_seated)
        TerminateRecordTexts(record);
    for (UserRecord& record : m_spectators)
        TerminateRecordTexts(record);
}

// The whole array is searched, free records included, so id 0 must be turned away first or it
// would match one.
const UserRecord* CTableRecords::FindSeated(int32_t userId) const
{
    if (userId == 0)
        return nullptr;
    for (const UserRecord& record : m_seated)
    {
        if (record.userId == userId)
            return &record;
    }
    return nullptr;
}

const UserRecord* CTableRecords::FindSpectator(int32_t userId) const
{
    if (userId == 0)
        return nullptr;
    for (const UserRecord& record : m_spectators)
    {
        if (record.userId == userId)
            return &record;
    }
    return nullptr;
}

const UserRecord* CTableRecords::FindUser(int32_t userId) const
{
    const UserRecord* user = FindSeated(userId);
    return user != nullptr ? user : FindSpectator(userId);
}

// An unknown user gives -1. For a spectator the result is the seat being watched, so a seat number
// alone does not show that the user plays.
int CTableRecords::GetUserSeat(int32_t userId) const
{
    const UserRecord* user = FindUser(userId);
    return user != nullptr ? user->seat : -1;
}

int CTableRecords::IsFriend(int32_t userId) const
{
    const UserRecord* user = FindUser(userId);
    return user != nullptr ? user->friendFlag : 0;
}

int CTableRecords::IsUnwelcomeUser(int32_t userId) const
{
    const UserRecord* user = FindUser(userId);
    return user != nullptr ? user->unwelcomeFlag : 0;
}

int CTableRecords::IsKnownUser(int32_t userId) const
{
    const UserRecord* user = FindUser(userId);
    return user != nullptr ? user->knownFlag : 0;
}

// userFlags 0x1000 gives 1; the other bits are masked off.
int CTableRecords::IsSpecialUser(int32_t userId) const
{
    const UserRecord* user = FindUser(userId);
    return user != nullptr ? (user->userFlags >> USER_FLAG_SPECIAL_BIT) & 1 : 0;
}

// Decided by which array holds the user, not by the record's spectator field.
BOOL CTableRecords::IsUserSpectating(int32_t userId) const
{
    return FindSeated(userId) == nullptr && FindSpectator(userId) != nullptr;
}

CString CTableRecords::GetUserName(int32_t userId) const
{
    const UserRecord* user = FindUser(userId);
    return user != nullptr ? TextOf(user->userName) : CString();
}

CString CTableRecords::GetUserDisplayName(int32_t userId) const
{
    return DisplayNameOf(FindUser(userId));
}

const UserRecord* CTableRecords::SeatedAt(int seat) const
{
    if (seat < 0 || seat >= TABLE_MAX_SEATED || m_seated[seat].userId == 0)
        return nullptr;
    return &m_seated[seat];
}

CString CTableRecords::GetSeatUserName(int seat) const
{
    const UserRecord* user = SeatedAt(seat);
    return user != nullptr ? TextOf(user->userName) : CString();
}

CString CTableRecords::GetSeatDisplayName(int seat) const
{
    return DisplayNameOf(SeatedAt(seat));
}

CString CTableRecords::GetRoomName() const
{
    return TextOf(m_room.roomName);
}

CString CTableRecords::GetLocation() const
{
    return TextOf(m_room.location);
}

CString CTableRecords::GetNotifyHost() const
{
    return TextOf(m_room.noticeHost);
}

CString CTableRecords::GetAdvertHost() const
{
    return TextOf(m_room.advertHost);
}

// Unlike SeatedAt, this returns free records too; null means only an index out of range.
const UserRecord* CTableRecords::SeatedRecord(int index) const
{
    return index >= 0 && index < TABLE_MAX_SEATED ? &m_seated[index] : nullptr;
}

// The const overload does the range check; casting const away is allowed because this object is
// not const here. Writes go straight into the stored records.
UserRecord* CTableRecords::SeatedRecord(int index)
{
    return const_cast<UserRecord*>(static_cast<const CTableRecords*>(this)->SeatedRecord(index));
}

const UserRecord* CTableRecords::SpectatorRecord(int index) const
{
    return index >= 0 && index < TABLE_MAX_SPECTATORS ? &m_spectators[index] : nullptr;
}

UserRecord* CTableRecords::SpectatorRecord(int index)
{
    return const_cast<UserRecord*>(static_cast<const CTableRecords*>(this)->SpectatorRecord(index));
}
