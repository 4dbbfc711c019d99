#pragma once
#include <WinTypes.h>

// The calling thread's window of a class, or NULL. Only this thread's windows
// are walked: other test programs run at the same time with windows of the
// same classes, and windows they make and destroy meanwhile cannot cut the
// walk short.
inline HWND OwnWindowOfClass(const char* className)
{
    struct Search
    {
        const char* name;
        HWND found;

        static BOOL CALLBACK Visit(HWND window, LPARAM lParam)
        {
            Search* search = reinterpret_cast<Search*>(lParam);
            char name[64] = "";
            GetClassNameA(window, name, sizeof(name));
            if (lstrcmpiA(name, search->name) != 0)
                return TRUE;
            search->found = window;
            return FALSE;
        }
    };
    Search search = {className, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), Search::Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
