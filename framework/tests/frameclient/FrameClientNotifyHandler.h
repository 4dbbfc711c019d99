#pragma once
#include "GameNotifyHandler.h"

// The framework's dispatcher, journalling each notification it is handed.
class CFrameClientNotifyHandler : public CGameNotifyHandler
{
public:
    void Dispatch(int code, const void* data, int length) override;
};
