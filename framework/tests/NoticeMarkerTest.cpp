/*
 * Checks how a notice is recognised by its first eight bytes, and the host check and address
 * formatting used to request it. The recogniser keeps the bytes it has seen until it can decide,
 * so a caller that stores the notice has to write those held bytes first and then the unused rest
 * of the current piece. FeedPieces plays that caller, and the table test compares what it stored
 * with the whole input.
 */
#include "NoticeMarker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct MarkerCase
{
    const char* name;
    std::vector<std::string> pieces;
    CNoticeMarker::State expected;
};

// Feeds the pieces the way the download does and gives back the text that
// would be stored: the held start, then the rest of each piece.
CNoticeMarker::State FeedPieces(const MarkerCase& test, std::string& stored)
{
    CNoticeMarker marker;
    stored.clear();
    for (const std::string& piece : test.pieces)
    {
        const BYTE* data = reinterpret_cast<const BYTE*>(piece.data());
        int length = static_cast<int>(piece.size());
        // Once accepted, later pieces are stored whole without going through the marker again.
        if (marker.GetState() == CNoticeMarker::ACCEPTED)
        {
            stored.append(piece);
            continue;
        }
        // Starts at -1 so that the check after Feed fails if the count was not written.
        int used = -1;
        CNoticeMarker::State state = marker.Feed(data, length, &used);
        EXPECT_GE(used, 0);
        if (state == CNoticeMarker::ACCEPTED)
        {
            // With the pieces "<no" and "tify>split", the second call uses 5 bytes: the held
            // "<notify>" is stored, then "split" from offset 5. Storing the whole second piece
            // would repeat "tify>".
            stored.append(reinterpret_cast<const char*>(marker.GetHeldBytes()), marker.GetHeldLength());
            stored.append(piece.substr(static_cast<size_t>(used)));
        }
        if (state == CNoticeMarker::REFUSED)
            return state;
    }
    // Settles input that ended too early: "<notif" and an empty list are refused here, while an
    // accepted notice stays accepted.
    return marker.End();
}
}

TEST(NoticeMarkerTest, DecidesOnTheFirstEightBytesWhateverThePieces)
{
    const MarkerCase cases[] = {
        {"lower case", {"<notify>hello"}, CNoticeMarker::ACCEPTED},
        {"upper case", {"<NOTIFY>hello"}, CNoticeMarker::ACCEPTED},
        {"mixed case", {"<NoTiFy>"}, CNoticeMarker::ACCEPTED},
        {"marker split in two", {"<no", "tify>split"}, CNoticeMarker::ACCEPTED},
        {"marker a byte at a time", {"<", "n", "o", "t", "i", "f", "y", ">", "x"}, CNoticeMarker::ACCEPTED},
        {"marker alone", {"<notify>"}, CNoticeMarker::ACCEPTED},
        {"empty", {}, CNoticeMarker::REFUSED},
        {"empty piece", {""}, CNoticeMarker::REFUSED},
        {"shorter than the marker", {"<notif"}, CNoticeMarker::REFUSED},
        {"an error page", {"<html><body>404</body></html>"}, CNoticeMarker::REFUSED},
        {"wrong after a split", {"<noti", "cy>"}, CNoticeMarker::REFUSED},
        {"space before the marker", {" <notify>"}, CNoticeMarker::REFUSED},
    };
    for (const MarkerCase& test : cases)
    {
        std::string stored;
        EXPECT_EQ(test.expected, FeedPieces(test, stored)) << test.name;
        // What was stored is compared for accepted notices only.
        if (test.expected == CNoticeMarker::ACCEPTED)
        {
            std::string whole;
            for (const std::string& piece : test.pieces)
                whole += piece;
            EXPECT_EQ(whole, stored) << test.name << ": every byte is stored once, in order";
        }
    }
}

TEST(NoticeMarkerTest, ZeroBytesAreBytesLikeAnyOther)
{
    CNoticeMarker marker;
    const BYTE zeros[8] = {};
    EXPECT_EQ(CNoticeMarker::REFUSED, marker.Feed(zeros, 8));
    CNoticeMarker notice;
    const BYTE text[] = {'<', 'n', 'o', 't', 'i', 'f', 'y', '>', 0, 'x'};
    int used = 0;
    // The length decides and not a terminating zero: 8 of the 10 bytes are used, and the zero and
    // the x are left to the caller.
    EXPECT_EQ(CNoticeMarker::ACCEPTED, notice.Feed(text, 10, &used));
    EXPECT_EQ(8, used);
}

TEST(NoticeMarkerTest, OnlyHostNamesMayStandInTheAddress)
{
    struct HostCase
    {
        const char* host;
        bool usable;
    };
    // A port may follow the name, but characters that would end the host part or change its
    // meaning, such as a slash or an @, are refused, as is a leading dot or colon. The last two
    // rows mark the length limit: 64 characters are too many, 63 are accepted.
    const HostCase cases[] = {
        {"notice.example.com", true},
        {"127.0.0.1:8080", true},
        {"a-b.c", true},
        {"", false},
        {nullptr, false},
        {"host/other", false},
        {"host?x=1", false},
        {"user@host", false},
        {"host#frag", false},
        {"host name", false},
        {"host\\x", false},
        {":80", false},
        {".host", false},
        {"\xC4\xE3\xBA\xC3", false},
        {"0123456789012345678901234567890123456789012345678901234567890123", false},
        {"012345678901234567890123456789012345678901234567890123456789012", true},
    };
    for (const HostCase& test : cases)
        EXPECT_EQ(test.usable, IsNoticeHost(test.host)) << (test.host ? test.host : "(null)");
}

TEST(NoticeMarkerTest, TheAddressKeepsThePathsOwnSlash)
{
    char url[NOTICE_PATH_SIZE];
    ASSERT_TRUE(FormatNoticeUrl("h.example", "/notify/game/7.txt", url, sizeof(url)));
    EXPECT_STREQ("http://h.example//notify/game/7.txt", url);
    // The address takes 35 characters and a zero. If it does not fit, the result is false and an
    // empty string, never a shortened address.
    char small[16];
    EXPECT_FALSE(FormatNoticeUrl("h.example", "/notify/game/7.txt", small, sizeof(small)));
    EXPECT_STREQ("", small);
}
