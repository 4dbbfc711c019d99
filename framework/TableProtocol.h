#pragma once
#include <WinTypes.h>
#include <cstddef>
#include <cstdint>

// The table protocol spoken with the game server: request, reply, result and
// notification codes (one number space) and the payload records. Integers
// are little-endian int32, texts zero-terminated code page 936; every byte a
// record does not name is 0.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "payloads are laid out byte for byte");

// Requests and their replies.
const int GM_ENTER_TABLE = 200110;
const int GM_ENTER_TABLE_OK = 200500;       // result of GM_ENTER_TABLE
const int GM_CHECK_VERSION = 201001;
const int GM_LEAVE_TABLE = 201120;
const int GM_QUERY_PLAYING = 201130;
const int GM_PLAYING = 210030;              // result of GM_QUERY_PLAYING: a game runs
const int GM_GET_TABLE_DATA = 201140;
const int RC_TABLE_DATA = 10;               // result of GM_GET_TABLE_DATA: table data follows
const int GM_READY = 201160;
const int GM_USER_REQUEST = 201180;
const int GM_CALL_USER = 201200;            // request and notification
const int GM_CHAT = 201210;                 // request and notification

// Notifications.
const int GM_PLAYER_LEFT = 211000;
const int GM_SPECTATOR_LEFT = 211020;
const int GM_LOBBY_RELAY = 211025;
const int GM_PLAYER_SCORES = 211030;
const int GM_GAME_START = 211040;
const int GM_GAME_END = 211080;
const int GM_OUT_OF_SILVER = 211110;

// The game's own codes.
const int GM_BOARD_UPDATE = 410001;
const int GM_PLAYER_OUT = 410002;
const int GM_KEEPALIVE = 410003;
const int GM_RESYNC = 410004;

// Result codes from the server, and the two the client sets itself.
const int RC_OBJECT_NOT_FOUND = 1000;
const int RC_OBJECT_EXISTS = 1001;
const int RC_REQUEST_FAILED = 1010;
const int RC_UNSUPPORTED = 10000;
const int RC_AUTH_FAILED = 210008;
const int RC_NOT_READY = 210010;
const int RC_NO_SPECTATOR_SEAT = 210020;
const int RC_ENTER_FAILED = 210060;
const int RC_ENTER_REJECTED = 210070;
const int RC_TIMEOUT = 1030;
const int RC_DISCONNECTED = 1031;

const int TABLE_MACHINE_ID_SIZE = 32;
// Room of a chat line, terminator included: at most 61 bytes of text.
const int CHAT_TEXT_SIZE = 62;
// Room of a score entry's level text, terminator included.
const int SCORE_LEVEL_SIZE = 16;

#pragma pack(push, 1)

// The local user, at the front of every table request but entering, the
// version check and leaving.
struct RequestHeader
{
    int32_t userId;
    int32_t roomId;
    int32_t table;
    int32_t seat;
};

struct EnterTableRequest
{
    int32_t userId;
    int32_t userFlags;
    int32_t gameId;
    int32_t roomId;
    int32_t table;
    int32_t seat;
    char machineId[TABLE_MACHINE_ID_SIZE];
    int32_t spectator;
    int32_t score;
    int32_t silver;
    int32_t recordValue;
    int32_t extraObject;
    int32_t roomFlags;
    // The room's words, named by their offset in RoomInfo.
    int32_t room296;
    int32_t room292;
    int32_t room304;
    int32_t room308;
    int32_t room312;
    int32_t room316;
    BYTE reserved104[104];
};

struct LeaveTableRequest
{
    int32_t userId;             // the one who leaves
    int32_t roomId;
    int32_t table;
    int32_t seat;               // the one who leaves
    int32_t otherUser;          // 1 when the one who leaves is not the local user
    int32_t localTable;
    int32_t localSeat;
    int32_t localUserId;
    char machineId[TABLE_MACHINE_ID_SIZE];
    BYTE reserved64[32];
};

// GM_QUERY_PLAYING, GM_GET_TABLE_DATA and GM_READY.
struct PlainTableRequest
{
    RequestHeader header;
    BYTE reserved16[16];
};

struct UserRequest
{
    RequestHeader header;
    int32_t otherUserId;
    BYTE reserved20[16];
};

// Also the GM_CALL_USER notification: the caller's request as passed on.
struct CallUserRequest
{
    RequestHeader header;
    int32_t calleeId;
    int32_t calleeSeat;         // -1 when the callee is not at the table
    BYTE reserved24[16];
};

// Also the GM_CHAT notification: the sender's request as passed on.
struct ChatRequest
{
    RequestHeader header;
    char machineId[TABLE_MACHINE_ID_SIZE];
    char text[CHAT_TEXT_SIZE];
    BYTE reserved110[18];
};

// The data of the GM_CHECK_VERSION reply; only the first 8 bytes are read.
struct VersionReply
{
    int32_t major;
    int32_t minor;
    BYTE reserved8[20];
};

// One entry of GM_PLAYER_SCORES, which is an int32 count and the entries.
struct PlayerScoreEntry
{
    BYTE reserved0[16];
    int32_t userId;
    BYTE reserved20[4];
    int32_t score;
    int32_t silver;
    int32_t recordValue;
    char levelText[SCORE_LEVEL_SIZE];
};

#pragma pack(pop)

static_assert(sizeof(RequestHeader) == 16, "RequestHeader size");
static_assert(sizeof(EnterTableRequest) == 208, "EnterTableRequest size");
static_assert(offsetof(EnterTableRequest, machineId) == 24 && offsetof(EnterTableRequest, spectator) == 56 &&
                  offsetof(EnterTableRequest, recordValue) == 68 && offsetof(EnterTableRequest, extraObject) == 72 &&
                  offsetof(EnterTableRequest, roomFlags) == 76,
              "EnterTableRequest words");
static_assert(offsetof(EnterTableRequest, room296) == 80 && offsetof(EnterTableRequest, room292) == 84 &&
                  offsetof(EnterTableRequest, room304) == 88 && offsetof(EnterTableRequest, room316) == 100 &&
                  offsetof(EnterTableRequest, reserved104) == 104,
              "EnterTableRequest room words");
static_assert(sizeof(LeaveTableRequest) == 96, "LeaveTableRequest size");
static_assert(offsetof(LeaveTableRequest, otherUser) == 16 && offsetof(LeaveTableRequest, localUserId) == 28 &&
                  offsetof(LeaveTableRequest, machineId) == 32 && offsetof(LeaveTableRequest, reserved64) == 64,
              "LeaveTableRequest words");
static_assert(sizeof(PlainTableRequest) == 32, "PlainTableRequest size");
static_assert(sizeof(UserRequest) == 36, "UserRequest size");
static_assert(sizeof(CallUserRequest) == 40 && offsetof(CallUserRequest, calleeSeat) == 20, "CallUserRequest");
static_assert(sizeof(ChatRequest) == 128 && offsetof(ChatRequest, machineId) == 16 && offsetof(ChatRequest, text) == 48,
              "ChatRequest");
static_assert(sizeof(VersionReply) == 28, "VersionReply size");
static_assert(sizeof(PlayerScoreEntry) == 52 && offsetof(PlayerScoreEntry, userId) == 16 &&
                  offsetof(PlayerScoreEntry, score) == 24 && offsetof(PlayerScoreEntry, levelText) == 36,
              "PlayerScoreEntry");

// The part of a VersionReply that is read.
const int VERSION_REPLY_READ = 8;
// GM_PLAYER_SCORES: the count, then the entries.
const int SCORES_COUNT_SIZE = 4;
