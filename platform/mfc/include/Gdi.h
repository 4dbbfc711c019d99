/*
 * Wraps GDI handles and device contexts in objects whose inline members pass the stored handle on
 * to the Win32 call. Creation runs through Attach: a derived class gives it the handle the API
 * returned and reports its BOOL. To draw, a program selects an object into a CDC, keeps the
 * previous one that SelectObject returns, and selects that back before the new object is
 * destroyed, because GDI does not properly free an object still selected into a DC. The paint,
 * client and cursor classes bind getting and giving back to a C++ scope.
 */
#pragma once
#include <afx.h>

#include "Geometry.h"

// GDI objects and device contexts with MFC's members. An object made here
// deletes its handle; FromHandle (and SelectObject's result) give temporary
// objects that live until the thread's next idle time.
class CGdiObject
{
public:
    CGdiObject() = default;
    // Not copyable: two objects holding one handle would both delete it in their destructors.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    virtual ~CGdiObject() { DeleteObject(); }

    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    // Receives null when the creation call failed, since the callers below forward the API's
    // result untested.
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    BOOL DeleteObject();

    static CGdiObject* FromHandle(HGDIOBJ object);
    // Deletes this thread's temporary GDI and DC objects.
    static void DeleteTempMap();
};

class CPen : public CGdiObject
{
public:
    CPen() = default;
    // A constructor has no result, so a failed creation goes unreported here; the default
    // constructor followed by CreatePen gives a BOOL to test.
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    BOOL CreatePen(int style, int width, COLORREF colour) { return Attach(::CreatePen(style, width, colour)); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject
{
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
    BOOL CreateSolidBrush(COLORREF colour) { return Attach(::CreateSolidBrush(colour)); }
    // The bitmap must not be null, as its handle is read without a test.
    BOOL CreatePatternBrush(CGdiObject* bitmap)
    {
        return Attach(::CreatePatternBrush(static_cast<HBITMAP>(bitmap->m_hObject)));
    }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CFont : public CGdiObject
{
public:
    BOOL CreateFontIndirect(const LOGFONTA* font) { return Attach(::CreateFontIndirectA(font)); }
    // The size is in tenths of a point: 120 asks for 12 points.
    BOOL CreatePointFont(int pointSizeTenths, LPCSTR faceName, class CDC* dc = nullptr);
    // Returns the number of bytes stored, 0 on failure, so it can be tested like a BOOL.
    int GetLogFont(LOGFONTA* font) { return ::GetObjectA(m_hObject, sizeof(LOGFONTA), font); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBitmap : public CGdiObject
{
public:
    // Looks in the resources of the process's executable, not in those of a DLL.
    BOOL LoadBitmap(UINT id) { return Attach(::LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id))); }
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
    {
        return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
    }
    // The DC decides the colour format. A new memory DC holds a monochrome bitmap, so a colour
    // bitmap needs the window's DC here.
    BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
    int GetBitmap(BITMAP* bitmap) { return ::GetObjectA(m_hObject, sizeof(BITMAP), bitmap); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CWnd;

class CDC
{
public:
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    HDC m_hDC = nullptr;
    BOOL m_bPrinting = FALSE;           // a printer DC: drawing goes straight to it
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL IsPrinting() const { return m_bPrinting; }
    operator HDC() const { return m_hDC; }
    BOOL Attach(HDC dc);
    HDC Detach();
    static CDC* FromHandle(HDC dc);

    // A null dc gives a memory DC that matches the screen. It starts with a 1 by 1 bitmap, so a
    // larger one must be selected before drawing.
    BOOL CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }
    BOOL DeleteDC();
    int SaveDC() { return ::SaveDC(m_hDC); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
    CPoint SetWindowOrg(int x, int y);
    // A positive number is a result of SaveDC, a negative one counts back from the latest save.
    // After saves that returned 1 and 2, RestoreDC(1) drops both, while RestoreDC(-1) undoes just
    // the second.
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }

    CGdiObject* SelectObject(CGdiObject* object);
    // The inner cast picks the CGdiObject overload; without it the call would resolve to this
    // overload and recurse without end. GDI hands back an object of the kind it was given, hence
    // the cast to CPen.
    CPen* SelectObject(CPen* pen) { return static_cast<CPen*>(SelectObject(static_cast<CGdiObject*>(pen))); }
    CBrush* SelectObject(CBrush* brush) { return static_cast<CBrush*>(SelectObject(static_cast<CGdiObject*>(brush))); }
    CFont* SelectObject(CFont* font) { return static_cast<CFont*>(SelectObject(static_cast<CGdiObject*>(font))); }
    // GDI takes a bitmap only into a memory DC, and into one DC at a time.
    CBitmap* SelectObject(CBitmap* bitmap)
    {
        return static_cast<CBitmap*>(SelectObject(static_cast<CGdiObject*>(bitmap)));
    }

    COLORREF SetBkColor(COLORREF colour) { return ::SetBkColor(m_hDC, colour); }
    COLORREF SetTextColor(COLORREF colour) { return ::SetTextColor(m_hDC, colour); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    CPoint MoveTo(int x, int y);
    // The end point itself is not drawn: from (0,0) to (5,0) the pixels 0 to 4 are set.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    // A null source suits raster operations that read no source, such as PATCOPY or BLACKNESS.
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, sx, sy, rop);
    }
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, int sourceWidth,
                    int sourceHeight, DWORD rop)
    {
        return ::StretchBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, sx, sy, sourceWidth,
                            sourceHeight, rop);
    }
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
    // The brush is dereferenced, so it must not be null. The right and bottom edges stay unfilled.
    void FillRect(const RECT* rect, CBrush* brush) { ::FillRect(m_hDC, rect, *brush); }
    void FrameRect(const RECT* rect, CBrush* brush) { ::FrameRect(m_hDC, rect, *brush); }
    // Top and left sides in topLeft, right and bottom (with their corners) in bottomRight.
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight);
    // With BF_ADJUST in flags the rectangle shrinks to the area inside the edge, which is why it
    // is not const.
    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }
    // Drawn by XOR, so a second call with the same rectangle removes it.
    void DrawFocusRect(const RECT* rect) { ::DrawFocusRect(m_hDC, rect); }
    BOOL Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
    BOOL Ellipse(const RECT* rect) { return ::Ellipse(m_hDC, rect->left, rect->top, rect->right, rect->bottom); }
    void FillSolidRect(const RECT* rect, COLORREF colour);
    void FillSolidRect(int x, int y, int width, int height, COLORREF colour);
    BOOL TextOut(int x, int y, const CString& text)
    {
        return ::TextOutA(m_hDC, x, y, text, text.GetLength());
    }
    // With DT_CALCRECT nothing is drawn and rect receives the size the text needs.
    int DrawText(const CString& text, LPRECT rect, UINT format)
    {
        return ::DrawTextA(m_hDC, text, text.GetLength(), rect, format);
    }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    BOOL SetPixelV(int x, int y, COLORREF colour) { return ::SetPixelV(m_hDC, x, y, colour); }

private:
    bool m_bTemporary = false;
    friend class CGdiObject;
};

// The DC of one WM_PAINT: BeginPaint to EndPaint.
class CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps = {};

private:
    // Kept because EndPaint needs the window as well as the PAINTSTRUCT.
    HWND m_hWnd;
};

// A window's client-area DC, released at the end of its scope.
class CClientDC : public CDC
{
public:
    explicit CClientDC(CWnd* window);
    ~CClientDC() override;

private:
    HWND m_hWnd;
};

// The wait cursor for the scope of the object.
class CWaitCursor
{
public:
    // SetCursor returns the cursor it replaces, which the destructor puts back.
    CWaitCursor() : m_hOld(::SetCursor(::LoadCursor(nullptr, IDC_WAIT))) {}
    ~CWaitCursor() { ::SetCursor(m_hOld); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    // Shows the wait cursor again after something else, such as a message box, changed it. m_hOld
    // is left alone, so the destructor still returns to the first cursor.
    void Restore() { ::SetCursor(::LoadCursor(nullptr, IDC_WAIT)); }

private:
    HCURSOR m_hOld;
};
