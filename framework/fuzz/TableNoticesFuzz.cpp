// The checked readers of the table's notices over any bytes: the first byte
// picks the reader, the rest is the notice. Every text read must end within
// its field and every score entry read must lie within the notice.
#include "TableNotices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1u << 20)
        return 0;
    const uint8_t* notice = data + 1;
    int length = static_cast<int>(size - 1);
    switch (data[0] % 4)
    {
    case 0:
    {
        ChatRequest chat;
        if (ReadChatNotice(notice, length, chat) && std::memchr(chat.text, 0, sizeof(chat.text)) == nullptr)
            std::abort();
        break;
    }
    case 1:
    {
        CallUserRequest call;
        ReadCallNotice(notice, length, call);
        break;
    }
    case 2:
    {
        int32_t word = 0;
        ReadNoticeWord(notice, length, word);
        break;
    }
    default:
    {
        int count = ScoreEntryCount(notice, length);
        if (count < 0 || (count > 0 && SCORES_COUNT_SIZE + static_cast<long long>(count) * sizeof(PlayerScoreEntry) >
                                           static_cast<unsigned long long>(length)))
            std::abort();
        for (int i = 0; i <= count; ++i)
        {
            PlayerScoreEntry entry;
            bool read = ReadScoreEntry(notice, length, i, entry);
            if (read != (i < count) || (read && std::memchr(entry.levelText, 0, sizeof(entry.levelText)) == nullptr))
                std::abort();
        }
        break;
    }
    }
    return 0;
}
