#pragma once
#include <WinTypes.h>
#include <commctrl.h>

class CCmdTarget;
class CDC;
class CWnd;

// Message maps: tables of (message, code, id range, signature, handler) that
// CCmdTarget and CWnd search, class by class up to CCmdTarget.
typedef void (CCmdTarget::*AFX_PMSG)();

enum AfxSig : UINT
{
    AfxSig_end = 0,
    AfxSig_vv,          // void ()
    AfxSig_vw,          // void (UINT): command ranges
    AfxSig_bv,          // BOOL (): reflected commands that may pass on
    AfxSig_bw,          // BOOL (UINT): ON_COMMAND_EX
    AfxSig_lwl,         // LRESULT (WPARAM, LPARAM): ON_MESSAGE
    AfxSig_vwl,         // void (WPARAM, LPARAM): ON_THREAD_MESSAGE
    AfxSig_vNMHDRpl,    // void (NMHDR*, LRESULT*)
    AfxSig_bNMHDRpl,    // BOOL (NMHDR*, LRESULT*)
    AfxSig_vwNMHDRpl,   // void (UINT, NMHDR*, LRESULT*)
    AfxSig_is,          // int (LPCREATESTRUCT): WM_CREATE
    AfxSig_vwii,        // void (UINT, int, int): WM_SIZE
    AfxSig_vt,          // void (UINT_PTR): WM_TIMER
    AfxSig_bWndCopy,    // BOOL (CWnd*, COPYDATASTRUCT*): WM_COPYDATA
    AfxSig_vwp,         // void (UINT, CPoint): mouse messages
    AfxSig_vwww,        // void (UINT, UINT, UINT): keys
    AfxSig_vbw,         // void (BOOL, UINT): WM_SHOWWINDOW
    AfxSig_vOWNER,      // void (int, struct*): WM_DRAWITEM, WM_MEASUREITEM; the message returns TRUE
    AfxSig_hDWw,        // HBRUSH (CDC*, CWnd*, UINT): WM_CTLCOLOR
    AfxSig_hDw,         // HBRUSH (CDC*, UINT): reflected WM_CTLCOLOR
    AfxSig_bD,          // BOOL (CDC*): WM_ERASEBKGND
    AfxSig_vM,          // void (): a message whose result is 0 (ON_MESSAGE_VOID)
    AfxSig_vPOS,        // void (WINDOWPOS*): WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED
    AfxSig_bWww,        // BOOL (CWnd*, UINT, UINT): WM_SETCURSOR
    AfxSig_vWp,         // void (CWnd*, CPoint): WM_CONTEXTMENU
    AfxSig_vW,          // void (CWnd*): WM_SETFOCUS, WM_KILLFOCUS
};

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage;
    UINT nCode;         // control or notification code (16 bits)
    UINT nID;
    UINT nLastID;
    UINT nSig;
    AFX_PMSG pfn;
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The extra data of a notification routed as a command.
struct AFX_NOTIFY
{
    LRESULT* pResult;
    NMHDR* pNMHDR;
};
struct AFX_CMDHANDLERINFO;

// Messages reflected back to the control that sent them.
const UINT WM_REFLECT_BASE = 0xBC00;
const int CN_COMMAND = 0;

// Every WM_CTLCOLORxxx reaches the message maps as the one WM_CTLCOLOR, its
// parameters in an AFX_CTLCOLOR (nCtlType: CTLCOLOR_MSGBOX ... CTLCOLOR_STATIC).
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019
#endif
struct AFX_CTLCOLOR
{
    HWND hWnd;
    HDC hDC;
    UINT nCtlType;
};

#define DECLARE_MESSAGE_MAP() \
protected: \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass) \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() \
    { \
        typedef theClass ThisClass; \
        static_assert(sizeof(ThisClass) > 0, "complete class"); \
        typedef baseClass TheBaseClass; \
        static const AFX_MSGMAP_ENTRY s_entries[] = {

#define END_MESSAGE_MAP() \
        {0, 0, 0, 0, AfxSig_end, nullptr}}; \
        static const AFX_MSGMAP s_map = {&TheBaseClass::GetThisMessageMap, &s_entries[0]}; \
        return &s_map; \
    }

// A handler of the given type, as a map entry's pointer.
#define AFX_HANDLER(type, member) \
    reinterpret_cast<AFX_PMSG>(static_cast<type>(&ThisClass::member))

#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_vv, \
     AFX_HANDLER(void (CCmdTarget::*)(), memberFxn)},
#define ON_COMMAND_EX(id, memberFxn) \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_bw, \
     AFX_HANDLER(BOOL (CCmdTarget::*)(UINT), memberFxn)},
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSig_vw, \
     AFX_HANDLER(void (CCmdTarget::*)(UINT), memberFxn)},
#define ON_CONTROL(code, id, memberFxn) \
    {WM_COMMAND, static_cast<WORD>(code), static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_vv, \
     AFX_HANDLER(void (CCmdTarget::*)(), memberFxn)},
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn) \
    {WM_COMMAND, static_cast<WORD>(code), static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSig_vw, \
     AFX_HANDLER(void (CCmdTarget::*)(UINT), memberFxn)},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_CONTROL_REFLECT(code, memberFxn) \
    {WM_COMMAND + WM_REFLECT_BASE, static_cast<WORD>(code), 0, 0, AfxSig_vv, \
     AFX_HANDLER(void (CCmdTarget::*)(), memberFxn)},
#define ON_CONTROL_REFLECT_EX(code, memberFxn) \
    {WM_COMMAND + WM_REFLECT_BASE, static_cast<WORD>(code), 0, 0, AfxSig_bv, \
     AFX_HANDLER(BOOL (CCmdTarget::*)(), memberFxn)},
#define ON_NOTIFY(code, id, memberFxn) \
    {WM_NOTIFY, static_cast<WORD>(static_cast<int>(code)), static_cast<UINT>(id), static_cast<UINT>(id), \
     AfxSig_vNMHDRpl, AFX_HANDLER(void (CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn)},
#define ON_NOTIFY_EX(code, id, memberFxn) \
    {WM_NOTIFY, static_cast<WORD>(static_cast<int>(code)), static_cast<UINT>(id), static_cast<UINT>(id), \
     AfxSig_bNMHDRpl, AFX_HANDLER(BOOL (CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn)},
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn) \
    {WM_NOTIFY, static_cast<WORD>(static_cast<int>(code)), static_cast<UINT>(id), static_cast<UINT>(idLast), \
     AfxSig_vwNMHDRpl, AFX_HANDLER(void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), memberFxn)},
#define ON_NOTIFY_REFLECT(code, memberFxn) \
    {WM_NOTIFY + WM_REFLECT_BASE, static_cast<WORD>(static_cast<int>(code)), 0, 0, AfxSig_vNMHDRpl, \
     AFX_HANDLER(void (CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn)},
#define ON_NOTIFY_REFLECT_EX(code, memberFxn) \
    {WM_NOTIFY + WM_REFLECT_BASE, static_cast<WORD>(static_cast<int>(code)), 0, 0, AfxSig_bNMHDRpl, \
     AFX_HANDLER(BOOL (CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn)},
#define ON_MESSAGE(message, memberFxn) \
    {static_cast<UINT>(message), 0, 0, 0, AfxSig_lwl, AFX_HANDLER(LRESULT (CCmdTarget::*)(WPARAM, LPARAM), memberFxn)},
#define ON_MESSAGE_VOID(message, memberFxn) \
    {static_cast<UINT>(message), 0, 0, 0, AfxSig_vM, AFX_HANDLER(void (CCmdTarget::*)(), memberFxn)},
#define ON_THREAD_MESSAGE(message, memberFxn) \
    {static_cast<UINT>(message), 0, 0, 0, AfxSig_vwl, AFX_HANDLER(void (CCmdTarget::*)(WPARAM, LPARAM), memberFxn)},

#define ON_WM_CREATE() {WM_CREATE, 0, 0, 0, AfxSig_is, AFX_HANDLER(int (CCmdTarget::*)(LPCREATESTRUCT), OnCreate)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AfxSig_vv, AFX_HANDLER(void (CCmdTarget::*)(), OnDestroy)},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AfxSig_vv, AFX_HANDLER(void (CCmdTarget::*)(), OnPaint)},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AfxSig_vv, AFX_HANDLER(void (CCmdTarget::*)(), OnClose)},
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, AfxSig_vwii, AFX_HANDLER(void (CCmdTarget::*)(UINT, int, int), OnSize)},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, AfxSig_vt, AFX_HANDLER(void (CCmdTarget::*)(UINT_PTR), OnTimer)},
#define ON_WM_COPYDATA() \
    {WM_COPYDATA, 0, 0, 0, AfxSig_bWndCopy, AFX_HANDLER(BOOL (CCmdTarget::*)(CWnd*, COPYDATASTRUCT*), OnCopyData)},
#define ON_WM_MOUSE_MESSAGE(message, memberFxn) \
    {message, 0, 0, 0, AfxSig_vwp, AFX_HANDLER(void (CCmdTarget::*)(UINT, CPoint), memberFxn)},
#define ON_WM_LBUTTONDOWN() ON_WM_MOUSE_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() ON_WM_MOUSE_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() ON_WM_MOUSE_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() ON_WM_MOUSE_MESSAGE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() ON_WM_MOUSE_MESSAGE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() ON_WM_MOUSE_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_KEYDOWN() {WM_KEYDOWN, 0, 0, 0, AfxSig_vwww, AFX_HANDLER(void (CCmdTarget::*)(UINT, UINT, UINT), OnKeyDown)},
#define ON_WM_CHAR() {WM_CHAR, 0, 0, 0, AfxSig_vwww, AFX_HANDLER(void (CCmdTarget::*)(UINT, UINT, UINT), OnChar)},
#define ON_WM_SHOWWINDOW() {WM_SHOWWINDOW, 0, 0, 0, AfxSig_vbw, AFX_HANDLER(void (CCmdTarget::*)(BOOL, UINT), OnShowWindow)},
#define ON_WM_DRAWITEM() \
    {WM_DRAWITEM, 0, 0, 0, AfxSig_vOWNER, AFX_HANDLER(void (CCmdTarget::*)(int, LPDRAWITEMSTRUCT), OnDrawItem)},
#define ON_WM_CTLCOLOR() \
    {WM_CTLCOLOR, 0, 0, 0, AfxSig_hDWw, AFX_HANDLER(HBRUSH (CCmdTarget::*)(CDC*, CWnd*, UINT), OnCtlColor)},
// The control's own colours: CtlColor returns the brush, or null to leave them to the parent.
#define ON_WM_CTLCOLOR_REFLECT() \
    {WM_CTLCOLOR + WM_REFLECT_BASE, 0, 0, 0, AfxSig_hDw, AFX_HANDLER(HBRUSH (CCmdTarget::*)(CDC*, UINT), CtlColor)},
#define ON_WM_MEASUREITEM() \
    {WM_MEASUREITEM, 0, 0, 0, AfxSig_vOWNER, \
     AFX_HANDLER(void (CCmdTarget::*)(int, LPMEASUREITEMSTRUCT), OnMeasureItem)},
#define ON_WM_ERASEBKGND() \
    {WM_ERASEBKGND, 0, 0, 0, AfxSig_bD, AFX_HANDLER(BOOL (CCmdTarget::*)(CDC*), OnEraseBkgnd)},

// Window placement, the cursor, the context menu and the focus.
#define ON_WM_WINDOWPOSCHANGING() \
    {WM_WINDOWPOSCHANGING, 0, 0, 0, AfxSig_vPOS, AFX_HANDLER(void (CCmdTarget::*)(WINDOWPOS*), OnWindowPosChanging)},
#define ON_WM_WINDOWPOSCHANGED() \
    {WM_WINDOWPOSCHANGED, 0, 0, 0, AfxSig_vPOS, AFX_HANDLER(void (CCmdTarget::*)(WINDOWPOS*), OnWindowPosChanged)},
#define ON_WM_SETCURSOR() \
    {WM_SETCURSOR, 0, 0, 0, AfxSig_bWww, AFX_HANDLER(BOOL (CCmdTarget::*)(CWnd*, UINT, UINT), OnSetCursor)},
#define ON_WM_CONTEXTMENU() \
    {WM_CONTEXTMENU, 0, 0, 0, AfxSig_vWp, AFX_HANDLER(void (CCmdTarget::*)(CWnd*, CPoint), OnContextMenu)},
#define ON_WM_SETFOCUS() {WM_SETFOCUS, 0, 0, 0, AfxSig_vW, AFX_HANDLER(void (CCmdTarget::*)(CWnd*), OnSetFocus)},
#define ON_WM_KILLFOCUS() {WM_KILLFOCUS, 0, 0, 0, AfxSig_vW, AFX_HANDLER(void (CCmdTarget::*)(CWnd*), OnKillFocus)},
