#pragma once
#include "SkinManager.h"

// CTileSkinManager: the framework's skin manager under the game's own class;
// it behaves exactly as its base.
class CTileSkinManager : public CSkinManager
{
public:
    explicit CTileSkinManager(const CAppPaths& paths) : CSkinManager(paths) {}
    ~CTileSkinManager() override;
};
