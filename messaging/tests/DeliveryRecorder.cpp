/*
 * Turns messages posted to a thread or to its hidden window into copied records that another
 * thread can wait for. The constructor starts the thread and blocks up to ten seconds for its
 * window and message queue. From then on the loop in ThreadProc passes each WM_SERVER_MESSAGE to
 * Record, directly or through WindowProc. Record appends to m_deliveries under m_lock and then
 * signals m_hChanged; the waiting functions test the list under the same lock before they sleep.
 */
#include "DeliveryRecorder.h"

#include "NepConnection.h"
#include "NepMessage.h"

namespace
{
const char RECORDER_CLASS[] = "Delivery Recorder Window";
}

CDeliveryRecorder::CDeliveryRecorder()
{
    m_hReady = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Auto-reset: a signal given while nobody waits stays set until one wait takes it, which
    // WaitUntil depends on.
    m_hChanged = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_hThread = CreateThread(nullptr, 0, ThreadProc, this, 0, &m_dwThreadId);
    WaitForSingleObject(m_hReady, 10000);
}

CDeliveryRecorder::~CDeliveryRecorder()
{
    // WM_QUIT makes GetMessageA return 0, which ends the loop. The handles are closed after the
    // wait because Record signals m_hChanged from that thread.
    PostThreadMessageA(m_dwThreadId, WM_QUIT, 0, 0);
    WaitForSingleObject(m_hThread, 10000);
    CloseHandle(m_hThread);
    CloseHandle(m_hReady);
    CloseHandle(m_hChanged);
}

DWORD WINAPI CDeliveryRecorder::ThreadProc(void* self)
{
    CDeliveryRecorder* recorder = static_cast<CDeliveryRecorder*>(self);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = RECORDER_CLASS;
    RegisterClassA(&windowClass);
    recorder->m_hWnd = CreateWindowExA(0, RECORDER_CLASS, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                       GetModuleHandleA(nullptr), nullptr);
    // Must come before the ready event, since WindowProc finds the recorder through this slot.
    SetWindowLongPtrA(recorder->m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(recorder));
    MSG message;
    // Without a queue, PostThreadMessageA to this thread would fail, so the peek has to precede
    // SetEvent.
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);    // the thread's queue exists from here
    SetEvent(recorder->m_hReady);
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
    {
        // A message posted to the thread has no window, and DispatchMessageA would drop it, so it
        // is recorded here.
        if (message.message == WM_SERVER_MESSAGE && !message.hwnd)
            recorder->Record(message.wParam, message.lParam, false);
        else
            DispatchMessageA(&message);
    }
    // Windows lets only the creating thread destroy a window, so this cannot move to the
    // destructor.
    DestroyWindow(recorder->m_hWnd);
    return 0;
}

LRESULT CALLBACK CDeliveryRecorder::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SERVER_MESSAGE)
    {
        auto* recorder = reinterpret_cast<CDeliveryRecorder*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        recorder->Record(wParam, lParam, true);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Takes ownership of both records: everything needed is copied out first, then the message's data,
// the message and the info are released. A sender must not touch them after posting.
void CDeliveryRecorder::Record(WPARAM wParam, LPARAM lParam, bool toWindow)
{
    NepMessageInfo* info = reinterpret_cast<NepMessageInfo*>(wParam);
    NepMessage* message = reinterpret_cast<NepMessage*>(lParam);
    Delivery delivery = {};
    delivery.code = message->header.code;
    delivery.messageId = info->messageId;
    delivery.replyExpected = info->replyExpected;
    delivery.connectionId = info->connectionId;
    // The code sits at index 1 as well as in its own field, so the six words keep the header's
    // order.
    const int32_t words[6] = {message->header.word0, message->header.code,  message->header.word2,
                              message->header.word3, message->header.word4, message->header.word5};
    for (int i = 0; i < 6; ++i)
        delivery.words[i] = words[i];
    if (message->length > 0)
        delivery.data.assign(reinterpret_cast<const char*>(message->data), static_cast<size_t>(message->length));
    delivery.toWindow = toWindow;
    NepFreeMessageData(message);
    delete message;
    delete info;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_deliveries.push_back(delivery);
    }
    SetEvent(m_hChanged);
}

// Runs done under m_lock, so a predicate reads m_deliveries directly and must not call CountOf or
// Deliveries, which lock the same non-recursive mutex. A delivery that lands between the check and
// the wait leaves the event set, so the wait returns at once and the list is checked again.
template <typename Done>
bool CDeliveryRecorder::WaitUntil(Done done, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (done())
                return true;
        }
        // Unsigned subtraction stays right when the tick count wraps to zero.
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return false;
        WaitForSingleObject(m_hChanged, timeoutMs - elapsed);
    }
}

bool CDeliveryRecorder::WaitForCount(size_t count, DWORD timeoutMs)
{
    return WaitUntil([&] { return m_deliveries.size() >= count; }, timeoutMs);
}

bool CDeliveryRecorder::WaitForCode(int32_t code, DWORD timeoutMs)
{
    return WaitUntil(
        [&] {
            for (const Delivery& delivery : m_deliveries)
                if (delivery.code == code)
                    return true;
            return false;
        },
        timeoutMs);
}

std::vector<CDeliveryRecorder::Delivery> CDeliveryRecorder::Deliveries()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_deliveries;
}

size_t CDeliveryRecorder::CountOf(int32_t code)
{
    std::lock_guard<std::mutex> guard(m_lock);
    size_t count = 0;
    for (const Delivery& delivery : m_deliveries)
        count += delivery.code == code;
    return count;
}
