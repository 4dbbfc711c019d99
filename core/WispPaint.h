#pragma once
#include "DibSurface.h"
#include "WispObject.h"

#include <WispUI.h>

#include <vector>

// The library's composition panel: a rectangle in a host window whose
// children (images, mark-up strings, other paints) are drawn in order, then
// its EVENT_PAINT delegate draws on the same DC. With a surface of its own the
// children are composed there, over the background kept from the first draw,
// and the surface is copied or blended onto the target.
class CWispPaint : public TWispObject<wisp_ui::IWispPaint>
{
public:
    CWispPaint();
    ~CWispPaint() override;

    // IWispBase
    int IsCreated() override;
    void Destroy() override;

    // IWispBaseContainer
    int AddChild(int item, int x, int y) override;
    int RemoveChild(int itemOrIndex, int byIndex, int release) override;
    int SetChild(int itemOrIndex, int x, int y, int visible, int byIndex) override;
    int RemoveAll(int release) override;
    int GetChildCount() override;
    wisp_ui::ChildEntry* FindChild(int itemOrIndex, int byIndex) override;
    int SetChildVisible(int show, int redraw, int itemOrIndex, int byIndex) override;

    // IWispPaint
    int Create(int withSurface, int width, int height, HWND host) override;
    int Draw(HDC dc, int x, int y, HWND host, const RECT* clip, int alpha) override;
    int DrawFull(HDC dc, int x, int y, HWND host, const RECT* clip, int alpha) override;
    int SetSize(int width, int height) override;
    int SaveBackground() override;
    int RestoreBackground() override;
    int Invalidate() override;
    int GetWidth() override;
    int GetHeight() override;
    HDC GetDC() override;
    DWORD* GetBits() override;
    int GetByteSize() override;
    HBITMAP GetBitmap() override;
    int Fill(DWORD value) override;
    RECT* GetRect() override;
    wisp_ui::PaintContext* GetPaintContext() override;
    int SetVisible(int show, int redraw) override;
    int IsVisible() override;
    RECT* GetVisibleRect() override;
    int FreeBackup() override;
    int HasBackup() override;
    int CopyFrom(wisp_ui::IWispPaint* source) override;

    // A live, created image, string or paint.
    static BOOL IsAcceptableChild(int item);
    void AutoSize();

private:
    int DrawInto(HDC dc, int x, int y, HWND host, const RECT* clip, int alpha, BOOL full);
    int DrawThroughSurface(HDC dc, int x, int y, HWND host, int alpha, BOOL full);
    BOOL HoldsPaint(const wisp_ui::IWispBase* paint) const;
    BOOL WouldHoldItself(int item) const;
    void DrawChildren(HDC dc, int x, int y, HWND host, const RECT* clip);
    void DrawImageChild(HDC dc, wisp_ui::IWispImage* image, int x, int y, const RECT* clip);
    int RemoveEntry(size_t index, int release);
    void SetSizeRules(int width, int height);
    void ResizeSurface(int width, int height);
    void ClearState();

    RECT m_rect = {};
    RECT m_visibleRect = {};
    CDibSurface m_surface;
    BOOL m_bHasSurface = FALSE;
    std::vector<wisp_ui::ChildEntry> m_children;
    BOOL m_bCreated = FALSE;
    BOOL m_bAutoWidth = FALSE;
    BOOL m_bAutoHeight = FALSE;
    BOOL m_bVisible = FALSE;
    wisp_ui::PaintContext m_context = {};
};
