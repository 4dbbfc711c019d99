/*
 * Runs a client connection against a scripted loopback server and compares what Transact returns,
 * what the server reports of the frames it got, and what the recorder receives as deliveries and
 * error events. CSession joins the three: after Open, Send blocks its thread while the test reads
 * the request with NextMessage and scripts the answer with Command, so exchanges that need a reply
 * send from a second thread. Several tests end with a notification of code 777 as a fence before
 * they count events. Others leave CSession aside to break a write, to use hosts that fail or to
 * call the frame handler directly.
 */
#include "NepConnection.h"

#include "DeliveryRecorder.h"
#include "GameServerControl.h"
#include "NepByteBuffer.h"
#include "NepCrc32.h"
#include "NepFrame.h"
#include "NepLayerFlags.h"
#include "NepLog.h"
#include "NepMessage.h"
#include "NepPeer.h"
#include "TestHex.h"
#include "TestSockets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// KEY_HEX below spells the same 16 bytes for the server. Change one and the other must follow, or
// the two ends no longer share a key.
const BYTE KEY[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const char KEY_HEX[] = "000102030405060708090a0b0c0d0e0f";
const BYTE GREETING[] = "Mzkkd! Eqla.";
// Twelve characters plus the terminating zero, which is sent as part of the greeting.
const int GREETING_LENGTH = 13;

// Byte i is (i * 7 + salt) % 251, so Pattern(300, 1) starts 1, 8, 15 and wraps at index 36, where
// 253 becomes 2. The sequence repeats every 251 bytes, so the bytes also show a piece that is
// lost, doubled or out of place, not just a wrong total length. Zero bytes occur in it, so results
// are compared with explicit lengths, not as C strings.
std::string Pattern(size_t n, int salt)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 7 + static_cast<size_t>(salt)) % 251);
    return bytes;
}

// What the server reported of one message from the client.
struct ServerMessage
{
    int messageId = 0;
    // Starts at -1, which is neither of the values the tests expect (0 or 1), so a message that
    // was not parsed cannot pass for either.
    int replyExpected = -1;
    int sequence = 0;
    // The six header numbers in the order Send fills them; index 1 is the code.
    int words[6] = {};
    std::string dataHex;
};

// Succeeds only when all ten fields convert: three numbers, six words and the data. On failure the
// numbers read so far stay in the message, while dataHex is left unchanged. An empty payload needs
// a visible placeholder in the line, because %s does not match nothing.
bool ParseMessage(const std::string& line, ServerMessage& message)
{
    // The width 299999 in the format leaves one byte of this buffer for the terminating zero; the
    // two must change together.
    char data[300000];
    int* w = message.words;
    if (std::sscanf(line.c_str(), "message %d %d %d %d,%d,%d,%d,%d,%d %299999s", &message.messageId,
                    &message.replyExpected, &message.sequence, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], data) != 10)
        return false;
    message.dataHex = data;
    return true;
}

// Builds the same six numbers as the header in Send, with the code second: Words(5) gives
// "11,5,22,33,44,55". Tests can therefore check index 0 for 11 and index 5 for 55 in both
// directions.
std::string Words(int code)
{
    return "11," + std::to_string(code) + ",22,33,44,55";
}

// One session of the loopback server with a connection to it and a receiver.
class CSession
{
public:
    CSession() : m_connection(KEY, 128, NEP_XF_AES, 0, TRUE) {}
    // Closes while the recorder and the server still exist, since this body runs before any member
    // is destroyed.
    ~CSession() { m_connection.Close(); }

    // Returns true once both ends agree that the connection stands, so a test can send commands
    // straight away. It may be called again on the same session after a close.
    bool Open(bool toWindow = false)
    {
        // The server has to listen before the client connects, because the port comes from here; 0
        // means it could not listen.
        int port = m_server.Listen("greet", KEY_HEX, "crc");
        if (!port)
            return false;
        // Deliveries go either to the recorder's window or to its thread; the target not in use is
        // passed as null or 0.
        BOOL opened = m_connection.ConnectTo("127.0.0.1", port, 5, toWindow ? m_recorder.Window() : nullptr,
                                             toWindow ? 0 : m_recorder.ThreadId(), NEP_MODE_GREET, GREETING,
                                             GREETING_LENGTH, 5000);
        return opened && !m_server.WaitFor("connected").empty();
    }

    // Blocks until Transact returns, for at most about timeoutMs when a reply is expected. A reply
    // that arrives has to be released with NepFreeMessageData.
    BOOL Send(int code, const std::string& data, bool replyExpected, NepMessage& reply, int& timedOut,
              DWORD timeoutMs = 10000)
    {
        NepMessageInfo info = {};
        info.replyExpected = replyExpected;
        NepMessage request = {};
        request.header = NepMessageHeader{11, code, 22, 33, 44, 55};
        request.length = static_cast<int32_t>(data.size());
        // The request borrows the string's bytes without a copy here, so the string must live
        // until Transact returns. A temporary argument does, since it lasts to the end of the
        // calling expression.
        request.data = reinterpret_cast<BYTE*>(const_cast<char*>(data.data()));
        return m_connection.Transact(info, request, reply, timedOut, timeoutMs, 0, 0, 1, nullptr, 0);
    }

    // The parse result is not checked here: an empty line leaves the defaults, message id 0 and
    // replyExpected -1, and the caller's own expectations then fail.
    ServerMessage NextMessage()
    {
        ServerMessage message;
        ParseMessage(m_server.WaitFor("message "), message);
        return message;
    }

    CGameServerControl m_server;
    CDeliveryRecorder m_recorder;
    // Declared last and so destroyed first, before the recorder it delivers to.
    CNepConnection m_connection;
};

class NepConnectionTest : public ::testing::Test
{
protected:
    CSession m_session;
    NepMessage m_reply = {};
    // 7 is neither of the results 0 and 1, so a test can tell whether Transact wrote the flag at
    // all.
    int m_nTimedOut = 7;

    // Also runs when no reply came or the test has already freed it, so the call has to accept an
    // empty message and a second free.
    void TearDown() override { NepFreeMessageData(&m_reply); }
};

TEST_F(NepConnectionTest, GreetingIsItsLengthAndTheTextWithItsZero)
{
    ASSERT_TRUE(m_session.Open());
    // The expected string is built with an explicit length; built from the pointer alone it would
    // stop before the zero, which belongs to the greeting.
    EXPECT_EQ("greeting " + HexOrDash(std::string(reinterpret_cast<const char*>(GREETING), GREETING_LENGTH)),
              m_session.m_server.WaitFor("greeting "));
    EXPECT_GT(m_session.m_connection.GetConnId(), 0);
    EXPECT_TRUE(m_session.m_connection.IsConnected());
}

TEST_F(NepConnectionTest, RequestWithoutReplyReturnsOnceWritten)
{
    ASSERT_TRUE(m_session.Open());
    ASSERT_TRUE(m_session.Send(201120, "leave", false, m_reply, m_nTimedOut));
    // The flag moves from 7 to 0, so it is written even when there is no reply to wait for.
    EXPECT_EQ(0, m_nTimedOut);
    ServerMessage message = m_session.NextMessage();
    EXPECT_EQ(1, message.messageId);
    EXPECT_EQ(0, message.replyExpected);
    EXPECT_EQ(1, message.sequence) << "the first frame after the greeting";
    EXPECT_EQ(201120, message.words[1]);
    EXPECT_EQ(55, message.words[5]);
    EXPECT_EQ(HexOrDash("leave"), message.dataHex);
}

TEST_F(NepConnectionTest, RepliesInOneAndInManyPiecesComeBackWhole)
{
    ASSERT_TRUE(m_session.Open());
    int expectedSequence = 1;
    // An empty reply, one that fits a single piece and one that needs three. The request's
    // sequence number goes up by one each round, however many pieces the reply before it had.
    for (size_t size : {0u, 10u, 9000u})
    {
        std::string answer = Pattern(size, static_cast<int>(size));
        BOOL ok = FALSE;
        // Send does not return before the reply arrives, and this thread has to script that reply,
        // so the request runs on a thread of its own. The result and the reply are read after the
        // join.
        std::thread caller([&] { ok = m_session.Send(200110, Pattern(300, 1), true, m_reply, m_nTimedOut); });
        ServerMessage request = m_session.NextMessage();
        EXPECT_EQ(1, request.replyExpected);
        EXPECT_EQ(expectedSequence, request.sequence);
        ++expectedSequence;
        // A fatal assertion at this point would return with the thread still joinable, and
        // destroying such a thread ends the whole process.
        EXPECT_TRUE(m_session.m_server.Command("reply " + std::to_string(request.messageId) + " " + Words(200500) +
                                               " " + HexOrDash(answer)));
        caller.join();
        ASSERT_TRUE(ok) << size;
        EXPECT_EQ(0, m_nTimedOut);
        EXPECT_EQ(200500, m_reply.header.code);
        ASSERT_EQ(static_cast<int32_t>(size), m_reply.length);
        EXPECT_EQ(answer, std::string(reinterpret_cast<const char*>(m_reply.data), size));
        // The next round reuses the same reply, so its data is released here first.
        NepFreeMessageData(&m_reply);
    }
    EXPECT_EQ(0u, m_session.m_recorder.CountOf(NEP_MSG_ERROR));
}

TEST_F(NepConnectionTest, ALateReplyNeverAnswersTheNextRequest)
{
    ASSERT_TRUE(m_session.Open());
    // Nobody answers within 300 ms, so the call fails with the flag at 1. Its message id stays
    // useful: the server can still reply to it afterwards.
    EXPECT_FALSE(m_session.Send(201140, "first", true, m_reply, m_nTimedOut, 300));
    EXPECT_EQ(1, m_nTimedOut);
    ServerMessage first = m_session.NextMessage();
    std::string late = "reply " + std::to_string(first.messageId) + " " + Words(1) + " " + HexOrDash("late");
    ASSERT_TRUE(m_session.m_server.Command(late));

    BOOL ok = FALSE;
    std::thread caller([&] { ok = m_session.Send(201140, "second", true, m_reply, m_nTimedOut); });
    // Once the server has reported the second request, the late copy sent next meets a request
    // that is outstanding, not an idle connection.
    ServerMessage second = m_session.NextMessage();
    ASSERT_TRUE(m_session.m_server.Command(late)) << "a second late copy, now older than the expected reply";
    ASSERT_TRUE(m_session.m_server.Command("reply " + std::to_string(second.messageId) + " " + Words(2) + " " +
                                           HexOrDash("fresh")));
    caller.join();
    ASSERT_TRUE(ok);
    // The late replies carry code 1 and the fresh one code 2, so the code shows which of them the
    // request took.
    EXPECT_EQ(2, m_reply.header.code);
    EXPECT_EQ("fresh", std::string(reinterpret_cast<const char*>(m_reply.data), static_cast<size_t>(m_reply.length)));
    // Late replies to a request that timed out raise no error, unlike the reply in
    // ReassemblyAndMatching that comes when no request was ever made.
    EXPECT_EQ(0u, m_session.m_recorder.CountOf(NEP_MSG_ERROR));
}

// Replies that do not fit the request that waits: what the request gets and how
// many error events the frames raise (once the expectation has ended, every
// reply frame is one). Each row's commands answer the request's message id
// plus the offset; the reply travels in three pieces.
TEST(NepReplyPath, RepliesThatDoNotFitTheWaitingRequest)
{
    struct Answer { int idOffset; std::string options; };
    struct Row
    {
        const char* name;
        std::vector<Answer> answers;
        bool answered;
        size_t errors;
    };
    // The error counts are in frames. A newer id makes its own three frames errors, and the three
    // of the right reply after them: 6. With piece 2 dropped, piece 1 is taken, piece 3 is the
    // first error, and the whole reply that follows adds three: 4. A doubled last piece completes
    // the reply with its first copy, and the second copy is the single error.
    const Row rows[] = {
        {"a newer id ends the expectation, so the right reply after it is nobody's",
         {{1, ""}, {0, ""}}, false, 3 + 3},
        {"a gap in the pieces ends the expectation, so a whole reply after it is nobody's",
         {{0, "drop=2"}, {0, ""}}, false, 1 + 3},
        {"a repeated middle piece is ignored", {{0, "dup=2"}}, true, 0},
        {"a repeated first piece is ignored", {{0, "dup=1"}}, true, 0},
        {"a repeated last piece comes when nothing is expected any more", {{0, "dup=3"}}, true, 1},
    };
    const std::string answer = Pattern(9000, 4);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh session, so its error count starts at zero and an ended
        // expectation cannot leak into the next row.
        CSession session;
        ASSERT_TRUE(session.Open());
        NepMessage reply = {};
        int timedOut = 7;
        BOOL ok = FALSE;
        // Atomic because this thread reads it while the caller may still be running; the plain
        // variables are read after the join.
        std::atomic<bool> returned(false);
        std::thread caller([&] {
            // The minute-long limit keeps the request waiting through the whole script, so that an
            // early return can be told from a time-out.
            ok = session.Send(200110, "ask", true, reply, timedOut, 60000);
            returned = true;
        });
        ServerMessage request = session.NextMessage();
        for (const Answer& part : row.answers)
        {
            std::string command = "reply " + std::to_string(request.messageId + part.idOffset) + " " +
                                  Words(200500) + " " + HexOrDash(answer);
            if (!part.options.empty())
                command += " " + part.options;
            EXPECT_TRUE(session.m_server.Command(command)) << "offset " << part.idOffset << " " << part.options;
        }
        // Deliveries keep the order of the stream: once this one is in, every
        // frame before it has been dealt with.
        ASSERT_TRUE(session.m_server.Command("notify " + Words(777) + " -"));
        ASSERT_TRUE(session.m_recorder.WaitForCode(777));
        // Safe to count even for the rows that expect zero, because the notification above arrived
        // after the frames in question.
        EXPECT_EQ(row.errors, session.m_recorder.CountOf(NEP_MSG_ERROR));
        if (row.answered)
        {
            caller.join();
            ASSERT_TRUE(ok);
            EXPECT_EQ(0, timedOut);
            EXPECT_EQ(200500, reply.header.code);
            EXPECT_EQ(answer, std::string(reinterpret_cast<const char*>(reply.data), static_cast<size_t>(reply.length)));
        }
        else
        {
            EXPECT_FALSE(returned) << "still waiting: no reply fitted";
            // The close is what wakes the waiting request; it then reports failure with the
            // time-out flag at 1, just as a real time-out does.
            session.m_connection.Close();
            caller.join();
            EXPECT_FALSE(ok);
            EXPECT_EQ(1, timedOut);
        }
        NepFreeMessageData(&reply);
    }
}

TEST_F(NepConnectionTest, CloseFromAnotherThreadEndsAWaitingRequest)
{
    ASSERT_TRUE(m_session.Open());
    BOOL ok = TRUE;
    DWORD returnedAfter = 0;
    std::thread caller([&] {
        DWORD start = GetTickCount();
        ok = m_session.Send(201130, "", true, m_reply, m_nTimedOut, 20000);
        // Unsigned subtraction gives the right span even if the tick counter wraps between the two
        // readings.
        returnedAfter = GetTickCount() - start;
    });
    // Waits until the server has the request, so the close hits a call that has already been
    // written and not one still on its way.
    m_session.NextMessage();
    m_session.m_connection.Close();
    caller.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(1, m_nTimedOut);
    EXPECT_LT(returnedAfter, 5000u) << "ended by the close, not by its 20-second time-out";
    EXPECT_EQ(0, m_session.m_connection.GetConnId());
    EXPECT_EQ(INVALID_SOCKET, m_session.m_connection.GetSocket());
}

TEST_F(NepConnectionTest, NothingIsSentWhileClosed)
{
    // Checked both before the first open and after a close, as the two states without a peer are
    // reached in different ways.
    EXPECT_FALSE(m_session.Send(201120, "x", false, m_reply, m_nTimedOut));
    EXPECT_EQ(7, m_nTimedOut) << "no peer: failed before any wait";
    ASSERT_TRUE(m_session.Open());
    m_session.m_connection.Close();
    EXPECT_FALSE(m_session.Send(201120, "x", false, m_reply, m_nTimedOut));
    EXPECT_FALSE(m_session.m_connection.IsConnected());
}

TEST_F(NepConnectionTest, CloseIsSafeUnopenedAndTwiceAndNeverQuitsTheCaller)
{
    CNepConnection connection(KEY, 128, NEP_XF_AES, 0, TRUE);
    connection.Close();
    connection.Close();
    EXPECT_EQ(0, connection.GetConnId());
    ASSERT_TRUE(m_session.Open());
    m_session.m_connection.Close();
    m_session.m_connection.Close();
    MSG message;
    // The filter looks for WM_QUIT alone. One left in this queue would end the message loop of the
    // thread that called Close.
    EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "no WM_QUIT in the caller's queue";
}

TEST_F(NepConnectionTest, EveryOpenGetsANewConnectionId)
{
    ASSERT_TRUE(m_session.Open());
    // Read before the close, which sets the id back to 0.
    LONG first = m_session.m_connection.GetConnId();
    m_session.m_connection.Close();
    EXPECT_EQ(0, m_session.m_connection.GetConnId());
    CSession other;
    ASSERT_TRUE(other.Open());
    // Reopens the first object while another connection is open: the new id must differ from the
    // object's own earlier id and from the one in use.
    ASSERT_TRUE(m_session.Open());
    EXPECT_NE(first, m_session.m_connection.GetConnId());
    EXPECT_NE(other.m_connection.GetConnId(), m_session.m_connection.GetConnId());
}

TEST_F(NepConnectionTest, NotificationsReachAThreadOrAWindow)
{
    for (bool toWindow : {false, true})
    {
        CSession session;
        ASSERT_TRUE(session.Open(toWindow));
        ASSERT_TRUE(session.m_server.Command("notify " + Words(211000) + " " + HexOrDash("seat 2")));
        ASSERT_TRUE(session.m_recorder.WaitForCount(1));
        // A copy taken once one delivery is in. The message id is expected to be 1 because this is
        // the server's first message in a new session.
        CDeliveryRecorder::Delivery delivery = session.m_recorder.Deliveries()[0];
        EXPECT_EQ(toWindow, delivery.toWindow);
        EXPECT_EQ(211000, delivery.code);
        EXPECT_EQ(11, delivery.words[0]);
        EXPECT_EQ(55, delivery.words[5]);
        EXPECT_EQ("seat 2", delivery.data);
        EXPECT_EQ(1, delivery.messageId);
        EXPECT_EQ(session.m_connection.GetConnId(), delivery.connectionId);
    }
}

TEST_F(NepConnectionTest, FramesArriveWholeWhateverTheReadsHold)
{
    ASSERT_TRUE(m_session.Open());
    std::string big = Pattern(300, 3);
    // This command gets a limit of 60 seconds of its own, as the dribble option is used to spread
    // the frame over many reads.
    ASSERT_TRUE(m_session.m_server.Command("notify " + Words(410001) + " " + HexOrDash(big) + " dribble", 60000));
    ASSERT_TRUE(m_session.m_server.Command("notify " + Words(410003) + " " + HexOrDash("ping") + " repeat=3"));
    // One long notification and three copies of the short one make four deliveries, expected in
    // the order they were sent.
    ASSERT_TRUE(m_session.m_recorder.WaitForCount(4));
    std::vector<CDeliveryRecorder::Delivery> deliveries = m_session.m_recorder.Deliveries();
    EXPECT_EQ(410001, deliveries[0].code);
    EXPECT_EQ(big, deliveries[0].data);
    for (int i = 1; i < 4; ++i)
    {
        EXPECT_EQ(410003, deliveries[static_cast<size_t>(i)].code);
        EXPECT_EQ("ping", deliveries[static_cast<size_t>(i)].data);
    }
    EXPECT_EQ(0u, m_session.m_recorder.CountOf(NEP_MSG_ERROR));
}

// What the receive path makes of scripted frames: deliveries and error events
// before a closing notification, or a broken stream that ends the connection.
TEST(NepReceivePath, ReassemblyAndMatching)
{
    // Deliveries count just the messages with code 5, so the closing notification does not add to
    // them. Broken marks rows where the client is expected to end the stream.
    struct Row
    {
        const char* name;
        std::vector<std::string> commands;
        size_t deliveries;
        size_t errors;
        bool broken;
    };
    const std::string big = HexOrDash(Pattern(9000, 9));
    const std::string note = "notify " + Words(5) + " " + HexOrDash("kept");
    // In a frame command the first number is the type, the third the message id and the fourth the
    // piece index; the fifth is 0 for a piece that has more to follow. A stray piece 2 leaves the
    // next message intact, but a message that interrupts an unfinished one is lost together with
    // it. The rawlen rows break the stream because without a usable length the start of the next
    // frame cannot be found.
    const Row rows[] = {
        {"a whole message", {note}, 1, 0, false},
        {"piece 2 before any piece 1 is ignored", {"frame 1 1 50 2 1 0 aa", note}, 1, 0, false},
        {"a new message loses the unfinished one with it", {"frame 1 1 50 1 0 0 aa", note}, 0, 0, false},
        {"pieces out of order drop the message", {"notify " + Words(5) + " " + big + " swap"}, 0, 0, false},
        {"a missing piece drops the message", {"notify " + Words(5) + " " + big + " drop=2"}, 0, 0, false},
        {"a bad CRC is an error and loses the message", {"notify " + Words(5) + " " + big + " badcrc=2"}, 0, 1, false},
        {"frame type 3", {"frame 3 1 9 1 1 0 aa"}, 0, 1, false},
        {"message id 0", {"frame 1 1 0 1 1 0 aa"}, 0, 1, false},
        {"piece index 0", {"frame 1 1 9 0 1 0 aa"}, 0, 1, false},
        {"piece length past its frame", {"frame 1 1 9 1 1 0 aabb npiece=3"}, 0, 1, false},
        {"a reply nobody awaits", {"frame 2 1 9 1 1 0 aa"}, 0, 1, false},
        {"a piece that does not decode is dropped quietly", {"frame 1 1 9 1 1 0 aabbccdd"}, 0, 0, false},
        {"a bare header unit is skipped", {"short 1 1 crc", note}, 1, 0, false},
        {"frame length 56", {"rawlen 56"}, 0, 1, true},
        {"frame length 4057, seen from its four bytes", {"rawlen 4057"}, 0, 1, true},
        {"a huge frame length", {"rawlen 2147483647"}, 0, 1, true},
        {"a negative frame length", {"rawlen -1"}, 0, 1, true},
        {"a good message, then a bad length", {note, "rawlen 0"}, 1, 1, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CSession session;
        ASSERT_TRUE(session.Open());
        for (const std::string& command : row.commands)
            ASSERT_TRUE(session.m_server.Command(command)) << command;
        if (row.broken)
        {
            // No closing notification can be used here, since the stream is over; the error event
            // and the server's own report of the end take its place.
            EXPECT_TRUE(session.m_recorder.WaitForCode(NEP_MSG_ERROR));
            EXPECT_FALSE(session.m_server.WaitFor("closed").empty()) << "the client ended the stream";
        }
        else
        {
            // Its arrival shows that the frames before it have been handled and that the
            // connection still works after them.
            ASSERT_TRUE(session.m_server.Command("notify " + Words(777) + " -"));
            ASSERT_TRUE(session.m_recorder.WaitForCode(777));
        }
        size_t messages = 0;
        for (const CDeliveryRecorder::Delivery& delivery : session.m_recorder.Deliveries())
            messages += delivery.code == 5;
        EXPECT_EQ(row.deliveries, messages);
        EXPECT_EQ(row.errors, session.m_recorder.CountOf(NEP_MSG_ERROR));
    }
}

TEST(NepReceivePath, DataBeforeTheCloseIsDeliveredFirst)
{
    CSession session;
    ASSERT_TRUE(session.Open());
    // 6000 bytes do not fit one frame, as a frame length of 4057 is already refused, so the
    // message has to be put together from several frames before the close is reported.
    ASSERT_TRUE(session.m_server.Command("notify " + Words(211080) + " " + HexOrDash(Pattern(6000, 1))));
    ASSERT_TRUE(session.m_server.Command("close"));
    ASSERT_TRUE(session.m_recorder.WaitForCode(NEP_MSG_CLOSED));
    std::vector<CDeliveryRecorder::Delivery> deliveries = session.m_recorder.Deliveries();
    ASSERT_EQ(2u, deliveries.size());
    EXPECT_EQ(211080, deliveries[0].code);
    EXPECT_EQ(NEP_MSG_CLOSED, deliveries[1].code);
    EXPECT_EQ(0, deliveries[1].messageId);
    EXPECT_EQ(session.m_connection.GetConnId(), deliveries[1].connectionId);
    EXPECT_TRUE(deliveries[1].data.empty());
}

TEST(NepReceivePath, AwaitModeDropsThePeersFirstData)
{
    CSession session;
    int port = session.m_server.Listen("await", KEY_HEX, "crc");
    ASSERT_NE(0, port);
    BOOL opened = FALSE;
    // Connecting runs on its own thread, because in this mode it waits for the peer's first data,
    // and that is sent below after the server reports the connection.
    std::thread opener([&] {
        opened = session.m_connection.ConnectTo("127.0.0.1", port, 5, nullptr, session.m_recorder.ThreadId(),
                                                NEP_MODE_AWAIT, nullptr, 0, 10000);
    });
    ASSERT_FALSE(session.m_server.WaitFor("connected").empty());
    // The bytes start with four zeros. Read as a frame length, they would break the stream as
    // "rawlen 0" does above, so the later delivery and the zero errors show that they were
    // dropped.
    ASSERT_TRUE(session.m_server.Command("raw 0000000068656c6c6f"));
    opener.join();
    ASSERT_TRUE(opened);
    ASSERT_TRUE(session.m_server.Command("notify " + Words(9) + " " + HexOrDash("after")));
    ASSERT_TRUE(session.m_recorder.WaitForCount(1));
    EXPECT_EQ("after", session.m_recorder.Deliveries()[0].data);
    EXPECT_EQ(0u, session.m_recorder.CountOf(NEP_MSG_ERROR));
}

// Globals, because the log observer is a plain function pointer and cannot carry state.
std::vector<std::string> g_logged;
HANDLE g_loggedEvent;
void RecordLog(const char* text)
{
    // The text is stored before the event is set, so whoever wakes on the event finds it there.
    g_logged.push_back(text);
    SetEvent(g_loggedEvent);
}

TEST(NepReceivePath, AFailedDeliveryIsFreedAndLogged)
{
    // Auto-reset and not signalled at the start.
    g_loggedEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    NepLogSetObserver(RecordLog);
    CGameServerControl server;
    int port = server.Listen("greet", KEY_HEX, "crc");
    ASSERT_NE(0, port);
    CNepConnection connection(KEY, 128, NEP_XF_AES, 0, TRUE);
    const DWORD NO_SUCH_THREAD = 0x7FFFFFF0;
    ASSERT_TRUE(connection.ConnectTo("127.0.0.1", port, 5, nullptr, NO_SUCH_THREAD, NEP_MODE_GREET, GREETING,
                                     GREETING_LENGTH, 5000));
    ASSERT_TRUE(server.Command("notify " + Words(42) + " " + HexOrDash("lost")));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_loggedEvent, 10000));
    // Close comes before the observer is removed and the event handle closed, so that the
    // connection's work is over before either goes away, and before the log is read.
    connection.Close();
    NepLogSetObserver(nullptr);
    CloseHandle(g_loggedEvent);
    ASSERT_FALSE(g_logged.empty());
    // A position of 0 means the text starts with these words; only the last logged line is
    // examined.
    EXPECT_EQ(0u, g_logged.back().find("delivery of code 42 failed")) << g_logged.back();
}

// Writes half of the first frame it is given, then fails.
class CBreakingConnection : public CNepConnection
{
public:
    // Overrides the write step alone. With the break flag off it passes everything through, which
    // lets the greeting reach the server before a test switches the failure on.
    CBreakingConnection() : CNepConnection(KEY, 128, NEP_XF_AES, 0, TRUE) {}
    bool m_bBreak = false;

    int Send(SOCKET socket, const char* bytes, int length, LPCSTR host, int port) override
    {
        if (!m_bBreak)
            return CNepConnection::Send(socket, bytes, length, host, port);
        if (m_bHalfSent)
        {
            WSASetLastError(WSAECONNRESET);
            return SOCKET_ERROR;
        }
        m_bHalfSent = true;
        // Reports the short count truthfully, so the sender sees a partial write and has to call
        // again for the rest; that second call meets the connection reset above.
        return CNepConnection::Send(socket, bytes, length / 2, host, port);
    }

private:
    bool m_bHalfSent = false;
};

TEST(NepSendPath, AFrameWrittenInPartEndsTheConnection)
{
    CGameServerControl server;
    CDeliveryRecorder recorder;
    int port = server.Listen("greet", KEY_HEX, "crc");
    ASSERT_NE(0, port);
    CBreakingConnection connection;
    ASSERT_TRUE(connection.ConnectTo("127.0.0.1", port, 5, nullptr, recorder.ThreadId(), NEP_MODE_GREET, GREETING,
                                     GREETING_LENGTH, 5000));
    // Set after the connection is made; earlier, the greeting would be the write that is cut in
    // half.
    connection.m_bBreak = true;
    // Left at zero, so no reply is expected and the failure must come from the write, not from a
    // wait that ran out.
    NepMessageInfo info = {};
    NepMessage request = {};
    request.header.code = 201210;
    NepMessage reply = {};
    int timedOut = 0;
    EXPECT_FALSE(connection.Transact(info, request, reply, timedOut, 1000, 0, 0, 1, nullptr, 0));
    EXPECT_TRUE(recorder.WaitForCode(NEP_MSG_ERROR));
    EXPECT_FALSE(server.WaitFor("closed").empty()) << "the half frame is followed by nothing";
    // Writes would work again from here, yet the next request must still fail: half a frame is
    // already on the wire, and anything after it would be read as its second half.
    connection.m_bBreak = false;
    EXPECT_FALSE(connection.Transact(info, request, reply, timedOut, 1000, 0, 0, 1, nullptr, 0));
    connection.Close();
}

TEST(NepConnect, RefusedAndUnresolvableHostsFailAtOnce)
{
    int closedPort = ClosedPort();

    struct Case { const char* host; int port; };
    // One case fails at connecting, the other at the name lookup: the top-level name "invalid" is
    // reserved and does not resolve.
    const Case cases[] = {{"127.0.0.1", closedPort}, {"no-such-host.invalid", 21325}};
    for (const Case& test : cases)
    {
        CNepConnection connection(KEY, 128, NEP_XF_AES, 0, TRUE);
        DWORD start = GetTickCount();
        EXPECT_FALSE(connection.ConnectTo(test.host, test.port, 20, nullptr, GetCurrentThreadId(), NEP_MODE_GREET,
                                          GREETING, GREETING_LENGTH, 5000))
            << test.host;
        EXPECT_LT(GetTickCount() - start, 10000u) << test.host << ": failed without waiting out 20 seconds";
        EXPECT_EQ(0, connection.GetConnId());
    }
}

// The receive path called directly: a message that never ends is capped.
TEST(NepReceivePath, AMessageThatNeverEndsIsCapped)
{
    CNepConnection connection(KEY, 128, NEP_XF_AES, 0, TRUE);
    // No socket or server is involved; the frames go straight to the handler with a peer that was
    // never connected.
    NepPeer peer;
    std::vector<BYTE> piece(4000, 0x5A);
    CNepCrc32 crc;
    bool refused = false;
    int frames = 0;
    // 3000 pieces of 4000 bytes make 12,000,000 bytes, so the cap has to act before that. The
    // bound also ends the loop if no frame is refused.
    for (int index = 1; index <= 3000 && !refused; ++index)
    {
        // Sequence and piece index rise together, as pieces out of order would drop the message
        // for another reason. The remaining fields stay zero, so no piece is marked as the last.
        NepFrameHeader header = {};
        header.type = NEP_FRAME_MESSAGE;
        header.sequence = index;
        header.messageId = 1;
        header.pieceIndex = index;
        CNepByteBuffer frame;
        ASSERT_TRUE(NepBuildFrame(frame, header, piece.data(), 4000, FALSE, crc));
        refused = !connection.OnFrame(frame.At(0), frame.Size() - 4, &peer);
        ++frames;
    }
    EXPECT_TRUE(refused);
    // A lower bound, so that a refusal far too early fails as well. The count includes the refused
    // frame, and the 2 leaves room for rounding.
    EXPECT_GT(frames, NEP_MAX_REASSEMBLY / 4004 - 2);
    EXPECT_EQ(0, peer.messageBuffer.Size()) << "the partial message is dropped";
    EXPECT_EQ(0, peer.currentMessageId);
}
}
