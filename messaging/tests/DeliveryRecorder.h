#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// A receiver of WM_SERVER_MESSAGE on a thread of its own, with a hidden
// window too: records what each delivery held, frees the records, and lets
// the test wait for a number of deliveries.
class CDeliveryRecorder
{
public:
    struct Delivery
    {
        int32_t code;
        int32_t messageId;
        int32_t replyExpected;
        int32_t connectionId;
        int32_t words[6];
        std::string data;
        bool toWindow;
    };

    CDeliveryRecorder();
    ~CDeliveryRecorder();
    CDeliveryRecorder(const CDeliveryRecorder&) = delete;
    CDeliveryRecorder& operator=(const CDeliveryRecorder&) = delete;

    DWORD ThreadId() const { return m_dwThreadId; }
    HWND Window() const { return m_hWnd; }
    // Waits until at least count deliveries arrived; false on time-out.
    bool WaitForCount(size_t count, DWORD timeoutMs = 10000);
    // Waits until a delivery with this code arrived; false on time-out.
    bool WaitForCode(int32_t code, DWORD timeoutMs = 10000);
    std::vector<Delivery> Deliveries();
    size_t CountOf(int32_t code);

private:
    static DWORD WINAPI ThreadProc(void* self);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Record(WPARAM wParam, LPARAM lParam, bool toWindow);
    template <typename Done> bool WaitUntil(Done done, DWORD timeoutMs);

    HANDLE m_hThread = nullptr;
    DWORD m_dwThreadId = 0;
    HWND m_hWnd = nullptr;
    HANDLE m_hReady = nullptr;
    HANDLE m_hChanged = nullptr;
    std::mutex m_lock;
    std::vector<Delivery> m_deliveries;
};
