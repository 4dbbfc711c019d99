#pragma once
// WispUI: the graphics library's public interfaces. Objects are handed out
// and released by the library's factory; a program never deletes one.
#include <WinTypes.h>

namespace wisp_ui
{
// Type words of the objects; a released object has type 0.
enum WispObjectType
{
    OBJTYPE_IMAGE = 5208,
    OBJTYPE_WNDEFFECT = 5209,
    OBJTYPE_STRING = 5210,
    OBJTYPE_TEXTSCROLLBAR = 5211,
    OBJTYPE_PAINT = 5212,
    OBJTYPE_ANIMATION = 5213,
};

// Events that objects raise to their delegates.
enum WispEvent
{
    EVENT_CLICK = 1,
    EVENT_RCLICK = 2,
    EVENT_DBLCLICK = 3,
    EVENT_RDBLCLICK = 4,
    EVENT_WHEEL = 5,
    EVENT_MOUSEENTER = 6,
    EVENT_MOUSEMOVE = 7,
    EVENT_MOUSELEAVE = 8,
    EVENT_GIFLOOP = 9,
    EVENT_SPARKLEEND = 10,
    EVENT_FADEEND = 11,
    EVENT_MOVEEND = 12,
    EVENT_ZOOMEND = 13,
    EVENT_NUMBEREND = 14,
    EVENT_PAINT = 15,
    EVENT_FRAMESEND = 16,
};

class IWispBase;

// Delegates are member functions of any class of the program, called with
// the object that raised the event and the parameter given at registration.
class IWispDelegateTarget
{
};
typedef int (IWispDelegateTarget::*WispDelegateFn)(IWispBase* sender, int parameter);

// What every object of the library is.
class IWispBase
{
public:
    virtual ~IWispBase() = default;
    // The object's id: its IWispBase pointer as a number.
    virtual int GetId() = 0;
    virtual int IsCreated() = 0;
    // Frees the object's resources; the object itself stays.
    virtual void Destroy() = 0;
    virtual int GetType() = 0;
    // (event, parameter, IWispDelegateTarget* target, WispDelegateFn function):
    // register with WispSetDelegate below, which passes the two types exactly.
    virtual void SetDelegate(int event, int parameter, ...) = 0;
    // The window the object is drawn in, or 0.
    virtual HWND GetHwnd() = 0;

    // The type word itself, which the factory clears on release.
    int* TypeWord() { return &m_nType; }

protected:
    int m_nType = 0;
};

// Objects that the paint hook draws (animations, tickers). The value is a
// draw gate: the object draws only while it is not 0.
class IWispBaseCtrl
{
public:
    virtual ~IWispBaseCtrl() = default;
    virtual int Draw(HDC dc) = 0;
    // The control's rectangle in its host window; NULL when not created.
    virtual const RECT* GetRect() = 0;
    virtual void SetValue(int value) = 0;
    virtual int GetValue() = 0;

protected:
    int m_nValue = 0;
};

// One child of a container: the item's id, its offset in the container, and
// whether it is shown.
struct ChildEntry
{
    int item;
    int x;
    int y;
    int visible;
};

// Objects that hold child items (paints, and animations through their paint).
// Children are named by their id or, with byIndex, by their place.
class IWispBaseContainer
{
public:
    virtual ~IWispBaseContainer() = default;
    virtual int AddChild(int item, int x, int y) = 0;
    virtual int RemoveChild(int itemOrIndex, int byIndex, int release) = 0;
    virtual int SetChild(int itemOrIndex, int x, int y, int visible, int byIndex) = 0;
    virtual int RemoveAll(int release) = 0;
    virtual int GetChildCount() = 0;
    virtual ChildEntry* FindChild(int itemOrIndex, int byIndex) = 0;
    virtual int SetChildVisible(int show, int redraw, int itemOrIndex, int byIndex) = 0;
};

// How IWispImage::Draw places the picture.
enum ImageDrawFlags
{
    DRAW_ALPHA = 0x01,      // constant alpha given
    DRAW_CLIP = 0x02,       // source clip given
    DRAW_SCALE = 0x04,      // scale given
    DRAW_SIZE = 0x08,       // destination size given (wins over the scale)
    DRAW_COLORKEY = 0x10,   // colour key given
};

struct ImageDrawParams
{
    DWORD flags;
    float scaleX;
    float scaleY;
    BYTE alpha;
    RECT clip;          // picture coordinates, top-down
    int width;
    int height;
    COLORREF colorKey;
};

// Formats of IWispImage::Save.
enum ImageSaveType
{
    SAVE_BMP = 0,
    SAVE_JPEG = 1,
    SAVE_PNG = 2,
    SAVE_TGA = 3,
    SAVE_ICO = 4,
};

// A 32-bit picture, loaded from a file, a resource or memory, possibly with
// the frames of an animated GIF. Pixel rows are in memory order (row 0 is
// the picture's bottom row); everything drawn through a DC is top-down.
class IWispImage : public IWispBase
{
public:
    virtual int CopyFromDC(HDC dc, int x, int y, int width, int height, int opaque) = 0;
    virtual int LoadResource(WORD id, HMODULE module, LPCSTR type) = 0;
    virtual int LoadFile(LPCSTR path) = 0;
    virtual int Create(int width, int height, DWORD value, int premultiply) = 0;
    virtual int Fill(DWORD value) = 0;
    virtual int ClearAlpha() = 0;
    virtual int Draw(HDC dc, int x, int y, const ImageDrawParams* params) = 0;
    virtual int DrawRaw(HDC dc, int x, int y) = 0;
    virtual int GetFrameCount() = 0;
    // n <= 0: the next frame; the frame is rendered into the picture.
    virtual int SetFrame(int n) = 0;
    virtual int GetCurrentFrame() = 0;
    // n = -1: the current frame.
    virtual int GetFrameDelay(int n) = 0;
    virtual int SetFrameDelay(int n, int value) = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual int CopyFrom(IWispImage* source) = 0;
    // point (or NULL) is carried along into the rotated picture.
    virtual int Rotate(int degrees, POINT* point) = 0;
    virtual int Grayscale() = 0;
    virtual int Save(LPCSTR path, int type, int jpegQuality) = 0;
    virtual HRGN CreateRegion(DWORD key) = 0;
    virtual int IsPremultiplied() = 0;
    virtual DWORD GetPixel(int x, int row) = 0;
    virtual int SetPixel(int x, int row, DWORD value) = 0;
    virtual DWORD* GetBits() = 0;
    virtual RECT* GetDrawRect(RECT* destination, int x, int y, const ImageDrawParams* params, RECT* source) = 0;
    virtual int SetAlpha(DWORD key) = 0;
    virtual int AdjustHSL(int hue, int saturationScale, int lightnessScale) = 0;
    virtual int MirrorH() = 0;
    virtual int FlipV() = 0;
    virtual int Resize(int width, int height) = 0;
    // 0: the current size.
    virtual int Tile(int width, int height) = 0;
    virtual HDC GetDC() = 0;
    virtual int Blur(int mode) = 0;
};

// A line of mark-up drawn into a host window.
class IWispString : public IWispBase
{
public:
    // printf-style: the formatted text is parsed as mark-up and laid out.
    virtual int SetText(LPCSTR format, ...) = 0;
    virtual int Draw(HDC dc, int x, int y, HWND host, const RECT* clip) = 0;
    virtual int GetHeight() = 0;
    virtual int GetWidth() = 0;
    virtual int AnimateGifs(int on) = 0;
    virtual int Sparkle(int on) = 0;
    virtual int Detach() = 0;
    virtual LPCSTR GetText() = 0;
    virtual int SetVisible(int show, int redraw) = 0;
    virtual int IsVisible() = 0;
    virtual int Redraw() = 0;
    virtual int Fadeout(int on) = 0;
    virtual int AnimateNumber(int on) = 0;
    virtual RECT* GetRect() = 0;
};

// Where a paint is drawing while its EVENT_PAINT delegate runs.
struct PaintContext
{
    HDC dc;
    int x;
    int y;
    HWND host;
    RECT clip;
};

// A rectangle in a host window that draws its children (images, strings,
// other paints) in order, on a 32-bit surface of its own when it has one.
class IWispPaint : public IWispBase, public IWispBaseContainer
{
public:
    // A width or height of 0 follows the children.
    virtual int Create(int withSurface, int width, int height, HWND host) = 0;
    // alpha < 0: copied; 0..255: blended per pixel and by alpha; 0x10000 + a:
    // by the constant a only.
    virtual int Draw(HDC dc, int x, int y, HWND host, const RECT* clip, int alpha) = 0;
    virtual int DrawFull(HDC dc, int x, int y, HWND host, const RECT* clip, int alpha) = 0;
    virtual int SetSize(int width, int height) = 0;
    virtual int SaveBackground() = 0;
    virtual int RestoreBackground() = 0;
    virtual int Invalidate() = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual HDC GetDC() = 0;
    virtual DWORD* GetBits() = 0;
    virtual int GetByteSize() = 0;
    virtual HBITMAP GetBitmap() = 0;
    virtual int Fill(DWORD value) = 0;
    virtual RECT* GetRect() = 0;
    // Only while the paint's EVENT_PAINT delegate runs; NULL otherwise.
    virtual PaintContext* GetPaintContext() = 0;
    virtual int SetVisible(int show, int redraw) = 0;
    virtual int IsVisible() = 0;
    virtual RECT* GetVisibleRect() = 0;
    virtual int FreeBackup() = 0;
    virtual int HasBackup() = 0;
    virtual int CopyFrom(IWispPaint* source) = 0;
};

class IWispWndEffect;
class IWispTextScrollBar;
class IWispAnimation;

// The library's factory: every object is made and released through it.
class IWispUI
{
public:
    virtual IWispImage* CreateImage() = 0;
    virtual IWispWndEffect* CreateWndEffect() = 0;
    virtual IWispString* CreateString() = 0;
    virtual IWispTextScrollBar* CreateTextScrollBar() = 0;
    // Non-zero when object was one of the library's live objects.
    virtual int ReleaseObject(IWispBase* object) = 0;
    virtual void ReleaseWindowObjects(HWND window) = 0;
    virtual int IsValidObject(const void* object) = 0;
    virtual int ReleaseAll() = 0;
    virtual IWispWndEffect* GetWindowEffect(HWND window) = 0;
    // Plain text to mark-up; the result stays valid until the next call.
    virtual LPCSTR FormatText(LPCSTR text, int flags, LPCSTR linkAttributes) = 0;
    virtual IWispPaint* CreatePaint() = 0;
    virtual IWispAnimation* CreateAnimation() = 0;
    virtual int* GetTypePtr(IWispBase* object) { return object ? object->TypeWord() : nullptr; }

protected:
    ~IWispUI() = default;
};

// Registers target's member function as object's delegate for event.
template <class TARGET>
void WispSetDelegate(IWispBase* object, int event, int parameter, TARGET* target,
                     int (TARGET::*function)(IWispBase*, int))
{
    if (object)
        object->SetDelegate(event, parameter, reinterpret_cast<IWispDelegateTarget*>(target),
                            reinterpret_cast<WispDelegateFn>(function));
}
}

// The library's one export: the factory, or NULL when the library could not
// set itself up. Call it from the user-interface thread.
extern "C" wisp_ui::IWispUI* GetWispUI();

// The other objects' interfaces.
#include "WispAnimation.h"
#include "WispTextScrollBar.h"
#include "WispWndEffect.h"
