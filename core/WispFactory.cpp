/*
 * Makes, tracks and frees the library's objects and links them to the windows that carry them.
 * Each new object enters a list and a map of live objects, and a pointer coming in from outside is
 * looked up there before it is used. A release takes down the object's tooltip and mouse capture
 * first, then destroys and deletes it. Redraw requests go through here too, so that a batch can
 * drop those already covered. SetUp has to succeed before GetWispUI hands the factory out.
 */
#include "WispFactory.h"

#include "MarkupFormat.h"
#include "MarkupParser.h"
#include "WispAnimation.h"
#include "WispHostClient.h"
#include "WispImage.h"
#include "WispPaint.h"
#include "WispTextScrollBar.h"
#include "WispPaintHooks.h"
#include "WispWndEffect.h"
#include "WispString.h"

#include <algorithm>
#include <vector>

using wisp_ui::IWispBase;

CWispUI& CWispUI::Instance()
{
    // Never freed: objects and hooks may be reached until the process ends.
    static CWispUI* s_factory = new CWispUI;
    return *s_factory;
}

BOOL CWispUI::SetUp()
{
    if (m_bSetUpFailed)
        return FALSE;
    // Set before the first step and cleared after the last, so every early return below leaves the
    // failure on record and a later call gives up at once.
    m_bSetUpFailed = TRUE;
    if (!CWispHiddenWindow::RegisterWindowClass())
        return FALSE;
    HMODULE user32 = GetModuleHandleA("User32.dll");
    if (!user32)
        return FALSE;
    char hostPath[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, hostPath, MAX_PATH);
    OutputDebugStringA("module name\r\n");
    OutputDebugStringA(hostPath);
    if (!CWispPaintHooks::ResolveRealFunctions(user32))
        return FALSE;
    if (!CWispWndEffect::RegisterHelpClass())
        return FALSE;
    BuildSinCosTable(m_sinCos);
    if (!BuildKeywordTable())
        return FALSE;
    // From here on IsSetUp is true, as it only asks for this window, so no step after it may fail.
    // The tooltip window needs its handle and therefore comes next.
    if (!m_hiddenWindow.Create(IsLiveObject, DetachObject))
        return FALSE;
    CreateTooltipWindow();
    // Last, once nothing can fail any more: the program's own paints now reach the library.
    CWispPaintHooks::PatchHostImports(GetModuleHandleA(nullptr));
    m_bSetUpFailed = FALSE;
    return TRUE;
}

BOOL CWispUI::BuildKeywordTable()
{
    if (!CMarkupParser::BuildKeywordTable())
        return FALSE;
    // The negative height asks for characters of 12 units, not for a line cell of 12.
    m_hDefaultFont = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, DRAFT_QUALITY, 0, "宋体");
    return m_hDefaultFont != nullptr;
}

int CWispUI::IsLiveObject(const void* object)
{
    return Instance().IsValidObject(object);
}

int CWispUI::DetachObject(IWispBase* object)
{
    return Instance().DetachFromWindow(object);
}

void CWispUI::AddObject(IWispBase* object)
{
    if (!object)
        return;
    if (m_liveObjects.count(object))
        return;
    // A list iterator stays valid while other objects come and go, so it can be kept as the
    // object's place until DeleteObject erases it.
    m_liveObjects[object] = m_objects.insert(m_objects.end(), object);
}

wisp_ui::IWispImage* CWispUI::CreateImage()
{
    return Adopt(new CWispImage);
}

wisp_ui::IWispWndEffect* CWispUI::CreateWndEffect()
{
    return Adopt(new CWispWndEffect);
}

wisp_ui::IWispString* CWispUI::CreateString()
{
    return Adopt(new CWispString);
}

wisp_ui::IWispTextScrollBar* CWispUI::CreateTextScrollBar()
{
    return Adopt(new CWispTextScrollBar);
}

wisp_ui::IWispPaint* CWispUI::CreatePaint()
{
    return Adopt(new CWispPaint);
}

wisp_ui::IWispAnimation* CWispUI::CreateAnimation()
{
    return Adopt(new CWispAnimation);
}

LPCSTR CWispUI::FormatText(LPCSTR text, int flags, LPCSTR linkAttributes)
{
    m_formatBuffer = FormatMarkupText(text, flags, linkAttributes);
    return m_formatBuffer.c_str();
}

// The address is looked up before anything is read through it, so a pointer to a deleted object is
// just not found. The type word must then lie from 5208 to 5213. The map is keyed by the IWispBase
// address: a pointer to another base of the same object could differ and would not match.
int CWispUI::IsValidObject(const void* object)
{
    if (!object || !m_liveObjects.count(object))
        return 0;
    IWispBase* live = static_cast<IWispBase*>(const_cast<void*>(object));
    const int type = *live->TypeWord();
    return type > 5207 && type < 5214 ? 1 : 0;
}

int CWispUI::ReleaseObject(IWispBase* object)
{
    if (!IsValidObject(object))
        return 0;
    // Lives until the return, so the redraws that Destroy causes are merged.
    CInvalidationBatch batch;
    HideTooltip(object);
    // Asked again because the object may be gone once its tooltip has been taken down.
    if (!m_liveObjects.count(object))
        return 0;
    if (m_pCaptureOwner == object)
        ReleaseCaptureObject();
    object->Destroy();
    DeleteObject(object);
    return 1;
}

// The object leaves the list and the map before it is deleted, so no lookup can find a freed
// address.
void CWispUI::DeleteObject(IWispBase* object)
{
    auto live = m_liveObjects.find(object);
    if (live != m_liveObjects.end())
    {
        m_objects.erase(live->second);
        m_liveObjects.erase(live);
    }
    *object->TypeWord() = 0;
    delete object;
}

void CWispUI::ReleaseWindowObjects(HWND window)
{
    HostWindowRecord* record = m_hostWindows.Find(window);
    if (!record)
        return;
    // A copy, because releasing an object can change the record's list. A copied pointer whose
    // object went with an earlier one is refused by ReleaseObject.
    const std::vector<IWispBase*> objects(record->objects.begin(), record->objects.end());
    for (IWispBase* object : objects)
        ReleaseObject(object);
}

int CWispUI::ReleaseAll()
{
    while (!m_objects.empty())
    {
        // The front is read anew in each round, since Destroy may have released further objects.
        // The loop ends because DeleteObject takes the object out of the list.
        IWispBase* object = m_objects.front();
        if (m_toolTip.GetOwnerId() == object->GetId())
            m_toolTip.RemoveTool();
        if (m_pCaptureOwner == object)
            ReleaseCaptureObject();
        object->Destroy();
        DeleteObject(object);
    }
    m_hostWindows.RestoreAll();
    return 1;
}

wisp_ui::IWispWndEffect* CWispUI::GetWindowEffect(HWND window)
{
    HostWindowRecord* record = m_hostWindows.Find(window);
    IWispBase* effect = record ? record->GetWindowEffect() : nullptr;
    return static_cast<wisp_ui::IWispWndEffect*>(effect);
}

// Keeps a window effect last in the list and puts every other object in front, newest first:
// attaching string A, effect W, then string B gives B, A, W. GetWindowEffect relies on this and
// looks at the last entry only. A window takes one effect, and no object twice.
int CWispUI::AttachToWindow(HWND window, IWispBase* object)
{
    if (!object)
        return 0;
    HostWindowRecord* record = m_hostWindows.FindOrAdd(window);
    if (!record || record->Contains(object))
        return 0;
    if (object->GetType() == wisp_ui::OBJTYPE_WNDEFFECT)
    {
        if (record->GetWindowEffect())
            return 0;
        record->objects.push_back(object);
    }
    else
    {
        record->objects.push_front(object);
    }
    return 1;
}

int CWispUI::DetachFromWindow(IWispBase* object)
{
    if (!object)
        return 0;
    HostWindowRecord* record = m_hostWindows.Find(object->GetHwnd());
    if (!record)
        return 0;
    record->objects.remove(object);
    return 1;
}

int CWispUI::IsBufferedWindow(HWND window)
{
    (void)window;
    return 1;
}

int CWispUI::CreateTooltipWindow()
{
    m_toolTip.Create(m_hiddenWindow.GetHwnd());
    return 1;
}

int CWispUI::ShowTooltip(LPCSTR text, HWND window, const RECT* rect, IWispBase* owner)
{
    // A tooltip already shown for this owner is left alone, so repeated calls do not set it up
    // again.
    if (!IsValidObject(owner) || m_toolTip.GetOwnerId() == owner->GetId())
        return 0;
    RECT area = rect ? *rect : RECT{};
    m_toolTip.SetTool(text, window, area, owner->GetId());
    return 1;
}

int CWispUI::HideTooltip(IWispBase* owner)
{
    if (!IsValidObject(owner) || m_toolTip.GetOwnerId() != owner->GetId())
        return 0;
    m_toolTip.RemoveTool();
    return 1;
}

// Without a rect the object's own area is used, and without that the whole window. The result is 1
// also when a batch skips the call because the area is already invalidated.
int CWispUI::InvalidateObject(IWispBase* object, const RECT* rect, BOOL erase)
{
    if (!IsValidObject(object) || !object->IsCreated())
        return 0;
    HWND host = object->GetHwnd();
    HostWindowRecord* record = m_hostWindows.Find(host);
    if (!record)
        return 0;
    if (!rect && object->GetType() == wisp_ui::OBJTYPE_PAINT)
        rect = static_cast<wisp_ui::IWispPaint*>(object)->GetRect();
    else if (!rect)
    {
        IWispHostClient* client = dynamic_cast<IWispHostClient*>(object);
        rect = client ? client->GetHostRect() : nullptr;
    }
    if (!rect)
    {
        InvalidateRect(host, nullptr, erase);
        return 1;
    }
    if (m_nInvalidationBatch == 0)
    {
        InvalidateRect(host, rect, erase);
        return 1;
    }
    if (!record->IsInvalidated(*rect, erase))
    {
        InvalidateRect(host, rect, erase);
        record->NoteInvalidated(*rect, erase);
    }
    return 1;
}

void CWispUI::EndInvalidationBatch()
{
    // Only the outermost end forgets the noted areas: they hold for one batch and would wrongly
    // suppress redraws in a later one.
    if (m_nInvalidationBatch > 0 && --m_nInvalidationBatch == 0)
        m_hostWindows.ForgetAllInvalidated();
}

void CWispUI::ValidateWindow(HWND window)
{
    ValidateRect(window, nullptr);
    ForgetInvalidations(window);
}

void CWispUI::ForgetInvalidations(HWND window)
{
    if (HostWindowRecord* record = m_hostWindows.Find(window))
        record->ForgetInvalidated();
}

// Counts the requests for a hand cursor, so with two active links the hand stays until both have
// been switched off.
void CWispUI::SetLinkCursor(HWND window, BOOL on)
{
    HostWindowRecord* record = m_hostWindows.Find(window);
    if (!record)
        return;
    if (on)
        ++record->handCursors;
    else if (record->handCursors > 0)
        --record->handCursors;
    // Sent as if the mouse had just moved in the client area, so the cursor changes now and not at
    // the next move.
    SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

void CWispUI::SetCaptureObject(IWispBase* object)
{
    m_pCaptureOwner = object;
    if (object)
        SetCapture(object->GetHwnd());
}

void CWispUI::ReleaseCaptureObject()
{
    ReleaseCapture();
    m_pCaptureOwner = nullptr;
}

// For code that must get past the library's own window procedure. A window without a saved
// procedure gets the system's default handling.
LRESULT CWispUI::CallOriginalWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    HostWindowRecord* record = m_hostWindows.Find(window);
    if (!record || !record->savedProc)
        return DefWindowProcA(window, message, wParam, lParam);
    return CallWindowProcA(record->savedProc, window, message, wParam, lParam);
}

HWND CWispUI::GetPopupAncestor(HWND window)
{
    HWND reached = window;
    for (HWND at = window; at; at = GetParent(at))
    {
        reached = at;
        if (GetWindowLongA(at, GWL_STYLE) & WS_POPUP)
            return at;
    }
    return reached;
}

extern "C" wisp_ui::IWispUI* GetWispUI()
{
    CWispUI& factory = CWispUI::Instance();
    if (factory.IsSetUp())
        return &factory;
    return factory.SetUp() ? &factory : nullptr;
}
