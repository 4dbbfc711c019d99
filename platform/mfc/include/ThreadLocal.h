#pragma once
#include <windows.h>

// CThreadLocal<TYPE>: one TYPE per thread, made on the thread's first use and
// deleted when that thread ends, as MFC's template of the same name.
//
// The layer keeps its per-thread state here rather than in C++ thread_local
// objects: 32-bit MinGW hands a thread_local's destructor to the run-time as a
// plain function although it expects its object in a register, so at thread
// end it runs on whatever that register holds and corrupts the heap. A fiber
// local storage slot's callback has a proper signature.
template <class TYPE>
class CThreadLocal
{
public:
    CThreadLocal() : m_slot(::FlsAlloc(&CThreadLocal::DeleteData)) {}
    CThreadLocal(const CThreadLocal&) = delete;
    CThreadLocal& operator=(const CThreadLocal&) = delete;
    // The slot stays to the process's end: a thread may still end after this object.
    ~CThreadLocal() = default;

    TYPE* GetData()
    {
        TYPE* data = static_cast<TYPE*>(::FlsGetValue(m_slot));
        if (!data)
        {
            data = new TYPE;
            ::FlsSetValue(m_slot, data);
        }
        return data;
    }
    TYPE* operator->() { return GetData(); }
    operator TYPE*() { return GetData(); }

private:
    static void WINAPI DeleteData(void* data) { delete static_cast<TYPE*>(data); }

    DWORD m_slot;
};
