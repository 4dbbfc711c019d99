#pragma once
#include "TableData.h"

#include <afx.h>

// The room, the table and the player records of the table the client sits
// at (or watches), from the lobby's table entry data. Lookups by user id
// search the seated records first, then the spectators, and take the first
// match; user id 0 (a free record) finds nobody.
class CTableRecords
{
public:
    CTableRecords();

    // Stores a table entry data payload when all of it is consistent: the
    // counts are in range and fit the length, every seated record carries its
    // own seat, and the local user is among the records with the seat and
    // the spectator flag the client was started with. A rejected payload
    // leaves the previous records as they were. Records beyond the counts are
    // cleared and every text is cut to end within its field.
    BOOL SetTableEntryData(const BYTE* data, int length, int32_t localUserId, int32_t localSeat,
                           BOOL localSpectator);

    const UserRecord* FindUser(int32_t userId) const;
    int GetUserSeat(int32_t userId) const;
    int IsFriend(int32_t userId) const;
    int IsUnwelcomeUser(int32_t userId) const;
    int IsKnownUser(int32_t userId) const;
    int IsSpecialUser(int32_t userId) const;
    // TRUE for a user among the spectators and not among the seated players.
    BOOL IsUserSpectating(int32_t userId) const;
    CString GetUserName(int32_t userId) const;
    // "name[nickname]", or the name alone without a nickname.
    CString GetUserDisplayName(int32_t userId) const;
    CString GetSeatUserName(int seat) const;
    CString GetSeatDisplayName(int seat) const;

    CString GetRoomName() const;
    CString GetLocation() const;
    CString GetNotifyHost() const;
    CString GetAdvertHost() const;
    int GetRoomNumber() const { return m_room.roomNumber; }
    int GetRoomFlags() const { return m_room.roomFlags; }
    int GetNoticePeriod() const { return m_room.noticePeriod; }
    int IsQuitForbidden() const { return (m_room.roomFlags >> ROOM_FLAG_QUIT_FORBIDDEN_BIT) & 1; }
    int GetSeatedCount() const { return m_table.seatedCount; }
    int GetSpectatorCount() const { return m_table.spectatorCount; }

    UserRecord* SeatedRecord(int index);
    const UserRecord* SeatedRecord(int index) const;
    UserRecord* SpectatorRecord(int index);
    const UserRecord* SpectatorRecord(int index) const;
    const RoomInfo& Room() const { return m_room; }
    const TableInfo& Table() const { return m_table; }

private:
    const UserRecord* FindSeated(int32_t userId) const;
    const UserRecord* FindSpectator(int32_t userId) const;
    const UserRecord* SeatedAt(int seat) const;
    void StoreRecords(UserRecord* records, int capacity, const BYTE* source, int count);
    void TerminateTexts();

    RoomInfo m_room;
    TableInfo m_table;
    UserRecord m_seated[TABLE_MAX_SEATED];
    UserRecord m_spectators[TABLE_MAX_SPECTATORS];
};
