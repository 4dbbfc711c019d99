#pragma once
#include "DibSurface.h"
#include "GifAnimation.h"

#include <WispUI.h>

#include <vector>

// The library's picture: a 32-bit surface filled from a file, a resource or
// memory (GIF frames through CGifAnimation, everything else through the image
// kit), drawn with clipping, scaling, a colour key or alpha. Once its pixels
// hold premultiplied colours, it is drawn with per-pixel alpha.
class CWispImage : public wisp_ui::IWispImage
{
public:
    CWispImage();
    ~CWispImage() override;

    // IWispBase
    int GetId() override;
    int IsCreated() override;
    void Destroy() override;
    int GetType() override;
    void SetDelegate(int event, int parameter, ...) override;
    HWND GetHwnd() override;

    // IWispImage
    int CopyFromDC(HDC dc, int x, int y, int width, int height, int opaque) override;
    int LoadResource(WORD id, HMODULE module, LPCSTR type) override;
    int LoadFile(LPCSTR path) override;
    int Create(int width, int height, DWORD value, int premultiply) override;
    int Fill(DWORD value) override;
    int ClearAlpha() override;
    int Draw(HDC dc, int x, int y, const wisp_ui::ImageDrawParams* params) override;
    int DrawRaw(HDC dc, int x, int y) override;
    int GetFrameCount() override;
    int SetFrame(int n) override;
    int GetCurrentFrame() override;
    int GetFrameDelay(int n) override;
    int SetFrameDelay(int n, int value) override;
    int GetWidth() override;
    int GetHeight() override;
    int CopyFrom(wisp_ui::IWispImage* source) override;
    int Rotate(int degrees, POINT* point) override;
    int Grayscale() override;
    int Save(LPCSTR path, int type, int jpegQuality) override;
    HRGN CreateRegion(DWORD key) override;
    int IsPremultiplied() override;
    DWORD GetPixel(int x, int row) override;
    int SetPixel(int x, int row, DWORD value) override;
    DWORD* GetBits() override;
    RECT* GetDrawRect(RECT* destination, int x, int y, const wisp_ui::ImageDrawParams* params,
                      RECT* source) override;
    int SetAlpha(DWORD key) override;
    int AdjustHSL(int hue, int saturationScale, int lightnessScale) override;
    int MirrorH() override;
    int FlipV() override;
    int Resize(int width, int height) override;
    int Tile(int width, int height) override;
    HDC GetDC() override;
    int Blur(int mode) override;

    // A whole file in a movable global block.
    int LoadMemory(HGLOBAL block, int size);
    // Sets the premultiplied flag, converting the pixels when convert is 1.
    int MarkPremultiplied(int convert);
    // The copy that colour-keyed draws blend, while it can be used as it is;
    // NULL otherwise (for the library's checks).
    HDC GetFreshKeyedCopy() const
    {
        return m_keyed.IsCreated() && m_bKeyedFresh && !m_bPixelsHandedOut ? m_keyed.GetMemoryDC() : NULL;
    }

private:
    // A blank surface of that size (through a DC of the library's hidden window).
    int SetSize(int width, int height);
    int LoadDecoded(const BYTE* data, int size);
    void DrawColorKeyed(HDC dc, const RECT& to, const RECT& from, COLORREF key);
    BOOL DrawOpaqueParts(HDC dc, const RECT& to, const RECT& from);
    void FindOpaqueParts() const;
    BOOL FindOpaqueBands() const;
    BOOL FindOpaqueCore() const;
    // The pixels changed: what was made from them is made again when next needed.
    void ForgetDerivedCopies() const
    {
        m_bKeyedFresh = FALSE;
        m_nAlphaShape = ALPHA_SHAPE_UNKNOWN;
        m_bDrawnUnchanged = FALSE;
    }
    int LoadCopy(const void* data, DWORD size);
    int ShowGifFrame();
    BOOL HasPixels() const { return m_surface.IsCreated(); }
    int PixelBytes() const { return m_surface.GetByteSize(); }
    BOOL IsInside(int x, int row) const { return x >= 0 && x < m_nWidth && row >= 0 && row < m_nHeight; }
    // The pixels once GDI has finished drawing into them.
    DWORD* Pixels() const;
    std::vector<DWORD> CopyOfPixels() const;
    void PremultiplyAll();
    void CarryPoint(POINT& point, int angle, int oldCentreX, int oldCentreY) const;

    CGifAnimation m_gif;
    int m_bPremultiplied = 0;
    CDibSurface m_surface;
    int m_nWidth = 0;
    int m_nHeight = 0;
    // What colour-keyed draws blend: the picture with the key cleared.
    CDibSurface m_keyed;
    COLORREF m_crKeyedKey = 0;
    mutable BOOL m_bKeyedFresh = FALSE;
    BOOL m_bPixelsHandedOut = FALSE;
    // Where a premultiplied picture may be copied instead of blended: its
    // opaque rectangles, and the rectangles around them that need blending.
    enum AlphaShape
    {
        ALPHA_SHAPE_UNKNOWN,
        ALPHA_SHAPE_MIXED,      // blended whole
        ALPHA_SHAPE_PARTS,
    };
    mutable int m_nAlphaShape = ALPHA_SHAPE_UNKNOWN;
    mutable BOOL m_bDrawnUnchanged = FALSE;     // drawn once since the pixels last changed
    mutable std::vector<RECT> m_opaqueParts;
    mutable std::vector<RECT> m_blendedParts;
};
