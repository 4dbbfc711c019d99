#pragma once
#include <WinTypes.h>
#include <cstddef>
#include <cstdint>

// Record layouts of the table entry data that the lobby sends when the client
// joins a table: the room, the table, then the seated players' records and
// the spectators'. Integers are little-endian int32, texts are zero-terminated
// code page 936. The records are copied from the payload as they arrive, so
// the host must be little-endian too (both builds are x86).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are copied byte for byte");

const int TABLE_MAX_SEATED = 8;
const int TABLE_MAX_SPECTATORS = 64;

// Room flag bit: players may not quit while a game runs.
const int ROOM_FLAG_QUIT_FORBIDDEN_BIT = 14;
// User flag bit of a special user.
const int USER_FLAG_SPECIAL_BIT = 12;

#pragma pack(push, 1)

struct RoomInfo
{
    BYTE reserved0[12];
    int32_t roomNumber;
    int32_t roomFlags;
    char roomName[64];
    char advertHost[64];
    char noticeHost[64];
    char location[64];
    BYTE reserved276[4];
    int32_t noticePeriod;       // seconds
    BYTE reserved284[8];
    // Words the client sends back unchanged in a later request, named by
    // their offset in the record.
    int32_t echo292;
    int32_t echo296;
    BYTE reserved300[4];
    int32_t echo304;
    int32_t echo308;
    int32_t echo312;
    int32_t echo316;
    BYTE reserved320[124];
};

struct TableInfo
{
    BYTE reserved0[8];
    int32_t seatedCount;
    int32_t spectatorCount;
    BYTE reserved16[160];
};

struct UserRecord
{
    int32_t userId;             // 0 for a free record
    int32_t userFlags;
    BYTE reserved8[12];
    char userName[32];
    char nickname[20];
    int32_t portrait;
    BYTE reserved76[4];
    int32_t silver;
    int32_t recordValue;
    char levelText[16];
    int32_t score;
    int32_t experience;
    int32_t disconnections;
    int32_t networkSpeed;
    int32_t won;
    int32_t lost;
    int32_t drawn;
    BYTE reserved132[12];
    int32_t seat;               // for a spectator, the seat watched
    int32_t spectator;
    BYTE reserved152[8];
    int32_t friendFlag;
    int32_t unwelcomeFlag;
    int32_t knownFlag;
    BYTE reserved172[20];
    char watchingText[128];
};

#pragma pack(pop)

static_assert(sizeof(RoomInfo) == 444, "RoomInfo size");
static_assert(offsetof(RoomInfo, roomNumber) == 12 && offsetof(RoomInfo, roomFlags) == 16, "RoomInfo words");
static_assert(offsetof(RoomInfo, roomName) == 20 && offsetof(RoomInfo, advertHost) == 84 &&
                  offsetof(RoomInfo, noticeHost) == 148 && offsetof(RoomInfo, location) == 212,
              "RoomInfo texts");
static_assert(offsetof(RoomInfo, noticePeriod) == 280, "RoomInfo notice period");
static_assert(offsetof(RoomInfo, echo292) == 292 && offsetof(RoomInfo, echo296) == 296 &&
                  offsetof(RoomInfo, echo304) == 304 && offsetof(RoomInfo, echo316) == 316,
              "RoomInfo echoed words");

static_assert(sizeof(TableInfo) == 176, "TableInfo size");
static_assert(offsetof(TableInfo, seatedCount) == 8 && offsetof(TableInfo, spectatorCount) == 12, "TableInfo counts");

static_assert(sizeof(UserRecord) == 320, "UserRecord size");
static_assert(offsetof(UserRecord, userName) == 20 && offsetof(UserRecord, nickname) == 52, "UserRecord names");
static_assert(offsetof(UserRecord, portrait) == 72 && offsetof(UserRecord, silver) == 80, "UserRecord portrait");
static_assert(offsetof(UserRecord, levelText) == 88 && offsetof(UserRecord, score) == 104, "UserRecord level");
static_assert(offsetof(UserRecord, drawn) == 128 && offsetof(UserRecord, seat) == 144 &&
                  offsetof(UserRecord, spectator) == 148,
              "UserRecord seat");
static_assert(offsetof(UserRecord, friendFlag) == 160 && offsetof(UserRecord, knownFlag) == 168 &&
                  offsetof(UserRecord, watchingText) == 192,
              "UserRecord flags");

const int TABLE_ROOM_OFFSET = 0;
const int TABLE_INFO_OFFSET = sizeof(RoomInfo);
const int TABLE_RECORDS_OFFSET = sizeof(RoomInfo) + sizeof(TableInfo);
static_assert(TABLE_RECORDS_OFFSET == 620, "records follow the room and table");
