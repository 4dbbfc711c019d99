// Round trips and notification throughput of CNepConnection over loopback,
// beside a plain blocking socket client talking to the same in-process peer:
// the two take turns, one round trip each, so that the machine's load meets
// both alike.
#include "NepByteBuffer.h"
#include "NepConnection.h"
#include "NepCrc32.h"
#include "NepFrame.h"
#include "NepLayerFlags.h"
#include "NepMessage.h"
#include "NepPieces.h"
#include "NepTransform.h"

#include <BenchTiming.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// Both ends rely on this key: BuildFrames enciphers with it and main hands it to the connection.
// Key, key length and NEP_XF_AES have to agree in both places, or the connection cannot decode
// what the peer sends.
const BYTE KEY[16] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};
// Twelve characters and the terminating zero make the 13 bytes that both clients pass as the
// greeting's length.
const BYTE GREETING[] = "Mzkkd! Eqla.";
const int ROUND_TRIPS = 2000;
// Shared by the peer, which sends this many, and the window, which signals at exactly this count.
// With 1000 bytes each that is 20 MB of payload.
const int NOTIFICATIONS = 20000;
const int NOTIFICATION_SIZE = 1000;
typedef std::chrono::steady_clock Clock;

double MicrosecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// recv may hand over less than asked for, so it is repeated until length is used up. A closed
// connection (0) and an error (negative) both end in false, and the bytes read until then stay in
// the buffer.
bool ReadExactly(SOCKET socket, BYTE* bytes, int length)
{
    while (length > 0)
    {
        int got = recv(socket, reinterpret_cast<char*>(bytes), length, 0);
        if (got <= 0)
            return false;
        bytes += got;
        length -= got;
    }
    return true;
}

bool WriteAll(SOCKET socket, const BYTE* bytes, int length)
{
    while (length > 0)
    {
        int sent = send(socket, reinterpret_cast<const char*>(bytes), length, 0);
        if (sent <= 0)
            return false;
        bytes += sent;
        length -= sent;
    }
    return true;
}

// The frames of one message, as the server sends them.
void BuildFrames(CNepByteBuffer& frames, int type, int32_t messageId, int32_t code, int dataLength, int& sequence)
{
    std::vector<BYTE> data(static_cast<size_t>(dataLength), 0x42);
    CNepByteBuffer buffer, pieces;
    // The order is that of the sending direction: lay out, encipher the whole message, then split
    // the cipher text. The pieces are therefore not enciphered one by one, and a receiver has to
    // join them before it deciphers.
    NepLayOutPlainMessage(NepMessageHeader{0, code, 0, 0, 0, 0}, data.data(), dataLength, buffer);
    CNepTransform transform(KEY, 128, NEP_XF_AES, 0);
    transform.Apply(buffer, NEP_XF_ENCODE);
    NepSplitPieces(buffer, pieces);
    CNepCrc32 crc;
    NepFrameHeader header = {};
    header.type = type;
    header.messageId = messageId;
    // The pieces lie one behind the other, each a four-byte length and then its bytes, so a step
    // is 4 + n. With 24 bytes in all and n = 20 at the start, 0 + 4 + 20 equals the size and the
    // first piece is also marked as the last.
    for (int at = 0; at < pieces.Size();)
    {
        int32_t n = NepReadInt32(pieces.At(at));
        // The sequence belongs to the caller and runs on over all messages of a connection, while
        // the piece index starts again at 1 for each message, the zeroed header being incremented
        // before its first use.
        header.sequence = ++sequence;
        header.pieceIndex += 1;
        header.lastPiece = at + 4 + n == pieces.Size();
        NepBuildFrame(frames, header, pieces.At(at + 4), n, TRUE, crc);
        at += 4 + n;
    }
}

// A peer that serves each client on a thread of its own: takes the greeting,
// answers every request that expects a reply with a short reply, and sends
// the notifications for one that does not.
class CEchoPeer
{
public:
    // The port is left at zero, so the system picks a free one and getsockname reads it back.
    // Listening and the port are settled before the thread starts, so a client may connect as soon
    // as the constructor returns.
    CEchoPeer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_listener, 8);
        int size = sizeof(address);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_nPort = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    // Closing the listener makes the blocked accept fail, which ends Run. That thread has to be
    // joined first, because until then it may still add to m_clients. A client's thread ends when
    // a read or write on its socket fails or a length is refused.
    ~CEchoPeer()
    {
        closesocket(m_listener);
        m_thread.join();
        for (std::thread& client : m_clients)
            client.join();
    }
    int Port() const { return m_nPort; }

private:
    void Run()
    {
        for (;;)
        {
            SOCKET client = accept(m_listener, nullptr, nullptr);
            if (client == INVALID_SOCKET)
                return;
            // Without this, small replies could be held back until earlier data is acknowledged,
            // and the round trips would measure that delay.
            int noDelay = 1;
            setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&noDelay), sizeof(noDelay));
            // The socket is captured by value and belongs to its thread from here on, which closes
            // it however Serve ends.
            m_clients.emplace_back([this, client] {
                Serve(client);
                closesocket(client);
            });
        }
    }

    void Serve(SOCKET client)
    {
        // The greeting is a length and that many bytes, with room for 64; a larger length would
        // overrun the array and ends the service.
        BYTE greeting[4 + 64];
        if (!ReadExactly(client, greeting, 4) || NepReadInt32(greeting) > 64 ||
            !ReadExactly(client, greeting + 4, NepReadInt32(greeting)))
            return;
        int sequence = 0;
        std::vector<BYTE> frame(4 + NEP_MAX_FRAME_LENGTH);
        while (ReadExactly(client, frame.data(), 4))
        {
            // The length is checked before the body is read, since it decides how much is written
            // into the fixed buffer.
            int32_t length = NepReadInt32(frame.data());
            if (!NepIsValidFrameLength(length) || !ReadExactly(client, frame.data() + 4, length))
                return;
            // Offsets count from behind the four-byte length: the message id at 24, the reply flag
            // at 40. The request is neither deciphered nor joined from pieces, and every frame
            // gets an answer, so a request has to fit into one frame.
            int32_t messageId = NepReadInt32(frame.data() + 4 + 24);
            bool sendNotifications = NepReadInt32(frame.data() + 4 + 40) == 0;
            CNepByteBuffer out;
            // Reserves 20000 * 1160 = 23,200,000 bytes at once, so that the buffer need not grow
            // repeatedly. All notifications are built before the first byte is written, so their
            // building is part of the time main measures.
            if (sendNotifications)
                out.Reserve(NOTIFICATIONS * (NOTIFICATION_SIZE + 160));
            if (sendNotifications)
                for (int i = 0; i < NOTIFICATIONS; ++i)
                    BuildFrames(out, NEP_FRAME_MESSAGE, i + 1, 7, NOTIFICATION_SIZE, sequence);
            else
                BuildFrames(out, NEP_FRAME_REPLY, messageId, 200500, 16, sequence);
            if (!WriteAll(client, out.At(0), out.Size()))
                return;
        }
    }

    SOCKET m_listener;
    int m_nPort = 0;
    std::thread m_thread;
    std::vector<std::thread> m_clients;     // touched by the accepting thread only
};

// Receives the notifications on a window of its own thread.
class CCountingWindow
{
public:
    // The window has to be created on the thread that runs its message loop, so the constructor
    // waits until that thread has published the handle. The event is manual-reset and exists
    // before the thread that may signal it.
    CCountingWindow()
    {
        m_hDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([this] { Run(); });
        while (!m_hWnd)
            Sleep(1);
    }
    // The close is posted, so that the window is destroyed on its own thread. Proc then posts the
    // quit message, which ends the loop and lets join return; only then is the event's handle
    // closed.
    ~CCountingWindow()
    {
        PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
        m_thread.join();
        CloseHandle(m_hDone);
    }
    HWND Window() const { return m_hWnd; }
    bool WaitAll(DWORD timeoutMs) { return WaitForSingleObject(m_hDone, timeoutMs) == WAIT_OBJECT_0; }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Still null for the messages that arrive during CreateWindowExA; those go on to
        // DefWindowProcA without touching it.
        auto* self = reinterpret_cast<CCountingWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (message == WM_SERVER_MESSAGE)
        {
            NepMessage* delivered = reinterpret_cast<NepMessage*>(lParam);
            // Only messages with code 7 are counted, as the increment is skipped for others.
            // Comparing for equality signals once, at the 20000th.
            if (delivered->header.code == 7 && ++self->m_nCount == NOTIFICATIONS)
                SetEvent(self->m_hDone);
            // The receiver owns both objects: the message with its data in lParam and the info in
            // wParam. They are released whether or not the message was counted.
            NepFreeMessageData(delivered);
            delete delivered;
            delete reinterpret_cast<NepMessageInfo*>(wParam);
            return 0;
        }
        if (message == WM_CLOSE)
        {
            DestroyWindow(window);
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    void Run()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "Counting Window";
        RegisterClassA(&windowClass);
        HWND window = CreateWindowExA(0, "Counting Window", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        // Has to come before m_hWnd is set: once the handle is published, messages may be sent to
        // the window, and Proc counts through this pointer.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_hWnd = window;
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0)
            DispatchMessageA(&message);
    }

    std::thread m_thread;
    volatile HWND m_hWnd = nullptr;
    HANDLE m_hDone;
    int m_nCount = 0;
};

void Report(const char* name, const std::vector<double>& samples)
{
    std::printf("%-28s median %7.1f us   p99 %7.1f us\n", name, MedianOf(samples), PercentileOf(samples, 0.99));
}

// A plain blocking client: frames built as the connection builds them,
// written, and the reply read back on the same thread.
class CPlainClient
{
public:
    // The reply buffer is allocated here once, for the largest frame, so no round trip pays for
    // it. The greeting goes out as the peer reads it: the length 13, then the bytes.
    explicit CPlainClient(int port) : m_reply(4 + NEP_MAX_FRAME_LENGTH)
    {
        m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        int noDelay = 1;
        setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&noDelay), sizeof(noDelay));
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<u_short>(port));
        connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        BYTE greeting[4 + 13];
        NepWriteInt32(greeting, 13);
        std::memcpy(greeting + 4, GREETING, 13);
        WriteAll(m_socket, greeting, sizeof(greeting));
    }
    ~CPlainClient() { closesocket(m_socket); }

    // Microseconds of one request and its reply; negative when it failed.
    double RoundTrip()
    {
        // The clock starts before the request is built, so enciphering and the checksum count, as
        // they do inside Transact. The reply is only read, not deciphered.
        Clock::time_point start = Clock::now();
        CNepByteBuffer request;
        BuildFrames(request, NEP_FRAME_MESSAGE, ++m_nMessageId, 201130, 16, m_nSequence);
        // BuildFrames leaves this field zero, which the peer would take as the call for all
        // notifications.
        NepWriteInt32(request.At(4 + 40), 1);   // reply expected (the frame's CRC is not checked by the peer)
        bool ok = WriteAll(m_socket, request.At(0), request.Size()) && ReadExactly(m_socket, m_reply.data(), 4) &&
                  NepIsValidFrameLength(NepReadInt32(m_reply.data())) &&
                  ReadExactly(m_socket, m_reply.data() + 4, NepReadInt32(m_reply.data()));
        return ok ? MicrosecondsSince(start) : -1;
    }

private:
    SOCKET m_socket;
    int m_nSequence = 0;
    int32_t m_nMessageId = 0;
    std::vector<BYTE> m_reply;
};

// Microseconds of one Transact that waits for its reply; negative when it failed.
double TransactRoundTrip(CNepConnection& connection)
{
    NepMessageInfo info = {};
    info.replyExpected = 1;
    BYTE payload[16] = {};
    NepMessage request = {NepMessageHeader{0, 201130, 0, 0, 0, 0}, 16, payload};
    NepMessage reply = {};
    int timedOut = 0;
    Clock::time_point start = Clock::now();
    BOOL ok = connection.Transact(info, request, reply, timedOut, 5000, 0, 0, 1, nullptr, 0);
    // Taken before the reply is freed, so that the release stays out of the figure.
    double microseconds = MicrosecondsSince(start);
    NepFreeMessageData(&reply);
    return ok ? microseconds : -1;
}
}

int main()
{
    // Winsock has to be started before CEchoPeer opens its listener.
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    NepRegisterWindowClass();
    CEchoPeer peer;
    CCountingWindow window;

    CNepConnection connection(KEY, 128, NEP_XF_AES, 0, TRUE);
    std::vector<double> opens;
    for (int i = 0; i < 10; ++i)
    {
        Clock::time_point start = Clock::now();
        connection.ConnectTo("127.0.0.1", peer.Port(), 5, window.Window(), 0, NEP_MODE_GREET, GREETING, 13, 1000);
        opens.push_back(MicrosecondsSince(start));
        // Nine connections are closed again; the tenth stays open for the round trips and the
        // notifications.
        if (i < 9)
            connection.Close();
    }
    CPlainClient plainClient(peer.Port());
    // Turns alternate who goes first, so that neither always follows the other.
    std::vector<double> plain, transactions;
    int failures = 0;
    for (int i = 0; i < ROUND_TRIPS; ++i)
    {
        double first = i % 2 ? TransactRoundTrip(connection) : plainClient.RoundTrip();
        double second = i % 2 ? plainClient.RoundTrip() : TransactRoundTrip(connection);
        // Puts the times back under their names. In turn 3 the connection went first, so the plain
        // client's time is in second; in turn 4 it is in first.
        double plainTime = i % 2 ? second : first;
        double transactTime = i % 2 ? first : second;
        // A turn counts only when both succeeded, so the two lists stay equally long and cover the
        // same turns.
        if (plainTime < 0 || transactTime < 0)
        {
            ++failures;
            continue;
        }
        plain.push_back(plainTime);
        transactions.push_back(transactTime);
    }
    Report("round trip, plain socket", plain);
    Report("round trip, connection", transactions);
    std::printf("%-28s median %7.1f ms   (target < 50)\n", "open", MedianOf(opens) / 1000);
    double medianRatio = MedianOf(transactions) / MedianOf(plain);
    double tailRatio = PercentileOf(transactions, 0.99) / PercentileOf(plain, 0.99);
    std::printf("%-28s %.2f of the plain socket's (target <= 1.3) %s\n", "round trip, median ratio", medianRatio,
                BenchVerdict(medianRatio, 1.3));
    std::printf("%-28s %.2f of the plain socket's (target <= 1.5) %s%s\n", "round trip, p99 ratio", tailRatio,
                BenchVerdict(tailRatio, 1.5), failures ? "   (some round trips failed)" : "");

    NepMessageInfo info = {};
    BYTE payload[16] = {};
    NepMessage request = {NepMessageHeader{0, 201130, 0, 0, 0, 0}, 16, payload};
    // Zero makes the peer answer with the notifications, which reach the window rather than this
    // call.
    info.replyExpected = 0;
    int timedOut = 0;
    NepMessage none = {};
    Clock::time_point start = Clock::now();
    connection.Transact(info, request, none, timedOut, 0, 0, 0, 1, nullptr, 0);
    bool all = window.WaitAll(120000);
    // The rates assume the full count: 2 seconds would give 10 MB/s and 10000 messages/s. When the
    // two-minute wait ran out first, the note at the end of the line says so.
    double seconds = MicrosecondsSince(start) / 1e6;
    std::printf("%-28s %7.1f MB/s   %8.0f messages/s%s\n", "notifications to a window",
                NOTIFICATIONS * double(NOTIFICATION_SIZE) / seconds / 1e6, NOTIFICATIONS / seconds,
                all ? "" : "   (not all arrived)");
    connection.Close();
    NepUnregisterWindowClass();
    WSACleanup();
    return 0;
}
