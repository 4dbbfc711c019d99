/*
 * Gives the skin manager's defaulted destructor its one definition.
 */
#include "TileSkinManager.h"

CTileSkinManager::~CTileSkinManager() = default;
