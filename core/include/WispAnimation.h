#pragma once
#include "WispUI.h"

namespace wisp_ui
{
// A movable picture in a host window.
class IWispAnimation : public IWispBase, public IWispBaseContainer, public IWispBaseCtrl
{
};
}
