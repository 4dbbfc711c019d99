/*
 * Feeds prepared table entry payloads to CTableRecords and checks what it stores and what its
 * getters return. The payloads are read once from a file made at build time and are found by case
 * name; the fixture's Load passes one to SetTableEntryData together with the local user's id, seat
 * and role. Tests of accepted payloads then query the records by user or by seat. For rejected
 * ones, a byte image of the whole store is compared before and after, since a refusal must leave
 * no trace.
 */
#include "TableRecords.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
typedef std::vector<BYTE> Payload;

// GBK bytes of the Chinese texts in the gbk_name case.
const char NAME_ZHANG_SANFENG[] = "\xD5\xC5\xC8\xFD\xB7\xE1";
const char NICK_XIAOMING[] = "\xD0\xA1\xC3\xF7";
const char ROOM_THREE_PLAYERS[] = "\xC8\xFD\xC8\xCB\xB7\xBF";
const char LOCATION_BEIJING[] = "\xB1\xB1\xBE\xA9";

// Takes lower-case letters; an upper-case digit gives -1 like any other character.
int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

// Joins two digits to a byte, the high one first: "4f" gives 4 * 16 + 15 = 79. A single digit left
// at the end is ignored.
Payload FromHex(const std::string& hex)
{
    Payload bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1])));
    return bytes;
}

// The payloads that tools/tablefixture.py wrote at build time, by case name.
const std::map<std::string, Payload>& Cases()
{
    // Filled at the first call and kept until the program ends, so references to its payloads stay
    // valid. If the file can't be opened the map is empty, and Load then reports each case it
    // misses.
    static const std::map<std::string, Payload> cases = [] {
        std::map<std::string, Payload> read;
        std::ifstream file(TABLE_CASES_FILE);
        std::string name, hex;
        // Names and hex texts alternate, separated by white space, so neither may contain a space
        // or be empty. A repeated name keeps the last payload.
        while (file >> name >> hex)
            read[name] = FromHex(hex);
        return read;
    }();
    return cases;
}

// Passes the length along, so the comparison covers all the string's bytes, even past an embedded
// null.
std::string Text(const CString& text)
{
    return std::string(static_cast<LPCSTR>(text), text.GetLength());
}

BOOL IsZero(const void* bytes, size_t size)
{
    const BYTE* begin = static_cast<const BYTE*>(bytes);
    for (size_t i = 0; i < size; ++i)
    {
        if (begin[i] != 0)
            return FALSE;
    }
    return TRUE;
}

// Every stored byte: room, table, all seated and spectator records.
Payload Image(CTableRecords& records)
{
    // Records beyond the stored counts are included on purpose: a rejected payload that wrote to
    // an unused record would still show as a difference. The image has the same size whatever is
    // stored.
    Payload image;
    auto append = [&image](const void* bytes, size_t size) {
        const BYTE* begin = static_cast<const BYTE*>(bytes);
        image.insert(image.end(), begin, begin + size);
    };
    append(&records.Room(), sizeof(RoomInfo));
    append(&records.Table(), sizeof(TableInfo));
    for (int i = 0; i < TABLE_MAX_SEATED; ++i)
        append(records.SeatedRecord(i), sizeof(UserRecord));
    for (int i = 0; i < TABLE_MAX_SPECTATORS; ++i)
        append(records.SpectatorRecord(i), sizeof(UserRecord));
    return image;
}

// For a spectator, seat is the seat being watched.
struct ExpectedUser
{
    int32_t userId;
    int seat;
    BOOL spectating;
    std::string displayName;
};

// One payload with the local user it is loaded for. When accepted is FALSE, the counts, users and
// absent ids are not looked at, and their zeros and empty lists merely fill the row.
struct EntryCase
{
    const char* name;
    // The key of the payload in Cases().
    const char* payload;
    int32_t localUserId;
    int32_t localSeat;
    BOOL localSpectator;
    BOOL accepted;
    int seatedCount;
    int spectatorCount;
    std::vector<ExpectedUser> users;
    std::vector<int32_t> absent;    // user ids that find nobody afterwards
};

// A display name puts the nickname in brackets after the user name; bob and erin show the name
// alone. The watched seats of dave and erin are 1 and 2.
const std::vector<ExpectedUser> FULL_USERS = {
    {1001, 0, FALSE, "alice[Al]"}, {1002, 1, FALSE, "bob"}, {1003, 2, FALSE, "carol[Cz]"},
    {2001, 1, TRUE, "dave[D]"}, {2002, 2, TRUE, "erin"},
};

class TableRecordsTest : public ::testing::Test
{
protected:
    // Takes the records as an argument so that a test can also fill an object other than the
    // fixture's. An unknown case name is reported as a failure of its own; otherwise the FALSE
    // returned here would pass for a rejected payload.
    static BOOL Load(CTableRecords& records, const char* name, int32_t userId, int32_t seat, BOOL spectator)
    {
        auto found = Cases().find(name);
        if (found == Cases().end())
        {
            ADD_FAILURE() << "no case " << name << " in " << TABLE_CASES_FILE;
            return FALSE;
        }
        const Payload& payload = found->second;
        return records.SetTableEntryData(payload.data(), static_cast<int>(payload.size()), userId, seat, spectator);
    }

    // The defaults are alice as a player at seat 0, which fits most payloads here.
    BOOL Load(const char* name, int32_t userId = 1001, int32_t seat = 0, BOOL spectator = FALSE)
    {
        return Load(m_records, name, userId, seat, spectator);
    }

    // Checks an accepted payload from four sides: the counts, the users who must be found, those
    // who must not be, and the unused records.
    void ExpectStored(const EntryCase& test)
    {
        CTableRecords& records = m_records;
        EXPECT_EQ(test.seatedCount, records.GetSeatedCount());
        EXPECT_EQ(test.spectatorCount, records.GetSpectatorCount());
        for (const ExpectedUser& user : test.users)
        {
            SCOPED_TRACE("user " + std::to_string(user.userId));
            EXPECT_NE(nullptr, records.FindUser(user.userId));
            EXPECT_EQ(user.seat, records.GetUserSeat(user.userId));
            EXPECT_EQ(user.spectating, records.IsUserSpectating(user.userId));
            EXPECT_EQ(user.displayName, Text(records.GetUserDisplayName(user.userId)));
        }
        for (int32_t userId : test.absent)
        {
            EXPECT_EQ(nullptr, records.FindUser(userId)) << "user " << userId;
            EXPECT_EQ(-1, records.GetUserSeat(userId)) << "user " << userId;
            EXPECT_EQ("", Text(records.GetUserName(userId))) << "user " << userId;
        }
        // Unused records must be all zero, not just uncounted. After the "fewer" case with 2
        // seated users, record 2 still holding carol from the earlier load would fail here.
        for (int i = test.seatedCount; i < TABLE_MAX_SEATED; ++i)
            EXPECT_TRUE(IsZero(records.SeatedRecord(i), sizeof(UserRecord))) << "seated record " << i;
        for (int i = test.spectatorCount; i < TABLE_MAX_SPECTATORS; ++i)
            EXPECT_TRUE(IsZero(records.SpectatorRecord(i), sizeof(UserRecord))) << "spectator record " << i;
    }

    CTableRecords m_records;
};

TEST_F(TableRecordsTest, EntryDataIsStoredOnlyWhenWhollyConsistent)
{
    // The local user must match the payload in id, seat and role: 1001 sits at seat 0, so loading
    // "full" with seat 1 or as a spectator is refused. A free record still counts, so "free_seat"
    // has 3 seated records although 1002 is gone, and id 0 does not match such a record. A user in
    // both lists is taken as seated, as 1002 is in "double_listed".
    const EntryCase cases[] = {
        {"full table, local player at seat 0", "full", 1001, 0, FALSE, TRUE, 3, 2, FULL_USERS, {0, 3000}},
        {"local spectator watching seat 1", "full", 2001, 1, TRUE, TRUE, 3, 2, FULL_USERS, {}},
        {"spectator word 7 counts as spectator", "full", 2002, 2, TRUE, TRUE, 3, 2, FULL_USERS, {}},
        {"seated record 1 carrying seat 2", "seat_mismatch", 1001, 0, FALSE, FALSE, 0, 0, {}, {}},
        {"local listed as spectator, started as player", "full", 2001, 1, FALSE, FALSE, 0, 0, {}, {}},
        {"local listed as player, started as spectator", "full", 1001, 0, TRUE, FALSE, 0, 0, {}, {}},
        {"local player at another seat", "full", 1001, 1, FALSE, FALSE, 0, 0, {}, {}},
        {"local spectator watching another seat", "full", 2001, 2, TRUE, FALSE, 0, 0, {}, {}},
        {"seated count 9", "seated_count_9", 1001, 0, FALSE, FALSE, 0, 0, {}, {}},
        {"spectator count 65", "spectator_count_65", 1001, 0, FALSE, FALSE, 0, 0, {}, {}},
        {"negative seated count", "seated_count_negative", 1001, 0, FALSE, FALSE, 0, 0, {}, {}},
        {"negative spectator count", "spectator_count_negative", 1001, 0, FALSE, FALSE, 0, 0, {}, {}},
        {"one byte short of the records", "one_byte_short", 1001, 0, FALSE, FALSE, 0, 0, {}, {}},
        {"shorter than room and table", "below_records", 1001, 0, FALSE, FALSE, 0, 0, {}, {}},
        {"local user missing", "full", 4242, 0, FALSE, FALSE, 0, 0, {}, {}},
        {"local user id 0 on a free seat", "free_seat", 0, 1, FALSE, FALSE, 0, 0, {}, {}},
        {"free seated record", "free_seat", 1001, 0, FALSE, TRUE, 3, 2,
         {{1001, 0, FALSE, "alice[Al]"}, {1003, 2, FALSE, "carol[Cz]"}, {2002, 2, TRUE, "erin"}}, {0, 1002}},
        {"texts without terminator", "unterminated", 1001, 0, FALSE, TRUE, 1, 1,
         {{1001, 0, FALSE, std::string(31, 'N') + "[" + std::string(19, 'K') + "]"},
          {2001, 0, TRUE, std::string(31, 'S')}},
         {1002, 2002}},
        {"fewer records clear the previous ones", "fewer", 1001, 0, FALSE, TRUE, 2, 1,
         {{1001, 0, FALSE, "alice[Al]"}, {1002, 1, FALSE, "bob"}, {2001, 1, TRUE, "dave[D]"}}, {1003, 2002}},
        {"seated user also listed as spectator", "double_listed", 1001, 0, FALSE, TRUE, 3, 2,
         {{1002, 1, FALSE, "bob"}, {2001, 1, TRUE, "dave[D]"}}, {2002}},
        {"Chinese names", "gbk_name", 1001, 0, FALSE, TRUE, 1, 0,
         {{1001, 0, FALSE, std::string(NAME_ZHANG_SANFENG) + "[" + NICK_XIAOMING + "]"}}, {1002, 2001}},
    };
    for (const EntryCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Starts each case from new records, then loads the full table. A rejection has something
        // to damage that way, and an accepted payload has old records to replace.
        m_records = CTableRecords();
        ASSERT_TRUE(Load("full"));
        Payload before = Image(m_records);

        EXPECT_EQ(test.accepted, Load(test.payload, test.localUserId, test.localSeat, test.localSpectator));
        if (test.accepted)
        {
            ExpectStored(test);
            continue;
        }
        // All checks have to come before the first write: a payload found wrong halfway through
        // must not have replaced part of the old table.
        EXPECT_TRUE(Image(m_records) == before) << "a rejected payload changed the stored records";
        EXPECT_EQ("alice", Text(m_records.GetSeatUserName(0)));
        // The same refusal on new records must leave every byte zero. This also relies on a new
        // CTableRecords being all zero.
        CTableRecords fresh;
        EXPECT_FALSE(Load(fresh, test.payload, test.localUserId, test.localSeat, test.localSpectator));
        Payload image = Image(fresh);
        EXPECT_TRUE(IsZero(image.data(), image.size())) << "a rejected payload stored something";
    }
}

TEST_F(TableRecordsTest, FullTableReadsBackEveryField)
{
    ASSERT_TRUE(Load("full"));
    const RoomInfo& room = m_records.Room();
    EXPECT_EQ(7, m_records.GetRoomNumber());
    // 0x14 has bits 2 and 4 set but not bit 14, so quitting is allowed below.
    EXPECT_EQ(0x14, m_records.GetRoomFlags());
    EXPECT_EQ(300, m_records.GetNoticePeriod());
    EXPECT_EQ(0, m_records.IsQuitForbidden());
    EXPECT_EQ("Room Seven", Text(m_records.GetRoomName()));
    EXPECT_EQ("Hall 3", Text(m_records.GetLocation()));
    EXPECT_EQ("ad.example.net", Text(m_records.GetAdvertHost()));
    EXPECT_EQ("notice.example.net", Text(m_records.GetNotifyHost()));
    // Compared by position with the six different values below, so two swapped fields would be
    // noticed.
    const int32_t echoed[] = {room.echo292, room.echo296, room.echo304, room.echo308, room.echo312, room.echo316};
    const int32_t expectedEchoed[] = {11, 12, 13, 14, 15, 16};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expectedEchoed[i], echoed[i]) << "echoed word " << i;
    EXPECT_EQ(3, m_records.Table().seatedCount);
    EXPECT_EQ(2, m_records.Table().spectatorCount);

    const UserRecord* alice = m_records.FindUser(1001);
    ASSERT_NE(nullptr, alice);
    // The order here must match expectedWords; a field added to one needs the same place in the
    // other and a higher loop limit.
    const int32_t words[] = {alice->portrait, alice->silver, alice->recordValue, alice->score, alice->experience,
                             alice->disconnections, alice->networkSpeed, alice->won, alice->lost, alice->drawn};
    const int32_t expectedWords[] = {3, 500, 20, 120, 45, 1, 2, 10, 5, 1};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(expectedWords[i], words[i]) << "alice word " << i;
    EXPECT_STREQ("Novice", alice->levelText);
    // FindUser covers spectators as well as seated users.
    EXPECT_STREQ("watching bob", m_records.FindUser(2001)->watchingText);

    EXPECT_EQ("bob", Text(m_records.GetSeatUserName(1)));
    EXPECT_EQ("carol[Cz]", Text(m_records.GetSeatDisplayName(2)));
    // The three players sit at seats 0 to 2, so seat 3 has a record but no name.
    EXPECT_EQ("", Text(m_records.GetSeatUserName(3)));
    // The answers are compared with 1, so a getter that returned its raw flag bit, such as 4,
    // would fail.
    EXPECT_EQ(1, m_records.IsSpecialUser(1002));
    EXPECT_EQ(0, m_records.IsSpecialUser(1001));
    EXPECT_EQ(1, m_records.IsFriend(1002));
    EXPECT_EQ(0, m_records.IsFriend(1003));
    EXPECT_EQ(1, m_records.IsUnwelcomeUser(1003));
    // An unwelcome user who is no friend still counts as known; an id not at the table does not.
    EXPECT_EQ(1, m_records.IsKnownUser(1003));
    EXPECT_EQ(0, m_records.IsKnownUser(4242));
}

// The free record at seat 1 has no user, and a lookup for id 0 must not land on it. The getters
// answer as for a stranger: null, -1, FALSE or an empty text.
TEST_F(TableRecordsTest, UserIdZeroFindsNobody)
{
    ASSERT_TRUE(Load("free_seat"));
    EXPECT_EQ(nullptr, m_records.FindUser(0));
    EXPECT_EQ(-1, m_records.GetUserSeat(0));
    EXPECT_FALSE(m_records.IsUserSpectating(0));
    EXPECT_EQ("", Text(m_records.GetUserName(0)));
    EXPECT_EQ("", Text(m_records.GetUserDisplayName(0)));
    EXPECT_EQ("", Text(m_records.GetSeatUserName(1))) << "seat 1 is a free record";
    EXPECT_EQ("", Text(m_records.GetSeatDisplayName(1)));
}

TEST_F(TableRecordsTest, SeatsOutsideTheTableHaveNoRecord)
{
    ASSERT_TRUE(Load("full"));
    // The nearest values outside the valid seats 0 to 7.
    for (int seat : {-1, 8})
    {
        EXPECT_EQ("", Text(m_records.GetSeatUserName(seat))) << "seat " << seat;
        EXPECT_EQ("", Text(m_records.GetSeatDisplayName(seat))) << "seat " << seat;
        EXPECT_EQ(nullptr, m_records.SeatedRecord(seat)) << "seat " << seat;
    }
    EXPECT_EQ(nullptr, m_records.SpectatorRecord(-1));
    EXPECT_EQ(nullptr, m_records.SpectatorRecord(64));
    // Only 2 spectators are stored, yet record 63 exists: the limit is the capacity, not the
    // current count.
    EXPECT_NE(nullptr, m_records.SpectatorRecord(63));
}

TEST_F(TableRecordsTest, QuitIsForbiddenByRoomFlagBit14)
{
    ASSERT_TRUE(Load("quit_forbidden"));
    // 0x4010 is bit 14 (0x4000) and bit 4. The answer must be 1, not 0x4000.
    EXPECT_EQ(0x4010, m_records.GetRoomFlags());
    EXPECT_EQ(1, m_records.IsQuitForbidden());
}

// The payload fills its text fields to the last byte. Each text must come back one character
// shorter than its field, since the last byte has to hold the terminator: 63 characters from 64
// bytes.
TEST_F(TableRecordsTest, TextsWithoutTerminatorEndWithinTheirField)
{
    ASSERT_TRUE(Load("unterminated"));
    EXPECT_EQ(std::string(63, 'R'), Text(m_records.GetRoomName()));
    EXPECT_EQ(std::string(63, 'A'), Text(m_records.GetAdvertHost()));
    EXPECT_EQ(std::string(63, 'H'), Text(m_records.GetNotifyHost()));
    EXPECT_EQ(std::string(63, 'L'), Text(m_records.GetLocation()));
    EXPECT_EQ(std::string(31, 'N'), Text(m_records.GetUserName(1001)));
    const UserRecord* player = m_records.FindUser(1001);
    ASSERT_NE(nullptr, player);
    // The record's fields are read here as plain C strings. Without a stored terminator, reading
    // would run on into the next field.
    EXPECT_EQ(std::string(19, 'K'), std::string(player->nickname));
    EXPECT_EQ(std::string(15, 'V'), std::string(player->levelText));
    const UserRecord* watcher = m_records.FindUser(2001);
    ASSERT_NE(nullptr, watcher);
    EXPECT_EQ(std::string(127, 'W'), std::string(watcher->watchingText));
}

// Bytes above 0x7F must pass through unchanged, with no conversion between code pages on the way
// in or out.
TEST_F(TableRecordsTest, ChineseTextsRoundTripByteForByte)
{
    ASSERT_TRUE(Load("gbk_name"));
    EXPECT_EQ(NAME_ZHANG_SANFENG, Text(m_records.GetUserName(1001)));
    EXPECT_EQ(NAME_ZHANG_SANFENG, Text(m_records.GetSeatUserName(0)));
    EXPECT_EQ(NICK_XIAOMING, std::string(m_records.FindUser(1001)->nickname));
    EXPECT_EQ(ROOM_THREE_PLAYERS, Text(m_records.GetRoomName()));
    EXPECT_EQ(LOCATION_BEIJING, Text(m_records.GetLocation()));
}

TEST_F(TableRecordsTest, MissingPayloadIsRejected)
{
    ASSERT_TRUE(Load("full"));
    // The length is positive, so the null pointer alone has to cause the refusal, and the table
    // loaded before must remain.
    EXPECT_FALSE(m_records.SetTableEntryData(nullptr, 2220, 1001, 0, FALSE));
    EXPECT_EQ(3, m_records.GetSeatedCount());
}
}
