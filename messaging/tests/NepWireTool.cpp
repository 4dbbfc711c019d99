// A line-driven driver of the wire format for cross-checks against an
// independent implementation. One command a line on stdin, one answer a line
// on stdout (hex for bytes, "-" for none, "error" for a refusal):
//   encode KEY CIPHER COMPRESS CRC SEQ MSGID REPLY W0,..,W5 DATA  -> FRAMES
//   decode KEY FRAMES                                            -> W0,..,W5 DATA
//   crc BYTES                                                    -> decimal CRC-32
//   file KEY CIPHER COMPRESS encode|decode SOURCE DESTINATION    -> ok
#include "NepByteBuffer.h"
#include "NepCrc32.h"
#include "NepFrame.h"
#include "NepLayerFlags.h"
#include "NepMessage.h"
#include "NepPieces.h"
#include "NepTransform.h"

#include <cstddef>
#include <cstdio>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
bool FromHex(const std::string& text, std::vector<BYTE>& bytes)
{
    bytes.clear();
    // A dash stands for no bytes because the fields of a command are split at blanks, and an empty
    // field would vanish.
    if (text == "-")
        return true;
    if (text.size() % 2)
        return false;
    for (size_t i = 0; i < text.size(); i += 2)
    {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + i, "%2x", &value) != 1)
            return false;
        bytes.push_back(static_cast<BYTE>(value));
    }
    return true;
}

// Gives "-" for a count of zero or less, the mark that FromHex reads back as no bytes, so an
// answer can be fed in again as a field.
std::string ToHex(const BYTE* bytes, int count)
{
    static const char digits[] = "0123456789abcdef";
    if (count <= 0)
        return "-";
    std::string text;
    text.reserve(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i)
    {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

bool ParseWords(const std::string& text, NepMessageHeader& header)
{
    // The order of these pointers is the order on the line, so code is the second number; Decode
    // prints the words in the same order.
    int32_t* words[6] = {&header.word0, &header.code, &header.word2, &header.word3, &header.word4, &header.word5};
    std::stringstream stream(text);
    std::string item;
    for (int i = 0; i < 6; ++i)
    {
        // Fewer than six items fail here, while an item that is not a number makes stol throw,
        // which main answers with "error".
        if (!std::getline(stream, item, ','))
            return false;
        *words[i] = static_cast<int32_t>(std::stol(item));
    }
    return true;
}

// Follows the sending path: lay out the plain message, add the layers, split the result into
// pieces and wrap each piece in a frame. The frames are collected in one buffer and answered as
// one hex string.
std::string Encode(std::istringstream& args)
{
    std::string keyHex, wordsText, dataHex;
    int cipher = 0, compress = 0, crcFlag = 0, sequence = 0, messageId = 0, reply = 0;
    args >> keyHex >> cipher >> compress >> crcFlag >> sequence >> messageId >> reply >> wordsText >> dataHex;
    std::vector<BYTE> key, data;
    NepMessageHeader header;
    // The stream turns false when a field is missing or a number cannot be read, so one test after
    // the reads covers the lot.
    if (!args || !FromHex(keyHex, key) || !FromHex(dataHex, data) || !ParseWords(wordsText, header))
        return "error";

    CNepByteBuffer buffer, pieces, frames;
    NepLayOutPlainMessage(header, data.data(), static_cast<int>(data.size()), buffer);
    CNepTransform transform(key.data(), static_cast<int>(key.size()) * 8, cipher ? NEP_XF_AES : 0,
                            compress ? NEP_XF_ZLIB : 0);
    if (!transform.Apply(buffer, NEP_XF_ENCODE))
        return "error";
    NepSplitPieces(buffer, pieces);

    CNepCrc32 crc;
    NepFrameHeader frame = {};
    frame.type = NEP_FRAME_MESSAGE;
    frame.messageId = messageId;
    frame.replyExpected = reply;
    frames.Clear();
    // The buffer holds records, each a 4-byte length followed by that many bytes. One record is
    // taken from the front per round until no further length is left.
    while (pieces.Size() >= 4)
    {
        int32_t n = NepReadInt32(pieces.At(0));
        frame.sequence = sequence++;
        // The frame header starts zeroed, so pieces count from 1. The sequence number rises with
        // each frame while the message id stays the same.
        frame.pieceIndex += 1;
        // The piece is the last when its record is all that remains: for n = 100 that is a size of
        // 104. This has to be worked out before DropFront shortens the buffer.
        frame.lastPiece = pieces.Size() == 4 + n;
        if (!NepBuildFrame(frames, frame, pieces.At(4), n, crcFlag, crc))
            return "error";
        pieces.DropFront(4 + n);
    }
    return ToHex(frames.At(0), frames.Size());
}

// Takes the path of Encode backwards: checks each frame, gathers the pieces until one is marked
// last, joins them, removes the layers and reads the plain message.
std::string Decode(std::istringstream& args)
{
    std::string keyHex, framesHex;
    args >> keyHex >> framesHex;
    std::vector<BYTE> key, stream;
    if (!args || !FromHex(keyHex, key) || !FromHex(framesHex, stream))
        return "error";

    CNepCrc32 crc;
    CNepByteBuffer pieces, joined;
    pieces.Clear();
    size_t at = 0;
    bool last = false;
    while (!last)
    {
        // The position moves only past bytes already checked to be there, so this subtraction
        // cannot wrap. A stream that ends before a last piece stops here with an error.
        if (stream.size() - at < 4)
            return "error";
        int32_t length = NepReadInt32(&stream[at]);
        // The length does not count its own four bytes, hence the extra 4 here, in the frame check
        // and in the step to the next frame.
        if (!NepIsValidFrameLength(length) || stream.size() - at - 4 < static_cast<size_t>(length))
            return "error";
        BYTE* frame = &stream[at];
        if (!NepCheckFrame(frame, length + 4, crc))
            return "error";
        at += static_cast<size_t>(length) + 4;
        // A short frame adds no piece, so it is passed over once it has been checked.
        if (length == NEP_SHORT_FRAME_LENGTH)
            continue;
        // The piece has its own length right after the frame header, and it must agree with the
        // frame length less the overhead before it is used for copying.
        int32_t n = NepReadInt32(frame + 4 + sizeof(NepFrameHeader));
        if (n != length - NEP_FRAME_OVERHEAD)
            return "error";
        // The four length bytes are copied along with the piece, which rebuilds the records that
        // NepSplitPieces makes and NepJoinPieces takes.
        pieces.Append(frame + 4 + sizeof(NepFrameHeader), 4 + n);
        last = NepReadInt32(frame + 4 + offsetof(NepFrameHeader, lastPiece)) != 0;
    }
    if (NepJoinPieces(pieces, joined) == 0)
        return "error";
    // No layer flags are given, because the decode learns the layers from their headers.
    CNepTransform transform(key.data(), static_cast<int>(key.size()) * 8, 0, 0);
    NepMessage message = {};
    if (!transform.Apply(joined, NEP_XF_DECODE) || !NepReadPlainMessage(joined, message))
        return "error";
    std::ostringstream out;
    out << message.header.word0 << ',' << message.header.code << ',' << message.header.word2 << ','
        << message.header.word3 << ',' << message.header.word4 << ',' << message.header.word5 << ' '
        << ToHex(message.data, message.length);
    // This has to come after ToHex, which still reads the message data.
    NepFreeMessageData(&message);
    return out.str();
}

std::string File(std::istringstream& args)
{
    std::string keyHex, direction, source, destination;
    int cipher = 0, compress = 0;
    // Each path is read as one word, so neither may contain a blank.
    args >> keyHex >> cipher >> compress >> direction >> source >> destination;
    std::vector<BYTE> key;
    if (!args || !FromHex(keyHex, key) || (direction != "encode" && direction != "decode"))
        return "error";
    CNepTransform transform(key.data(), static_cast<int>(key.size()) * 8, cipher ? NEP_XF_AES : 0,
                            compress ? NEP_XF_ZLIB : 0);
    DWORD flags = direction == "encode" ? NEP_XF_ENCODE : NEP_XF_DECODE;
    return transform.TransformFile(source.c_str(), destination.c_str(), flags) ? "ok" : "error";
}

std::string Crc(std::istringstream& args)
{
    std::string hex;
    args >> hex;
    std::vector<BYTE> bytes;
    if (!FromHex(hex, bytes))
        return "error";
    CNepCrc32 crc;
    return std::to_string(crc.Compute(bytes.data(), static_cast<DWORD>(bytes.size())));
}
}

int main()
{
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream args(line);
        std::string command;
        args >> command;
        // An unknown command or an empty line keeps this answer, so each input line still gets one
        // output line and the two sides stay in step.
        std::string answer = "error";
        // A bad number in the words field throws from stol. Catching it per line lets the tool
        // carry on with the next command.
        try
        {
            if (command == "encode")
                answer = Encode(args);
            else if (command == "decode")
                answer = Decode(args);
            else if (command == "crc")
                answer = Crc(args);
            else if (command == "file")
                answer = File(args);
        }
        catch (const std::exception&)
        {
            answer = "error";
        }
        // cin remains tied to cout, so the answer is flushed before the tool waits for another
        // line.
        std::cout << answer << '\n';
    }
    std::cout.flush();
    return 0;
}
