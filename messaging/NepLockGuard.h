#pragma once
#include <windows.h>

// Holds a critical section for the guard's scope, also when an exception passes.
class CNepLockGuard
{
public:
    explicit CNepLockGuard(CRITICAL_SECTION& lock) : m_lock(lock) { EnterCriticalSection(&m_lock); }
    ~CNepLockGuard() { LeaveCriticalSection(&m_lock); }
    CNepLockGuard(const CNepLockGuard&) = delete;
    CNepLockGuard& operator=(const CNepLockGuard&) = delete;

private:
    CRITICAL_SECTION& m_lock;
};
