/*
 * Binds window handles to CWnd objects and turns window messages into calls on them. CreateEx sets
 * a hook that attaches the object while the window is being made, so AfxWndProc can find it in the
 * thread's permanent map from the first messages on. A message then goes through WindowProc and
 * OnWndMsg to a message-map handler, or else to DefWindowProc. WM_NCDESTROY ends the pairing:
 * OnFinalDestroy detaches the object and calls PostNcDestroy, after which the object may be gone.
 * The maps belong to one thread, so an object is found only on the thread that attached it.
 */
#include "Wnd.h"
#include "ThreadLocal.h"

#include "FrameWnd.h"
#include "Gdi.h"
#include "Menu.h"
#include "WinThread.h"
#include "WndCreation.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace
{
// Each thread's windows, and the window being made by CreateEx on it.
struct WindowThreadState
{
    // Objects attached by Attach or SubclassWindow; the map does not own them.
    std::unordered_map<HWND, CWnd*> permanent;
    // Wrappers made by FromHandle for windows without an object; the map owns them until
    // DeleteTempMap.
    std::unordered_map<HWND, CWnd*> temporary;
    // Set only between the hook's installation and the first window creation it sees.
    CWnd* creating = nullptr;
    HHOOK creationHook = nullptr;
    const CWnd* finalDestroyed = nullptr;   // the last object whose window went; never dereferenced
    // The message being handled, for Default().
    UINT currentMessage = 0;
    WPARAM currentWParam = 0;
    LPARAM currentLParam = 0;
};
WindowThreadState& ThreadWindows()
{
    static CThreadLocal<WindowThreadState> state;
    return *state.GetData();
}

const char DEFAULT_CLASS[] = "AfxWnd";

LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam)
{
    // This code comes before the window gets its first message, so the object also receives
    // WM_NCCREATE and WM_CREATE.
    if (code == HCBT_CREATEWND && ThreadWindows().creating)
    {
        CWnd* window = ThreadWindows().creating;
        // Cleared before subclassing, so that other windows made while this one is being created
        // are not tied to the same object.
        ThreadWindows().creating = nullptr;
        window->SubclassWindow(reinterpret_cast<HWND>(wParam));
    }
    return CallNextHookEx(ThreadWindows().creationHook, code, wParam, lParam);
}

LPCSTR DefaultClass()
{
    return AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW), reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
}
}

// Takes the next window made on this thread for the given object. The caller creates that window
// next and then calls AfxUnhookWindowCreate.
void AfxHookWindowCreate(CWnd* window)
{
    ThreadWindows().creating = window;
    ThreadWindows().creationHook = SetWindowsHookExA(WH_CBT, CreationHook, nullptr, GetCurrentThreadId());
}

// Compares addresses only, so it may be asked about an object that has already deleted itself.
bool AfxWindowWentDuringCreate(const CWnd* window)
{
    return ThreadWindows().finalDestroyed == window;
}

void AfxUnhookWindowCreate()
{
    if (ThreadWindows().creationHook)
        UnhookWindowsHookEx(ThreadWindows().creationHook);
    ThreadWindows().creationHook = nullptr;
    ThreadWindows().creating = nullptr;
}

// Registers one class for each set of attributes and returns its name. The attributes are part of
// the name, so a second request with the same values finds the first class.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    // The set keeps its strings in place when others are added, so the returned pointers stay
    // valid.
    static std::set<std::string> s_names;
    char name[96];
    std::snprintf(name, sizeof(name), "Afx:%p:%x:%p:%p:%p", static_cast<void*>(GetModuleHandleA(nullptr)),
                  nClassStyle, static_cast<void*>(hCursor), static_cast<void*>(hbrBackground),
                  static_cast<void*>(hIcon));
    auto found = s_names.find(name);
    if (found != s_names.end())
        return found->c_str();
    WNDCLASSA windowClass = {};
    windowClass.style = nClassStyle;
    windowClass.lpfnWndProc = CWnd::AfxWndProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = hCursor;
    windowClass.hbrBackground = hbrBackground;
    windowClass.hIcon = hIcon;
    windowClass.lpszClassName = name;
    // A class that already exists under this name has the same attributes and can be used as it
    // is.
    if (!RegisterClassA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return DEFAULT_CLASS;
    return s_names.insert(name).first->c_str();
}

const CWnd CWnd::wndTop = CWnd::MakeSpecial(HWND_TOP);
const CWnd CWnd::wndBottom = CWnd::MakeSpecial(HWND_BOTTOM);
const CWnd CWnd::wndTopMost = CWnd::MakeSpecial(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost = CWnd::MakeSpecial(HWND_NOTOPMOST);

// Wraps one of the special placement values of SetWindowPos, which are not real windows. The
// temporary mark keeps the destructor from trying to destroy them.
CWnd CWnd::MakeSpecial(HWND hWnd)
{
    CWnd special;
    special.m_hWnd = hWnd;
    special.m_bTemporary = true;
    return special;
}

// Destroys the window only if this object still owns it in the map. By now the derived part is
// gone, so a derived PostNcDestroy that deletes the object is not reached from here.
CWnd::~CWnd()
{
    if (m_hWnd && !m_bTemporary && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

// Looks in the calling thread's map only: a window attached on another thread gives null.
CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    auto it = ThreadWindows().permanent.find(hWnd);
    return it == ThreadWindows().permanent.end() ? nullptr : it->second;
}

// Gives the attached object if there is one, else a temporary wrapper. The same handle gives the
// same wrapper until the next DeleteTempMap, and a null handle gives null.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    if (CWnd* window = FromHandlePermanent(hWnd))
        return window;
    // The lookup inserts a null entry for a new handle, which the code below fills through this
    // reference.
    CWnd*& temporary = ThreadWindows().temporary[hWnd];
    if (!temporary)
    {
        temporary = new CWnd;
        temporary->m_hWnd = hWnd;
        temporary->m_bTemporary = true;
    }
    return temporary;
}

void CWnd::DeleteTempMap()
{
    for (auto& entry : ThreadWindows().temporary)
    {
        // The wrapper never owned its window, so the handle is cleared before the wrapper is
        // deleted.
        entry.second->m_hWnd = nullptr;
        delete entry.second;
    }
    ThreadWindows().temporary.clear();
}

// Pairs one object with one window: it refuses a null handle, an object that already has a window,
// and a window that already has an object.
BOOL CWnd::Attach(HWND hWnd)
{
    if (!hWnd || m_hWnd || FromHandlePermanent(hWnd))
        return FALSE;
    m_hWnd = hWnd;
    ThreadWindows().permanent[hWnd] = this;
    return TRUE;
}

// Breaks the pairing without destroying the window, and returns the handle, or null if there was
// none.
HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd)
        ThreadWindows().permanent.erase(hWnd);
    m_hWnd = nullptr;
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    // Called when m_hWnd is already valid but messages still go to the old procedure.
    PreSubclassWindow();
    WNDPROC old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
    // A window of a class registered here already has AfxWndProc. Saving it as m_pfnSuper would
    // make DefWindowProc call back into AfxWndProc without end.
    if (old != AfxWndProc)
    {
        m_pfnSuper = old;
        SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc));
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND control = pParent ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
    // SubclassWindow is not tried when the parent or the control is missing.
    return control && SubclassWindow(control);
}

HWND CWnd::UnsubclassWindow()
{
    // Only while our procedure is still the window's: someone may have
    // subclassed it after us.
    if (m_pfnSuper && reinterpret_cast<WNDPROC>(GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC)) == AfxWndProc)
    {
        SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        m_pfnSuper = nullptr;
    }
    return Detach();
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void* pContext)
{
    // The rectangle becomes a position and a size: left 10, top 20, right 110, bottom 70 gives x
    // 10, y 20, width 100, height 50. For a child window the menu argument carries the control ID.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    CREATESTRUCTA cs = {};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName ? lpszClassName : DefaultClass();
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = GetModuleHandleA(nullptr);
    cs.lpCreateParams = lpParam;
    // The object may change any creation value here, or refuse with FALSE before a hook is set.
    if (!PreCreateWindow(cs))
        return FALSE;

    AfxHookWindowCreate(this);
    // Cleared first, so that an earlier object at the same address is not mistaken for this one.
    ThreadWindows().finalDestroyed = nullptr;
    HWND hWnd = CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    AfxUnhookWindowCreate();
    // An object destroyed during creation may have deleted itself: not touched again.
    if (!hWnd && !AfxWindowWentDuringCreate(this) && m_hWnd)
        Detach();
    return hWnd != nullptr;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD style = GetStyle();
    // Bits are removed before others are added, so a bit in both masks ends up set. Style 5 with
    // remove 1 and add 2 gives 6.
    DWORD changed = (style & ~dwRemove) | dwAdd;
    if (changed == style)
        return FALSE;
    ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
    // The size, position and order stay as they are; the call only applies the extra flags, such
    // as SWP_FRAMECHANGED.
    if (nFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTA&)
{
    return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

void CWnd::GetWindowText(CString& text) const
{
    // The extra character is for the terminating zero, and ReleaseBuffer then sets the string's
    // real length.
    int length = ::GetWindowTextLengthA(m_hWnd);
    ::GetWindowTextA(m_hWnd, text.GetBufferSetLength(length + 1), length + 1);
    text.ReleaseBuffer();
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

// Begins at the parent, so a frame asked for its own frame gives the one above it or null. Windows
// without an attached object are passed over.
CFrameWnd* CWnd::GetParentFrame() const
{
    for (HWND hWnd = ::GetParent(m_hWnd); hWnd; hWnd = ::GetParent(hWnd))
    {
        CWnd* window = FromHandlePermanent(hWnd);
        if (window && window->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd*>(window);
    }
    return nullptr;
}

CMenu* CWnd::GetMenu() const
{
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}

BOOL CWnd::SetMenu(CMenu* menu)
{
    return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr);
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const
{
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert));
}

int CWnd::GetDlgItemText(int nID, CString& text) const
{
    HWND control = ::GetDlgItem(m_hWnd, nID);
    int length = control ? ::GetWindowTextLengthA(control) : 0;
    ::GetDlgItemTextA(m_hWnd, nID, text.GetBufferSetLength(length + 1), length + 1);
    text.ReleaseBuffer();
    return text.GetLength();
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}

// Visits the children in Z order, and their children too if deep is set. With onlyPermanent,
// attached objects get the message by a direct WindowProc call and other windows are skipped.
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep, BOOL onlyPermanent) const
{
    for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetNextWindow(child, GW_HWNDNEXT))
    {
        if (!onlyPermanent)
            ::SendMessageA(child, message, wParam, lParam);
        else if (CWnd* window = FromHandlePermanent(child))
            window->WindowProc(message, wParam, lParam);
        if (deep && ::GetTopWindow(child))
        {
            // A child without an attached object gets a temporary wrapper, because attached
            // windows may lie below it.
            CWnd* childObject = FromHandle(child);
            childObject->SendMessageToDescendants(message, wParam, lParam, deep, onlyPermanent);
        }
    }
}

// Gives the default handling of the message AfxWndProc is working on, with its original
// parameters, whatever the handler did to its own copies.
LRESULT CWnd::Default()
{
    const WindowThreadState& state = ThreadWindows();
    return DefWindowProc(state.currentMessage, state.currentWParam, state.currentLParam);
}

BOOL CWnd::OnEraseBkgnd(CDC*)
{
    return static_cast<BOOL>(Default());
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

// Goes to the procedure the window had before subclassing, so a standard control keeps its own
// behaviour; a window without one gets the system default.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper)
        return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// An override that does not pass a message on here also cuts off its message-map handlers and
// default handling.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

// Tries the command and notification routes first, then the message map. FALSE means not handled
// and makes WindowProc use the default.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND)
    {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY)
    {
        LRESULT result = 0;
        // The null test comes first because OnNotify reads the header through lParam.
        if (!lParam || !OnNotify(wParam, lParam, &result))
            return FALSE;
        *pResult = result;
        return TRUE;
    }
    const AFX_MSGMAP_ENTRY* entry = FindEntry(GetMessageMap(), message, 0, 0);
    // An entry for the exact colour message is found here, before the common WM_CTLCOLOR route is
    // tried.
    if (entry)
        return CallMapHandler(entry, wParam, lParam, pResult);
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        return OnControlColorMessage(message, wParam, lParam, pResult);
    return FALSE;
}

// A WM_CTLCOLORxxx that no class maps by its own number goes through the
// maps as WM_CTLCOLOR, as in MFC.
BOOL CWnd::OnControlColorMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The type is the distance from the first message: WM_CTLCOLORSTATIC is 0x138 and
    // WM_CTLCOLORMSGBOX 0x132, which gives 6. The structure is on the stack, so a handler must not
    // keep its address.
    AFX_CTLCOLOR control = {reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam),
                            message - WM_CTLCOLORMSGBOX};
    *pResult = WindowProc(WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&control));
    return TRUE;
}

// Calls a handler after casting its pointer back to its real type and unpacking the parameters to
// match. nSig must agree with the handler's declaration, as nothing else checks it.
BOOL CWnd::CallMapHandler(const AFX_MSGMAP_ENTRY* entry, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    *pResult = 0;
    switch (entry->nSig)
    {
    case AfxSig_vv:
        (this->*entry->pfn)();
        return TRUE;
    case AfxSig_lwl:
        *pResult = (this->*reinterpret_cast<LRESULT (CCmdTarget::*)(WPARAM, LPARAM)>(entry->pfn))(wParam, lParam);
        return TRUE;
    case AfxSig_is:
        *pResult = (this->*reinterpret_cast<int (CCmdTarget::*)(LPCREATESTRUCT)>(entry->pfn))(
            reinterpret_cast<LPCREATESTRUCT>(lParam));
        return TRUE;
    // The casts to short keep the sign: a low word of 0xFFF6 arrives as -10, not 65526.
    case AfxSig_vwii:
        (this->*reinterpret_cast<void (CCmdTarget::*)(UINT, int, int)>(entry->pfn))(
            static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return TRUE;
    case AfxSig_vt:
        (this->*reinterpret_cast<void (CCmdTarget::*)(UINT_PTR)>(entry->pfn))(static_cast<UINT_PTR>(wParam));
        return TRUE;
    case AfxSig_bWndCopy:
        *pResult = (this->*reinterpret_cast<BOOL (CCmdTarget::*)(CWnd*, COPYDATASTRUCT*)>(entry->pfn))(
            FromHandle(reinterpret_cast<HWND>(wParam)), reinterpret_cast<COPYDATASTRUCT*>(lParam));
        return TRUE;
    case AfxSig_vwp:
        (this->*reinterpret_cast<void (CCmdTarget::*)(UINT, CPoint)>(entry->pfn))(static_cast<UINT>(wParam),
                                                                                 CPoint(lParam));
        return TRUE;
    // These halves stay unsigned: a low word of 0xFFF6 arrives as 65526.
    case AfxSig_vwww:
        (this->*reinterpret_cast<void (CCmdTarget::*)(UINT, UINT, UINT)>(entry->pfn))(
            static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case AfxSig_vbw:
        (this->*reinterpret_cast<void (CCmdTarget::*)(BOOL, UINT)>(entry->pfn))(static_cast<BOOL>(wParam),
                                                                               static_cast<UINT>(lParam));
        return TRUE;
    case AfxSig_vwl:
        (this->*reinterpret_cast<void (CCmdTarget::*)(WPARAM, LPARAM)>(entry->pfn))(wParam, lParam);
        return TRUE;
    case AfxSig_bD:
        *pResult = (this->*reinterpret_cast<BOOL (CCmdTarget::*)(CDC*)>(entry->pfn))(
            CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
        return TRUE;
    case AfxSig_vM:
        (this->*entry->pfn)();
        return TRUE;
    case AfxSig_vOWNER:
        // Both owner-draw messages share this signature, so the message number decides which
        // structure lParam points to.
        if (entry->nMessage == WM_DRAWITEM)
            (this->*reinterpret_cast<void (CCmdTarget::*)(int, LPDRAWITEMSTRUCT)>(entry->pfn))(
                static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        else
            (this->*reinterpret_cast<void (CCmdTarget::*)(int, LPMEASUREITEMSTRUCT)>(entry->pfn))(
                static_cast<int>(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        *pResult = TRUE;
        return TRUE;
    case AfxSig_hDWw:
    {
        const AFX_CTLCOLOR* control = reinterpret_cast<const AFX_CTLCOLOR*>(lParam);
        // Without the structure there is no DC or window to pass on, so the message counts as not
        // handled.
        if (!control)
            return FALSE;
        *pResult = reinterpret_cast<LRESULT>(
            (this->*reinterpret_cast<HBRUSH (CCmdTarget::*)(CDC*, CWnd*, UINT)>(entry->pfn))(
                CDC::FromHandle(control->hDC), FromHandle(control->hWnd), control->nCtlType));
        return TRUE;
    }
    case AfxSig_hDw:
    {
        const AFX_CTLCOLOR* control = reinterpret_cast<const AFX_CTLCOLOR*>(lParam);
        if (!control)
            return FALSE;
        *pResult = reinterpret_cast<LRESULT>((this->*reinterpret_cast<HBRUSH (CCmdTarget::*)(CDC*, UINT)>(entry->pfn))(
            CDC::FromHandle(control->hDC), control->nCtlType));
        return TRUE;
    }
    case AfxSig_vPOS:
        (this->*reinterpret_cast<void (CCmdTarget::*)(WINDOWPOS*)>(entry->pfn))(reinterpret_cast<WINDOWPOS*>(lParam));
        return TRUE;
    case AfxSig_bWww:
        *pResult = (this->*reinterpret_cast<BOOL (CCmdTarget::*)(CWnd*, UINT, UINT)>(entry->pfn))(
            FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    // Positions can be negative on a screen left of or above the main one, hence the signed
    // halves.
    case AfxSig_vWp:
        (this->*reinterpret_cast<void (CCmdTarget::*)(CWnd*, CPoint)>(entry->pfn))(
            FromHandle(reinterpret_cast<HWND>(wParam)),
            CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
        return TRUE;
    case AfxSig_vW:
        (this->*reinterpret_cast<void (CCmdTarget::*)(CWnd*)>(entry->pfn))(FromHandle(reinterpret_cast<HWND>(wParam)));
        return TRUE;
    // An unknown signature is not called, and the message goes on to the default handling.
    default:
        return FALSE;
    }
}

// Splits WM_COMMAND into ID and code and routes it with OnCmdMsg. With lParam 0, a wParam of
// 0x00010064 is accelerator 100 and is routed as CN_COMMAND.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    if (control)
    {
        // The control's own object gets the first chance; if it handles the notification, the
        // parent's handlers are not called.
        CWnd* child = FromHandlePermanent(control);
        if (child && child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr))
            return TRUE;
    }
    else if (nCode == 1)
    {
        nCode = CN_COMMAND;     // an accelerator is a command like a menu item
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

// Offers the notification to the sending control's object first and then routes it by ID. The
// header must not be null, which OnWndMsg has checked.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    CWnd* child = FromHandlePermanent(header->hwndFrom);
    if (child && child->OnChildNotify(WM_NOTIFY, header->idFrom, lParam, pResult))
        return TRUE;
    AFX_NOTIFY notify = {pResult, header};
    // The code goes in the low word and WM_NOTIFY in the high word, so a notification can't match
    // a command with the same number. NM_CLICK, which is -2, becomes 0x004EFFFE.
    return OnCmdMsg(static_cast<UINT>(header->idFrom), static_cast<int>(MAKELONG(header->code, WM_NOTIFY)), &notify,
                    nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Runs on the control's object and looks for a handler in the control's own map. WM_REFLECT_BASE
// is added to the message number, which keeps these entries apart from those for the control's own
// children.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND)
        return OnCmdMsg(0, static_cast<int>(MAKELONG(HIWORD(wParam), WM_REFLECT_BASE + WM_COMMAND)), nullptr,
                        nullptr);
    if (message == WM_NOTIFY)
    {
        NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
        LRESULT ignored = 0;
        // Callers may pass no result, but handlers expect a place to write one.
        AFX_NOTIFY notify = {pResult ? pResult : &ignored, header};
        return OnCmdMsg(0, static_cast<int>(MAKELONG(header->code, WM_REFLECT_BASE + WM_NOTIFY)), &notify, nullptr);
    }
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
    {
        // The colour type is packed as for the parent's handler, but the window is the control
        // itself.
        AFX_CTLCOLOR control = {m_hWnd, reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
        LRESULT ignored = 0;
        LRESULT* result = pResult ? pResult : &ignored;
        *result = 0;
        // A null brush from CtlColor leaves the colours to the parent.
        return CWnd::OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&control), result) &&
               *result != 0;
    }
    return FALSE;
}

// Passes the drawing to the attached menu or control. If neither takes it, the default procedure
// gets the message rebuilt from the arguments.
void CWnd::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (lpDrawItemStruct->CtlType == ODT_MENU)
    {
        // For a menu item, hwndItem holds a menu handle, not a window.
        if (CMenu* menu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(lpDrawItemStruct->hwndItem)))
        {
            menu->DrawItem(lpDrawItemStruct);
            return;
        }
    }
    else if (CWnd* control = FromHandlePermanent(lpDrawItemStruct->hwndItem))
    {
        // An owner-drawn control draws itself.
        if (control->OnChildNotify(WM_DRAWITEM, static_cast<WPARAM>(nIDCtl),
                                   reinterpret_cast<LPARAM>(lpDrawItemStruct), nullptr))
            return;
    }
    DefWindowProc(WM_DRAWITEM, static_cast<WPARAM>(nIDCtl), reinterpret_cast<LPARAM>(lpDrawItemStruct));
}

void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    if (lpMeasureItemStruct->CtlType == ODT_MENU)
    {
        // From the popup being tracked for this window, else from its menu bar.
        HMENU tracking = AfxGetTrackingMenu(m_hWnd);
        // The structure names no menu, only an item ID, so the menu that holds the item has to be
        // searched for.
        CMenu* menu = tracking ? CMenu::FromHandle(tracking) : GetMenu();
        if (menu)
            menu = AfxFindPopupMenuFromID(menu, lpMeasureItemStruct->itemID);
        if (menu)
        {
            menu->MeasureItem(lpMeasureItemStruct);
            return;
        }
    }
    DefWindowProc(WM_MEASUREITEM, static_cast<WPARAM>(nIDCtl), reinterpret_cast<LPARAM>(lpMeasureItemStruct));
}

// Asks the control for a brush first and then uses the default. The original message number is
// rebuilt by adding the type back: 0x132 plus 6 is WM_CTLCOLORSTATIC again.
HBRUSH CWnd::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    UINT message = WM_CTLCOLORMSGBOX + nCtlColor;
    WPARAM wParam = reinterpret_cast<WPARAM>(pDC ? pDC->m_hDC : nullptr);
    LPARAM lParam = reinterpret_cast<LPARAM>(pWnd ? pWnd->m_hWnd : nullptr);
    LRESULT result = 0;
    if (pWnd && pWnd->m_hWnd && pWnd->OnChildNotify(message, wParam, lParam, &result))
        return reinterpret_cast<HBRUSH>(result);
    return reinterpret_cast<HBRUSH>(DefWindowProc(message, wParam, lParam));
}

// Runs once the window's last message has been handled. The order matters: the handle is needed to
// restore the old procedure, and the object must be out of the map before it may be deleted.
void CWnd::OnFinalDestroy()
{
    // A thread whose main window is gone has nothing more to do.
    CWinThread* thread = CWinThread::GetCurrent();
    if (thread && thread->m_pMainWnd == this)
    {
        // Cleared so that the thread does not keep a pointer to an object that may be deleted
        // below.
        thread->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
    // The window is gone: the object lets go of it and may delete itself.
    if (m_pfnSuper)
        SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    Detach();
    // Noted before the object can go, so that CreateEx learns of it without touching the object.
    ThreadWindows().finalDestroyed = this;
    // Must stay the last step: an override may delete this object, as CView does.
    PostNcDestroy();
}

// Receives the messages of all attached windows, finds the object by handle and keeps the current
// message for Default().
LRESULT CALLBACK CWnd::AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* window = FromHandlePermanent(hWnd);
    // A window of this class without an object on this thread gets the system's default handling.
    if (!window)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    // The layer's own WM_CTLCOLOR forms carry a pointer that only it makes:
    // a window message with one of their numbers is not one of them.
    if (message == WM_CTLCOLOR || message == WM_REFLECT_BASE + WM_CTLCOLOR)
        return window->DefWindowProc(message, wParam, lParam);
    LRESULT result = 0;
    WindowThreadState& state = ThreadWindows();
    // A handler may send another message before it returns. The outer one is kept here and put
    // back afterwards, so that Default() still repeats the right message.
    const UINT outerMessage = state.currentMessage;
    const WPARAM outerWParam = state.currentWParam;
    const LPARAM outerLParam = state.currentLParam;
    state.currentMessage = message;
    state.currentWParam = wParam;
    state.currentLParam = lParam;
    try
    {
        result = window->WindowProc(message, wParam, lParam);
    }
    catch (...)
    {
        // No exception crosses a window procedure.
        result = 0;
    }
    state.currentMessage = outerMessage;
    state.currentWParam = outerWParam;
    state.currentLParam = outerLParam;
    // The handler may have detached or deleted the object, so the map is asked again and only
    // addresses are compared before the object is used.
    if (message == WM_NCDESTROY && FromHandlePermanent(hWnd) == window)
        window->OnFinalDestroy();
    return result;
}
