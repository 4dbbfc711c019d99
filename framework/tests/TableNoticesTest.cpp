// The checked readers of the table's notices, on the bytes a server could send.
#include "TableNotices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Builds a notice of exactly size bytes, with the words one after another from the start and zeros
// after them. A word that doesn't fit whole is left out, so Words({1}, 3) is three zero bytes.
std::vector<BYTE> Words(std::initializer_list<int32_t> words, size_t size)
{
    std::vector<BYTE> bytes(size, 0);
    size_t at = 0;
    for (int32_t word : words)
    {
        if (at + 4 <= size)
            std::memcpy(bytes.data() + at, &word, 4);
        at += 4;
    }
    return bytes;
}

TEST(TableNotices, ScoreCountsAreBoundedByTheNoticeAndNeverNegative)
{
    struct Row { const char* name; int32_t count; size_t size; int expected; };
    // A notice is a 4-byte count followed by entries of 52 bytes. The result is the smaller of the
    // announced count and the whole entries present: 108 bytes hold 2, 107 only 1. The extreme
    // counts would show a size computed by overflowing multiplication.
    const Row rows[] = {
        {"as announced", 2, 4 + 2 * 52, 2},
        {"more announced than sent", 5, 4 + 2 * 52, 2},
        {"an entry cut short", 2, 4 + 2 * 52 - 1, 1},
        {"negative", -1, 4 + 2 * 52, 0},
        {"the lowest count", INT32_MIN, 4 + 52, 0},
        {"the highest count", INT32_MAX, 4 + 52, 1},
        {"no count", 1, 3, 0},
    };
    for (const Row& row : rows)
    {
        std::vector<BYTE> notice = Words({row.count}, row.size);
        EXPECT_EQ(row.expected, ScoreEntryCount(notice.data(), static_cast<int>(notice.size()))) << row.name;
    }
    EXPECT_EQ(0, ScoreEntryCount(nullptr, 100));
}

TEST(TableNotices, AScoreEntryOutsideTheNoticeIsNotRead)
{
    std::vector<BYTE> notice = Words({1}, 4 + 52);
    std::memset(notice.data() + 4 + 36, 'L', 16);       // a level text without its end
    PlayerScoreEntry entry;
    // Entry 0 fills the notice exactly, so entry 1 would begin at its end. The unterminated
    // 16-byte text must come back as 15 characters and a terminator.
    ASSERT_TRUE(ReadScoreEntry(notice.data(), static_cast<int>(notice.size()), 0, entry));
    EXPECT_EQ(std::string(15, 'L'), entry.levelText);
    EXPECT_FALSE(ReadScoreEntry(notice.data(), static_cast<int>(notice.size()), 1, entry));
    EXPECT_FALSE(ReadScoreEntry(notice.data(), static_cast<int>(notice.size()), -1, entry));
}

TEST(TableNotices, ChatTextEndsWithinItsFieldAndBeforeASplitCharacter)
{
    std::vector<BYTE> notice(128, 0);
    // Fills the text, which starts at byte 48, with 31 two-byte characters, one more than the
    // reader keeps.
    for (int i = 48; i < 110; i += 2)
    {
        notice[i] = 0xD6;
        notice[i + 1] = 0xD0;
    }
    ChatRequest chat;
    ASSERT_TRUE(ReadChatNotice(notice.data(), 128, chat));
    EXPECT_EQ(60u, std::strlen(chat.text)) << "30 whole characters";
    // 53 bytes leave 5 for the text: two whole characters and half of a third, which is dropped.
    ASSERT_TRUE(ReadChatNotice(notice.data(), 53, chat));
    EXPECT_EQ(4u, std::strlen(chat.text)) << "the bytes that came, whole characters only";
    EXPECT_FALSE(ReadChatNotice(notice.data(), 48, chat)) << "no text at all";
}

TEST(TableNotices, CallsAndWordsNeedTheirBytes)
{
    // The fifth word, at bytes 16 to 19, is the callee's id, so 20 bytes are the least a call
    // needs. The seat after it may be missing and then reads as 0, but 19 bytes cut the id and are
    // refused.
    std::vector<BYTE> call = Words({7, 0, 0, 0, 9}, 20);
    CallUserRequest notice;
    ASSERT_TRUE(ReadCallNotice(call.data(), 20, notice));
    EXPECT_EQ(7, notice.header.userId);
    EXPECT_EQ(9, notice.calleeId);
    EXPECT_EQ(0, notice.calleeSeat) << "padded";
    EXPECT_FALSE(ReadCallNotice(call.data(), 19, notice));
    int32_t word = 0;
    EXPECT_TRUE(ReadNoticeWord(call.data(), 4, word));
    EXPECT_EQ(7, word);
    EXPECT_FALSE(ReadNoticeWord(call.data(), 3, word));
}
}
