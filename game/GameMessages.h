#pragma once
#include <WinTypes.h>

#include "BoardChange.h"
#include "TableProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The payloads of the game's own codes of the table protocol, exactly as
// they travel (little-endian int32 words, no padding). Readers take the
// received length and refuse a notice that is shorter than its layout or
// whose counts, seats or changes lie outside what the layout allows.

const int GAME_SEATS = 3;               // seats at a table of this game
const int GAME_END_SEAT_SLOTS = 8;      // per-seat arrays of GameEndData
const int GAME_LEVEL_TEXT_SIZE = 16;
const int BOARD_CHANGE_COLS = 7;
const int BOARD_CHANGE_ROWS = 8;
// Every window entry changed at once: no update can hold more.
const int MAX_BOARD_CHANGES = BOARD_CHANGE_COLS * BOARD_CHANGE_ROWS;

#pragma pack(push, 4)

struct GameStartData
{
    int32_t round;
    int32_t reserved1;
    int32_t baseScore;
    int32_t reserved2;
    int32_t seed;               // the board fill's seed
};

struct ResultRecord
{
    int32_t seat;
    int32_t place;              // 0..2: sort key and medal
    int32_t value;
    int32_t points;
};

struct GameEndData
{
    int32_t reserved0[2];
    int32_t playerCount;        // the first playerCount seats of the arrays count
    int32_t reserved12[37];
    int32_t scoreBefore[GAME_END_SEAT_SLOTS];
    int32_t silverBefore[GAME_END_SEAT_SLOTS];
    int32_t reserved224[16];
    int32_t scoreChange[GAME_END_SEAT_SLOTS];
    int32_t silverChange[GAME_END_SEAT_SLOTS];
    int32_t reserved352[8];
    int32_t recordValue[GAME_END_SEAT_SLOTS];
    char levelText[GAME_END_SEAT_SLOTS][GAME_LEVEL_TEXT_SIZE];
    int32_t reserved544[4];
    int32_t winnerSeat;
    ResultRecord results[GAME_SEATS];   // record i belongs to seat i
};

struct PlayerLeftData
{
    int32_t reserved0;
    int32_t seat;               // who left
    int32_t forced;             // non-zero: quit a running round
    int32_t reserved12;
    int32_t reserved16;
    int32_t scoreChange;        // negative for a deduction
    int32_t silverChange;       // negative for a deduction
};

// The fixed front of GM_BOARD_UPDATE; count BoardChange entries follow.
struct BoardUpdateHead
{
    RequestHeader header;     // in a notice: the sender's
    int32_t count;
    int32_t progress;
    int32_t offset;             // y of row 0 of the sender's board
};

// The table state of the enter-table reply, by seat where it says so.
struct TableSnapshot
{
    int32_t outFlags[GAME_SEATS];
    int32_t offset;                                 // y of row 0 of the local board
    int32_t progress[GAME_SEATS];
    int32_t cells[7][30];                           // the local board, column-major
    int32_t nextWindow[BOARD_CHANGE_COLS][BOARD_CHANGE_ROWS];    // seat (mySeat + 1) mod 3
    int32_t afterWindow[BOARD_CHANGE_COLS][BOARD_CHANGE_ROWS];   // seat (mySeat + 2) mod 3
};

#pragma pack(pop)

static_assert(sizeof(GameStartData) == 20, "GameStartData is 20 bytes");
static_assert(sizeof(ResultRecord) == 16, "ResultRecord is 16 bytes");
static_assert(sizeof(GameEndData) == 612, "GameEndData is 612 bytes");
static_assert(offsetof(GameEndData, scoreBefore) == 160, "GameEndData layout");
static_assert(offsetof(GameEndData, silverBefore) == 192, "GameEndData layout");
static_assert(offsetof(GameEndData, scoreChange) == 288, "GameEndData layout");
static_assert(offsetof(GameEndData, silverChange) == 320, "GameEndData layout");
static_assert(offsetof(GameEndData, recordValue) == 384, "GameEndData layout");
static_assert(offsetof(GameEndData, levelText) == 416, "GameEndData layout");
static_assert(offsetof(GameEndData, winnerSeat) == 560, "GameEndData layout");
static_assert(offsetof(GameEndData, results) == 564, "GameEndData layout");
static_assert(sizeof(PlayerLeftData) == 28, "PlayerLeftData is 28 bytes");
static_assert(sizeof(BoardChange) == 12, "BoardChange is 12 bytes");
static_assert(sizeof(BoardUpdateHead) == 28, "the board update's front is 28 bytes");
static_assert(sizeof(TableSnapshot) == 1316, "TableSnapshot is 1316 bytes");
static_assert(offsetof(TableSnapshot, cells) == 28, "TableSnapshot layout");
static_assert(offsetof(TableSnapshot, nextWindow) == 868, "TableSnapshot layout");
static_assert(offsetof(TableSnapshot, afterWindow) == 1092, "TableSnapshot layout");

// A received GM_BOARD_UPDATE after its checks: the head and its changes.
struct BoardUpdate
{
    BoardUpdateHead head;
    std::vector<BoardChange> changes;
};

// Why a notice was refused, for the log line; NOTICE_OK when it was not.
enum NoticeFault
{
    NOTICE_OK,
    NOTICE_SHORT,               // shorter than its layout
    NOTICE_BAD_LENGTH,          // a board update that is not 28 + 12n bytes
    NOTICE_BAD_COUNT,           // a count outside what the layout holds
    NOTICE_BAD_SEAT,            // a seat outside the table
};

// Text of a fault for the log.
const char* NoticeFaultText(NoticeFault fault);

// The seat at +12 of a notice that begins with the sender's header
// (GM_READY, GM_PLAYER_OUT): NOTICE_SHORT or NOTICE_BAD_SEAT when it cannot
// be read or lies outside 0..2.
NoticeFault ReadNoticeSeat(const void* data, int length, int* seat);
NoticeFault ReadGameStart(const void* data, int length, GameStartData* out);
// playerCount 0..3 (the table's seats); every seat and place of a result
// record 0..2, the winner 0..2 or -1.
NoticeFault ReadGameEnd(const void* data, int length, GameEndData* out);
// The leaver's seat 0..2.
NoticeFault ReadPlayerLeft(const void* data, int length, PlayerLeftData* out);
// Exactly 28 + 12n bytes, 1 <= n <= 56, n matching the length, the
// sender's seat 0..2. The changes themselves are the board's to judge.
NoticeFault ReadBoardUpdate(const void* data, int length, BoardUpdate* out);

// The request payloads the game sends, byte for byte.
std::vector<BYTE> BuildReadyRequest(const RequestHeader& header);
std::vector<BYTE> BuildHeaderRequest(const RequestHeader& header);
// Empty when there are no changes or more than the window holds.
std::vector<BYTE> BuildBoardUpdate(const RequestHeader& header, const BoardChange* changes, int count,
                                   int progress, int offset);

// The forced-quit text of GM_PLAYER_LEFT: the leaver's name with the silver
// and score deductions as positive amounts.
void FormatForcedLeaveText(char* out, size_t size, const char* displayName, int silverChange, int scoreChange);

// A name from the table as plain text inside a chat line: '<' and '>' (which
// never occur inside a double-byte character of the code page) become their
// full-width forms, so that the name cannot open or close a chat tag.
std::string ChatPlainText(const char* text);
