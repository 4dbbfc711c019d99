/*
 * Checks the byte layouts of the game's requests and notices, along with the seat mapping and text
 * helpers used beside them. Small builders pack 32-bit words into byte vectors. A test compares
 * such a vector with a built request, or hands it to a reader that returns a fault code and fills
 * a struct. The game-end cases start from one valid notice and change one word or the length, so
 * an expected fault has a single cause. No test leaves state behind for another.
 */
#include "GameMessages.h"
#include "SeatView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Packs the words back to back in the machine's own byte order, four bytes each, so a word's index
// times four is its byte offset. An empty list gives an empty vector.
std::vector<BYTE> Words(std::initializer_list<int32_t> words)
{
    std::vector<BYTE> bytes(words.size() * 4);
    size_t at = 0;
    for (int32_t word : words)
    {
        std::memcpy(&bytes[at], &word, 4);
        at += 4;
    }
    return bytes;
}

// The offset counts bytes, not words, and offset + 4 must stay within the vector, because nothing
// here checks it.
void PutWord(std::vector<BYTE>& bytes, size_t offset, int32_t word)
{
    std::memcpy(&bytes[offset], &word, 4);
}

// The smallest game-end notice the reader accepts: the count at byte 8, the winner at 560, then
// three 16-byte records from 564, which end at 564 + 48 = 612.
std::vector<BYTE> ValidGameEnd()
{
    std::vector<BYTE> bytes(612, 0);
    PutWord(bytes, 8, 3);
    for (int seat = 0; seat < 3; ++seat)
    {
        PutWord(bytes, 564 + 16 * seat, seat);
        // Places run against the seats, 2, 1, 0 for seats 0, 1, 2, so a reader that mixed up the
        // two fields would be noticed at seats 0 and 2.
        PutWord(bytes, 568 + 16 * seat, 2 - seat);
    }
    PutWord(bytes, 560, 2);
    return bytes;
}

// The stated count and the number of changes really appended are separate, so a test can make the
// header disagree with the body. The result is 28 + 12 * changesPresent bytes long.
std::vector<BYTE> BoardUpdateBytes(int seat, int count, int changesPresent)
{
    std::vector<BYTE> bytes = Words({7, 8, 9, seat, count, 120, 330});
    for (int i = 0; i < changesPresent; ++i)
    {
        // Gives neighbouring changes different contents within small ranges: change 8 becomes
        // column 1, row 1, value 2.
        std::vector<BYTE> change = Words({i % 7, i / 7, i % 6});
        bytes.insert(bytes.end(), change.begin(), change.end());
    }
    return bytes;
}
}

TEST(SeatView, EveryLocalSeatAndSeatMapsToAViewAndBack)
{
    for (int mySeat = 0; mySeat < 3; ++mySeat)
    {
        // The local user is in view 2, the next seat round the table in view 0 and the one after
        // that in view 1, which is (seat - mySeat + 2) mod 3 for valid seats.
        EXPECT_EQ(2, SeatToView(mySeat, mySeat));
        EXPECT_EQ(0, SeatToView((mySeat + 1) % 3, mySeat)) << "mySeat " << mySeat;
        EXPECT_EQ(1, SeatToView((mySeat + 2) % 3, mySeat)) << "mySeat " << mySeat;
        for (int seat = 0; seat < 3; ++seat)
            EXPECT_EQ(seat, ViewToSeat(SeatToView(seat, mySeat), mySeat)) << "mySeat " << mySeat << " seat " << seat;
    }
    // The example of a table where the local user sits at seat 1.
    EXPECT_EQ(0, SeatToView(2, 1));
    EXPECT_EQ(1, SeatToView(0, 1));
    EXPECT_EQ(2, SeatToView(1, 1));
}

TEST(SeatView, AnythingOutsideTheTableGivesMinusOne)
{
    // The two int extremes are here because arithmetic on them before the range check could
    // overflow. The smallest is written as a subtraction since 2147483648 does not fit an int.
    const int outside[] = {-1, -2, 3, 4, -2147483647 - 1, 2147483647};
    for (int bad : outside)
    {
        for (int good = 0; good < 3; ++good)
        {
            // The bad value takes either argument in turn while the other stays valid, so both
            // arguments need their own check.
            EXPECT_EQ(-1, SeatToView(bad, good)) << bad;
            EXPECT_EQ(-1, SeatToView(good, bad)) << bad;
            EXPECT_EQ(-1, ViewToSeat(bad, good)) << bad;
            EXPECT_EQ(-1, ViewToSeat(good, bad)) << bad;
        }
    }
}

TEST(GameRequests, ReadyIsTheHeaderAndSixteenZeroBytes)
{
    RequestHeader header = {1001, 7, 3, 2};
    std::vector<BYTE> ready = BuildReadyRequest(header);
    std::vector<BYTE> expected = Words({1001, 7, 3, 2, 0, 0, 0, 0});
    EXPECT_EQ(expected, ready);
    EXPECT_EQ(Words({1001, 7, 3, 2}), BuildHeaderRequest(header));
}

TEST(GameRequests, BoardUpdateIsTwentyEightPlusTwelveBytesAChange)
{
    RequestHeader header = {1001, 7, 3, 2};
    // A change is written as column, row, value, and a value of -1 must travel unaltered.
    BoardChange changes[3] = {{0, 4, 1}, {0, 5, -1}, {6, 7, 5}};
    std::vector<BYTE> update = BuildBoardUpdate(header, changes, 3, 240, 330);
    std::vector<BYTE> expected = Words({1001, 7, 3, 2, 3, 240, 330, 0, 4, 1, 0, 5, -1, 6, 7, 5});
    // The 28 bytes are the four header words plus count, progress and offset; three changes add
    // 36, which gives 64.
    EXPECT_EQ(64u, update.size());
    EXPECT_EQ(expected, update);
}

TEST(GameRequests, NoBoardUpdateWithoutChangesOrWithMoreThanTheWindow)
{
    RequestHeader header = {1, 2, 3, 0};
    // One more than the 56 changes allowed. The array really holds 57, so the refusal below comes
    // from the limit and not from absent data.
    std::vector<BoardChange> changes(57, BoardChange{0, 0, 0});
    EXPECT_TRUE(BuildBoardUpdate(header, changes.data(), 0, 0, 388).empty());
    EXPECT_TRUE(BuildBoardUpdate(header, nullptr, 1, 0, 388).empty());
    EXPECT_TRUE(BuildBoardUpdate(header, changes.data(), 57, 0, 388).empty());
    EXPECT_EQ(28u + 12u * 56u, BuildBoardUpdate(header, changes.data(), 56, 0, 388).size());
}

TEST(GameNotices, SeatOfAReadyOrOutNotice)
{
    struct Case
    {
        const char* name;
        std::vector<BYTE> data;
        NoticeFault fault;
        // On a fault the seat output must stay untouched, which is why the failing cases expect
        // the -9 that the loop puts there before the call.
        int seat;
    } cases[] = {
        {"header", Words({5, 6, 7, 1}), NOTICE_OK, 1},
        {"ready with padding", Words({5, 6, 7, 2, 0, 0, 0, 0}), NOTICE_OK, 2},
        {"fifteen bytes", std::vector<BYTE>(15, 0), NOTICE_SHORT, -9},
        {"empty", {}, NOTICE_SHORT, -9},
        {"seat 3", Words({5, 6, 7, 3}), NOTICE_BAD_SEAT, -9},
        {"seat -1", Words({5, 6, 7, -1}), NOTICE_BAD_SEAT, -9},
    };
    for (const Case& c : cases)
    {
        int seat = -9;
        EXPECT_EQ(c.fault, ReadNoticeSeat(c.data.data(), static_cast<int>(c.data.size()), &seat)) << c.name;
        EXPECT_EQ(c.seat, seat) << c.name;
    }
    int seat = -9;
    // A null pointer counts as short even when the stated length would be enough.
    EXPECT_EQ(NOTICE_SHORT, ReadNoticeSeat(nullptr, 16, &seat));
}

TEST(GameNotices, GameStartNeedsItsTwentyBytes)
{
    // Round is the first word, base score the third and seed the fifth. Distinct values there
    // reveal a field read from the wrong offset.
    std::vector<BYTE> start = Words({4, 0, 10, 0, 12345});
    GameStartData data;
    ASSERT_EQ(NOTICE_OK, ReadGameStart(start.data(), 20, &data));
    EXPECT_EQ(4, data.round);
    EXPECT_EQ(10, data.baseScore);
    EXPECT_EQ(12345, data.seed);
    EXPECT_EQ(NOTICE_SHORT, ReadGameStart(start.data(), 19, &data));
}

TEST(GameNotices, GameEndIsCheckedBeforeItIsUsed)
{
    struct Case
    {
        const char* name;
        size_t offset;      // word to change, or 0 for none
        int32_t value;
        int length;
        // The second record starts at 564 + 16 and the third record's place is at 568 + 32. A
        // winner of -1 is accepted as no winner, but a place of -1 is refused.
        NoticeFault fault;
    } cases[] = {
        {"valid", 0, 0, 612, NOTICE_OK},
        {"longer is fine", 0, 0, 700, NOTICE_OK},
        {"611 bytes", 0, 0, 611, NOTICE_SHORT},
        {"count 4", 8, 4, 612, NOTICE_BAD_COUNT},
        {"count 8", 8, 8, 612, NOTICE_BAD_COUNT},
        {"count -1", 8, -1, 612, NOTICE_BAD_COUNT},
        {"count 0", 8, 0, 612, NOTICE_OK},
        {"winner 3", 560, 3, 612, NOTICE_BAD_SEAT},
        {"no winner", 560, -1, 612, NOTICE_OK},
        {"record seat 5", 564 + 16, 5, 612, NOTICE_BAD_SEAT},
        {"record place 3", 568 + 32, 3, 612, NOTICE_BAD_SEAT},
        {"record place -1", 568, -1, 612, NOTICE_BAD_SEAT},
    };
    for (const Case& c : cases)
    {
        std::vector<BYTE> bytes = ValidGameEnd();
        // The buffer always has 700 real bytes, so the longer case reads valid memory; only the
        // length passed in makes a notice short.
        bytes.resize(700, 0);
        if (c.offset)
            PutWord(bytes, c.offset, c.value);
        GameEndData end;
        EXPECT_EQ(c.fault, ReadGameEnd(bytes.data(), c.length, &end)) << c.name;
    }
}

TEST(GameNotices, GameEndLevelTextsKeepTheirTerminator)
{
    std::vector<BYTE> bytes = ValidGameEnd();
    // Fills all eight 16-byte level texts without a single zero. The reader must end each one
    // itself, which leaves 15 letters and keeps the first text from running into the next.
    std::memset(&bytes[416], 'A', 128);
    GameEndData end;
    ASSERT_EQ(NOTICE_OK, ReadGameEnd(bytes.data(), 612, &end));
    EXPECT_EQ(std::string(15, 'A'), std::string(end.levelText[0]));
    EXPECT_EQ(std::string(15, 'A'), std::string(end.levelText[7]));
    EXPECT_EQ(2, end.winnerSeat);
    EXPECT_EQ(1, end.results[1].place);
}

TEST(GameNotices, PlayerLeftNamesASeatOfTheTable)
{
    std::vector<BYTE> left = Words({1001, 2, 1, 0, 0, -20, -100});
    PlayerLeftData data;
    ASSERT_EQ(NOTICE_OK, ReadPlayerLeft(left.data(), 28, &data));
    EXPECT_EQ(2, data.seat);
    EXPECT_EQ(1, data.forced);
    EXPECT_EQ(-20, data.scoreChange);
    EXPECT_EQ(-100, data.silverChange);
    EXPECT_EQ(NOTICE_SHORT, ReadPlayerLeft(left.data(), 27, &data));
    // Byte 4 is the second word, the seat; everything else stays valid, so the seat alone causes
    // the fault.
    PutWord(left, 4, 3);
    EXPECT_EQ(NOTICE_BAD_SEAT, ReadPlayerLeft(left.data(), 28, &data));
}

TEST(GameNotices, BoardUpdateLengthAndCountMustAgree)
{
    struct Case
    {
        const char* name;
        std::vector<BYTE> data;
        // Whole changes that disagree with the count are a count fault. The huge count must be
        // refused without trusting a 32-bit product, since 12 * 0x7fffffff does not fit an int.
        NoticeFault fault;
    } cases[] = {
        {"one change", BoardUpdateBytes(1, 1, 1), NOTICE_OK},
        {"a full window", BoardUpdateBytes(0, 56, 56), NOTICE_OK},
        {"57 changes", BoardUpdateBytes(0, 57, 57), NOTICE_BAD_COUNT},
        {"no change", BoardUpdateBytes(0, 0, 0), NOTICE_BAD_COUNT},
        {"count above the changes", BoardUpdateBytes(0, 3, 2), NOTICE_BAD_COUNT},
        {"count below the changes", BoardUpdateBytes(0, 1, 2), NOTICE_BAD_COUNT},
        {"negative count", BoardUpdateBytes(0, -1, 1), NOTICE_BAD_COUNT},
        {"huge count", BoardUpdateBytes(0, 0x7fffffff, 1), NOTICE_BAD_COUNT},
        {"27 bytes", std::vector<BYTE>(27, 0), NOTICE_SHORT},
        {"seat 3", BoardUpdateBytes(3, 1, 1), NOTICE_BAD_SEAT},
    };
    for (const Case& c : cases)
    {
        BoardUpdate update;
        EXPECT_EQ(c.fault, ReadBoardUpdate(c.data.data(), static_cast<int>(c.data.size()), &update)) << c.name;
    }
    // One stray byte makes 28 + 12 + 1 = 41 bytes, which is no whole number of changes, and that
    // is reported as a length fault and not a count fault.
    std::vector<BYTE> partial = BoardUpdateBytes(0, 1, 1);
    partial.push_back(0);
    BoardUpdate update;
    EXPECT_EQ(NOTICE_BAD_LENGTH, ReadBoardUpdate(partial.data(), static_cast<int>(partial.size()), &update));
}

TEST(GameNotices, BoardUpdateKeepsItsChangesInOrder)
{
    // The last of the nine changes is checked below: index 8 gives column 8 % 7 = 1, row 8 / 7 = 1
    // and value 8 % 6 = 2.
    std::vector<BYTE> bytes = BoardUpdateBytes(2, 9, 9);
    BoardUpdate update;
    ASSERT_EQ(NOTICE_OK, ReadBoardUpdate(bytes.data(), static_cast<int>(bytes.size()), &update));
    EXPECT_EQ(2, update.head.header.seat);
    EXPECT_EQ(120, update.head.progress);
    EXPECT_EQ(330, update.head.offset);
    ASSERT_EQ(9u, update.changes.size());
    EXPECT_EQ(1, update.changes[8].col);
    EXPECT_EQ(1, update.changes[8].row);
    EXPECT_EQ(2, update.changes[8].value);
}

TEST(ForcedLeaveText, DeductionsShowAsPositiveAmountsSilverFirst)
{
    char text[256];
    FormatForcedLeaveText(text, sizeof(text), "甲乙", -100, -20);
    EXPECT_STREQ("甲乙 已经强行退出，游戏结束。(扣除100两,20分)", text);
    // Negating the smallest int does not fit an int, so the amount needs a wider type to print as
    // 2147483648. A gain of 5 shows as -5, because the sign is turned, not dropped.
    FormatForcedLeaveText(text, sizeof(text), "x", -2147483647 - 1, 5);
    EXPECT_STREQ("x 已经强行退出，游戏结束。(扣除2147483648两,-5分)", text);
}

TEST(ChatPlainText, NamesCannotOpenOrCloseATag)
{
    EXPECT_EQ("甲乙", ChatPlainText("甲乙"));
    // The ASCII angle brackets become their full-width forms, so the name still reads the same but
    // holds nothing the chat could take for a tag.
    EXPECT_EQ("＜c=255＞x＜/c＞", ChatPlainText("<c=255>x</c>"));
    EXPECT_EQ("", ChatPlainText(nullptr));
}
