#pragma once
#include <WinTypes.h>

#ifdef _WIN32
#include <winsock2.h>
#else
typedef uintptr_t SOCKET;
#endif

// Records of the wire format and of messages passed between threads. All
// integers on the wire are 32-bit little-endian.

// Frame types.
const int32_t NEP_FRAME_MESSAGE = 1;    // a piece of a message
const int32_t NEP_FRAME_REPLY = 2;      // a piece of a reply

// Codes of the transport's own events.
const int32_t NEP_MSG_CLOSED = 1;
const int32_t NEP_MSG_ERROR = 2;

const int NEP_MAX_PIECE = 4000;
const int NEP_FRAME_OVERHEAD = 56;                  // header and piece length
const int NEP_MIN_FRAME_LENGTH = NEP_FRAME_OVERHEAD + 1;
const int NEP_MAX_FRAME_LENGTH = NEP_FRAME_OVERHEAD + NEP_MAX_PIECE;
// A bare header unit: the length field and the first six header words only.
const int NEP_SHORT_FRAME_LENGTH = 24;

struct NepFrameHeader
{
    int32_t type;
    int32_t sequence;       // the sender's frame counter for this peer, from 1
    int32_t crcFlag;        // 1 when crc holds the frame's CRC-32
    uint32_t crc;
    int32_t reserved1;
    int32_t reserved2;
    int32_t messageId;      // a reply carries the id of its request
    int32_t pieceIndex;     // from 1
    int32_t lastPiece;
    int32_t reserved3;
    int32_t replyExpected;
    int32_t reserved4;
    int32_t reserved5;
};

struct NepMessageHeader
{
    int32_t word0;
    int32_t code;           // request, reply or notification code
    int32_t word2;
    int32_t word3;
    int32_t word4;
    int32_t word5;
};

// A message in memory: data is a heap block (new BYTE[]) of length bytes owned
// by the record, null when length is 0.
struct NepMessage
{
    NepMessageHeader header;
    int32_t length;
    BYTE* data;
};

struct NepMessageInfo
{
    SOCKET socket;
    int32_t messageId;      // 0 for the transport's own events
    int32_t replyExpected;
    int32_t connectionId;
    int32_t reserved1;
    int32_t reserved2;
};

static_assert(sizeof(NepFrameHeader) == 52, "frame header is 13 words");
static_assert(sizeof(NepMessageHeader) == 24, "message header is six words");
#ifdef _WIN32
static_assert(sizeof(NepMessage) == 32, "header, length and data pointer");
static_assert(sizeof(NepMessageInfo) == 24, "socket and five words");
#endif
