#include "HookApi_Jmp.h"

#include <cstring>

CHookApi_Jmp::CHookApi_Jmp() : m_pTarget(nullptr)
{
    std::memset(m_saved, 0, sizeof(m_saved));
}

// Never armed, so there are no bytes to put back.
CHookApi_Jmp::~CHookApi_Jmp() = default;
