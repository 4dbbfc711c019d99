/*
 * Finds the handler for a command or notification in a chain of static message maps and calls it.
 * OnCmdMsg splits the incoming code into a message and a notification code, FindEntry searches
 * from the object's own map towards its bases, and DispatchCommand calls the stored member pointer
 * in the form its signature tag names. The result tells the caller whether the command was
 * consumed.
 */
#include "CmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // Ends the chain: this entry stops the inner loop of FindEntry, and the null base function
    // below stops the outer one.
    static const AFX_MSGMAP_ENTRY s_entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP s_map = {nullptr, &s_entries[0]};
    return &s_map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id)
{
    // The derived map is searched before its base, so its entry hides a base entry for the same
    // message, code and id.
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->nSig != AfxSig_end; ++entry)
            if (entry->nMessage == message && entry->nCode == code && id >= entry->nID && id <= entry->nLastID)
                return entry;
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO*)
{
    // The high word carries the message and the low word the code: 0x004E0005 is WM_NOTIFY (0x4E)
    // with code 5. A plain command has 0 there and becomes WM_COMMAND.
    UINT message = HIWORD(static_cast<UINT>(nCode));
    if (message == 0)
        message = WM_COMMAND;
    const AFX_MSGMAP_ENTRY* entry = FindEntry(GetMessageMap(), message, LOWORD(static_cast<UINT>(nCode)), nID);
    return entry ? DispatchCommand(entry, nID, pExtra) : FALSE;
}

BOOL CCmdTarget::DispatchCommand(const AFX_MSGMAP_ENTRY* entry, UINT nID, void* pExtra)
{
    AFX_NOTIFY* notify = static_cast<AFX_NOTIFY*>(pExtra);
    // The casts are unchecked, so the tag must match the handler's real signature. A void handler
    // counts as having handled the command; a BOOL handler decides that itself.
    switch (entry->nSig)
    {
    case AfxSig_vv:
        (this->*entry->pfn)();
        return TRUE;
    case AfxSig_vw:
        (this->*reinterpret_cast<void (CCmdTarget::*)(UINT)>(entry->pfn))(nID);
        return TRUE;
    case AfxSig_bv:
        return (this->*reinterpret_cast<BOOL (CCmdTarget::*)()>(entry->pfn))();
    case AfxSig_bw:
        return (this->*reinterpret_cast<BOOL (CCmdTarget::*)(UINT)>(entry->pfn))(nID);
    case AfxSig_vNMHDRpl:
        // Both arguments of the handler come out of pExtra, so without it the command stays
        // unhandled.
        if (!notify)
            return FALSE;
        (this->*reinterpret_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(entry->pfn))(notify->pNMHDR, notify->pResult);
        return TRUE;
    case AfxSig_bNMHDRpl:
        if (!notify)
            return FALSE;
        return (this->*reinterpret_cast<BOOL (CCmdTarget::*)(NMHDR*, LRESULT*)>(entry->pfn))(notify->pNMHDR,
                                                                                             notify->pResult);
    case AfxSig_vwNMHDRpl:
        if (!notify)
            return FALSE;
        (this->*reinterpret_cast<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(entry->pfn))(nID, notify->pNMHDR,
                                                                                            notify->pResult);
        return TRUE;
    default:
        return FALSE;
    }
}
