#pragma once
#include <WinTypes.h>

// A patch that would put a relative jump (E9 and a 32-bit displacement) over
// the first five bytes of a system function. The library keeps two for the
// process and arms neither: the program's paints reach the library through
// its rewritten imports instead (CWispPaintHooks). Making and dropping one
// writes no code anywhere.
class CHookApi_Jmp
{
public:
    enum
    {
        JUMP_SIZE = 5,
    };

    CHookApi_Jmp();
    ~CHookApi_Jmp();
    CHookApi_Jmp(const CHookApi_Jmp&) = delete;
    CHookApi_Jmp& operator=(const CHookApi_Jmp&) = delete;

    // The function whose first bytes the jump covers; NULL while unarmed.
    const void* GetTarget() const { return m_pTarget; }
    BOOL IsArmed() const { return m_pTarget != nullptr; }
    // What the covered bytes held before the jump (all 0 while unarmed).
    const BYTE* GetSavedBytes() const { return m_saved; }

private:
    void* m_pTarget;
    BYTE m_saved[JUMP_SIZE];
};
