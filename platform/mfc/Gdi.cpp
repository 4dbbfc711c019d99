/*
 * Wraps Windows GDI handles in C++ objects and draws through device contexts. Wrappers made by
 * FromHandle are cached per thread, do not own their handle and live until DeleteTempMap runs, so
 * callers must not keep or delete them. A plain CDC frees its handle with DeleteDC, while the
 * paint and client variants give theirs back to the window and detach it before the base
 * destructor can delete it.
 */
#include "Gdi.h"
#include "ThreadLocal.h"

#include "Wnd.h"

#include <unordered_map>

namespace
{
struct GdiThreadState
{
    std::unordered_map<HGDIOBJ, CGdiObject*> objects;
    std::unordered_map<HDC, CDC*> dcs;
};
GdiThreadState& ThreadGdi()
{
    static CThreadLocal<GdiThreadState> state;
    return *state.GetData();
}
}

BOOL CGdiObject::Attach(HGDIOBJ object)
{
    if (!object)
        return FALSE;
    // Frees the object held so far, which would leak once its handle is overwritten.
    DeleteObject();
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ object = m_hObject;
    m_hObject = nullptr;
    return object;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    BOOL deleted = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return deleted;
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object)
{
    if (!object)
        return nullptr;
    CGdiObject*& temporary = ThreadGdi().objects[object];
    // operator[] inserts a null entry for a new handle, and the reference lets the wrapper be
    // stored without a second lookup. One handle gives the same wrapper until the map is cleared.
    if (!temporary)
    {
        temporary = new CGdiObject;
        temporary->m_hObject = object;
    }
    return temporary;
}

void CGdiObject::DeleteTempMap()
{
    for (auto& entry : ThreadGdi().objects)
    {
        entry.second->m_hObject = nullptr;  // temporary: the handle is not ours
        delete entry.second;
    }
    ThreadGdi().objects.clear();
    for (auto& entry : ThreadGdi().dcs)
    {
        entry.second->m_hDC = nullptr;
        delete entry.second;
    }
    ThreadGdi().dcs.clear();
}

BOOL CFont::CreatePointFont(int pointSizeTenths, LPCSTR faceName, CDC* dc)
{
    HDC screen = dc ? dc->m_hDC : ::GetDC(nullptr);
    LOGFONTA font = {};
    // An inch has 720 tenths of a point: 90 at 96 pixels per inch gives 90 * 96 / 720 = 12. The
    // minus sign asks for character height instead of cell height.
    font.lfHeight = -MulDiv(pointSizeTenths, ::GetDeviceCaps(screen, LOGPIXELSY), 720);
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(font.lfFaceName, faceName ? faceName : "", LF_FACESIZE);
    if (!dc)
        ::ReleaseDC(nullptr, screen);
    return CreateFontIndirect(&font);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(dc->m_hDC, width, height));
}

CDC::~CDC()
{
    if (m_hDC && !m_bTemporary)
        DeleteDC();
}

BOOL CDC::Attach(HDC dc)
{
    if (!dc || m_hDC)
        return FALSE;
    m_hDC = dc;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = nullptr;
    return dc;
}

CDC* CDC::FromHandle(HDC dc)
{
    if (!dc)
        return nullptr;
    CDC*& temporary = ThreadGdi().dcs[dc];
    if (!temporary)
    {
        temporary = new CDC;
        temporary->m_hDC = dc;
        // Keeps the destructor from calling DeleteDC on a handle this object does not own.
        temporary->m_bTemporary = true;
    }
    return temporary;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    BOOL deleted = ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    return deleted;
}

CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    if (!object || !object->m_hObject)
        return nullptr;
    // Returns the object selected before, so that the caller can put it back before freeing its
    // own.
    return CGdiObject::FromHandle(::SelectObject(m_hDC, object->m_hObject));
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT old = {};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old.x, old.y);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF colour)
{
    // ETO_OPAQUE without text fills the rectangle with the background colour, so no brush is
    // needed.
    COLORREF old = ::SetBkColor(m_hDC, colour);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF colour)
{
    RECT rect = {x, y, x + width, y + height};
    FillSolidRect(&rect, colour);
}

void CDC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight)
{
    Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight)
{
    // The first two edges stop one pixel short, leaving the shared corners to bottomRight. For 10
    // by 5 at the origin, the top covers x 0 to 8 and the right edge is x 9, y 0 to 4.
    FillSolidRect(x, y, width - 1, 1, topLeft);
    FillSolidRect(x, y, 1, height - 1, topLeft);
    FillSolidRect(x + width - 1, y, 1, height, bottomRight);
    FillSolidRect(x, y + height - 1, width, 1, bottomRight);
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT old = {};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return CPoint(old.x, old.y);
}

CPaintDC::CPaintDC(CWnd* window) : m_hWnd(window->m_hWnd)
{
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
    Detach();
}

CClientDC::CClientDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr)
{
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}
