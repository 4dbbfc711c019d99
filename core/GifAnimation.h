#pragma once
#include <WinTypes.h>

#include "DibSurface.h"

#include <vector>

class CGifBlockWalker;
struct IPicture;

// Copies width x height of source at (sourceX, sourceY) onto target at (x, y),
// leaving out the pixels of the colour transparent: a monochrome mask cuts
// their places out of the target (SRCAND), and the source with those pixels
// turned black is ORed in (SRCPAINT). The frames themselves are drawn by the
// picture loader, which keeps transparent pixels on its own; nothing in the
// library calls this. FALSE when a GDI object for it cannot be made.
BOOL TransparentMaskBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                        COLORREF transparent);

// Plays a GIF frame by frame. The platform picture loader decodes each frame
// from a one-frame GIF stream; this class only places the frames and applies
// their disposal methods, so every frame builds on what the earlier ones left
// on the DC it is rendered onto.
class CGifAnimation
{
public:
    CGifAnimation();
    ~CGifAnimation();
    CGifAnimation(const CGifAnimation&) = delete;
    CGifAnimation& operator=(const CGifAnimation&) = delete;

    // Takes a global block holding size bytes of a file; the block stays the
    // caller's. 1: a GIF with at least one frame loaded; 0: not a GIF, nothing
    // kept; -1: a GIF that could not be loaded. Whatever was loaded before is
    // freed first.
    int Load(HGLOBAL block, int size);
    // Draws the current frame onto dc, whose (0, 0) is the screen's corner.
    void Render(HDC dc);
    void Free();

    int GetFrameCount() const;
    // n <= 0: the next frame; otherwise frame n modulo the count.
    void SelectFrame(int n);
    int GetCurrentFrame() const;
    // Hundredths of a second, -1 for a frame without graphic control. n < 0
    // means the current frame; 0 when there is no frame n.
    int GetFrameDelay(int n) const;
    // n < 0 means the current frame. 0 when there is no frame n, else 1.
    int SetFrameDelay(int n, int value);

    int GetScreenWidth() const;
    int GetScreenHeight() const;

private:
    struct GifFrame
    {
        IPicture* picture;  // owned
        int width;
        int height;
        int left;
        int top;
        int delay;
        int disposal;
    };

    void AppendOnlyFrame(const std::vector<BYTE>& stream);
    void AppendFrames(const CGifBlockWalker& walker);
    void ApplyDisposal(HDC dc, int disposal);
    void FillBackground(HDC dc) const;
    void RestoreCanvas(HDC dc);
    void SaveCanvas(HDC dc);
    int FrameIndex(int n) const;

    std::vector<GifFrame> m_frames;
    int m_screenWidth;
    int m_screenHeight;
    COLORREF m_backgroundColor;
    IPicture* m_pWholePicture;  // NULL once a frame owns it
    int m_currentFrame;
    CDibSurface m_savedCanvas;  // what a disposal 3 frame was drawn over
};
