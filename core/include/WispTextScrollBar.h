#pragma once
#include "WispUI.h"

namespace wisp_ui
{
// A box of texts and images that scrolls them.
class IWispTextScrollBar : public IWispBase, public IWispBaseCtrl
{
};
}
