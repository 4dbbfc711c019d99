/*
 * Turns the raw bytes of a table notification into fixed-size records or single words. The readers
 * check pointer and length before they write to the output; CopyPadded then fills what a short
 * notice lacks with zeros, and TerminateWhole closes the text fields. The score readers build on
 * one another: ReadScoreEntry takes its bound from ScoreEntryCount, which reads the count through
 * ReadNoticeWord.
 */
#include "TableNotices.h"

#include <cstring>

namespace
{
// Ends text within its size bytes, before a double-byte character that the
// end would split or whose second byte is missing.
void TerminateWhole(char* text, int size)
{
    int at = 0;
    while (at < size - 1 && text[at] != '\0')
    {
        unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x81 && byte <= 0xFE)
        {
            // With size 4 and a lead byte at 2, the second byte would take the terminator's place
            // at 3, so the text ends at 2.
            if (at + 2 > size - 1 || text[at + 1] == '\0')
                break;
            at += 2;
        }
        else
        {
            ++at;
        }
    }
    text[at] = '\0';
}

// The first length bytes of data, at most sizeof(record), over a zeroed record.
template <typename Record>
void CopyPadded(const void* data, int length, Record& record)
{
    std::memset(&record, 0, sizeof(record));
    size_t size = static_cast<size_t>(length) < sizeof(record) ? static_cast<size_t>(length) : sizeof(record);
    std::memcpy(&record, data, size);
}
}

BOOL ReadChatNotice(const void* data, int length, ChatRequest& notice)
{
    if (!data || length <= static_cast<int>(offsetof(ChatRequest, text)))
        return FALSE;
    CopyPadded(data, length, notice);
    TerminateWhole(notice.text, CHAT_TEXT_SIZE);
    return TRUE;
}

BOOL ReadCallNotice(const void* data, int length, CallUserRequest& notice)
{
    if (!data || length < static_cast<int>(offsetof(CallUserRequest, calleeId) + sizeof(int32_t)))
        return FALSE;
    CopyPadded(data, length, notice);
    return TRUE;
}

BOOL ReadNoticeWord(const void* data, int length, int32_t& word)
{
    if (!data || length < static_cast<int>(sizeof(int32_t)))
        return FALSE;
    std::memcpy(&word, data, sizeof(word));
    return TRUE;
}

int ScoreEntryCount(const void* data, int length)
{
    int32_t count = 0;
    if (!ReadNoticeWord(data, length, count) || count < 0)
        return 0;
    // A notice of 118 bytes has room for (118 - 4) / 52 = 2 whole entries, even if it announces 5.
    int fit = (length - SCORES_COUNT_SIZE) / static_cast<int>(sizeof(PlayerScoreEntry));
    return count < fit ? count : fit;
}

BOOL ReadScoreEntry(const void* data, int length, int index, PlayerScoreEntry& entry)
{
    // A null or short notice counts 0 entries, so this check covers data too.
    if (index < 0 || index >= ScoreEntryCount(data, length))
        return FALSE;
    const BYTE* at = static_cast<const BYTE*>(data) + SCORES_COUNT_SIZE + sizeof(PlayerScoreEntry) * index;
    std::memcpy(&entry, at, sizeof(entry));
    TerminateWhole(entry.levelText, SCORE_LEVEL_SIZE);
    return TRUE;
}
