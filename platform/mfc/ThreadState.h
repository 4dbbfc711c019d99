#pragma once
#include <windows.h>

// One kind of per-thread state of the layer, made on a thread's first use
// and deleted when that thread ends. Not a thread_local object: MinGW frees a
// thread_local's storage before it runs the object's destructor, so a
// thread_local with a destructor (a map) corrupts the heap when its thread
// ends. A fiber-local slot hands its value to a clean-up callback instead.
template <class T>
class CThreadState
{
public:
    CThreadState() : m_index(::FlsAlloc(&Delete)) {}
    CThreadState(const CThreadState&) = delete;
    CThreadState& operator=(const CThreadState&) = delete;

    T& Get()
    {
        T* state = static_cast<T*>(::FlsGetValue(m_index));
        if (!state)
        {
            state = new T();
            ::FlsSetValue(m_index, state);
        }
        return *state;
    }

private:
    static void WINAPI Delete(void* state) { delete static_cast<T*>(state); }

    DWORD m_index;
};
