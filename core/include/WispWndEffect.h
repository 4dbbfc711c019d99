#pragma once
#include "WispUI.h"

namespace wisp_ui
{
// Layering, fading, moving and decorating of one window.
class IWispWndEffect : public IWispBase
{
};
}
