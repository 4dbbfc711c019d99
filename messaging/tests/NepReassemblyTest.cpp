/*
 * Follows a message on the receiving side: frames are checked, their pieces are gathered in order,
 * and the gathered bytes are decoded. The assembly state is a buffer and two numbers owned by the
 * caller, which NepAddMessagePiece updates and NepResetAssembly clears. The buffer starts with a
 * 24-byte NepMessageInfo, followed by length-prefixed pieces as NepSplitPieces writes them. The
 * last test joins both sides, from a plain message through the layers and back.
 */
#include "NepReassembly.h"

#include "NepByteBuffer.h"
#include "NepCrc32.h"
#include "NepFrame.h"
#include "NepLayerFlags.h"
#include "NepMessage.h"
#include "NepPieces.h"
#include "NepTransform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Encoding and decoding in the last test must use the same 16 bytes, given as 128 bits.
const BYTE KEY[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// A message frame of one piece (its bytes "x", "y", ...), as the sender writes it.
std::vector<BYTE> MessageFrame(int32_t messageId, int32_t pieceIndex, bool last, const std::string& piece)
{
    NepFrameHeader header = {};
    header.type = NEP_FRAME_MESSAGE;
    header.sequence = pieceIndex;
    header.messageId = messageId;
    header.pieceIndex = pieceIndex;
    header.lastPiece = last ? 1 : 0;
    CNepByteBuffer out;
    CNepCrc32 crc;
    // Built without CRC protection, so a test may change words in the frame afterwards without
    // having to update a CRC.
    EXPECT_TRUE(NepBuildFrame(out, header, reinterpret_cast<const BYTE*>(piece.data()),
                              static_cast<int>(piece.size()), FALSE, crc));
    return std::vector<BYTE>(out.At(0), out.At(0) + out.Size());
}

// Receiver state that lives across Add calls. An id of 0 means that no message is in progress,
// which works because real ids start at 1.
struct Assembly
{
    CNepByteBuffer message;
    int32_t currentId = 0;
    int32_t lastPiece = 0;

    // Sends the piece through a real frame and reads the header back, so the fields pass through
    // their wire form first.
    NepPieceOutcome Add(int32_t messageId, int32_t pieceIndex, bool last, const std::string& piece)
    {
        std::vector<BYTE> frame = MessageFrame(messageId, pieceIndex, last, piece);
        NepFrameHeader header = NepReadFrameHeader(frame.data());
        // The message id and the connection id 9 are looked for later in the info at the start of
        // the buffer.
        NepMessageInfo info = {0, messageId, 0, 9, 0, 0};
        return NepAddMessagePiece(message, currentId, lastPiece, header, frame.data(), info);
    }

    // The pieces held after the 24-byte info, joined.
    std::string Pieces()
    {
        // A skipped or dropped piece leaves the buffer without an info, so nothing is held.
        if (message.Size() < static_cast<int>(sizeof(NepMessageInfo)))
            return "";
        CNepByteBuffer pieces, joined;
        pieces.Append(message.At(sizeof(NepMessageInfo)), message.Size() - static_cast<int>(sizeof(NepMessageInfo)));
        NepJoinPieces(pieces, joined);
        return std::string(reinterpret_cast<const char*>(joined.At(0)), static_cast<size_t>(joined.Size()));
    }
};

// One call of Add and the state it must leave behind.
struct PieceStep
{
    int32_t messageId;
    int32_t pieceIndex;
    bool last;
    const char* piece;
    NepPieceOutcome outcome;
    int32_t currentId;      // afterwards
    const char* held;       // pieces held afterwards
};

struct SequenceCase
{
    const char* name;
    std::vector<PieceStep> steps;
};

TEST(NepReassembly, PiecesAreTakenInOrderOnly)
{
    // A first piece must have index 1, and each later one the same id and the next index.
    // Otherwise the partial message is dropped and the id returns to 0; the offending piece is not
    // kept, even when it has index 1. With nothing in progress the result is skipped instead. A
    // completed message stays in the buffer with its id, so the caller can decode it before
    // resetting.
    const SequenceCase cases[] = {
        {"one piece", {{1, 1, true, "a", NEP_PIECE_COMPLETED, 1, "a"}}},
        {"three pieces",
         {{4, 1, false, "a", NEP_PIECE_ADDED, 4, "a"},
          {4, 2, false, "b", NEP_PIECE_ADDED, 4, "ab"},
          {4, 3, true, "c", NEP_PIECE_COMPLETED, 4, "abc"}}},
        {"a message joined in its middle is not started", {{2, 2, true, "b", NEP_PIECE_SKIPPED, 0, ""}}},
        {"a gap drops the partial message",
         {{3, 1, false, "a", NEP_PIECE_ADDED, 3, "a"}, {3, 3, true, "c", NEP_PIECE_DROPPED, 0, ""}}},
        {"a repeated piece drops the partial message",
         {{3, 1, false, "a", NEP_PIECE_ADDED, 3, "a"}, {3, 1, false, "a", NEP_PIECE_DROPPED, 0, ""}}},
        {"another message's piece drops the partial message",
         {{3, 1, false, "a", NEP_PIECE_ADDED, 3, "a"}, {5, 2, true, "b", NEP_PIECE_DROPPED, 0, ""}}},
    };
    for (const SequenceCase& test : cases)
    {
        // One assembly for all steps of a case, because each outcome depends on the steps before
        // it.
        Assembly assembly;
        int n = 0;
        for (const PieceStep& step : test.steps)
        {
            ++n;
            EXPECT_EQ(step.outcome, assembly.Add(step.messageId, step.pieceIndex, step.last, step.piece))
                << test.name << ", step " << n;
            EXPECT_EQ(step.currentId, assembly.currentId) << test.name << ", step " << n;
            EXPECT_EQ(step.held, assembly.Pieces()) << test.name << ", step " << n;
        }
    }
}

TEST(NepReassembly, TheFirstPieceStartsTheBufferWithTheMessageInfo)
{
    Assembly assembly;
    ASSERT_EQ(NEP_PIECE_COMPLETED, assembly.Add(6, 1, true, "xyz"));
    // 24 bytes of info + 4 of piece length + 3 of piece = 31.
    ASSERT_EQ(static_cast<int>(sizeof(NepMessageInfo)) + 4 + 3, assembly.message.Size());
    NepMessageInfo info;
    std::memcpy(&info, assembly.message.At(0), sizeof(info));
    EXPECT_EQ(6, info.messageId);
    EXPECT_EQ(9, info.connectionId);
    // Completion does not clear the state; this call does, and the next message needs it.
    NepResetAssembly(assembly.message, assembly.currentId, assembly.lastPiece);
    EXPECT_EQ(0, assembly.message.Size());
    EXPECT_EQ(0, assembly.currentId);
    EXPECT_EQ(0, assembly.lastPiece);
}

TEST(NepReassembly, AMessagePastTheCapIsDropped)
{
    Assembly assembly;
    ASSERT_EQ(NEP_PIECE_ADDED, assembly.Add(1, 1, false, "a"));
    // Stands for the pieces before: room is left for one entry of 3 bytes.
    std::vector<BYTE> earlier(static_cast<size_t>(NEP_MAX_REASSEMBLY - assembly.message.Size() - 4 - 3), 0);
    assembly.message.Append(earlier.data(), static_cast<int>(earlier.size()));
    EXPECT_EQ(NEP_PIECE_ADDED, assembly.Add(1, 2, false, "bcd")) << "up to the cap";
    EXPECT_EQ(NEP_MAX_REASSEMBLY, assembly.message.Size());
    EXPECT_EQ(NEP_PIECE_OVERSIZE, assembly.Add(1, 3, true, "e")) << "one byte past it";
    // Going past the cap throws away the whole message, not just the piece that did not fit.
    EXPECT_EQ(0, assembly.message.Size());
    EXPECT_EQ(0, assembly.currentId);
    EXPECT_EQ(0, assembly.lastPiece);
}

struct FrameCase
{
    const char* name;
    int32_t length;         // the length field written
    int32_t pieceLength;    // the piece length field written
    BOOL wellFormed;
};

TEST(NepReassembly, APieceMustEndWithinItsFrame)
{
    // L = 60 leaves 60 - 56 = 4 bytes for the piece, so 5 is the first length too many. Lengths
    // below 4, even 0, pass here although NepBuildFrame refuses to build an empty piece.
    const FrameCase cases[] = {
        {"as built", 60, 4, TRUE},
        {"a shorter piece", 60, 1, TRUE},
        {"no piece bytes", 60, 0, TRUE},
        {"a negative piece length", 60, -1, FALSE},
        {"a piece past the frame", 60, 5, FALSE},
    };
    for (const FrameCase& test : cases)
    {
        std::vector<BYTE> frame = MessageFrame(1, 1, true, "abcd");
        // The piece length follows the length word and the header, at byte 56.
        NepWriteInt32(frame.data() + 4 + sizeof(NepFrameHeader), test.pieceLength);
        CNepCrc32 crc;
        // The size passed is L, without the 4 bytes of the length word, unlike NepCheckFrame,
        // which takes L + 4.
        EXPECT_EQ(test.wellFormed, NepIsWellFormedFrame(frame.data(), test.length, crc)) << test.name;
    }
    std::vector<BYTE> unit(28, 0);
    // A bare header unit ends before the place of a piece length, so that field must not be looked
    // at.
    NepWriteInt32(unit.data(), NEP_SHORT_FRAME_LENGTH);
    CNepCrc32 crc;
    EXPECT_TRUE(NepIsWellFormedFrame(unit.data(), NEP_SHORT_FRAME_LENGTH, crc)) << "a bare header unit";
}

TEST(NepReassembly, OnlyMessageAndReplyFramesWithIdsCarryPieces)
{
    struct HeaderCase
    {
        const char* name;
        int32_t type, messageId, pieceIndex;
        BOOL carries;
    } cases[] = {
        {"message", NEP_FRAME_MESSAGE, 1, 1, TRUE},
        {"reply", NEP_FRAME_REPLY, 7, 3, TRUE},
        {"unknown type", 3, 1, 1, FALSE},
        {"no message id", NEP_FRAME_MESSAGE, 0, 1, FALSE},
        {"negative message id", NEP_FRAME_REPLY, -2, 1, FALSE},
        {"piece index 0", NEP_FRAME_MESSAGE, 1, 0, FALSE},
    };
    for (const HeaderCase& test : cases)
    {
        NepFrameHeader header = {};
        header.type = test.type;
        header.messageId = test.messageId;
        header.pieceIndex = test.pieceIndex;
        EXPECT_EQ(test.carries, NepIsPieceHeader(header)) << test.name;
    }
}

TEST(NepReassembly, AWholeMessageDecodesThroughTheLayers)
{
    NepMessageHeader header = {};
    header.code = 410001;
    const BYTE data[] = {1, 2, 3, 4, 5};
    CNepByteBuffer layered;
    NepLayOutPlainMessage(header, data, sizeof(data), layered);
    CNepTransform transform(KEY, 128, NEP_XF_AES, NEP_XF_ZLIB);
    // The layers are applied to the whole message before it is cut, so a receiver has to join all
    // pieces before it can undo them.
    ASSERT_TRUE(transform.Apply(layered, NEP_XF_ENCODE));
    CNepByteBuffer pieces;
    NepSplitPieces(layered, pieces);

    NepMessageInfo info = {0, 12, 1, 3, 0, 0};
    CNepByteBuffer reassembled;
    // Rebuilds by hand what the assembly would hold: the info first, then the entries just as the
    // split left them.
    reassembled.Append(&info, sizeof(info));
    reassembled.Append(pieces.At(0), pieces.Size());
    NepMessageInfo* decodedInfo = nullptr;
    NepMessage* message = nullptr;
    ASSERT_TRUE(NepDecodeMessage(reassembled.At(0), reassembled.Size(), decodedInfo, message, KEY, 128, NEP_XF_AES, 0));
    EXPECT_EQ(12, decodedInfo->messageId);
    EXPECT_EQ(410001, message->header.code);
    ASSERT_EQ(5, message->length);
    EXPECT_EQ(0, std::memcmp(data, message->data, sizeof(data)));
    // The caller owns both results. The data block is released first, since its pointer is lost
    // once the message is deleted.
    NepFreeMessageData(message);
    delete message;
    delete decodedInfo;

    // Both pointers still hold the addresses just deleted, so the null checks below show that a
    // failed decode overwrites them. 23 is one byte less than the info.
    EXPECT_FALSE(NepDecodeMessage(reassembled.At(0), 23, decodedInfo, message, KEY, 128, NEP_XF_AES, 0))
        << "shorter than the message info";
    EXPECT_EQ(nullptr, decodedInfo);
    EXPECT_EQ(nullptr, message);
}
}
