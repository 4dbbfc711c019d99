/*
 * Binds the pane to the empty form template and adds no behaviour.
 */
#include "ChatView2.h"

#include "GameResource.h"

IMPLEMENT_DYNCREATE(CChatView2, CGameFormView)

CChatView2::CChatView2() : CGameFormView(IDD_EMPTY_FORM)
{
}
