#pragma once
#include "MessageMap.h"
#include "Object.h"

// CCmdTarget: an object with a message map, to which commands and
// notifications are routed.
class CCmdTarget : public CObject
{
    DECLARE_DYNAMIC(CCmdTarget)

public:
    // nCode's high word names the message (0: WM_COMMAND), its low word the
    // control or notification code; pExtra is an AFX_NOTIFY for notifications.
    // TRUE when a handler took it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    static const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // Calls a command or notification handler by its signature: TRUE when taken.
    BOOL DispatchCommand(const AFX_MSGMAP_ENTRY* entry, UINT nID, void* pExtra);
};
